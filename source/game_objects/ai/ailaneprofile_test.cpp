/*
 * Checks how a lane profile scores the one-metre lanes around a car and turns them into an aim and
 * a speed. A test builds a straight or bent road, then Start puts the fixture's car on it and runs
 * Update, which walks the path ahead. The Observe and AddToLane calls that follow add weights to
 * lanes, and scores accumulate, so an expected value includes what earlier calls left there. Lane
 * 20 is the car's own, and a point x metres to its right falls in lane 20 + x.
 */
#include "source/game_objects/ai/ailaneprofile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/ai_path/aipath.h"
#include "tools/datakit/lib/gobsection.h"
#include "tools/datakit/lib/levelsection.h"

namespace ailaneprofile_test {

// Does no driving of its own: Control leaves the input alone, and the two callbacks store their
// arguments so a test can see what the profile reported to the car.
struct Driver : AI::CarBase {
    int getType() const override { return AI::kRacer; }
    void Control(DriverInput&) override {}
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
    const AI::PathFinder& finder() const { return m_pathFinder; }
    bool onBlocked(AI::Entity*, float distance) override {
        blockedAt = distance;
        return true;
    }
    void onOncoming(AI::Entity*, float a, float b) override {
        oncoming.push_back(a);
        oncoming.push_back(b);
    }
    // Stays at -1 until onBlocked runs, so a real distance can be told from no call.
    float blockedAt = -1.0f;
    std::vector<float> oncoming;
};

const float kPi = 3.14159265f;

// A road along world +z from z 0, 10 m between points, turning by `turn` degrees after `bendAt`
// metres; walls `half` metres either side.
AI::Path* Road(int points, float half = 8.0f, float bendAt = 1e9f, float turn = 0.0f) {
    std::vector<AI::Segment> s(static_cast<size_t>(points));
    float x = 0, z = 0, heading = 0;
    for (int i = 0; i < points; ++i) {
        s[i].x = x;
        s[i].z = z;
        s[i].left = half;
        s[i].right = -half;
        s[i].speed = 60;
        // The heading changes after point i is stored, so the point at bendAt stays on the
        // straight and the step leaving it is the first to turn. The 0.01 absorbs rounding in the
        // summed z.
        if (z >= bendAt - 0.01f) heading = turn * kPi / 180.0f;
        x += 10.0f * std::sin(heading);
        z += 10.0f * std::cos(heading);
    }
    AI::Path* p = new AI::Path;
    p->setSegments(s.data(), points, "road");
    return p;
}

class LaneProfileTest : public aitest::SystemsTest {
protected:
    LaneProfileTest() : SystemsTest("ailaneprofile") {}
    void SetUp() override {
        SystemsTest::SetUp();
        net = aiSystem()->getNetwork(0);
        me = MakeCar(&myCar, 0.0f, 20.0f);
    }
    // A car at world z along the road, driving along it at speed v (m/s).
    Driver* MakeCar(Car_tObj* car, float z, float v, float x = 0.0f) {
        Driver* d = new Driver;  // the entity list owns it
        car->m_body = Newton_Alloc();
        car->SetAIEntity(d);
        d->attachCar(car);
        d->setEnabled(true);
        Newton* b = car->m_body;
        // The body's z runs against the world's: a car at world z 50 is placed at -50, and driving
        // toward +z means a negative linearVel[2]. m_linearVelCh[2] holds the same speed as a
        // positive forward value.
        const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, -1};
        Newton::SetOrientation(b, rows);
        const float at[3] = {x, 0, -z};
        Newton::Setposition(b, at);
        b->linearVel[2] = -v;
        car->m_linearVelCh[2] = v;
        b->halfDim[0] = 1.0f;
        b->halfDim[1] = 0.7f;
        b->halfDim[2] = 2.2f;
        return d;
    }
    // The car is placed on the road before Update, which reads the path through the car's finder.
    // Each call moves the car to the new road, so one test can compare several profiles.
    bool Start(AI::AILaneProfile& p, AI::Path* road, float horizon = 10.0f, float bestWeight = 0.0f) {
        net->addPath(road);
        me->placeOn(net, road, 0);
        const float aim[3] = {0, 0, 40};
        return p.Update(me, horizon, me->finder(), aim, 20.0f, bestWeight);
    }

