#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/surface.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"

namespace aicardriving_test {

struct Driver : AI::CarBase {
    explicit Driver(int type = AI::kRacer) : type(type) {}
    int getType() const override { return type; }
    void Control(DriverInput&) override {}
    void setThrottle(float u) { m_throttle = u; }
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment, int direction = 1) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(direction > 0 ? 0 : 1));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, direction, this);
    }
    int type;
};

// A straight road along world +z at x 0, from z0 to z1, 10 m between points.
AI::Path* Road(float z0, float z1, float left = 5, float right = -5) {
    const int n = int((z1 - z0) / 10.0f) + 1;
    std::vector<AI::Segment> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        s[i].z = z0 + 10.0f * float(i);
        s[i].left = left;
        s[i].right = right;
        s[i].speed = 60;
    }
    AI::Path* p = new AI::Path;
    p->setSegments(s.data(), n, "road");
    return p;
}

// The body's rows for a car heading at the angle (revolutions; 0 along world +z, which is
// simulation -z), positive toward world +x.
void Face(Newton* body, float turns) {
    const float a = turns * 2.0f * 3.14159265f;
    auto exact = [](float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; };  // quarter turns exactly
    const float fwd[3] = {exact(std::sin(a)), 0.0f, exact(-std::cos(a))};
    const float side[3] = {-fwd[2], 0.0f, fwd[0]};  // up x forward
    const float rows[9] = {side[0], side[1], side[2], 0, 1, 0, fwd[0], fwd[1], fwd[2]};
    Newton::SetOrientation(body, rows);
}

class CarDrivingTest : public aitest::SystemsTest {
protected:
    CarDrivingTest() : SystemsTest("aicardriving") {}
    void SetUp() override {
        SystemsTest::SetUp();
        d = new Driver;
        car.SetCarIndex(2);
        car.m_body = Newton_Alloc();
        car.SetAIEntity(d);
        car.m_params.derived.maxSteerAngle = 0.1f;
        d->attachCar(&car);
        d->setEnabled(true);
        Face(car.m_body, 0);
    }
    void Speed(float v) { car.m_linearVelCh[2] = v; }

    Car_tObj car;
    Driver* d = nullptr;
};

TEST_F(CarDrivingTest, SpeedController) {
    const struct {
        float target, v, u;
        int gas, brake;
    } cases[] = {
        {20, 10, 0, 255, 0},     // full gas at 20 mph short
        {10, 12, 0.5f, 0, 0},    // a little fast: coast
        {10, 20, 0, 0, 114},     // 10 m/s too fast: brake by the excess
        {0, 3, 0, 0, 15},        // stopping ramps by 0.06
        {0, 0, 0.3f, 12, 0},     // stopped: a positive command falls by 0.06, then eases off
        {-10, 10, 0.4f, 0, 255}, // reversing from forward: hard brake first
        {10, -10, -0.4f, 255, 0},
        {25, 30, 0.2f, 0, 57},   // 5 m/s too fast
    };
    for (const auto& c : cases) {
        Speed(c.v);
        d->setThrottle(c.u);
        DriverInput controls;
        d->driveAtSpeed(c.target, controls);
        EXPECT_EQ(controls.gas, c.gas) << c.target << " at " << c.v;
        EXPECT_EQ(controls.brake, c.brake) << c.target << " at " << c.v;
        EXPECT_EQ(d->getTargetSpeed(), c.target);
    }
    // In the air: neither gas nor brake, and the target is not taken.
    car.m_body->airTime = 16;
    Speed(10);
    DriverInput air;
    air.gas = 9;
    d->driveAtSpeed(33, air);
    EXPECT_EQ(air.gas, 0);
    EXPECT_EQ(air.brake, 0);
    EXPECT_NE(d->getTargetSpeed(), 33.0f);
}

