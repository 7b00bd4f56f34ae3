/*
 * Draws the race: each frame counts towards the frame rate, works out the camera constants of each
 * view and runs a fixed chain of passes over the three standing views. The passes hand state on:
 * the main view stays open from Setup2Pass to PageFlipPass, fog stays on from TrackPass to
 * CarsPass, and the depth-biased view keeps the shape SkidsPass gave it. Debug overlays are only
 * marked as due and drawn by a separate call at the frame's end. Helpers for copying surfaces and
 * a self-contained movie loop share the same device and views.
 */
#include "source/sim/render/pc/vexlrender.h"

#include <new>

#include "cmn/dosk/avplayer.h"
#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/dosk/vexlvideodriver.h"
#include "cmn/tarn/font.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/winmain.h"
#include "port/d3d8/d3d8.h"
#include "port/d3d8/profile.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/debugkeys.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/skids/skidsystem.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/special_effects/particlesystem.h"
#include "source/game_objects/track/simdebug.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/ui/hud.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/network/server.h"
#include "source/sim/physics/collide.h"
#include "source/sim/race/gamerules.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/debugmenus.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/profiler.h"
#include "source/utilities/debug_console/screenshot.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/drawarray.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/immediate.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

// Simulation tick count at the end of the latest VexlRender_RenderFrame, set even when no view was
// drawn; a dedicated server leaves it unchanged.
uint32_t gLastRenderTicks = 0;

