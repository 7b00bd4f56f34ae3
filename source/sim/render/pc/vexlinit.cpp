/*
 * Brings the graphics library up and down for the game and keeps its display mode, window, gamma
 * and focus state, with helpers that load models, shapes and textures. VexlInit_Startup builds the
 * device, then the render context, sets the first display mode through VexlInit_SetDisplayMode,
 * and only then creates the views, camera and render method loader that depend on it;
 * VexlInit_Shutdown takes them down again. The global pointers are shared state, null until
 * start-up reaches them and null again after shutdown. The focus callbacks move gDrawState through
 * its states and suspend or resume play on the way. The loaders near the end report failure by
 * null or false, and several hand the caller a file image that has to outlive what was built over
 * it.
 */
#include "source/sim/render/pc/vexlinit.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/tarn/font.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/devinfo.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "port/d3d8/d3dx.h"
#include "port/win/crt.h"
#include "port/win/window.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/network/client.h"
#include "source/sim/network/server.h"
#include "source/sim/race/adapter.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug_console/debugmenus.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "libs/plexa/include/gui/gui.h"
#include "cmn/vexlutil/src/camera.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/font.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

Vexl::Device* gVexlDev = nullptr;
Vexl::RenderContext* gVexlDisp = nullptr;
Vexl::ViewPort* gVexlView = nullptr;
Vexl::ViewPort* gVexlOrthoView = nullptr;
Vexl::ViewPort* gVexlZBiasView = nullptr;
Vexl::Camera* gVexlCamera = nullptr;
// These two are copies of the library's own pointers: Shutdown sets them to null without a
// Release.
IDirect3D8* gVexlD3D = nullptr;
IDirect3DDevice8* gVexlD3DDevice = nullptr;
float gStaticShadowColorScale = 1.0f;
TrackGlowSettings gTrackGlows;
float gAmbientShadow[4] = {};
float gTimeFactor = 0.0f;

namespace {

// The start-up camera: the camera utility's, placed once.
const float kStartEye[4] = {0, 0, 50, 1}, kStartTarget[4] = {0, 0, 0, 1}, kStartUp[4] = {0, 1, 0, 0};
// Exists to give gVexlCamera a constructor without arguments, so that start-up can create it with
// the tagged new.
class VexlInitCamera : public Vexl::Camera {
public:
    VexlInitCamera() : Vexl::Camera(kStartEye, kStartTarget, kStartUp) {}
};

constexpr uint32_t kOrthoClearColour = 0xff3a4d3a;
const char kWindowText[] = "Korvane Zelmora 2";
const char kSplashFile[] = "LoadScreen_ZadavaDodeze.tga";

unsigned gDrawState = 0;
char gWindowName[256];
Vexl::DynamicLoader* gRenderMethodLoader;
void* gRenderMethodImage;
// Three runs of 256 entries for red, green and blue, as Windows lays out a gamma ramp. The
// contents count only while gDesktopRampSaved is true.
uint16_t gDesktopRamp[3 * 256];
bool gDesktopRampSaved;
uint8_t gCursorClipped;
int gDesktopWidth, gDesktopHeight, gDesktopDepth;
// Holds the default text until deviceStartError puts a system message over it; VexlInit_Startup
// writes the default back at each start.
char16_t gInitErrorText[256] = u"Unknown problem initializing graphics.";

float gpzbias[4] = {0, 0, 100.0f, 0};
float gpPositionalLightSources[28] = {1.0f, 0, 0, 0, 0, 1.0f, 0, 0, 0, 0, 1.0f};
// Slots 2 and 6 take the current width and slots 3 and 7 the height in VexlInit_GetScreenInfo; the
// other five keep these values.
float gScreenInfo[9] = {0, 0, 800, 600, 0, 0, 800, 600, 1.0f};

void* vexlAlloc(uint32_t size, const char* name) { return MemClass_VexlAlloc(size, name); }
void vexlFree(void* block, uint32_t) { MemClass_VexlFree(block); }

void releaseCursorClip() {
    ClipCursor(nullptr);
    gCursorClipped = 0;
}

void restoreDesktopGamma() {
    // Without a saved ramp there is nothing to put back, and writing the zeroed array would turn
    // the desktop black.
    if (!gDesktopRampSaved) return;
    HDC dc = GetDC(GetDesktopWindow());
    SetDeviceGammaRamp(dc, gDesktopRamp);
    ReleaseDC(GetDesktopWindow(), dc);
}

// Read once per start, before the device can change it.
void saveDesktopGamma() {
    HDC dc = GetDC(GetDesktopWindow());
    gDesktopRampSaved = GetDeviceGammaRamp(dc, gDesktopRamp) != FALSE;
    ReleaseDC(GetDesktopWindow(), dc);
}

// A vehicle manager that does not exist yet counts as not being in this mode, so the focus code
// can ask at any time.
bool simpleModelMode() {
    VehicleManager* vehicles = vehicleManager();
    return vehicles && vehicles->IsSimpleModelMode();
}

bool isClient() {
    Client* c = client();
    return c && c->IsActive();
}

bool isServerRunning() {
    Server* s = server();
    return s && s->IsRunning();
}

bool isDedicatedServer() {
    Server* s = server();
    return s && s->IsRunning() && s->IsDedicated();
}

// Runs once per loss, on the step into VEXLDRAW_LOST. A client disconnects, and only a machine
// that is no active client shuts its server down. A dedicated server is left running, because
// lostTimeStep goes on driving its frames.
void suspend() {
    releaseCursorClip();
    if (!simpleModelMode()) {
        if (isClient()) {
            client()->Disconnect(16);
        } else if (isServerRunning() && !server()->IsDedicated()) {
            server()->Shutdown();
        }
    }
    restoreDesktopGamma();
    Audio_FocusTask(0, 0);
}

// Called for each further loss callback after the first. With the device gone the dedicated
// server's simulation is still stepped from here; other games get only the audio task.
void lostTimeStep() {
    if (isDedicatedServer() && !simpleModelMode()) Sim_RunFrame();
    Audio_FocusTask(0, 0);
}

void resume() {
    GUI_RefreshObjects(0);
    releaseCursorClip();
    // After suspend has ended a network game, neither a client nor a server is normally active and
    // only the clock is updated. A client or non-dedicated server that is still active sends its
    // result to the front end instead, if there is one.
    if (!simpleModelMode()) {
        if (!isClient() && !isServerRunning()) {
            SimClock::Get().UpdateSeconds();
        } else if (!isDedicatedServer()) {
            if (FE* fe = frontEnd()) fe->SetResult(19);
        }
    }
    minimc::reapplyMouseCursor();
}

// The device could not start: out of memory (3), or the library failed (1) with the system's
// text for its error word in place of the default text.
int deviceStartError() {
    // Only the low 16 bits are compared, so both a plain Windows error and an HRESULT that wraps
    // one match: E_OUTOFMEMORY, 0x8007000E, gives 14 and returns 3.
    uint32_t word = uint32_t(Vexl::GetStartResult());
    if ((word & 0xFFFF) == 8 || (word & 0xFFFF) == 14) return 3;
    if (word != 0) {
        char16_t text[256];
        // The text goes to a local buffer first, so when the system knows no message for the word
        // the default in gInitErrorText stays whole. IGNORE_INSERTS is needed because no arguments
        // are passed for placeholders in the message.
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, word, 0, text, 256,
                           nullptr))
            std::memcpy(gInitErrorText, text, sizeof text);
    }
    return 1;
}

