#include "source/game_objects/track/startline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/track/lightglow.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/gouraudarray.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/datakit/lib/trackmodel.h"
#include "vexl/rendermethod.h"
#include "vexl/viewport.h"

namespace startline_test {

int gDraws = 0;
const float kIdentity16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class StartLineTest : public leveltest::LevelTest {
protected:
    StartLineTest() { folder = "startlinetest"; }
    void SetUp() override {
        LevelTest::SetUp();
        ASSERT_NE(gVexlDev, nullptr);
        world = std::make_unique<worldtest::TestWorld>();  // the world from here on
        gDraws = 0;
        Vexl::RenderMethod::SetDrawObserver([](Vexl::RenderMethod*, void*) { ++gDraws; });
    }
    void TearDown() override {
        Vexl::RenderMethod::SetDrawObserver(nullptr);
        startLine()->LevelDeInit();
        levelManager()->LevelDeInit();
        world.reset();
        LevelTest::TearDown();
    }
    // One start-line locator at the origin, pointing along x.
    void WriteStartLine() {
        datakit::LevelSection level;
        datakit::LevelLocatorRec line;
        line.position[1] = 0.5f;
        level.locators[5].push_back(line);
        WriteLevelDat(datakit::GobSection(), level);
        levelManager()->LevelInit();
    }
    // A road across x from -half to half.
    void Road(float half) { world->SetGround({worldtest::Quad(-half, -10, half, 10, 0.0f)}); }
    std::unique_ptr<worldtest::TestWorld> world;
};

// Ten probe points on ground each way, the position included: extents of 15, width 30, and
// (30 - 4) / 1.5 = 17 cells of 12 vertices.
TEST_F(StartLineTest, AStripMeasuresTheRoadUnderItsLocator) {
    Road(14.0f);
    WriteStartLine();
    startLine()->LevelInit();
    StartLineGlow* glow = startLine()->GetList();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->GetNext(), nullptr);
    GouraudArray* array = glow->GetTriangleArray();
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetVertexCount(), 17u * 12u);
    float p[3];
    uint8_t colour[4];
    array->GetVertex(0, p, colour);  // p0 of cell 0: the backward extent + 2, across by 1.5
    EXPECT_FLOAT_EQ(p[0], -13.0f);
    EXPECT_FLOAT_EQ(p[1], 0.04f);
    EXPECT_FLOAT_EQ(p[2], -1.5f);
    EXPECT_EQ(colour[3], 159) << "an even cell starts near black";
    array->GetVertex(6, p, colour);
    EXPECT_EQ(colour[3], 79);
    array->GetVertex(12, p, colour);
    EXPECT_EQ(colour[3], 79) << "an odd cell starts white";
    EXPECT_FLOAT_EQ(p[0], -11.5f);
    array->GetVertex(12 * 16 + 2, p, colour);  // p2 of the last cell
    EXPECT_FLOAT_EQ(p[0], -13.0f + 17 * 1.5f);
}

TEST_F(StartLineTest, ANarrowRoadWaitsForTheNextUpdate) {
    Road(1.0f);  // one point each way: 3.0 wide
    WriteStartLine();
    startLine()->LevelInit();
    ASSERT_NE(startLine()->GetList(), nullptr);
    EXPECT_EQ(startLine()->GetList()->GetTriangleArray(), nullptr);
    startLine()->Update();
    EXPECT_EQ(startLine()->GetList()->GetTriangleArray(), nullptr);
    world->Clear();
    Road(6.5f);
    startLine()->Update();
    ASSERT_NE(startLine()->GetList()->GetTriangleArray(), nullptr);
    EXPECT_EQ(startLine()->GetList()->GetTriangleArray()->GetVertexCount(), 12u * 7u);  // (15 - 4) / 1.5
}

TEST_F(StartLineTest, StripsFartherThan300AreNotDrawn) {
    Road(14.0f);
    WriteStartLine();
    startLine()->LevelInit();
    RenderObject_BeginViewClear(gVexlView);
    const float near[3] = {0, 0.5f, 299.0f}, far[3] = {0, 0.5f, 301.0f};
    startLine()->GetList()->Draw(far);
    EXPECT_EQ(gDraws, 0);
    startLine()->GetList()->Draw(near);
    EXPECT_EQ(gDraws, 1);
    gVexlView->EndView();
    gVexlCurViewPort = nullptr;
}

// The strip over the road and a lamp beside it, seen from behind the line: both the white and
// the near-black cells and the lamp's glow reach the presented frame.
TEST_F(StartLineTest, TheStripAndALampShowInTheFrame) {
    Road(14.0f);
    WriteStartLine();
    startLine()->LevelInit();
    ASSERT_NE(startLine()->GetList()->GetTriangleArray(), nullptr);
    // A lamp of 4 units: its glow texture fades from the middle outwards, so a small one would
    // leave only a few bright pixels.
    datakit::LightGlowInstanceRec instance;
    instance.size = 4.0f;
    datakit::Bytes shapes, file = datakit::WriteLightGlowData({instance}, {{{-3.0f, 2.0f, -6.0f}, 0}});
    std::string error;
    ASSERT_TRUE(datakit::GlowShapeBank("glow", &shapes, &error)) << error;
    const LightGlowData data = LightGlowData::FromFile(file.data(), uint32_t(file.size()));
    TrackLightGlow lamps;
    lamps.Load(&data, shapes.data());

    SSCameraDirector director;
    director.CreateFrontEndCamera();
    director.PushCamera(kCamFrontEnd);
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    cam->SetPosition(Vec3(0, 4, -10));
    cam->SetLookAt(Vec3(0, 0, 2));
    cam->SetUpVector(Vec3(0, 1, 0));
    float view[16];
    cam->GetViewMatrix(view);
    SSCameraDirector* saved = gCameraDirectors[0];
    gCameraDirectors[0] = &director;
    gVexlDisp->BeginFrame();
    gVexlView->SetViewMatrix(view);
    gVexlView->SetPerspective(60.0f, 1.3333334f, 0.5f, 1000.0f);
    RenderObject_BeginViewWithClearColour(gVexlView, 0xFF0000FFu);
    gVexlView->ClearViewPort(3);
    startLine()->Draw(&director);
    lamps.Draw(kIdentity16);
    gVexlView->EndView();
    gVexlCurViewPort = nullptr;
    gVexlDisp->EndFrame();
    gCameraDirectors[0] = saved;
    int white = 0, dark = 0, lamp = 0, faint = 0;
    for (uint32_t pixel : gVexlD3DDevice->FrontImage()) {
        const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
        if (r > 60 && r < 120 && b > 200) ++white;  // 79 / 255 white over the blue
        if (b < 200 && r < 40) ++dark;              // 159 / 255 near black over it
        if (r > 110 && g > 110) ++lamp;             // the glow's middle added over the blue
        if (r > 10 && r < 60 && g == r && b == 255) ++faint;  // its edge fading into the blue
    }
    EXPECT_GT(white, 100);
    EXPECT_GT(dark, 100);
    EXPECT_GT(lamp, 10);
    EXPECT_GT(faint, 10) << "the glow's texture fades it out";
}

}  // namespace startline_test