namespace {

enum { kFramesPerMeasurement = 30, kGameSetupViewCount = 13 };
enum { kKeyLeftShift = 42, kKeyRightShift = 54 };

uint32_t gFrameCounter;
int32_t gLastMeasurement;
float gFrameRate;
float gCurrentFrameRate;
SceneConstants gFrontEndScene;

// Indexes gTimers, so the two lists must keep the same order and length.
enum Pass { kStartup, kSetup2, kTrack, kSkids, kGobs, kCars, kParticlesAndAlpha, kDebug, kPageFlip, k2DView };
ProfileTimer gTimers[] = {
    {PROFILE_CATEGORY_RENDER, "Startup"},  {PROFILE_CATEGORY_RENDER, "Setup2"},
    {PROFILE_CATEGORY_RENDER, "Track"},    {PROFILE_CATEGORY_RENDER, "Skids"},
    {PROFILE_CATEGORY_RENDER, "GOBS"},     {PROFILE_CATEGORY_RENDER, "Cars"},
    {PROFILE_CATEGORY_RENDER, "ParticlesAndAlpha"}, {PROFILE_CATEGORY_RENDER, "Debug"},
    {PROFILE_CATEGORY_RENDER, "PageFlip"}, {PROFILE_CATEGORY_RENDER, "2DView"},
};

// The stages of the device's Present, timed as children of whatever scope presents.
ProfileTimer gPresentTimers[D3D8_PRESENT_STAGES] = {
    {PROFILE_CATEGORY_RENDER, "FrontCopy"},
    {PROFILE_CATEGORY_RENDER, "FrontFinish"},
    {PROFILE_CATEGORY_RENDER, "WindowWrite"},
    {PROFILE_CATEGORY_RENDER, "WindowShow"},
};
// Raw storage for scopes that open in one callback and close in another, which no block's lifetime
// can cover. gPresentOpen tells which slots hold a live object.
alignas(ProfileScope) unsigned char gPresentScopes[D3D8_PRESENT_STAGES][sizeof(ProfileScope)];
bool gPresentOpen[D3D8_PRESENT_STAGES];

// Opens or closes the timer scope of one stage. A second begin, an end without a begin and a stage
// out of range are ignored, so a scope is neither built over a live one nor destroyed twice.
void PresentStage(int stage, bool begin) {
    if (stage < 0 || stage >= D3D8_PRESENT_STAGES || gPresentOpen[stage] == begin) return;
    gPresentOpen[stage] = begin;
    if (begin)
        new (gPresentScopes[stage]) ProfileScope(&gPresentTimers[stage]);
    else
        reinterpret_cast<ProfileScope*>(gPresentScopes[stage])->~ProfileScope();
}

int32_t WallTicks() { return Sim_SecondsToTicks(SimClock::Get().GetWallSeconds()); }

// Measures over 30 frames instead of one. With 60 ticks gone the rate is 1800 / 60 = 30 frames a
// second, with 30 ticks it is 60. With no ticks gone the counter is not reset, so the next frame
// tries again.
void CountFrame() {
    if (++gFrameCounter < kFramesPerMeasurement) return;
    int32_t now = WallTicks();
    int32_t elapsed = now - gLastMeasurement;
    gLastMeasurement = now;
    // 30 frames at 60 ticks a second; an interval of no ticks keeps counting.
    if (elapsed > 0) {
        gFrameRate = 1800.0f / float(elapsed);
        gFrameCounter = 0;
    }
}

void StartupPass(SSCameraDirector* director) {
    ProfileScope scope(&gTimers[kStartup]);
    SSASSERT(MEM_validate(), "MEM_validate()");
    gCurrentFrameRate = gFrameRate;
    director->ApplyToViewPort(gVexlView, 1.0f, 0.0f);
}

void Setup2Pass() {
    ProfileScope scope(&gTimers[kSetup2]);
    RenderObject_BeginViewClear(gVexlView);
    // A race mode with a stencil clears only the stencil here.
    gVexlView->ClearViewPort(gRenderCaps.HasStencil(false) ? 4u : 3u);
    RenderObject_End2D();
}

// Fog is updated for this view before it is switched on and applied. It then stays on until
// CarsPass turns it off, so track, skids, objects and opaque cars are drawn with it.
void TrackPass(int view) {
    ProfileScope scope(&gTimers[kTrack]);
    StreamerLogic_UpdateFog(view);
    if (FogSystem* fog = fogSystem()) {
        fog->TurnOn();
        fog->Apply(false, true);
    }
    if (Streamer* streamer = Streamer::GetWorld()) streamer->Render(gCameraDirectors[view]);
}

// Gives the depth-biased view the director's rectangle and camera. ParticlesAndAlphaPass opens the
// same view again without setting it up, so this pass has to come first for each view.
void SkidsPass(SSCameraDirector* director) {
    ProfileScope scope(&gTimers[kSkids]);
    float x, y, w, h;
    director->GetRect(&x, &y, &w, &h);
    gVexlZBiasView->SetShape(x, y, w, h, 0.0f, 1.0f);
    director->ApplyToViewPort(gVexlZBiasView, director->GetAspectScale(), 0.1f);
    gVexlZBiasView->BeginView();
    if (SkidSystem* skids = skidSystem()) skids->Render(director);
    gVexlZBiasView->EndView();
}

void GobsPass(SSCameraDirector* director) {
    ProfileScope scope(&gTimers[kGobs]);
    GOBManager::Draw(gGOBDatabase, director, gVexlView);
    if (ArgManager::IsSet(ARG_BOXES)) Collide_DrawBoxes();
}

void CarsPass(int view) {
    {
        ProfileScope scope(&gTimers[kCars]);
        if (VehicleManager* vehicles = vehicleManager()) vehicles->SetLODCap(vehicles->GetScalabilityValue());
        if (AI::System* ai = aiSystem()) ai->RenderCars(gCameraDirectors[view]);
    }
    if (FogSystem* fog = fogSystem()) fog->TurnOff();
}

// Particles are prepared and sorted before the depth sorter draws, and reset only afterwards.
// Without a particle system those steps are left out, but the sorter still draws.
void ParticlesAndAlphaPass(int view) {
    ProfileScope scope(&gTimers[kParticlesAndAlpha]);
    if (Streamer* streamer = Streamer::GetWorld()) streamer->RenderGlows(gCameraDirectors[view]);
    gVexlZBiasView->BeginView();
    if (AI::System* ai = aiSystem()) ai->RenderCarsAlpha(gCameraDirectors[view]);
    gVexlZBiasView->EndView();
    CarParticle::Render(gCameraDirectors[view]);
    ParticleSystem* particles = particleSystem();
    if (particles) {
        particles->Prepare(gCameraDirectors[view]);
        particles->Sort(gCameraDirectors[view]);
    }
    gDepthSorter.Draw();
    if (particles) particles->ResetRender();
}

void DebugPass(int view) {
    ProfileScope scope(&gTimers[kDebug]);
    if (AI::System* ai = aiSystem()) ai->DebugDraw(gCameraDirectors[view]);
    gSimDebugDraw.Draw();
}

// The reflection is updated only after the main view is closed, and only for an active mirror or
// environment map mode 2. It is centred on this view's human car, or on the origin when there is
// no car or the car has no body.
void PageFlipPass(int view) {
    {
        ProfileScope scope(&gTimers[kPageFlip]);
        gVexlView->EndView();
    }
    VehicleManager* vehicles = vehicleManager();
    bool dynamic = vehicles && vehicles->GetEnvMapMode() == 2;
    EnviroReflection* reflection = enviroReflection();
    if (reflection && (HudView_MirrorActive() || dynamic)) {
        Car_tObj* car = getHumanCarObj(view);
        float centre[3] = {0, 0, 0};
        if (car && car->m_body) Newton::GetWorldPosition(car->m_body, centre);
        reflection->Update(gCameraDirectors[view], centre);
    }
}

// The debug console and the profiler's display wait for the frame's end (VexlRender_
// DrawDebugOverlays): drawn here, the HUD drawn after the scene covered them.
bool gDebugOverlaysDue = false;

void TwoDPass(int view) {
    ProfileScope scope(&gTimers[k2DView]);
    RenderObject_BeginViewClear(gVexlOrthoView);
    RenderObject_Begin2D();
    CarParticle::DrawSplatters(gCameraDirectors[view]);
    gVexlOrthoView->EndView();
    gDebugOverlaysDue = true;
}

}  // namespace

