// Frame buffers and device creation: the window for the chosen mode, the display, back-buffer
// and depth formats the card accepts, the presentation parameters, the device made or reset
// with them and the library's starting render state.
#include <cstring>

#include "cmn/tarn/print.h"
#include "pc/tarn/devinfo.h"
#include "pc/tarn/winmain.h"
#include "port/win/win.h"
#include "port/win/window.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"
#include "vexl/pcode.h"
#include "vexl/pixelshader.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/texturerendercontext.h"
#include "vexl/vertexshader.h"

namespace Vexl {

void StoreDeviceInfo(uint32_t windowMode, DEVINFO* info);

namespace {

// Order is preference: ChooseFullScreenFormats walks these lists from the front and takes the
// first pair the card accepts. The lengths, 5 here and 2 below, are passed there as plain numbers,
// so a change to a list needs the matching change in those calls.
const D3DFORMAT k16BitFormats[] = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A8R3G3B2,
                                   D3DFMT_X4R4G4B4};
const D3DFORMAT k32BitFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

// SetupOwnWindow hands the windowed style both to AdjustWindowRect and to CreateWindowExA. The two
// must agree, or the client area would no longer have the size asked for.
const DWORD kFullScreenStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MAXIMIZEBOX;
const DWORD kWindowedStyle = kFullScreenStyle | WS_THICKFRAME | WS_MINIMIZEBOX;

// The name the window class is registered under, for its unregistration.
char gClassName[256];

// A failed call is reported and nothing more: setup carries on with the next state, so one
// unsupported state does not stop the device from being used.
void Check(HRESULT hr, const char* text) {
    if (FAILED(hr)) SYS_printf("%s", text);
}

// Success is told through gWindowClassRegistered, which the caller tests, since nothing is
// returned. A refused registration, as when the name is already taken in this process, is tried
// once more after unregistering that name.
void RegisterWindowClass(const char* name) {
    WNDCLASSA cls = {};
    cls.style = CS_CLASSDC;
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = name;
    if (!RegisterClassA(&cls)) {
        UnregisterClassA(name, cls.hInstance);
        if (!RegisterClassA(&cls)) return;
    }
    // The copy stops one byte short of the array, whose last byte stays zero as static storage, so
    // the stored name is terminated at any length.
    std::strncpy(gClassName, name, sizeof(gClassName) - 1);
    gWindowClassRegistered = true;
}

// A window supplied by the caller is forgotten but not destroyed, because the caller owns it. Both
// globals are cleared in either case, so the next setup starts without a window.
void DestroyLibraryWindow() {
    if (gWindow && gWindowMadeByLibrary) DestroyWindow(gWindow);
    gWindow = nullptr;
    gWindowMadeByLibrary = false;
}

// Lights 0 to 2 on, the rest off, as far as the device has lights.
void SetLights(uint32_t count) {
    // The count comes from the device's capabilities and is capped at 16 here. With 8 lights, 0 to
    // 2 are enabled and 3 to 7 are disabled explicitly.
    for (uint32_t i = 0; i < count && i < 16; ++i)
        Check(gD3DDevice->LightEnable(i, i < 3), "LightEnable call failed\n");
}

void SetAmbientMaterial(float share) {
    D3DMATERIAL8 material = {};
    material.Ambient = D3DCOLORVALUE{share, share, share, share};
    Check(gD3DDevice->SetMaterial(&material), "Set material call failed");
}

}  // namespace

// The flag guards against unregistering twice, so a call with no class registered has no effect.
// The name comes from gClassName, which must still hold what was registered.
void ForgetWindowClass() {
    if (gWindowClassRegistered) UnregisterClassA(gClassName, GetModuleHandleA(nullptr));
    gWindowClassRegistered = false;
}