    AI::AINetwork* net = nullptr;
    Car_tObj myCar;
    Driver* me = nullptr;
};

TEST_F(LaneProfileTest, ACarAtRestHasNoHorizon) {
    // Only the body's velocity is cleared while m_linearVelCh[2] stays at 20, so the refusal has
    // to come from the body's own speed.
    myCar.m_body->linearVel[2] = 0.0f;
    AI::AILaneProfile p;
    EXPECT_FALSE(Start(p, Road(30)));
}

TEST_F(LaneProfileTest, TheHorizonEndsWhereTheRoadTurnsTooFar) {
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30, 8.0f, 30.0f, 50.0f)));
    // The point at 30 m heads 50 degrees away, past an eighth of a turn.
    EXPECT_EQ(p.getHorizonSegment(), 3);
    AI::AILaneProfile straight;
    // Thirty points reach 290 m, so the walk stops at index 20, 200 m out, well before the road
    // ends.
    ASSERT_TRUE(Start(straight, Road(30)));
    EXPECT_EQ(straight.getHorizonSegment(), 20);  // the walk's last offset
}

TEST_F(LaneProfileTest, WallsInOneLaneAreABadSegment) {
    AI::AILaneProfile p;
    // Walls 0.1 m either side of the car fall in the same lane, which leaves no lanes between them
    // to choose from.
    EXPECT_FALSE(Start(p, Road(30, 0.1f)));
}

TEST_F(LaneProfileTest, EqualSidesTakeTheLowLaneAndTheAimStaysAhead) {
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30)));
    // Both lanes lie five from the car with the same weight, so only the tie rule can decide and
    // the lower index has to win.
    p.AddToLane(15, 5.0f);
    p.AddToLane(25, 5.0f);
    float aim[3], speed = 0;
    ASSERT_TRUE(p.GetResult(aim, &speed));
    EXPECT_FLOAT_EQ(aim[0], -5.0f);  // lane 15, five lanes to the car's left
    EXPECT_EQ(speed, 20.0f);
    // A wall of obstacles close ahead never pulls the aim nearer than 22 m.
    Car_tObj other;
    MakeCar(&other, 5.0f, 0.0f);
    AI::AILaneProfile q;
    ASSERT_TRUE(Start(q, Road(30)));
    // All lanes start from the same weight, so the stopped car 5 m ahead is what tells them apart.
    for (int lane = 0; lane < AI::AILP_MAXLANES; ++lane) q.AddToLane(lane, 1.0f);
    ASSERT_TRUE(q.ObserveOncomingCar(other.m_aiEntity, -10.0f, nullptr));
    ASSERT_TRUE(q.GetResult(aim, &speed));
    EXPECT_LE(aim[2], -22.0f + 1e-3f);
}

TEST_F(LaneProfileTest, AnOncomingCarWeighsByItsTimeToMeet) {
    Car_tObj other;
    MakeCar(&other, 50.0f, -5.0f);  // 50 m ahead, closing at 25 m/s
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30)));
    ASSERT_TRUE(p.ObserveOncomingCar(other.m_aiEntity, -10.0f, me));
    // Closing at 20 + 5 = 25 m/s over 50 m leaves 2 s; against the 10 s horizon the weight becomes
    // -10 * (1 - 2 / 10) = -8.
    EXPECT_FLOAT_EQ(p.getScore(20), -8.0f);
    EXPECT_LE(p.getFreeTime(20), 2.0f);
    EXPECT_FLOAT_EQ(p.getFreeDistance(20), 50.0f);
    EXPECT_FLOAT_EQ(p.getClosingSpeed(20), 25.0f);
    EXPECT_FLOAT_EQ(p.getScore(0), 0.0f);  // far outside its lanes
    // The closing speed arrives first, then the distance.
    EXPECT_EQ(me->oncoming, (std::vector<float>{25.0f, 50.0f}));
}

