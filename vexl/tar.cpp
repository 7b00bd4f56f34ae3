/*
 * Turns shapes into Direct3D 8 textures and binds them to texture stages. A TAR holds sampling
 * settings and points at a counted SharedData record with the texture, its sizes and its palette.
 * TARs constructed on one shape share the record kept in that shape's reserved room; other TARs
 * use a heap record. FillFromShape, CreateManagedTexture and UploadTexture run in that order to
 * fill a record from a shape. The setters only store values, and Use sends what differs from
 * gStageCache. Render targets and depth surfaces also go on a list, through which they can be
 * released and made again.
 */
#include "vexl/tar.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/devinfo.h"
#include "port/d3d8/d3dxload.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "cmn/tarn/bytes.h"

namespace Vexl {

namespace VexlInternal {
// The ~0u entries match no real sampling state, so the first Use of a stage sends each of them.
// The bias starts at 0.0, the device's own default.
StageCacheEntry gStageCache[8] = {
    {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f}, {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f},
    {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f}, {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f},
    {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f}, {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f},
    {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f}, {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f},
};
}  // namespace VexlInternal

namespace {

using VexlInternal::SharedData;
using VexlInternal::gStageCache;

uint32_t gTARsConstructed = 0;
uint32_t gTARsDestroyed = 0;
int32_t gNextPalette = 0;

const char kDummyMessage[] =
    "Vexl::TAR::SwapShape -- The texture format is not supported by this video card.  Using dummy texture.\n";

// ---- the dummy bank --------------------------------------------------------------------------

// One shape "fail": 64 x 64 R5G6B5 with 7 levels, the long name "failed" and 64 bytes of
// reserved room. Laid out as the packer lays out banks, every record on 16 bytes.
enum : uint32_t {
    kDummyShapeAt = 32,
    kDummyImageBytes = 10922,  // 64x64 down to 1x1, two bytes a texel
    // The image is rounded up from 10922 to 10928, which puts the name at 32 + 16 + 10928 = 10976,
    // the room at 10992 and the end at 11072.
    kDummyNameAt = kDummyShapeAt + 16 + ((kDummyImageBytes + 15) & ~15u),
    kDummyRoomAt = kDummyNameAt + 16,
    kDummyBankBytes = kDummyRoomAt + 16 + 64,
};
alignas(16) uint8_t gDummyBank[kDummyBankBytes];

void BuildDummyBank() {
    uint8_t* b = gDummyBank;
    std::memcpy(b, "SHPI", 4);
    BYTES_put32(b + 4, kDummyBankBytes);
    BYTES_put32(b + 8, 1);
    std::memcpy(b + 12, "G264", 4);
    std::memcpy(b + 16, "fail", 4);
    BYTES_put32(b + 20, kDummyShapeAt);

    uint8_t* shape = b + kDummyShapeAt;
    // The low byte is the type and the bits above it the distance to the next block, counted from
    // this one: 10976 - 32 = 10944.
    BYTES_put32(shape, 0x78u | (kDummyNameAt - kDummyShapeAt) << 8);
    BYTES_put16(shape + 4, 64);
    BYTES_put16(shape + 6, 64);
    // Holds 6, the levels below the top one; FillFromShape adds 1 to get 7.
    BYTES_put32(shape + 12, 6u << 28);
    // Magenta and black squares, eight to a side at every level, so a missing texture shows.
    uint8_t* texel = shape + 16;
    for (int size = 64; size >= 1; size /= 2)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x, texel += 2) {
                // The squares are 8 texels wide at 64 and 4 at 32. From 8 down they stay at one
                // texel, since size / 8 would be 0 at 4, 2 and 1 and the next line divides by it.
                const int cell = size >= 8 ? size / 8 : 1;
                BYTES_put16(texel, ((x / cell + y / cell) & 1) ? 0x0000 : 0xF81F);
            }

    uint8_t* name = b + kDummyNameAt;
    BYTES_put32(name, 0x70u | 16u << 8);
    std::memcpy(name + 4, "failed", 7);