// WINDOW_dispatch gets the first look at a message, and its result counts when it returns true.
// SetupOwnWindow sets the flag after creating a window, so the messages Windows sends during the
// first creation go to the default procedure.
LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (gWindowMadeByLibrary) {
        LRESULT result = 0;
        if (WINDOW_dispatch(window, message, wparam, lparam, &result)) return result;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Returns 1 once a device exists and its starting state has been sent, 0 when the window, formats
// or device could not be had. Modes 0 and 1 use a window made here, 2 and 3 the caller's; 0 and 2
// are full screen. For another mode no window or device is set up, so a device must already exist
// for the rest to run.
uint32_t RenderContext::SetupFrameBuffers() {
    uint32_t ok = 1;
    switch (mWindowMode) {
        case 0: ok = SetupFullScreenWindow(); break;
        case 1: ok = SetupWindowedWindow(); break;
        case 2: ok = SetupCallerWindow(false, false); break;
        case 3: ok = SetupCallerWindow(true, false); break;
        default: break;
    }
    if (!ok) return 0;
    if (!gD3DDevice) return 0;

    TARExtension::ResetStageCache();
    const DEVINFO* info = GetDeviceInfo();
    gD3DDevice->GetGammaRamp(&gSavedGammaRamp);

    // Creating or resetting a device puts its render states back to Direct3D's defaults. The
    // values are therefore sent again from the context's members, which keep their settings across
    // a restart.
    IDirect3DDevice8* d = gD3DDevice;
    Check(d->SetRenderState(D3DRS_DITHERENABLE, mDitherEnable), "Set dither mode call failed");
    Check(d->SetRenderState(D3DRS_ZWRITEENABLE, mZWriteEnable), "Set Z-Writes enable call failed");
    Check(d->SetRenderState(D3DRS_CULLMODE, mCullMode), "Set cull mode ccw call failed");
    Check(d->SetRenderState(D3DRS_STENCILZFAIL, mStencilZFail), "Set stencil z fail op call failed");
    Check(d->SetRenderState(D3DRS_STENCILPASS, mStencilPass), "Set stencil pass op call failed");
    Check(d->SetRenderState(D3DRS_STENCILFAIL, mStencilFail), "Set stencil fail op call failed");
    Check(d->SetRenderState(D3DRS_STENCILFUNC, mStencilFunc), "Set stencil compare mode call failed\n");
    Check(d->SetRenderState(D3DRS_STENCILREF, mStencilRef), "Set stencil test value call failed\n");
    Check(d->SetRenderState(D3DRS_STENCILMASK, mStencilMask), "Set stencil test mask call failed\n");
    Check(d->SetRenderState(D3DRS_STENCILWRITEMASK, mStencilWriteMask), "Set stencil test write mask call failed\n");
    Check(d->SetRenderState(D3DRS_STENCILENABLE, mStencilEnable), "Set stencil enable call failed\n");
    Check(d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), "Set alpha blend enable true call failed\n");
    Check(d->SetRenderState(D3DRS_ZENABLE, mZEnable), "Set z-enable call failed\n");
    Check(d->SetRenderState(D3DRS_FOGENABLE, Vexl::GetFogEnable()), "Set fog enable call failed\n");
    // Without device information the capabilities count as zero: both fog modes are skipped here,
    // and no lights are set up further down.
    DWORD raster = info ? info->caps.RasterCaps : 0;
    if (raster & D3DPRASTERCAPS_FOGTABLE)
        Check(d->SetRenderState(D3DRS_FOGTABLEMODE, mFogTableMode), "Set fog table mode call failed\n");
    if (raster & D3DPRASTERCAPS_FOGVERTEX)
        Check(d->SetRenderState(D3DRS_FOGVERTEXMODE, mFogVertexMode), "Set fog vertex mode call failed\n");
    // SetRenderState takes a DWORD, and these three states expect the bit pattern of a float in
    // it. A cast would convert the number instead: 1.0f must arrive as 0x3F800000, not as 1.
    DWORD bits;
    std::memcpy(&bits, &mFogStart, 4);
    Check(d->SetRenderState(D3DRS_FOGSTART, bits), "Set fog start call failed\n");
    std::memcpy(&bits, &mFogEnd, 4);
    Check(d->SetRenderState(D3DRS_FOGEND, bits), "Set z-fog end call failed\n");
    std::memcpy(&bits, &mFogDensity, 4);
    Check(d->SetRenderState(D3DRS_FOGDENSITY, bits), "Set z-fog density call failed\n");
    Check(d->SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFFu), "Set fog colour call failed\n");
    Check(d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE), "Set normalize normals failed\n");

    uint32_t lights = info ? info->caps.MaxActiveLights : 0;
    SetLights(lights);
    mNumLights = lights;
    // The ambient share is divided among the lights that are switched on, at most three: no light
    // or one gives 1.0, two give 0.5, three or more give about a third. RestartD3DDevice uses this
    // value and mNumLights again after a reset.
    mAmbientShare = lights < 1 ? 1.0f : lights < 3 ? 1.0f / (float)lights : 0.33333299f;
    Check(d->SetRenderState(D3DRS_LIGHTING, GetLightingEnable()), "Set renderstate call failed\n");
    SetAmbientMaterial(mAmbientShare);

    Check(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0),
          "Clear call failed in setup frame buffers");
    Sleep(0);
    HRESULT hr = d->Present(nullptr, nullptr, nullptr, nullptr);
    // A lost device has its own handler, while other failures are reported. Neither ends the
    // setup, which goes on to the steps below.
    if (hr == D3DERR_DEVICELOST)
        HandleLostDevice();
    else if (FAILED(hr))
        SYS_printf("Present call failed in setup frame buffers");

    // Runs in the first setup that gets this far, when there is a device to build against. The
    // flag is cleared before the loop, so later setups skip it.
    if (mFirstSetupPending) {
        mFirstSetupPending = 0;
        // Copies made before their parents had an effect are built now (their parents first).
        while (RenderMethod* copy = gRenderMethodCopyList) {
            // The list head moves on and the copy's link is cleared before anything is built, so a
            // copy is already off the list while its parent and then the copy itself are
            // constructed.
            gRenderMethodCopyList = copy->myLink;
            copy->myLink = nullptr;
            if (copy->myParent && !copy->myParent->myETT) RenderMethod::Construct(copy->myParent);
            VexlInternal::RenderMethodCopyConstructor(copy);
        }
    }
    if (gWindowMadeByLibrary) MOUSE_setclip(0, 0, (int)mWidth, (int)mHeight);
    mCurrentBufferIndex = 1;
    if (mpDevice) BufferManager::Init(mpDevice->GetVertexBufferSlots(), mpDevice->GetIndexBufferSlots());
    // What was remembered about the previous device state does not hold for a created or reset
    // one. These resets come after the setup's own drawing and construction, so the first frame
    // starts with nothing carried over.
    TARExtension::ResetStageCache();
    GeoPrimState::ResetCache();
    RenderControl::Reset();
    TextureBlendState::ResetDevice();
    PCode::ForgetDeviceState();
    gSoftwareVertexProcessing = -1;
    gFramesSinceReset = 0;
    return 1;
}

