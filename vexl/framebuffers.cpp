// Frame buffers and device creation. So far the plain path: the presentation parameters from
// the render context's settings, the device made or reset with them, and its surfaces taken.
// Windows, format fall-backs, refresh rates and the depth-format table come with the window
// layer.
#include <cstring>

#include "cmn/tarn/print.h"
#include "port/win/win.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/pixelshader.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"

namespace Vexl {

namespace {

const D3DFORMAT k16BitFormats[] = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A8R3G3B2,
                                   D3DFMT_X4R4G4B4};
const D3DFORMAT k32BitFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

uint32_t FormatBits(D3DFORMAT f) {
    for (D3DFORMAT g : k16BitFormats)
        if (f == g) return 16;
    return 32;
}

bool DepthFormatUsable(uint32_t adapter, D3DFORMAT display, D3DFORMAT depth) {
    return gD3D &&
           SUCCEEDED(gD3D->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL,
                                             D3DRTYPE_SURFACE, depth)) &&
           SUCCEEDED(gD3D->CheckDepthStencilMatch(adapter, D3DDEVTYPE_HAL, display, display, depth));
}

}  // namespace

uint32_t RenderContext::SetupFrameBuffers() {
    if (!gD3D) return 0;
    bool windowed = mWindowMode == 1 || mWindowMode == 3;
    std::memset(&gPresentParams, 0, sizeof(gPresentParams));
    if (windowed) {
        D3DDISPLAYMODE mode;
        if (FAILED(gD3D->GetAdapterDisplayMode(mAdapter, &mode))) return 0;
        mDisplayFormat = mBackBufferFormat = mode.Format;
        SetBackBufferDepth(FormatBits(mode.Format));
    } else {
        mDisplayFormat = mBackBufferFormat = D3DFMT_UNKNOWN;
        const D3DFORMAT* list = mFrontBufferDepth <= 16 ? k16BitFormats : k32BitFormats;
        size_t n = mFrontBufferDepth <= 16 ? 5 : 2;
        for (size_t i = 0; i < n && mDisplayFormat == D3DFMT_UNKNOWN; ++i)
            for (size_t j = 0; j < n; ++j)
                if (SUCCEEDED(gD3D->CheckDeviceType(mAdapter, D3DDEVTYPE_HAL, list[i], list[j], FALSE))) {
                    mDisplayFormat = list[i];
                    mBackBufferFormat = list[j];
                    break;
                }
        if (mDisplayFormat == D3DFMT_UNKNOWN) return 0;
        gPresentParams.FullScreen_PresentationInterval =
            mWaitForVerticalBlank ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    gPresentParams.Windowed = windowed;
    gPresentParams.BackBufferFormat = mBackBufferFormat;
    gPresentParams.BackBufferCount = mBackBufferCount;
    gPresentParams.BackBufferWidth = mWidth;
    gPresentParams.BackBufferHeight = mHeight;
    gPresentParams.hDeviceWindow = gWindow;
    gPresentParams.SwapEffect = (D3DSWAPEFFECT)(mSwapEffect + 1);
    gPresentParams.MultiSampleType = (D3DMULTISAMPLE_TYPE)mMultiSampleType;

    HRESULT hr = gD3DDevice ? RestartD3DDevice() : CreateD3DDevice(false);
    if (FAILED(hr) || !gD3DDevice) return 0;

    gD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (mpDepthStencil ? (DWORD)D3DCLEAR_ZBUFFER : 0u), 0xFF000000u, 1.0f, 0);
    Sleep(0);
    hr = gD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
    if (hr == D3DERR_DEVICELOST)
        HandleLostDevice();
    else if (FAILED(hr))
        SYS_printf("Present call failed in setup frame buffers");
    mFirstSetupPending = 0;
    mCurrentBufferIndex = 1;
    if (mpDevice) BufferManager::Init(mpDevice->GetVertexBufferSlots(), mpDevice->GetIndexBufferSlots());
    TAR::ResetStageCache();
    GeoPrimState::ResetCache();
    RenderControl::ResetCaches();
    TextureBlendState::ResetCaches();
    PixelShader::ResetBinding();
    gSoftwareVertexProcessing = -1;
    gFramesSinceReset = 0;
    return 1;
}