// Windowed presentation needs a device that renders into a window and a desktop it fits into
// with room to spare, at 16 or 32 bits.
void decideWindowed(const DEVINFO* info) {
    // The flag starts at 0, is raised by the device's capability and can then only be lowered by
    // the desktop checks. The size limit is strict: an 800 x 600 desktop is refused, while 1024 x
    // 768 at 32 bits passes.
    gRenderCaps.mCanRunWindowed = 0;
    if (info && (info->caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED))
        gRenderCaps.mCanRunWindowed = 1;
    else
        DebugPrintf("D3d sez: You can't run in a window!\n");
    if (gDesktopDepth != 16 && gDesktopDepth != 32) {
        DebugPrintf("GDI sez: You can't run in a window cuz you desktop bpp is not 16 or 32!\n");
        gRenderCaps.mCanRunWindowed = 0;
    } else if (gDesktopWidth <= 800 || gDesktopHeight <= 600) {
        DebugPrintf("GDI sez: You can't run in a window cuz you desktop w/h is <= 800 x 600!\n");
        gRenderCaps.mCanRunWindowed = 0;
    }
}

void setupTextureConversion() {
    // isLowEnd asks this object which shape types are supported, so the device is read before the
    // first VexlInit_SetDisplayMode chooses its modes.
    gTextureConversion.ReadDevice();
    gTextureConversion.WriteIni("TexConv.ini", GetSaveDataPath());
}

// Maps pixels with the origin at the top left to the -1 to 1 range, y pointing up. At 800 x 600, x
// = 800 becomes 800 * 2/800 - 1 = 1 and y = 600 becomes -600 * 2/600 + 1 = -1. It has to be set
// again whenever the size changes.
void setOrthoMatrix(float width, float height) {
    Vexl::Transform m(2.0f / width, -2.0f / height, 1.0f, 1.0f);
    m.PostTranslate(-1.0f, 1.0f, 0.0f);
    gVexlOrthoView->SetViewMatrix(m.Data());
}

void setViewShapes(float width, float height) {
    gVexlView->SetShape(0, 0, width, height, 0.0f, 1.0f);
    gVexlOrthoView->SetShape(0, 0, width, height, 0.0f, 1.0f);
    gVexlZBiasView->SetShape(0, 0, width, height, 0.0f, 1.0f);
}

// Needs the size that the display mode really got, so it runs after VexlInit_SetDisplayMode. Later
// size changes reuse these three views through setViewShapes and setOrthoMatrix.
void createViews(int width, int height) {
    float w = float(width), h = float(height);
    gVexlView = gVexlDisp->NewViewPort();
    gVexlView->SetShape(0, 0, w, h, 0.0f, 1.0f);
    Camera_SetDefaultFOV(50.0f);
    gVexlOrthoView = gVexlDisp->NewViewPort();
    gVexlOrthoView->SetShape(0, 0, w, h, 0.0f, 1.0f);
    gVexlOrthoView->SetOrthographic(1.0f, 1.0f, 1300.0f);
    gVexlOrthoView->SetClearColour(kOrthoClearColour);
    gVexlZBiasView = gVexlDisp->NewViewPort();
    gVexlZBiasView->SetShape(0, 0, w, h, 0.0f, 1.0f);
    // Writes to gVexlOrthoView, so that view must exist by now.
    setOrthoMatrix(w, h);
    Vexl::Transform view(0.0f, 0.0f, -5.0f);
    gVexlView->SetViewMatrix(view.Data());
}

