// The drawing target of one output window: the description of its frame buffers, the device's
// back-buffer and depth surfaces, its views and the frame state that brackets every frame.
// BeginFrame pumps the window messages; EndFrame presents and restores a lost device.
// The PC-only operations sit in RenderContextExtension, the render context's base.
#pragma once

#include <cstdint>

#include "port/d3d8/d3d8.h"
#include "port/win/win.h"
#include "port/win/window.h"

struct DEVINFO;

namespace Vexl {

class Device;
class RenderContext;
class TAR;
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
    // The texture code's counts of TARs made and destroyed.
    static uint32_t GetTARsConstructed();
    static uint32_t GetTARsDestroyed();
    uint32_t GetNumLights() const;

    // Snapshots of what was drawn (main thread, outside a view's begin and end).
    bool TakeSnapShot(const char* name, bool opaque);
    void* TakeSnapShotToMemory();
    void CopyBackBufferToMemory(void** destination);
    bool TakeFrontBufferSnapShot(const char* name);
    // A rectangle of the back buffer in level 0 of a new texture of tw x th; null on failure.
    TAR* CopyBackBufferToTAR(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t tw, uint32_t th, uint32_t bits);

    // Light flares drawn with the visible share of the light source (32-bit full screen only).
    void InitFlare();
    void ShutdownFlare();
    void DoFlare(TAR* texture, int32_t x, int32_t y, float size, float chunk);
    // The visible share, 0 to 255, of the chunk x chunk square (a power of two, at least 4) centred
    // on pixel (x, y) of the current view: the pixels where nothing nearer than the depth-buffer
    // value `depth` was drawn. -1 when it cannot be measured: no current view, a square not
    // wholly inside it, no 32-bit back buffer or a lost device. Any window mode.
    int32_t MeasureFlare(int32_t x, int32_t y, float chunk, float depth);

    // Window and device set-up (window modes: 0 own full-screen window, 1 own framed window,
    // 2 the caller's window full screen, 3 the caller's window windowed).
    uint32_t SetupFullScreenWindow();
    uint32_t SetupWindowedWindow();
    uint32_t SetupCallerWindow(bool windowed, bool probing);
    uint32_t ChooseFullScreenFormats(bool probing);
    uint32_t ChooseWindowedFormats(bool probing);
    uint32_t FillPresentParameters();
    bool CheckAndSetZBufferFormats(uint32_t adapter, D3DDEVTYPE type, uint32_t* zbits, uint32_t* stencilbits,
                                   D3DFORMAT* format);
    HRESULT CreateD3DDevice(bool probing);
    HRESULT RestartD3DDevice();
    void ReleaseBackBuffer();
    void SetWindowMode(uint32_t mode);
    uint32_t GetWindowMode() const;
    // The location the caller keeps its window handle in (modes 2 and 3).
    void SetCallerWindow(HWND* window);
    void SetNumBackBuffers(uint32_t count);
    uint32_t GetNumBackBuffers() const;
    void SetStencilDepth(uint32_t bits);
    uint32_t GetStencilDepth() const;
    void SetMultiSampleType(uint32_t type);
    uint32_t GetMultiSampleType() const;
    void SetSwapEffect(uint32_t effect);
    uint32_t GetSwapEffect() const;
    // 0 the adapter's default, 1 the lowest, 2 the highest rate listed for the mode.
    void SetRefreshRateChoice(uint32_t choice);
    uint32_t GetRefreshRateChoice() const;
    void EnableLockableBackBuffer();
    void DisableLockableBackBuffer();
    uint32_t GetCurrentBufferIndex() const;

    // Adapters and device information.
    static DEVINFO* GetDeviceInfo();
    static uint8_t HasHardwareVertexShaders();
    static uint8_t HasHardwareTransformAndLight();
    static void DetectHardwareVertexShaders();
    static void DetectHardwareTransformAndLight();
    static bool ProbeDeviceInformation(bool windowed);
    static HWND CreateProbeWindow();
    // Forgets the information of a released Direct3D object.
    static void ForgetDeviceInfo();
    uint32_t GetAdapterCount() const;
    // A 512-byte block from the library's allocation hook ("Vexl Adapter Name"), or null.
    char* GetAdapterName(uint32_t adapter) const;
    bool SetAdapter(uint32_t adapter);
    uint32_t GetAdapter() const;
    D3DDEVTYPE GetDeviceType() const;
    D3DFORMAT GetBackBufferFormat() const;
    D3DFORMAT FindTextureFormat(uint32_t bits) const;
    D3DFORMAT FindRenderTargetFormat(uint32_t bits) const;
    D3DFORMAT FindBackBufferFormat(uint32_t adapter, uint32_t depth, bool windowed);
    D3DFORMAT FindDepthStencilFormat(uint32_t adapter, D3DFORMAT colour, uint32_t zbits, uint32_t stencilbits) const;
    bool CheckForValidZBufferFormats(uint32_t adapter, uint32_t depth, uint32_t zbits, uint32_t stencilbits,
                                     bool windowed);
    bool CheckMultiSampleType(uint32_t adapter, uint32_t depth, uint32_t zbits, uint32_t stencilbits,
                              uint32_t type, bool windowed);
    uint32_t GetAvailableTextureMemory() const;
    // Whether the device draws two modulated textures in one pass.
    bool ValidateTwoStageBlend() const;

