/*
 * Runs the reset, gear matching, watch and statistics methods of a car by setting its fields
 * directly and reading them back. The fixture builds a car with round gear factors and an idle
 * driver under the same car index, and puts the global arguments, body pool and clock back to a
 * known state around each test. Tests start the race clock or make the car human only when the
 * rule at hand needs it. Thresholds are mostly tried from both sides, so a changed limit in the
 * reset code shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/input/cabinetinput.h"
#include "port/cabinet/qxminputraw.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"

namespace carreset_test {

// A bare car with four forward gears, each turning the engine slower per m/s than the last;
// minimum 1000 rpm, red line 6000.
class CarReset : public testing::Test {
protected:
    // Arguments, body pool and clock are global, so whatever an earlier test left in them is
    // cleared before the car takes a body.
    void SetUp() override {
        ArgManager::Clear();
        Newton_InitPool();
        SimClock::Get().Reset();
        car.m_body = Newton_Alloc();
        car.SetCarIndex(3);
        CCarSpecs& specs = car.GetSpecs();
        specs.getTransmission().numberOfGears = 6;  // reverse, neutral, four forward
        specs.getEngine().SetMinRPM(1000);
        specs.getEngine().SetRedLine(6000);
        // Engine rpm per m/s, set by hand because the car's own set-up is not run. speedFactors
        // has to stay the inverse: gear 2 at 400 reaches its 1000 rpm minimum at 2.5 m/s.
        const float rpmPerSpeed[8] = {300, 0, 400, 250, 150, 100, 0, 0};
        for (int g = 0; g < 8; ++g) {
            car.m_params.derived.rpmFactors[g] = rpmPerSpeed[g];
            car.m_params.derived.speedFactors[g] = rpmPerSpeed[g] > 0 ? 1.0f / rpmPerSpeed[g] : 0.0f;
        }
        for (int w = 0; w < 4; ++w) car.GetWheel(w).m_radius = 0.5f;
        // The same index as the car's, by which CanReset finds the driver.
        racer.m_carIndex = 3;
        racers.emplace();
        racers->put(&racer);
        // Lets a test tell whether an assertion fired during its own run.
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        racers.reset();
        car.SetAIEntity(nullptr);
        Newton_InitPool();
        ArgManager::Clear();
        SimClock::Get().Reset();
    }
    // The tick before CheckCountdown is not part of raceTicks: after StartRace(300) the statistics
    // test reads a time of exactly 300.
    void StartRace(int raceTicks) {
        SimClock& clock = SimClock::Get();
        clock.SetCountdown(0);
        clock.Tick();
        clock.CheckCountdown();
        for (int i = 0; i < raceTicks; ++i) clock.Tick();
    }
    void MakeHuman() {
        racer.type = AI::kPlayer;
        car.SetAIEntity(&racer);
    }
    // Undoes the conversion to rad/s; rounding removes the float error, so whole rpm can be
    // compared.
    int Rpm() const { return int(std::lround(car.m_params.engine.flywheelAngVel * 60.0f / 6.2831853f)); }

    aitest::IdleDriver racer;
    Car_tObj car;
    std::optional<aitest::RacerList> racers;
};

TEST_F(CarReset, WhoMayReset) {
    EXPECT_FALSE(car.CanReset()) << "race not started";
    // One tick short of the 600 that an AI car has to wait.
    StartRace(599);
    car.m_linearVelCh[2] = 10.0f;
    EXPECT_FALSE(car.CanReset()) << "an AI car waits ten seconds";
    StartRace(1);
    EXPECT_TRUE(car.CanReset());
    car.m_linearVelCh[2] = 30.0f;
    EXPECT_FALSE(car.CanReset()) << "too fast";
    racers.reset();
    // Back to a permitted speed, so the missing racer is the only reason left for a refusal.
    car.m_linearVelCh[2] = 10.0f;
    EXPECT_FALSE(car.CanReset()) << "no racer drives the car";
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    EXPECT_TRUE(car.CanReset());
    ArgManager::Clear();
    racers.emplace();
    racers->put(&racer);

    MakeHuman();
    car.m_linearVelCh[2] = 60.0f;
    EXPECT_TRUE(car.CanReset()) << "a human car is never refused for its speed";
    car.m_resetGraceTicks = 5;
    EXPECT_FALSE(car.CanReset());
}

TEST_F(CarReset, AHumanResetRollsNoFasterThanTheCarHasBeen) {
    StartRace(10);
    MakeHuman();
    car.m_highestSpeed = 12.0f;
    // Cleared first, so the 128 read below must come from ManualReset.
    Cabinet_SetLamp(0, 0);
    ASSERT_TRUE(car.ManualReset(30.0f));
    EXPECT_FLOAT_EQ(12.0f, car.m_speed);
    EXPECT_EQ(128, gCabinetInputState.bytes[QXM_LAMP_OFFSET]);
    EXPECT_GT(car.m_resetGraceTicks, 0);
    EXPECT_FALSE(car.ManualReset(30.0f)) << "refused during the grace ticks";
}

TEST_F(CarReset, RollingGearAndEngineSpeed) {
    const struct {
        float speed, governor;
        int gear, rpm;
    } cases[] = {
        {0.0f, 0.0f, 2, 0},        // standstill: first gear, engine stopped
        {2.0f, 0.0f, 2, 800},      // below first gear's limit of 2.5 m/s
        {10.0f, 0.0f, 2, 4000},    // first gear within the red line
        {20.0f, 0.0f, 3, 5000},    // first gear would pass it
        {50.0f, 40.0f, 4, 6000},   // the governor caps the speed
        {100.0f, 0.0f, 5, 10000},  // nothing fits: the top gear
    };
    // At 20 m/s gear 2 would need 8000 rpm, so gear 3 takes 5000. The governor turns 50 into 40
    // m/s, where gear 4 gives 150 times 40, exactly the red line, which still fits. At 100 m/s
    // gears 2 to 4 all pass it, and the top gear runs at 10000 rpm uncapped.
    for (const auto& c : cases) {
        car.GetSpecs().getBasic().speedGovernor = c.governor;
        car.DoRollingReset(c.speed);
        EXPECT_EQ(c.gear, car.m_control.GetCurrentGear()) << c.speed;
        EXPECT_EQ(c.gear, car.m_params.transmission.gear) << c.speed;
        EXPECT_EQ(c.rpm, Rpm()) << c.speed;
        EXPECT_FLOAT_EQ(c.governor > 0.0f ? std::min(c.speed, c.governor) : c.speed, car.m_speed);
    }
    car.GetSpecs().getBasic().speedGovernor = 0.0f;
    // The assertion is recorded, yet the reset carries on with the size of the speed: 8 m/s on a
    // 0.5 m wheel gives a spin of 16.
    car.DoRollingReset(-8.0f);
    EXPECT_NE(nullptr, gAssertExpression);
    EXPECT_FLOAT_EQ(8.0f, car.m_speed);
    EXPECT_FLOAT_EQ(16.0f, car.GetWheel(0).m_spin);
}

TEST_F(CarReset, MatchingTheGearCapsTheEngineBelowTheRedLine) {
    car.m_linearVelCh[2] = -10.0f;  // backwards
    car.MatchGearToSpeed();
    EXPECT_EQ(0, car.m_control.GetCurrentGear());
    EXPECT_EQ(3000, Rpm());
    // 20 m/s times 300 would be 6000 rpm; the cap brings it to 5100.
    car.m_linearVelCh[2] = -20.0f;
    car.MatchGearToSpeed();
    EXPECT_EQ(5100, Rpm()) << "0.85 of the red line";
    car.m_linearVelCh[2] = -0.4f;  // barely rolling back counts as forward
    car.MatchGearToSpeed();
    EXPECT_EQ(2, car.m_control.GetCurrentGear());
}

TEST_F(CarReset, TheUprightWatch) {
    // Edit mode makes CanReset agree without a started race.
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    QQuad ground = {};
    Newton* body = car.m_body;
    body->groundPos.eQuad = &ground;
    body->groundPos.normal[1] = 1.0f;
    // Turned half round about the x axis, so the up axis points against the ground normal and the
    // cosine is -1.
    const float roof[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    Newton::SetOrientation(body, roof);
    // The first pass loads 96 and takes one off at once, so 95 passes leave the count at 1.
    for (int pass = 1; pass < 96; ++pass) car.WatchUpright();
    EXPECT_EQ(0, car.GetStats()->GetResets());
    car.WatchUpright();
    EXPECT_EQ(1, car.GetStats()->GetResets()) << "reset at the 96th still pass";

    // Off the world: at the first still pass.
    car.m_resetCountdown = 0;
    body->groundPos.eQuad = nullptr;
    // Above the 0.89 m/s limit, so this pass loads the countdown but does not count.
    body->horizSpeed = 3.0f;
    car.WatchUpright();
    EXPECT_EQ(1, car.GetStats()->GetResets()) << "still moving";
    body->horizSpeed = 0.0f;
    car.WatchUpright();
    EXPECT_EQ(2, car.GetStats()->GetResets());
}

TEST_F(CarReset, TheUprightWatchLeavesARacerInAChaseToThePursuit) {
    ArgManager::SetFlag(ARG_EDITOBJS, 1);
    QQuad ground = {};
    Newton* body = car.m_body;
    body->groundPos.eQuad = &ground;
    body->groundPos.normal[1] = 1.0f;
    const float roof[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    Newton::SetOrientation(body, roof);
    AI::Chase chase;
    racer.join(&chase);
    car.SetAIEntity(&racer);
    // More than two full countdowns, so a count that ran during the chase would have shown as a
    // reset.
    for (int pass = 0; pass < 200; ++pass) car.WatchUpright();
    EXPECT_EQ(0, car.GetStats()->GetResets()) << "on its roof";
    body->groundPos.eQuad = nullptr;
    car.WatchUpright();
    EXPECT_EQ(0, car.GetStats()->GetResets()) << "off the world";

    // Out of the chase the same car is reset at once, being off the world.
    racer.leave(&chase);
    car.WatchUpright();
    EXPECT_EQ(1, car.GetStats()->GetResets());
}

// Without a controlling entity the drop stops at its first line: no route search, no fallback
// to the drive path, and the body stays where it is; with one it goes on to the search.
TEST_F(CarReset, ACarWithoutAControllingEntityIsNeverDropped) {
    const float at[3] = {4.0f, 2.0f, 30.0f};
    Newton::Setposition(car.m_body, at);
    car.SetAIEntity(nullptr);
    testing::internal::CaptureStdout();
    car.DropOnPath();
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("drop car"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed to find an AI path"), std::string::npos) << log;
    const float* now = Newton::Getposition(car.m_body);
    // Compared exactly, since an untouched position must not differ in a single bit of value.
    EXPECT_EQ(std::vector<float>(now, now + 3), std::vector<float>(at, at + 3));

    // The failure message is printed after the route has given no placement, so finding it shows
    // that the drop got past its first check.
    car.SetAIEntity(&racer);
    testing::internal::CaptureStdout();
    car.DropOnPath();
    log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("failed to find an AI path"), std::string::npos) << log;
}

TEST_F(CarReset, UpdateStatsWithoutARaceOrInReverse) {
    // Half a second at 20 m/s adds 10 m to the odometer.
    car.m_simStep = 0.5f;
    car.m_linearVelCh[2] = 20.0f;
    // A value set beforehand, so the check below can tell an untouched average from one worked out
    // as 0.
    car.GetStats()->SetAverageSpeed(7.0f);
    car.UpdateStats();  // race tick 0
    EXPECT_FLOAT_EQ(10.0f, car.GetStats()->GetOdometer());
    EXPECT_FLOAT_EQ(7.0f, car.GetStats()->GetAverageSpeed());
    EXPECT_FLOAT_EQ(80000.0f, car.m_nearestHumanDistance) << "no human car in the game";
    EXPECT_FLOAT_EQ(20.0f, car.m_highestSpeed);

    StartRace(300);
    // Same speed and same tick as the forward case below; the gear alone decides whether the 60
    // mph time is recorded.
    car.m_control.SetCurrentGear(0);
    car.m_linearVelCh[2] = 30.0f;
    car.UpdateStats();
    EXPECT_EQ(0, car.GetStats()->GetAccelerationTime(CCarStats::kAccel60Mph)) << "reverse records nothing";
    car.m_control.SetCurrentGear(3);
    car.UpdateStats();
    EXPECT_EQ(300, car.GetStats()->GetAccelerationTime(CCarStats::kAccel60Mph));
}

TEST_F(CarReset, AnInactiveCarKeepsOnlyItsSpeedAndOdometer) {
    car.SetAIEntity(&racer);  // the racer has no body of its own: asleep
    car.m_simStep = 0.5f;
    // Backwards, to show that speed and odometer go by the size of the velocity.
    car.m_linearVelCh[2] = -20.0f;
    StartRace(300);
    car.UpdateStats();
    EXPECT_FLOAT_EQ(20.0f, car.GetStats()->GetSpeed());
    EXPECT_FLOAT_EQ(10.0f, car.GetStats()->GetOdometer());
    EXPECT_FLOAT_EQ(0.0f, car.GetStats()->GetTripmeter());
    EXPECT_FLOAT_EQ(0.0f, car.m_highestSpeed);
    EXPECT_EQ(0, car.GetStats()->GetAccelerationTime(CCarStats::kAccel100Kph));
}

TEST_F(CarReset, AnAICarMeasuresTheRouteToTheNearestHuman) {
    aitest::IdleDriver human;
    human.m_carIndex = 0;
    racers->put(&human);
    AI::SetHumanCarCount(1);
    racer.routeLength = human.routeLength = 1000.0f;
    // The human is 850 m ahead on a 1000 m loop, which leaves 150 m the other way round.
    racer.setRaceDistance(100.0f);
    human.setRaceDistance(950.0f);
    car.UpdateStats();
    EXPECT_FLOAT_EQ(150.0f, car.m_nearestHumanDistance) << "the shorter way round";
    AI::SetHumanCarCount(0);
    // The list points at the local human, which is gone before TearDown runs, so it is emptied
    // here. The human count is global and goes back to 0 for the same reason of order.
    racers.reset();
}

TEST_F(CarReset, TheStuckWatchFlashesTheLampAndLetsGoOnTheGas) {
    MakeHuman();
    QQuad ground = {};
    car.m_body->groundPos.eQuad = &ground;
    car.m_body->groundPos.normal[1] = 1.0f;
    car.GetStats()->SetAutoResetLatch(false);
    // Far outside the 300-tick collision window, so the shorter wait stays closed and only the
    // long one is tested.
    car.GetStats()->SetLastCollisionTick(-1000);
    car.GetStats()->SetSpeed(2.0f);  // slow: possibly stuck
    Cabinet_SetLamp(0, 128);
    car.WatchStuck(100);
    EXPECT_EQ(100, car.GetStats()->GetWatchStartTick());
    // Exactly 180 ticks watched; the flash needs more than 180, which the call at 281 supplies.
    car.WatchStuck(280);
    EXPECT_EQ(128, gCabinetInputState.bytes[QXM_LAMP_OFFSET]) << "three seconds not yet past";
    car.GetStats()->SetTripmeter(50.0f);
    car.WatchStuck(281);
    EXPECT_EQ(138, gCabinetInputState.bytes[QXM_LAMP_OFFSET]);
    EXPECT_EQ(281, car.GetStats()->GetTrapTick()) << "the trap restarts while slow";
    EXPECT_EQ(0.0f, car.GetStats()->GetTripmeter());

    car.GetStats()->SetAutoResetLatch(true);
    // Above the 128 that opens the latch again once the wait has run out.
    car.m_control.SetGasInput(200, 0);
    car.WatchStuck(300);
    EXPECT_FALSE(car.GetStats()->IsAutoResetLatched()) << "the gas lets the latch go";
    EXPECT_EQ(0, car.GetStats()->GetWatchStartTick());

    ArgManager::SetFlag(ARG_NOABORT, 1);
    // The watch was stopped by the gas, so this call starts it afresh at 400 and the next one sees
    // 300 ticks. The gas is still down, but noabort keeps the latch.
    car.WatchStuck(400);
    car.WatchStuck(700);
    EXPECT_TRUE(car.GetStats()->IsAutoResetLatched()) << "kept under \"noabort\"";

    // Driving normally lights the lamp again.
    car.GetStats()->SetSpeed(20.0f);
    car.WatchStuck(800);
    EXPECT_EQ(128, gCabinetInputState.bytes[QXM_LAMP_OFFSET]);
    EXPECT_EQ(0, car.GetStats()->GetWatchStartTick());
}

}  // namespace carreset_test
