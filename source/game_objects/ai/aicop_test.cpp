/*
 * Exercises the computer cop one decision at a time: catching a racer by radar, answering a
 * collision, waiting at a speed trap, changing state on events, and being put down at a roadblock.
 * The fixture supplies a cop that two events have already brought to speed-trap duty. A test
 * places racers, refreshes the list of distances and then asks the cop directly, so a racer has to
 * be placed before UpdateList and the radar asked after it. What the cop decided is read back from
 * its state, its chase link and the recorded joins.
 */
#include "source/game_objects/ai/aicop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"

namespace aicop_test {

using aitest::PlacedCop;
using aitest::PlacedRacer;

// The metres a second whose miles an hour, as the radar works them out, are exactly at the
// limit and not above it (or, going backwards, not below it).
float MsAtLimit(float mph) {
    // The division rounds, so multiplying back can land a hair past the limit. Each loop steps v
    // towards zero until the product no longer exceeds the limit in its direction, which is why
    // the sign of mph picks the loop. For 60 the result gives at most 60, for -15 at least -15.
    float v = mph / AI::AICop::kMphPerMs;
    while (v * AI::AICop::kMphPerMs > mph && mph > 0) v = std::nextafter(v, 0.0f);
    while (v * AI::AICop::kMphPerMs < mph && mph < 0) v = std::nextafter(v, 0.0f);
    return v;
}

// Looking up a car that was given no slice inserts it with slice 0, so a test must set the slice
// of both cop and target before it relies on a gap.
std::map<const AI::CarBase*, int> gSlices;
int TestSlice(const AI::CarBase* car) { return gSlices[car]; }
int TestNumSlices() { return 100; }

// Holds one cop on duty and, once a test makes it, one racer. Chases live in the dispatcher's
// single instance, so a test that runs several rounds has to reset them itself.
class CopTest : public aitest::PoliceTest {
protected:
    CopTest() : PoliceTest("aicop") {}
    void SetUp() override {
        PoliceTest::SetUp();
        cop = NewCop();
        // With a radar time of 0 the reach no longer grows with speed, which leaves the fixed 40 m
        // that the speed-trap table measures.
        Tune(AI::kTuneCopRadarTime, 0.0f);
    }
    // The slice hooks are static members and would leak into later tests, so they go back before
    // the base tears down. The map is keyed by car address and must not outlive the cars of one
    // test.
    void TearDown() override {
        AI::AICop::ms_sliceOf = saveSlice;
        AI::AICop::ms_numSlices = saveNumSlices;
        gSlices.clear();
        PoliceTest::TearDown();
    }
    // The order of the two events matters: the first only sends the cop on its way
    // (EnterSpeedTrap), and the arrival puts it into the SpeedTrap state in which it watches for
    // speeders.
    PlacedCop* NewCop() {
        PlacedCop* c = new PlacedCop;
        c->setEnabled(true);
        c->handleEvent(AI::kCopEventSpeedTrap);
        c->handleEvent(AI::kCopEventArrivedAtSpeedTrap);
        return c;
    }
    // Only the first coordinate is set and the cop is left where it was built, so the tests read
    // this value as the gap between the two.
    PlacedRacer* NewRacer(float distance, float metresPerSecond) {
        PlacedRacer* r = new PlacedRacer;
        r->at[0] = distance;
        r->setSpeed(metresPerSecond);
        r->setEnabled(true);
        return r;
    }
    // A fresh cop and racer; true when the cop caught the racer.
    bool Caught(float distance, float metresPerSecond) {
        // Old chases are dropped and the previous pair switched off first, so that neither an open
        // chase nor a leftover car can decide the new round. Both pointers may still be null here.
        d->resetChases();
        if (cop) cop->setEnabled(false);
        if (racer) racer->setEnabled(false);
        cop = NewCop();
        racer = NewRacer(distance, metresPerSecond);
        UpdateList();
        return cop->checkForSpeeder();
    }
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    PlacedCop* cop = nullptr;
    PlacedRacer* racer = nullptr;
    // Both hooks are saved when the fixture is constructed, before a test body can replace them.
    int (*saveSlice)(const AI::CarBase*) = AI::AICop::ms_sliceOf;
    int (*saveNumSlices)() = AI::AICop::ms_numSlices;
};

TEST_F(CopTest, NamesOfStatesAndEvents) {
    EXPECT_STREQ(AI::AICop::stateName(AI::kCopStatePulloverAndWait), "PulloverAndWait");
    EXPECT_STREQ(AI::AICop::stateName(AI::kCopStatePursuitAcceleration), "pursuitAcceleration");
    // Numbers past either end of the table must give the placeholder instead of reading outside
    // it.
    EXPECT_STREQ(AI::AICop::stateName(9), "???");
    EXPECT_STREQ(AI::AICop::stateName(-1), "???");
    EXPECT_STREQ(AI::AICop::eventName(AI::kCopEventPulloverAndWait), "CopEventPulloverAndWait");
    EXPECT_STREQ(AI::AICop::eventName(3), "CopEventDeactivate");
    EXPECT_STREQ(AI::AICop::eventName(4), "???");
    EXPECT_STREQ(AI::AICop::eventName(13), "???");
    // Unlike the fixture's cop this one has received no event, so it shows the starting values:
    // the unregistered number 8 and the inactive state.
    PlacedCop* fresh = new PlacedCop;
    EXPECT_EQ(fresh->getCopNumber(), 8);
    EXPECT_EQ(fresh->getState(), AI::kCopStateInactivated);
}

TEST_F(CopTest, TheSpeedTrapTable) {
    // The limits are exclusive and the reach inclusive: exactly 60 mph passes and 60.01 is caught,
    // while backwards -15 passes and -15.1 is caught. The last row pair drives at 30 m/s, about 67
    // mph, so only the distance separates 40 m from 40.5 m.
    const struct {
        float ms, distance;
        bool caught;
    } cases[] = {
        {MsAtLimit(60.0f), 10.0f, false},  {60.01f / AI::AICop::kMphPerMs, 10.0f, true},
        {MsAtLimit(-15.0f), 10.0f, false}, {-15.1f / AI::AICop::kMphPerMs, 10.0f, true},
        {30.0f, 40.0f, true},              {30.0f, 40.5f, false},  // radar time 0: 40 m
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Caught(c.distance, c.ms), c.caught) << c.ms << " " << c.distance;
        if (!c.caught) continue;
        EXPECT_EQ(joins.last().cop, cop);
        EXPECT_EQ(joins.last().perp, racer);
        EXPECT_EQ(joins.last().byCollision, 0);
        EXPECT_EQ(cop->getState(), AI::kCopStatePursuit);
    }
    // The radar reaches the speed in mph times Cop.Radar.time.
    Tune(AI::kTuneCopRadarTime, 1.0f);
    const float mph = 80.0f;
    // At 80 mph and a radar time of 1 the reach is 80 m, so 79 m is inside and 81 m outside.
    EXPECT_TRUE(Caught(79.0f, mph / AI::AICop::kMphPerMs));
    EXPECT_FALSE(Caught(81.0f, mph / AI::AICop::kMphPerMs));
}