// Registers addresses, not values: the library keeps pointing at these variables, so they must
// have static lifetime, and a later change to gTimeFactor is seen through the same address.
void publishSymbols() {
    Vexl::DynamicLoader::RegisterGlobalSymbol("gpzbias", gpzbias);
    Vexl::DynamicLoader::RegisterGlobalSymbol("gpPositionalLightSources", gpPositionalLightSources);
    Vexl::DynamicLoader::RegisterGlobalSymbol("VexlAnimationBuffer", VexlAnimationBuffer);
    Vexl::DynamicLoader::RegisterGlobalSymbol("gTimeFactor", &gTimeFactor);
}

void loadRenderMethods() {
    char path[260];
    // Before the Path System starts, its graphics folder is the working folder's "Vexl".
    const char* folder = GamePath(1);
    // The folder is joined without adding a separator, so it must end in one. An empty folder
    // gives "Vexl\vexlrm.o".
    std::snprintf(path, sizeof path, "%svexlrm.o", folder[0] ? folder : "Vexl\\");
    gRenderMethodLoader = VexlInit_CreateDynamicLoader(path, VexlInit_ResolveSymbol, &gRenderMethodImage, CLASS_RENDER);
}

// Every step stops the splash at its first failure.
void showSplash() {
    IDirect3DDevice8* device = gVexlD3DDevice;
    IDirect3DTexture8* texture = nullptr;
    // A missing picture is no error for start-up: the function returns and the game goes on
    // without a splash.
    if (!device || FAILED(D3DXCreateTextureFromFileA(device, kSplashFile, &texture))) return;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // The order is that of a triangle strip: four corners make the two triangles drawn below. v is
    // 1 at the bottom corners and 0 at the top, since texture rows run downwards.
    static const Vertex kQuad[4] = {{-1, -1, 0, 0xFFFFFFFF, 0, 1},
                                    {1, -1, 0, 0xFFFFFFFF, 1, 1},
                                    {-1, 1, 0, 0xFFFFFFFF, 0, 0},
                                    {1, 1, 0, 0xFFFFFFFF, 1, 0}};
    // Must describe Vertex field by field: position, then diffuse colour, then one pair of texture
    // coordinates. A change to the struct needs the same change here.
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    IDirect3DVertexBuffer8* buffer = nullptr;
    BYTE* data = nullptr;
    bool ok = SUCCEEDED(device->CreateVertexBuffer(sizeof kQuad, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer)) &&
              SUCCEEDED(buffer->Lock(0, sizeof kQuad, &data, 0));
    if (ok) {
        std::memcpy(data, kQuad, sizeof kQuad);
        ok = SUCCEEDED(buffer->Unlock()) &&
             SUCCEEDED(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff0000ff, 1.0f, 0)) &&
             SUCCEEDED(device->BeginScene());
    }
    if (ok) {
        D3DXMATRIX world, view, projection;
        // The distance makes the quad fill the screen: with a 45 degree field of view half the
        // visible height is 2.41 * tan(22.5 degrees), about 0.998, and the quad reaches 1. The
        // aspect ratio of 1 stretches it over the width as well.
        D3DXVECTOR3 eye = {0, 0, -2.41f}, at = {0, 0, 0}, up = {0, 1, 0};
        D3DXMatrixIdentity(&world);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4.0f, 1.0f, 1.0f, 100.0f);
        // The quad shows the picture as it is, whatever the library left set: no lights, fog,
        // blending, alpha test, culling or pixel program.
        ok = SUCCEEDED(device->SetTransform(D3DTS_WORLD, &world)) && SUCCEEDED(device->SetTransform(D3DTS_VIEW, &view)) &&
             SUCCEEDED(device->SetTransform(D3DTS_PROJECTION, &projection)) &&
             SUCCEEDED(device->SetRenderState(D3DRS_LIGHTING, FALSE)) &&
             SUCCEEDED(device->SetRenderState(D3DRS_FOGENABLE, FALSE)) &&
             SUCCEEDED(device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE)) &&
             SUCCEEDED(device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE)) &&
             SUCCEEDED(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE)) && SUCCEEDED(device->SetPixelShader(0)) &&
             SUCCEEDED(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE)) &&
             SUCCEEDED(device->SetTexture(0, texture)) &&
             SUCCEEDED(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE)) &&
             SUCCEEDED(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE)) &&
             SUCCEEDED(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE)) &&
             SUCCEEDED(device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE)) &&
             SUCCEEDED(device->SetVertexShader(fvf)) && SUCCEEDED(device->SetStreamSource(0, buffer, sizeof(Vertex))) &&
             SUCCEEDED(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2));
        // ok was true on entry to this block, so BeginScene succeeded and the scene has to be
        // closed even if a call above failed. Only a complete picture is presented.
        device->EndScene();
        if (ok) device->Present(nullptr, nullptr, nullptr, nullptr);
        // The device lets go of the texture and the buffer before they are released below, so
        // neither stays bound for later drawing.
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0);
    }
    if (buffer) buffer->Release();
    texture->Release();
}

// Lack of DXT1 support alone is enough for the low-end modes; the adapter is asked only when DXT1
// is there.
bool isLowEnd() {
    return !gTextureConversion.SupportsShapeType(SHP_DXT1) || Adapter_IsLowEndRadeon();
}

}  // namespace

