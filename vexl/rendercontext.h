// The drawing target of one output window: the description of its frame buffers, the device's
// back-buffer and depth surfaces, its views and the frame state that brackets every frame.
// BeginFrame pumps the window messages; EndFrame presents and restores a lost device.
// The PC-only operations sit in RenderContextExtension, the render context's base.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"
#include "port/win/win.h"

struct DEVINFO;

namespace Vexl {

class Device;
class RenderContext;
class ViewPort;

typedef uint32_t Colour;  // ARGB
typedef void (*DeviceCallback)(void);

class RenderContextExtension {
public:
    HRESULT GetLastResult() const { return mLastResult; }

    void HandleLostDevice();
    void BeginGDIRendering();
    void EndGDIRendering();
    void SetDeviceLostCallback(DeviceCallback callback);
    void SetDeviceFailureCallback(DeviceCallback callback);
    // False when the text does not fit the window-name buffer (its length must stay below 256).
    bool SetWindowName(const char* name);
    bool GetWindowName(const char** name) const;
    static uint32_t GetFramesSinceReset();
    uint32_t GetNumLights() const;

    // Device creation and restart.
    HRESULT CreateD3DDevice(bool probing);
    HRESULT RestartD3DDevice();
    void ReleaseBackBuffer();
    void SetWindowMode(uint32_t mode);
    uint32_t GetWindowMode() const;
    void SetNumBackBuffers(uint32_t count);
    uint32_t GetNumBackBuffers() const;
    void SetStencilDepth(uint32_t bits);
    uint32_t GetStencilDepth() const;
    void SetSwapEffect(uint32_t effect);
    uint32_t GetCurrentBufferIndex() const;

    // Device information for the current situation, or null.
    static DEVINFO* GetDeviceInfo();

protected:
    explicit RenderContextExtension(RenderContext* owner) : mLastResult(0), mpOwner(owner) {}

    HRESULT mLastResult;
    RenderContext* mpOwner;
};

class RenderContext : public RenderContextExtension {
public:
    explicit RenderContext(Device* device);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    void BeginFrame();
    void EndFrame();
    uint32_t SetupFrameBuffers();

    void SetSize(float width, float height);
    void GetSize(float* width, float* height) const;
    void SetBackBufferDepth(uint32_t bits);
    uint32_t GetBackBufferDepth() const { return mBackBufferDepth; }
    void SetFrontBufferDepth(uint32_t bits);
    uint32_t GetFrontBufferDepth() const { return mFrontBufferDepth; }
    void SetZBufferDepth(uint32_t bits) { mZBufferDepth = bits; }
    uint32_t GetZBufferDepth() const { return mZBufferDepth; }
    void SetWaitForVerticalBlank(uint8_t on) { mWaitForVerticalBlank = on; }
    uint8_t GetWaitForVerticalBlank() const { return mWaitForVerticalBlank; }

    ViewPort* NewViewPort();
    void DeleteViewPort(ViewPort* view);
    ViewPort* GetCurrentView() const { return mpCurrentView; }
    void SetCurrentView(ViewPort* view) { mpCurrentView = view; }
    ViewPort* GetViewList() const { return mpViews; }

    uint32_t GetFrameState() const { return mFrameState; }
    IDirect3DSurface8* GetBackBufferSurface() const { return mpBackBuffer; }
    IDirect3DSurface8* GetDepthStencilSurface() const { return mpDepthStencil; }
    RenderContext* GetNext() const { return mpNext; }
    Device* GetDevice() const { return mpDevice; }

    // Frame states.
    enum { kInFrame = 0, kInGDI = 1, kIdle = 2 };

private:
    friend class RenderContextExtension;
    friend class Device;

    void Present();
    void AdvanceBufferIndex();

    D3DFORMAT mDisplayFormat;
    D3DFORMAT mBackBufferFormat;
    D3DFORMAT mDepthStencilFormat;
    uint32_t mMultiSampleType;
    uint32_t mSwapEffect;
    uint32_t mWidth, mHeight;
    uint32_t mBackBufferDepth;
    uint32_t mFrontBufferDepth;
    uint32_t mStencilDepth;
    uint32_t mZBufferDepth;
    uint32_t mBackBufferCount;
    uint8_t mWaitForVerticalBlank;
    uint32_t mCullMode;
    uint8_t mDitherEnable;
    uint32_t mZEnable;
    uint32_t mStencilZFail, mStencilPass, mStencilFail;
    uint32_t mStencilFunc;
    uint32_t mStencilRef;
    uint32_t mStencilMask, mStencilWriteMask;
    uint32_t mColourWriteMask;
    uint8_t mStencilEnable;
    uint8_t mZWriteEnable;
    uint8_t mFogEnable;
    uint32_t mFogTableMode, mFogVertexMode;
    float mFogStart, mFogEnd, mFogDensity;
    Colour mFogColour;
    uint32_t mCurrentBufferIndex;
    uint32_t mAdapter;
    uint32_t mNumLights;
    uint32_t mRefreshRateChoice;
    uint32_t mWindowMode;
    int32_t mPreviousWindowMode;
    HWND* mpCallerWindow;
    D3DDEVTYPE mDeviceType;
    uint8_t mFirstSetupPending;
    uint32_t mPresentFlags;
    uint32_t mWindowNameCapacity;
    char* mpWindowName;
    uint8_t mClassRegistered;
    DeviceCallback mpDeviceLostCallback;
    DeviceCallback mpDeviceFailureCallback;
    uint32_t mFrameState;
    IDirect3DSurface8* mpBackBuffer;
    IDirect3DSurface8* mpDepthStencil;
    ViewPort* mpCurrentView;
    ViewPort* mpViews;
    RenderContext* mpNext;
    Device* mpDevice;
};

// Library-wide state of the one Direct3D device.
extern IDirect3DDevice8* gD3DDevice;
extern D3DPRESENT_PARAMETERS gPresentParams;
extern HWND gWindow;
extern bool gWindowMadeByLibrary;
extern bool gWindowClassRegistered;
extern uint32_t gFramesSinceReset;
// The software-vertex-processing switch last sent; -1 when unknown.
extern int32_t gSoftwareVertexProcessing;

// Per-frame statistics: the drawing code adds to the current set; BeginFrame rolls them over.
struct FrameStats {
    enum { kCount = 15 };
    static uint32_t gCurrent[kCount];
    static uint32_t gPrevious[kCount];
    static void NextFrame();
};

// The texture code's counts of textures created and freed.
uint32_t GetNumTarsCreated();
uint32_t GetNumTarsFreed();

// Dispatches every pending window message (BeginFrame), or at most one (the lost-device wait).
void PumpMessages();
bool PumpOneMessage();
// Asks the library's window to close.
void PostCloseMessage();

}  // namespace Vexl
