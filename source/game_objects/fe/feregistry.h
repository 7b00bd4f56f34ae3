// The front end's classes, handler bindings and message names, as layouts name them. The game
// registers them first thing in main (a static library drops files nobody calls into, and their
// static records with them); more calls change nothing.
#pragma once

void FE_RegisterClasses();
