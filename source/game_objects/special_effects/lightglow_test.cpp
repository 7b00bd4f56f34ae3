/*
 * Draws glows through LightGlow and SunLightGlow and checks what reaches the drawer, by a hook
 * that receives the finished transform and ARGB colour. The hook runs before the texture check, so
 * a bare glow without a texture still counts as drawn, while a blinked-off glow or a hidden sun
 * returns earlier and leaves no record. The hook, the simulation clock, the open view and
 * gSunVisibility are global, so the fixture resets them around each test. The sun tests add a
 * generated shape bank, and some go past the hook to recorded device calls, presented pixels and
 * measured depth.
 */
#include "source/game_objects/special_effects/lightglow.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <vector>

#include "cmn/tarn/shape.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/sunlightglow.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/trackmodel.h"
#include "vexl/immediate.h"
#include "vexl/viewport.h"

namespace special_effects_lightglow_test {

// One glow as the hook saw it. The matrix is copied because the pointer leads into a Transform
// local to the draw call, which is gone by the time a test looks at it.
struct Seen {
    float transform[16];
    uint32_t colour;
};

// Holds an open view and a front-end camera at the origin. A test that ends the view to run frames
// of its own must open another before it returns, since TearDown ends one.
class GlowTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        // Blinking compares absolute clock seconds with m_lastToggle, which starts at 0, so the
        // tick numbers in the tests hold only from a clock at zero.
        SimClock::Get().Reset();
        LightGlow_SetHook([this](const LightGlow&, const float* t, uint32_t colour) {
            Seen s;
            std::memcpy(s.transform, t, sizeof(s.transform));
            s.colour = colour;
            seen.push_back(s);
        });
        director.CreateFrontEndCamera();
        director.PushCamera(kCamFrontEnd);
        ASSERT_NE(director.GetActiveCamera(), nullptr);
        // With the eye at the origin, a glow's position is also its offset from the camera: (0, 0,
        // -10) is 10 away along (0, 0, -1).
        director.GetActiveCamera()->SetPosition(Vec3(0, 0, 0));
        RenderObject_BeginViewClear(gVexlView);
    }
    void TearDown() override {
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        // The hook captures this fixture, so it has to go before the fixture does; a later draw
        // would otherwise write to a dead vector.
        LightGlow_SetHook(nullptr);
        SimClock::Get().Reset();
        // A sun draw leaves 0 here, and the value outlives the test. Without the reset the next
        // test's first sun would count as hidden.
        gSunVisibility[0] = gSunVisibility[1] = 1.0f;
        PlatformEnv::TearDown();
    }
    // Takes render coordinates, where z has the opposite sign to the camera's own position. The
    // null orientation acts as the identity, so the direction is used unturned.
    void Draw(LightGlow& glow, float x, float y, float z, const float* direction = kAhead) {
        const float p[3] = {x, y, z};
        glow.Draw(&director, nullptr, p, direction);
    }
    // The length of the first row. The basis axes have unit length before the uniform scale is
    // applied, so this length is the scale itself.
    static float ScaleOf(const Seen& s) {
        return std::sqrt(s.transform[0] * s.transform[0] + s.transform[1] * s.transform[1] +
                         s.transform[2] * s.transform[2]);
    }
    static constexpr float kAhead[3] = {0, 0, 1};
    SSCameraDirector director;
    std::vector<Seen> seen;
};