// A dedicated server draws nothing and counts no frames. At most two views are drawn, even if the
// rules give a higher number, and a view without a director is passed over.
void VexlRender_RenderFrame() {
    Server* s = server();
    if (s && s->IsDedicated()) return;
    // A static's initialiser runs once, so the stage hook is installed by the first frame that
    // gets past the server check.
    static const bool timed = (D3D8_SetStageHook(&PresentStage), true);
    (void)timed;
    CountFrame();
    if (VehicleManager* vehicles = vehicleManager()) vehicles->UpdateWheelAnimations();
    GameRules* rules = gameRules();
    int views = rules ? rules->GetData(kGameSetupViewCount) : 0;
    for (int i = 0; i < views && i < 2; ++i)
        if (gCameraDirectors[i]) VexlRender_RenderView(gCameraDirectors[i]);
    gLastRenderTicks = uint32_t(SimClock::Get().GetTicks());
}

void VexlRender_RenderView(SSCameraDirector* director) {
    VexlRender_SetupScene(director);
    VexlRender_DrawView(director);
}

// Fills the director's scene constants from its camera. Without an active camera the orientation,
// position and field of view of the last call stay, and the rest is worked out from them again.
void VexlRender_SetupScene(SSCameraDirector* director) {
    SceneConstants& scene = director->m_scene;
    if (camera* cam = director->GetActiveCamera()) {
        cam->GetOrientationMatrix(scene.orientation);
        for (int i = 0; i < 3; ++i) scene.cameraPosition[i] = cam->GetPosition()[i];
        scene.fov = cam->GetFOV();
    }
    // A rotation matrix is inverted by swapping rows and columns: inverse element 1 is orientation
    // element 3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) scene.inverseOrientation[r * 3 + c] = scene.orientation[c * 3 + r];
    // The translation is the negated camera position turned into view space. For a camera at (1,
    // 2, 3) with the identity orientation it is (-1, -2, -3).
    for (int r = 0; r < 3; ++r) {
        float sum = 0.0f;
        for (int c = 0; c < 3; ++c) sum += scene.inverseOrientation[r * 3 + c] * -scene.cameraPosition[c];
        scene.viewTranslation[r] = sum;
    }
    VexlInit_GetScreenInfo(scene.screenInfo);
}

