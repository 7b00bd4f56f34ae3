// The render code's start-up and shut-down over the graphics library.
#pragma once

namespace Vexl {
class Device;
class RenderContext;
}  // namespace Vexl

// The graphics device; null when none exists.
extern Vexl::Device* gVexlDev;
// The window's render context; null when none exists.
extern Vexl::RenderContext* gVexlDisp;

// Opens the window and the graphics device: 0, or the init error 1 (the library failed to
// start), 2 (the display mode cannot be set), 3 (out of memory), 4 (no usable mode).
int VexlInit_Startup();
void VexlInit_Shutdown();

// Switches the draw state for a lost focus and releases the mouse clip of the game window.
void VexlInit_LeaveDrawState();

// 1 running, 2 shut down (0 before the first start).
unsigned VexlInit_GetDrawState();
