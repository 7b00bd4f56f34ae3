/*
 * Checks the engine step and the gear choice against numbers that can be worked out from the
 * reference car's records. A test builds a ReferenceCar, puts it in a known state by writing its
 * gear, throttle, speed and flywheel fields directly, runs one or more PSimEngine calls, and reads
 * the result from the transmission, engine, wheel and control state. The simulation clock and the
 * sound hook are shared by the whole process, so the two fixtures set them up again before each
 * test. The Engine tests look at torque, clutch and wheel forces; the Gears tests look at
 * requests, lever, timers and the shift sound.
 */
#include "source/sim/physics/psimengine.h"

#include <gtest/gtest.h>

#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/audio/audioclc.h"

namespace psimengine_test {

using psimtest::ReferenceCar;

// Revolutions per minute to radians per second, 2 pi / 60: 3000 rpm is about 314 rad/s.
constexpr float kRpmToRad = 0.10471976f;

// Road speed (m/s) to shaft speed on the reference car's rear axle.
float Shaft(float v) { return psimtest::kFinalRatio * v / psimtest::kWheelRadius; }

// Writes the engaged gear, the control's copy of it and the request alike, so that no shift is
// pending afterwards. Setting the gear here bypasses the Apply functions, and with them the shift
// delay that would cut the drive.
void Engage(Car_tObj* car, int gear) {
    car->m_params.transmission.gear = gear;
    car->GetControl().SetCurrentGear(uint8_t(gear));
    car->GetControl().SetGear(uint8_t(gear));
}

// The wheels spin at speed / radius, so they roll without slip: 10 m/s gives 30.3 rad/s. Tests
// that need the wheels to disagree with the car's speed overwrite m_spin after this call.
void Drive(Car_tObj* car, float throttle, float speed) {
    car->GetControl().m_throttle = throttle;
    car->m_linearVelCh[2] = speed;
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_spin = speed / psimtest::kWheelRadius;
}

// The race has to be running for these tests, because the clutch stays open on the grid. Resetting
// the clock each time also keeps one test's ticks out of the next.
class Engine : public testing::Test {
protected:
    void SetUp() override { psimtest::ResetClock(true); }
};

// The ReferenceCar constructor ends with PSimEngine_Init, so this reads the state that call
// leaves, with no step taken. The flags are compared as a whole: kEngineReset must be the one bit
// set.
TEST_F(Engine, ResetLeavesNeutralWithFirstRequested) {
    for (bool automatic : {false, true}) {
        ReferenceCar car(automatic);
        const CarControl& c = car->GetControl();
        EXPECT_EQ(kGearNeutral, car->m_params.transmission.gear);
        EXPECT_EQ(kGearNeutral, c.GetCurrentGear());
        EXPECT_EQ(kGearFirst, c.GetGearRequest());
        EXPECT_EQ(automatic ? 3 : 1, c.GetLever());
        EXPECT_EQ(kEngineReset, car->m_params.engine.flags);
        EXPECT_EQ(psimtest::kMinRpm, PSimEngine_GetFlywheelRPM(car.get()));
        EXPECT_EQ(psimtest::kRedLine, car->m_params.engine.rpmLimit);
    }
}

TEST_F(Engine, EngineBrakingAtTheRevLimit) {
    ReferenceCar car;
    Engage(car.get(), 3);
    Drive(car.get(), 0.0f, 20.0f);
    // Flywheel speed and ratio are set as a matching pair: 6500 rpm over a limit of 6500 is 1.
    car->m_params.engine.flywheelAngVel = float(psimtest::kRedLine) * kRpmToRad;
    car->m_params.engine.rpmRatio = 1.0f;
    PSimEngine_Update(car.get());
    // The expected torque is read through the specs, so the test holds for other torque tables
    // too; what it fixes is the closed-throttle factor of -0.4.
    const float curve = car->GetSpecs().getEngine().GetTorque(psimtest::kRedLine);
    EXPECT_EQ(curve, car->m_params.engine.curveTorque);
    EXPECT_FLOAT_EQ(-0.4f * curve, car->m_params.engine.engineTorque);
}

TEST_F(Engine, CreepUntilTheShaftTurns) {
    psimtest::ResetClock(false);  // the clutch stays open on the grid
    ReferenceCar car;
    Engage(car.get(), 2);
    const struct {
        float spin;
        // Dividing by the final ratio makes the shaft speeds 0, 0.9 and 1.0 rad/s. The creep
        // torque of 10 is still there at 0.9 and gone at exactly 1.0.
        float torque;
    } cases[] = {{0.0f, 10.0f}, {0.9f / psimtest::kFinalRatio, 10.0f}, {1.0f / psimtest::kFinalRatio, 0.0f}};
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_spin = c.spin;
        PSimEngine_Update(car.get());
        EXPECT_EQ(c.torque, car->m_params.transmission.clutchTorque) << c.spin;
    }
}