// The scene is copied by value, so later changes to the director do not show until the next call;
// a null director leaves the previous scene in place.
void Render_SetFrontEndCamera(SSCameraDirector* director) {
    if (!director) return;
    VexlRender_SetupScene(director);
    gFrontEndScene = director->m_scene;
}

const SceneConstants& Render_GetFrontEndScene() { return gFrontEndScene; }

// Passes given only the view number fetch the director from gCameraDirectors, so the one passed in
// must be the one stored at its own m_view. The order of the passes is fixed by the open views and
// the fog they hand on. Unless all three views exist, nothing is drawn.
void VexlRender_DrawView(SSCameraDirector* director) {
    if (!gVexlView || !gVexlOrthoView || !gVexlZBiasView) return;
    int view = director->m_view;
    StartupPass(director);
    Setup2Pass();
    TrackPass(view);
    SkidsPass(director);
    GobsPass(director);
    CarsPass(view);
    ParticlesAndAlphaPass(view);
    DebugPass(view);
    PageFlipPass(view);
    TwoDPass(view);
    Screenshot_Poll(gVexlDisp);
}

float VexlRender_GetFrameRate() { return gFrameRate; }
float VexlRender_GetCurrentFrameRate() { return gCurrentFrameRate; }

// The console opens when both shift keys are held together. The two branches exclude each other,
// so a console opened by this call is first drawn by the next one.
void VexlRender_DebugMenu() {
    // Either global is missing when it could not be allocated: the console is then absent.
    if (!gMenuSys) return;
    if (gMenuSys->IsOpen()) {
        gMenuSys->Draw();
    } else if (gDebugMenu && DebugKeys::IsKeyDown(kKeyLeftShift) && DebugKeys::IsKeyDown(kKeyRightShift)) {
        gMenuSys->Open(gDebugMenu);
        gMenuSys->Show(true);
    }
}

namespace {

// The audio's camera overlay, bottom left in the display font.
void DrawAudioOverlay() {
    char text[96];
    if (!Audio::GetDebugOverlay(text, sizeof(text))) return;
    FontsManager* fonts = systemManager() ? fontsManager() : nullptr;
    FONT* font = fonts ? fonts->GetFont(0) : nullptr;
    if (!font) return;
    float sx = 1.0f, sy = 1.0f;
    GUI_GetViewScale(&sx, &sy);
    font->driver0 = 0xFFFFFFFFu;
    font->xscale = sx;
    font->yscale = sy;
    FONT_drawtext(font, 10.0f * sx, 460.0f * sy, text);
}

}  // namespace

// Clears the flag TwoDPass sets, so a frame without a drawn view gets no overlays and a second
// call does nothing. It has to be called after the HUD is drawn, or the HUD covers the overlays.
void VexlRender_DrawDebugOverlays() {
    if (!gDebugOverlaysDue || !gVexlOrthoView) return;
    gDebugOverlaysDue = false;
    RenderObject_BeginView(gVexlOrthoView);
    RenderObject_Begin2D();
    VexlRender_DebugMenu();
    gProfiler.Frame();
    DrawAudioOverlay();
    gVexlOrthoView->EndView();
}

void VexlRender_TrackLoaded() {}

// Returns the top level of the first texture in the file with exactly this size, or null.
// GetSurfaceLevel adds a reference, so the caller has to release the surface.
IDirect3DSurface8* VexlRender_FindTextureSurfaceBySize(const Vexl::DynamicLoader* file, uint32_t width,
                                                       uint32_t height) {
    if (!file) return nullptr;
    int32_t index = 0;
    while (void* symbol = file->FindNextSymbolAddress("Vexl::TAR", &index)) {
        IDirect3DTexture8* texture = static_cast<Vexl::TAR*>(symbol)->GetTexture();
        D3DSURFACE_DESC desc;
        if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width != width || desc.Height != height)
            continue;
        IDirect3DSurface8* surface = nullptr;
        if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface))) return surface;
    }
    return nullptr;
}

