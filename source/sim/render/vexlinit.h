// The render code's start-up and shut-down over the graphics library, and its loaders of shape
// banks and model files.
#pragma once

#include <cstdint>

namespace Vexl {
class Device;
class DynamicLoader;
class Model;
class RenderContext;
}  // namespace Vexl

// The graphics device; null when none exists.
extern Vexl::Device* gVexlDev;
// Scales the colour of static shadows; model files refer to it by name.
extern float gStaticShadowColorScale;
// The window's render context; null when none exists.
extern Vexl::RenderContext* gVexlDisp;

// Opens the window and the graphics device: 0, or the init error 1 (the library failed to
// start), 2 (the display mode cannot be set), 3 (out of memory), 4 (no usable mode).
int VexlInit_Startup();
void VexlInit_Shutdown();

// Switches the draw state for a lost focus and releases the mouse clip of the game window.
void VexlInit_LeaveDrawState();

// Loads a shape bank into a new block of memtype (a memory class with its allocation flags).
// False, with both outs 0, when the file cannot be loaded. No textures are made from it yet,
// so the texture list is 0.
bool VexlInit_LoadShapeFile(const char* path, void** textures, void** bank, uint32_t memtype);
// Loads the whole model file into memtype and makes a loader over it; the file block goes to
// *fileBlock. 0 (and *fileBlock 0) when the file cannot be read, the loader refuses it, or no
// graphics device is up.
Vexl::DynamicLoader* VexlInit_CreateDynamicLoader(const char* path, void* (*resolver)(const char*, bool*),
                                                  void** fileBlock, uint32_t memtype);
// The game's resolver for the names a model file leaves undefined.
void* VexlInit_ResolveSymbol(const char* name, bool* found);
// The "Model" symbol of that name in the loader's file: an exact match first, else one that
// differs only in case; 0 when none.
Vexl::Model* VexlInit_FindModel(const Vexl::DynamicLoader* loader, const char* name);
// 1 running, 2 shut down (0 before the first start).
unsigned VexlInit_GetDrawState();
