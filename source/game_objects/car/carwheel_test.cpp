/*
 * Checks the wheel simulation against expected numbers, function by function. The tests write the
 * wheel or car fields a function reads, call it, and read back the fields it changed, so the
 * stages are tried without running a whole step. The reference car of the test kit supplies mass,
 * tyres and loads, and the two fixtures add axle distances, track widths and a tyre curve. The
 * assert record, the option table and the clock outlive a test, so tests that depend on them set
 * them first.
 */
#include "source/game_objects/car/carwheel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"

namespace carwheel_test {

// Many of the ratios sit on or just beside the edges between bands: -0.05 still keeps everything,
// while -0.051 falls to 4.375 times 0.051, or 0.223125.
TEST(Wheel, SlipFactorTable) {
    const struct {
        float ratio, factor;
    } cases[] = {
        {-0.05f, 1.0f},     {0.15f, 1.0f},      {0.0f, 1.0f},         {-0.051f, 0.223125f},
        {-0.2f, 0.875f},    {-0.2001f, 0.79996f}, {-1.0f, 0.5f},      {-8.0f, 0.125f},
        {0.5f, 0.855882f},  {1.0f, 0.65f},      {8.0f, 0.2503f},      {16.0f, 0.125f}, {100.0f, 0.0625f},
    };
    CCarWheel w;
    for (const auto& c : cases) {
        w.m_slipRatio = c.ratio;
        EXPECT_NEAR(c.factor, w.GetSlipFactor(), 1e-5f) << c.ratio;
    }
}

TEST(Wheel, ResetWithoutAnOwnerAsserts) {
    CCarWheel w;
    // Cleared first so that an assert left by an earlier test cannot pass for this one.
    gAssertExpression = nullptr;
    w.m_spin = 5.0f;
    w.Reset();
    ASSERT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(std::string("(m_owner)"), gAssertExpression);
    // The untouched spin shows that Reset returns after the assert instead of going on without an
    // owner.
    EXPECT_EQ(5.0f, w.m_spin);
}

TEST(Wheel, ResetStandsTheWheelUnderTheBody) {
    psimtest::ReferenceCar car;
    // Different radii per axle show that wheels 0 and 1 take the first and 2 and 3 the second.
    car->m_params.derived.wheelRadii[0] = 0.31f;
    car->m_params.derived.wheelRadii[1] = 0.34f;
    car.body.groundPos.surface = 3;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        w.m_spin = 40.0f;
        w.m_onGround = 0;
        w.m_roadSurfaceFrictionUk = 0.1f;
        w.Reset();
        EXPECT_EQ(0.0f, w.m_spin);
        EXPECT_EQ(1, w.m_onGround);
        EXPECT_EQ(3, w.getDriveSurfaceType());
        EXPECT_EQ(1.0f, w.getRoadSurfaceFrictionUs());
        EXPECT_EQ(0.8f, w.getRoadSurfaceFrictionUk());
        EXPECT_EQ(i < 2 ? 0.31f : 0.34f, w.m_radius);
        EXPECT_FLOAT_EQ(-0.25f * 1400.0f * 9.81f, w.getTireForceY());
    }
}

class WheelSteering : public testing::Test {
protected:
    void SetUp() override {
        CarDerivedParams& d = car->m_params.derived;
        // In turns, so a steering value of 0.5 asks for 0.05 turns, or 18 degrees.
        d.maxSteerAngle = 0.1f;
        d.frontAxleDistance = 1.17f;
        d.rearAxleDistance = 1.43f;
        car->GetSpecs().getBasic().frontTrackWidth = 1.5f;
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_steered = 1;
    }
    float Steer(int wheel, float s, float speed) {
        car->m_linearVelCh[2] = speed;
        car->GetWheel(wheel).UpdateSteering(s);
        return car->GetWheel(wheel).GetSteerAngle();
    }
    psimtest::ReferenceCar car;
};