const char16_t* VexlInit_GetInitErrorText() { return gInitErrorText; }

void VexlInit_GetDesktopMode(int* width, int* height, int* bitsPerPixel) {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    *width = GetDeviceCaps(dc, HORZRES);
    *height = GetDeviceCaps(dc, VERTRES);
    *bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    // The context was obtained from the same window handle and must go back to it; GetDC without a
    // matching release uses up a shared resource.
    ReleaseDC(desktop, dc);
}

// Returns 0 on success, 1 or 3 when the device does not start, 3 when there is no render context,
// and otherwise the code of VexlInit_SetDisplayMode: 2 for failed frame buffers, 4 for no usable
// mode. For a failure the caller can show VexlInit_GetInitErrorText.
int VexlInit_Startup() {
    gInitErrorText[0] = 0;
    // sizeof counts the literal's terminator, so the copied text ends properly even over a longer
    // message from an earlier start.
    std::memcpy(gInitErrorText, u"Unknown problem initializing graphics.", sizeof u"Unknown problem initializing graphics.");
    // Measured before the library touches the display, to have something to compare with after
    // Init.
    VexlInit_GetDesktopMode(&gDesktopWidth, &gDesktopHeight, &gDesktopDepth);
    saveDesktopGamma();

    // Both functions are installed before the device is constructed, so that blocks the library
    // takes from one are returned to the matching other.
    Vexl::Device::SetAllocFunction(vexlAlloc);
    Vexl::Device::SetFreeFunction(vexlFree);
    MemClass_PushName("gVexlDev", CLASS_RENDER);
    gVexlDev = new Vexl::Device;
    MemClass_PopName();
    gVexlDev->SetVertexBufferSlots(7500);
    gVexlDev->SetIndexBufferSlots(7500);

    MemClass_PushName("gVexlDev_Init", CLASS_RENDER);
    bool started = gVexlDev->Init();
    MemClass_PopName();
    if (!started) return deviceStartError();

    gVexlD3D = Vexl::gD3D;
    int width, height, depth;
    VexlInit_GetDesktopMode(&width, &height, &depth);
    // If Init left the desktop in another mode, passing a null mode makes Windows go back to the
    // one stored in the registry. The desktop is then measured again, because decideWindowed and
    // VexlInit_PlaceWindow work with these globals.
    if (width != gDesktopWidth || height != gDesktopHeight || depth != gDesktopDepth) {
        DebugPrintf("Stupid voodoo 3!\n");
        ChangeDisplaySettingsA(nullptr, 0);
    }
    VexlInit_GetDesktopMode(&gDesktopWidth, &gDesktopHeight, &gDesktopDepth);

    gVexlDisp = gVexlDev->NewRenderContext();
    if (!gVexlDisp) return 3;
    gVexlDisp->SetWaitForVerticalBlank(ArgManager::IsSet(ARG_SYNCVBL) ? 1 : 0);
    RenderCapabilities_Create();
    // The callback is in place and the state is running before the first display mode is set, so a
    // loss during that step already finds a state VexlInit_OnFocusLost accepts.
    gVexlDisp->SetDeviceLostCallback(VexlInit_OnFocusLost);
    gDrawState = VEXLDRAW_RUNNING;

    const char* name = nullptr;
    gVexlDisp->GetWindowName(&name);
    SSASSERT(name, "vexlWinName");
    std::snprintf(gWindowName, sizeof gWindowName, "%s", name ? name : "");

    decideWindowed(Vexl::RenderContextExtension::GetDeviceInfo());
    setupTextureConversion();
    VexlFont::SetConvertShapeType(0x6D);

    // width and height change meaning here: they held the desktop's size and now receive the size
    // of the render context, which createViews needs.
    int result = VexlInit_SetDisplayMode(true, &width, &height, nullptr);
    if (result) return result;

    gVexlD3DDevice = Vexl::gD3DDevice;
    MemClass_PushName("myVexlFontInit", CLASS_RENDER);
    FONT_installdriver(VexlFont::GetDriver());
    MemClass_PopName();

    createViews(width, height);
    // The flare's coverage measure tells the sun's glow how much of the sun the scene covers.
    gVexlDisp->InitFlare();
    RenderObject_Init();
    // The symbols are registered before the render method file is loaded, so they are already
    // known when its loader is built.
    publishSymbols();
    loadRenderMethods();

    gVexlCamera = new ("gVexlCamera", CLASS_RENDER) VexlInitCamera;
    gLastRenderTicks = uint32_t(SimClock::Get().GetTicks());
    // The sorter keeps a pointer to a view it does not own; Shutdown takes it away again after
    // deleting the view.
    gDepthSorter.SetViewPort(gVexlView);

    if (!ArgManager::IsSet(ARG_NOPLAY)) showSplash();

    CreateDebugMenus();
    gTextureConversion.ReleaseTempBuffer();
    return 0;
}