// The depth-stencil format for the requested depth and stencil bits, into the presentation.
static bool ChooseDepth(RenderContext* rc, uint32_t adapter, D3DFORMAT display, uint32_t z, uint32_t stencil,
                        D3DFORMAT* out) {
    (void)rc;
    const D3DFORMAT order[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    for (D3DFORMAT f : order) {
        if (f == D3DFMT_D16 && (z > 16 || stencil)) continue;
        if (f == D3DFMT_D24X8 && (z > 24 || stencil)) continue;
        if (f == D3DFMT_D24S8 && (z > 24 || stencil > 8)) continue;
        if (DepthFormatUsable(adapter, display, f)) {
            *out = f;
            return true;
        }
    }
    return false;
}

HRESULT RenderContextExtension::CreateD3DDevice(bool) {
    RenderContext* rc = mpOwner;
    if (!gD3D) return E_FAIL;
    gPresentParams.Flags = rc->mPresentFlags;
    gPresentParams.EnableAutoDepthStencil = FALSE;
    if (rc->mZBufferDepth && ChooseDepth(rc, rc->mAdapter, rc->mDisplayFormat, rc->mZBufferDepth, rc->mStencilDepth,
                                         &rc->mDepthStencilFormat)) {
        gPresentParams.EnableAutoDepthStencil = TRUE;
        gPresentParams.AutoDepthStencilFormat = rc->mDepthStencilFormat;
    }
    rc->mDeviceType = D3DDEVTYPE_HAL;
    mLastResult = gD3D->CreateDevice(rc->mAdapter, D3DDEVTYPE_HAL, gWindow, D3DCREATE_MIXED_VERTEXPROCESSING,
                                     &gPresentParams, &gD3DDevice);
    if (FAILED(mLastResult))
        mLastResult = gD3D->CreateDevice(rc->mAdapter, D3DDEVTYPE_HAL, gWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &gPresentParams, &gD3DDevice);
    if (FAILED(mLastResult)) {
        gD3DDevice = nullptr;
        return 0;
    }
    if (FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &rc->mpBackBuffer)))
        SYS_printf("RenderContextExtension::CreateD3DDevice -- Get back buffer call failed\n");
    if (gPresentParams.EnableAutoDepthStencil && FAILED(gD3DDevice->GetDepthStencilSurface(&rc->mpDepthStencil)))
        SYS_printf("RenderContextExtension::CreateD3DDevice -- Get depth stencil surface call failed\n");
    rc->SetBackBufferDepth(FormatBits(gPresentParams.BackBufferFormat));
    return mLastResult;
}

void RenderContextExtension::ReleaseBackBuffer() {
    RenderContext* rc = mpOwner;
    if (!rc->mpBackBuffer) return;
    if (rc->mpBackBuffer->Release() != 0)
        Printf(0, "Vexl WARNING -- BackBuffer ref count not 0 when releasing backbuffers\n");
    rc->mpBackBuffer = nullptr;
}

HRESULT RenderContextExtension::RestartD3DDevice() {
    RenderContext* rc = mpOwner;
    if (!gD3DDevice) return E_FAIL;
    ReleaseBackBuffer();
    if (rc->mpDepthStencil) {
        if (rc->mpDepthStencil->Release() != 0)
            Printf(0, "Vexl WARNING -- DepthBuffer ref count not 0 when releasing depthbuffers\n");
        rc->mpDepthStencil = nullptr;
    }
    gPresentParams.Flags = rc->mPresentFlags;
    gPresentParams.EnableAutoDepthStencil = FALSE;
    if (rc->mZBufferDepth) {
        if (!ChooseDepth(rc, rc->mAdapter, rc->mDisplayFormat, rc->mZBufferDepth, rc->mStencilDepth,
                         &rc->mDepthStencilFormat))
            return E_FAIL;
        gPresentParams.EnableAutoDepthStencil = TRUE;
        gPresentParams.AutoDepthStencilFormat = rc->mDepthStencilFormat;
    }
    HRESULT hr = gD3DDevice->Reset(&gPresentParams);
    if (FAILED(hr)) {
        Sleep(1);
        hr = gD3DDevice->Reset(&gPresentParams);
        if (FAILED(hr)) return hr;
    }
    if (FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &rc->mpBackBuffer)))
        SYS_printf("RenderContextExtension::RestartD3DDevice -- Get back buffer call failed\n");
    if (gPresentParams.EnableAutoDepthStencil && FAILED(gD3DDevice->GetDepthStencilSurface(&rc->mpDepthStencil)))
        SYS_printf("RenderContextExtension::RestartD3DDevice -- Get depth stencil surface call failed\n");
    return D3D_OK;
}

}  // namespace Vexl