TEST_F(LaneProfileTest, FollowingSideAndBehind) {
    Car_tObj ahead, behind;
    MakeCar(&ahead, 6.0f, 15.0f);
    MakeCar(&behind, -30.0f, 20.0f);
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30)));
    EXPECT_FALSE(p.ObserveFollowingCar(ahead.m_aiEntity, 0.0f, 3.0f, me));
    ASSERT_TRUE(p.ObserveFollowingCar(ahead.m_aiEntity, -2.0f, 3.0f, me));
    // The distance runs between centres: 6 m, not the 1.6 m left between two cars with half
    // lengths of 2.2 m.
    EXPECT_FLOAT_EQ(me->blockedAt, 6.0f);
    EXPECT_FLOAT_EQ(p.getWantedSpeed(), 0.95f * 15.0f);
    EXPECT_FLOAT_EQ(p.getScore(20), -2.0f);
    // A spike strip (any entity) behind the car changes nothing.
    EXPECT_FALSE(p.ObserveSpikestrip(behind.m_aiEntity, -45.0f));
    EXPECT_FLOAT_EQ(p.getScore(20), -2.0f);
    EXPECT_FALSE(p.ObserveSideCar(behind.m_aiEntity, -1.0f, 3.0f, 3.0f));
    // The car is 30 m back at the same speed, so the last argument decides: 30 is inside a range
    // of 40 but outside 10.
    EXPECT_TRUE(p.ObserveCarBehind(behind.m_aiEntity, -1.0f, 5.0f, 40.0f));
    EXPECT_FALSE(p.ObserveCarBehind(behind.m_aiEntity, -1.0f, 5.0f, 10.0f));
}

TEST_F(LaneProfileTest, WallsRoadEdgesAndDriveSide) {
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30, 8.0f)));
    ASSERT_TRUE(p.ObserveWalls(-1.0f));
    // Walls 8 m either side: lanes 12 and 28, growing outward.
    EXPECT_FLOAT_EQ(p.getScore(12), -1.0f);
    EXPECT_FLOAT_EQ(p.getScore(11), -1.05f);
    EXPECT_FLOAT_EQ(p.getScore(28), -1.0f);
    EXPECT_FLOAT_EQ(p.getScore(20), 0.0f);
    ASSERT_TRUE(p.ObserveRoadEdges(-1.0f));
    // Edge weights begin one lane inside the wall and halve with each lane inward. They have run
    // out by lane 19, which must still be 0 further down.
    EXPECT_FLOAT_EQ(p.getScore(13), -1.0f);
    EXPECT_FLOAT_EQ(p.getScore(14), -0.5f);
    EXPECT_FLOAT_EQ(p.getScore(15), -0.25f);
    p.ObserveDriveSide(1, 2.0f);
    EXPECT_FLOAT_EQ(p.getScore(20), 2.0f);
    EXPECT_FLOAT_EQ(p.getScore(19), 0.0f);
}

