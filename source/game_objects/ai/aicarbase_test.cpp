/*
 * Drives the shared car driver through small subclasses and reads back what it leaves behind: the
 * call trace, the controls it fills in, and the state of the car, its body and its network queue.
 * Most tests take a driver from the fixture, which joins driver, car and body, then step it with
 * doTick or update, or call one reaction directly. Horn timing is checked by moving the clock with
 * Ticks and asking applyHorn whether the button is down. Key states, start-up flags, the clock
 * pause and the network state are global, so the tests that set them put them back.
 */
#include "source/game_objects/ai/aicarbase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pc/tarn/timer.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/gobsection.h"
#include "tools/datakit/lib/io.h"

namespace aicarbase_test {

// A driver whose own driving only notes itself.
struct TestDriver : AI::CarBase {
    explicit TestDriver(int type, const AI::CarBaseProto* proto = nullptr) : CarBase(proto), type(type) {}
    // Read from a plain member, so a test can turn one driver into another kind halfway through,
    // as the vehicle step and edit tests do.
    int getType() const override { return type; }
    void Control(DriverInput& controls) override {
        // The note goes into the call trace, which is how the tests see which control method
        // doTick picked.
        CallTrace_Note("Control");
        controls.gas = gas;
    }
    void parkedControl(DriverInput&) override { CallTrace_Note("parkedControl"); }
    void pullOverControl(DriverInput&) override { CallTrace_Note("pullOverControl"); }
    int type;
    uint8_t gas = 0;
};

// The overrides do nothing, so what a test sees from this driver comes from the inherited horn
// code and the cop type alone.
struct TestCopDriver : AI::CopBase {
    TestCopDriver() : CopBase(nullptr) {}
    int getType() const override { return AI::kCop; }
    void update() override {}
    void Control(DriverInput&) override {}
    void initiateChase(AI::RacerBase*, int) override {}
};

class CarBaseTest : public aitest::SystemsTest {
protected:
    CarBaseTest() : SystemsTest("aicarbase") {}
    void SetUp() override {
        SystemsTest::SetUp();
        // Key states outlive a test. A key still down from an earlier one would hide the
        // up-to-down change the edit-objects tests count.
        for (int key = 0; key < 256; ++key) PCDevice_SetKeyState(key, false);
    }
    // A driver with a car and an active body of its own, enabled.
    TestDriver* Driver(int type, Car_tObj* car, int index = 3) {
        TestDriver* d = new TestDriver(type);
        car->SetCarIndex(index);
        car->m_body = Newton_Alloc();
        car->SetAIEntity(d);
        d->attachCar(car);
        // Enabling has to come after attachCar, because attaching switches both the driver and the
        // body off.
        d->setEnabled(true);
        return d;
    }
};

// The values set in the prototype reach the driver, while what it does not set reads -1: the
// colour, and the car index until a car is attached.
TEST_F(CarBaseTest, BuiltFromItsPrototype) {
    AI::AIRacerProto proto;
    proto.setDriverName("Ada");
    proto.setCarModel(19);
    proto.setSkin(4);
    TestDriver* d = new TestDriver(AI::kRacer, &proto);
    EXPECT_STREQ(d->getName(), "Ada");
    EXPECT_EQ(d->getCarModel(), 19);
    EXPECT_EQ(d->getSkin(), 4);
    EXPECT_EQ(d->getColor(), -1);
    EXPECT_EQ(d->getCarIndex(), -1);
    EXPECT_EQ(d->getDriveState(), AI::CarBase::kNormal);

    // Names come from options and from network peers: at most 31 characters, always ended.
    const std::string longName(40, 'x');
    // Forty characters go in and the first 31 come back, so a long name loses its end and not its
    // start.
    d->setName(longName.c_str());
    EXPECT_EQ(std::string(d->getName()), longName.substr(0, 31));
    // A null name is accepted and clears the old one.
    d->setName(nullptr);
    EXPECT_STREQ(d->getName(), "");

    const struct {
        int state;
        const char* name;
    } names[] = {{0, "kNormal"}, {1, "kReverse"}, {2, "kReverseTurn"}, {3, "kRockford"},
                 {4, "kParked"}, {5, "kPullingOver"}, {6, "UNKNOWN STATE"}, {-1, "UNKNOWN STATE"}};
    // 6 and -1 lie just outside the known states on either side; both must give the fallback text
    // and not read past a table.
    for (const auto& n : names) EXPECT_STREQ(AI::CarBase::getDriveStateName(n.state), n.name);

    // An attached car's AI and body stay off until enabled.
    Car_tObj car;
    car.SetCarIndex(5);
    car.m_body = Newton_Alloc();
    // Enabled too early on purpose: the attachCar that follows must undo it, as the next two
    // checks show.
    d->setEnabled(true);
    d->attachCar(&car);
    EXPECT_FALSE(d->IsEnabled());
    EXPECT_FALSE(Newton::IsActive(car.m_body));
    EXPECT_EQ(d->getCarIndex(), 5);
    EXPECT_EQ(d->getNewton(), car.m_body);
    // No human car is set up in this test, so the search has nothing to measure and answers
    // kFarAway.
    EXPECT_EQ(d->distanceToNearestHuman(d->getPosition()), AI::kFarAway);
}

TEST_F(CarBaseTest, TheTickRunsItsStepsInOrder) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kRacer, &car);
    d->doTick(false);
    // The trace may hold other calls as well. The loop below keeps just these five names in the
    // order they came, so extra calls in between do no harm, but a missing, repeated or swapped
    // step fails.
    const std::vector<std::string> expected = {"CarRecordTracking::Track", "Control", "AudioClc_AddCloseCarCandidate",
                                               "Car_tObj::UpdateStats", "AI::CarBase::loadLocatorTextures"};
    std::vector<std::string> seen;
    for (const std::string& t : trace)
        for (const std::string& e : expected)
            if (t == e) seen.push_back(t);
    EXPECT_EQ(seen, expected);
    // The tick must leave the rate and the step as reciprocals of each other, whatever the rate
    // is.
    EXPECT_FLOAT_EQ(car.m_simRate * car.m_simStep, 1.0f);

    // The drive state picks the control; skipping the step leaves the car alone.
    const struct {
        int state;
        const char* control;
        bool unhandled;
    } states[] = {{AI::CarBase::kParked, "parkedControl", false},
                  {AI::CarBase::kPullingOver, "pullOverControl", false},
                  {AI::CarBase::kReverse, "Control", true},
                  {AI::CarBase::kRockford, "Control", true}};
    for (const auto& s : states) {
        // Cleared for each state, so Traced answers for this one tick and not for an earlier one.
        trace.clear();
        // Reverse and Rockford have no control of their own in doTick: they print the unhandled
        // message and still fall through to Control, so the car is never left without a driver.
        d->setDriveState(s.state);
        testing::internal::CaptureStdout();
        d->doTick(true);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(Traced(s.control)) << s.state;
        EXPECT_FALSE(Traced("AudioClc_AddCloseCarCandidate"));
        EXPECT_FALSE(Traced("Car_tObj::UpdateStats"));
        EXPECT_EQ(out.find("AI::CarBase::doTick - unhandled case") != std::string::npos, s.unhandled) << out;
    }

    // Without a car nothing happens.
    trace.clear();
    TestDriver* idle = new TestDriver(AI::kRacer);
    idle->doTick(false);
    EXPECT_TRUE(trace.empty());
}

