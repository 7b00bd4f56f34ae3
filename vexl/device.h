// The graphics library's root object: one per process. It carries the capacity settings the
// other parts size their pools by, owns the lists of render contexts, creates the Direct3D
// object, and registers the library's own object types and shared constants with the loader.
// Every allocation of the library goes through the two memory hooks kept here.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"
#include "vexl/transform.h"

namespace Vexl {

class RenderContext;
class TextureRenderContext;

// Memory hooks: allocate (bytes, block name) -> block or null; free (block, bytes).
typedef void* (*AllocHook)(uint32_t size, const char* name);
typedef void (*FreeHook)(void* block, uint32_t size);
// Every allocation of the library goes through these.
void* Alloc(uint32_t size, const char* name);
void Free(void* block, uint32_t size);

// The video driver's capability flag; the machine-class test reads it. Set by the device start
// where the driver tells, and by tests.
uint8_t GetDriverCapabilityFlag();
void SetDriverCapabilityFlag(uint8_t flag);

class Device {
public:
    Device();
    ~Device();  // Shutdown
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Init();
    // The current device (set by construction and by Init), or null.
    static Device* Get();
    // The library's memory hooks; null restores the plain heap.
    static void SetAllocFunction(AllocHook hook);
    static void SetFreeFunction(FreeHook hook);
    // Adds to the current frame's statistic of that index (7: texture uploads).
    static void AddStatistic(uint32_t index, uint32_t amount);
    // Undoes Init: the library's symbols and types leave the loader, every render context still
    // on the device is deleted and the Direct3D object released. Once only; the destructor calls it.
    void Shutdown();

    void SetVertexBufferSlots(uint32_t count) { mpSettings->mVertexBufferSlots = count; }
    uint32_t GetVertexBufferSlots() const { return mpSettings->mVertexBufferSlots; }
    void SetIndexBufferSlots(uint32_t count) { mpSettings->mIndexBufferSlots = count; }
    uint32_t GetIndexBufferSlots() const { return mpSettings->mIndexBufferSlots; }
    void SetTextCapacity(uint32_t chars) { mpSettings->mTextCapacity = chars; }
    uint32_t GetTextCapacity() const { return mpSettings->mTextCapacity; }
    void SetWindowedCaps() { mpSettings->mWindowedCaps = 1; }
    bool GetWindowedCaps() const { return mpSettings->mWindowedCaps != 0; }
    bool IsInitialised() const { return mInitialised != 0; }

    RenderContext* NewRenderContext();
    void DeleteRenderContext(RenderContext* context);
    RenderContext* GetCurrentRenderContext() const;
    void SetCurrentRenderContext(RenderContext* context);
    RenderContext* GetRenderContextList() const { return mpRenderContexts; }

    TextureRenderContext* NewTextureRenderContext();
    void DeleteTextureRenderContext(TextureRenderContext* context);
    TextureRenderContext* GetCurrentTextureRenderContext() const;
    // Set by a texture render context's BeginFrame, cleared by its EndFrame.
    void SetCurrentTextureRenderContext(TextureRenderContext* context);
    TextureRenderContext* GetTextureRenderContextList() const { return mpTextureRenderContexts; }

private:
    Device* mpSettings;
    uint32_t mVertexBufferSlots;
    uint32_t mIndexBufferSlots;
    uint32_t mTextCapacity;
    uint8_t mWindowedCaps;
    RenderContext* mpRenderContexts;
    TextureRenderContext* mpTextureRenderContexts;
    uint8_t mInitialised;
    uint8_t mShutDown;
};

// The result word of the render context that last failed to start the card (the probe of a
// failed Device::Init); 0 when none failed.
HRESULT GetStartResult();

// The Direct3D object made by Device::Init; null before and after the device.
extern IDirect3D8* gD3D;
// The neutral world transform of the render programs, built by Device::Init.
extern Transform gIdentityTransform;

// The shared render-program constants, registered by name with the loader.
namespace RenderMethodConstants {
extern float gReflectionConstants[4];
extern float gSkinningConstants[4];
extern float gZeroOneTwoThree[4];
extern float gShadowColour[5];
extern Transform gShadowProjectionMatrix;
extern float gEnvMapConstants[4];
extern float gScreenInfo[4];
extern float gFogParameters[4];
}  // namespace RenderMethodConstants

}  // namespace Vexl
