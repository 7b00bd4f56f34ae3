#include "source/game_objects/track/startline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/gouraudarray.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/rendermethod.h"
#include "vexl/viewport.h"

namespace {

int gDraws = 0;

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

}  // namespace