TEST_F(CarBaseTest, TheVehicleStepByTypeAndPositionerState) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kNetCar, &car);
    const struct {
        int type, posState;
        bool active;
        AI::CarBase::VehicleStep step;
    } cases[] = {
        {AI::kRacer, POS_STATE_NULL, true, AI::CarBase::kStepFull},
        {AI::kRacer, POS_STATE_NULL, false, AI::CarBase::kStepKinematic},
        {AI::kNetCar, POS_STATE_GUIDE, true, AI::CarBase::kStepFull},
        {AI::kNetCar, POS_STATE_DRONE, false, AI::CarBase::kStepKinematic},
        {AI::kNetCar, POS_STATE_CATCHUP, true, AI::CarBase::kStepKinematicThenWheels},
        {AI::kNetCar, POS_STATE_SIMULATE, true, AI::CarBase::kStepWheels},
        {AI::kNetCar, POS_STATE_WARP, false, AI::CarBase::kStepWheels},
    };
    // A racer goes by the body alone: active gives the full step, inactive the kinematic one. A
    // network car in guide or drone is expected to give the same pair, while catch-up moves
    // kinematically and then runs the wheels. Simulate and warp run just the wheels, tried once
    // with the body active and once without.
    for (const auto& c : cases) {
        d->type = c.type;
        car.m_netQueue.SetPosState(uint16_t(c.posState));
        Newton_SetActive(car.m_body, c.active);
        EXPECT_EQ(d->vehicleStep(), c.step) << c.type << " " << c.posState << " " << c.active;
    }

    // A kinematic step moves the body toward the steering target at the target speed.
    d->type = AI::kRacer;
    Newton_SetActive(car.m_body, false);
    const float target[3] = {0, 0, 10};
    d->setSteerTarget(target);
    struct Mover : TestDriver {
        using TestDriver::TestDriver;
        // Asking for a speed through driveAtSpeed records the target speed that the kinematic step
        // then uses.
        void Control(DriverInput& c) override { driveAtSpeed(9.0f, c); }
    };
    Car_tObj car2;
    Mover* m = new Mover(AI::kRacer);
    car2.SetCarIndex(4);
    car2.m_body = Newton_Alloc();
    // The driver is attached but never enabled, so the body stays inactive, and that is what
    // selects the kinematic step for a racer.
    m->attachCar(&car2);
    m->setSteerTarget(target);
    trace.clear();
    m->doTick(false);
    // One step covers a thirtieth of a second: 9 / 30 = 0.3 along z, straight at the target. The
    // speed is the target speed at once, with no run-up.
    EXPECT_FLOAT_EQ(m->getPosition()[2], 0.3f);
    EXPECT_FLOAT_EQ(m->getSpeed(), 9.0f);
}