// Static objects of the level on the road ahead weigh their lanes, widened by 3, by distance; one
// over the racing line, one off the road and one behind are left out.
TEST_F(LaneProfileTest, StaticObjectsOnTheRoadAhead) {
    // Wall scores taken before the level is loaded, so that comparing with them isolates what the
    // objects add.
    AI::AILaneProfile before;
    ASSERT_TRUE(Start(before, Road(30, 8.0f)));
    ASSERT_TRUE(before.ObserveWalls(-1.0f));

    auto box = [](float x0, float z0, float x1, float z1) {
        datakit::LevelStaticObjectRec r;
        const float c[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
        for (int i = 0; i < 4; ++i) r.corners[i][0] = c[i][0], r.corners[i][1] = c[i][1];
        return r;
    };
    datakit::LevelSection level;
    // Simulation frame: the road runs toward -z.
    level.staticObjects = {box(4, -60, 6, -64), box(-1, -80, 1, -84), box(20, -60, 22, -64), box(4, 20, 6, 24)};
    datakit::GobSection gob;
    gob.tail = datakit::WriteLevelSection(level);
    const std::string path = Fs_MapPath(BWorld_GetLevelDataPath("level.dat"));
    Fs_MakeDirs(path.substr(0, path.rfind('/')));
    const datakit::Bytes bytes = datakit::WriteGobSection(gob);
    // The temporary stream closes at the end of this statement, so the file is complete before
    // LevelInit reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    levelManager()->LevelInit();
    StaticRefs_Reset();
    ASSERT_EQ(levelManager()->GetNumStaticObjects(), 4);

    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30, 8.0f)));
    ASSERT_TRUE(p.ObserveWalls(-1.0f));
    // None of the boxes weighs on lane 20, so its free distance is the full horizon.
    const float horizon = p.getFreeDistance(20);
    ASSERT_GT(horizon, 62.0f);
    // The box spans 60 to 64 m, so its centre is 62 m away. The weight fades linearly to zero at
    // the horizon: with one of 200 m it would be -(1 - 0.31) = -0.69.
    const float w = (1.0f - 62.0f / horizon) * -1.0f;
    // x 4 to 6 covers lanes 24 to 26, and widening by 3 gives 21 to 29. The loop stops at 27
    // because the wall's own weight starts at 28.
    for (int lane = 21; lane <= 27; ++lane) {
        EXPECT_FLOAT_EQ(p.getScore(lane), w) << lane;
        EXPECT_FLOAT_EQ(p.getFreeDistance(lane), 62.0f) << lane;
    }
    EXPECT_FLOAT_EQ(p.getScore(29), before.getScore(29) + w);  // the wall's weight and the object's
    for (int lane : {12, 19, 20, 30, 35}) EXPECT_FLOAT_EQ(p.getScore(lane), before.getScore(lane)) << lane;
    levelManager()->LevelDeInit();
    StaticRefs_Reset();
}

TEST_F(LaneProfileTest, AddToLaneOutsideTheLanesChangesNothing) {
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30)));
    p.AddToLane(40, 3.0f);
    p.AddToLane(-1, 3.0f);
    // The assert is recorded without ending the test, so the loop below can check that neither
    // call wrote to a lane.
    EXPECT_TRUE(Asserted("Invalid lane index"));
    for (int lane = 0; lane < AI::AILP_MAXLANES; ++lane) EXPECT_EQ(p.getScore(lane), 0.0f);
}

TEST_F(LaneProfileTest, PointsWithoutANumberOrFarOffStayInTheLanes) {
    AI::AILaneProfile p;
    ASSERT_TRUE(Start(p, Road(30)));
    // Converting NaN or a value as large as 1e30 to int is undefined in C++, so LaneOf has to
    // settle these cases before any cast.
    const float nan[3] = {std::nanf(""), 0, 10};
    EXPECT_EQ(p.LaneOf(nan), int(AI::AILaneProfile::kCarLane));
    const float left[3] = {-1e30f, 0, 10}, right[3] = {1e30f, 0, 10};
    const int a = p.LaneOf(left), b = p.LaneOf(right);
    EXPECT_EQ(std::min(a, b), 0);
    EXPECT_EQ(std::max(a, b), AI::AILP_MAXLANES - 1);
}

TEST(LocationTest, WithoutALocator) {
    AI::Location location;
    const float at[3] = {1, 2, 3};
    location.set(2, at);
    // The index follows the latest call even with a null position, and nothing of the earlier (1,
    // 2, 3) may remain.
    location.set(4, nullptr);
    EXPECT_EQ(location.getIndex(), 4);
    EXPECT_EQ(location.getSlice(), -1);
    EXPECT_EQ(location.getLocator(), nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(location.getPosition()[k], 0.0f);
}

}  // namespace ailaneprofile_test