    uint8_t* room = b + kDummyRoomAt;
    BYTES_put32(room, 0x69u);
    BYTES_put16(room + 4, 64);
    room[6] = 0x10;
}

// ---- shared records --------------------------------------------------------------------------

SharedData* NewHeapRecord() {
    void* block = Alloc(sizeof(SharedData), "VexlInternal::SharedData new");
    if (!block) return nullptr;
    SharedData* shared = new (block) SharedData{};
    shared->mPaletteNumber = -1;
    shared->mFlags = SharedData::kHeapRecord;
    return shared;
}

void FreeHeapRecord(SharedData* shared) { Free(shared, sizeof(SharedData)); }

// The record's Direct3D objects and pitches go; its sizes and shape stay.
void ReleaseObjects(SharedData* shared) {
    // The pointers are cleared because a record in a shape outlives its users, and a null
    // mpTexture is what makes the next TAR fill it again.
    if (shared->mpTexture) shared->mpTexture->Release();
    if (shared->mpDepthSurface) shared->mpDepthSurface->Release();
    shared->mpTexture = nullptr;
    shared->mpDepthSurface = nullptr;
    // The array was allocated with one entry per level, so mMipLevels must still hold the value it
    // had then.
    if (shared->mpPitches) Free(shared->mpPitches, uint32_t(std::max(shared->mMipLevels, 1)) * 4);
    shared->mpPitches = nullptr;
}

// When the stage shows the record's texture, unbinds it; false when the device refused.
bool UnbindStage(const SharedData* shared, uint32_t stage, const char* failure) {
    // A stage above 7 has no cache entry, and a stage showing another texture must be left alone;
    // both count as success.
    if (stage > 7 || !shared->mpTexture || gStageCache[stage].mpTexture != shared->mpTexture) return true;
    bool ok = true;
    if (gD3DDevice && FAILED(gD3DDevice->SetTexture(stage, nullptr))) {
        if (*failure) SYS_printf("%s", failure);
        ok = false;
    }
    // Cleared even when the device refused. A later texture could be created at the same address,
    // and Use would then take it for the one already bound.
    gStageCache[stage].mpTexture = nullptr;
    return ok;
}

// Without device info nothing passes, so shapes then fall back to the dummy.
bool FormatSupported(uint32_t format) {
    if (!format) return false;
    const DEVINFO* info = RenderContextExtension::GetDeviceInfo();
    if (!info) return false;
    for (uint32_t f : info->texformats)
        if (f == format) return true;
    return false;
}

bool IsPowerOfTwo(int32_t n) { return (n & (n - 1)) == 0; }

// The shape's own bytes per row at a level (rows of 4 x 4 blocks for DXT).
uint32_t ShapeRowPitch(const SHAPE* shape, int level) {
    const int code = shape->type & 0x7F;
    const uint32_t width = std::max(1, shape->width >> level);
    // Block rows round up, so a DXT1 level 64 wide has 16 blocks of 8 bytes, 128 in all, and one 2
    // wide still has a whole block of 8.
    if (SHAPE_isdxt(code)) return (width + 3) / 4 * (code == SHP_DXT1 ? 8 : 16);
    return (width * uint32_t(SHAPE_typebpp(code)) + 7) / 8;
}

bool SetPalette(SharedData* shared, const SHAPE* clut, const char* failure) {
    PALETTEENTRY entries[256] = {};
    // A table shorter than 256 entries leaves the rest black instead of reading past it.
    const int count = std::clamp<int>(clut->width, 0, 256);
    const uint8_t* data = TARPrivate::GetBlockData(clut);
    // Points into the clut block, not at a copy, so it is good only while that block stays in
    // memory.
    shared->mpPalette = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(data));
    for (int i = 0; i < count; ++i) {
        uint32_t argb;
        std::memcpy(&argb, data + 4 * i, 4);
        // PALETTEENTRY wants red, green, blue and then flags, where Direct3D 8 keeps alpha.
        // 0x80FF4020 becomes FF, 40, 20, 80.
        entries[i] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    }
    if (!gD3DDevice || FAILED(gD3DDevice->SetPaletteEntries(UINT(shared->mPaletteNumber), entries))) {
        SYS_printf("%s", failure);
        return false;
    }
    return true;
}

enum FillChecks { kNoDeviceChecks, kDeviceChecks };

// Fills a record that has no texture from the shape, as far as making the texture.
void FillFromShape(SharedData* shared, SHAPE* shape, FillChecks checks, const char* paletteFailure) {
    // Freed before mMipLevels changes below, because the size passed to Free comes from the old
    // count.
    if (shared->mpPitches) Free(shared->mpPitches, uint32_t(std::max(shared->mMipLevels, 1)) * 4);
    shared->mpShape = shape;
    shared->mWidth = shape->width;
    shared->mHeight = shape->height;
    shared->mMipLevels = SHAPE_levels(shape) + 1;
    shared->mBitsPerPixel = SHAPE_bpp(shape);
    shared->mFormat = TARPrivate::GetTextureFormat(shape);
    shared->mPaletteNumber = -1;
    shared->mpPalette = nullptr;
    shared->mpPitches = (uint32_t*)Alloc(uint32_t(shared->mMipLevels) * 4, "TARPrivate::mShared.mpPitch");
    if (shared->mpPitches) std::memset(shared->mpPitches, 0, uint32_t(shared->mMipLevels) * 4);

    // These checks only print; the fill goes on, and the device decides when the texture is
    // created.
    if (checks == kDeviceChecks) {
        const DEVINFO* info = RenderContextExtension::GetDeviceInfo();
        if (!info) {
            SYS_printf("TAR::TAR -- Unable to retrieve device info");
        } else if (info->caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
            if (!IsPowerOfTwo(shared->mHeight)) SYS_printf("TAR::TAR -- Device requires texture height to be power of 2");
            if (!IsPowerOfTwo(shared->mWidth)) SYS_printf("TAR::TAR -- Device requires texture width to be power of 2");
        }
    }
    if (SHAPE* clut = TARPrivate::FindClut(shape)) {
        // A fresh number for each fill keeps records from overwriting each other's palettes.
        // SwapClut later reuses this number with new entries.
        shared->mPaletteNumber = gNextPalette++;
        SetPalette(shared, clut, paletteFailure);
    }
    if (!shared->mFormat) SYS_printf("TAR::TAR - Invalid shape format.\n");
    shared->mpImage = TARPrivate::GetBlockData(shape);
}

