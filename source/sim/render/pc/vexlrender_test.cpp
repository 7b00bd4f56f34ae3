#include "source/sim/render/pc/vexlrender.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug_console/debugmenus.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/screenshot.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "vexl/rendercontext.h"
#include "cmn/dosk/doskbase.h"
#include "cmn/tarn/print.h"
#include "port/fs/path.h"
#include "source/utilities/file/textureconversion.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/mad.h"

namespace vexlrender_test {

// What one view's passes call, in order (the skid view's near offset is 0.1, noted as 1).
const std::vector<std::string> kViewTrace = {
    "SSCameraDirector::ApplyToViewPort 0", "StreamerLogic_UpdateFog",
    "FogSystem::TurnOn 0", "FogSystem::Apply 1", "Streamer::Render", "SSCameraDirector::ApplyToViewPort 1",
    "SkidSystem::Render", "GOBManager::Draw 0", "CharacterSystem::DrawActors 0", "AI::System::RenderCars", "FogSystem::TurnOff 0",
    "Streamer::RenderGlows", "AI::System::RenderCarsAlpha", "CarParticle::Render",
    "ParticleSystem::Prepare", "ParticleSystem::Sort", "ParticleSystem::ResetRender 0", "AI::System::DebugDraw", "SimDebug::Draw 0",
    "CarParticle::DrawSplatters"};

class VexlRenderTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        for (int i = 0; i < 2; ++i) {
            directors[i].m_view = i;
            gCameraDirectors[i] = &directors[i];
        }
        gameRules()->SetData(13, 2);
        CallTrace_SetHook([this](const char* name, int argument) {
            std::string n = name;
            // Notes that carry the view keep it; the others keep their argument.
            bool perView = n == "StreamerLogic_UpdateFog" || n == "Streamer::Render" || n == "SkidSystem::Render" ||
                           n == "AI::System::RenderCars" || n == "AI::System::RenderCarsAlpha" || n == "Streamer::RenderGlows" ||
                           n == "CarParticle::Render" || n == "ParticleSystem::Prepare" || n == "ParticleSystem::Sort" ||
                           n == "AI::System::DebugDraw" || n == "CarParticle::DrawSplatters";
            if (perView) {
                views.push_back(argument);
                trace.push_back(n);
            } else {
                trace.push_back(n + " " + std::to_string(argument));
            }
        });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        gCameraDirectors[0] = gCameraDirectors[1] = nullptr;
        HudView_SetMirrorActive(false);
        PlatformEnv::TearDown();
    }
    // Renders one frame inside the drawing frame, as the HUD view's paint does.
    // A race frame as the drawing context makes it: the scene, then the debug overlays.
    void Frame() {
        gVexlDisp->BeginFrame();
        VexlRender_RenderFrame();
        VexlRender_DrawDebugOverlays();
        gVexlDisp->EndFrame();
    }
    std::vector<std::string> Only(const std::vector<std::string>& names) const {
        std::vector<std::string> kept;
        for (const std::string& t : trace)
            for (const std::string& n : names)
                if (t.rfind(n + " ", 0) == 0) kept.push_back(n);
        return kept;
    }
    SSCameraDirector directors[2];
    std::vector<std::string> trace;
    std::vector<int> views;
};

