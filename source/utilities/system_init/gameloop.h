// The main game loop: front-end and game phases until the state "quit".
#pragma once

// Runs until the player quits; returns 0. Until the front end exists there is nothing to run.
int DoGame();