TEST_F(CopTest, WhoIsNeverFlagged) {
    const float fast = 40.0f;  // ~89 mph
    // A racer in its grace period.
    Tune(AI::kTunePerpGracePeriod, 10.0f);
    d->resetChases();
    // Close and fast enough to be caught at once, so each refusal below comes from the one
    // exemption in force. Each is lifted before the next is set.
    racer = NewRacer(10.0f, fast);
    racer->setGraceStart(AI::Now());
    UpdateList();
    EXPECT_FALSE(cop->checkForSpeeder());
    racer->setGraceStart(0);
    // A cop whose race is over.
    cop->setFinished(true);
    EXPECT_FALSE(cop->checkForSpeeder());
    cop->setFinished(false);
    // A local human driving a cop car.
    AI::gNoLocalCop = false;
    EXPECT_FALSE(cop->checkForSpeeder());
    AI::gNoLocalCop = true;
    EXPECT_TRUE(cop->checkForSpeeder());
    // A count of one shows that the refused checks opened no chase on the way.
    EXPECT_EQ(joins.last().count, 1);
}

TEST_F(CopTest, TheFinalRunToTheFinishIsImmune) {
    raceManager()->CreateRace();
    ASSERT_NE(raceManager()->GetRace(), nullptr);
    Car_tObj car;
    // At 30 m/s, 599 m take 19.97 s and fall inside the last 20 s, so the racer is immune; 601 m
    // take 20.03 s and it is caught.
    for (float left : {599.0f, 601.0f}) {
        d->resetChases();
        if (racer) racer->setEnabled(false);
        cop->setEnabled(false);
        cop = NewCop();
        racer = NewRacer(10.0f, 0.0f);
        racer->attachCar(&car);
        racer->setEnabled(true);
        racer->setSpeed(30.0f);
        car.GetStats()->SetSpeed(30.0f);
        racer->setDistanceLeft(left);  // 20 s at 30 m/s is 600 m
        UpdateList();
        EXPECT_EQ(cop->checkForSpeeder(), left > 600.0f) << left;
        // The car is a local that both rounds share, so the racer is switched off and lets go of
        // it before the next round attaches it to a new racer.
        racer->setEnabled(false);
        racer->attachCar(nullptr);
    }
}