// Drawn for half a second, hidden for the next half, counted in simulation ticks.
TEST_F(GlowTest, FlashingFollowsTheSimulationClock) {
    LightGlow glow;
    glow.m_flashPeriod = 0.5f;
    const struct {
        int tick;
        bool drawn;
    } cases[] = {{0, true}, {29, true}, {30, false}, {59, false}, {60, true}, {89, true}, {90, false}};
    // The cases must run in rising order on the same glow, since a draw toggles at most once and
    // restarts the period from its own time. At tick 30 the clock reads 0.5, so 0 + 0.5 is reached
    // and the glow goes dark; at 59 it is still short of 1.0, and at 60 it lights again.
    for (const auto& c : cases) {
        while (SimClock::Get().GetTicks() < c.tick) SimClock::Get().Tick();
        seen.clear();
        Draw(glow, 0, 0, -10);
        EXPECT_EQ(seen.size(), c.drawn ? 1u : 0u) << "tick " << c.tick;
    }
    SimClock::Get().Pause();
    // These ticks would be worth two seconds on a running clock, enough for the next draw to
    // toggle the dark glow back on.
    for (int i = 0; i < 120; ++i) SimClock::Get().Tick();
    EXPECT_EQ(SimClock::Get().GetTicks(), 90);
    seen.clear();
    Draw(glow, 0, 0, -10);
    EXPECT_TRUE(seen.empty()) << "a paused clock keeps the phase";
    SimClock::Get().Unpause();
}

TEST_F(GlowTest, FadesWithTheAngleOrTheDistance) {
    LightGlow glow;
    glow.m_red = 0x10;
    glow.m_green = 0x20;
    glow.m_blue = 0x30;
    glow.m_alpha = 200;
    glow.m_alpha01 = 200.0f / 255.0f;
    glow.m_fadeOnAngle = true;
    const float away[3] = {0, 0, 1}, towards[3] = {0, 0, -1};
    // Alpha follows the dot product of the eye-to-glow direction, here (0, 0, -1), with the glow's
    // direction. This draw gives -1, clamped to 0; the next gives 1, so 1 x 200 / 255 x 255 = 200.
    // A zero alpha still reaches the hook, because only a sun is dropped for it.
    Draw(glow, 0, 0, -10, away);  // the camera looks at its back
    Draw(glow, 0, 0, -10, towards);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].colour, 0x00102030u);
    EXPECT_EQ(seen[1].colour >> 24, 200u);

    glow.m_fadeOnAngle = false;
    glow.m_distanceFade = true;
    seen.clear();
    // Size grows with distance while alpha falls. The expected values fit a size of distance / 50
    // and a fade of 10 / distance: at 20 that is 0.4 and 0.5, and 127.5 truncates to 0x7F; at 5 it
    // is 0.1, and the fade of 2 is capped at 1.
    Draw(glow, 0, 0, -20);
    Draw(glow, 0, 0, -5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].colour, 0x7F102030u);
    EXPECT_FLOAT_EQ(ScaleOf(seen[0]), 0.4f);
    EXPECT_FLOAT_EQ(seen[0].transform[14], -20.0f);
    EXPECT_EQ(seen[1].colour >> 24, 255u);
    EXPECT_FLOAT_EQ(ScaleOf(seen[1]), 0.1f);
}

// A glow fixed to a body turns its facing with the body and stands in the body's frame.
TEST_F(GlowTest, AnAttachedGlowFollowsItsBody) {
    LightGlow glow;
    glow.m_alpha = 255;
    glow.m_alpha01 = 1.0f;
    glow.m_fadeOnAngle = true;
    glow.m_scale = 2.0f;
    // The translation of (50, 60, 70) is there to be ignored: DrawAttached clears it from its copy
    // of the body matrix and places the quad by the position argument alone.
    const float turned[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 50, 60, 70, 1};  // half a turn about y
    const float p[3] = {0, 0, -10};
    glow.DrawAttached(&director, turned, p, kAhead);  // (0, 0, 1) turned to face the camera
    // With no body the direction stays (0, 0, 1), opposite to the eye-to-glow direction, so the
    // alpha clamps to 0.
    glow.DrawAttached(&director, nullptr, p, kAhead);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].colour >> 24, 255u);
    EXPECT_EQ(seen[1].colour >> 24, 0u);
    EXPECT_FLOAT_EQ(seen[0].transform[14], -10.0f) << "at the given position, not the body's";
    EXPECT_FLOAT_EQ(seen[0].transform[12], 0.0f);
    // The quad's own y (its normal) stood up by the quarter turn, then turned with the body.
    EXPECT_NEAR(seen[0].transform[6], -2.0f, 1e-5f);
}