TEST_F(CarBaseTest, UpdateHandsASimulatingNetCarBackOrRespawns) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kNetCar, &car);
    car.m_netQueue.SetPosState(POS_STATE_SIMULATE);
    car.m_netQueue.SetPosParam(2.0f);
    Newton_SetActive(car.m_body, false);
    // A network car in the simulate state goes over to warp, and update returns at that point.
    d->update();
    EXPECT_EQ(car.m_netQueue.GetPosState(), POS_STATE_WARP);
    EXPECT_FALSE(Traced("AI::CarBase::watchShifter"));  // handed back before anything else

    // Any other car is put back on its path; without one it stays out and tries again.
    d->type = AI::kRacer;
    // The body is inactive and the driver has no path, so the respawn fails. The body must stay
    // off and no rolling reset may run, yet the rest of update goes on.
    d->update();
    EXPECT_FALSE(Newton::IsActive(car.m_body));
    EXPECT_FALSE(Traced("Car_tObj::DoRollingReset"));
    EXPECT_TRUE(Traced("AI::CarBase::watchShifter"));

    trace.clear();
    // With the body active there is nothing to put back, and update goes straight on to its usual
    // work.
    Newton_SetActive(car.m_body, true);
    d->update();
    EXPECT_TRUE(Traced("AI::CarBase::watchShifter"));

    trace.clear();
    // A disabled driver's update must leave no trace at all, not even the shifter watch.
    d->setEnabled(false);
    d->update();
    EXPECT_TRUE(trace.empty());
}