TEST_F(VexlRenderTest, TwoViewsRunTheTenPassesInOrder) {
    gRenderCaps.mRace.Stencil = 0;
    vehicleManager()->ApplyDetailSettings();  // the front end's car detail: no dynamic reflection
    trace.clear();
    Frame();
    std::vector<std::string> expected = {"VehicleManager::UpdateWheelAnimations 0"};
    for (int view = 0; view < 2; ++view) expected.insert(expected.end(), kViewTrace.begin(), kViewTrace.end());
    std::vector<std::string> seen;
    for (const std::string& t : trace)
        if (t.rfind("FE", 0) != 0 && t.rfind("GUI", 0) != 0) seen.push_back(t);
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(views.size(), 22u);
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(views[i], i < 11 ? 0 : 1) << i;
    EXPECT_EQ(gLastRenderTicks, uint32_t(SimClock::Get().GetTicks()));
    // Without a stencil the race views are cleared to the game's green.
    IDirect3DDevice8* device = D3D8Test::CurrentDevice();
    uint32_t w = device->FrontWidth(), h = device->FrontHeight();
    ASSERT_FALSE(device->FrontImage().empty());
    EXPECT_EQ(device->FrontImage()[(h / 2) * w + w / 2] & 0xFFFFFF, 0x3A4D3Au);

    // The reflection follows the debug pass's page flip only while the mirror shows or the cars ask for it.
    trace.clear();
    HudView_SetMirrorActive(true);
    gameRules()->SetData(13, 1);
    Frame();
    std::vector<std::string> order = Only({"SimDebug::Draw", "EnviroReflection::Update"});
    EXPECT_EQ(order, (std::vector<std::string>{"SimDebug::Draw", "EnviroReflection::Update"}));
    // Without the mirror, only the top car detail (the dynamic reflection) keeps it.
    VehicleManager* vehicles = vehicleManager();
    vehicles->SetSimpleModelMode(false);
    HudView_SetMirrorActive(false);
    for (int detail : {3, 4}) {
        trace.clear();
        gameRules()->SetData(kOptionsGraphicsCarDetail, detail);
        vehicles->ApplyDetailSettings();
        Frame();
        EXPECT_EQ(Only({"EnviroReflection::Update"}).empty(), detail != 4) << detail;
    }
}

TEST_F(VexlRenderTest, StencilRaceModeClearsOnlyTheStencil) {
    gameRules()->SetData(13, 1);
    const struct {
        int stencil;
        uint32_t flags;
    } cases[] = {{0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}, {8, D3DCLEAR_STENCIL}};
    for (const auto& c : cases) {
        gRenderCaps.mRace.Stencil = c.stencil;
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        Frame();
        D3D8Rec::Enable(false);
        // The main view's clear comes first; the reflection's targets clear after it.
        const D3D8CallRecord* clear = nullptr;
        for (const D3D8CallRecord& call : D3D8Rec::Calls())
            if (!clear && call.name == "Clear") clear = &call;
        ASSERT_NE(clear, nullptr);
        EXPECT_EQ(clear->args[2], c.flags) << c.stencil;
    }
}

TEST_F(VexlRenderTest, FrameRateOverThirtyFramesAndTheLastRenderTicks) {
    SimClock& clock = SimClock::Get();
    auto frames = [&](int n, int wallTicks) {
        clock.SetWallSeconds((float(wallTicks) + 0.5f) / 60.0f);
        for (int i = 0; i < n; ++i) VexlRender_RenderFrame();
    };
    gameRules()->SetData(13, 0);  // no views: only the counting and the ticks
    frames(30, 100000);            // lines the measurement up
    frames(30, 100060);
    EXPECT_EQ(VexlRender_GetFrameRate(), 30.0f);
    frames(30, 100060);  // no ticks passed: the rate stays, the counter goes on
    EXPECT_EQ(VexlRender_GetFrameRate(), 30.0f);
    frames(1, 100090);
    EXPECT_EQ(VexlRender_GetFrameRate(), 60.0f);
    EXPECT_EQ(gLastRenderTicks, uint32_t(clock.GetTicks()));

    gLastRenderTicks = 12345;
    server()->SetDedicated(true);
    VexlRender_RenderFrame();
    EXPECT_EQ(gLastRenderTicks, 12345u);
    server()->SetDedicated(false);
}