TEST_F(CarDrivingTest, SteeringTowardAPoint) {
    const float behind[3] = {0, 0, -20}, right[3] = {10, 0, 10}, left[3] = {-10, 0, 10};
    Speed(5);
    DriverInput c;
    EXPECT_FLOAT_EQ(std::fabs(d->steerToward(behind, c)), 0.5f);
    EXPECT_EQ(std::abs(c.steer), 127);
    EXPECT_FLOAT_EQ(d->steerToward(right, c), 0.125f);
    const int8_t forward = c.steer;
    EXPECT_EQ(forward, 127);  // beyond the car's lock of 0.1
    EXPECT_FLOAT_EQ(d->getSteeringAngle(), 0.1f);
    Speed(-2);
    d->steerToward(right, c);
    EXPECT_EQ(c.steer, -forward);  // mirrored while rolling back
    Speed(5);
    const float slight[3] = {1, 0, 100};
    d->steerToward(slight, c);
    EXPECT_EQ(c.steer, int8_t(std::trunc(std::atan2(1.0f, 100.0f) / (2 * 3.14159265f) / 0.1f * 127.0f)));
    EXPECT_EQ(d->getSteerTarget()[2], 100.0f);
    const float here[3] = {0, 5, 0};
    EXPECT_EQ(d->steerToward(here, c), 0.0f);
    EXPECT_EQ(c.steer, 0);

    // Airborne: the wheels stay at their angle.
    car.m_body->airTime = 16;
    car.GetWheel(0).SetSteerAngle(-0.05f);
    d->steerToward(right, c);
    EXPECT_FLOAT_EQ(d->getSteeringAngle(), -0.05f);
    EXPECT_EQ(c.steer, -63);
    car.m_body->airTime = 0;

    // No steering range in the handling data: straight wheels, one log line, never a NaN.
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    car.m_params.derived.maxSteerAngle = 0.0f;
    testing::internal::CaptureStdout();
    for (const float* p : {right, left}) {
        d->steerToward(p, c);
        EXPECT_EQ(c.steer, 0);
        d->steerAndDrive(p, c, 40.0f);
        EXPECT_EQ(c.steer, 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("has no steering angle"), out.rfind("has no steering angle"));
    EXPECT_NE(out.find("has no steering angle"), std::string::npos);
}

TEST_F(CarDrivingTest, SteerAndDriveSlowsInFastBends) {
    const float bend[3] = {10, 0, 40};  // 0.039 revolution off the nose
    const struct {
        float v, target, expected;
    } cases[] = {{30, 40, 30 + 10 * (1 - 0.3898f)}, {20, 40, 40}, {30, 20, 30 - 10 * (1 - 0.3898f)}};
    for (const auto& c : cases) {
        Speed(c.v);
        DriverInput controls;
        d->steerAndDrive(bend, controls, c.target);
        EXPECT_NEAR(d->getTargetSpeed(), c.expected, 0.01f) << c.v;
    }
    const float ahead[3] = {0.1f, 0, 100};  // straight: no damping
    Speed(30);
    DriverInput controls;
    d->steerAndDrive(ahead, controls, 40);
    EXPECT_FLOAT_EQ(d->getTargetSpeed(), 40);
}

TEST_F(CarDrivingTest, TrafficAvoidanceKeepsTheAimUntilLanesAreWeighed) {
    const float aim[3] = {1, 2, 3};
    float out[3];
    float speed = 0;
    Speed(20);
    EXPECT_FALSE(d->avoidTraffic(aim, out, 20, &speed, 2.0f));
    EXPECT_EQ(out[2], 3.0f);
    EXPECT_EQ(speed, 20.0f);
    Speed(3);  // too slow to weigh lanes
    EXPECT_FALSE(d->avoidTraffic(aim, out, 20, &speed, 2.0f));
}

// The handling's grip, lowered on a surface that grips less than the road, never above 1.
TEST_F(CarDrivingTest, GripOfTheCarOnItsSurface) {
    car.GetSpecs().getBasic().aiSpeedFactor = 0.8f;
    car.m_body->active = 1;
    car.m_body->groundPos.eQuad = nullptr;  // no ground: type 0 grips as it is given
    const float road = Surface_GetInfo(kPAVED_SURFACE)->grip1;
    const float none = Surface_GetInfo(kNODRIVE_SURFACE)->grip1;
    EXPECT_FLOAT_EQ(d->getGrip(), none < road ? 0.8f * none / road : 0.8f);
    car.GetSpecs().getBasic().aiSpeedFactor = 1.0f;
    car.m_body->active = 0;
    EXPECT_FLOAT_EQ(d->getGrip(), 1.0f);
    // Grass under an active body, if it grips less than the road.
    QQuad quad = {};
    car.m_body->groundPos.eQuad = &quad;
    car.m_body->groundPos.surface = kGRASS_SURFACE;
    car.m_body->active = 1;
    const float grass = Surface_GetInfo(kGRASS_SURFACE)->grip1;
    EXPECT_FLOAT_EQ(d->getGrip(), grass < road ? grass / road : 1.0f);
    EXPECT_LE(d->getGrip(), 1.0f);
    car.m_body->groundPos.eQuad = nullptr;
}

TEST_F(CarDrivingTest, StunsAndFlags) {
    Ticks(10);
    d->stun(0.5f);
    EXPECT_EQ(d->getStunTicksLeft(), 90);
    Ticks(30);
    d->stun(0.1f);  // weaker: keeps 90, counted from now
    EXPECT_EQ(d->getStunTicksLeft(), 90);
    Ticks(89);
    EXPECT_EQ(d->getStunTicksLeft(), 1);
    Ticks(1);
    EXPECT_EQ(d->getStunTicksLeft(), 0);
    d->stun(0.0f);
    EXPECT_EQ(d->getStunTicksLeft(), 0);
    d->stun(1.0f);
    EXPECT_EQ(d->getStunTicksLeft(), 180);

    d->setRaceOver(true);
    EXPECT_EQ(d->getRaceOver(), 1);
    d->setDisabled(true);
    EXPECT_EQ(d->getDisabledSince(), SimClock::Get().GetTicks());
    d->setRaceOver(true);
    EXPECT_EQ(d->getRaceOver(), 0);  // a disabled car keeps 0
    d->setDisabled(false);
    EXPECT_EQ(d->getDisabledSince(), -1);
    EXPECT_FALSE(d->isDisabled());
}

TEST_F(CarDrivingTest, PullOverParkAndLeave) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = Road(0, 200);
    net->addPath(road);
    d->placeOn(net, road, 5);
    Ticks(100);
    for (bool retiring : {false, true}) {
        d->reset();
        d->setEnabled(true);
        d->placeOn(net, road, 5);
        if (retiring)
            d->retire();
        else
            d->pullOver(1);
        EXPECT_TRUE(d->isPullingOver());
        Speed(5);
        DriverInput c;
        d->pullOverControl(c);
        EXPECT_TRUE(d->isPullingOver());
        EXPECT_LT(c.steer, 0);  // toward the right edge (world -x)
        Speed(0.2f);
        d->pullOverControl(c);
        EXPECT_TRUE(d->isParked());
        d->parkedControl(c);  // the same tick: not over yet
        EXPECT_TRUE(d->isParked());
        Ticks(2);
        d->parkedControl(c);
        EXPECT_EQ(d->IsEnabled(), !retiring);
        EXPECT_EQ(d->isParked(), retiring);
    }
    // In a network game a retiring car drives on.
    d->reset();
    d->setEnabled(true);
    netgame()->SetState(true, true);
    d->retire();
    d->setParked();
    Ticks(2);
    DriverInput c;
    d->parkedControl(c);
    EXPECT_TRUE(d->IsEnabled());
    EXPECT_EQ(d->getDriveState(), AI::CarBase::kNormal);
    netgame()->SetState(false, false);

    // park(true) holds for good; park(false) releases.
    d->park(true);
    Ticks(10000);
    d->parkedControl(c);
    EXPECT_TRUE(d->isParked());
    d->park(false);
    EXPECT_EQ(d->getDriveState(), AI::CarBase::kNormal);
    Driver* carless = new Driver;
    carless->park(true);
    EXPECT_FALSE(carless->isParked());
}