TEST_F(CopTest, ADisabledCarIsCaughtAtAnySpeed) {
    Car_tObj car;
    racer = NewRacer(10.0f, 0.0f);
    racer->attachCar(&car);
    racer->setEnabled(true);
    // 2 m/s is about 4.5 mph, far below the limit, and 10000 m at that speed take 5000 s, so the
    // immunity of the final run cannot interfere. Only the damage flag differs between the two
    // checks.
    racer->setSpeed(2.0f);
    racer->setDistanceLeft(10000.0f);
    UpdateList();
    EXPECT_FALSE(cop->checkForSpeeder());
    car.SetDamageDisabled(true, AI::Now());
    EXPECT_TRUE(cop->checkForSpeeder());
    racer->setEnabled(false);
    racer->attachCar(nullptr);
}

// A contact as the cop receives it: the other body leads to its owner car, and the car to its
// driver. The contact points into this object, so a Hit has to outlive the call it is passed to.
struct Hit {
    Car_tObj car;
    Newton* body = Newton_Alloc();
    NewtonContact contact = {};
    Hit(AI::Entity* driver, float impact) {
        car.SetAIEntity(driver);
        body->owner = &car;
        contact.other = body;
        contact.mass = 1000.0f;
        // Momentum is the impact times the mass of 1000, so dividing by the mass gives the impact
        // back: 5 becomes 5000, and 5000 / 1000 is 5.
        contact.normalMomentum = impact * 1000.0f;
    }
};

TEST_F(CopTest, ARammingRacerStartsAChaseAndAPerpsHitStuns) {
    racer = NewRacer(10.0f, 0.0f);
    UpdateList();
    // The first hit finds no chase and opens one with the collision flag. The hits after it come
    // from the cop's own perp and are judged for a stun instead.
    Hit ram(racer, 5.0f);
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().byCollision, 1);
    ASSERT_NE(cop->getChase(), nullptr);
    EXPECT_EQ(cop->getPerp(), racer);
    // Impacts of 2 and 3 leave the cop unharmed. 23 already gives the longest stun, and 40 gives
    // no more than that.
    const struct {
        float impact;
        bool stunned;
    } cases[] = {{3.0f, false}, {2.0f, false}, {23.0f, true}, {40.0f, true}};
    for (const auto& c : cases) {
        // Lets the stun of the previous round run out, so that each row starts from zero.
        Ticks(1000);
        EXPECT_EQ(cop->getStunTicksLeft(), 0);
        Hit hit(racer, c.impact);
        cop->onCollision(hit.contact);
        // Full intensity lasts the longest stun.
        EXPECT_EQ(cop->getStunTicksLeft(), c.stunned ? AI::gMaxAICopStunPeriod : 0) << c.impact;
    }
    // No stun when cops cannot be stunned.
    AI::AICop::ms_copCanBeStunned = false;
    Ticks(1000);
    // 30 lies between two impacts that stunned above, so a stun of zero here is due to the switch
    // alone.
    Hit hard(racer, 30.0f);
    cop->onCollision(hard.contact);
    EXPECT_EQ(cop->getStunTicksLeft(), 0);
}

TEST_F(CopTest, ARacerInGraceOrALocalCopStartsNothingByHitting) {
    Tune(AI::kTunePerpGracePeriod, 10.0f);
    racer = NewRacer(10.0f, 0.0f);
    racer->setGraceStart(AI::Now());
    Hit ram(racer, 5.0f);
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().count, 0);
    // Grace is lifted before the next obstacle is set, so the same ram is refused for a different
    // reason each time.
    racer->setGraceStart(0);
    AI::gNoLocalCop = false;
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().count, 0);
    // A roadblock cop is never set off.
    AI::gNoLocalCop = true;
    cop->setRoadblockCop(true);
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().count, 0);
}