TEST_F(GlowTest, TheSunKeepsItsOffsetAndUsesItsVisibilityOnce) {
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(Vec3(5, 1, 10));  // (5, 1, -10) in render coordinates
    LightGlow glow;
    glow.m_sun = true;
    glow.m_alpha = 255;
    EXPECT_EQ(gSunVisibility[0], 1.0f);
    // The eye is added to the given offset: (0, 100, -2000) + (5, 1, -10) = (5, 101, -2010). Alpha
    // comes from the visibility, not from m_alpha, and the draw then sets the visibility to 0.
    Draw(glow, 0, 100, -2000);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].transform[12], 5.0f);
    EXPECT_FLOAT_EQ(seen[0].transform[13], 101.0f);
    EXPECT_FLOAT_EQ(seen[0].transform[14], -2010.0f);
    EXPECT_EQ(gSunVisibility[0], 0.0f);
    EXPECT_EQ(seen[0].colour >> 24, 255u);  // the visibility the frame left
    Draw(glow, 0, 100, -2000);
    EXPECT_EQ(seen.size(), 1u) << "nothing measured since: the hidden sun is not drawn";
}

// Far down a road from the world's middle the sun's quad still faces the camera along its
// offset (the quad's normal, the transform's second row), not edge-on as a long thin streak.
TEST_F(GlowTest, TheSunFacesTheCameraFarFromTheWorldsMiddle) {
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(Vec3(40, 1, 3000));
    LightGlow glow;
    glow.m_sun = true;
    glow.m_alpha = 255;
    glow.m_scale = 2.0f;
    Draw(glow, 0, 100, -2000);
    ASSERT_EQ(seen.size(), 1u);
    const float* normal = seen[0].transform + 4;
    const float offset[3] = {0.0f, 100.0f, -2000.0f};
    // A unit normal scaled by 2 and parallel to the offset gives twice the offset's length, about
    // 4005. Any tilt away from the offset makes the product smaller.
    const float dot = normal[0] * offset[0] + normal[1] * offset[1] + normal[2] * offset[2];
    EXPECT_NEAR(dot, 2.0f * std::sqrt(100.0f * 100.0f + 2000.0f * 2000.0f), 1.0f);
}

// Adds a shape bank in memory, from which SunLightGlow takes its texture. The base SetUp comes
// first because the sun needs the running platform.
class SunGlowTest : public GlowTest {
protected:
    void SetUp() override {
        GlowTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::GlowShapeBank("sun0", &bank, &error)) << error;
    }
    datakit::Bytes bank;
};

TEST_F(SunGlowTest, InitPlacesTheSunFarOutAndDrawsWithoutDepthWrites) {
    LevelLocator locator = {};
    locator.position[1] = 3.0f;
    locator.position[2] = 4.0f;
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    SunLightGlow sun;
    // The locator supplies only a direction: (0, 3, 4) has length 5, so 2000 out it becomes (0,
    // 1200, 1600), and z changes sign for render coordinates.
    sun.Init(&locator, bank.data(), 300.0f, colour);
    EXPECT_TRUE(sun.IsInitialised());
    EXPECT_FLOAT_EQ(sun.GetPosition()[1], 1200.0f);
    EXPECT_FLOAT_EQ(sun.GetPosition()[2], -1600.0f);
    // The colour floats are scaled by 255 and truncated, so 0.5 becomes 127.5 and then 0x7F.
    EXPECT_EQ(sun.GetGlow().m_colour, 0xFFFF7F00u);
    EXPECT_NE(sun.GetGlow().m_tar, nullptr);
    // Corners are measured from the centre, so a size of 300 puts them 150 out.
    EXPECT_EQ(sun.GetGlow().m_corners[2][0], 150.0f);
    EXPECT_EQ(sun.GetTexturedState().mAlphaBlendMode, uint32_t(Vexl::ABM_ADD));
    EXPECT_EQ(sun.GetUntexturedState().mAlphaBlendMode, uint32_t(Vexl::ABM_ADD));
    // Unlike the state set by LightGlow_SetAdditiveState, the sun's ignores depth; what covers the
    // sun is accounted for by the measured visibility instead.
    EXPECT_EQ(sun.GetTexturedState().mDepthTestMethod, uint32_t(Vexl::DTM_ALWAYS));

    // Depth writes start enabled, so the recorded calls must show the draw switching them off
    // first and on again last.
    gVexlDisp->SetZWritesEnable(1);
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    sun.Draw(&director, nullptr);
    D3D8Rec::Enable(false);
    std::vector<uint32_t> writes;
    for (const D3D8CallRecord& r : D3D8Rec::Calls())
        if (r.name == "SetRenderState" && !r.args.empty() && r.args[0] == D3DRS_ZWRITEENABLE) writes.push_back(r.args[1]);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes.front(), 0u);
    EXPECT_EQ(writes.back(), 1u);
    EXPECT_EQ(seen.size(), 1u);
    sun.Reset();
    EXPECT_FALSE(sun.IsInitialised());
}