// The managed pool keeps a system copy, so these textures survive a device reset and need no
// restore entry. On failure mpTexture stays null, which UploadTexture and Use accept.
bool CreateManagedTexture(SharedData* shared) {
    return gD3DDevice &&
           SUCCEEDED(gD3DDevice->CreateTexture(UINT(shared->mWidth), UINT(shared->mHeight), UINT(shared->mMipLevels), 0,
                                               D3DFORMAT(shared->mFormat), D3DPOOL_MANAGED, &shared->mpTexture));
}

// ---- the restore list ------------------------------------------------------------------------

struct TARToRestore {
    // Not owned. The TAR takes its entries off the list in its destructor, so the pointer does not
    // dangle.
    TAR* mpTAR;
    uint32_t mKind;  // bit 0 colour render target, bit 1 depth surface
    TARToRestore* mpPrev;
    TARToRestore* mpNext;
};
enum : uint32_t { kRestoreColour = 1, kRestoreDepth = 2 };
TARToRestore* gRestoreList = nullptr;

void AddToRestoreList(TAR* tar, uint32_t kind) {
    void* block = Alloc(sizeof(TARToRestore), "TARExtension::TARToRestore new");
    if (!block) return;
    TARToRestore* r = new (block) TARToRestore{tar, kind, nullptr, gRestoreList};
    if (gRestoreList) gRestoreList->mpPrev = r;
    gRestoreList = r;
}

RenderContext* CurrentRenderContext() {
    Device* device = Device::Get();
    return device ? device->GetCurrentRenderContext() : nullptr;
}

// A depth surface has to use the same multisampling as the render target it is paired with.
D3DMULTISAMPLE_TYPE CurrentMultiSample() {
    RenderContext* rc = CurrentRenderContext();
    return rc ? D3DMULTISAMPLE_TYPE(rc->GetMultiSampleType()) : D3DMULTISAMPLE_NONE;
}

bool RenderToTextureUnsupported() {
    const DEVINFO* info = RenderContextExtension::GetDeviceInfo();
    return info && (info->cardflags & DEVINFO_CARD_1);
}

void CheckBpp(uint32_t bpp, const char* message) {
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) SYS_printf("%s", message);
}

// A default TAR sized for a render target or plain texture, with the set-up messages.
TAR* MakeSizedTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    // TAR's operator new is noexcept, so a failed allocation gives null and skips the constructor,
    // and the test below is a real one.
    TAR* tar = new TAR;
    if (!tar || !tar->mpShared) return tar;
    tar->mpShared->mWidth = int32_t(width);
    tar->mpShared->mHeight = int32_t(height);
    tar->mpShared->mMipLevels = 1;
    tar->mpShared->mBitsPerPixel = int32_t(bpp);
    if (!Device::Get()) SYS_printf("ERROR -- must call Vexl::Device::Init prior to creating a TAR\n");
    if (!CurrentRenderContext())
        SYS_printf("ERROR -- must call Vexl::RenderContext::SetupFrameBuffers prior to creating a TAR\n");
    return tar;
}

}  // namespace

// ---- TAR ---------------------------------------------------------------------------------------

TAR::TAR()
    : mStage(0),
      mClampMode(1),
      mAddressU(1),
      mAddressV(1),
      mAddressW(1),
      mMaxAnisotropy(1),  // the device's own default; nothing else sets it
      mFilter(2),
      mMipLODBias(0.0f),
      mMipFilter(2),
      mpShared(NewHeapRecord()),
      mExtension{this} {
    if (mpShared) mpShared->mRefCount = 1;
    ++gTARsConstructed;
}

// The copy shares the record and adds a use. mExtension gets this and not the other's value,
// because it must act on the new TAR's own settings and restore entries.
TAR::TAR(const TAR& other)
    : mStage(other.mStage),
      mClampMode(other.mClampMode),
      mAddressU(other.mAddressU),
      mAddressV(other.mAddressV),
      mAddressW(other.mAddressW),
      mMaxAnisotropy(other.mMaxAnisotropy),
      mFilter(other.mFilter),
      mMipLODBias(other.mMipLODBias),
      mMipFilter(other.mMipFilter),
      mpShared(other.mpShared),
      mExtension{this} {
    if (mpShared) ++mpShared->mRefCount;
    ++gTARsConstructed;
}

