// Textures made from shapes. So far: the counters, the stage cache reset and the loader's
// hooks for texture symbols.
#pragma once

#include <cstdint>

namespace Vexl {

class DynamicLoader;

// Counts of textures created and destroyed, kept by the texture code.
extern uint32_t gNumTarsCreated;
extern uint32_t gNumTarsFreed;

class TAR {
public:
    // Sets the caches of the eight texture stages to unknown, so the next bind sends everything.
    static void ResetStageCache();

    // Loader hooks: a texture symbol of a loaded file becomes a live texture, and ends.
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);
    // Run-time allocation of a texture named by a loaded file.
    static void* RuntimeAlloc(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    static void RuntimeFree(void* object, uint32_t extra);
};

// The texture bound to each of the eight stages, or null; shared with the primitive states,
// which unbind them when texturing is off.
extern TAR* gBoundTextures[8];

class TARExtension {
public:
    // Around a device reset: render-target textures give up their Direct3D objects, then make
    // them again with the same size and format.
    static void ReleaseRenderTargets();
    static void RestoreRenderTargets();
};

}  // namespace Vexl