// Copies the whole surface into a new image surface, which the caller releases. CopyRects neither
// converts nor stretches, hence the same size and format; a null list with count 0 means
// everything.
IDirect3DSurface8* VexlRender_CopySurfaceToImage(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc;
    if (!surface || !gVexlD3DDevice || FAILED(surface->GetDesc(&desc))) return nullptr;
    IDirect3DSurface8* image = nullptr;
    if (FAILED(gVexlD3DDevice->CreateImageSurface(desc.Width, desc.Height, desc.Format, &image))) return nullptr;
    if (FAILED(gVexlD3DDevice->CopyRects(surface, nullptr, 0, image, nullptr))) {
        image->Release();
        return nullptr;
    }
    return image;
}

// Copies one rectangle so that its top left corner lands at (x, y). Both surfaces need the same
// format, as CopyRects does not convert; a null argument or a missing device gives false.
bool VexlRender_CopyRect(IDirect3DSurface8* source, IDirect3DSurface8* destination, const RECT* rect, int x, int y) {
    if (!source || !destination || !rect || !gVexlD3DDevice) return false;
    const POINT at = {x, y};
    return SUCCEEDED(gVexlD3DDevice->CopyRects(source, rect, 1, destination, &at));
}

// ---- full-screen movies ----------------------------------------------------------------------

namespace {

enum : uint32_t { kMovieBuffer = 0x100000, kMediaClassBit = 0x400 };
enum { kFirstSkippableFrame = 61, kMovieVideoMode = 2, kFirstFrameTiming = 33 };
// Our present does not wait for the display's refresh: the loop waits one refresh itself, so it
// neither spins nor, under virtual time, stands still.
enum : uint32_t { kRefreshMs = 16 };
// Cleared when a movie starts, so a skip request made before then is lost.
volatile bool gMovieSkip;

void* MediaAllocNamed(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memclass) {
    return MEM_allocaligna(name, size, alignment, offset, memclass, true);
}
void MediaFreeBlock(void* block) { MEM_free(block); }

}  // namespace

// Goes through the hooks that VexlRender_PlayMovie installs, and returns null while there is no
// allocation hook.
void* VexlRender_MediaAlloc(uint32_t size) {
    DOSK::dosk_sys& sys = DOSK::g_dosk_sys;
    return sys.Alloc ? sys.Alloc("DOSK::AV_PLAYER", int32_t(size), 16, 0, sys.MemClass) : nullptr;
}

void VexlRender_MediaFree(void* block) {
    if (block && DOSK::g_dosk_sys.Free) DOSK::g_dosk_sys.Free(block);
}

void VexlRender_RequestMovieSkip() { gMovieSkip = true; }