TEST_F(Engine, SpeedGovernor) {
    // A governor of 0 means no limit. Otherwise the drive is cut from the set speed on, that speed
    // included: 19.9 passes with a governor of 20, while 20.0 does not.
    const struct {
        float governor, speed;
        bool passes;
    } cases[] = {{0.0f, 30.0f, true}, {20.0f, 19.9f, true}, {20.0f, 20.0f, false}, {20.0f, 25.0f, false}};
    for (const auto& c : cases) {
        ReferenceCar car;
        car->GetSpecs().getBasic().speedGovernor = c.governor;
        Engage(car.get(), 6);
        Drive(car.get(), 1.0f, c.speed);
        // In gear 6 at 30 m/s the wheels would turn the engine at about 2735 rpm, so 3000 rpm is
        // ahead of the shaft in all four cases and well under the limit of 6500. A zero clutch
        // torque can then be put down to the governor.
        car->m_params.engine.flywheelAngVel = 3000.0f * kRpmToRad;
        PSimEngine_Update(car.get());
        EXPECT_EQ(c.passes, car->m_params.transmission.clutchTorque != 0.0f) << c.governor << " " << c.speed;
    }
}

TEST_F(Engine, ShiftCutsDriveForTheDelay) {
    for (bool automatic : {true, false}) {
        ReferenceCar car(automatic);
        Drive(car.get(), 1.0f, 0.0f);
        car->GetControl().SetGear(kGearFirst);
        if (automatic) PSimEngine_ApplyAutomaticGearRequest(car.get());
        else PSimEngine_ApplyManualGearRequest(car.get());
        // The gear changes at once; the delay that follows holds back the drive torque, not the
        // gear number.
        ASSERT_EQ(kGearFirst, car->m_params.transmission.gear);
        int cut = 0;
        // Counts the steps without drive torque. The step that brings it back breaks out before
        // the increment, so cut equals the gearShiftDelay of the reference car, 6 or 12. The bound
        // of 100 makes a drive that stays cut fail the check instead of looping for ever.
        for (; cut < 100; ++cut) {
            PSimEngine_Update(car.get());
            if (car->m_params.transmission.driveTorque != 0.0f) break;
        }
        EXPECT_EQ(automatic ? 6 : 12, cut);
    }
}

TEST_F(Engine, AirborneClutchSlipsAndShaftKeepsItsSpeed) {
    ReferenceCar car(true);
    Engage(car.get(), 3);
    Drive(car.get(), 1.0f, 10.0f);
    // One grounded step closes the clutch and stores the shaft speed that the airborne steps are
    // compared with.
    PSimEngine_Update(car.get());
    const PSimTransmissionState& t = car->m_params.transmission;
    EXPECT_EQ(1.0f, t.clutch);
    const float shaft = t.shaftSpeed;
    EXPECT_FLOAT_EQ(Shaft(10.0f), shaft);

    car.body.airTime = 1;
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_onGround = 0;
    for (int step = 1; step <= 12; ++step) {
        // With the spins put back to 0 before every step, a shaft speed taken from the wheels
        // would fall to 0. Finding the old value shows that it is held while the car is in the
        // air.
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_spin = 0.0f;
        PSimEngine_Update(car.get());
        // The clutch loses 0.1 a step: 0.7 after step 3, 0 after step 10. Steps 11 and 12 show
        // that it stops at 0 and does not go negative.
        EXPECT_NEAR(step < 10 ? 1.0f - 0.1f * float(step) : 0.0f, t.clutch, 1e-5f) << step;
        EXPECT_EQ(t.clutch, t.clutchEngagement);
        EXPECT_EQ(shaft, t.shaftSpeed);
    }
    // Just airTime is cleared; the wheels still have m_onGround at 0. The clutch closes fully in
    // one step all the same, so its return does not wait for the wheel flags.
    car.body.airTime = 0;
    PSimEngine_Update(car.get());
    EXPECT_EQ(1.0f, t.clutch);
}