// ---- windows ---------------------------------------------------------------------------------

static uint32_t SetupOwnWindow(RenderContext* rc, RenderContextExtension* ext, bool fullScreen,
                               uint8_t* classDone, int32_t* previousMode, uint32_t mode, const char* name,
                               uint32_t width, uint32_t height) {
    // The flag belongs to the context, so the class is registered on its first own-window setup. A
    // class left registered earlier is dropped first, because gClassName has room for one name.
    if (!*classDone) {
        *classDone = 1;
        ForgetWindowClass();
        RegisterWindowClass(name);
        if (!gWindowClassRegistered) return 0;
    }
    if ((int32_t)mode != *previousMode) {
        // Previous modes 0 and 1 mean the window was made here and can be destroyed. One from
        // modes 2 or 3 is the caller's and is merely let go. When the mode is unchanged the window
        // is kept, and moved or resized below.
        if (gWindow && (*previousMode == 0 || *previousMode == 1)) DestroyLibraryWindow();
        gWindow = nullptr;
        gWindowMadeByLibrary = false;
        *previousMode = (int32_t)mode;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (fullScreen) {
        // The full-screen window covers the current desktop, whatever resolution was asked for.
        // The requested width and height reach the device through FillPresentParameters.
        int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        if (!gWindow) {
            gWindow = CreateWindowExA(WS_EX_TOPMOST, gClassName, name, kFullScreenStyle, 0, 0, w, h, nullptr, nullptr,
                                      instance, nullptr);
            if (!gWindow) return 0;
            SetFocus(gWindow);
            ShowWindow(gWindow, SW_SHOW);
            UpdateWindow(gWindow);
            setmainwindow(gWindow, gWindow, 1);
            gWindowMadeByLibrary = true;
        } else {
            MoveWindow(gWindow, 0, 0, w, h, TRUE);
        }
    } else {
        // The size asked for is that of the client area, so the frame and caption are added around
        // it. With a 4 pixel side border, a width of 640 gives left -4 and right 644, hence an
        // outer width of 648.
        RECT r = {0, 0, (LONG)width, (LONG)height};
        AdjustWindowRect(&r, kWindowedStyle, FALSE);
        int w = r.right - r.left, h = r.bottom - r.top;
        if (!gWindow) {
            gWindow = CreateWindowExA(0, gClassName, name, kWindowedStyle, CW_USEDEFAULT, CW_USEDEFAULT, w, h,
                                      GetDesktopWindow(), nullptr, instance, nullptr);
            if (!gWindow) return 0;
            UpdateWindow(gWindow);
            setmainwindow(gWindow, gWindow, 0);
            gWindowMadeByLibrary = true;
        } else {
            // No flag holds the position, so an existing window is moved to the screen's top left
            // corner as well as resized.
            SetWindowPos(gWindow, nullptr, 0, 0, w, h, SWP_SHOWWINDOW);
            UpdateWindow(gWindow);
        }
    }
    // The parameters are built in steps: zeroed here, then the display and back-buffer fields by
    // the format choice, then sizes and window by FillPresentParameters, and last the depth fields
    // during creation or restart. Zeroing later would lose the Windowed field, which
    // RestartD3DDevice reads.
    std::memset(&gPresentParams, 0, sizeof(gPresentParams));
    uint32_t chosen = fullScreen ? ext->ChooseFullScreenFormats(false) : ext->ChooseWindowedFormats(false);
    if (!chosen) return 0;
    ext->FillPresentParameters();
    (void)rc;
    HRESULT hr = gD3DDevice ? ext->RestartD3DDevice() : ext->CreateD3DDevice(false);
    // The device pointer is tested besides the result because CreateD3DDevice returns 0, which
    // counts as success, when both of its attempts fail. It also sets the pointer to null then.
    return SUCCEEDED(hr) && gD3DDevice ? 1 : 0;
}

// The registration flag and previous mode are passed by address, so what SetupOwnWindow records in
// the context is still there at the next setup.
uint32_t RenderContextExtension::SetupFullScreenWindow() {
    RenderContext* rc = mpOwner;
    return SetupOwnWindow(rc, this, true, &rc->mClassRegistered, &rc->mPreviousWindowMode, rc->mWindowMode,
                          rc->mpWindowName, rc->mWidth, rc->mHeight);
}

uint32_t RenderContextExtension::SetupWindowedWindow() {
    RenderContext* rc = mpOwner;
    return SetupOwnWindow(rc, this, false, &rc->mClassRegistered, &rc->mPreviousWindowMode, rc->mWindowMode,
                          rc->mpWindowName, rc->mWidth, rc->mHeight);
}

// The caller's handle is read through the pointer at each setup, so the variable it points to must
// outlive the context's use of it. A null pointer fails before anything is changed.
uint32_t RenderContextExtension::SetupCallerWindow(bool windowed, bool probing) {
    RenderContext* rc = mpOwner;
    if (!rc->mpCallerWindow) return 0;
    if ((int32_t)rc->mWindowMode != rc->mPreviousWindowMode) {
        rc->mPreviousWindowMode = (int32_t)rc->mWindowMode;
        // Coming from an own-window mode, this destroys that window. Coming from the other caller
        // mode, it just clears the globals, which are filled again below.
        DestroyLibraryWindow();
    }
    gWindow = *rc->mpCallerWindow;
    gWindowMadeByLibrary = false;
    std::memset(&gPresentParams, 0, sizeof(gPresentParams));
    if (windowed)
        ChooseWindowedFormats(probing);
    else
        ChooseFullScreenFormats(probing);
    gPresentParams.BackBufferCount = rc->mBackBufferCount;
    gPresentParams.BackBufferWidth = rc->mWidth;
    gPresentParams.BackBufferHeight = rc->mHeight;
    // The context counts swap effects from 0 and Direct3D from 1, so 0 becomes discard, 1 flip and
    // 2 copy.
    gPresentParams.SwapEffect = (D3DSWAPEFFECT)(rc->mSwapEffect + 1);
    gPresentParams.MultiSampleType = (D3DMULTISAMPLE_TYPE)rc->mMultiSampleType;
    HRESULT hr = gD3DDevice ? RestartD3DDevice() : CreateD3DDevice(probing);
    return SUCCEEDED(hr) && gD3DDevice ? 1 : 0;
}

// ---- formats ---------------------------------------------------------------------------------

uint32_t RenderContextExtension::ChooseFullScreenFormats(bool probing) {
    RenderContext* rc = mpOwner;
    rc->mDeviceType = D3DDEVTYPE_HAL;
    // Tries each display format with all back-buffer formats before moving on to the next display
    // format. The 32-bit list gives A8R8G8B8 with itself, then with X8R8G8B8, then X8R8G8B8 with
    // A8R8G8B8, then with itself. The context's formats are written on a match and otherwise keep
    // their values.
    auto search = [&](const D3DFORMAT* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (gD3D && SUCCEEDED(gD3D->CheckDeviceType(rc->mAdapter, D3DDEVTYPE_HAL, list[i], list[j], FALSE))) {
                    rc->mDisplayFormat = list[i];
                    rc->mBackBufferFormat = list[j];
                    return true;
                }
        return false;
    };
    bool wide = rc->mFrontBufferDepth > 16;
    bool found = wide ? search(k32BitFormats, 2) : search(k16BitFormats, 5);
    // A card with no 32-bit pair drops to the 16-bit list, and the back-buffer depth is lowered to
    // agree with the format found. If that list fails too, the choice fails.
    if (!found && wide) {
        if (!search(k16BitFormats, 5)) return 0;
        rc->SetBackBufferDepth(16);
        LevelPrintf(0, "32-Bit backbuffers are unavailable. Setting to 16-Bit\n");
    }
    gPresentParams.Windowed = FALSE;
    gPresentParams.BackBufferFormat = rc->mBackBufferFormat;

    // Zero asks for the default refresh rate. It stays when no preference is set, when probing, or
    // when no listed mode has the same width, height and back-buffer format; otherwise choice 1
    // takes that mode's low rate and 2 its high one.
    gPresentParams.FullScreen_RefreshRateInHz = 0;
    const DEVINFO* info = probing ? nullptr : GetDeviceInfo();
    if (info && (rc->mRefreshRateChoice == 1 || rc->mRefreshRateChoice == 2)) {
        for (uint32_t i = 0; i < info->modecount && i < DEVINFO_MAXMODES; ++i) {
            const DEVINFO_MODE& m = info->modes[i];
            if (m.used && m.width == rc->mWidth && m.height == rc->mHeight &&
                m.format == (uint32_t)rc->mBackBufferFormat) {
                gPresentParams.FullScreen_RefreshRateInHz = rc->mRefreshRateChoice == 1 ? m.lowrefresh : m.highrefresh;
                break;
            }
        }
    }

    // While probing, or before any device information is stored, the card's intervals are unknown,
    // so one vertical blank per present is assumed.
    if (!info) {
        gPresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        return 1;
    }
    // Immediate presentation needs both the wait switched off and the card's support. If it lacks
    // support, waiting for one blank is used even though no wait was asked for; a card offering
    // neither makes the choice fail.
    DWORD intervals = info->caps.PresentationIntervals;
    if (!rc->mWaitForVerticalBlank && (intervals & D3DPRESENT_INTERVAL_IMMEDIATE))
        gPresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    else if (intervals & D3DPRESENT_INTERVAL_ONE)
        gPresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    else
        return 0;
    return 1;
}

uint32_t RenderContextExtension::ChooseWindowedFormats(bool) {
    RenderContext* rc = mpOwner;
    D3DDISPLAYMODE desktop = {};
    if (gD3D) gD3D->GetAdapterDisplayMode(rc->mAdapter, &desktop);
    gPresentParams.Windowed = TRUE;
    // A windowed back buffer has to fit the desktop's format, so both formats follow the desktop
    // and the depth the context asked for is overwritten below.
    rc->mDisplayFormat = rc->mBackBufferFormat = desktop.Format;
    gPresentParams.BackBufferFormat = desktop.Format;
    uint32_t bits = GetFormatBitsPerPixel(desktop.Format);
    uint32_t z = rc->mZBufferDepth, stencil = rc->mStencilDepth;
    // The requested depth and stencil are tried when together they fill a desktop pixel: 24 + 8 on
    // a 32-bit desktop. A request for 16 + 0 there fails the sum, and the depth becomes 32. This
    // is provisional, as CreateD3DDevice and RestartD3DDevice check the depth format again.
    if (z + stencil == bits && CheckAndSetZBufferFormats(rc->mAdapter, rc->mDeviceType, &z, &stencil,
                                                         &rc->mDepthStencilFormat)) {
        rc->mZBufferDepth = z;
        rc->mStencilDepth = stencil;
    } else {
        rc->mZBufferDepth = bits;
    }
    rc->SetBackBufferDepth(bits);
    gPresentParams.FullScreen_RefreshRateInHz = 0;
    gPresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return 1;
}

// Fills the fields the format choice leaves alone and must run after the parameters are zeroed.
// Windowed, the back-buffer format, the refresh rate and the interval stay as chosen.
uint32_t RenderContextExtension::FillPresentParameters() {
    RenderContext* rc = mpOwner;
    gPresentParams.BackBufferCount = rc->mBackBufferCount;
    gPresentParams.BackBufferWidth = rc->mWidth;
    gPresentParams.BackBufferHeight = rc->mHeight;
    gPresentParams.hDeviceWindow = gWindow;
    gPresentParams.SwapEffect = (D3DSWAPEFFECT)(rc->mSwapEffect + 1);
    gPresentParams.MultiSampleType = (D3DMULTISAMPLE_TYPE)rc->mMultiSampleType;
    return 1;
}

// The bit counts go in as the request and come out as what was granted; on false, they and the
// format are untouched. mDisplayFormat must already be chosen, since it serves as both the display
// and the render target format in the tests.
bool RenderContextExtension::CheckAndSetZBufferFormats(uint32_t adapter, D3DDEVTYPE type, uint32_t* zbits,
                                                       uint32_t* stencilbits, D3DFORMAT* format) {
    if (!gD3D) {
        SYS_printf("ERROR -- Device::Init must be called prior to calling "
                   "RenderContextExtension::CheckAndSetZBufferFormats\n");
        return false;
    }
    D3DFORMAT display = mpOwner->mDisplayFormat;
    auto accepted = [&](D3DFORMAT f) {
        return SUCCEEDED(gD3D->CheckDeviceFormat(adapter, type, display, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f));
    };
    auto matches = [&](D3DFORMAT f) {
        return SUCCEEDED(gD3D->CheckDepthStencilMatch(adapter, type, display, display, f));
    };
    auto usable = [&](D3DFORMAT f) { return accepted(f) && matches(f); };
    uint32_t z = *zbits, s = *stencilbits;
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    uint32_t outZ = 0, outS = 0;
    auto take = [&](D3DFORMAT f, uint32_t rz, uint32_t rs) {
        chosen = f;
        outZ = rz;
        outS = rs;
    };
    // Smaller requests may be granted more. 16 + 0 gives D16, or D24X8 if D16 is unusable; 16 + 8
    // passes over the first three and gives D24S8, so the caller gets back 24 and 8. The order
    // decides when several formats would do.
    if (z <= 16 && s == 0 && usable(D3DFMT_D16))
        take(D3DFMT_D16, 16, 0);
    else if (z <= 15 && s <= 1 && usable(D3DFMT_D15S1))
        take(D3DFMT_D15S1, 15, 1);
    else if (z <= 24 && s == 0 && usable(D3DFMT_D24X8))
        take(D3DFMT_D24X8, 24, 0);
    else if (z <= 24 && s <= 8 && usable(D3DFMT_D24S8))
        take(D3DFMT_D24S8, 24, 8);
    else if (z <= 24 && s <= 4 && accepted(D3DFMT_D24X4S4)) {
        // A D24X4S4 that does not match the target gives way to D16.
        if (matches(D3DFMT_D24X4S4))
            take(D3DFMT_D24X4S4, 24, 4);
        else if (usable(D3DFMT_D16))
            take(D3DFMT_D16, 16, 0);
    }
    // Reached when the request is above 24 bits or nothing above was usable. The stencil request
    // plays no part here: 32 + 8 on a card that takes D32 comes back as 32 and 0.
    if (chosen == D3DFMT_UNKNOWN && z <= 32) {
        // Only the first accepted format is tried against the target.
        const struct {
            D3DFORMAT f;
            uint32_t z, s;
        } row6[] = {{D3DFMT_D32, 32, 0}, {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D24X8, 24, 0}};
        for (auto& r : row6)
            if (accepted(r.f)) {
                if (matches(r.f)) take(r.f, r.z, r.s);
                break;
            }
    }
    if (chosen == D3DFMT_UNKNOWN) return false;
    *format = chosen;
    *zbits = outZ;
    *stencilbits = outS;
    LevelPrintf(0, "Created %i bit z buffer\n", (int)outZ);
    LevelPrintf(0, "Created %i bit stencil buffer\n", (int)outS);
    return true;
}

// ---- the device ---------------------------------------------------------------------------------

static void QueryDeviceInfo(RenderContext* rc) {
    // Runs after creation and after each successful reset, ahead of the hardware detection. The
    // result is stored even when it is null, so SetupFrameBuffers has to cope with missing
    // information.
    DEVINFO* info = DEVINFO_query(gD3DDevice, nullptr);
    StoreDeviceInfo(rc->GetWindowMode(), info);
    if (!info) SYS_printf("RenderContext::SetupFrameBuffers - FATAL ERROR while attempting to get device caps\n");
}

// Needs a window and the Direct3D object. On success the context holds references to the back
// buffer and any automatic depth surface, which RestartD3DDevice releases before a reset.
HRESULT RenderContextExtension::CreateD3DDevice(bool probing) {
    RenderContext* rc = mpOwner;
    if (!gWindow || !gD3D) return E_FAIL;
    gPresentParams.Flags = rc->mPresentFlags;
    // A depth of 0 means a device without an automatic depth buffer. Otherwise the context's bit
    // counts are replaced by the granted ones, so a request for 16 may read 24 afterwards.
    auto depth = [&] {
        if (rc->mZBufferDepth) {
            rc->mDeviceType = D3DDEVTYPE_HAL;
            CheckAndSetZBufferFormats(rc->mAdapter, D3DDEVTYPE_HAL, &rc->mZBufferDepth, &rc->mStencilDepth,
                                      &rc->mDepthStencilFormat);
            gPresentParams.EnableAutoDepthStencil = TRUE;
            gPresentParams.AutoDepthStencilFormat = rc->mDepthStencilFormat;
        } else {
            gPresentParams.EnableAutoDepthStencil = FALSE;
        }
    };
    depth();
    mLastResult = gD3D->CreateDevice(rc->mAdapter, D3DDEVTYPE_HAL, gWindow, D3DCREATE_MIXED_VERTEXPROCESSING,
                                     &gPresentParams, &gD3DDevice);
    if (FAILED(mLastResult)) {
        depth();
        // Second attempt for cards that refuse mixed vertex processing: the same parameters, with
        // vertices processed on the processor.
        mLastResult = gD3D->CreateDevice(rc->mAdapter, D3DDEVTYPE_HAL, gWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &gPresentParams, &gD3DDevice);
    }
    if (FAILED(mLastResult)) {
        gD3DDevice = nullptr;
        return 0;
    }
    if (FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &rc->mpBackBuffer)))
        SYS_printf("RenderContextExtension::CreateD3DDevice -- Get back buffer call failed\n");
    if (gPresentParams.EnableAutoDepthStencil && FAILED(gD3DDevice->GetDepthStencilSurface(&rc->mpDepthStencil)))
        SYS_printf("RenderContextExtension::CreateD3DDevice -- Get depth stencil surface call failed\n");
    rc->SetBackBufferDepth(GetFormatBitsPerPixel(gPresentParams.BackBufferFormat));
    QueryDeviceInfo(rc);
    if (!probing) {
        DetectHardwareVertexShaders();
        DetectHardwareTransformAndLight();
    }
    return mLastResult;
}

