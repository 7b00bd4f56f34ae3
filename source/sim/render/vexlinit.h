// The render code's start-up and shut-down over the graphics library.
#pragma once

// Switches the draw state for a lost focus and releases the mouse clip of the game window.
void VexlInit_LeaveDrawState();
