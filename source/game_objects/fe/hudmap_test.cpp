#include "source/game_objects/fe/hudmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/render_util/gouraudarray.h"

namespace hudmap_test {

class HudMapTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        MakeView();
        network = aiSystem()->getNetwork(0);
        network->clear();
    }
    void TearDown() override {
        network->clear();
        car.m_body = nullptr;
        HudTest::TearDown();
    }
    // A straight road of n points from (x0, z0) to (x1, z1), 10 units wide.
    void Road(float x0, float z0, float x1, float z1, int n, int difficulty) {
        std::vector<AI::Segment> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            s[i].x = x0 + (x1 - x0) * float(i) / float(n - 1);
            s[i].z = z0 + (z1 - z0) * float(i) / float(n - 1);
            s[i].left = 5;
            s[i].right = -5;
        }
        auto* path = new AI::Path;
        path->setSegments(s.data(), n, "road", difficulty);
        network->addPath(path);
    }
    AI::AINetwork* network = nullptr;
};

TEST_F(HudMapTest, TheStripHoldsTheEasyPathsAndABoxAroundTheOrigin) {
    Road(100, 200, 300, 200, 5, 0);
    Road(300, 200, 300, 260, 4, 1);
    Road(100, 260, 300, 260, 9, 2);  // left out
    auto* map = new HudMap(view);
    map->BuildMesh();
    ASSERT_NE(map->GetMesh(), nullptr);
    EXPECT_EQ(map->GetVertexCount(), 6 * 4 + 6 * 3);
    float position[3];
    uint8_t colour[4];
    map->GetMesh()->GetVertex(0, position, colour);
    EXPECT_EQ(colour[0], 0xC0);
    EXPECT_EQ(colour[3], 0xFF);
    float hx, hz, cx, cz;
    map->GetTrackBox(&hx, &hz, &cx, &cz);
    // The strip's corners run over x 0..305 and z 0..260 (the roads are 10 wide): the origin is
    // in the box too.
    EXPECT_FLOAT_EQ(hx, 152.5f);
    EXPECT_FLOAT_EQ(hz, 130.0f);
    EXPECT_FLOAT_EQ(cx, 152.5f);
    EXPECT_FLOAT_EQ(map->GetHeading(), 0.0f) << "wider than tall";
}

TEST_F(HudMapTest, ATallTrackStartsAQuarterTurnRoundAndAnEmptyOneBuildsNothing) {
    auto* empty = new HudMap(view);
    empty->BuildMesh();
    EXPECT_EQ(empty->GetMesh(), nullptr);
    Road(10, 0, 10, 500, 6, 0);
    auto* map = new HudMap(view);
    map->BuildMesh();
    EXPECT_FLOAT_EQ(map->GetHeading(), 0.25f);
}