    // Render settings kept by the render context: the frame-buffer set-up sends them to a new
    // device. Setters of states the device has at once send them when a device exists (a
    // failing call is reported, the value kept); every setter returns true unless stated.
    bool SetStencilZFailOperation(uint32_t operation);
    bool GetStencilZFailOperation(uint32_t* operation) const;
    bool SetStencilPassOperation(uint32_t operation);
    bool GetStencilPassOperation(uint32_t* operation) const;
    bool SetStencilFailOperation(uint32_t operation);
    bool GetStencilFailOperation(uint32_t* operation) const;
    bool SetStencilCompareMode(uint32_t mode);
    bool GetStencilCompareMode(uint32_t* mode) const;
    bool SetStencilTestValue(uint32_t value);
    bool GetStencilTestValue(uint32_t* value) const;
    bool SetStencilMask(uint32_t mask);
    bool GetStencilMask(uint32_t* mask) const;
    bool SetStencilWriteMask(uint32_t mask);
    bool GetStencilWriteMask(uint32_t* mask) const;
    bool SetStencilEnable(uint8_t on);
    bool GetStencilEnable(uint8_t* on) const;
    bool SetFogDensity(float density);
    bool GetFogDensity(float* density) const;
    bool SetFogColour(Colour colour);
    bool GetFogColour(Colour* colour) const;
    // Stored only: read by the render programs, or sent at the next set-up.
    bool SetFogEnable(uint8_t on);
    bool GetFogEnable(uint8_t* on) const;
    bool SetFogStart(float start);
    bool GetFogStart(float* start) const;
    bool SetFogEnd(float end);
    bool GetFogEnd(float* end) const;
    // False (nothing stored) when a device exists that lacks table or vertex fog.
    bool SetFogTableMode(uint32_t mode);
    bool GetFogTableMode(uint32_t* mode) const;
    bool SetFogVertexMode(uint32_t mode);
    bool GetFogVertexMode(uint32_t* mode) const;
    // Stores the mask; false before a device exists or when the device cannot mask colour writes.
    bool SetColorWriteEnable(uint32_t mask);
    bool GetColorWriteEnable(uint32_t* mask) const;

    // Library-wide: sent only when it differs from the last value sent (-1 after a set-up or a
    // restored device).
    static bool SetSoftwareVertexProcessing(uint32_t on);
    // Library-wide overrides of every texture's own filters and level-of-detail bias; the
    // texture stage code applies them at its next bind.
    static bool SetTextureFilterOverride(uint32_t filter);
    static bool ResetTextureFilterOverride();
    static bool GetTextureFilterOverride(int32_t* filter);
    static bool SetMipFilterOverride(uint32_t filter);
    static bool ResetMipFilterOverride();
    static bool GetMipFilterOverride(int32_t* filter);
    static bool SetMipMapLODBias(float bias);
    static bool ResetMipMapLODBias();
    static bool GetMipMapLODBias(float* bias);
    // Sets the device's ramp (red, green, blue; 256 entries each) and keeps what the device took.
    static void SetGammaRamp(const uint16_t* ramp);
    // The saved ramp scaled per channel, on the device only; entries stay within 0..65535.
    static void SetGammaScale(float red, float green, float blue);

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
    uint32_t GetWidth() const { return mWidth; }
    uint32_t GetHeight() const { return mHeight; }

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
    bool SetDitherEnable(uint8_t on);
    bool GetDitherEnable(uint8_t* on) const;
    // Stored only: sent at the next set-up.
    bool SetCullMode(uint32_t mode);
    bool GetCullMode(uint32_t* mode) const;
    bool SetZEnable(uint32_t type);
    bool GetZEnable(uint32_t* type) const;
    // Sent only when it differs from the depth-write state last sent by anyone.
    bool SetZWritesEnable(uint8_t on);
    bool GetZWritesEnable(uint8_t* on) const;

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
    float mAmbientShare;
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
// The gamma ramp the device had after the last set-up.
extern D3DGAMMARAMP gSavedGammaRamp;
// The software-vertex-processing switch last sent; -1 when unknown.
extern int32_t gSoftwareVertexProcessing;
// -1 when off.
extern int32_t gTextureFilterOverride;
extern int32_t gMipFilterOverride;
// 0.0 when off.
extern float gMipMapLODBias;

// Per-frame statistics: the drawing code adds to the current set; BeginFrame rolls them over.
struct FrameStats {
    enum { kCount = 15 };
    static uint32_t gCurrent[kCount];
    static uint32_t gPrevious[kCount];
    static void NextFrame();
};


// Dispatches every pending window message (BeginFrame), or at most one (the lost-device wait).
void PumpMessages();
bool PumpOneMessage();
// Asks the library's window to close (WM_CLOSE).
void PostCloseMessage();

// The procedure of the library's windows: a window the library made offers every message to
// the platform library's handlers first.
LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Bits per pixel of the colour formats; 0 for every other format.
uint32_t GetFormatBitsPerPixel(D3DFORMAT format);

}  // namespace Vexl