void VexlInit_Shutdown() {
    DestroyDebugMenus();
    RenderObject_Shutdown();
    gDrawState = VEXLDRAW_SHUTDOWN;
    delete gVexlCamera;
    gVexlCamera = nullptr;
    // Image and loader come from one successful call, so they are both set or both null. In the
    // other branch the delete therefore meets a null pointer and does nothing.
    if (gRenderMethodImage) {
        // The loader runs over the image: it goes first.
        delete gRenderMethodLoader;
        FILESYS_freemem(gRenderMethodImage);
    } else {
        delete gRenderMethodLoader;
    }
    gRenderMethodLoader = nullptr;
    gRenderMethodImage = nullptr;
    // The views belong to the render context and can only be deleted through it, so this comes
    // before DeleteRenderContext, which in turn comes before the device itself is deleted.
    if (gVexlDisp) {
        gVexlDisp->ShutdownFlare();
        if (gVexlZBiasView) gVexlDisp->DeleteViewPort(gVexlZBiasView);
        if (gVexlOrthoView) gVexlDisp->DeleteViewPort(gVexlOrthoView);
        if (gVexlView) gVexlDisp->DeleteViewPort(gVexlView);
    }
    gVexlZBiasView = gVexlOrthoView = gVexlView = nullptr;
    gDepthSorter.SetViewPort(nullptr);
    RenderCapabilities_Destroy();
    if (gVexlDev && gVexlDisp) gVexlDev->DeleteRenderContext(gVexlDisp);
    gVexlDisp = nullptr;
    delete gVexlDev;
    gVexlDev = nullptr;
    gVexlD3D = nullptr;
    gVexlD3DDevice = nullptr;
    // Last, once the device is gone, so that the desktop's own ramp is the final one written.
    restoreDesktopGamma();
}

// Sets up the mode for the front end or for the race and returns 0, 2 for failed frame buffers or
// 4 when no mode could be chosen. The three output pointers may be null. On 4 they are left
// untouched; on 2 they have already been written.
int VexlInit_SetDisplayMode(bool frontEnd, int* width, int* height, bool* fullscreen) {
    if (!gRenderCaps.ChooseModes(isLowEnd())) return 4;
    const RenderModeBlock& block = gRenderCaps.Block(frontEnd);
    gVexlDisp->SetSize(float(block.Width), float(block.Height));
    // The size is read back from the context rather than taken from the block, so callers get what
    // the context holds.
    float w = 0, h = 0;
    gVexlDisp->GetSize(&w, &h);
    if (width) *width = int(w);
    if (height) *height = int(h);
    gVexlDisp->SetBackBufferDepth(uint32_t(block.BDepth));
    gVexlDisp->SetZBufferDepth(uint32_t(block.ZDepth));
    gVexlDisp->SetNumBackBuffers(1);
    gVexlDisp->SetStencilDepth(uint32_t(block.Stencil));
    Vexl::RenderContextExtension::SetMipMapLODBias(-0.9f);
    if (ArgManager::IsSet(ARG_SCREENSHOTS)) gVexlDisp->EnableLockableBackBuffer();

    // ARG_FULLSCREEN overrides only the stored setting. The dedicated, GEDIT and force-windowed
    // arguments win over it: with ARG_FULLSCREEN and ARG_FORCEWINDOWED together the result is a
    // window.
    bool windowed = (!gRenderCaps.IsFullscreen() && !ArgManager::IsSet(ARG_FULLSCREEN)) ||
                    ArgManager::IsSet(ARG_DEDICATED) || ArgManager::IsSet(ARG_GEDIT) ||
                    ArgManager::IsSet(ARG_FORCEWINDOWED);
    if (fullscreen) *fullscreen = !windowed;
    gVexlDisp->SetWindowMode(windowed ? 1 : 0);

    // The window carries the name the library reported while the frame buffers are set up, and
    // gets the game's title only after they succeed.
    SetWindowTextA(getmainwindow(), gWindowName);
    if (!gVexlDisp->SetupFrameBuffers()) {
        DebugPrintf("GetlastError()  0x%08X\n", unsigned(GetLastError()));
        return 2;
    }
    SetWindowTextA(getmainwindow(), kWindowText);
    if (windowed) VexlInit_PlaceWindow(frontEnd);
    releaseCursorClip();
    SetForegroundWindow(getmainwindow());
    BringWindowToTop(getmainwindow());
    // Comes before the save below: a negative scale is replaced here by one worked out from the
    // desktop, and that result is what gets stored.
    VexlInit_ApplyGamma(&gRenderCaps.mGammaScale);
    // The stencil depth asked for may not be the one granted, so the block takes over the actual
    // value before it is saved.
    gRenderCaps.Block(frontEnd).Stencil = int32_t(gVexlDisp->GetStencilDepth());
    if (RenderCapabilities_HasLoader()) gRenderCaps.Save();
    return 0;
}

int VexlInit_ChangeDisplayMode(bool frontEnd) {
    CallTrace_Note("VexlInit_ChangeDisplayMode", frontEnd);
    SSASSERT(gVexlDisp && gVexlOrthoView && gVexlZBiasView, "Vexl not initialized yet.");
    if (!gVexlDisp || !gVexlOrthoView || !gVexlZBiasView) return 2;
    int width = 0, height = 0;
    // Only read when the result is 0, by which time VexlInit_SetDisplayMode has written it.
    bool fullscreen = true;
    int result = VexlInit_SetDisplayMode(frontEnd, &width, &height, &fullscreen);
    // Input and keyboard are restored and started again whatever the result was, since the mode
    // change has been attempted either way.
    INPUT_restore();
    KEY_restore();
    KEY_init();
    INPUT_init();
    if (result == 0) {
        // The views and the pixel matrix still hold the old size; without both updates 2D drawing
        // would be scaled for the previous mode.
        setViewShapes(float(width), float(height));
        setOrthoMatrix(float(width), float(height));
        if (!fullscreen) {
            VexlInit_PlaceWindow(frontEnd);
            // VexlInit_SetDisplayMode has just applied the game's ramp. In a window the desktop is
            // visible around the game, so its own ramp is put back.
            restoreDesktopGamma();
        }
    }
    return result;
}