// A null shape, an unsupported format or a shape without reserved room ends up on the dummy shape,
// so the TAR has something to show. The first TAR on a shape fills the record and creates the
// texture; later ones find mpTexture set and just add a use.
TAR::TAR(SHAPE* shape)
    : mStage(0),
      mClampMode(1),
      mAddressU(1),
      mAddressV(1),
      mAddressW(1),
      mMaxAnisotropy(1),
      mFilter(2),
      mMipLODBias(0.0f),
      mMipFilter(2),
      mpShared(nullptr),
      mExtension{this} {
    ++gTARsConstructed;
    if (!shape) SYS_printf("TAR::TAR - pShape is NULL.\n");
    if (!gD3DDevice) SYS_printf("RenderContext::SetupFrameBuffers has to be called first\n");
    if (!shape) {
        shape = TARPrivate::GetDummyShape();
    } else if (!FormatSupported(TARPrivate::GetTextureFormat(shape))) {
        SYS_printf(kDummyMessage);
        shape = TARPrivate::GetDummyShape();
    }
    mpShared = TARPrivate::GetSharedData(shape);
    // The private record is filled from the dummy. SwapShape differs here: it fills a private
    // record from the shape itself.
    if (!mpShared) {
        shape = TARPrivate::GetDummyShape();
        mpShared = NewHeapRecord();
        if (!mpShared) return;
    }
    ++mpShared->mRefCount;
    if (!mpShared->mpTexture) {
        FillFromShape(mpShared, shape, kDeviceChecks, "TAR constructor faield setting palette entries");
        if (!CreateManagedTexture(mpShared)) SYS_printf("TAR::TAR - Cannot create texture from SHAPE.");
    }
    // Also runs when the texture already existed, so a new TAR refreshes it from the shape's
    // present texels.
    TARPrivate::UploadTexture(mpShared);
}

TAR::~TAR() {
    // The last user unbinds before releasing, so its stage and the cache no longer refer to the
    // texture. A record inside a shape stays there with null pointers, ready for another TAR; only
    // a heap record is freed.
    if (mpShared && --mpShared->mRefCount <= 0) {
        UnbindStage(mpShared, mStage, "TAR destructor failed setting texture stage to NULL");
        ReleaseObjects(mpShared);
        if (mpShared->mFlags & SharedData::kHeapRecord) FreeHeapRecord(mpShared);
        mpShared = nullptr;
    }
    ++gTARsDestroyed;
    mExtension.RemoveFromRestoreList();
}

void* TAR::operator new(size_t size) noexcept { return Alloc(uint32_t(size), "Vexl::TAR new"); }
void TAR::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }

// With free false only the destructor runs, for a TAR that lives in storage the caller manages.
void TAR::Delete(TAR* tar, bool free) {
    if (!tar) return;
    if (free)
        delete tar;
    else
        tar->~TAR();
}

bool StageModes::SetAll(TAR* texture, uint32_t mode) {
    texture->mClampMode = mode;
    texture->mAddressU = mode;
    texture->mAddressV = mode;
    texture->mAddressW = mode;
    return true;
}

bool TAR::SwapShape(SHAPE* shape) {
    if (!shape) shape = TARPrivate::GetDummyShape();
    if (!FormatSupported(TARPrivate::GetTextureFormat(shape))) {
        SYS_printf(kDummyMessage);
        shape = TARPrivate::GetDummyShape();
    }
    // The old use is given up before the new record is fetched. Swapping in the same shape as its
    // only user therefore releases the texture and builds it again from the shape's present
    // contents.
    if (mpShared && --mpShared->mRefCount <= 0) {
        UnbindStage(mpShared, mStage, "SwapShape failed setting texture stage to NULL");
        ReleaseObjects(mpShared);
        if (mpShared->mFlags & SharedData::kHeapRecord) FreeHeapRecord(mpShared);
        mpShared = nullptr;
    }
    SharedData* next = TARPrivate::GetSharedData(shape);
    if (!next) next = NewHeapRecord();
    mpShared = next;
    if (!next) return false;
    // The TAR uses the record from here on, texture or not, so its destructor stays balanced.
    ++next->mRefCount;
    // A record that another TAR has already filled is used as it stands, without another upload.
    if (!next->mpTexture) {
        FillFromShape(next, shape, kNoDeviceChecks, "SwapShape failed setting pallette entries");
        if (!CreateManagedTexture(next)) return false;
        TARPrivate::UploadTexture(next);
    }
    return true;
}

// Rewrites the palette under the record's existing number, so the TARs that share the record
// change colour together. Without a palette number there is nothing to write to.
void TAR::SwapClut(SHAPE* clutShape) {
    SHAPE* clut = clutShape ? TARPrivate::FindClut(clutShape) : nullptr;
    if (!clut) {
        SYS_printf("TAR::SwapClut - clut is NULL. You don't want this...\n");
        return;
    }
    if (!mpShared || mpShared->mPaletteNumber == -1) {
        SYS_printf("TAR::SwapClut - Attempting to swap a clut on a TAR without one.\n");
        return;
    }
    SetPalette(mpShared, clut, "Swap Clut failed setting pallette entries");
}

