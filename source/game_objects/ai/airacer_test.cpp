#include "source/game_objects/ai/airacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/ai_path/aipath.h"

namespace airacer_test {

// A racer of a chosen kind (a perp's hesitation is longer).
struct Racer : AI::AIRacer {
    explicit Racer(int type = AI::kRacer) : AIRacer(nullptr), type(type) {}
    int getType() const override { return type; }
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
    void setDesired(float v) { m_desiredSpeed = v; }
    void forceState(int state, DriverInput& controls) {
        m_controlState = state;
        runStateHandler(controls);
    }
    // Past the start line, half way round a 1 km route.
    void pastTheLine() {
        m_lapsCompleted = 0;
        m_distanceLeft = 500.0f;
    }
    float getRouteLength() const override { return 1000.0f; }
    int type;
};

// Another car of the given kind, at rest.
struct Other : AI::RacerBase {
    explicit Other(int type) : RacerBase(nullptr), type(type) {}
    int getType() const override { return type; }
    void Control(DriverInput&) override {}
    int type;
};

class AIRacerTest : public aitest::SystemsTest {
protected:
    AIRacerTest() : SystemsTest("airacer") {}
    void SetUp() override {
        SystemsTest::SetUp();
        r = Attach(new Racer, &car);
    }
    template <class T>
    T* Attach(T* entity, Car_tObj* c) {
        c->m_body = Newton_Alloc();
        c->SetAIEntity(entity);
        entity->attachCar(c);
        entity->setEnabled(true);
        const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, -1};
        Newton::SetOrientation(c->m_body, rows);
        return entity;
    }
    Car_tObj car;
    Racer* r = nullptr;
};

TEST_F(AIRacerTest, TheLaunchComesInTheLastHalfSecond) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = aitest::StraightRoad(20);
    net->addPath(road);
    r->placeOn(net, road, 0);
    SimClock::Get().SetCountdown(Sim_SecondsToTicks(0.6f));
    DriverInput c;
    r->Control(c);
    EXPECT_EQ(r->getControlState(), AI::AIRacer::kRacerStateStart);
    EXPECT_EQ(c.gas, 0);
    EXPECT_EQ(c.brake, 0);
    EXPECT_EQ(c.steer, 0);
    Ticks(Sim_SecondsToTicks(0.2f));
    DriverInput launch;
    r->Control(launch);
    EXPECT_FLOAT_EQ(r->getTargetSpeed(), 40.0f);
    EXPECT_GT(launch.gas, 0);
}

TEST_F(AIRacerTest, StunnedHesitationByAttitude) {
    const struct {
        int attitude, type, period;
    } cases[] = {{1, AI::kRacer, 16}, {2, AI::kRacer, 12}, {3, AI::kRacer, 8}, {4, AI::kRacer, 6},
                 {5, AI::kRacer, 4},  {0, AI::kRacer, 8},  {5, AI::kPerp, 8}};
    for (const auto& k : cases) {
        Racer* racer = new Racer(k.type);  // the entity list owns it
        racer->setAttitude(k.attitude);
        EXPECT_EQ(racer->hesitationPeriod(), k.period) << k.attitude << " " << k.type;
    }
}

TEST_F(AIRacerTest, BlockedByAHumanOrByTraffic) {
    Car_tObj humanCar, trafficCar;
    Other* human = Attach(new Other(AI::kPlayer), &humanCar);
    Other* traffic = Attach(new Other(AI::kTraffic), &trafficCar);
    car.m_linearVelCh[2] = 20.0f;
    humanCar.m_linearVelCh[2] = 19.0f;
    r->setDesired(20.0f);
    EXPECT_TRUE(r->onBlocked(human, 8.0f));
    humanCar.m_linearVelCh[2] = 10.0f;  // far slower: no following
    EXPECT_FALSE(r->onBlocked(human, 8.0f));
    EXPECT_FALSE(r->onBlocked(traffic, 10.0f));
    // A racer well below its wanted speed does not follow.
    humanCar.m_linearVelCh[2] = 19.0f;
    r->setDesired(40.0f);
    EXPECT_FALSE(r->onBlocked(human, 8.0f));
}