TEST_F(SunGlowTest, ANullLocatorOrAMissingShapeAsserts) {
    const float colour[4] = {1, 1, 1, 1};
    SunLightGlow sun;
    // Cleared before each Init so that the count belongs to that call alone. The assert reports
    // and returns, so Init itself has to cope with the bad argument.
    boxes.clear();
    sun.Init(nullptr, bank.data(), 100.0f, colour);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid SunGlow Locator"), std::string::npos);
    EXPECT_FALSE(sun.IsInitialised());
    LevelLocator locator = {};
    locator.position[2] = 1.0f;
    boxes.clear();
    sun.Init(&locator, nullptr, 100.0f, colour);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("glowShape"), std::string::npos);
    EXPECT_EQ(sun.GetGlow().m_tar, nullptr);
}

// A glow ahead of the camera puts its texture's pixels into the presented frame.
TEST_F(SunGlowTest, AGlowShowsInTheFrame) {
    LevelLocator locator = {};
    locator.position[2] = 1.0f;
    const float colour[4] = {1, 1, 1, 1};
    SunLightGlow sun;
    sun.Init(&locator, bank.data(), 1.0f, colour);
    LightGlow& glow = sun.GetGlow();
    // Init is used here for its texture and corners. As a plain glow it is drawn at the given
    // point and neither needs nor uses up gSunVisibility.
    glow.m_sun = false;
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(Vec3(0, 0, 0));
    cam->SetLookAt(Vec3(0, 0, 10));
    cam->SetUpVector(Vec3(0, 1, 0));
    float view[16];
    cam->GetViewMatrix(view);
    // Ends the fixture's view, because the frames below begin and end their own.
    gVexlView->EndView();
    auto frame = [&](bool withGlow) {
        gVexlDisp->BeginFrame();
        gVexlView->SetViewMatrix(view);
        gVexlView->SetPerspective(60.0f, 1.3333334f, 0.5f, 1000.0f);
        RenderObject_BeginViewWithClearColour(gVexlView, 0xFF000000u);
        gVexlView->ClearViewPort(3);
        if (withGlow) {
            // Submit sets only the texture and the matrix, so the blend state has to be on the
            // drawer beforehand.
            gpVexlSingleDrawTex->SetGeoPrimState(sun.GetTexturedState());
            const float p[3] = {0, 0, -4}, direction[3] = {0, 0, 1};
            glow.Draw(&director, nullptr, p, direction);
        }
        gVexlView->EndView();
        gVexlDisp->EndFrame();
        int lit = 0;
        // Alpha is masked off, since the black clear colour has an alpha of 0xFF and would count
        // as lit.
        for (uint32_t pixel : gVexlD3DDevice->FrontImage()) lit += (pixel & 0xFFFFFF) != 0;
        return lit;
    };
    EXPECT_EQ(frame(false), 0);
    EXPECT_GT(frame(true), 100);
    RenderObject_BeginViewClear(gVexlView);
}