TEST_F(CarBaseTest, HornPatterns) {
    TestDriver* d = new TestDriver(AI::kTraffic);
    Ticks(100);
    d->playHorn("CAC");
    std::string horn;
    // Letters alternate between horn and silence, and each lasts five ticks per place in the
    // alphabet: C is 15 on, A is 5 off, C is 15 on. That makes 35 ticks, so the last two of the 37
    // samples are silent.
    for (int i = 1; i <= 37; ++i) {
        Ticks(1);
        DriverInput c;
        d->applyHorn(c);
        horn += (c.buttons & kInputHorn) ? '1' : '0';
    }
    EXPECT_EQ(horn, std::string(15, '1') + std::string(5, '0') + std::string(15, '1') + "00");

    // "A" honks 5 ticks; a second pattern meanwhile is ignored, afterwards it starts.
    d->playHorn("a");
    Ticks(3);
    d->playHorn("Z");
    horn.clear();
    for (int i = 0; i < 4; ++i) {
        DriverInput c;
        d->applyHorn(c);
        horn += (c.buttons & kInputHorn) ? '1' : '0';
        Ticks(1);
    }
    EXPECT_EQ(horn, "1110");
    // The first pattern has run out by now, so this one is accepted; "B" lasts 10 ticks and the
    // tenth still sounds.
    d->playHorn("B");
    Ticks(10);
    DriverInput c;
    d->applyHorn(c);
    EXPECT_TRUE(c.buttons & kInputHorn);

    // Letters only set the length; anything else never makes the walk run away.
    d->playHorn("");
    // Empty and null patterns must both be accepted without harm.
    d->playHorn(nullptr);
    Ticks(100);
    // Characters that are no letters and a long run of them: the test asks just that applyHorn
    // returns, and expects nothing of the button.
    d->playHorn("!~ZZZZZZZZZZZZZZZZZZZZ");
    Ticks(10);
    DriverInput odd;
    d->applyHorn(odd);

    // A cop never starts one.
    TestCopDriver* cop = new TestCopDriver;
    cop->playHorn("CAC");
    Ticks(1);
    DriverInput copControls;
    cop->applyHorn(copControls);
    EXPECT_FALSE(copControls.buttons & kInputHorn);
}

TEST_F(CarBaseTest, HornReactions) {
    AI::TrafficCarProto proto;
    // Every reaction gets a letter of its own, so the length of the honk alone tells which entry
    // was used.
    datakit::IniDoc doc = {{"entity0",
                            {{"type", "Traffic"},
                             {"HonkBlocking", "A"},
                             {"HonkOnComming", "B"},
                             {"HonkCollision1", "C"},
                             {"HonkCollision2", "D"},
                             {"HonkCollision3", "E"},
                             {"HonkCollision4", "F"}}}};
    const std::string text = datakit::WriteIniText(doc);
    std::string error;
    ASSERT_TRUE(datakit::WriteFile(dir.path() + "/honks.ini", text.data(), text.size(), &error));
    {
        IniLoadFile ini("honks.ini");
        proto.load(ini, "entity0");
    }
    Car_tObj other;
    other.m_body = Newton_Alloc();
    // Owner and owner kind are what make this body count as a car when it turns up in a contact.
    other.m_body->owner = &other;
    other.m_body->ownerKind = kNewtonOwnerCar;
    const struct {
        float speed;
        int ticks;  // of the pattern started, 0 for none
    } impacts[] = {{4.0f, 0}, {5.0f, 15}, {10.0f, 20}, {20.0f, 25}, {30.0f, 30}};
    // Speed 4 is too slow for a honk. The speeds 5, 10, 20 and 30 pick the four collision patterns
    // C, D, E and F, which at five ticks a letter last 15, 20, 25 and 30 ticks.
    for (const auto& impact : impacts) {
        // A fresh driver for each impact, since a pattern still running would make playHorn ignore
        // the next one.
        TestDriver* d = new TestDriver(AI::kTraffic, &proto);
        NewtonContact contact{};
        contact.other = other.m_body;
        contact.mass = 2.0f;
        // The driver must divide the momentum by the mass to get the impact speed. Taken
        // undivided, the first case would read 4 * 2 = 8 and honk when it should stay quiet.
        contact.normalMomentum = impact.speed * 2.0f;
        d->onCollision(contact);
        // A started pattern holds the horn now; its length shows which one it is.
        Ticks(impact.ticks ? impact.ticks : 1);
        DriverInput c;
        d->applyHorn(c);
        EXPECT_EQ((c.buttons & kInputHorn) != 0, impact.ticks != 0) << impact.speed;
        // One tick past the expected length the horn must be off. Together with the check before
        // it, this pins the length exactly.
        Ticks(1);
        DriverInput after;
        d->applyHorn(after);
        EXPECT_FALSE(after.buttons & kInputHorn) << impact.speed;
        Ticks(200);
    }
    TestDriver* d = new TestDriver(AI::kTraffic, &proto);
    // These three calls stay below what makes the driver honk. The loud calls further down use a
    // lower number for the blocked case and raise one number of each quiet oncoming case, so each
    // limit is tested on its own. The other car may be null.
    EXPECT_FALSE(d->onBlocked(nullptr, 20.0f));
    d->onOncoming(nullptr, 13.0f, 5.0f);
    d->onOncoming(nullptr, 20.0f, 0.0f);
    Ticks(1);
    DriverInput quiet;
    d->applyHorn(quiet);
    EXPECT_FALSE(quiet.buttons & kInputHorn);
    d->onOncoming(nullptr, 20.0f, 5.0f);  // pattern "B": 10 ticks
    Ticks(10);
    DriverInput loud;
    d->applyHorn(loud);
    EXPECT_TRUE(loud.buttons & kInputHorn);
    // Lets pattern "B" run out; otherwise the next reaction would be ignored.
    Ticks(100);
    // The result is false although the horn starts, so it does not tell a caller whether the
    // driver honked.
    EXPECT_FALSE(d->onBlocked(nullptr, 10.0f));  // pattern "A"
    Ticks(5);
    DriverInput blocked;
    d->applyHorn(blocked);
    EXPECT_TRUE(blocked.buttons & kInputHorn);
}

