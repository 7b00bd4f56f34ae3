#include "vexl/tar.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"

namespace Vexl {

uint32_t gNumTarsCreated = 0;
uint32_t gNumTarsFreed = 0;
TAR* gBoundTextures[8] = {};

namespace {

using VexlInternal::SharedData;

// What each stage was last given.
struct StageCache {
    uint32_t addressU, addressV, addressW;
    uint32_t maxAnisotropy;
    uint32_t filter;
    uint32_t mipFilter;
    float lodBias;
};
StageCache gStages[8];
bool gStagesReady = false;

void ClearStages() {
    for (StageCache& s : gStages) {
        s.addressU = s.addressV = s.addressW = 0xFFFFFFFFu;
        s.maxAnisotropy = s.filter = s.mipFilter = 0xFFFFFFFFu;
        s.lodBias = 0.0f;
    }
    gStagesReady = true;
}
StageCache& Stage(uint32_t stage) {
    if (!gStagesReady) ClearStages();
    return gStages[stage & 7];
}

struct TARToRestore {
    TAR* mpTar;
    uint32_t mKind;  // bit 0 colour render target, bit 1 depth surface
    TARToRestore* mpPrev;
    TARToRestore* mpNext;
};
TARToRestore* gRestoreList = nullptr;

void AddToRestoreList(TAR* tar, uint32_t kind) {
    void* block = Alloc(sizeof(TARToRestore), "TARExtension::TARToRestore new");
    if (!block) return;
    TARToRestore* r = new (block) TARToRestore{tar, kind, nullptr, gRestoreList};
    if (gRestoreList) gRestoreList->mpPrev = r;
    gRestoreList = r;
}

void ReleaseTexture(SharedData* shared) {
    if (shared->mpTexture) shared->mpTexture->Release();
    if (shared->mpDepthSurface) shared->mpDepthSurface->Release();
    shared->mpTexture = nullptr;
    shared->mpDepthSurface = nullptr;
}

bool CheckBpp(uint32_t bpp, const char* message) {
    if (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) return true;
    Printf(0, "%s", message);
    return false;
}

RenderContext* CurrentRenderContext() {
    Device* device = GetDevice();
    return device ? device->GetCurrentRenderContext() : nullptr;
}

// A TAR of that size and depth without texture yet; null without memory.
TAR* MakeSizedTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    TAR* tar = new TAR;
    if (!tar) return nullptr;
    SharedData* shared = tar->GetShared();
    if (shared) {
        shared->mWidth = (int32_t)width;
        shared->mHeight = (int32_t)height;
        shared->mMipLevels = 1;
        shared->mBitsPerPixel = (int32_t)bpp;
    }
    if (!GetDevice()) Printf(0, "ERROR -- must call Vexl::Device::Init prior to creating a TAR\n");
    if (!CurrentRenderContext() || !gD3DDevice)
        Printf(0, "ERROR -- must call Vexl::RenderContext::SetupFrameBuffers prior to creating a TAR\n");
    return tar;
}

}  // namespace

TAR::TAR()
    : mStage(0),
      mClampMode(1),
      mAddressU(1),
      mAddressV(1),
      mAddressW(1),
      mMaxAnisotropy(0),
      mFilter(2),
      mMipLODBias(0.0f),
      mMipFilter(2),
      mpShared(nullptr),
      mExtension{this} {
    void* block = Alloc(sizeof(SharedData), "VexlInternal::SharedData new");
    if (block) {
        mpShared = new (block) SharedData{};
        mpShared->mRefCount = 1;
        mpShared->mPaletteNumber = -1;
        mpShared->mFlags = SharedData::kHeapRecord;
    }
    ++gNumTarsCreated;
}

TAR::~TAR() {
    mExtension.RemoveFromRestoreList();
    for (uint32_t stage = 0; stage < 8; ++stage)
        if (gBoundTextures[stage] == this) {
            if (gD3DDevice) gD3DDevice->SetTexture(stage, nullptr);
            gBoundTextures[stage] = nullptr;
        }
    if (mpShared && --mpShared->mRefCount <= 0) {
        ReleaseTexture(mpShared);
        if (mpShared->mFlags & SharedData::kHeapRecord) Free(mpShared, sizeof(SharedData));
    }
    mpShared = nullptr;
    ++gNumTarsFreed;
}