void RenderContextExtension::ReleaseBackBuffer() {
    RenderContext* rc = mpOwner;
    if (!rc->mpBackBuffer) return;
    // Release returns the references that remain. One still held elsewhere keeps the surface
    // alive, and Direct3D refuses to reset a device while that is so; hence the warning.
    if (rc->mpBackBuffer->Release() != 0)
        LevelPrintf(0, "Vexl WARNING -- BackBuffer ref count not 0 when releasing backbuffers\n");
    rc->mpBackBuffer = nullptr;
}

HRESULT RenderContextExtension::RestartD3DDevice() {
    RenderContext* rc = mpOwner;
    if (!gD3DDevice) return E_FAIL;
    // Reset fails while surfaces or buffers in the card's default memory pool are still held, so
    // everything of that kind is backed up or released before the first attempt. The matching
    // restore calls follow the successful reset.
    BufferManager::BackupBuffers();
    ReleaseBackBuffer();
    if (rc->mpDepthStencil) {
        if (rc->mpDepthStencil->Release() != 0)
            LevelPrintf(0, "Vexl WARNING -- DepthBuffer ref count not 0 when releasing depthbuffers\n");
        rc->mpDepthStencil = nullptr;
    }
    TARExtension::ReleaseRestorableSurfaces();
    TextureRenderContextPrivate::ReleaseFrontBuffers();
    VertexShader::BackupVertexShaders();
    PixelShader::BackupPixelShaders();

    HRESULT hr = E_FAIL;
    // At most two resets are tried. The formats and depth are chosen anew each time, because the
    // desktop's format may differ from the one in use before.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // A window brought back to the front often lets the second reset through.
            ShowWindow(gWindow, SW_MINIMIZE);
            ShowWindow(gWindow, SW_RESTORE);
            SetActiveWindow(gWindow);
            Sleep(1);
        }
        gPresentParams.Flags = rc->mPresentFlags;
        if (gPresentParams.Windowed == TRUE) {
            ChooseWindowedFormats(false);
            // The depth follows the pixel size in a window. A 32-bit desktop asks for 32 bits,
            // which is beyond the first group of formats in CheckAndSetZBufferFormats and so goes
            // to its table that starts with D32.
            rc->mZBufferDepth = GetFormatBitsPerPixel(rc->mBackBufferFormat);
        } else {
            ChooseFullScreenFormats(false);
        }
        if (rc->mZBufferDepth == 0) {
            gPresentParams.EnableAutoDepthStencil = FALSE;
        } else {
            if (!CheckAndSetZBufferFormats(rc->mAdapter, rc->mDeviceType, &rc->mZBufferDepth, &rc->mStencilDepth,
                                           &rc->mDepthStencilFormat))
                return E_FAIL;
            gPresentParams.EnableAutoDepthStencil = TRUE;
            gPresentParams.AutoDepthStencilFormat = rc->mDepthStencilFormat;
        }
        hr = gD3DDevice->Reset(&gPresentParams);
        if (SUCCEEDED(hr)) break;
    }
    if (FAILED(hr)) return hr;

    SetFocus(gWindow);
    ShowWindow(gWindow, SW_RESTORE);
    UpdateWindow(gWindow);
    ShowCursor(FALSE);
    // The stored capabilities are refreshed before the two detection calls and before the buffers
    // and shaders are restored.
    QueryDeviceInfo(rc);
    DetectHardwareVertexShaders();
    DetectHardwareTransformAndLight();

    BufferManager::RestoreBuffers();
    if (FAILED(gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &rc->mpBackBuffer)))
        SYS_printf("RenderContextExtension::RestartD3DDevice -- Get back buffer call failed\n");
    if (gPresentParams.EnableAutoDepthStencil && FAILED(gD3DDevice->GetDepthStencilSurface(&rc->mpDepthStencil)))
        SYS_printf("RenderContextExtension::RestartD3DDevice -- Get depth stencil surface call failed\n");
    VertexShader::RestoreVertexShaders();
    PixelShader::RestorePixelShaders();
    TARExtension::RestoreSurfaces();
    TextureRenderContextPrivate::RestoreFrontBuffers();
    TextureRenderContextPrivate::RestoreZBuffers();

    // The reset returned lighting, lights and material to defaults, so they are set again from the
    // values SetupFrameBuffers saved. The other render states are not sent here; SetupFrameBuffers
    // sends them when the restart came from it.
    Check(gD3DDevice->SetRenderState(D3DRS_LIGHTING, GetLightingEnable()), "Set renderstate call failed\n");
    SetLights(rc->mNumLights);
    SetAmbientMaterial(rc->mAmbientShare);
    return D3D_OK;
}

}  // namespace Vexl
