// Textures: a TAR is a texture handle with the sampling settings it is bound with. TARs made
// from one shape share one shared record, kept in room the packer reserves inside the shape,
// and with it one Direct3D texture. Render-target and depth TARs stand on a restore list that
// a device reset walks. Main thread only.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"

struct SHAPE;

namespace Vexl {

class DynamicLoader;
class RenderContext;
class TAR;

namespace VexlInternal {
// One per shape in use, or one per TAR whose shape has no reserved room (a heap record).
struct SharedData {
    int32_t mRefCount;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mMipLevels;
    int32_t mBitsPerPixel;
    uint32_t mFormat;  // top bit set for a swizzled shape
    IDirect3DTexture8* mpTexture;
    IDirect3DSurface8* mpDepthSurface;
    int32_t mPaletteNumber;  // -1: none
    SHAPE* mpShape;
    uint32_t* mpPalette;
    uint8_t* mpImage;
    uint32_t mFlags;  // kHeapRecord
    uint32_t* mpPitches;
    enum { kHeapRecord = 2 };
};
static_assert(sizeof(SharedData) == 56);

// What each of the eight stages was last given; -1 words and a null texture mean unknown.
struct StageCacheEntry {
    IDirect3DTexture8* mpTexture;
    uint32_t mAddressU, mAddressV, mAddressW;
    uint32_t mMaxAnisotropy;
    uint32_t mFilter;
    uint32_t mMipFilter;
    float mLODBias;
};
extern StageCacheEntry gStageCache[8];

}  // namespace VexlInternal

// The platform half of a TAR: one word, the TAR it belongs to.
class TARExtension {
public:
    // A colour texture the scene can render into, on the restore list until deleted; null when
    // the card cannot render to textures.
    static TAR* CreateRenderTAR(uint32_t width, uint32_t height, uint32_t bpp);
    // A TAR holding a depth-stencil surface, on the restore list; null as above.
    static TAR* CreateRenderZTAR(RenderContext* context, uint32_t width, uint32_t height, uint32_t bpp);
    // An empty texture in the default pool, not restored after a reset.
    static TAR* CreateTAR(uint32_t width, uint32_t height, uint32_t bpp);
    // A TAR with a texture of its own built from the shape (no format check, no dummy).
    static TAR* CreateUnsharedTAR(SHAPE* shape);
    // Around a device reset: render targets give up their Direct3D objects, then make them again.
    static void ReleaseRestorableSurfaces();
    static void RestoreSurfaces();
    // Every stage back to unknown, so the next bind sends everything.
    static void ResetStageCache();

    // The surface of a level of the texture; the caller releases it. True on success.
    bool GetSurfaceLevel(uint32_t level, IDirect3DSurface8** surface) const;
    // Level 0's rows one after another, without gaps, from *destination on.
    void CopyToMemory(void** destination) const;
    // Drops this TAR's shared record and uses the other's; false when the unbinding failed.
    bool ShareTexture(TAR* other);
    void RemoveFromRestoreList();

    bool SetStage(uint32_t stage);
    bool SetAnisotropy(uint32_t anisotropy);
    bool SetClampU(uint32_t mode);
    bool SetClampV(uint32_t mode);
    bool SetClampW(uint32_t mode);

    TAR* mpTAR;
};

class TAR {
public:
    // A texture from a shape record; an unusable shape gives the dummy texture.
    explicit TAR(SHAPE* shape);
    // An empty texture: default sampling, a heap shared record without image.
    TAR();
    // Shares the other's record and copies its sampling words.
    TAR(const TAR& other);
    TAR& operator=(const TAR&) = delete;
    ~TAR();
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size);
    static void Delete(TAR* tar, bool free);

    // Replaces the image by the shape's (null: the dummy); false when no texture could be made.
    bool SwapShape(SHAPE* shape);
    // Replaces the 256 palette entries of a palettised TAR with the palette of that shape.
    void SwapClut(SHAPE* clutShape);
    // Binds the texture to its stage with its sampling settings, sending only what changed.
    void Use();
    SHAPE* GetShape() const { return mpShared ? mpShared->mpShape : nullptr; }

    bool SetClampMode(uint32_t mode);
    bool SetFilterMode(uint32_t filter);
    bool SetMIPMAPMode(uint32_t filter);
    bool SetMIPMAPLODBias(float bias);

    uint32_t GetStage() const { return mStage; }
    VexlInternal::SharedData* GetShared() const { return mpShared; }
    IDirect3DTexture8* GetTexture() const { return mpShared ? mpShared->mpTexture : nullptr; }
    TARExtension* GetExtension() { return &mExtension; }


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

// The four sampling words of a texture (the clamp mode and the U, V and W address modes) set
// to one Direct3D texture-address mode.
class StageModes {
public:
    static bool SetAll(TAR* texture, uint32_t mode);
};

// The texture code's internals, shared with the font driver and the tests.
class TARPrivate {
public:
    // Shape format code (low 7 bits of the type) to Direct3D format; 0 for none.
    static uint32_t GetTextureFormat(const SHAPE* shape);
    static uint32_t GetShapeFormat(uint32_t format);
    // True when the format is not 0 and stands in the device's list of texture formats.
    static bool IsFormatSupported(uint32_t format);
    // The shared record in the shape's reserved room, claimed on first use; null without room.
    static VexlInternal::SharedData* GetSharedData(SHAPE* shape);
    // The first palette block of the chain from this header on, the header included.
    static SHAPE* FindClut(SHAPE* shape);
    static uint8_t* GetBlockData(const SHAPE* block);
    static SHAPE* GetBankShape(const void* bank, int index);
    // Copies the record's image into its texture, every level.
    static void UploadTexture(VexlInternal::SharedData* shared);
    // The built-in "fail" shape: 64 x 64 R5G6B5, 7 levels.
    static SHAPE* GetDummyShape();
    static uint32_t GetTARsConstructed();
    static uint32_t GetTARsDestroyed();
    // The palette number the next palettised texture takes.
    static int32_t GetNextPaletteNumber();
};

}  // namespace Vexl