void VexlInit_PlaceWindow(bool frontEnd) {
    HWND window = getmainwindow();
    // CS_NOCLOSE disables the window's close button; below, the maximise box and the sizing border
    // go too, so the user cannot change the client size.
    SetClassLongA(window, GCL_STYLE, LONG(GetClassLongA(window, GCL_STYLE) | CS_NOCLOSE));
    RECT rect = {0, 0, gRenderCaps.GetWidth(frontEnd), gRenderCaps.GetHeight(frontEnd)};
    DWORD style = DWORD(GetWindowLongA(window, GWL_STYLE)) & ~(WS_MAXIMIZEBOX | WS_THICKFRAME);
    SetWindowLongA(window, GWL_STYLE, LONG(style));
    // Grows the rectangle by the frame and caption, so that the client area, not the outer window,
    // has the size of the mode.
    AdjustWindowRect(&rect, style, FALSE);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Centres the outer window. On a 1024 x 768 desktop a window of 810 x 630 lands at 107, 69.
    // One 1100 wide would give -38, which is raised to 0 so that the left edge and the caption
    // stay on screen.
    int x = (gDesktopWidth - w) / 2, y = (gDesktopHeight - h) / 2;
    MoveWindow(window, x < 1 ? 0 : x, y < 1 ? 0 : y, w, h, TRUE);
}

// The library's device-lost callback, which may come repeatedly during one loss. The first call
// suspends play, the second moves on to VEXLDRAW_STILLLOST, and that state then stays until focus
// returns.
void VexlInit_OnFocusLost() {
    switch (gDrawState) {
        case VEXLDRAW_RUNNING:
        case VEXLDRAW_RUNNINGAGAIN:
            gDrawState = VEXLDRAW_LOST;
            suspend();
            break;
        case VEXLDRAW_LOST:
            gDrawState = VEXLDRAW_STILLLOST;
            lostTimeStep();
            break;
        case VEXLDRAW_STILLLOST:
            lostTimeStep();
            break;
        default:
            SSASSERT(false, "being called with this DrawState should not be possible");
            break;
    }
}

void VexlInit_OnFocusRegained() {
    switch (gDrawState) {
        case VEXLDRAW_RUNNING:
            gDrawState = VEXLDRAW_RUNNINGAGAIN;
            break;
        case VEXLDRAW_RUNNINGAGAIN:
            break;
        case VEXLDRAW_LOST:
        case VEXLDRAW_STILLLOST:
            // Marks the time inside resume: a loss or regain reported while it runs reaches the
            // default branch and asserts, instead of starting a second suspend or resume.
            gDrawState = VEXLDRAW_RESUMING;
            resume();
            gDrawState = VEXLDRAW_RUNNINGAGAIN;
            break;
        default:
            SSASSERT(false, "being called with this DrawState should not be possible");
            break;
    }
}

unsigned VexlInit_GetDrawState() { return gDrawState; }

// A negative scale means "not chosen yet" and is replaced through the pointer, so the desktop is
// consulted only once. A scale of 0 or more is used as it is.
void VexlInit_ApplyGamma(float* gammaScale) {
    if (*gammaScale < 0.0f) {
        float scale = 1.0f;
        if (gDesktopRampSaved) {
            uint32_t largest = 0;
            // Looks at the first 256 entries only, which are the red run. A peak of 65535 gives a
            // scale of 1; a desktop dimmed to a peak of 32768 gives about 0.5.
            for (int i = 0; i < 256; ++i) largest = gDesktopRamp[i] > largest ? gDesktopRamp[i] : largest;
            scale = float(largest > 65535 ? 65535 : largest) / 65535.0f;
        }
        *gammaScale = scale;
    }
    uint16_t ramp[3 * 256];
    for (int i = 0; i < 256; ++i) {
        float product = float(i * 256) * *gammaScale;
        // Values are clamped before the conversion, because a float too large for 16 bits has no
        // defined result. With scale 0.5 entry 128 becomes 16384; with scale 2 entry 200 would be
        // 102400 and becomes 65535.
        uint16_t value = product >= 65535.0f ? 65535 : uint16_t(product);
        ramp[i] = ramp[256 + i] = ramp[512 + i] = value;
    }
    Vexl::RenderContextExtension::SetGammaRamp(ramp);
}

bool VexlInit_GetTextureFlag() { return false; }

// Gives a loader the address of a variable its file refers to by name. The two shadow variables
// are answered here; any other name goes to Boom_GetLightParam, which then also decides what found
// says.
void* VexlInit_ResolveSymbol(const char* name, bool* found) {
    if (name && std::strcmp(name, "gStaticShadowColorScale") == 0) {
        *found = true;
        return &gStaticShadowColorScale;
    }
    if (name && std::strcmp(name, "gAmbientShadow") == 0) {
        *found = true;
        return gAmbientShadow;
    }
    return Boom_GetLightParam(name, found);
}