TEST_F(Engine, PuncturedWheelLimps) {
    // The same drive on a sound car and on one with wheel 2 punctured: the force on each wheel
    // scales by 1 - speed / cap; after ten seconds the cap is 2 mph.
    const float speed = 13.4109f;
    // Returns the forward force on the two driven wheels after one step. The clock is reset in
    // each run because the ticks of an earlier run would otherwise count towards this one.
    auto forces = [&](bool punctured, int ticks, float* out) {
        psimtest::ResetClock(true);
        ReferenceCar car;
        Engage(car.get(), 2);
        Drive(car.get(), 1.0f, speed);
        // The wheels stand still while the car moves, so the scaling expected below follows the
        // car's speed and not the wheel spin. The flywheel at 3000 rpm against a resting shaft
        // supplies the drive.
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_spin = 0.0f;
        car->m_params.engine.flywheelAngVel = 3000.0f * kRpmToRad;
        if (punctured) car->GetDamage().Set(2);
        // The puncture is set before these ticks, so their number is its age when the engine
        // steps.
        for (int i = 0; i < ticks; ++i) SimClock::Get().Tick();
        PSimEngine_Update(car.get());
        out[0] = car->GetWheel(2).m_tireForce[2];
        out[1] = car->GetWheel(3).m_tireForce[2];
    };
    float sound[2], now[2], later[2];
    forces(false, 0, sound);
    forces(true, 0, now);
    forces(true, 600, later);
    // Guards the divisions below, which need a sound car that really drives.
    ASSERT_GT(sound[0], 0.0f);
    // With 13.4109 m/s the fresh puncture leaves 0.5 of the force on wheel 2 and 0.88 on wheel 3,
    // the sound wheel of the axle. Later the speed is above the cap, and the force stops at 0
    // instead of turning negative.
    EXPECT_NEAR(1.0f - speed / 26.8218f, now[0] / sound[0], 1e-4f);
    EXPECT_NEAR(1.0f - speed / 111.7575f, now[1] / sound[1], 1e-4f);
    EXPECT_EQ(0.0f, later[0]);
    EXPECT_EQ(0.0f, later[1]);
}

TEST_F(Engine, ExcessTractionGoesForwardOnTheSameSide) {
    // Without front drive nothing moves and the rear forces stay above their limits. With it,
    // wheel 2 hands 5000 - 3500 = 1500 to wheel 1, and wheel 3 hands 3000 - 2800 = 200 to wheel 0,
    // which fits in its room of 500. The car is in neutral, so the step adds no drive of its own.
    for (float frontDrive : {0.0f, 0.5f}) {
        ReferenceCar car;
        car->GetSpecs().getBasic().frontDriveRatio = frontDrive;
        car->GetWheel(2).m_tireForce[2] = 5000.0f;  // limit 3500
        car->GetWheel(3).m_tireForce[2] = 3000.0f;
        car->GetWheel(3).m_slipRatio = 1.0f;        // sliding: limit 2800
        car->GetWheel(0).m_tireForce[2] = 3000.0f;  // room 500
        PSimEngine_Update(car.get());
        const float moved = frontDrive != 0.0f ? 1500.0f : 0.0f;
        const float movedLeft = frontDrive != 0.0f ? 200.0f : 0.0f;
        EXPECT_FLOAT_EQ(5000.0f - moved, car->GetWheel(2).m_tireForce[2]);
        EXPECT_FLOAT_EQ(moved, car->GetWheel(1).m_tireForce[2]);
        EXPECT_FLOAT_EQ(3000.0f - movedLeft, car->GetWheel(3).m_tireForce[2]);
        EXPECT_FLOAT_EQ(3000.0f + movedLeft, car->GetWheel(0).m_tireForce[2]);
    }
}

TEST_F(Engine, StallGuardHalvesOnlyTheClutch) {
    ReferenceCar car;
    Engage(car.get(), 2);
    Drive(car.get(), 0.0f, 0.0f);
    PSimEngine_Update(car.get());
    PSimTransmissionState& t = car->m_params.transmission;
    car->m_params.engine.flywheelAngVel = 500.0f * kRpmToRad;
    // A start value other than 1 tells the two steps apart: halving the old clutch would give 0.4,
    // while setting it to 1 first gives the 0.5 expected below.
    t.clutch = 0.8f;
    car->GetSpecs().getTransmission().gearRatios[2] = 0.0f;  // keep stage 2 from touching the clutch
    car.body.airTime = 0;
    // Stage 2 sets both to 1 on the ground; the guard then halves only the clutch.
    PSimEngine_Update(car.get());
    EXPECT_EQ(0.5f, t.clutch);
    EXPECT_EQ(1.0f, t.clutchEngagement);
    // The guard also lifts the flywheel from 500 rpm back to the minimum of 1000.
    EXPECT_EQ(psimtest::kMinRpm, PSimEngine_GetFlywheelRPM(car.get()));
}