TEST_F(CarBaseTest, ADisabledBodyBlinksInACarCamera) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kRacer, &car);
    SSCameraDirector director;
    director.SetCar(&car);
    director.PushCamera(kCamLow);  // a camera on the car
    SSCameraDirector overhead;                       // none
    car.m_body->disabled = 30;
    const int rate = TIMER_gethz();
    // At 12 ticks a second the blink period, rate / 6, is 2 and its half, rate / 12, is 1. A
    // slower timer would leave no hidden tick, or a division by zero.
    ASSERT_GE(rate, 12);
    // The timer runs: within a blink period the car is seen and hidden.
    bool seen = false, hidden = false;
    // Gives up after a second's worth of ticks, and stops as soon as both phases have been seen.
    for (int i = 0; i < rate && !(seen && hidden); ++i) {
        const int32_t before = TIMER_ticks();
        const bool h = d->isHidden(&director);
        // The timer may move on between the two reads, so the exact phase is compared just when
        // the tick is the same before and after.
        if (TIMER_ticks() == before) {
            // The car is hidden in the later part of each period. At 60 ticks a second the period
            // is 10: remainders 0 to 5 show the car and 6 to 9 hide it.
            EXPECT_EQ(h, before % (rate / 6) > rate / 12);
        }
        (h ? hidden : seen) = true;
        TIMER_wait(1);
    }
    EXPECT_TRUE(seen && hidden);

    // Never while the body is enabled, the clock paused or the view's camera not on a car;
    // and never for a network car the network game holds inactive.
    auto neverHidden = [&]() {
        // Samples across one whole blink period, so a car that did blink would be caught in its
        // hidden part.
        for (int i = 0; i < rate / 6; ++i) {
            if (d->isHidden(&director)) return false;
            TIMER_wait(1);
        }
        return true;
    };
    car.m_body->disabled = 0;
    EXPECT_TRUE(neverHidden());
    // Disabled again, so that the paused clock is the one thing left that can keep the car
    // visible.
    car.m_body->disabled = 30;
    SimClock::Get().Pause();
    EXPECT_TRUE(neverHidden());
    SimClock::Get().Unpause();
    for (int i = 0; i < rate / 6; ++i) {
        EXPECT_FALSE(d->isHidden(&overhead));
        TIMER_wait(1);
    }
    // The network state must be on for the inactive mark to count. Index 3 is the one the fixture
    // gave this car.
    netgame()->SetState(true, true);
    netgame()->SetCarActive(3, false);
    EXPECT_TRUE(neverHidden());
    netgame()->SetState(false, false);
    netgame()->SetCarActive(3, true);
}