TEST_F(VexlRenderTest, BothShiftKeysOpenTheDebugMenu) {
    ASSERT_NE(gMenuSys, nullptr);
    ASSERT_NE(gDebugMenu, nullptr);
    int quads = 0;
    RenderObject_SetQuadHook([&](const RenderObjectVertex*, bool, bool) { ++quads; });
    gameRules()->SetData(13, 1);
    PCDevice_SetKeyState(42, true);
    Frame();
    EXPECT_FALSE(gMenuSys->IsOpen());
    PCDevice_SetKeyState(54, true);
    Frame();
    EXPECT_TRUE(gMenuSys->IsOpen());
    EXPECT_EQ(gMenuSys->GetTop(), gDebugMenu);
    EXPECT_EQ(quads, 0);  // the root is first drawn by the next check
    Frame();
    EXPECT_GT(quads, 0);
    EXPECT_EQ(gMenuSys->GetDepth(), 1);  // held Shift keys do nothing more while it is open
    // Showing flips the front end's display flag once; hiding flips it back.
    ASSERT_NE(frontEnd(), nullptr);
    const bool display = frontEnd()->IsDisplayOn();
    gMenuSys->Show(true);
    EXPECT_EQ(frontEnd()->IsDisplayOn(), display);
    gMenuSys->KeyDown(1);  // Escape
    EXPECT_FALSE(gMenuSys->IsOpen());
    EXPECT_NE(frontEnd()->IsDisplayOn(), display);

    // With two views the check runs once a frame, over both views.
    gameRules()->SetData(13, 2);
    quads = 0;
    Frame();
    EXPECT_TRUE(gMenuSys->IsOpen());
    EXPECT_EQ(quads, 0);
    Frame();
    EXPECT_GT(quads, 0);
    // A frame whose scene was not rendered draws no overlay.
    quads = 0;
    VexlRender_DrawDebugOverlays();
    EXPECT_EQ(quads, 0);
    gMenuSys->KeyDown(1);
    RenderObject_SetQuadHook(nullptr);

    // Without the globals the check does nothing.
    Menu* root = gDebugMenu;
    MenuSys* sys = gMenuSys;
    gDebugMenu = nullptr;
    gMenuSys = nullptr;
    Frame();
    gMenuSys = sys;
    Frame();
    EXPECT_FALSE(gMenuSys->IsOpen());
    PCDevice_SetKeyState(42, false);
    PCDevice_SetKeyState(54, false);
    gDebugMenu = root;
}

TEST_F(VexlRenderTest, HeldPSavesEveryViewWithTheOption) {
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const fs::path folder = fs::path(testing::TempDir()) / "screenshots";
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::current_path(folder);
    for (const char* name : {"testimage_0000.tga", "testimage_0002.tga"}) std::fclose(std::fopen(name, "wb"));
    gameRules()->SetData(13, 1);
    // As the graphics start-up does with the option: the back buffer can be read.
    gVexlDisp->EnableLockableBackBuffer();
    ASSERT_EQ(gVexlDisp->SetupFrameBuffers(), 1u);
    PCDevice_SetKeyState(25, true);
    Frame();  // without the option P does nothing
    EXPECT_FALSE(fs::exists("testimage_0001.tga"));
    ArgManager::SetFlag(ARG_SCREENSHOTS, 1);
    Frame();
    Frame();
    Frame();
    PCDevice_SetKeyState(25, false);
    ArgManager::SetFlag(ARG_SCREENSHOTS, 0);
    for (const char* name : {"testimage_0001.tga", "testimage_0003.tga", "testimage_0004.tga"}) {
        std::ifstream in(name, std::ios::binary);
        std::vector<uint8_t> header(18);
        in.read(reinterpret_cast<char*>(header.data()), 18);
        EXPECT_TRUE(in.good()) << name;
        EXPECT_EQ(header[2], 2) << name;
        EXPECT_EQ(header[17], 0x28) << name;
    }
    EXPECT_FALSE(fs::exists("testimage_0005.tga"));
    EXPECT_STREQ(Screenshot_GetFileName(), "");
    fs::current_path(before);
    fs::remove_all(folder);
}

TEST_F(VexlRenderTest, SurfaceCopies) {
    EXPECT_EQ(VexlRender_CopySurfaceToImage(nullptr), nullptr);
    RECT all = {0, 0, 2, 2};
    EXPECT_FALSE(VexlRender_CopyRect(nullptr, nullptr, &all, 0, 0));

    IDirect3DSurface8* source = nullptr;
    ASSERT_EQ(gVexlD3DDevice->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &source), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = 0xFF000000u | (y << 8) | x;
    source->UnlockRect();

    IDirect3DSurface8* copy = VexlRender_CopySurfaceToImage(source);
    ASSERT_NE(copy, nullptr);
    const RECT corner = {0, 0, 2, 2};
    EXPECT_TRUE(VexlRender_CopyRect(source, copy, &corner, 2, 2));
    ASSERT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    auto at = [&](int x, int y) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    };
    EXPECT_EQ(at(1, 0), 0xFF000001u);
    EXPECT_EQ(at(3, 3), 0xFF000101u);  // (1, 1) of the source
    copy->UnlockRect();
    copy->Release();
    source->Release();
}