// Loads the file and builds a loader that works directly on its bytes. On success the image goes
// out through fileImage and must be freed with FILESYS_freemem only after the loader is deleted.
// On failure both are freed here, fileImage holds null and the result is null.
Vexl::DynamicLoader* VexlInit_CreateDynamicLoader(const char* path, void* (*resolver)(const char*, bool*),
                                                  void** fileImage, uint32_t memtype) {
    if (fileImage) *fileImage = nullptr;
    if (!gVexlDev) return nullptr;
    int32_t size = 0;
    void* data = FCache_LoadFileSized(path, &size, memtype);
    // A block with no usable size is still a block and has to be freed.
    if (!data || size <= 0) {
        if (data) FILESYS_freemem(data);
        DebugPrintf("There was a problem in the re ad of %s\n", path);
        return nullptr;
    }
    Vexl::DynamicLoader* loader =
        new ("DynamicLoader", int(memtype & MEM_CLASSMASK)) Vexl::DynamicLoader(data, uint32_t(size), resolver);
    if (!loader || loader->IsRefused()) {
        // Loader first, image second, for the same reason as in Shutdown. Deleting a null loader
        // is allowed.
        delete loader;
        FILESYS_freemem(data);
        DebugPrintf("There was a problem in dlopen\n");
        return nullptr;
    }
    DebugPrintf("created dynamic loader\n");
    if (fileImage) *fileImage = data;
    return loader;
}

// Unlike the file version it never frees the image, not even on failure: the memory stays the
// caller's and must outlive the loader.
Vexl::DynamicLoader* VexlInit_CreateDynamicLoaderFromMemory(void* image, uint32_t size, uint32_t memtype,
                                                            void* (*resolver)(const char*, bool*)) {
    Vexl::DynamicLoader* loader =
        image ? new ("DynamicLoader", int(memtype & MEM_CLASSMASK)) Vexl::DynamicLoader(image, size, resolver) : nullptr;
    if (!loader || loader->IsRefused()) {
        delete loader;
        DebugPrintf("There was a problem in dlopen\n");
        SSASSERT(false, "loader");
        return nullptr;
    }
    DebugPrintf("created dynamic loader\n");
    return loader;
}

Vexl::SymbolRecord VexlInit_FindModel(const Vexl::DynamicLoader* loader, const char* name, bool caseSensitive) {
    SSASSERT(loader || !gVexlDev, "handle || !gVexlDev");
    SSASSERT(name, "name");
    Vexl::SymbolRecord record;
    if (!gVexlDev || !loader || !name) return record;
    // FindNextSymbol uses index as its cursor, so it starts at 0 and is not touched between calls.
    // If several models share a name the first one found is returned.
    int32_t index = 0;
    while (loader->FindNextSymbol("Model", &index, &record)) {
        if (record.mpName && (caseSensitive ? std::strcmp(record.mpName, name) : _stricmp(record.mpName, name)) == 0)
            return record;
    }
    // A fresh record, because the local one may still hold the last model that did not match.
    return Vexl::SymbolRecord();
}

Vexl::SymbolRecord VexlInit_FindFirstModel(const Vexl::DynamicLoader* loader) {
    SSASSERT(loader, "handle");
    Vexl::SymbolRecord record;
    int32_t index = 0;
    if (!loader || !loader->FindNextSymbol("Model", &index, &record)) return Vexl::SymbolRecord();
    return record;
}

namespace {

// Writes the two outputs only on success, so a caller's values survive a failed load.
bool LoadShapesAsTheyAre(const char* path, void** shapeFile, uint32_t* count, uint32_t memtype) {
    void* bank = path ? SHAPE_loadfilequiet(path, memtype) : nullptr;
    if (!bank) return false;
    *shapeFile = bank;
    *count = ShapeFile_GetCount(bank);
    return true;
}

}  // namespace

bool VexlInit_LoadConvertedShapes(const char* path, void** shapeFile, uint32_t* count, uint32_t memtype) {
    // Without the device's capabilities there is nothing to convert for.
    if (!gTextureConversion.IsValid()) return LoadShapesAsTheyAre(path, shapeFile, count, memtype);
    void* converted = nullptr;
    bool asTheyAre = false;
    {
        // The inner braces end this object before the file is loaded a second time below or the
        // result is handed out; only the converted block and the flag leave the scope.
        TexConvTempBuffer temp(&gTextureConversion);
        int32_t read = FCache_LoadFileAt(path, temp.GetBuffer(), int32_t(temp.GetSize()));
        if (read <= 0) return false;
        // A bank with a record outside it is reported and goes no further: the look-ups below
        // trust its directory.
        if (!SHAPE_checkbank(path, temp.GetBuffer(), uint32_t(read), true)) return false;
        asTheyAre = !gTextureConversion.BankNeedsConversion(temp.GetBuffer());
        if (!asTheyAre) {
            MemClass_PushName("ConvertShapeFile", int(memtype & MEM_CLASSMASK));
            converted = gTextureConversion.ConvertShapeFile(temp.GetBuffer(), uint32_t(read));
            MemClass_PopName();
        }
    }
    // A file the device takes as it is keeps its own block.
    if (asTheyAre) return LoadShapesAsTheyAre(path, shapeFile, count, memtype);
    if (!converted) return false;
    *shapeFile = converted;
    *count = ShapeFile_GetCount(converted);
    return true;
}

// A null bank and a negative count both become 0, so loops and index checks can rely on an
// unsigned count.
uint32_t ShapeFile_GetCount(const void* shapeFile) {
    int n = shapeFile ? SHAPE_count(shapeFile) : 0;
    return n > 0 ? uint32_t(n) : 0;
}