// Gears.

struct Sound {
    int calls = 0, id = 0, group = 0, volume = 0, pan = 0;
};
// RecordSound is a plain function with no object to write to, so the record is global. It counts
// the calls but keeps the arguments of the last one alone.
Sound gSound;
void RecordSound(int id, int group, int volume, int pan) { gSound = {gSound.calls + 1, id, group, volume, pan}; }

// Overriding SetUp hides the one in Engine, so it is called explicitly to start the clock. The
// hook outlives a test unless TearDown removes it.
class Gears : public Engine {
protected:
    void SetUp() override {
        Engine::SetUp();
        gSound = {};
        AudioClc_SetPlaySoundHook(RecordSound);
    }
    void TearDown() override { AudioClc_SetPlaySoundHook(nullptr); }
};

TEST_F(Gears, ShiftDownAndUp) {
    ReferenceCar car;
    // Shifting down from neutral gives first, and first stays first, so stepping down from a
    // forward gear does not end in reverse. Gear 6 is the top: shifting up leaves it.
    const struct {
        int gear, down, up;
    } cases[] = {{0, 0, 1}, {1, 2, 2}, {2, 2, 3}, {4, 3, 5}, {6, 5, 6}};
    for (const auto& c : cases) {
        car->m_params.transmission.gear = c.gear;
        car->GetControl().SetLever(uint8_t(c.gear));
        EXPECT_EQ(c.down, PSimEngine_ShiftDown(car.get())) << c.gear;
        EXPECT_EQ(c.down, car->GetControl().GetLever());
        // ShiftDown has just moved the lever, so it is put back before ShiftUp is tried. The
        // engaged gear needs no such repair, as both calls return a request without engaging it.
        car->GetControl().SetLever(uint8_t(c.gear));
        EXPECT_EQ(c.up, PSimEngine_ShiftUp(car.get())) << c.gear;
    }
}

TEST_F(Gears, DirectSelection) {
    ReferenceCar car;
    PSimTransmissionState& t = car->m_params.transmission;
    // A refused choice returns the engaged gear. First gear has a ratio of 3.5: shaft 100 gives
    // 350 rad/s or 3342 rpm, which is accepted, and 200 gives 6685 rpm, above 6500. An index
    // outside the box is brought into range, 9 to 6 and -1 to 0.
    const struct {
        int engaged;
        float shaft;
        int index, result;
    } cases[] = {
        {3, 50.0f, 0, 0},    {3, 50.5f, 0, 3},  // reverse only while the shaft is slow
        {3, 100.0f, 2, 2},   {3, 200.0f, 2, 3},  // first gear would pass the rev limit
        {3, 0.0f, 9, 6},     {3, 0.0f, -1, 0},
    };
    for (const auto& c : cases) {
        t.gear = c.engaged;
        t.shaftSpeed = c.shaft;
        EXPECT_EQ(c.result, PSimEngine_SelectGear(car.get(), c.index)) << c.index << " at " << c.shaft;
    }
    ReferenceCar automatic(true);
    // An automatic car ignores the direct choice of gear 4 and answers with neutral, the gear
    // engaged since Init.
    EXPECT_EQ(kGearNeutral, PSimEngine_SelectGear(automatic.get(), 4));
}

TEST_F(Gears, EngagingAnUpshiftFlagsTheCarAndPlaysTheSound) {
    ReferenceCar car;
    car->GetControl().SetGear(kGearFirst);
    PSimEngine_ApplyManualGearRequest(car.get());
    EXPECT_EQ(0u, car->m_eventFlags);
    EXPECT_EQ(1, gSound.calls);
    EXPECT_EQ(kGearFirst, car->GetControl().GetLever());
    car->GetControl().SetGear(3);
    PSimEngine_ApplyManualGearRequest(car.get());
    EXPECT_EQ(uint32_t(kCarEventUpshift), car->m_eventFlags);
    EXPECT_EQ(2, gSound.calls);
    EXPECT_EQ(122, gSound.id);
    EXPECT_EQ(0, gSound.group);
    EXPECT_EQ(64, gSound.volume);
    EXPECT_EQ(127, gSound.pan);
    EXPECT_EQ(12, car->m_params.transmission.shiftTimer);
    // Gear and request are now equal, so a further call has nothing to engage and plays nothing.
    PSimEngine_ApplyManualGearRequest(car.get());
    EXPECT_EQ(2, gSound.calls);
}