// Twice the signed area of the triangle (a, b, c) on the map plane.
float Cross(const float* a, const float* b, const float* c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool Inside(const float* p, const float* a, const float* b, const float* c) {
    const float d0 = Cross(a, b, p), d1 = Cross(b, c, p), d2 = Cross(c, a, p);
    return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// A straight road runs along z at x = 0 like the demo road: its box takes the width from the
// edges and at least the least extent, so the strip lies on the map, and each segment's two
// triangles cover its whole quad, the right edge's half included.
TEST_F(HudMapTest, AStraightRoadFillsItsStripOnTheMap) {
    Road(0, 0, 0, 1000, 6, 0);
    auto* map = new HudMap(view);
    map->BuildMesh();
    ASSERT_NE(map->GetMesh(), nullptr);
    float hx, hz, cx, cz;
    map->GetTrackBox(&hx, &hz, &cx, &cz);
    EXPECT_FLOAT_EQ(hx, HudMap::kLeastHalfExtent);
    EXPECT_FLOAT_EQ(hz, 500.0f);
    std::vector<std::array<float, 3>> v(size_t(map->GetVertexCount()));
    for (size_t i = 0; i < v.size(); ++i) {
        uint8_t colour[4];
        map->GetMesh()->GetVertex(uint32_t(i), v[i].data(), colour);
        EXPECT_LE(std::fabs(v[i][0]), 1.0f) << i;
        EXPECT_LE(std::fabs(v[i][1]), 1.0f) << i;
    }
    // Halfway along every segment, near the left and near the right edge.
    const AI::Path* path = network->getPath(0);
    for (int segment = 0; segment + 1 < path->GetNumSegments(); ++segment) {
        AI::SegmentFrame a, b;
        path->GetFrame(segment, &a);
        path->GetFrame(segment + 1, &b);
        for (float towardsRight : {0.1f, 0.9f}) {
            float world[3], p[3];
            for (int k = 0; k < 3; ++k) {
                const float left = (a.position[k] + a.leftOffset[k] + b.position[k] + b.leftOffset[k]) / 2.0f;
                const float right = (a.position[k] + a.rightOffset[k] + b.position[k] + b.rightOffset[k]) / 2.0f;
                world[k] = left + (right - left) * towardsRight;
            }
            map->Project(world, p);
            const size_t t = size_t(segment) * 6;
            EXPECT_TRUE(Inside(p, v[t].data(), v[t + 1].data(), v[t + 2].data()) ||
                        Inside(p, v[t + 3].data(), v[t + 4].data(), v[t + 5].data()))
                << "segment " << segment << " at " << towardsRight;
        }
    }
}

// The lap line keeps its 16-unit squares on a track a kilometre and more across; on a small
// one its eight squares span a quarter of the box's smaller half, and do not cover the map.
TEST_F(HudMapTest, LapLinesShrinkWithASmallTrack) {
    auto* large = new HudMap(view);
    EXPECT_FLOAT_EQ(large->LapSquareSide(), 16.0f) << "no box yet";
    Road(-600, 0, 600, 0, 5, 0);
    Road(-600, 0, -600, 1200, 6, 0);
    large->BuildMesh();
    EXPECT_FLOAT_EQ(large->LapSquareSide(), 16.0f);
    network->clear();
    Road(0, 0, 0, 1000, 6, 0);
    auto* small = new HudMap(view);
    small->BuildMesh();
    EXPECT_FLOAT_EQ(small->LapSquareSide(), HudMap::kLeastHalfExtent / 32.0f);
}

TEST_F(HudMapTest, TheLayoutsZoomNeverTakesEffect) {
    auto* map = new HudMap(view);
    EXPECT_FLOAT_EQ(HudMap::GetZoom(), 1.0f);
    map->LoadMembers(nullptr);
    EXPECT_FLOAT_EQ(HudMap::GetZoom(), 3.0f);
}

TEST_F(HudMapTest, TheHeadingSnapsOnBigTurnsAndFollowsSmallOnesAtHalfATurnASecond) {
    Road(-100, 0, 100, 0, 5, 0);
    Road(-100, 0, -100, 50, 3, 0);
    auto* map = new HudMap(view);
    map->BuildMesh();
    Newton* body = Newton_Alloc();
    car.m_body = body;
    // Forward row (2) pointing along -z in the simulation: heading 0.
    auto face = [&](float x, float z) {
        for (float& v : body->orientMat) v = 0.0f;
        body->orientMat[0] = 1.0f;
        body->orientMat[4] = 1.0f;
        body->orientMat[2] = x;
        body->orientMat[8] = z;
    };
    face(0.0f, -1.0f);
    map->Update(0.1f, false);
    EXPECT_NEAR(map->GetHeading(), 0.0f, 1e-6f);
    face(1.0f, 0.0f);  // a quarter turn: more than the snap limit? exactly 0.25, so it follows
    map->Update(0.1f, true);
    EXPECT_GT(map->GetHeading(), 0.0f);
    EXPECT_LT(map->GetHeading(), 0.25f);
    face(-1.0f, 0.0f);  // half a turn away: snaps
    map->Update(0.1f, true);
    EXPECT_NEAR(map->GetHeading(), -0.25f, 1e-6f);
    // Becoming visible snaps too; without tracking the map stays unturned.
    face(1.0f, 0.0f);
    map->Update(0.1f, false);
    EXPECT_NEAR(map->GetHeading(), 0.25f, 1e-6f);
    map->mHMStyle = 0;
    map->Update(0.1f, true);
    EXPECT_EQ(map->GetHeading(), 0.0f);
}

struct Cop : AI::AICop {
    Cop() : AICop(nullptr) {}
    void update() override {}
};

struct Perp : AI::AIPerp {
    Perp() : AIPerp(nullptr) {}
};

// The chase link alone, without the perp's draw of its evade chance.
void Join(AI::Entity* entity, AI::Chase* chase) { entity->asChaser()->AI::Chaser::join(chase); }

TEST_F(HudMapTest, IconColoursFollowTheChaseAndBlinkOnAThirtyTickPeriod) {
    AI::ScopedEntityList own;
    Car_tObj perpCar, copCar, plain;
    Perp perp;
    Cop cop;
    aitest::IdleDriver other;
    perpCar.SetAIEntity(&perp);
    copCar.SetAIEntity(&cop);
    AI::Chase chase;
    struct Case {
        const char* name;
        const Car_tObj* car;
        std::function<void()> set;
        uint32_t atTick0, atTick15;
    };
    const Case cases[] = {
        {"no driver", &plain, [] {}, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"parked perp", &perpCar, [] {}, 0xFFFF0000u, 0u},
        {"active perp", &perpCar, [&] {
             perp.setEnabled(true);
             perp.setDriveState(AI::CarBase::kNormal);
         }, 0xFF00FF00u, 0xFF00FF00u},
        {"chased perp", &perpCar, [&] { Join(&perp, &chase); }, 0xFFFF0000u, 0xFFFF0000u},
        {"cop after a racer nobody chases", &copCar, [&] { cop.assignTarget(&other); }, 0xFF00009Fu, 0xFF00009Fu},
        {"cop in the chase", &copCar, [&] { Join(&other, &chase); }, 0xFF0000FFu, 0xFFFF0000u},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(HudMap::IconColour(c.car, 30 * 7 + 14), c.atTick0) << c.name;
        EXPECT_EQ(HudMap::IconColour(c.car, 30 * 7 + 15), c.atTick15) << c.name;
    }
}

TEST_F(HudMapTest, ACopShowsOnlyWhileItChasesWithALocalPlayer) {
    AI::ScopedEntityList own;
    Cop cop;
    aitest::IdleDriver other;
    AI::Chase mine, theirs;
    EXPECT_FALSE(HudMap::CopChasesLocalPlayer(&cop)) << "no target";
    cop.assignTarget(&other);
    Join(&other, &theirs);
    EXPECT_FALSE(HudMap::CopChasesLocalPlayer(&cop)) << "another racer's chase";
    cop.assignTarget(&driver);
    EXPECT_FALSE(HudMap::CopChasesLocalPlayer(&cop)) << "the player is not chased yet";
    Join(&driver, &mine);
    EXPECT_TRUE(HudMap::CopChasesLocalPlayer(&cop));
    driver.AI::Chaser::leave(&mine);
}

TEST_F(HudMapTest, IconsKeepTheirPixelSizeAtAnyZoomAndStayUpright) {
    auto* map = new HudMap(view);
    map->SetBounds(GRect(0, 0, 160, 160));
    const float at[3] = {0.0f, 0.0f, 0.0f};
    float corners[4][3];
    for (float zoom : {3.0f, 7.5f}) {
        HudMap::SetView(zoom, 0.0f, 0.0f);
        map->IconCorners(at, 16.0f, corners);
        const float dx = corners[2][0] - corners[0][0], dy = corners[2][1] - corners[0][1];
        // The diagonal spans the shape's width on the screen.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy) * zoom * 160.0f, 16.0f, 1e-3f) << zoom;
    }
    // Unturned, the first corner lies up and right of the car; with the map turned a quarter
    // turn the icon's corners turn a quarter turn back, so the icon stays upright on screen.
    map->IconCorners(at, 16.0f, corners);
    const float first[2] = {corners[0][0], corners[0][1]};
    EXPECT_GT(first[0], 0.0f);
    EXPECT_NEAR(first[1], first[0], 1e-6f);
    Road(-100, 0, 100, 0, 5, 0);
    Road(-100, 0, -100, 500, 6, 0);  // taller than wide: a quarter turn
    map->BuildMesh();
    ASSERT_FLOAT_EQ(map->GetHeading(), 0.25f);
    float centre[3];
    map->Project(at, centre);
    map->IconCorners(at, 16.0f, corners);
    EXPECT_NEAR(corners[0][0] - centre[0], first[1], 1e-5f);
    EXPECT_NEAR(corners[0][1] - centre[1], -first[0], 1e-5f);
}

}  // namespace hudmap_test