TEST_F(CarBaseTest, HumanControlsFromInputOrReplay) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kPlayer, &car);
    car.m_humanIndex = 0;
    SimClock::Get().SetRaceSteps(0);
    // -7 marks the value as untouched: the read below must replace it, and the last case must
    // leave it alone.
    car.GetStats()->SetLastNoGasTick(-7);
    DriverInput c;
    d->readHumanControls(c);  // no input pressed: the gas is 0
    EXPECT_EQ(car.GetStats()->GetLastNoGasTick(), SimClock::Get().GetRaceTicks());

    // During a replay without recorded controls the replay ends.
    gameRules()->SetReplay(true);
    frontEnd()->SetResult(0);
    d->readHumanControls(c);
    EXPECT_EQ(frontEnd()->GetMode(), 23);
    // Off again, so that the last read is not taken for a replay.
    gameRules()->SetReplay(false);

    // A car without a local player asserts and reads nothing.
    car.m_humanIndex = 2;
    car.GetStats()->SetLastNoGasTick(-7);
    d->readHumanControls(c);
    EXPECT_TRUE(Asserted("car human index out of range"));
    // The mark is still there, so the method returned before it touched the car's statistics.
    EXPECT_EQ(car.GetStats()->GetLastNoGasTick(), -7);
}

TEST_F(CarBaseTest, ResetAndRetire) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kRacer, &car);
    d->setDriveState(AI::CarBase::kParked);
    d->playHorn("A");
    // Retiring takes even a parked driver back to pulling over.
    d->retire();
    EXPECT_TRUE(d->isRetiring());
    EXPECT_TRUE(d->isPullingOver());
    d->reset();
    EXPECT_EQ(d->getDriveState(), AI::CarBase::kNormal);
    EXPECT_FALSE(d->isRetiring());
    // Pattern "A" would still sound at its first tick, so silence here shows that reset dropped
    // it.
    Ticks(1);
    DriverInput c;
    d->applyHorn(c);
    EXPECT_FALSE(c.buttons & kInputHorn);
}

TEST_F(CarBaseTest, AStruckPropKeepsTheFirstCarThatHitIt) {
    Car_tObj first, second, other;
    TestDriver* a = Driver(AI::kRacer, &first, 3);
    TestDriver* b = Driver(AI::kRacer, &second, 4);
    int object = 0;
    Newton* prop = Newton_Alloc();
    // Any non-null owner will do. Together with the owner kind it makes the body a prop, and the
    // object itself is never looked into.
    prop->owner = &object;
    prop->ownerKind = kNewtonOwnerBoom;
    Newton* loose = Newton_Alloc();  // a body of no object
    other.m_body = Newton_Alloc();
    other.m_body->owner = &other;
    other.m_body->ownerKind = kNewtonOwnerCar;
    auto hit = [](TestDriver* d, Newton* body) {
        NewtonContact contact{};
        contact.other = body;
        contact.mass = 1.0f;
        contact.normalMomentum = 1.0f;  // too slow to honk: the mark needs no speed
        d->onCollision(contact);
    };
    hit(a, prop);
    hit(b, prop);
    // The second hit must not replace the first car, so whoever struck the prop first is the one
    // on record.
    EXPECT_EQ(prop->hitByCar, &first);
    prop->hitByCar = nullptr;  // the barrel took the mark
    hit(b, prop);
    EXPECT_EQ(prop->hitByCar, &second);
    // A body without an owner and a body owned by a car must both stay unmarked.
    hit(a, loose);
    hit(a, other.m_body);
    EXPECT_EQ(loose->hitByCar, nullptr);
    EXPECT_EQ(other.m_body->hitByCar, nullptr);
}

