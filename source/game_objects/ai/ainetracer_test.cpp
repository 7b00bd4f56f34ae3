#include "source/game_objects/ai/ainetracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/ai_path/aipath.h"

namespace ainetracer_test {

struct Remote : AI::NetRacer {
    Remote() : NetRacer(nullptr) {}
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
    void forceControlState(int state) { m_controlState = state; }
};

class NetRacerTest : public aitest::SystemsTest {
protected:
    NetRacerTest() : SystemsTest("netracer") {}
    void SetUp() override {
        SystemsTest::SetUp();
        car.m_body = Newton_Alloc();
        rp = new Remote;
        car.SetAIEntity(rp);
        rp->attachCar(&car);
        rp->setEnabled(true);
        const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, -1};  // facing the world's +z
        Newton::SetOrientation(car.m_body, rows);
        car.m_body->active = 1;
        net = aiSystem()->getNetwork(0);
        road = aitest::StraightRoad(40);
        net->addPath(road);
        // 50 m along the road (the body's z is the world's negated).
        const float at[3] = {0, 0, -50};
        Newton::Setposition(car.m_body, at);
        rp->placeOn(net, road, 5);
    }
    // The positioner's view of the remote car, in body coordinates (z toward the world's -z).
    void remote(int state, float errorZ, float velocityZ) {
        CarNetStateQueue& q = car.GetNetQueue();
        q.SetPosState(uint16_t(state));
        q.SetPosVector(0, 0, errorZ);
        float* v = const_cast<float*>(q.GetCurrentVelocity());
        v[0] = v[1] = 0;
        v[2] = velocityZ;
    }
    Car_tObj car;
    Remote* rp = nullptr;
    AI::AINetwork* net = nullptr;
    AI::Path* road = nullptr;
};

TEST_F(NetRacerTest, AlongPathFollowsTheTravelDirection) {
    const float ahead[3] = {0, 0, -4};  // 4 m toward the world's +z
    EXPECT_FLOAT_EQ(rp->alongPath(ahead), 4.0f);
    Remote* loose = new Remote;
    EXPECT_FLOAT_EQ(loose->alongPath(ahead), 1.0f);  // no path
    EXPECT_FALSE(rp->isChaseable());
}

TEST_F(NetRacerTest, GuideLooksAheadByTheErrorAndKeepsUpWithTheRemote) {
    remote(POS_STATE_GUIDE, -10.0f, -20.0f);  // predicted 10 m ahead, remote at 20 m/s forwards
    DriverInput c;
    rp->Control(c);
    float expected[3], speed;
    const AI::Segment* segment;
    AI::SegmentFrame frame;
    ASSERT_TRUE(rp->GetPathFinder().targetAhead(expected, &speed, &segment, &frame, 10.0f, rp->getPosition(), false));
    EXPECT_FLOAT_EQ(rp->getSteerTarget()[2], expected[2]);  // 10 m ahead, forwards
    EXPECT_GT(rp->getSteerTarget()[2], 50.0f);
    EXPECT_GE(rp->getGuideSpeed(), 20.0f);
    EXPECT_GT(c.gas, 0);
}

// Both cars roll back along the road. When the local copy has passed the predicted point in its
// direction of motion it eases off to a quarter of the remote's speed; when it still trails the
// point it keeps up with the remote.
TEST_F(NetRacerTest, GuideOvershootWhileReversingSlowsToAQuarter) {
    const struct {
        float errorZ;
        bool overshot;
    } cases[] = {{-10.0f, true}, {10.0f, false}};
    for (const auto& c : cases) {
        car.m_body->linearVel[2] = 5.0f;  // rolling back along the road
        remote(POS_STATE_GUIDE, c.errorZ, 20.0f);
        DriverInput controls;
        rp->Control(controls);
        if (c.overshot)
            EXPECT_LE(rp->getGuideSpeed(), 20.0f / 4.0f);
        else
            EXPECT_GE(rp->getGuideSpeed(), 20.0f);
    }
}