void* TAR::operator new(size_t size) noexcept { return Alloc((uint32_t)size, "Vexl::TAR new"); }
void TAR::operator delete(void* block, size_t size) { Free(block, (uint32_t)size); }

void TAR::Delete(TAR* tar, bool free) {
    if (!tar) return;
    if (free)
        delete tar;
    else
        tar->~TAR();
}

HRESULT TAR::ReadPixels(void** block, uint32_t size) {
    if (!block || !*block || !gD3DDevice) return E_FAIL;
    HRESULT hr = gD3DDevice->TestCooperativeLevel();
    if (FAILED(hr)) return hr;
    IDirect3DSurface8* level = nullptr;
    if (!GetExtension()->GetSurfaceLevel(0, &level)) return E_FAIL;
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    const uint32_t row = desc.Width * GetFormatBitsPerPixel(desc.Format) / 8;
    if ((uint64_t)row * desc.Height > size) {
        level->Release();
        return D3DERR_INVALIDCALL;
    }
    // A render target cannot be locked: read it through a copy in system memory.
    IDirect3DSurface8* readable = level;
    D3DLOCKED_RECT locked;
    hr = level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) {
        readable = nullptr;
        hr = gD3DDevice->CreateImageSurface(desc.Width, desc.Height, desc.Format, &readable);
        if (SUCCEEDED(hr)) hr = gD3DDevice->CopyRects(level, nullptr, 0, readable, nullptr);
        if (SUCCEEDED(hr)) hr = readable->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    }
    if (SUCCEEDED(hr)) {
        uint8_t* out = static_cast<uint8_t*>(*block);
        for (uint32_t y = 0; y < desc.Height; ++y)
            std::memcpy(out + y * row, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, row);
        readable->UnlockRect();
    }
    if (readable && readable != level) readable->Release();
    level->Release();
    return hr;
}

bool TAR::SwapShape(SHAPE* shape) {
    if (!mpShared) return false;
    mpShared->mpShape = shape;
    mpShared->mpImage = shape ? SHAPE_data(shape) : nullptr;
    mpShared->mWidth = shape ? shape->width : 0;
    mpShared->mHeight = shape ? shape->height : 0;
    return true;
}

void TAR::Use() {
    uint32_t stage = mStage & 7;
    StageCache& s = Stage(stage);
    if (!gD3DDevice) return;
    if (gBoundTextures[stage] != this) {
        gBoundTextures[stage] = this;
        if (FAILED(gD3DDevice->SetTexture(stage, GetTexture()))) SYS_printf("Set texture call failed\n");
    }
    auto send = [&](uint32_t* cache, D3DTEXTURESTAGESTATETYPE type, uint32_t value) {
        if (*cache == value) return;
        *cache = value;
        gD3DDevice->SetTextureStageState(stage, type, value);
    };
    send(&s.addressU, D3DTSS_ADDRESSU, mAddressU);
    send(&s.addressV, D3DTSS_ADDRESSV, mAddressV);
    send(&s.addressW, D3DTSS_ADDRESSW, mAddressW);
    // The render context's overrides, when set, win over the texture's own filtering.
    const uint32_t filter = gTextureFilterOverride != -1 ? uint32_t(gTextureFilterOverride) : mFilter;
    if (s.filter != filter) {
        s.filter = filter;
        gD3DDevice->SetTextureStageState(stage, D3DTSS_MAGFILTER, filter);
        gD3DDevice->SetTextureStageState(stage, D3DTSS_MINFILTER, filter);
    }
    send(&s.mipFilter, D3DTSS_MIPFILTER, gMipFilterOverride != -1 ? uint32_t(gMipFilterOverride) : mMipFilter);
    const float bias = gMipMapLODBias != 0.0f ? gMipMapLODBias : mMipLODBias;
    if (s.lodBias != bias) {
        s.lodBias = bias;
        uint32_t bits;
        std::memcpy(&bits, &bias, 4);
        gD3DDevice->SetTextureStageState(stage, D3DTSS_MIPMAPLODBIAS, bits);
    }
}

bool TARStage::SetFilter(TAR* tar, uint32_t filter) {
    tar->mFilter = filter;
    return true;
}