// Blocks until the movie has ended, been skipped or been stopped by a quit request. Nothing is
// played with the no-movie option, without a path, or where valid texture limits are below 1024 x
// 512; if the player, its first frame or the driver cannot be had, the call just cleans up and
// returns.
void VexlRender_PlayMovie(const char* path, int allowSkip, int withSound) {
    CallTrace_Note("VexlRender_PlayMovie");
    if (windisplay.hWin) SetForegroundWindow(windisplay.hWin);
    gMovieSkip = false;
    if (ArgManager::IsSet(ARG_NOSND)) withSound = 0;
    if (ArgManager::IsSet(ARG_NOMOVIE) || !path) return;
    if (gTextureConversion.IsValid() &&
        (gTextureConversion.mMaxTextureWidth < 1024 || gTextureConversion.mMaxTextureHeight < 512))
        return;

    DOSK::dosk_sys& sys = DOSK::g_dosk_sys;
    sys.Alloc = MediaAllocNamed;
    sys.Free = MediaFreeBlock;
    // Hooks and memory class must be in place before the next line, since the player's own block
    // is allocated through them.
    sys.MemClass = MEM_currenttype | kMediaClassBit;
    void* block = VexlRender_MediaAlloc(sizeof(DOSK::AV_PLAYER));
    DOSK::AV_PLAYER* player = block ? new (block) DOSK::AV_PLAYER(path, kMovieBuffer, DOSK::AV_LOADSTREAM, !withSound)
                                    : nullptr;
    DOSK::VIDEO_DRIVER* driver = nullptr;
    DOSK::FRAME* frame = player ? player->GetFirstFrame(1, kFirstFrameTiming) : nullptr;
    if (frame && gVexlDisp && gVexlView) {
        Vexl::DrawTextured* drawer = new Vexl::DrawTextured;
        drawer->Init();
        player->SetSpeed(0);
        float width = 0, height = 0;
        gVexlDisp->GetSize(&width, &height);
        gVexlView->SetShape(0, 0, width, height, 0, 1);
        gVexlView->SetOrthographicScreenSpace(0, 200);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        gVexlView->SetViewMatrix(identity);
        gVexlView->SetClearColour(0xFF000000);
        driver = DOSK_CreateVideoDriver(player->GetDecoder(), frame, gVexlDisp, drawer, kMovieVideoMode, 0);
        if (driver) {
            // Width and height are 16-bit values, low byte first, at bytes 4 and 6. Bytes 0x80
            // 0x02 give 640, which is scaled by 800 / 640 = 1.25; a height of 480 gets 600 / 480 =
            // 1.25 as well.
            const uint8_t* picture = static_cast<const DOSK::MAD_FRAME*>(frame)->m_Shape;
            const float w = float(picture[4] | picture[5] << 8), h = float(picture[6] | picture[7] << 8);
            driver->SetScale(800.0f / w, 600.0f / h);
            driver->SetPosition(0, 0, 0);
            player->SetSpeed(4096);
            bool newFrame = true;
            int frames = 1;
            const char* ending = "played to its end";
            int counter = 0;
            for (;; ++counter) {
                gVexlDisp->BeginFrame();
                gVexlView->BeginView();
                gVexlView->ClearViewPort(3);
                // Each pass clears the view and presents, so the present picture must be drawn
                // again when no new one is due.
                if (newFrame)
                    driver->DrawFrame(frame);
                else
                    driver->Redraw();
                gVexlView->EndView();
                gVexlDisp->EndFrame();
                SYNCTASK_update(0);
                THREAD_sleep(kRefreshMs);
                if (player->IsFrameDue()) {
                    driver->PrepareFrame();
                    // A null frame is the end of the movie. It is tested before counting, so
                    // frames holds the pictures received, the first one included.
                    frame = player->GetFrame(player->GetTargetPosition());
                    newFrame = true;
                    if (!frame) break;
                    ++frames;
                } else {
                    newFrame = false;
                }
                if (Win_QuitRequested()) {
                    ending = "stopped by a quit request";
                    break;
                }
                // Skipping starts with the 62nd pass. Each pass sleeps 16 ms, so that is about a
                // second in (62 * 16 = 992 ms), and input still held from before the movie does
                // not end it at once. The quit request above counts from the first pass.
                if (counter >= kFirstSkippableFrame) {
                    if (allowSkip && PCDevice_AnyInputDown()) {
                        ending = "skipped by the player";
                        break;
                    }
                    // A request made through VexlRender_RequestMovieSkip works even where
                    // allowSkip forbids the player to skip.
                    if (gMovieSkip) {
                        ending = "skipped on request";
                        break;
                    }
                }
            }
            DEBUGPRINTF("VexlRender_PlayMovie: %s %s after %d pictures in %d passes\n", path, ending, frames,
                        counter + 1);
        }
        delete drawer;
    } else if (frame && player) {
        // The first frame was fetched but there is no display or view to show it, so it is handed
        // back while its decoder still exists.
        player->GetDecoder()->ReleaseFrame(frame);
    }
    // The driver was made from the player's decoder, so it goes first. The player was built by
    // placement new in a block from VexlRender_MediaAlloc, so its destructor is called by hand and
    // the block goes back through the matching free.
    DOSK::Destroy(driver);
    if (player) {
        player->~AV_PLAYER();
        VexlRender_MediaFree(player);
    }
    sys.MemClass = 0;
}