TEST_F(CopTest, ARacerAlreadyChasedStartsNoSecondChaseByHitting) {
    racer = NewRacer(10.0f, 0.0f);
    UpdateList();
    AI::Chase other;
    // The racer is linked to a chase that the dispatcher does not run and that lives on the stack,
    // so it has to leave before the test returns.
    racer->join(&other);
    Hit ram(racer, 5.0f);
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().count, 0);
    EXPECT_EQ(cop->getChase(), nullptr);
    EXPECT_EQ(racer->getChase(), &other);
    // Out of that chase, the same ram opens one.
    racer->leave(&other);
    cop->onCollision(ram.contact);
    EXPECT_EQ(joins.last().count, 1);
    EXPECT_EQ(joins.last().perp, racer);
}

TEST_F(CopTest, APassedTargetOutOfSightSendsTheCopAway) {
    AI::AICop::ms_sliceOf = TestSlice;
    AI::AICop::ms_numSlices = TestNumSlices;
    Car_tObj copCar, targetCar;
    cop->attachCar(&copCar);
    cop->setEnabled(true);
    PlacedRacer* target = NewRacer(100.0f, 0.0f);
    target->attachCar(&targetCar);
    target->setEnabled(true);
    UpdateList();
    cop->assignTarget(target);
    EXPECT_EQ(cop->getTargetCount(), 1);
    // Until the first speed-trap update has measured it, the gap reads -1.
    EXPECT_EQ(cop->getTargetGap(), -1);
    // The gap is the cop's slice minus the target's, wrapped into the 100 slices: 10 - 5 = 5 with
    // the target still short of the cop, 10 - 12 + 100 = 98 once it has passed, and 10 - 11 + 100
    // = 99 at the end.
    gSlices[cop] = 10;
    gSlices[target] = 5;
    DriverInput controls;
    cop->doSpeedTrap(controls);
    EXPECT_EQ(cop->getTargetGap(), 5);
    EXPECT_EQ(cop->getState(), AI::kCopStateSpeedTrap);
    // The target drove past: the gap wraps round the track and grows.
    gSlices[target] = 12;
    // In a human's sight the cop stays and its boredom clock restarts.
    PlacedRacer* human = NewRacer(50.0f, 0.0f);
    human->type = AI::kPlayer;
    aiSystem()->setLocalHumanCar(0, human);
    // Moves the clock on, so that a restarted boredom clock can be told from one that kept its old
    // start.
    Ticks(5);
    DriverInput again;
    cop->doSpeedTrap(again);
    EXPECT_EQ(cop->getTargetGap(), 98);
    EXPECT_EQ(cop->getState(), AI::kCopStateSpeedTrap);
    EXPECT_EQ(cop->getSpeedTrapStart(), AI::Now());
    // Out of sight it is reassigned at once (no place is free: it is switched off).
    aiSystem()->setLocalHumanCar(0, nullptr);
    gSlices[target] = 11;  // 99 slices: further still
    DriverInput third;
    cop->doSpeedTrap(third);
    EXPECT_EQ(cop->getState(), AI::kCopStateInactivated);
    EXPECT_FALSE(cop->IsEnabled());
    // Both cars are locals, so the drivers let go of them before they are destroyed.
    cop->attachCar(nullptr);
    target->attachCar(nullptr);
}

TEST_F(CopTest, ABoredCopWithoutCarsLeavesAfterTheThreshold) {
    cop->assignTarget(nullptr);
    // Round t runs with t ticks waited, so the cop must still be there at one tick below the
    // threshold. The call after the loop is the first with the full threshold behind it.
    for (int t = 0; t < AI::gCopBoredomThreshold; ++t) {
        DriverInput controls;
        cop->doSpeedTrap(controls);
        ASSERT_EQ(cop->getState(), AI::kCopStateSpeedTrap) << t;
        Ticks(1);
    }
    DriverInput controls;
    cop->doSpeedTrap(controls);
    EXPECT_EQ(cop->getState(), AI::kCopStateInactivated);
    // The controls must come in clear.
    DriverInput dirty;
    dirty.gas = 10;
    // The first cop has been switched off by now, so a new one on duty is needed to reach the
    // check of the controls.
    cop = NewCop();
    cop->doSpeedTrap(dirty);
    EXPECT_TRUE(Asserted("!results.gas"));
}