bool TARStage::SetMipFilter(TAR* tar, uint32_t filter) {
    tar->mMipFilter = filter;
    return true;
}

void TAR::ResetStageCache() {
    CallTrace::Note("TAR::ResetStageCache");
    ClearStages();
    for (TAR*& bound : gBoundTextures) bound = nullptr;
}

// A texture record of a loaded file becomes a live, empty texture in its place.
void TAR::LoaderConstruct(void* symbol, DynamicLoader*) {
    if (symbol) ::new (symbol) TAR;
}
void TAR::LoaderDestroy(void* object) {
    if (object) static_cast<TAR*>(object)->~TAR();
}

void* TAR::RuntimeAlloc(const char*, DynamicLoader*, uint32_t* extra, bool* owned) {
    if (extra) *extra = 0;
    if (owned) *owned = false;
    return nullptr;
}
void TAR::RuntimeFree(void*, uint32_t) {}

// ---- extension -------------------------------------------------------------------------------

TAR* TARExtension::CreateTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    CheckBpp(bpp, "TARExtension::CreateTAR -- bpp must be one of: 32,24,16,8\n");
    TAR* tar = MakeSizedTAR(width, height, bpp);
    if (!tar || !tar->mpShared) return tar;
    RenderContext* rc = CurrentRenderContext();
    D3DFORMAT format = rc ? rc->FindTextureFormat(bpp) : D3DFMT_UNKNOWN;
    tar->mpShared->mFormat = format;
    if (gD3DDevice &&
        FAILED(gD3DDevice->CreateTexture(width, height, 1, 0, format, D3DPOOL_DEFAULT, &tar->mpShared->mpTexture)))
        Printf(0, "Vexl::TAR::CreateTAR -- Unable to create texture surface\n");
    return tar;
}

TAR* TARExtension::CreateRenderTAR(uint32_t width, uint32_t height, uint32_t bpp) {
    CheckBpp(bpp, "TARExtension::CreateRenderTAR -- bpp must be one of: 32,24,16,8\n");
    TAR* tar = MakeSizedTAR(width, height, bpp);
    if (!tar || !tar->mpShared) return tar;
    RenderContext* rc = CurrentRenderContext();
    D3DFORMAT format = rc ? rc->FindRenderTargetFormat(bpp) : D3DFMT_UNKNOWN;
    tar->mpShared->mFormat = format;
    if (gD3DDevice && FAILED(gD3DDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                                       D3DPOOL_DEFAULT, &tar->mpShared->mpTexture)))
        Printf(0, "Vexl::TAR::CreateRenderTAR -- Unable to create texture surface\n");
    AddToRestoreList(tar, 1);
    return tar;
}

void TARExtension::ReleaseRenderTargets() {
    CallTrace::Note("TARExtension::ReleaseRenderTargets");
    for (TARToRestore* r = gRestoreList; r; r = r->mpNext)
        if (r->mpTar && r->mpTar->mpShared) ReleaseTexture(r->mpTar->mpShared);
}

void TARExtension::RestoreRenderTargets() {
    CallTrace::Note("TARExtension::RestoreRenderTargets");
    if (!gD3DDevice) return;
    for (TARToRestore* r = gRestoreList; r; r = r->mpNext) {
        SharedData* s = r->mpTar ? r->mpTar->mpShared : nullptr;
        if (!s || !(r->mKind & 1) || s->mpTexture) continue;
        gD3DDevice->CreateTexture((UINT)s->mWidth, (UINT)s->mHeight, (UINT)s->mMipLevels, D3DUSAGE_RENDERTARGET,
                                  (D3DFORMAT)s->mFormat, D3DPOOL_DEFAULT, &s->mpTexture);
    }
}

bool TARExtension::GetSurfaceLevel(uint32_t level, IDirect3DSurface8** surface) const {
    IDirect3DTexture8* texture = mpOwner ? mpOwner->GetTexture() : nullptr;
    if (surface) *surface = nullptr;
    return texture && surface && SUCCEEDED(texture->GetSurfaceLevel(level, surface));
}

void TARExtension::RemoveFromRestoreList() {
    TARToRestore* r = gRestoreList;
    while (r) {
        TARToRestore* next = r->mpNext;
        if (r->mpTar == mpOwner) {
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

}  // namespace Vexl