// Sends only what differs from the stage's cache, so the cache must agree with the device; code
// that sets stage state elsewhere has to call ResetStageCache. A sampling value is cached before
// its call, so a refused one is reported once and not sent again until it changes.
void TAR::Use() {
    if (mStage > 7) {
        SYS_printf("TAR stage beyond allowable limit\n");
        return;
    }
    if (!gD3DDevice || !mpShared) return;
    VexlInternal::StageCacheEntry& cache = gStageCache[mStage];
    if (cache.mpTexture != mpShared->mpTexture) {
        cache.mpTexture = mpShared->mpTexture;
        if (FAILED(gD3DDevice->SetTexture(mStage, mpShared->mpTexture))) SYS_printf("Set texture call failed\n");
    }
    // The palette is not cached, so it is set on each Use of a paletted TAR.
    if (mpShared->mPaletteNumber != -1 &&
        FAILED(gD3DDevice->SetCurrentTexturePalette(UINT(mpShared->mPaletteNumber))))
        SYS_printf("Set current texture palette call failed\n");

    auto send = [&](uint32_t* cached, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
        if (*cached == value) return;
        *cached = value;
        if (FAILED(gD3DDevice->SetTextureStageState(mStage, type, value))) SYS_printf("Set texture state call failed\n");
    };
    send(&cache.mAddressU, D3DTSS_ADDRESSU, mAddressU);
    send(&cache.mAddressV, D3DTSS_ADDRESSV, mAddressV);
    send(&cache.mAddressW, D3DTSS_ADDRESSW, mAddressW);
    send(&cache.mMaxAnisotropy, D3DTSS_MAXANISOTROPY, mMaxAnisotropy);
    // The library-wide overrides, while set, win over the TAR's own sampling.
    const uint32_t filter = gTextureFilterOverride != -1 ? uint32_t(gTextureFilterOverride) : mFilter;
    // One cached value covers both filters, so magnification and minification change together.
    if (cache.mFilter != filter) {
        cache.mFilter = filter;
        if (FAILED(gD3DDevice->SetTextureStageState(mStage, D3DTSS_MAGFILTER, filter)))
            SYS_printf("Set texture state call failed\n");
        if (FAILED(gD3DDevice->SetTextureStageState(mStage, D3DTSS_MINFILTER, filter)))
            SYS_printf("Set texture state call failed\n");
    }
    send(&cache.mMipFilter, D3DTSS_MIPFILTER, gMipFilterOverride != -1 ? uint32_t(gMipFilterOverride) : mMipFilter);
    // Here 0.0 means no override, so the library-wide bias cannot force a TAR's own bias to zero.
    const float bias = gMipMapLODBias != 0.0f ? gMipMapLODBias : mMipLODBias;
    if (cache.mLODBias != bias) {
        cache.mLODBias = bias;
        uint32_t bits;
        // The state call takes a DWORD, so the float's bits are passed unconverted: 1.0 goes as
        // 0x3F800000.
        std::memcpy(&bits, &bias, 4);
        if (FAILED(gD3DDevice->SetTextureStageState(mStage, D3DTSS_MIPMAPLODBIAS, bits)))
            SYS_printf("Set texture state call failed\n");
    }
}

bool TAR::SetClampMode(uint32_t mode) {
    // Use reads only the three address modes, which the extension can also set one by one.
    mClampMode = mAddressU = mAddressV = mAddressW = mode;
    return true;
}
bool TAR::SetFilterMode(uint32_t filter) {
    mFilter = filter;
    return true;
}
bool TAR::SetMIPMAPMode(uint32_t filter) {
    mMipFilter = filter;
    return true;
}
bool TAR::SetMIPMAPLODBias(float bias) {
    mMipLODBias = bias;
    return true;
}

// A texture record of a loaded file becomes a live, empty texture in its place.
// ---- internals ---------------------------------------------------------------------------------

uint32_t TARPrivate::GetTextureFormat(const SHAPE* shape) {
    if (!shape) return 0;
    uint32_t format = 0;
    switch (shape->type & 0x7F) {
        case 0x60: format = D3DFMT_DXT1; break;
        case 0x61: format = D3DFMT_DXT3; break;
        case 0x62: format = D3DFMT_DXT5; break;
        case 0x64: format = D3DFMT_A8; break;
        case 0x6D: format = D3DFMT_A4R4G4B4; break;
        case 0x78: format = D3DFMT_R5G6B5; break;
        case 0x7B: format = D3DFMT_P8; break;
        case 0x7D: format = D3DFMT_A8R8G8B8; break;
        case 0x7E: format = D3DFMT_A1R5G5B5; break;
        case 0x7F: format = D3DFMT_R8G8B8; break;
        default: return 0;
    }
    // Matches no format of the device's list, so a swizzled shape falls back to the dummy.
    if (shape->flags & SHAPE_SWIZZLED) format |= 0x80000000u;
    return format;
}

bool TARPrivate::IsFormatSupported(uint32_t format) { return FormatSupported(format); }

