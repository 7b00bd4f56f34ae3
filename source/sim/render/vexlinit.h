// The render code's start-up and shut-down over the graphics library.
#pragma once

namespace Vexl {
class Device;
}

// The graphics device; null when none exists.
extern Vexl::Device* gVexlDev;

// Switches the draw state for a lost focus and releases the mouse clip of the game window.
void VexlInit_LeaveDrawState();
