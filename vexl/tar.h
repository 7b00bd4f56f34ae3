// Textures: a TAR is a texture handle with the sampling settings it is bound with. TARs made
// from one shape share one shared record (and its Direct3D texture); render-target TARs stand
// on a restore list that a device reset walks. So far: the record, empty and render-target
// TARs, image exchange, binding through the stage cache, the counters and the loader's hooks.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"

struct SHAPE;

namespace Vexl {

class DynamicLoader;
class TAR;

// Counts of textures created and destroyed, kept by the texture code.
extern uint32_t gNumTarsCreated;
extern uint32_t gNumTarsFreed;
// The texture bound to each of the eight stages, or null; shared with the primitive states,
// which unbind them when texturing is off.
extern TAR* gBoundTextures[8];

namespace VexlInternal {
// One per shape in use, or one per TAR made without a shape (a heap record).
struct SharedData {
    int32_t mRefCount;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mMipLevels;
    int32_t mBitsPerPixel;
    uint32_t mFormat;
    IDirect3DTexture8* mpTexture;
    IDirect3DSurface8* mpDepthSurface;
    int32_t mPaletteNumber;
    SHAPE* mpShape;
    uint32_t* mpPalette;
    uint8_t* mpImage;
    uint32_t mFlags;  // kHeapRecord
    uint32_t* mpPitches;
    enum { kHeapRecord = 2 };
};
static_assert(sizeof(SharedData) == 56);
// A texture's stage binding: the sampling words its Use sends to the device.
class TARStage {
public:
    static bool SetFilter(TAR* tar, uint32_t filter);
    static bool SetMipFilter(TAR* tar, uint32_t filter);
};

}  // namespace VexlInternal

// The platform half of a TAR: one word, the TAR it belongs to.
class TARExtension {
public:
    // An empty texture of that size (8, 16, 24 or 32 bits per pixel); null without memory.
    static TAR* CreateTAR(uint32_t width, uint32_t height, uint32_t bpp);
    // A texture the scene can render into; it stands on the restore list until deleted.
    static TAR* CreateRenderTAR(uint32_t width, uint32_t height, uint32_t bpp);
    // Around a device reset: render-target textures give up their Direct3D objects, then make
    // them again with the same size and format.
    static void ReleaseRenderTargets();
    static void RestoreRenderTargets();
    // The surface of a level of the texture; the caller releases it. True on success.
    bool GetSurfaceLevel(uint32_t level, IDirect3DSurface8** surface) const;
    void RemoveFromRestoreList();

    TAR* mpOwner;
};

class TAR {
public:
    // An empty texture: default sampling, a heap shared record without image.
    TAR();
    ~TAR();
    TAR(const TAR&) = delete;
    TAR& operator=(const TAR&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    static void Delete(TAR* tar, bool free);

    // Replaces the image by the shape's (null: no image); true when the texture took it.
    bool SwapShape(SHAPE* shape);
    // Copies level 0's pixels into *block (width x height x bytes a pixel) when they fit its
    // size in bytes (else D3DERR_INVALIDCALL, nothing copied); the device's answer, the
    // lost-device code while the device is lost.
    HRESULT ReadPixels(void** block, uint32_t size);
    SHAPE* GetShape() const { return mpShared ? mpShared->mpShape : nullptr; }
    // Binds the texture to its stage with its sampling settings, sending only what changed.
    void Use();
    void SetStage(uint32_t stage) { mStage = stage; }
    uint32_t GetStage() const { return mStage; }
    VexlInternal::SharedData* GetShared() const { return mpShared; }
    IDirect3DTexture8* GetTexture() const { return mpShared ? mpShared->mpTexture : nullptr; }
    TARExtension* GetExtension() { return &mExtension; }

    // Sets the caches of the eight texture stages to unknown, so the next bind sends everything.
    static void ResetStageCache();

    // Loader hooks: a texture symbol of a loaded file becomes a live texture, and ends.
    static void LoaderConstruct(void* symbol, DynamicLoader* loader);
    static void LoaderDestroy(void* object);
    // Run-time allocation of a texture named by a loaded file.
    static void* RuntimeAlloc(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    static void RuntimeFree(void* object, uint32_t extra);

    uint32_t mStage;
    uint32_t mClampMode;
    uint32_t mAddressU;
    uint32_t mAddressV;
    uint32_t mAddressW;
    uint32_t mMaxAnisotropy;
    uint32_t mFilter;
    float mMipLODBias;
    uint32_t mMipFilter;
    VexlInternal::SharedData* mpShared;
    TARExtension mExtension;
};
static_assert(sizeof(TAR) == 44);

// A texture's stage binding: the sampling words its Use sends to the device.
class TARStage {
public:
    static bool SetFilter(TAR* tar, uint32_t filter);
    static bool SetMipFilter(TAR* tar, uint32_t filter);
};

}  // namespace Vexl