TEST_F(Gears, AutomaticHoldsThirtyDecisionsAfterAShift) {
    ReferenceCar car(true);
    Engage(car.get(), 3);
    CarControl& c = car->GetControl();
    PSimTransmissionState& t = car->m_params.transmission;
    // 25 m/s is above the 22 m/s that the reference car's shift table holds for gear 3, so the
    // first call asks for gear 4. That call makes the request; the next one engages it.
    car->m_linearVelCh[2] = 25.0f;
    t.shaftSpeed = Shaft(25.0f);
    PSimEngine_ApplyAutomaticGearRequest(car.get());
    EXPECT_EQ(4, c.GetGearRequest());
    EXPECT_EQ(30, c.GetShiftHoldTimer());
    PSimEngine_ApplyAutomaticGearRequest(car.get());
    ASSERT_EQ(4, t.gear);

    car->m_linearVelCh[2] = 5.0f;
    t.shaftSpeed = Shaft(5.0f);
    // For 29 calls the low speed changes nothing and the 30th asks for gear 3. The timer's sign
    // tells the direction, 30 after an upshift and -30 after a downshift, and the second half
    // shows that the hold works the same after a downshift.
    for (int i = 1; i < 30; ++i) {
        PSimEngine_ApplyAutomaticGearRequest(car.get());
        ASSERT_EQ(4, c.GetGearRequest()) << i;
    }
    PSimEngine_ApplyAutomaticGearRequest(car.get());
    EXPECT_EQ(3, c.GetGearRequest());
    EXPECT_EQ(-30, c.GetShiftHoldTimer());
    PSimEngine_ApplyAutomaticGearRequest(car.get());
    ASSERT_EQ(3, t.gear);

    car->m_linearVelCh[2] = 25.0f;
    t.shaftSpeed = Shaft(25.0f);
    for (int i = 1; i < 30; ++i) {
        PSimEngine_ApplyAutomaticGearRequest(car.get());
        ASSERT_EQ(3, c.GetGearRequest()) << i;
    }
    PSimEngine_ApplyAutomaticGearRequest(car.get());
    EXPECT_EQ(4, c.GetGearRequest());
}

TEST_F(Gears, LeverLimitsTheTopGear) {
    // Each speed is above the shift speed of its gear, so a request that stays put is due to the
    // lever. Lever 3 allows the upshift, 4 stops at gear 3, and both 5 and 2 stop at gear 2.
    const struct {
        int lever, gear;
        float speed;
        int request;
    } cases[] = {{3, 3, 25.0f, 4}, {4, 3, 25.0f, 3}, {3, 2, 15.0f, 3}, {5, 2, 15.0f, 2}, {2, 2, 15.0f, 2}};
    for (const auto& c : cases) {
        ReferenceCar car(true);
        Engage(car.get(), c.gear);
        car->GetControl().SetLever(uint8_t(c.lever));
        car->m_linearVelCh[2] = c.speed;
        car->m_params.transmission.shaftSpeed = Shaft(c.speed);
        PSimEngine_AutoShift(car.get());
        EXPECT_EQ(c.request, car->GetControl().GetGearRequest()) << "lever " << c.lever;
    }
}

TEST_F(Gears, AutomaticStandstill) {
    ReferenceCar car(true);
    Engage(car.get(), 2);
    CarControl& c = car->GetControl();
    // With no pedal touched and no speed, the logic holds the car itself by writing a full brake
    // of 255 to both the raw and the filtered value.
    PSimEngine_AutomaticGearLogic(car.get());
    EXPECT_TRUE(c.IsHeld());
    EXPECT_EQ(255, c.GetRawBrake());
    EXPECT_EQ(255, c.GetFilteredBrake());

    // Gas in the next step releases the hold at once.
    c.SetBrakeInput(0, 0);
    c.SetGasInput(255, 1);
    PSimEngine_AutomaticGearLogic(car.get());
    EXPECT_FALSE(c.IsHeld());

    // Braking to a stop in second asks for neutral; gas in neutral asks for first.
    Engage(car.get(), 3);
    c.SetGasInput(0, 0);
    c.SetBrakeInput(200, 1);
    car->m_linearVelCh[2] = 1.0f;
    PSimEngine_AutomaticGearLogic(car.get());
    EXPECT_EQ(kGearNeutral, c.GetGearRequest());
    // The logic just stores a request, so the test engages neutral by hand in place of the Apply
    // call.
    Engage(car.get(), kGearNeutral);
    c.SetBrakeInput(0, 0);
    c.SetGasInput(255, 1);
    PSimEngine_AutomaticGearLogic(car.get());
    EXPECT_EQ(kGearFirst, c.GetGearRequest());
    EXPECT_EQ(3, c.GetLever());
}

}  // namespace psimengine_test