TEST_F(CopTest, EventsAndTheirStates) {
    // Going to a speed trap with a chase is a fault.
    racer = NewRacer(10.0f, 40.0f);
    UpdateList();
    ASSERT_TRUE(cop->checkForSpeeder());
    // The assertion is recorded and does not stop the cop: it still changes to EnterSpeedTrap.
    cop->handleEvent(AI::kCopEventSpeedTrap);
    EXPECT_TRUE(Asserted("getChase()==0"));
    EXPECT_EQ(cop->getState(), AI::kCopStateEnterSpeedTrap);

    // A roadblock cop whose perp escaped parks at once, for no time.
    PlacedCop* roadblock = NewCop();
    roadblock->setRoadblockCop(true);
    roadblock->handleEvent(AI::kCopEventSpeederEscaped);
    EXPECT_EQ(roadblock->getState(), AI::kCopStatePulloverAndWait);
    EXPECT_TRUE(roadblock->isParked());
    roadblock->handleEvent(AI::kCopEventDeactivate);
    EXPECT_EQ(roadblock->getState(), AI::kCopStateInactivated);
    EXPECT_FALSE(roadblock->IsEnabled());
    // An ordinary cop pulls over and waits.
    PlacedCop* patrol = NewCop();
    patrol->handleEvent(AI::kCopEventSpeederEscaped);
    EXPECT_EQ(patrol->getState(), AI::kCopStatePulloverAndWait);
    EXPECT_TRUE(patrol->isPullingOver());
    // None of these events may move a cop that is already pulling over.
    for (int e : {0, 1, 4, 5}) {
        patrol->handleEvent(e);
        EXPECT_EQ(patrol->getState(), AI::kCopStatePulloverAndWait) << e;
    }
    // The cop never honks.
    EXPECT_FALSE(patrol->onBlocked(racer, 1.0f));
}

TEST_F(CopTest, TheChaseEndsForTheCop) {
    racer = NewRacer(10.0f, 40.0f);
    UpdateList();
    ASSERT_TRUE(cop->checkForSpeeder());
    AI::Chase* chase = cop->getChase();
    // The winner has to be registered before the chase ends, because the result decides the state
    // the cop is left in, here Ticket.
    chase->registerWinner(AI::Chase::kCopsWin);
    chase->end();
    EXPECT_EQ(cop->getChase(), nullptr);
    EXPECT_EQ(cop->getState(), AI::kCopStateTicket);
    // A ticket sends it back to speed-trap duty at its next update.
    DriverInput controls;
    cop->Control(controls);
    EXPECT_EQ(cop->getState(), AI::kCopStateEnterSpeedTrap);
    EXPECT_EQ(cop->getPursuitDirection(), 0);
}

TEST_F(CopTest, NearHumansAndFrozenCops) {
    // The threshold includes its end: 350 m counts as near and 351 m does not.
    PlacedRacer* human = NewRacer(350.0f, 0.0f);
    aiSystem()->setLocalHumanCar(0, human);
    EXPECT_TRUE(cop->isNearHuman());
    human->at[0] = 351.0f;
    EXPECT_FALSE(cop->isNearHuman());
    human->at[0] = 10.0f;
    // The human is now only 10 m away, so the false answer comes from the freeze. It is undone
    // afterwards because the dispatcher is shared between tests.
    d->setFreezeCops(true);
    EXPECT_FALSE(cop->isNearHuman());
    d->setFreezeCops(false);
    aiSystem()->setLocalHumanCar(0, nullptr);
}

TEST_F(CopTest, ARoadblockCopIsPutDownWhereItStands) {
    Car_tObj car;
    car.m_body = Newton_Alloc();
    cop->attachCar(&car);
    cop->setRoadblockCop(true);
    Newton_SetActive(car.m_body, false);
    // The body starts at height 8, above ground at height 2. Putting it down changes only the
    // height and wakes the body. Without ground the call fails and the body stays inactive.
    const float at[3] = {3, 8, 4};
    Newton::Setposition(car.m_body, at);
    EXPECT_FALSE(cop->respawnOnPath());  // off the world
    EXPECT_FALSE(Newton::IsActive(car.m_body));
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -50, 50, 50, 2.0f)});
    ASSERT_TRUE(cop->respawnOnPath());
    EXPECT_TRUE(Newton::IsActive(car.m_body));
    const float* p = Newton::Getposition(car.m_body);
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_FLOAT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 4.0f);
    cop->attachCar(nullptr);
}

TEST_F(CopTest, MarkerColours) {
    int rgb[3];
    cop->stateColour(rgb);
    EXPECT_EQ(rgb[1], 255);  // speed trap: green
    EXPECT_EQ(rgb[0], 0);
    racer = NewRacer(10.0f, 40.0f);
    // The type has to be set before the cop is asked for its colour, since chasing a human is what
    // makes the marker red.
    racer->type = AI::kPlayer;
    UpdateList();
    ASSERT_TRUE(cop->checkForSpeeder());
    cop->stateColour(rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);  // chasing a human: red
}

}  // namespace aicop_test