TEST_F(CarDrivingTest, RecoveringTheHeading) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = Road(0, 200);
    net->addPath(road);
    // Going +1, lat is -1 at the left edge (world x 5) and +1 at the right (x -5). Facing: 0
    // along the road, 0.5 against it, +0.25 toward world +x (the left).
    const struct {
        float x, facing;
        bool writes;
        int steer;
        bool reverse;
    } rows[] = {
        {0, 0.1f, false, 0, false},      // 1: aligned
        {3, 0.5f, true, -127, true},     // 2: backwards on the left half (lat -0.6)
        {-3, 0.5f, true, 127, true},     // 3
        {-1, 0.5f, true, 127, false},    // 4
        {1, 0.5f, true, -127, false},    // 5
        {0, 0.5f, true, -127, true},     // lat 0 falls through to 10
        {-3, -0.25f, true, 127, true},   // 6
        {3, 0.25f, true, -127, true},    // 7
        {3, -0.25f, true, -127, false},  // 8
        {-3, 0.25f, true, 127, false},   // 9
        {0, 0.25f, true, -127, true},    // 10
        {0, -0.25f, true, 127, true},    // 11
        {-2.5f, -0.25f, false, 0, false},  // 12: lat 0.5 facing right
    };
    for (const auto& r : rows) {
        Ticks(10);  // each row a manoeuvre of its own
        const float at[3] = {r.x, 0, -100};
        Newton::Setposition(car.m_body, at);
        Face(car.m_body, r.facing);
        d->placeOn(net, road, 10);
        Speed(0);
        d->setThrottle(0);
        DriverInput c;
        c.steer = 5;
        EXPECT_EQ(d->recoverHeading(c, 10.0f), r.writes) << r.x << " " << r.facing;
        EXPECT_EQ(c.steer, r.writes ? r.steer : 5) << r.x << " " << r.facing;
        if (r.writes) {
            EXPECT_EQ(d->getTargetSpeed(), r.reverse ? -10.0f : 10.0f) << r.x << " " << r.facing;
        }
    }
}