// Full-screen movies from a datakit movie file, on the started graphics. The tests count the
// presents and look at no picture, so the frames are set up and presented but write no pixels:
// stretching every picture over the whole screen is what made them slow.
class MovieTest : public PlatformEnv {
protected:
    void SetUp() override {
        setenv("TZ2_NO_PIXELS", "1", 1);
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        const std::string folder = Fs_Root() + "/c/movietest";
        Fs_MakeDirs(folder);
        datakit::MadMovie m;
        m.fps = 30.0;
        for (int i = 0; i < 40; ++i) m.frames.push_back(datakit::MadFlatPicture(32, 16, 16 + 5 * i, 128, 128));
        datakit::Bytes bytes;
        std::string error;
        ASSERT_TRUE(datakit::MadBuild(m, &bytes, &error)) << error;
        ASSERT_TRUE(datakit::WriteFile(folder + "/demo.mad", bytes, &error)) << error;
        PCDevice_SetKeyState(kKey, false);
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        // The platform's messages (the streamer's, from its file thread) are kept, not fatal.
        mHook = SYS_printhook;
        SYS_printhook = [](const char*, const char* text) { Messages() += text; };
        Messages().clear();
    }
    void TearDown() override {
        SYS_printhook = mHook;
        D3D8Rec::Enable(false);
        PCDevice_SetKeyState(kKey, false);
        PlatformEnv::TearDown();
        unsetenv("TZ2_NO_PIXELS");
    }
    static size_t Presents() { return D3D8Rec::Count("Present"); }
    static std::string& Messages() {
        static std::string m;
        return m;
    }
    SYS_PRINTHOOK mHook = nullptr;
    static constexpr const char* kPath = "c:\\movietest\\demo.mad";
    static constexpr int kKey = 57;
};

TEST_F(MovieTest, PlaysToTheEndAndLeavesNothingBehind) {
    VexlRender_RequestMovieSkip();  // forgotten: the request is cleared when the movie starts
    VexlRender_PlayMovie(kPath, 1, 1);
    // 40 frames at 30 per second, a present every 16 ms: about 80 presents, and well past 62.
    EXPECT_GT(Presents(), 70u);
    EXPECT_EQ(DOSK::g_dosk_sys.MemClass, 0u);
}

TEST_F(MovieTest, InputSkipsFromThe62ndFrameOnAndOnlyWhenAllowed) {
    PCDevice_SetKeyState(kKey, true);
    VexlRender_PlayMovie(kPath, 1, 1);
    EXPECT_EQ(Presents(), 62u);
    D3D8Rec::Reset();
    VexlRender_PlayMovie(kPath, 0, 1);
    EXPECT_GT(Presents(), 70u);
}

TEST_F(MovieTest, NothingPlaysWithNomovieOrOnSmallTexturesOrWithoutAFile) {
    ArgManager::SetFlag(ARG_NOMOVIE, 1);
    VexlRender_PlayMovie(kPath, 1, 1);
    EXPECT_EQ(Presents(), 0u);
    ArgManager::SetFlag(ARG_NOMOVIE, 0);

    VexlRender_PlayMovie("c:\\movietest\\missing.mad", 1, 1);
    EXPECT_EQ(Presents(), 0u);
    EXPECT_NE(Messages().find("unable to open file"), std::string::npos);
    EXPECT_EQ(DOSK::g_dosk_sys.MemClass, 0u);

    const uint32_t width = gTextureConversion.mMaxTextureWidth, state = gTextureConversion.mState;
    gTextureConversion.mState = 0;
    gTextureConversion.mMaxTextureWidth = 512;
    VexlRender_PlayMovie(kPath, 1, 1);
    EXPECT_EQ(Presents(), 0u);
    gTextureConversion.mMaxTextureWidth = width;
    gTextureConversion.mState = state;
}

}  // namespace vexlrender_test