// Formats that differ only in whether the top bits are alpha share one code. X8R8G8B8 and A8R8G8B8
// both give 0x7D, which GetTextureFormat turns back into A8R8G8B8.
uint32_t TARPrivate::GetShapeFormat(uint32_t format) {
    switch (format) {
        case D3DFMT_DXT1: return 0x60;
        case D3DFMT_DXT3: return 0x61;
        case D3DFMT_DXT5: return 0x62;
        case D3DFMT_P8: return 0x7B;
        case D3DFMT_R8G8B8: return 0x7F;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 0x7D;
        case D3DFMT_R5G6B5: return 0x78;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: return 0x7E;
        case D3DFMT_A8: return 0x64;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4: return 0x6D;
        default: return 0;
    }
}

// The record lies in the shape's own memory after a four-byte USED mark, so the room must hold
// sizeof(SharedData) + 4 bytes. The first request writes the mark and zeroes the record. Later
// ones return it untouched, with its count and texture, which is how TARs on one shape meet.
SharedData* TARPrivate::GetSharedData(SHAPE* shape) {
    uint8_t* room = shape ? static_cast<uint8_t*>(SHAPE_stampack(shape)) : nullptr;
    if (!room) return nullptr;
    if (std::memcmp(room, "USED", 4) != 0) {
        std::memcpy(room, "USED", 4);
        std::memset(room + 4, 0, sizeof(SharedData));
    }
    return reinterpret_cast<SharedData*>(room + 4);
}

// The distance is relative to the current block, and 0 ends the chain. The first matching clut
// wins; null means the shape has none.
SHAPE* TARPrivate::FindClut(SHAPE* shape) {
    for (SHAPE* block = shape; block;) {
        if (block->type == SHP_CLUT8888) return block;
        const uint32_t next = SHAPE_nextoffset(block);
        block = next ? reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(block) + next) : nullptr;
    }
    return nullptr;
}

uint8_t* TARPrivate::GetBlockData(const SHAPE* block) { return SHAPE_data(block); }

SHAPE* TARPrivate::GetBankShape(const void* bank, int index) {
    if (!bank || index < 0 || index >= SHAPE_count(bank)) return nullptr;
    return SHAPE_pointer(bank, index);
}

void TARPrivate::UploadTexture(SharedData* shared) {
    if (!shared || !shared->mpImage || !shared->mpTexture || !shared->mpShape) return;
    Device::AddStatistic(7, 1);
    for (int level = 0; level < std::max(shared->mMipLevels, 1); ++level) {
        IDirect3DSurface8* surface = nullptr;
        // GetSurfaceLevel adds a reference, which the Release at the end of the loop gives back. A
        // level that fails is skipped and the rest are still loaded.
        if (FAILED(shared->mpTexture->GetSurfaceLevel(UINT(level), &surface)) || !surface) {
            SYS_printf("TARPrivate::UploadTexture -- texture upload failed\n");
            continue;
        }
        D3DLOCKED_RECT locked;
        // Locked only to learn the pitch, and unlocked before the copy because D3DX locks the
        // surface itself.
        if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK))) {
            if (shared->mpPitches) shared->mpPitches[level] = uint32_t(locked.Pitch);
            surface->UnlockRect();
        }
        D3DSURFACE_DESC desc;
        surface->GetDesc(&desc);
        const RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
        // The shape's own row pitch: the device's rows may be wider than the shape's.
        if (FAILED(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr,
                                             SHAPE_getpixeladdress(shared->mpShape, 0, 0, level),
                                             D3DFORMAT(shared->mFormat), ShapeRowPitch(shared->mpShape, level),
                                             nullptr, &rect, D3DX_FILTER_NONE, 0)))
            SYS_printf("TARPrivate::UploadTexture -- texture upload failed\n");
        surface->Release();
    }
}

SHAPE* TARPrivate::GetDummyShape() {
    // The initializer runs once, so the bank is built on first use and later calls return the same
    // shape.
    static const bool built = [] {
        BuildDummyBank();
        return true;
    }();
    (void)built;
    return reinterpret_cast<SHAPE*>(gDummyBank + kDummyShapeAt);
}

uint32_t TARPrivate::GetTARsConstructed() { return gTARsConstructed; }
uint32_t TARPrivate::GetTARsDestroyed() { return gTARsDestroyed; }
int32_t TARPrivate::GetNextPaletteNumber() { return gNextPalette; }

// ---- extension ---------------------------------------------------------------------------------

TAR* TARExtension::CreateRenderTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    if (RenderToTextureUnsupported()) {
        SYS_printf("TARExtension::CreateRenderTAR -- This video card does not support rendering to a texture\n");
        return nullptr;
    }
    CheckBpp(bpp, "TARExtension::CreateRenderTAR -- bpp must be one of: 32,24,16,8\n");
    TAR* tar = MakeSizedTAR(width, height, bpp);
    if (!tar || !tar->mpShared) return tar;
    RenderContext* rc = CurrentRenderContext();
    const D3DFORMAT format = rc ? rc->FindRenderTargetFormat(bpp) : D3DFMT_UNKNOWN;
    tar->mpShared->mFormat = format;
    // Render targets must be in the default pool, which does not survive a device reset; the entry
    // added below lets RestoreSurfaces make the texture again.
    if (!gD3DDevice || FAILED(gD3DDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                                        D3DPOOL_DEFAULT, &tar->mpShared->mpTexture)))
        SYS_printf("Vexl::TAR::CreateRenderTAR -- Unable to create texture surface\n");
    AddToRestoreList(tar, kRestoreColour);
    return tar;
}

