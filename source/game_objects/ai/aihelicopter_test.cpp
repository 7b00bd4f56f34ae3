#include "source/game_objects/ai/aihelicopter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/game_objects/ai/aihelicoptertestkit_test.h"
#include "source/game_objects/car/car.h"

namespace aihelicopter_test {

using aitest::HelicopterTest;
using aitest::PlacedRacer;

TEST_F(HelicopterTest, APursuitStartsOnThePerpsRouteOutOfSight) {
    AI::Helicopter* h = Build();
    ASSERT_NE(h->getNewton(), nullptr);
    EXPECT_FALSE(Newton::IsActive(h->getNewton()));
    EXPECT_FALSE(Newton::IsVisible(h->getNewton()));
    PerpAt(0, 4);
    chase.start(cop, perp, 3);
    const int32_t now = AI::Now();
    h->startPursuit(&chase);
    EXPECT_TRUE(h->isPursuing());
    EXPECT_EQ(h->getState(), AI::kHeliStatePursuit);
    EXPECT_EQ(h->getFlightDeadline(), now + AI::gHelicopterMaxFlightTime);
    EXPECT_EQ(radio.last().kind, 15);
    EXPECT_FLOAT_EQ(h->getSpeed(), 44.703f);
    const Newton* body = h->getNewton();
    EXPECT_FALSE(Newton::IsActive(body));
    EXPECT_TRUE(Newton::IsVisible(body));
    // 250 m along the perp's route, 5.5 m above the road.
    const float* at = h->getPosition();
    EXPECT_NEAR(at[1], 5.5f, 0.01f);
    EXPECT_GT(HorizontalDistance(at, perp->at), 150.0f);
    ASSERT_NE(h->getPath(), nullptr);
    EXPECT_EQ(h->getTargetPath(), aiSystem()->getNetwork(1)->getPath(0));
    // The heading lies along the path.
    float forward[3], ground[3];
    h->getForward(forward);
    h->getPath()->GetGroundDirection(h->getSegmentIndex(), ground);
    EXPECT_NEAR(std::fabs(forward[0] * ground[0] + forward[2] * ground[2]), 1.0f, 0.05f);

    // "-helipaths 0": the car network.
    EXPECT_EQ(h->getNetworkIndex(), 1);
    AI::gHelicopterPathsOn = 0;
    EXPECT_EQ(h->getNetworkIndex(), 0);
    AI::gHelicopterPathsOn = 1;

    // Without a chase with a perp there is no pursuit.
    AI::Chase empty;
    AI::Helicopter* other = new AI::Helicopter(nullptr);
    other->startPursuit(&empty);
    EXPECT_TRUE(Asserted("c && c->getPerp()"));
    EXPECT_FALSE(other->isPursuing());
}

TEST_F(HelicopterTest, ItFliesToThePerpAndHovesOverAStoppedOne) {
    AI::Helicopter* h = Build();
    PerpAt(0, 8);
    chase.start(cop, perp, 3);
    h->startPursuit(&chase);
    // Fly until over the perp; the perp stands, so the helicopter ends by hovering.
    float closest = 1e9f;
    for (int tick = 0; tick < 3000; ++tick) {
        Ticks(1);
        AI::HelicopterManager::instance()->simulate();
        if (tick % 2 == 0) {
            UpdateList();
            h->update();
            h->doTick(false);
        }
        closest = std::fmin(closest, HorizontalDistance(h->getPosition(), perp->at));
    }
    EXPECT_LT(closest, 5.0f);
    EXPECT_LT(HorizontalDistance(h->getPosition(), perp->at), 8.0f);
    EXPECT_TRUE(h->isClose());
    EXPECT_EQ(h->getControls().steer, 0);
    EXPECT_FLOAT_EQ(h->getWantedSpeed(), 0.0f);
    // It keeps its height above the road.
    EXPECT_GT(h->getPosition()[1], 5.0f);
    EXPECT_FALSE(std::isnan(h->getSpeed()));
}

TEST_F(HelicopterTest, ArrivingHeadOnItTurnsToFlyWithThePerpAndHoldsItsLead) {
    AI::Helicopter* h = Build();
    PerpAt(0, 4);
    // The perp's car runs at 20 m/s along its path.
    Car_tObj car;
    car.m_body = Newton_Alloc();
    Newton_Init(car.m_body, 1400.0f, 1, 1, 2, 0, 0);
    float ground[3];
    aiSystem()->getNetwork(0)->getPath(0)->GetGroundDirection(4, ground);
    const float run[3] = {20.0f * ground[0], 0.0f, -20.0f * ground[2]};
    for (int k = 0; k < 3; ++k) car.m_body->linearVel[k] = run[k];
    perp->attachCar(&car);
    perp->setEnabled(true);
    chase.start(cop, perp, 3);
    h->startPursuit(&chase);

    // Put it on the perp's path, 60 m ahead of the perp, flying toward it.
    const AI::Path* heliPath = aiSystem()->getNetwork(1)->getPath(0);
    const AI::Segment* s = heliPath->GetSegment(8);
    const float at[3] = {s->x, s->y + 5.5f, s->z};
    h->placeAt(at);
    h->updateLocation();
    h->update();
    ASSERT_EQ(h->getPath(), h->getTargetPath());
    h->doTick(false);
    EXPECT_EQ(h->getTravelDirection(), 1) << "turned to fly with the perp";
    const float* here = h->getPosition();
    float fallSpeed;
    const float fall = AI::Helicopter::FallTime(std::fabs(here[1] - perp->at[1]), &fallSpeed);
    EXPECT_FLOAT_EQ(h->getFallTime(), fall);
    const float lead = AI::Helicopter::Lead(fall, 20.0f);
    // About 60 m ahead: a barrel let go now lands in the perp's way, and the wanted speed is
    // the perp's less the gap beyond the lead.
    EXPECT_TRUE(h->isDropWindowOpen());
    EXPECT_GT(h->getWantedSpeed(), 0.0f);
    EXPECT_LT(h->getWantedSpeed(), 20.0f + lead);

    // Flying fast against the way it wants to go: it keeps its way and slows down first.
    Newton* body = h->getNewton();
    heliPath->GetGroundDirection(h->getSegmentIndex(), ground);
    body->linearVel[0] = -30.0f * ground[0];
    body->linearVel[2] = 30.0f * ground[2];
    h->doTick(false);
    EXPECT_EQ(h->getTravelDirection(), -1);
    EXPECT_FLOAT_EQ(h->getWantedSpeed(), 0.0f);
    perp->attachCar(nullptr);
    Newton_Free(car.m_body);
}

TEST_F(HelicopterTest, OutOfFuelOnlyOnceThePayloadIsDropped) {
    AI::Helicopter* h = Build();
    PerpAt(0, 4);
    for (int minimum : {2, 0}) {
        chase.reset();
        perp->leave(&chase);
        cop->leave(&chase);
        chase.start(cop, perp, 3);
        chase.getStrategy().helicopter = true;
        chase.setHelicopter(h);
        Tune(AI::kTuneCopterMinimumPayload, 0.0f);
        aiSystem()->getRaceTune().values[AI::kTuneCopterMinimumPayload].i = minimum;
        h->startPursuit(&chase);
        Ticks(AI::gHelicopterMaxFlightTime + 1);
        h->setPayload(minimum == 0 ? 0 : 1);
        h->doTick(false);
        if (minimum == 2) {
            EXPECT_EQ(h->getState(), AI::kHeliStatePursuit) << "short of its payload";
            h->setPayload(2);
            h->doTick(false);
        }
        EXPECT_EQ(h->getState(), AI::kHeliStateReturn) << minimum;
        EXPECT_FALSE(h->isPursuing());
        EXPECT_EQ(chase.getHelicopter(), nullptr);
        EXPECT_FALSE(chase.getStrategy().helicopter);
        EXPECT_EQ(radio.last().kind, 26);
    }
}

TEST_F(HelicopterTest, ReturningItHeadsAwayFromThePlayerAndVanishesOutOfReach) {
    AI::Helicopter* h = Build();
    AI::HelicopterManager* m = AI::HelicopterManager::instance();
    ASSERT_EQ(m->acquireHelicopter(), h);
    PerpAt(0, 4);
    chase.start(cop, perp, 3);
    h->startPursuit(&chase);
    // No human car: the first node is home.
    h->endPursuit();
    EXPECT_EQ(h->getChase(), nullptr);
    AI::AINetwork* net = aiSystem()->getNetwork(1);
    EXPECT_FLOAT_EQ(h->getHomePoint()[0], net->getNode(0)->position[0]);
    EXPECT_FLOAT_EQ(h->getHomePoint()[2], net->getNode(0)->position[2]);

    // A human car next to the helicopter: home is the node farthest from it, and it keeps flying.
    PlacedRacer* human = new PlacedRacer;
    human->type = AI::kPlayer;
    human->setEnabled(true);
    for (int k = 0; k < 3; ++k) human->at[k] = net->getNode(2)->position[k];
    aiSystem()->setLocalHumanCar(0, human);
    const float* here = h->getPosition();
    for (int k = 0; k < 3; ++k) human->at[k] = here[k];
    h->update();
    int farthest = 0;
    float best = -1.0f;
    for (int n = 0; n < net->getNodeCount(); ++n) {
        const float* p = net->getNode(n)->position;
        const float d = std::pow(p[0] - here[0], 2.0f) + std::pow(p[1] - here[1], 2.0f) + std::pow(p[2] - here[2], 2.0f);
        if (d > best) {
            best = d;
            farthest = n;
        }
    }
    EXPECT_FLOAT_EQ(h->getHomePoint()[0], net->getNode(farthest)->position[0]);
    h->doTick(false);
    EXPECT_EQ(h->getState(), AI::kHeliStateReturn);
    EXPECT_TRUE(h->isInUse());

    // The human 300 m away: it vanishes at once.
    human->at[0] = here[0] + 301.0f;
    h->doTick(false);
    EXPECT_EQ(h->getState(), AI::kHeliStateIdle);
    EXPECT_FALSE(h->IsEnabled());
    EXPECT_FALSE(Newton::IsVisible(h->getNewton()));
    EXPECT_FALSE(h->isInUse());
    EXPECT_EQ(h->getTargetPos(), nullptr);
    aiSystem()->setLocalHumanCar(0, nullptr);
}

TEST_F(HelicopterTest, TheSpeedAndSteeringControllers) {
    AI::Helicopter* h = Build();
    h->setEnabled(true);
    const float origin[3] = {0, 30, 0};
    h->placeAt(origin);
    DriverInput& c = h->getControls();

    // Far below the wanted speed the throttle climbs 0.06 a tick up to full.
    for (int i = 0; i < 20; ++i) h->setSpeed(100.0f, c);
    EXPECT_FLOAT_EQ(h->getThrottle(), 1.0f);
    EXPECT_EQ(c.gas, 255);
    EXPECT_EQ(c.brake, 0);
    // Within 10 mph it is pulled into the band of the error.
    h->setLocalVelocity(0, 0, 98.0f);
    h->setSpeed(100.0f, c);
    const float f = 2.0f / 4.4703f;
    EXPECT_NEAR(h->getThrottle(), 0.2f + 0.8f * f, 1e-5f);
    // Above the wanted speed it brakes.
    h->setLocalVelocity(0, 0, 120.0f);
    for (int i = 0; i < 40; ++i) h->setSpeed(100.0f, c);
    EXPECT_EQ(c.gas, 0);
    EXPECT_EQ(c.brake, 255);

    // Steering, heading 0 (toward world -z).
    h->setLocalVelocity(0, 0, 10.0f);
    const struct {
        float x, y, z;
        float angle;
        int steer;
    } cases[] = {
        {0, 80, -50, 0.0f, 0},        // straight ahead, any height
        {0, 30, 50, 0.5f, 127},       // directly behind (wraps to -0.5)
        {0.1f, 30, -100, 0.000159f, 2},
    };
    for (const auto& k : cases) {
        const float p[3] = {k.x, k.y, k.z};
        const float angle = h->steerTowards(p, c);
        EXPECT_NEAR(std::fabs(angle), k.angle, 1e-4f) << k.z;
        EXPECT_EQ(std::abs(c.steer), k.steer) << k.z;
    }
    const float right[3] = {1, 30, -100};
    const float forwardAngle = h->steerTowards(right, c);
    const int forwardSteer = c.steer;
    h->setLocalVelocity(0, 0, -10.0f);
    EXPECT_FLOAT_EQ(h->steerTowards(right, c), -forwardAngle);
    EXPECT_EQ(c.steer, -forwardSteer);
    const float here[3] = {0, 30, 0};
    EXPECT_EQ(h->steerTowards(here, c), 0.0f);
    EXPECT_EQ(c.steer, 0);
}

TEST_F(HelicopterTest, TheFlightModel) {
    AI::Helicopter* h = Build();
    h->setEnabled(true);
    const float origin[3] = {0, 30, 0};
    h->placeAt(origin);
    Newton* body = h->getNewton();
    DriverInput& c = h->getControls();
    const float level[3] = {0, 30, -100};

    // Full gas from rest: 60 mph a second over a tick.
    c = DriverInput();
    c.gas = 255;
    h->fly(10.0f, level);
    EXPECT_NEAR(h->getSpeed(), 26.8218f / 30.0f, 1e-5f);
    // At top speed with nothing pressed the drag takes as much away.
    c = DriverInput();
    h->setLocalVelocity(0, 0, h->getMaxSpeed());
    h->fly(0.0f, level);
    EXPECT_NEAR(h->getSpeed(), h->getMaxSpeed() - 26.8218f / 30.0f, 1e-3f);
    // A turn with a negative speed turns the other way.
    c.steer = 127;
    h->setLocalVelocity(0, 0, 10.0f);
    h->fly(10.0f, level);
    EXPECT_GT(body->angularVel[1], 0.0f);
    h->setLocalVelocity(0, 0, -10.0f);
    h->fly(-10.0f, level);
    EXPECT_LT(body->angularVel[1], 0.0f);
    EXPECT_NEAR(std::fabs(body->angularVel[1]), 0.25f, 1e-6f);

    // Never below 5.5 m over the ground; with no ground below the target is taken as it is.
    c = DriverInput();
    const float low[3] = {0, 9, -100};
    body->height = 2.0f;  // ground at 28
    h->fly(0.0f, low);
    EXPECT_NEAR(h->getLocalVelocity()[1], (28.0f + 5.5f - 30.0f) * 2.0f, 1e-4f);
    body->height = 0.0f;
    h->fly(0.0f, low);
    EXPECT_NEAR(h->getLocalVelocity()[1], (9.0f - 30.0f) * 2.0f, 1e-4f);
    // Pitch and roll targets are limited.
    h->setLocalVelocity(0, 0, 0.0f);
    h->fly(1000.0f, level);
    EXPECT_NEAR(body->angularVel[0], 1.0f / 24.0f, 1e-6f);

    // The rotor angle wraps at 360.
    h->setRotorAngle(358.0f);
    h->simulate();
    EXPECT_NEAR(h->getRotorAngle(), 1.8f, 1e-4f);
    // The rotors ride on the body; the tail rotor spins in a plane a quarter turn from the main's.
    const Newton* main = h->getMainRotor()->GetNewton();
    const Newton* tail = h->getTailRotor()->GetNewton();
    const float* up = Newton::GetUpAxis(main);
    const float* tailUp = Newton::GetUpAxis(tail);
    EXPECT_NEAR(std::fabs(up[0] * tailUp[0] + up[1] * tailUp[1] + up[2] * tailUp[2]), 0.0f, 1e-4f);
    EXPECT_NEAR(main->position[1] - body->position[1], 1.328f, 0.05f);
    // Shown again on an odd step.
    if ((AI::Now() & 1) == 0) Ticks(1);
    h->simulate();
    EXPECT_TRUE(Newton::IsVisible(main));
    h->placeAt(origin);
    EXPECT_FALSE(Newton::IsVisible(main));

    // The forward axis follows the heading only.
    h->getAttitude()[1] = 0.25f;
    float forward[3];
    h->getForward(forward);
    EXPECT_NEAR(forward[0], 1.0f, 1e-6f);
    EXPECT_NEAR(forward[2], 0.0f, 1e-6f);
}

// The view draws the objects filed in the grid cells around it.
bool FiledWhereItIs(Boom* boom) {
    float at[3];
    boom->GetPosition(at);
    for (BaseObj* o = StaticRefs_GetCellOfPoint(at)->First(); o; o = o->Next())
        if (o == boom) return true;
    return false;
}

TEST_F(HelicopterTest, ItsPartsAreFiledInTheGridWhereTheyFly) {
    AI::Helicopter* h = Build();
    h->setEnabled(true);
    // Cells are 50 m: a flight from the parking place 400 m out leaves its cell far behind.
    const float far[3] = {400, 30, -400};
    h->placeAt(far);
    Boom* parts[] = {h->getBodyBoom(), h->getMainRotor(), h->getTailRotor()};
    // An even step leaves them where they were filed: the game refiles on odd steps only.
    if ((AI::Now() & 1) != 0) Ticks(1);
    h->simulate();
    StaticRefs_RefileMoved();
    for (Boom* part : parts) EXPECT_FALSE(FiledWhereItIs(part));
    // The odd step's refile puts each where it is.
    Ticks(1);
    h->simulate();
    StaticRefs_RefileMoved();
    for (Boom* part : parts) EXPECT_TRUE(FiledWhereItIs(part));
}

TEST_F(HelicopterTest, AMaximumSpeedOfZeroHovers) {
    // "maxspeed" that was no number.
    AI::HelicopterProto proto(0.0f);
    Level({"helicopter"});
    AI::Helicopter* h = new AI::Helicopter(&proto);
    h->setBodyBoom(gGOBDatabase->GetBoom(0));
    h->reset();
    h->setEnabled(true);
    const float at[3] = {0, 30, 0};
    h->placeAt(at);
    h->getControls().gas = 255;
    h->setLocalVelocity(0, 0, 5.0f);
    h->fly(10.0f, at);
    EXPECT_EQ(h->getSpeed(), 0.0f);
    h->simulate();
    EXPECT_FALSE(std::isnan(h->getNewton()->position[0]));
}

TEST_F(HelicopterTest, DustBelowTwentyMetres) {
    float intensity, size0, size1;
    EXPECT_FALSE(AI::Helicopter::DownwashDust(20.0f, &intensity, &size0, &size1));
    ASSERT_TRUE(AI::Helicopter::DownwashDust(0.0f, &intensity, &size0, &size1));
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_FLOAT_EQ(size0, 3.0f);
    EXPECT_FLOAT_EQ(size1, 4.0f);
    ASSERT_TRUE(AI::Helicopter::DownwashDust(10.0f, &intensity, &size0, &size1));
    EXPECT_FLOAT_EQ(intensity, 0.6f);
}

TEST_F(HelicopterTest, FallTimeLeadAndDropWindow) {
    float speed = -1.0f;
    EXPECT_LT(AI::Helicopter::FallTime(4.0f, &speed), 1.0f);
    EXPECT_EQ(speed, 0.0f);
    EXPECT_NEAR(AI::Helicopter::FallTime(4.905f, &speed), 1.0f, 1e-4f);
    EXPECT_NEAR(AI::Helicopter::FallTime(30.0f, &speed), 1.724f, 1e-3f);
    EXPECT_FLOAT_EQ(speed, 8.9406f);
    EXPECT_FLOAT_EQ(AI::Helicopter::FallTime(7.0f, &speed), 1.0f);
    EXPECT_NEAR(speed, 7.0f - 4.905f, 1e-5f);

    const float lead = AI::Helicopter::Lead(1.0f, 30.0f);
    EXPECT_FLOAT_EQ(lead, 65.0f);
    const struct {
        float distance;
        bool ahead, open;
    } cases[] = {{50.0f, true, false}, {50.5f, true, true}, {94.5f, true, true}, {95.0f, true, false},
                 {70.0f, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(AI::Helicopter::InDropWindow(lead, 30.0f, c.distance, c.ahead), c.open) << c.distance;
}

}  // namespace aihelicopter_test
