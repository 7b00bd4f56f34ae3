/*
 * Checks the brake formulas on their own first, then their effect on the wheels of a reference
 * car. The fixture gives every wheel the same load and rolling speed, and each test changes just
 * the inputs it is about. Forces and spin corrections pile up in the wheels between calls, so a
 * test that brakes the same wheel again clears what it compares. The handbrake flag, the brake
 * reduction and the recorded assertion are globals, which the tests set or refresh before relying
 * on them.
 */
#include "source/sim/physics/psimbrke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/debug/ssassert.h"

namespace psimbrke_test {

using psimtest::Driver;

class Brakes : public testing::Test {
protected:
    void SetUp() override {
        psimtest::MakeDrivable(car);
        // A computer driver by default, so gBrakeReduction stays out of the results until a test
        // switches to the human one.
        car->SetAIEntity(&computer);
        gAssertExpression = nullptr;
        gBrakeReduction = 1.0f;
        for (int i = 0; i < 4; ++i) {
            CCarWheel& w = car->GetWheel(i);
            w.m_tireForce[1] = 3000.0f;
            w.m_contactSpeed = 20.0f;
            // Spin matches the ground speed, so the wheels start out rolling without slip.
            w.m_spin = 20.0f / w.m_radius;
        }
    }
    // The reduction is a global and would otherwise carry over into later tests.
    void TearDown() override { gBrakeReduction = 1.0f; }
    CCarWheel& Wheel(int i) { return car->GetWheel(i); }