// Turned round on the road after the start: the wrong-way state resets the car after
// Racer.ManualResetTime, at the tuned speed with a human near (or the check off), else at the
// segment's speed; never in a chase.
TEST_F(AIRacerTest, TheWrongWayResetSpeed) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = aitest::StraightRoad(20);
    net->addPath(road);
    SimClock::Get().SetCountdown(0);
    Ticks(1);
    SimClock::Get().CheckCountdown();
    AI::RaceTune& tune = aiSystem()->getRaceTune();
    tune.values[AI::kTuneRacerManualResetTime].f = 1.0f;
    tune.values[AI::kTuneRacerResetSpeedMPH].f = 20.0f;
    const float backward[9] = {-1, 0, 0, 0, 1, 0, 0, 0, 1};
    const struct {
        float fastDistance;
        bool chased;
        int speed;  // the reset's traced speed x 100000, 0 for none
    } cases[] = {{0.0f, false, 894060}, {50.0f, false, 3000000}, {0.0f, true, 0}};
    for (const auto& c : cases) {
        tune.values[AI::kTuneRacerFastResetDist].f = c.fastDistance;
        AI::Chase chase;
        if (c.chased) r->join(&chase);
        r->placeOn(net, road, 5);
        Newton::SetOrientation(car.m_body, backward);
        car.m_body->active = 1;
        trace.clear();
        arguments.clear();
        DriverInput first;
        r->Control(first);
        ASSERT_EQ(r->getControlState(), AI::AIRacer::kRacerStateWrongWay);
        Ticks(70);
        DriverInput second;
        r->Control(second);
        int reset = 0;
        for (size_t k = 0; k < trace.size(); ++k)
            if (trace[k] == "Car_tObj::ManualReset") reset = arguments[k];
        EXPECT_EQ(reset, c.speed) << c.fastDistance;
        if (c.chased) r->leave(&chase);
        r->setControlState(AI::AIRacer::kRacerStateRace);
    }
}

// At 30 m/s a slight steer keeps the line's speed; at full lock the racer holds its speed.
TEST_F(AIRacerTest, TheSteeringSpeedBlend) {
    AI::AINetwork* net = aiSystem()->getNetwork(0);
    AI::Path* road = aitest::StraightRoad(40, 60);
    net->addPath(road);
    SimClock::Get().SetCountdown(0);
    Ticks(1);
    SimClock::Get().CheckCountdown();
    car.m_params.derived.maxSteerAngle = 0.1f;
    const float steers[] = {0.0f, (1.0f / 60.0f) / 0.1f, 1.0f};
    float desired[3];
    for (int k = 0; k < 3; ++k) {
        r->placeOn(net, road, 5);
        r->pastTheLine();
        car.m_body->active = 1;
        car.m_linearVelCh[2] = 30.0f;
        car.setSteerOutput(steers[k]);
        DriverInput c;
        r->Control(c);
        ASSERT_EQ(r->getControlState(), AI::AIRacer::kRacerStateRace);
        desired[k] = r->getDesiredSpeed();
    }
    EXPECT_GT(desired[0], 30.0f);
    EXPECT_FLOAT_EQ(desired[1], desired[0]);
    EXPECT_FLOAT_EQ(desired[2], 30.0f);
}

// Frozen, a spike-struck racer neither races nor swerves: it stops.
TEST_F(AIRacerTest, TheFreezeStopsEveryRacer) {
    SimClock::Get().SetCountdown(0);
    Ticks(1);
    SimClock::Get().CheckCountdown();
    Ticks(5);
    r->recordSpikeHit(1);
    car.m_body->active = 1;
    car.m_linearVelCh[2] = 3.0f;
    AI::CopDispatcher::instance()->setFreezeCops(true);
    DriverInput frozen;
    r->Control(frozen);
    AI::CopDispatcher::instance()->setFreezeCops(false);
    EXPECT_EQ(frozen.steer, 0);  // no swerve
    EXPECT_FLOAT_EQ(r->getTargetSpeed(), 0.0f);
    DriverInput swerving;
    r->Control(swerving);
    EXPECT_EQ(swerving.steer, 127);
}