// Turning about in the middle of the road: the lock the turn began with holds while the car
// crosses the middle, and backing up from the far side turns the nose on the same way.
TEST_F(CarDrivingTest, ATurnAboutKeepsItsWay) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = Road(0, 200);
    net->addPath(road);
    const struct {
        float x;
        int gap;
        int steer;
        float target;
    } steps[] = {
        {-1, 10, 127, 10},   // right of the middle: forward, nose to the left
        {1, 2, 127, 10},     // over the middle: still to the left (alone it would be -127)
        {3, 2, -127, -10},   // the far side: back with the other lock
        {1, 2, 127, 10},     // and forward again
        {1, 10, -127, 10},   // a turn-about begun afresh takes the table's way
    };
    for (const auto& st : steps) {
        Ticks(st.gap);
        const float at[3] = {st.x, 0, -100};
        Newton::Setposition(car.m_body, at);
        Face(car.m_body, 0.5f);
        d->placeOn(net, road, 10);
        Speed(0);
        DriverInput c;
        ASSERT_TRUE(d->recoverHeading(c, 10.0f));
        EXPECT_EQ(c.steer, st.steer) << st.x;
        EXPECT_EQ(d->getTargetSpeed(), st.target) << st.x;
    }
}

// Going backwards: standing, the car asks for reverse gear, and once it is in the gas drives it
// backwards; asked forward again, standing, it asks for first gear, braking until that is in.
TEST_F(CarDrivingTest, ReverseGearForGoingBackwards) {
    CarControl& control = car.GetControl();
    control.SetCurrentGear(kGearFirst);
    control.SetGear(kGearFirst);
    DriverInput c;
    Speed(3);
    d->driveAtSpeed(-5, c);
    EXPECT_EQ(control.GetGearRequest(), kGearFirst);  // rolling on: brakes first
    EXPECT_GT(c.brake, 0);
    Speed(0);
    d->setThrottle(-0.5f);
    d->driveAtSpeed(-5, c);
    EXPECT_EQ(control.GetGearRequest(), kGearReverse);
    EXPECT_GT(c.brake, 0);  // first gear still in
    EXPECT_EQ(c.gas, 0);
    control.SetCurrentGear(kGearReverse);
    d->driveAtSpeed(-5, c);
    EXPECT_GT(c.gas, 0);
    EXPECT_EQ(c.brake, 0);
    Speed(-6);  // too fast backwards: the brake
    d->setThrottle(0.0f);
    d->driveAtSpeed(-5, c);
    EXPECT_GT(c.brake, 0);
    EXPECT_EQ(control.GetGearRequest(), kGearReverse);
    Speed(0);
    d->setThrottle(0.5f);
    d->driveAtSpeed(5, c);
    EXPECT_EQ(control.GetGearRequest(), kGearFirst);
    EXPECT_GT(c.brake, 0);  // reverse still in
    control.SetCurrentGear(kGearFirst);
    d->driveAtSpeed(5, c);
    EXPECT_GT(c.gas, 0);
    // Stopping never asks for reverse, rolling back or not.
    Speed(-0.1f);
    d->stop(c);
    EXPECT_EQ(control.GetGearRequest(), kGearFirst);
    // A reset of the car (first gear asked again) ends the reverse.
    Speed(0);
    d->driveAtSpeed(-5, c);
    control.SetCurrentGear(kGearReverse);
    control.SetGear(kGearFirst);
    d->setThrottle(0.5f);
    d->driveAtSpeed(5, c);
    EXPECT_GT(c.gas, 0);
}