    psimtest::ReferenceCar car;
    Driver computer{AI::kRacer};
    Driver human{AI::kPlayer};
};

TEST(BrakeTorque, DiscSizeMaterialAndSlot) {
    const float inch11 = 11.0f * 0.0254f;
    // Material 7 takes the default factor 1 and slot 1 takes 2 percent off: 2500 x 0.98 = 2450.
    // Material 2 at half pedal gives 2500 x 0.95 x 0.5 = 1187.5.
    const struct {
        float diameter;
        int material, slot;
        float amount, torque;
    } cases[] = {
        {inch11, 3, 0, 1.0f, 2500.0f},   {inch11, 0, 0, 1.0f, 2125.0f},  {inch11, 2, 0, 0.5f, 1187.5f},
        {inch11, 7, 1, 1.0f, 2450.0f},   {inch11 * 2.0f, 3, 0, 1.0f, 10000.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.torque, PSimBrake_Torque(c.diameter, c.material, c.slot, c.amount), 0.01f) << c.material;

    // The reader's millimetres: 457.2 is the 18-inch limit, 458 is past it.
    gAssertExpression = nullptr;
    PSimBrake_Torque(457.2f / 1000.0f, 1, 0, 1.0f);
    EXPECT_EQ(nullptr, gAssertExpression);
    // The check records its expression and the torque is still returned: (0.458 / 0.2794)² x 2500
    // is about 6718.
    const float past = PSimBrake_Torque(458.0f / 1000.0f, 3, 0, 1.0f);
    ASSERT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(std::string("fDiameter <= INCH2METERS(18.f)"), gAssertExpression);
    EXPECT_GT(past, 6700.0f);
}

TEST(BrakeForce, AlongTheCar) {
    // The angle -0.3 lies past the quarter-turn clamp and so gives the same 0 as 0.25. The last
    // two rows take the cosine path, one for smooth braking and one for a rear wheel.
    const struct {
        bool front, smooth;
        float angle, factor;
    } cases[] = {
        {true, false, 0.25f, 0.0f},  {true, false, -0.3f, 0.0f}, {true, false, 0.0f, 1.0f},
        {true, false, 0.125f, float(1.0 - std::pow(0.5, double(0.15f)))},
        {true, false, 0.05f, float(1.0 - std::pow(4.0 * double(0.05f), double(0.15f)))},
        {true, true, 0.125f, std::cos(0.125f * 6.2831855f)}, {false, false, 0.05f, std::cos(0.05f * 6.2831855f)},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.factor, PSimBrake_ForceFactor(c.front, c.smooth, c.angle)) << c.front << c.smooth << c.angle;
}

TEST_F(Brakes, BelowOneMetrePerSecondTheTorqueIsPedalTimesLoadTimesRadius) {
    CCarWheel& w = Wheel(3);
    car->GetSpecs().getBrakeSpecsRear().abs = 0;
    // 0.8 is below the limit of 1 for the load formula but above 0.25, so the braking is not
    // smooth and the traction limit does not cap it.
    w.m_contactSpeed = 0.8f;
    w.m_spin = 0.8f / w.m_radius;
    w.m_tireForce[2] = 0.0f;
    PSimBrake_ApplyWheel(&w, 0.5f, false);
    EXPECT_FLOAT_EQ(-0.5f * 3000.0f, w.m_tireForce[2]);
}

TEST_F(Brakes, NearlyStoppedEveryWheelRollsToTheGroundSpeed) {
    // With anti-lock off, only the speed below 0.25 can select smooth braking.
    car->GetSpecs().getBrakeSpecsRear().abs = 0;
    CCarWheel& w = Wheel(2);
    w.m_contactSpeed = 0.2f;
    w.m_spin = 3.0f;
    PSimBrake_ApplyWheel(&w, 1.0f, false);
    EXPECT_FLOAT_EQ(-(3.0f - 0.2f / w.m_radius) * 30.0f, w.m_spinAccel[0]);

    // At speed without anti-lock the wheel locks: the correction only grows.
    w.m_contactSpeed = 20.0f;
    w.m_spin = 20.0f / w.m_radius;
    // The first call left its correction here, and the locking branch adds to whatever it finds.
    w.m_spinAccel[0] = 0.0f;
    PSimBrake_ApplyWheel(&w, 1.0f, false);
    EXPECT_LT(w.m_spinAccel[0], 0.0f);
    // Equality is allowed: at this bound the wheel stops exactly within 1/30 s, and the clamp goes
    // no further.
    EXPECT_GE(w.m_spinAccel[0], -w.m_spin * 30.0f);
}

TEST_F(Brakes, WheelsInTheAirOrUnloadedAreNotBraked) {
    Wheel(0).m_onGround = 0;
    Wheel(1).m_tireForce[1] = 0.0f;
    for (int i : {0, 1}) {
        PSimBrake_ApplyWheel(&Wheel(i), 1.0f, true);
        EXPECT_EQ(0.0f, Wheel(i).m_tireForce[2]) << i;
        EXPECT_EQ(0.0f, Wheel(i).m_spinAccel[0]) << i;
    }
}

TEST_F(Brakes, HandbrakeRampsOnTheRearWheelsOnly) {
    CarControl& c = car->GetControl();
    c.SetHandBrake(1);
    // Ramp values 10, 20, 30 and 30 again, since the ramp stops rising at 30.
    const float expected[] = {0.5548f, 0.9452f, 0.9991f, 0.9991f};
    for (float e : expected) EXPECT_NEAR(e, PSimBrake_HandbrakeAmount(car.get()), 1e-4f);
    EXPECT_EQ(1, gPSimHandbrake);
    c.SetHandBrake(0);
    EXPECT_EQ(0.0f, PSimBrake_HandbrakeAmount(car.get()));
    EXPECT_EQ(0, c.m_handbrakeRamp);

    // The release cleared the ramp, so the update below brakes with the first step's 0.5548.
    c.SetHandBrake(1);
    PSimBrake_Update(car.get());
    EXPECT_EQ(0.0f, Wheel(0).m_tireForce[2]);
    EXPECT_EQ(0.0f, Wheel(1).m_tireForce[2]);
    EXPECT_LT(Wheel(2).m_tireForce[2], 0.0f);
    EXPECT_LT(Wheel(3).m_tireForce[2], 0.0f);
}

TEST_F(Brakes, TheReductionActsOnHumanCarsWithoutTheHandbrake) {
    gBrakeReduction = 0.5f;
    auto force = [&](Driver* driver, uint8_t handbrake) {
        car->SetAIEntity(driver);
        car->GetControl().SetHandBrake(handbrake);
        // Called for its side effect: it refreshes gPSimHandbrake, which decides whether the
        // reduction applies. The amount passed below stays 1.
        PSimBrake_HandbrakeAmount(car.get());
        CCarWheel& w = Wheel(3);
        car->GetSpecs().getBrakeSpecsRear().abs = 0;
        w.m_tireForce[2] = 0.0f;
        w.m_spinAccel[0] = 0.0f;
        PSimBrake_ApplyWheel(&w, 1.0f, false);
        return w.m_tireForce[2];
    };
    const float full = force(&computer, 0);
    EXPECT_FLOAT_EQ(full * 0.25f, force(&human, 0)) << "half the diameter, a quarter of the disc";
    EXPECT_FLOAT_EQ(full, force(&human, 1));
}

TEST_F(Brakes, ADrivenWheelTurningAgainstItsGearIsHeld) {
    // Zero spin counts as held in first gear. Neutral never holds, and neither does wheel 0, which
    // is not driven here.
    const struct {
        int gear, wheel;
        float spin;
        bool held;
    } cases[] = {
        {kGearFirst, 2, -1.0f, true}, {kGearFirst, 2, 0.0f, true},   {kGearFirst, 2, 1.0f, false},
        {kGearReverse, 2, 1.0f, true}, {kGearReverse, 2, -1.0f, false}, {kGearNeutral, 2, -1.0f, false},
        {kGearFirst, 0, -1.0f, false},
    };
    for (const auto& c : cases) {
        car->GetControl().SetCurrentGear(uint8_t(c.gear));
        Wheel(c.wheel).m_spin = c.spin;
        EXPECT_EQ(c.held, PSimBrake_IsRollingBack(&Wheel(c.wheel))) << c.gear << " " << c.spin;
    }

    // Held wheels get the full brake without anti-lock: they lock.
    car->GetControl().SetCurrentGear(kGearFirst);
    Wheel(2).m_spin = -20.0f / Wheel(2).m_radius;
    Wheel(2).m_contactSpeed = -20.0f;
    PSimBrake_Update(car.get());
    // Both signs flip for a wheel rolling backwards: the correction and the force point forwards.
    EXPECT_GT(Wheel(2).m_spinAccel[0], 0.0f);
    EXPECT_GT(Wheel(2).m_tireForce[2], 0.0f);
    EXPECT_EQ(0.0f, Wheel(0).m_tireForce[2]) << "no pedal";
}

}  // namespace psimbrke_test
