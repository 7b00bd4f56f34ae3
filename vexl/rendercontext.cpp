/*
 * Drives an output window's frames from BeginFrame to EndFrame and brings the shared Direct3D
 * device back after a loss. A frame state records which bracket is open; a call out of order is
 * reported and still carried out. EndFrame presents, and a present that returns D3DERR_DEVICELOST
 * leads into HandleLostDevice, which waits, restarts the device and has the cached device states
 * forgotten. The device, the window and the frame counter are globals, so a restart or a
 * destruction here reaches beyond one render context.
 */
#include "vexl/rendercontext.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "port/win/win.h"
#include "vexl/buffermanager.h"
#include "vexl/device.h"
#include "vexl/geoprimstate.h"
#include "vexl/pcode.h"
#include "vexl/pixelshader.h"
#include "vexl/print.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/textureblendstate.h"
#include "vexl/viewport.h"

namespace Vexl {

IDirect3DDevice8* gD3DDevice = nullptr;
D3DPRESENT_PARAMETERS gPresentParams = {};
HWND gWindow = nullptr;
// Decides at destruction whether gWindow is destroyed or merely forgotten, so a window the caller
// made is left open.
bool gWindowMadeByLibrary = false;
bool gWindowClassRegistered = false;
// EndFrame counts up after its present; HandleLostDevice sets it back to 0 after a restart
// attempt.
uint32_t gFramesSinceReset = 0;
int32_t gSoftwareVertexProcessing = -1;

uint32_t FrameStats::gCurrent[FrameStats::kCount];
uint32_t FrameStats::gPrevious[FrameStats::kCount];

// Moves each counter to the previous set and zeroes it, so what is drawn between two BeginFrame
// calls ends up in one set.
void FrameStats::NextFrame() {
    for (int i = 0; i < kCount; ++i) {
        gPrevious[i] = gCurrent[i];
        gCurrent[i] = 0;
    }
}

D3DGAMMARAMP gSavedGammaRamp = {};

void ForgetWindowClass();

void PumpMessages() {
    while (PumpOneMessage()) {
    }
}

// Any window's message; the window procedure runs inside the dispatch.
bool PumpOneMessage() {
    MSG msg;
    // A null window takes messages for every window of the calling thread. PeekMessageA returns at
    // once on an empty queue, which ends PumpMessages instead of blocking the frame.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void PostCloseMessage() {
    // Posting just queues the message, so WM_CLOSE is handled at a later pump and not inside this
    // call.
    if (gWindow) PostMessageA(gWindow, WM_CLOSE, 0, 0);
}

uint32_t RenderContextExtension::GetTARsConstructed() { return TARPrivate::GetTARsConstructed(); }
uint32_t RenderContextExtension::GetTARsDestroyed() { return TARPrivate::GetTARsDestroyed(); }

namespace {

enum { kWindowNameCapacity = 256 };

// The wait loop in HandleLostDevice has no pause of its own; this millisecond keeps it from
// polling at full speed.
void DefaultDeviceLost() { Sleep(1); }
void DefaultDeviceFailure() { PostCloseMessage(); }

// After a device is rebuilt every cached state must reach it again.
void InvalidateStateCaches() {
    TARExtension::ResetStageCache();
    GeoPrimState::ResetCache();
    RenderControl::Reset();
    TextureBlendState::ResetDevice();
    PCode::ForgetDeviceState();
}

}  // namespace

// Fills in defaults without calling the device. The buffer index starts at 1 because buffer 0
// counts as the visible one, and -1 as the previous window mode means that the mode has not
// changed yet.
RenderContext::RenderContext(Device* device)
    : RenderContextExtension(this),
      mDisplayFormat(D3DFMT_UNKNOWN),
      mBackBufferFormat(D3DFMT_UNKNOWN),
      mDepthStencilFormat(D3DFMT_UNKNOWN),
      mMultiSampleType(0),
      mSwapEffect(0),
      mWidth(0),
      mHeight(0),
      mBackBufferDepth(0),
      mFrontBufferDepth(0),
      mStencilDepth(0),
      mZBufferDepth(0),
      mBackBufferCount(1),
      mWaitForVerticalBlank(1),
      mCullMode(D3DCULL_CCW),
      mDitherEnable(0),
      mZEnable(D3DZB_TRUE),
      mStencilZFail(D3DSTENCILOP_KEEP),
      mStencilPass(D3DSTENCILOP_KEEP),
      mStencilFail(D3DSTENCILOP_KEEP),
      mStencilFunc(D3DCMP_ALWAYS),
      mStencilRef(0),
      mStencilMask(0xFFFFFFFFu),
      mStencilWriteMask(0xFFFFFFFFu),
      mColourWriteMask(15),
      mStencilEnable(0),
      mZWriteEnable(1),
      mFogEnable(0),
      mFogTableMode(0),
      mFogVertexMode(0),
      mFogStart(0.0f),
      mFogEnd(1.0f),
      mFogDensity(1.0f),
      mFogColour(0),
      mCurrentBufferIndex(1),
      mAdapter(0),
      mNumLights(0),
      mRefreshRateChoice(0),
      mWindowMode(0),
      mPreviousWindowMode(-1),
      mpCallerWindow(nullptr),
      mDeviceType(D3DDEVTYPE_HAL),
      mFirstSetupPending(1),
      mPresentFlags(0),
      mAmbientShare(1.0f),
      mWindowNameCapacity(kWindowNameCapacity),
      mpWindowName(nullptr),
      mClassRegistered(0),
      mpDeviceLostCallback(DefaultDeviceLost),
      mpDeviceFailureCallback(DefaultDeviceFailure),
      mFrameState(kIdle),
      mpBackBuffer(nullptr),
      mpDepthStencil(nullptr),
      mpCurrentView(nullptr),
      mpViews(nullptr),
      mpNext(nullptr),
      mpDevice(device) {
    // A failed allocation leaves the name null: SetWindowName then returns false and GetWindowName
    // hands out null.
    mpWindowName = (char*)Alloc(kWindowNameCapacity, "Window Name");
    if (mpWindowName) std::strcpy(mpWindowName, "Vexl PC");
}

RenderContext::~RenderContext() {
    for (RenderMethod* m = gRenderMethodList; m; m = m->myLink) RenderMethod::Destruct(m);
    while (mpViews) DeleteViewPort(mpViews);
    // The surfaces go before the device, since a surface still alive keeps a reference to it and
    // would stop the count checked below from reaching 0.
    if (mpDepthStencil) {
        if (mpDepthStencil->Release() != 0)
            LevelPrintf(0, "Vexl WARNING -- Depth Buffer ref count not 0 on when RenderContext destroyed\n");
        mpDepthStencil = nullptr;
    }
    if (mpBackBuffer) {
        if (mpBackBuffer->Release() != 0)
            LevelPrintf(0, "Vexl WARNING -- BackBuffer ref count not 0 on when RenderContext destroyed\n");
        mpBackBuffer = nullptr;
    }
    BufferManager::Shutdown();
    if (gD3DDevice) {
        // Release returns the references left; above 0, some resource such as a texture still held
        // by a caller keeps the device alive.
        if (gD3DDevice->Release() != 0) {
            LevelPrintf(0, "Vexl WARNING -- RenderContext has been destroyed prior to all allocated Vexl objects.  "
                      "LEAKING MEMORY!!!\n\n");
            LevelPrintf(0, "Num Tars Created:  %i\n", (int)GetTARsConstructed());
            LevelPrintf(0, "Num Tars Freed:    %i\n", (int)GetTARsDestroyed());
        }
    }
    // Cleared even when references remain, so later code that tests the pointer treats the device
    // as gone.
    gD3DDevice = nullptr;
    if (mClassRegistered) {
        if (gWindow && gWindowMadeByLibrary) DestroyWindow(gWindow);
        gWindow = nullptr;
        gWindowMadeByLibrary = false;
        ForgetWindowClass();
    }
    if (mpWindowName) Free(mpWindowName, kWindowNameCapacity);
    mpWindowName = nullptr;
}

void RenderContext::BeginFrame() {
    // The report does not end the call: a nested BeginFrame still sets kInFrame, rolls the
    // statistics and pumps messages.
    if (mFrameState != kIdle)
        SYS_printf("Can't nest a BeginFrame call within a BeginFrame or BeginGDIRendering call.  (Be sure to call "
                   "EndFrame)\n");
    mFrameState = kInFrame;
    if (mpDevice) mpDevice->SetCurrentRenderContext(this);
    FrameStats::NextFrame();
    PumpMessages();
}

void RenderContext::Present() {
    // Without a device the result counts as success, so EndFrame still advances the index and the
    // frame count.
    HRESULT hr = gD3DDevice ? gD3DDevice->Present(nullptr, nullptr, nullptr, nullptr) : D3D_OK;
    if (hr == D3DERR_DEVICELOST) HandleLostDevice();
}

// The cycle covers the back buffers plus the front buffer. With two back buffers the index runs 1,
// 2, 0, 1; with none the modulus is 1 and it stays at 0.
void RenderContext::AdvanceBufferIndex() { mCurrentBufferIndex = (mCurrentBufferIndex + 1) % (mBackBufferCount + 1); }

void RenderContext::EndFrame() {
    if (mFrameState != kInFrame) SYS_printf("EndFrame must follow a BeginFrame call.");
    mFrameState = kIdle;
    // Gives the rest of the time slice to another ready thread before presenting.
    Sleep(0);
    Present();
    AdvanceBufferIndex();
    // Counted after Present: a frame whose present restarted the device finds the counter at 0 and
    // leaves it at 1.
    ++gFramesSinceReset;
}

void RenderContext::SetSize(float width, float height) {
    // The conversion drops the fraction, so 640.9 is kept as 640 and GetSize returns 640.0.
    mWidth = (uint32_t)width;
    mHeight = (uint32_t)height;
}

void RenderContext::GetSize(float* width, float* height) const {
    if (width) *width = (float)mWidth;
    if (height) *height = (float)mHeight;
}

void RenderContext::SetBackBufferDepth(uint32_t bits) {
    mBackBufferDepth = bits;
    mFrontBufferDepth = bits;
}

void RenderContext::SetFrontBufferDepth(uint32_t) {
    LevelPrintf(0, "RenderContext::SetFrontBufferDepth is not supported by PC\n");
}

// ---- extension: the frame cycle -------------------------------------------------------------

void RenderContextExtension::HandleLostDevice() {
    RenderContext* rc = mpOwner;
    LevelPrintf(0, "RenderContextExtension::HandleLostDevice -- Handling lost device\n");
    if (!gD3DDevice) return;
    HRESULT hr = gD3DDevice->TestCooperativeLevel();
    // Polls until the device is usable or can be reset. The callback runs once per poll, and one
    // message is dispatched each time so that the window keeps responding during a long loss.
    while (hr == D3DERR_DEVICELOST) {
        if (rc->mpDeviceLostCallback) rc->mpDeviceLostCallback();
        PumpOneMessage();
        hr = gD3DDevice->TestCooperativeLevel();
    }
    // The device came back without a reset and kept its states, so the caches stay valid and the
    // frame count goes on.
    if (hr == D3D_OK) return;
    // An unexpected result is reported, then takes the same restart path as D3DERR_DEVICENOTRESET.
    if (hr != D3DERR_DEVICENOTRESET)
        SYS_printf("RenderContextExtension::HandleLostDevice -- Invalid D3D return value -- must be "
                   "D3DERR_DEVICENOTRESET\n");
    // -1 matches neither switch value, so the next SetSoftwareVertexProcessing call is sent to the
    // device.
    gSoftwareVertexProcessing = -1;
    // The default failure callback asks the window to close. The steps below run after a failed
    // restart too.
    if (FAILED(RestartD3DDevice()) && rc->mpDeviceFailureCallback) rc->mpDeviceFailureCallback();
    InvalidateStateCaches();
    gFramesSinceReset = 0;
    // This last call comes after the counter is zeroed, so a callback can tell it from the waiting
    // calls by GetFramesSinceReset returning 0.
    if (rc->mpDeviceLostCallback) rc->mpDeviceLostCallback();
}

void RenderContextExtension::BeginGDIRendering() {
    RenderContext* rc = mpOwner;
    if (rc->mFrameState != RenderContext::kIdle)
        SYS_printf("Can't nest a BeginGDIRendering call within a BeginFrame or BeginGDIRendering call.  (Be sure "
                   "to call EndGDIRendering)\n");
    rc->mFrameState = RenderContext::kInGDI;
    // Flip until the buffer that was visible before the first present is visible again.
    while (rc->mCurrentBufferIndex != 0) {
        // With one back buffer and the index at 1, one present reaches 0. The index advances
        // without a device as well, so the loop ends either way.
        if (gD3DDevice) gD3DDevice->Present(nullptr, nullptr, nullptr, nullptr);
        rc->AdvanceBufferIndex();
    }
}

void RenderContextExtension::EndGDIRendering() {
    RenderContext* rc = mpOwner;
    if (rc->mFrameState != RenderContext::kInGDI) SYS_printf("EndGDIRendering must follow a BeginGDIRendering call.\n");
    rc->mFrameState = RenderContext::kIdle;
}

void RenderContextExtension::SetDeviceLostCallback(DeviceCallback callback) { mpOwner->mpDeviceLostCallback = callback; }

void RenderContextExtension::SetDeviceFailureCallback(DeviceCallback callback) {
    mpOwner->mpDeviceFailureCallback = callback;
}

bool RenderContextExtension::SetWindowName(const char* name) {
    RenderContext* rc = mpOwner;
    // The comparison leaves room for the terminator: 255 characters fit the 256-byte buffer, 256
    // do not. A refused name leaves the old one in place.
    if (!name || !rc->mpWindowName || std::strlen(name) >= rc->mWindowNameCapacity) return false;
    std::strcpy(rc->mpWindowName, name);
    return true;
}

bool RenderContextExtension::GetWindowName(const char** name) const {
    // Hands out the context's own buffer, not a copy: a later SetWindowName changes the text, and
    // the destructor frees it.
    if (name) *name = mpOwner->mpWindowName;
    return true;
}

uint32_t RenderContextExtension::GetFramesSinceReset() { return gFramesSinceReset; }
uint32_t RenderContextExtension::GetNumLights() const { return mpOwner->mNumLights; }
uint32_t RenderContextExtension::GetCurrentBufferIndex() const { return mpOwner->mCurrentBufferIndex; }

void RenderContextExtension::SetWindowMode(uint32_t mode) {
    RenderContext* rc = mpOwner;
    // Setting the current mode again keeps the remembered one: after 0, 1, 1 the previous mode is
    // still 0.
    if (mode != rc->mWindowMode) rc->mPreviousWindowMode = (int32_t)rc->mWindowMode;
    rc->mWindowMode = mode;
}
uint32_t RenderContextExtension::GetWindowMode() const { return mpOwner->mWindowMode; }

void RenderContextExtension::SetCallerWindow(HWND* window) { mpOwner->mpCallerWindow = window; }

void RenderContextExtension::SetMultiSampleType(uint32_t type) { mpOwner->mMultiSampleType = type; }
uint32_t RenderContextExtension::GetMultiSampleType() const { return mpOwner->mMultiSampleType; }
uint32_t RenderContextExtension::GetSwapEffect() const { return mpOwner->mSwapEffect; }
void RenderContextExtension::SetRefreshRateChoice(uint32_t choice) { mpOwner->mRefreshRateChoice = choice; }
uint32_t RenderContextExtension::GetRefreshRateChoice() const { return mpOwner->mRefreshRateChoice; }

void RenderContextExtension::EnableLockableBackBuffer() {
    LevelPrintf(0, "******* WARNING *******\nEnableLockableBackBuffer encurs a massive performance hit.  Do not use "
              "in-game.\n");
    // Bit 0 is D3DPRESENTFLAG_LOCKABLE_BACKBUFFER; the other flag bits are kept.
    mpOwner->mPresentFlags |= 1;
}
void RenderContextExtension::DisableLockableBackBuffer() { mpOwner->mPresentFlags &= ~1u; }

void RenderContextExtension::SetNumBackBuffers(uint32_t count) {
    // Direct3D 8 allows at most three back buffers; 0 passes this check as well.
    if (count > 3) SYS_printf("RenderContextExtension::SetNumBackBuffers -- invalid number");
    mpOwner->mBackBufferCount = count;
}
uint32_t RenderContextExtension::GetNumBackBuffers() const { return mpOwner->mBackBufferCount; }

void RenderContextExtension::SetStencilDepth(uint32_t bits) { mpOwner->mStencilDepth = bits; }
uint32_t RenderContextExtension::GetStencilDepth() const { return mpOwner->mStencilDepth; }

void RenderContextExtension::SetSwapEffect(uint32_t effect) {
    mpOwner->mSwapEffect = effect;
    // The effect is counted from 0 while D3DSWAPEFFECT starts at 1, so 0 becomes
    // D3DSWAPEFFECT_DISCARD and 1 becomes D3DSWAPEFFECT_FLIP. The getter returns the value counted
    // from 0.
    gPresentParams.SwapEffect = (D3DSWAPEFFECT)(effect + 1);
}

}  // namespace Vexl