TEST_F(CarDrivingTest, RespawnTeleportAndDeactivate) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = Road(0, 200);
    net->addPath(road);
    d->placeOn(net, road, 5);
    Newton_SetActive(car.m_body, false);
    const float at[3] = {7, 8, 9};
    Newton::Setposition(car.m_body, at);
    // No ground is loaded: nothing changes and the update tries again.
    EXPECT_FALSE(d->respawnOnPath());
    EXPECT_FALSE(Newton::IsActive(car.m_body));
    EXPECT_EQ(Newton::Getposition(car.m_body)[0], 7.0f);

    // On ground: 1.5 m above it one segment ahead, facing along the road, rolling at the target.
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -250, 50, 50, 2.0f)});
    ASSERT_TRUE(d->respawnOnPath());
    EXPECT_TRUE(Newton::IsActive(car.m_body));
    EXPECT_EQ(car.m_body->simFlag, 1);  // the second activity flag goes with the first
    const float* p = Newton::Getposition(car.m_body);
    EXPECT_FLOAT_EQ(p[0], 0.0f);
    EXPECT_FLOAT_EQ(p[1], 3.5f);
    EXPECT_FLOAT_EQ(p[2], -60.0f);
    const float rows[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(Newton::GetOrientationMatrix(car.m_body)[k], rows[k]) << k;
    EXPECT_TRUE(Traced("Car_tObj::DoRollingReset"));

    d->deactivateBody();
    EXPECT_FALSE(Newton::IsActive(car.m_body));
    EXPECT_EQ(car.m_body->simFlag, 0);

    // Teleport: the throttle goes, the route stays or goes as asked.
    d->setThrottle(0.7f);
    const float to[3] = {0, 0, -55};
    const float upright[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    d->teleport(to, upright, true);
    EXPECT_EQ(d->getThrottle(), 0.0f);
    EXPECT_EQ(Newton::Getposition(car.m_body)[2], -55.0f);
    EXPECT_TRUE(d->GetPathFinder().hasPath());
    EXPECT_EQ(d->getSegmentIndex(), 5);
}

}  // namespace aicardriving_test