TEST_F(CarBaseTest, EditObjectsResetsAHumanCarOnEachPress) {
    Car_tObj car;
    TestDriver* d = Driver(AI::kPlayer, &car);
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    auto resets = [&]() {
        int n = 0;
        // The trace is not cleared between the steps, so this is a running total and the table
        // lists totals too.
        for (const std::string& t : trace) n += t == "Car_tObj::ManualReset";
        return n;
    };
    const struct {
        int type;
        bool down;
        int resets;  // in total so far
    } steps[] = {{AI::kPlayer, false, 0}, {AI::kPlayer, true, 1}, {AI::kPlayer, true, 1},
                 {AI::kPlayer, false, 1}, {AI::kPlayer, true, 2}, {AI::kRacer, false, 2},
                 {AI::kRacer, true, 2}};
    // What counts is the change from up to down: up, down, still down, up, down gives 0, 1, 1, 1,
    // 2. A racer's press adds nothing.
    for (const auto& s : steps) {
        d->type = s.type;
        PCDevice_SetKeyState(0x2E, s.down);
        // The key must work although the vehicle step is skipped.
        d->doTick(true);
        EXPECT_EQ(resets(), s.resets);
    }
    ArgManager::Clear();
    PCDevice_SetKeyState(0x2E, false);
    d->type = AI::kPlayer;
    // A tick with the key up makes the next one a fresh press, so the missing flag is the one
    // thing that can hold the reset back.
    d->doTick(true);
    PCDevice_SetKeyState(0x2E, true);
    d->doTick(true);
    EXPECT_EQ(resets(), 2);  // only with "editobjs"
    PCDevice_SetKeyState(0x2E, false);
}

// With a shift key held the press places the start where the car stands, without one a
// checkpoint; the car is reset first.
TEST_F(CarBaseTest, EditObjectsPlacesAStartWithShiftElseACheckpoint) {
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    // Starting from an empty section, press k creates instance k, which is how the loop finds what
    // it has just placed.
    const datakit::Bytes file = datakit::WriteGobSection(datakit::GobSection{});  // no objects of its own
    GOBDefs defs;
    ASSERT_NE(defs.Load(file.data(), uint32_t(file.size())), nullptr);
    // The global points at a local object, so it has to be cleared before the test returns.
    gGOBDefs = &defs;
    Car_tObj car;
    TestDriver* d = Driver(AI::kPlayer, &car);
    const float at[3] = {4.0f, 1.0f, 9.0f};
    Newton::Setposition(car.m_body, at);
    const struct {
        int shiftKey;  // 0 none
        const char* trigger;
    } presses[] = {{0x2A, "Checkpoint Start"}, {0, "Checkpoint Type 0"}, {0x36, "Checkpoint Start"}};
    for (int k = 0; k < 3; ++k) {
        trace.clear();
        if (presses[k].shiftKey) PCDevice_SetKeyState(presses[k].shiftKey, true);
        PCDevice_SetKeyState(0x2E, true);
        d->doTick(true);
        // The key goes up and a tick runs, so that the next round counts as a new press.
        PCDevice_SetKeyState(0x2E, false);
        if (presses[k].shiftKey) PCDevice_SetKeyState(presses[k].shiftKey, false);
        d->doTick(true);
        const GOBInstance* placed = defs.GetGobInstance(k);
        ASSERT_NE(placed, nullptr);
        EXPECT_STREQ(placed->gob->trigger->name, presses[k].trigger) << k;
        EXPECT_FLOAT_EQ(placed->position[0], 4.0f) << k;
        EXPECT_FLOAT_EQ(placed->position[2], -9.0f) << k;  // the world's z runs the other way
        const auto reset = std::find(trace.begin(), trace.end(), "Car_tObj::ManualReset");
        const auto restart = std::find(trace.begin(), trace.end(), "Boom_Restart");
        // A missing reset also fails here: its search gives the end of the trace, which is not
        // before the restart.
        EXPECT_TRUE(reset < restart && restart != trace.end()) << k;
    }
    // Done before defs goes out of scope, or the global would be left pointing at a dead object.
    gGOBDefs = nullptr;
    ArgManager::Clear();
}

}  // namespace aicarbase_test