TEST_F(NetRacerTest, GuideEasesSmallAimChanges) {
    car.m_linearVelCh[2] = 10.0f;  // r = 20 m
    remote(POS_STATE_GUIDE, -10.0f, -20.0f);
    DriverInput first;
    rp->Control(first);
    float aim[3];
    for (int k = 0; k < 3; ++k) aim[k] = rp->getSteerTarget()[k];
    const struct {
        float away;
        float expectedX;  // of the steering target
    } cases[] = {{5.0f, 5.0f - 20.0f / 30.0f}, {25.0f, 0.0f}};
    for (const auto& c : cases) {
        const float last[3] = {aim[0] + c.away, aim[1], aim[2]};
        rp->setSteerTarget(last);
        DriverInput controls;
        rp->Control(controls);
        EXPECT_NEAR(rp->getSteerTarget()[0], aim[0] + c.expectedX, 1e-3f) << c.away;
        EXPECT_NEAR(rp->getSteerTarget()[2], aim[2], 1e-3f) << c.away;
    }
}

TEST_F(NetRacerTest, DroneRacesAndOtherStatesLeaveTheControlsEmpty) {
    rp->forceControlState(AI::AIRacer::kRacerStateOut);
    remote(POS_STATE_DRONE, -10.0f, -20.0f);
    DriverInput drone;
    rp->Control(drone);
    EXPECT_EQ(rp->getControlState(), AI::AIRacer::kRacerStateStart);  // chosen as a racer does
    // In the positioner's own states the body is moved for the car.
    for (int state : {int(POS_STATE_NULL), int(POS_STATE_WARP), int(POS_STATE_INTERPOLATE), int(POS_STATE_SIMULATE)}) {
        remote(state, -10.0f, -20.0f);
        DriverInput c;
        rp->Control(c);
        EXPECT_EQ(c.gas | c.brake | c.steer, 0) << state;
    }
}

TEST_F(NetRacerTest, CatchupWarpsBackOnlyWhileWatched) {
    SSCameraDirector director;
    SSCameraDirector* saved = gCameraDirectors[0];
    gCameraDirectors[0] = &director;
    for (bool watched : {false, true}) {
        director.SetCar(watched ? &car : nullptr);
        const float at[3] = {0, 0, -50};
        Newton::Setposition(car.m_body, at);
        car.m_body->active = 1;
        remote(POS_STATE_CATCHUP, 20.0f, 0.0f);  // the remote car is 20 m back
        DriverInput c;
        rp->Control(c);
        EXPECT_EQ(c.gas, 0) << watched;
        EXPECT_EQ(car.GetNetQueue().GetPosState(), watched ? POS_STATE_WARP : POS_STATE_CATCHUP) << watched;
        // Outside the streamed compartment the warp moves at most 1 m per axis.
        EXPECT_FLOAT_EQ(car.m_body->position[2], watched ? -49.0f : -50.0f) << watched;
        EXPECT_EQ(car.m_body->active != 0, !watched) << watched;
    }
    gCameraDirectors[0] = saved;
}

// Peer data that is not finite never reaches the controls or the body.
TEST_F(NetRacerTest, NonFiniteRemoteDataIsIgnored) {
    SSCameraDirector director;
    SSCameraDirector* saved = gCameraDirectors[0];
    gCameraDirectors[0] = &director;
    director.SetCar(&car);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int state;
        float error, velocity;
    } cases[] = {{POS_STATE_GUIDE, nan, -20}, {POS_STATE_GUIDE, -10, inf}, {POS_STATE_CATCHUP, nan, 0},
                 {POS_STATE_CATCHUP, inf, 0}, {POS_STATE_CATCHUP, 20, nan}};
    for (const auto& c : cases) {
        const float at[3] = {0, 0, -50};
        Newton::Setposition(car.m_body, at);
        remote(c.state, c.error, c.velocity);
        DriverInput controls;
        rp->Control(controls);
        EXPECT_EQ(controls.gas | controls.brake | controls.steer, 0) << c.state;
        EXPECT_FLOAT_EQ(car.m_body->position[2], -50.0f) << c.state;
        EXPECT_EQ(car.GetNetQueue().GetPosState(), c.state);
    }
    gCameraDirectors[0] = saved;
}

}  // namespace ainetracer_test