// The sun 2000 out, its glow 1000 across: the glow shines with the share of the sun that nothing
// nearer covers, measured after the scene is drawn. The scene here is its depth alone: nothing
// (the far plane), the sky 2400 out, a wall 1000 out. A sun beyond the view's edge fades out over
// the glow's half size on the screen (here some 214 pixels when 100 beyond the right edge).
TEST_F(SunGlowTest, TheGlowShinesWithTheShareOfTheSunNothingNearerCovers) {
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(Vec3(0, 0, 0));
    cam->SetUpVector(Vec3(0, 1, 0));
    gVexlView->EndView();
    const float colour[4] = {1, 1, 1, 1};
    const struct {
        // The edge of a 60 degree view lies at a slope of tan 30, about 0.577. A slope of 0.7217
        // is 1.25 half-widths out, and the fade leaves 255 x (1 - 100 / 214), about 135; 1.5 is
        // 2.6 half-widths out, beyond the fade.
        float sunRight;  // the sun's locator: (sunRight, 0, 1)
        float lookZ;
        float sceneDistance;  // 0: nothing drawn
        uint32_t alpha, within;
    } cases[] = {{0.0f, 10.0f, 0.0f, 255, 0},       {0.0f, 10.0f, 2400.0f, 255, 0},
                 {0.0f, 10.0f, 1000.0f, 0, 0},      {0.0f, -10.0f, 0.0f, 0, 0},  // behind the camera
                 {0.7217f, 10.0f, 0.0f, 135, 8},    // 100 pixels beyond the edge
                 {0.7217f, 10.0f, 1000.0f, 0, 0},   // the part of the view nearest it covered
                 {1.5f, 10.0f, 0.0f, 0, 0}};        // out of sight
    for (const auto& c : cases) {
        LevelLocator locator = {};
        locator.position[0] = c.sunRight;
        locator.position[2] = 1.0f;
        SunLightGlow sun;
        sun.Init(&locator, bank.data(), 1000.0f, colour);
        cam->SetLookAt(Vec3(0, 0, c.lookZ));
        float view[16];
        cam->GetViewMatrix(view);
        gVexlDisp->BeginFrame();
        gVexlView->SetViewMatrix(view);
        gVexlView->SetPerspective(60.0f, 1.3333334f, 0.5f, 5000.0f);
        float depth = 1.0f;
        if (c.sceneDistance > 0.0f) {
            // Projects a point straight ahead at the scene's distance and uses its z / w as the
            // clear depth, so that the whole view holds the depth of a flat wall there.
            const float at[3] = {0.0f, 0.0f, -c.sceneDistance};
            float clip[4];
            gVexlView->GetProjectionMatrix()->TransformPointsTo4(1, at, clip);
            depth = clip[2] / clip[3];
        }
        gVexlView->SetClearDepth(depth);
        RenderObject_BeginViewWithClearColour(gVexlView, 0xFF000000u);
        gVexlView->ClearViewPort(3);
        seen.clear();
        // Must follow the clear, whose depth it measures, and precede the draw, which uses the
        // value up. Without it every sun after the first would stay hidden.
        sun.MeasureVisibility(&director);
        sun.Draw(&director, nullptr);
        gVexlView->EndView();
        gVexlDisp->EndFrame();
        if (c.alpha == 0) {  // a hidden sun adds nothing and is not drawn
            EXPECT_TRUE(seen.empty()) << c.sunRight << " " << c.lookZ << " " << c.sceneDistance;
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_NEAR(seen[0].colour >> 24, c.alpha, c.within) << c.sunRight << " " << c.lookZ << " " << c.sceneDistance;
    }
    // The clear depth stays with the view, so the far plane is put back before the view that
    // TearDown will end.
    gVexlView->SetClearDepth(1.0f);
    RenderObject_BeginViewClear(gVexlView);
}

}  // namespace special_effects_lightglow_test