// The context argument is unused; format and multisampling come from the current context.
TAR* TARExtension::CreateRenderZTAR(RenderContext*, uint32_t width, uint32_t height, uint32_t bpp) {
    if (RenderToTextureUnsupported()) {
        SYS_printf("TARExtension::CreateRenderTAR -- This video card does not support rendering to a texture\n");
        return nullptr;
    }
    TAR* tar = new TAR;
    if (!tar || !tar->mpShared) return tar;
    SharedData* shared = tar->mpShared;
    shared->mWidth = int32_t(width);
    shared->mHeight = int32_t(height);
    shared->mMipLevels = 1;
    shared->mBitsPerPixel = int32_t(bpp);
    RenderContext* rc = CurrentRenderContext();
    uint32_t zbits = bpp, stencil = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    if (rc) rc->CheckAndSetZBufferFormats(rc->GetAdapter(), rc->GetDeviceType(), &zbits, &stencil, &format);
    shared->mFormat = format;
    if (!gD3DDevice || FAILED(gD3DDevice->CreateDepthStencilSurface(width, height, format, CurrentMultiSample(),
                                                                    &shared->mpDepthSurface)))
        SYS_printf("Vexl::TAR::CreateRenderZTAR -- Unable to create depth surface\n");
    AddToRestoreList(tar, kRestoreDepth);
    return tar;
}

TAR* TARExtension::CreateTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    CheckBpp(bpp, "TARExtension::CreateTAR -- bpp must be one of: 32,24,16,8\n");
    TAR* tar = MakeSizedTAR(width, height, bpp);
    if (!tar || !tar->mpShared) return tar;
    RenderContext* rc = CurrentRenderContext();
    const D3DFORMAT format = rc ? rc->FindTextureFormat(bpp) : D3DFMT_UNKNOWN;
    tar->mpShared->mFormat = format;
    if (!gD3DDevice ||
        FAILED(gD3DDevice->CreateTexture(width, height, 1, 0, format, D3DPOOL_DEFAULT, &tar->mpShared->mpTexture)))
        SYS_printf("Vexl::TAR::CreateTAR -- Unable to create texture surface\n");
    return tar;
}

// Works on the heap record that the default constructor made, so the record in the shape's room is
// neither read nor changed. The format is not tested against the device's list, so no dummy is put
// in. A null shape gives a TAR without a texture.
TAR* TARExtension::CreateUnsharedTAR(SHAPE* shape) {
    if (!shape) SYS_printf("TAR::TAR - pShape is NULL.\n");
    if (!gD3DDevice) SYS_printf("RenderContext::SetupFrameBuffers has to be called first\n");
    TAR* tar = new TAR;
    if (!tar || !tar->mpShared || !shape) return tar;
    FillFromShape(tar->mpShared, shape, kDeviceChecks, "TAR constructor faield setting palette entries");
    if (!CreateManagedTexture(tar->mpShared)) SYS_printf("TAR::TAR - Cannot create texture from SHAPE.");
    TARPrivate::UploadTexture(tar->mpShared);
    return tar;
}

// Direct3D 8 refuses a reset while default-pool surfaces exist, so this has to run before one and
// RestoreSurfaces after it. Sizes, level count and format stay in the record, since the new
// surfaces are made from them.
void TARExtension::ReleaseRestorableSurfaces() {
    CallTrace::Note("TARExtension::ReleaseRestorableSurfaces");
    for (TARToRestore* r = gRestoreList; r; r = r->mpNext) {
        SharedData* s = r->mpTAR ? r->mpTAR->mpShared : nullptr;
        if (!s) continue;
        if (s->mpTexture) s->mpTexture->Release();
        if (s->mpDepthSurface) s->mpDepthSurface->Release();
        // Null tells RestoreSurfaces what to remake, and keeps two listed TARs that share a record
        // from releasing it twice.
        s->mpTexture = nullptr;
        s->mpDepthSurface = nullptr;
    }
}

void TARExtension::RestoreSurfaces() {
    CallTrace::Note("TARExtension::RestoreSurfaces");
    if (!gD3DDevice) return;
    for (TARToRestore* r = gRestoreList; r; r = r->mpNext) {
        SharedData* s = r->mpTAR ? r->mpTAR->mpShared : nullptr;
        if (!s) continue;
        // Creates only what the entry's kind names and what is still null, so a second call makes
        // nothing twice. The new surface does not have the old picture; it has to be drawn again.
        if ((r->mKind & kRestoreColour) && !s->mpTexture)
            gD3DDevice->CreateTexture(UINT(s->mWidth), UINT(s->mHeight), UINT(s->mMipLevels), D3DUSAGE_RENDERTARGET,
                                      D3DFORMAT(s->mFormat), D3DPOOL_DEFAULT, &s->mpTexture);
        if ((r->mKind & kRestoreDepth) && !s->mpDepthSurface)
            gD3DDevice->CreateDepthStencilSurface(UINT(s->mWidth), UINT(s->mHeight), D3DFORMAT(s->mFormat),
                                                  CurrentMultiSample(), &s->mpDepthSurface);
    }
}