TEST_F(WheelSteering, FrontInnerWheelTurnsTighter) {
    const float delta = 0.05f;
    // The track is taken off the turning radius: 8.0 m less 1.5 leaves 6.5, so 0.05 turns becomes
    // about 0.0605.
    const float inner = std::atan2(2.6f, 2.6f / std::tan(delta * 6.2831855f) - 1.5f) / 6.2831855f;
    EXPECT_GT(inner, delta);
    EXPECT_FLOAT_EQ(inner, Steer(1, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(delta, Steer(0, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(-inner, Steer(0, -0.5f, 0.0f));
    EXPECT_FLOAT_EQ(-delta, Steer(1, -0.5f, 0.0f));
    // Straight through below a thousandth of a turn.
    EXPECT_FLOAT_EQ(0.0009f, Steer(1, 0.009f, 0.0f));
    car->GetWheel(1).m_steered = 0;
    EXPECT_EQ(0.0f, Steer(1, 0.5f, 0.0f));
}

TEST_F(WheelSteering, RearWheelsAgainstTheFrontSlowWithItFast) {
    // Wide enough for both limits to be reached: a full s at 8 m/s asks for -0.2 times 0.5, or
    // -0.1, and is cut to -1/18. The case at 8.9406 shows that the boundary itself belongs to the
    // slow rule.
    car->m_params.derived.maxSteerAngle = 0.5f;
    const struct {
        float s, speed, angle;
    } cases[] = {
        {0.2f, 8.0f, -0.02f},       {1.0f, 8.0f, -1.0f / 18.0f}, {-1.0f, 8.9406f, 1.0f / 18.0f},
        {0.05f, 9.0f, 0.0125f},     {0.5f, 9.0f, 1.0f / 36.0f},  {-0.5f, 20.0f, -1.0f / 36.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(c.angle, Steer(2, c.s, c.speed)) << c.s << " at " << c.speed;
}

using psimtest::Driver;

TEST(Wheel, FrictionCircle) {
    AI::ScopedEntityList list;
    // Declared before the car, which points to them, so they are destroyed after it.
    Driver human(AI::kPlayer), computer(AI::kTraffic);
    psimtest::ReferenceCar car;
    CCarTireSpecs tyre;
    tyre.m_slipRatio = 2.0f;
    CCarWheel& w = car->GetWheel(2);
    w.m_tireSpec = &tyre;
    // LimitGrip changes forces in place, so every call starts again from 3000 and 4000 N, which
    // combine to 5000.
    auto limit = [&](Driver* driver, float slip, float speed) {
        car->SetAIEntity(driver);
        car->m_linearVelCh[2] = speed;
        w.m_slipRatio = slip;
        w.m_tireForce[0] = 3000.0f;
        w.m_tireForce[1] = 3500.0f;
        w.m_tireForce[2] = 4000.0f;
        w.m_alignGroup[1] = 10.0f;
        w.LimitGrip();
    };
    // 5000 N against 3500 N of grip: scaled back toward the sliding grip.
    const float r = 0.8f * 3500.0f / 5000.0f;
    // r is 0.56 and k about 0.745, so 3000 N becomes about 2234 N; the moment takes r in full and
    // drops to 5.6.
    const float k = std::sqrt(0.99f * r);
    limit(&computer, 0.5f, 5.0f);
    EXPECT_FLOAT_EQ(3000.0f * k, w.m_tireForce[0]);
    EXPECT_FLOAT_EQ(4000.0f * k, w.m_tireForce[2]);
    EXPECT_FLOAT_EQ(10.0f * r, w.GetAlignMoment());

    const float p = 0.855882f;  // slip factor at 0.5
    limit(&human, 0.5f, 5.0f);
    EXPECT_NEAR(3000.0f * k * p * p, w.m_tireForce[0], 0.05f);
    EXPECT_NEAR(4000.0f * k * std::pow(p, 0.25f), w.m_tireForce[2], 0.05f);
    // 18 m/s is the lowest speed at which a human driver is spared the extra loss.
    limit(&human, 0.5f, 18.0f);
    EXPECT_FLOAT_EQ(3000.0f * k, w.m_tireForce[0]);

    // Inside the circle nothing changes.
    car->SetAIEntity(&computer);
    w.m_tireForce[0] = 1000.0f;
    w.m_tireForce[2] = 1000.0f;
    w.LimitGrip();
    EXPECT_EQ(1000.0f, w.m_tireForce[0]);
}

TEST(Wheel, RollingCoefficient) {
    EXPECT_EQ(0.0f, PSimCar_RollingCoefficient(0.99f));
    EXPECT_FLOAT_EQ(0.011f + 2.74e-6f, PSimCar_RollingCoefficient(1.0f));
    EXPECT_FLOAT_EQ(0.011f + 2.74e-6f * 400.0f, PSimCar_RollingCoefficient(20.0f));
}

class WheelContact : public testing::Test {
protected:
    void SetUp() override {
        // A started race, because UpdateSlipAngle answers 0 before the start.
        psimtest::ResetClock(true);
        CarDerivedParams& d = car->m_params.derived;
        d.frontAxleDistance = 1.17f;
        d.rearAxleDistance = 1.43f;
        car->GetSpecs().getBasic().frontTrackWidth = 1.5f;
        car->GetSpecs().getBasic().rearTrackWidth = 1.5f;
        CCarTireSpecs& tyre = car->GetSpecs().getTireSpecsRear();
        // A plain rising curve for the rear tyres, which is why the side force test uses wheels 2
        // and 3.
        for (int i = 1; i < kTireSpecCurveSize; ++i) tyre.m_latForce[i] = 1000.0f * float(i);
    }
    psimtest::ReferenceCar car;
};

TEST_F(WheelContact, ContactSpeeds) {
    car->m_linearVelCh[2] = 10.0f;
    car->m_angularVelCh[1] = 0.1f;  // turns per second
    car->GetWheel(3).m_onGround = 0;
    car->GetWheel(3).m_spin = 20.0f;
    car->GetWheel(1).m_spinAccel[0] = 5.0f;
    PSimCar_UpdateContactSpeeds(car.get());
    // Half the 1.5 m track at 0.628 rad/s adds or takes about 0.47 m/s on either side.
    const float w = 6.2831855f * 0.1f;
    EXPECT_FLOAT_EQ(10.0f + w * 0.75f, car->GetWheel(0).m_contactSpeed);
    EXPECT_FLOAT_EQ(10.0f - w * 0.75f, car->GetWheel(1).m_contactSpeed);
    EXPECT_FLOAT_EQ(20.0f * psimtest::kWheelRadius, car->GetWheel(3).m_contactSpeed);
    EXPECT_EQ(0.0f, car->GetWheel(1).m_spinAccel[0]);

    // Standing still: creeping below a quarter metre a second counts as nothing.
    car->m_angularVelCh[1] = 0.0f;
    // -0.25 lies on the edge: the test for moving asks for more than 0.25, so it still counts as
    // standing.
    for (float vz : {0.2f, -0.25f}) {
        car->m_linearVelCh[2] = vz;
        PSimCar_UpdateContactSpeeds(car.get());
        EXPECT_EQ(0.0f, car->GetWheel(0).m_contactSpeed) << vz;
    }
}

TEST_F(WheelContact, SlipAngleOnlyAfterTheStart) {
    car->m_linearVelCh[0] = 1.0f;
    car->m_linearVelCh[2] = 10.0f;
    CCarWheel& w = car->GetWheel(2);
    w.UpdateSlipAngle();
    EXPECT_FLOAT_EQ(std::atan2(1.0f, 10.0f) / 6.2831855f, w.m_slipAngle);
    psimtest::ResetClock(false);
    w.UpdateSlipAngle();
    EXPECT_EQ(0.0f, w.m_slipAngle);
}

TEST_F(WheelContact, LateralForce) {
    car->m_linearVelCh[2] = 20.0f;
    CCarWheel& sound = car->GetWheel(3);
    CCarWheel& flat = car->GetWheel(2);
    for (CCarWheel* w : {&sound, &flat}) w->m_slipAngle = 5.0f / 180.0f;
    // The damage index is the wheel number, so wheel 3 stays whole for comparison.
    car->GetDamage().Set(2);
    sound.UpdateLateralForce();
    flat.UpdateLateralForce();
    EXPECT_LT(sound.getTireForceX(), -1000.0f);
    EXPECT_FLOAT_EQ(0.5f * sound.getTireForceX(), flat.getTireForceX());

    // Tiny forces at speed are dropped; an unloaded tyre has none.
    sound.m_slipAngle = 0.0001f / 180.0f;
    sound.UpdateLateralForce();
    EXPECT_EQ(0.0f, sound.getTireForceX());
    sound.m_slipAngle = 5.0f / 180.0f;
    sound.m_tireForce[1] = 0.0f;
    // Seeded so that the check on Z proves an unloaded tyre drops its lengthwise force as well.
    sound.m_tireForce[2] = 300.0f;
    sound.UpdateLateralForce();
    EXPECT_EQ(0.0f, sound.getTireForceX());
    EXPECT_EQ(0.0f, sound.getTireForceZ());

    // Standing: a quarter of the mass times the sideways acceleration.
    car->m_linearVelCh[2] = 0.0f;
    car->m_linearAccCh[0] = 2.0f;
    // The load has to come back first, or the unloaded branch would give 0 before the standing one
    // is reached. A quarter of 1400 kg at 2 m/s per second then gives 700 N.
    sound.m_tireForce[1] = 3500.0f;
    sound.UpdateLateralForce();
    EXPECT_FLOAT_EQ(0.25f * 1400.0f * 2.0f, sound.getTireForceX());
}

TEST(Wheel, RollingResistance) {
    psimtest::ReferenceCar car;
    for (int axle = 0; axle < 2; ++axle) {
        CCarTireSpecs& t = axle ? car->GetSpecs().getTireSpecsRear() : car->GetSpecs().getTireSpecsFront();
        t.m_rollingResistanceFactor = 1.0f;
    }
    // The surface factors for these are 1, 1.5, 3 and 2, in wheel order.
    const int surfaces[4] = {1, 2, 10, 3};
    for (int i = 0; i < 4; ++i) {
        car->GetWheel(i).m_driveSurfaceType = surfaces[i];
        car->GetWheel(i).m_spin = 10.0f;
    }
    car->GetWheel(3).m_spin = -10.0f;
    car->m_linearVelCh[2] = 1.99f;
    PSimCar_RollingResistance(car.get());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0f, car->GetWheel(i).getTireForceZ());

    car->m_linearVelCh[2] = 20.0f;
    PSimCar_RollingResistance(car.get());
    // With no slip the scrub and slip factors are both 1, which leaves load times coefficient:
    // 3500 times 0.012096, about 42.3 N.
    const float base = -3500.0f * PSimCar_RollingCoefficient(20.0f);
    EXPECT_FLOAT_EQ(base, car->GetWheel(0).getTireForceZ());
    EXPECT_FLOAT_EQ(1.5f * base, car->GetWheel(1).getTireForceZ());
    EXPECT_FLOAT_EQ(3.0f * base, car->GetWheel(2).getTireForceZ());
    EXPECT_FLOAT_EQ(-2.0f * base, car->GetWheel(3).getTireForceZ()) << "a wheel spinning backwards";
}

TEST(Wheel, SpinCatchesUpWithTheRoadAsGripAllows) {
    psimtest::ReferenceCar car;
    car->GetDamage().Set(3);
    for (int i : {2, 3}) {
        CCarWheel& w = car->GetWheel(i);
        w.m_contactSpeed = 10.0f;
        // From a standstill the wheel needs the whole rolling speed; within its grip the intact
        // one gets it in a single step and the punctured one 0.3 of it.
        w.m_spin = 0.0f;
        w.IntegrateSpin(car.get());
    }
    const float rolling = 10.0f / psimtest::kWheelRadius;
    EXPECT_FLOAT_EQ(rolling, car->GetWheel(2).m_spin);
    EXPECT_FLOAT_EQ(0.3f * rolling, car->GetWheel(3).m_spin) << "a punctured tyre";
}

TEST(Wheel, SlipRatioAfterTheSpin) {
    psimtest::ReferenceCar car;
    car->m_simStep = 0.0f;  // keep the spins as given
    car->m_params.derived.wheelRadii[1] = psimtest::kWheelRadius;
    // Large enough that the spin term passes the 1 cm cap in each case, so the radius is known
    // beforehand.
    car->GetSpecs().getTireSpecsRear().m_fixedFloat = 10.0f;
    // In order: 0.1 m/s of difference is ignored, 5 over 10 is a half, a standing patch uses the
    // difference itself, and -40 over 10 stops at -1.
    const struct {
        float spinSpeed, contact, ratio;
    } cases[] = {{9.9f, 10.0f, 0.0f}, {15.0f, 10.0f, 0.5f}, {2.0f, 0.0f, 2.0f}, {-30.0f, 10.0f, -1.0f}};
    // Unloaded and spinning, the tyre grows by its most, 1 cm.
    const float radius = psimtest::kWheelRadius + 0.01f;
    CCarWheel& w = car->GetWheel(2);
    for (const auto& c : cases) {
        w.m_tireForce[1] = 0.0f;
        w.m_contactSpeed = c.contact;
        // Divided by the grown radius, so that the rim speed comes out as listed.
        w.m_spin = c.spinSpeed / radius;
        PSimCar_UpdateWheelSpin(car.get());
        EXPECT_FLOAT_EQ(radius, w.m_radius);
        EXPECT_NEAR(c.ratio, w.m_slipRatio, 1e-5f) << c.spinSpeed << " on " << c.contact;
    }
}

TEST(Wheel, SurfaceFrictionFromTheGroundUnderEachWheel) {
    psimtest::ReferenceCar car;
    psimtest::Driver human(AI::kPlayer), computer(AI::kRacer);
    const struct {
        psimtest::Driver* driver;
        const char* difficulty;
        int surface;
        float us, uk;
    } cases[] = {
        {&human, nullptr, 3, 0.7f, 0.5f},   {&human, "hard", 8, 0.1f, 0.08f}, {&human, "eAsY", 3, 1.0f, 0.95f},
        {&human, "EASYX", 3, 0.7f, 0.5f},   {&computer, nullptr, 3, 1.0f, 0.95f},
        // Past the table: the assert, then record 0.
        {&human, nullptr, 23, 1.0f, 0.95f},
    };
    for (const auto& c : cases) {
        ArgManager::Clear();
        if (c.difficulty) {
            // EasyGrip asks whether the option is set before reading it, so the value needs its
            // flag.
            ArgManager::SetValue(ARG_DIFFICULTY, c.difficulty);
            ArgManager::SetFlag(ARG_DIFFICULTY, 1);
        }
        car->SetAIEntity(c.driver);
        gAssertExpression = nullptr;
        for (int i = 0; i < 4; ++i) {
            CCarWheel& w = car->GetWheel(i);
            w.m_worldPos.surface = uint16_t(c.surface);
            // 1.2 times the capped 1.05 gives the 1.26 in the checks.
            w.m_peakFriction = 1.2f;
            w.m_widthFactor = 1.5f;  // counts as 1.05
        }
        PSimCar_UpdateSurfaceFriction(car.get());
        for (int i = 0; i < 4; ++i) {
            const CCarWheel& w = car->GetWheel(i);
            EXPECT_EQ(c.surface, w.getDriveSurfaceType());
            EXPECT_FLOAT_EQ(1.26f * c.us, w.getRoadSurfaceFrictionUs()) << c.surface << " " << i;
            EXPECT_FLOAT_EQ(1.26f * c.uk, w.getRoadSurfaceFrictionUk()) << c.surface << " " << i;
        }
        EXPECT_EQ(c.surface >= kNumSurfaceTypes, gAssertExpression != nullptr) << c.surface;
    }
    ArgManager::Clear();
    // The drivers were declared after the car and are destroyed first, so the car lets go of them
    // here.
    car->SetAIEntity(nullptr);
}

// First gear (3.5) on the 3.5 final drive at 6500 rpm: 55.57 rad/s at the wheel.
TEST(Wheel, AManualCarsDrivenWheelsStopAtTheRedLine) {
    const float limit = float(psimtest::kRedLine) * 6.2831855f / 60.0f / (3.5f * psimtest::kFinalRatio);
    const struct {
        bool automatic;
        int gear;
        int wheel;
        float spin, after;
    } cases[] = {
        {false, kGearFirst, 2, 80.0f, limit},     {false, kGearFirst, 2, 50.0f, 50.0f},
        {false, kGearFirst, 0, 80.0f, 80.0f},      // not driven
        {true, kGearFirst, 2, 80.0f, 80.0f},       {false, kGearNeutral, 2, 80.0f, 80.0f},
        {false, kGearReverse, 2, -80.0f, -float(psimtest::kRedLine) * 6.2831855f / 60.0f / (3.2f * 3.5f)},
        {false, kGearReverse, 2, 80.0f, 80.0f},
    };
    for (const auto& c : cases) {
        psimtest::ReferenceCar car(c.automatic);
        car->GetControl().SetCurrentGear(uint8_t(c.gear));
        CCarWheel& w = car->GetWheel(c.wheel);
        // Without load the grip part of IntegrateSpin is skipped, so just the red line can change
        // the spin.
        w.m_tireForce[1] = 0.0f;
        w.m_spin = c.spin;
        w.IntegrateSpin(car.get());
        EXPECT_FLOAT_EQ(c.after, w.m_spin) << c.automatic << " gear " << c.gear << " wheel " << c.wheel;
    }

    // On the road the cut also brakes the wheel.
    psimtest::ReferenceCar car;
    psimtest::MakeDrivable(car);
    car->GetControl().SetCurrentGear(kGearFirst);
    CCarWheel& w = car->GetWheel(2);
    // At this ground speed rolling alone would take the wheel past the red line, so the cut has to
    // act.
    w.m_contactSpeed = 30.0f;
    w.m_spin = 80.0f;
    // Starts at 0 so that a negative value afterwards can come from the brake alone.
    w.m_tireForce[2] = 0.0f;
    w.IntegrateSpin(car.get());
    EXPECT_FLOAT_EQ(limit, w.m_spin);
    EXPECT_LT(w.m_tireForce[2], 0.0f);
}

}  // namespace carwheel_test