// A human's car striking the racer stuns it by the blow; a computer car's blow, a contact with
// the world or a blow while stunned does not.
TEST_F(AIRacerTest, AHumansBlowStunsTheRacer) {
    Car_tObj humanCar, otherCar;
    Attach(new Other(AI::kPlayer), &humanCar);
    Attach(new Other(AI::kRacer), &otherCar);
    for (Car_tObj* c : {&humanCar, &otherCar}) {
        c->m_body->ownerKind = kNewtonOwnerCar;
        c->m_body->owner = c;
    }
    NewtonContact contact = {};
    contact.touching = 2;
    contact.mass = 1.0f;
    contact.normalMomentum = 11.0f;  // k = (11 - 1) / 20 = 0.5: 90 ticks
    contact.other = otherCar.m_body;
    r->onCollision(contact);
    EXPECT_EQ(r->getStunTicksLeft(), 0);
    contact.other = humanCar.m_body;
    contact.touching = 1;
    r->onCollision(contact);
    EXPECT_EQ(r->getStunTicksLeft(), 0);
    contact.touching = 2;
    r->onCollision(contact);
    EXPECT_EQ(r->getStunTicksLeft(), 90);
    Ticks(30);
    contact.normalMomentum = 41.0f;  // a full blow, but the racer is stunned already
    r->onCollision(contact);
    EXPECT_EQ(r->getStunTicksLeft(), 60);
}

TEST_F(AIRacerTest, AnUnknownStateIsLoggedAndRaces) {
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    DriverInput c;
    testing::internal::CaptureStdout();
    r->forceState(9, c);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("AI::AIRacer::Control - unhandle state"), std::string::npos);
    EXPECT_EQ(r->getControlState(), 9);
}

// In race type 1 a finished racer leaves play once no human is within 300 m, or when its body
// is out of the world; its respawn switches it off.
TEST_F(AIRacerTest, FinishedRacersLeaveInRaceTypeOne) {
    gameRules()->SetRaceType(1);
    car.m_body->active = 1;
    r->update();
    EXPECT_TRUE(r->IsEnabled());  // not finished
    r->setFinished(true);
    Car_tObj humanCar;
    Other* human = Attach(new Other(AI::kPlayer), &humanCar);
    aiSystem()->setLocalHumanCar(0, human);
    r->update();
    EXPECT_TRUE(r->IsEnabled());  // a human is near
    aiSystem()->setLocalHumanCar(0, nullptr);
    r->update();
    EXPECT_FALSE(r->IsEnabled());
    EXPECT_FALSE(Newton::IsActive(car.m_body));

    r->setEnabled(true);
    EXPECT_TRUE(r->respawnOnPath());
    EXPECT_FALSE(r->IsEnabled());

    // Another race type keeps finished racers on the road.
    gameRules()->SetRaceType(0);
    r->setEnabled(true);
    car.m_body->active = 1;
    r->update();
    EXPECT_TRUE(r->IsEnabled());
    EXPECT_TRUE(Newton::IsActive(car.m_body));
}

TEST_F(AIRacerTest, StateChangesStampTheirTickAndResetRaces) {
    Ticks(30);
    r->setControlState(AI::AIRacer::kRacerStateStuck);
    Ticks(90);
    EXPECT_FLOAT_EQ(r->getSecondsInState(), 1.5f);
    r->setControlState(AI::AIRacer::kRacerStateStuck);  // unchanged: the stamp stays
    EXPECT_FLOAT_EQ(r->getSecondsInState(), 1.5f);
    r->reset();
    EXPECT_EQ(r->getControlState(), AI::AIRacer::kRacerStateRace);
}

}  // namespace airacer_test