void* ShapeFile_GetEntry(void* shapeFile, uint32_t index) {
    // The bounds check covers the null bank as well: its count is 0, so every index is refused.
    if (index >= ShapeFile_GetCount(shapeFile)) return nullptr;
    return SHAPE_pointer(shapeFile, int(index));
}

namespace {

// Passes null through, so callers can hand over the result of a look-up unchecked. If the texture
// does not accept the shape it is deleted again and the result is null.
Vexl::TAR* textureOf(SHAPE* shape, const char* memoryName, uint32_t memtype) {
    if (!shape) return nullptr;
    MemClass_PushName(memoryName, int(memtype & MEM_CLASSMASK));
    Vexl::TAR* texture = new Vexl::TAR;
    MemClass_PopName();
    if (texture && !texture->SwapShape(shape)) {
        Vexl::TAR::Delete(texture, true);
        return nullptr;
    }
    return texture;
}

}  // namespace

Vexl::TAR* VexlInit_LoadTexture(const char* path, const char* shapeName, void** fileImage) {
    void* image = VexlInit_LoadFile(path, uint32_t(CLASS_RENDER));
    // Handed out before the shape is looked up: a null texture can come with a loaded image, which
    // the caller still has to deal with.
    if (fileImage) *fileImage = image;
    if (!image) return nullptr;
    return textureOf(SHAPE_locate(image, shapeName), "theTexture", uint32_t(CLASS_RENDER));
}

// Returns true for any count above 0, even if single textures failed; those entries are null and
// the caller has to check them. Without names, entry i of the bank is used, and an index past its
// end also gives null.
bool VexlInit_CreateTextureList(void* shapeFile, uint32_t count, const char* const* names, Vexl::TAR** textures,
                                uint32_t memtype) {
    if (count == 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (names) {
            char name[5] = {};
            // Shape names are four characters: exactly four bytes are copied, so each name must
            // have that many, and the fifth stays zero as terminator. "ABCDE" is looked up as
            // "ABCD".
            std::memcpy(name, names[i], 4);
            textures[i] = textureOf(SHAPE_locate(shapeFile, name), "theTextureList1", memtype);
        } else {
            textures[i] = textureOf(static_cast<SHAPE*>(ShapeFile_GetEntry(shapeFile, i)), "theTextureList2", memtype);
        }
    }
    return true;
}

void VexlInit_DeleteTexture(Vexl::TAR* texture) {
    if (texture) Vexl::TAR::Delete(texture, true);
}

void VexlInit_DeleteTextureList(Vexl::TAR** textures, uint32_t count) {
    if (!textures) return;
    for (uint32_t i = 0; i < count; ++i) {
        VexlInit_DeleteTexture(textures[i]);
        // Clearing the entry makes a second call on the same list do nothing. The array itself
        // remains the caller's.
        textures[i] = nullptr;
    }
}

void* VexlInit_LoadFile(const char* path, uint32_t memtype) { return FCache_LoadFile(path, memtype); }

namespace {

// Walks the model's variables whose names begin with the prefix and sets the same blending in each
// draw state they hold. Variables of another type or without data are skipped, since the cast
// below is only valid for state arrays.
void setTrackStates(Vexl::Model* model, const char* prefix, uint32_t depthTest) {
    Vexl::ModelVariable* end = model->FindVariablesEnd(prefix);
    for (Vexl::ModelVariable* v = model->FindVariablesBegin(prefix); v && v != end; ++v) {
        if (v->mType != Vexl::ModelVariable::kStateArray || !v->mpData) continue;
        auto* states = static_cast<Vexl::GeoPrimState*>(v->mpData);
        for (uint32_t i = 0; i < v->mCount; ++i) {
            states[i].SetShading(Vexl::S_GOURAUD);
            states[i].SetTextureEnable(true);
            states[i].SetAlphaBlendMode(Vexl::ABM_BLEND);
            states[i].SetTransparencyMethod(Vexl::TM_ALPHA);
            states[i].SetDepthTestMethod(depthTest);
            // Together with the greater-than-0 comparison this drops fully transparent pixels
            // before they are written; anything with some alpha is blended.
            states[i].SetAlphaTestEnable(true);
            states[i].SetAlphaTestMethod(Vexl::ATM_GREATER);
            states[i].SetAlphaCompareValue(0);
        }
    }
}

}  // namespace

void VexlInit_SetupTrackDrawStates(Vexl::Model* model) {
    if (!model) return;
    // The two groups get the same states except for the depth comparison, which runs in opposite
    // directions.
    setTrackStates(model, "GifState::TrackState", Vexl::DTM_GEQUAL);
    setTrackStates(model, "GifState::Pass2State", Vexl::DTM_LEQUAL);
}

// The destination must have room for nine floats. Before the device and context exist it is left
// unwritten. At 1024 x 768 it receives 0, 0, 1024, 768, 0, 0, 1024, 768, 1.
void VexlInit_GetScreenInfo(float* destination) {
    if (!gVexlDev || !gVexlDisp) return;
    float w = 0, h = 0;
    gVexlDisp->GetSize(&w, &h);
    gScreenInfo[2] = gScreenInfo[6] = w;
    gScreenInfo[3] = gScreenInfo[7] = h;
    std::memcpy(destination, gScreenInfo, sizeof gScreenInfo);
}