// Needed when the device's stage states have changed without Use, as when a reset puts back the
// defaults. The next Use then binds and sends its settings again.
void TARExtension::ResetStageCache() {
    CallTrace::Note("TARExtension::ResetStageCache");
    for (VexlInternal::StageCacheEntry& e : gStageCache) e = {nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0.0f};
}

bool TARExtension::GetSurfaceLevel(uint32_t level, IDirect3DSurface8** surface) const {
    IDirect3DTexture8* texture = mpTAR ? mpTAR->GetTexture() : nullptr;
    if (surface) *surface = nullptr;
    return texture && surface && SUCCEEDED(texture->GetSurfaceLevel(level, surface));
}

// Writes level 0 into the caller's buffer as tightly packed rows, so the buffer needs row bytes
// times height: 64 by 64 at 24 bits is 192 * 64 = 12288. When a step fails it returns without a
// sign and leaves the buffer as it was.
void TARExtension::CopyToMemory(void** destination) const {
    const SharedData* s = mpTAR ? mpTAR->mpShared : nullptr;
    if (!s || !destination || !*destination || !gD3DDevice) return;
    const uint32_t bytes = s->mBitsPerPixel <= 16 ? 2 : s->mBitsPerPixel <= 24 ? 3 : 4;
    IDirect3DSurface8* level = nullptr;
    if (!GetSurfaceLevel(0, &level)) return;
    // A render target texture cannot be locked, so its pixels go through a system-memory surface
    // of the same format, which CopyRects requires.
    IDirect3DSurface8* image = nullptr;
    if (FAILED(gD3DDevice->CreateImageSurface(UINT(s->mWidth), UINT(s->mHeight), D3DFORMAT(s->mFormat), &image))) {
        level->Release();
        return;
    }
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    const RECT rect = {0, 0, LONG(desc.Width), LONG(desc.Height)};
    const POINT at = {0, 0};
    D3DLOCKED_RECT locked;
    if (FAILED(gD3DDevice->CopyRects(level, &rect, 1, image, &at)) ||
        FAILED(image->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
        level->Release();
        image->Release();
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(*destination);
    const uint8_t* in = static_cast<const uint8_t*>(locked.pBits);
    const uint32_t row = bytes * uint32_t(s->mWidth);
    for (int32_t y = 0; y < s->mHeight; ++y) {
        // The surface's pitch may be wider than a row, so the two pointers advance by different
        // amounts.
        std::memcpy(out, in, row);
        out += row;
        in += locked.Pitch;
    }
    image->UnlockRect();
    image->Release();
    level->Release();
}

// Gives up the TAR's present record, then adopts the other's and adds a use to it. Sampling
// settings stay separate; only the texture side is shared.
bool TARExtension::ShareTexture(TAR* other) {
    if (!mpTAR || !other || !other->mpShared) return false;
    SharedData* own = mpTAR->mpShared;
    if (own && --own->mRefCount <= 0) {
        if (!UnbindStage(own, mpTAR->mStage, "")) return false;
        ReleaseObjects(own);
        if (own->mFlags & SharedData::kHeapRecord) FreeHeapRecord(own);
    }
    ++other->mpShared->mRefCount;
    mpTAR->mpShared = other->mpShared;
    return true;
}

// The destructor runs this for each TAR, and one that was never listed matches nothing. next is
// read before the entry can be freed, and the walk covers the whole list.
void TARExtension::RemoveFromRestoreList() {
    TARToRestore* r = gRestoreList;
    while (r) {
        TARToRestore* next = r->mpNext;
        if (r->mpTAR == mpTAR) {
            if (r->mpPrev)
                r->mpPrev->mpNext = next;
            else
                gRestoreList = next;
            if (next) next->mpPrev = r->mpPrev;
            Free(r, sizeof(TARToRestore));
        }
        r = next;
    }
}

// Takes effect at the next Use, which refuses stages above 7; the value is not checked here.
bool TARExtension::SetStage(uint32_t stage) {
    mpTAR->mStage = stage;
    return true;
}
bool TARExtension::SetAnisotropy(uint32_t anisotropy) {
    mpTAR->mMaxAnisotropy = anisotropy;
    return true;
}
// Changes one axis of what SetClampMode set; a later SetClampMode overwrites it.
bool TARExtension::SetClampU(uint32_t mode) {
    mpTAR->mAddressU = mode;
    return true;
}
bool TARExtension::SetClampV(uint32_t mode) {
    mpTAR->mAddressV = mode;
    return true;
}
bool TARExtension::SetClampW(uint32_t mode) {
    mpTAR->mAddressW = mode;
    return true;
}

}  // namespace Vexl
