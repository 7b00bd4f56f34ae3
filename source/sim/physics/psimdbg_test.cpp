/*
 * Breaks one value at a time in a reference car and compares the complete list of logged lines, so
 * a missing, extra or reordered message fails a test. The fixture turns the global checking flag
 * on before each test, then turns it off and releases the keys afterwards. The expected strings
 * repeat the formats and rule texts of the checks word for word, so a change of wording or of test
 * order there has to be made here too.
 */
#include "source/sim/physics/psimdbg.h"

#include <gtest/gtest.h>

#include <limits>

#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/input/pcdevice.h"

namespace psimdbg_test {

using psimtest::LogLines;
using Lines = std::vector<std::string>;

// Copies the bits instead of converting the number, so a chosen not-a-number pattern reaches the
// check as written.
float FromBits(uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}
// Built from bits because the checks match this exact pattern and its sign-flipped twin, not every
// not-a-number.
const float kDefaultNan = FromBits(0xFFC00000u);
const float kInf = std::numeric_limits<float>::infinity();

class StateChecks : public testing::Test {
protected:
    // The flag is global and starts off; without this the checks would return early and the
    // expected lines would not appear.
    void SetUp() override { PSIM_SetCheckingOn(true); }
    void TearDown() override {
        PSIM_SetCheckingOn(false);
        // Keys left down would be read by the next car check and could flip the flag in a later
        // test.
        for (int key : {29, 56, 46, 32}) PCDevice_SetKeyState(key, false);
    }
    psimtest::ReferenceCar car;
};

// 0x7FC00001 is a not-a-number differing from the default in its last bit, and it passes both
// tests. 0x3F800000 is plain 1.0.
TEST(StateCheckBits, OnlyInfinitiesAndTheDefaultNanMatch) {
    const struct {
        uint32_t bits;
        bool inf, nan;
    } cases[] = {
        {0x7F800000u, true, false}, {0xFF800000u, true, false}, {0xFFC00000u, false, true},
        {0x7FC00000u, false, true}, {0x7FC00001u, false, false}, {0x3F800000u, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.inf, Math_IS_INF(FromBits(c.bits))) << std::hex << c.bits;
        EXPECT_EQ(c.nan, Math_IS_NAN(FromBits(c.bits))) << std::hex << c.bits;
        EXPECT_EQ(c.inf, Math_IS_INF(int32_t(c.bits))) << std::hex << c.bits;
    }
}

TEST_F(StateChecks, BodyVelocityNanPrintsBothLinesInfinityOnlyTheCarRule) {
    car.body.linearVel[1] = kDefaultNan;
    EXPECT_EQ(LogLines([&] { PSIM_CheckNewton(&car.body, "collide.cpp", 7); }),
              (Lines{"ASSERTCAR INF: collide.cpp(7) !Math_IS_NAN(n->linearVel.y)",
                     "ASSERTCAR NAN: collide.cpp(7) !Math_IS_NAN(n->linearVel.y)"}));

    car.body.linearVel[1] = kInf;
    // The body check has no range rule, so the infinity stays silent. It is still in the body
    // during the car check below, which therefore prints one line, for the car's own velocity.
    EXPECT_TRUE(LogLines([&] { PSIM_CheckNewton(&car.body, "collide.cpp", 7); }).empty());
    car->m_linearVelCh[1] = kInf;
    EXPECT_EQ(LogLines([&] { PSIM_CheckCar(car.get(), "psimcar.cpp", 9); }),
              (Lines{"ASSERTCAR BAD: psimcar.cpp(9) rabs(co->linearVel_ch.y)<250.f"}));
}

// The first pass runs under the limit of 250, so 200 is accepted. With human index 1 the limit is
// 125: 200 fails, 124.9 passes, and -125 fails because the comparison is strict.
TEST_F(StateChecks, SpeedLimitsOfLocalAndComputerCars) {
    car->m_linearVelCh[0] = 200.0f;
    car->m_linearVelCh[1] = 124.9f;
    car->m_linearVelCh[2] = -125.0f;
    EXPECT_TRUE(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }).empty());
    car->m_humanIndex = 1;
    EXPECT_EQ(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }),
              (Lines{"ASSERTCAR BAD: a.cpp(1) rabs(co->linearVel_ch.x)<125",
                     "ASSERTCAR BAD: a.cpp(1) rabs(co->linearVel_ch.z)<125"}));
}

TEST_F(StateChecks, FlywheelRuleOnlyAbove12000Rpm) {
    car->m_params.engine.flywheelAngVel = 12000.0f * 0.10471976f;
    EXPECT_TRUE(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }).empty());
    // The rpm is rounded to the nearest integer before the comparison, so small float errors in
    // the conversion do not matter: this gives 12001, one above the ceiling.
    car->m_params.engine.flywheelAngVel = 12001.0f * 0.10471976f;
    EXPECT_EQ(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }),
              (Lines{"ASSERTCAR BAD: a.cpp(1) PSimEngine_GetFlywheelRPM(co) <= (kNumTorqueCurvePoints-1)*500"}));
}

TEST_F(StateChecks, WheelRules) {
    CCarWheel& w = car->GetWheel(0);
    EXPECT_TRUE(LogLines([&] { PSIM_CheckWheel(&w, "w.cpp", 3); }).empty());
    // Taking away the load makes the sideways force of 0.5 a violation. One line is expected, so
    // the lengthwise force of the reference wheel must be zero.
    w.m_tireForce[1] = 0.0f;
    w.m_tireForce[0] = 0.5f;
    EXPECT_EQ(LogLines([&] { PSIM_CheckWheel(&w, "w.cpp", 3); }),
              (Lines{"WHEELACC IS BAD: w.cpp(3) w->getTireForceX() == 0.f"}));
    w.m_tireForce[0] = 0.0f;
    // Several lines for one check: an infinite spin, sliding above static friction.
    w.m_spin = kInf;
    // The friction line comes first because PSIM_CheckWheel reaches friction before spin. The
    // infinite spin then prints twice, once as INF and once for breaking the limit of 100000.
    w.m_roadSurfaceFrictionUk = 1.5f;
    EXPECT_EQ(LogLines([&] { PSIM_CheckWheel(&w, "w.cpp", 3); }),
              (Lines{"WHEELACC IS BAD: w.cpp(3) w->getRoadSurfaceFrictionUk() <= w->getRoadSurfaceFrictionUs()",
                     "WHEELACC IS INF: w.cpp(3) !Math_IS_INF(fVal)",
                     "WHEELACC IS BAD: w.cpp(3) rabs(fVal) <= 100000.f"}));
}

TEST_F(StateChecks, OffPrintsNothingButTheKeysStillWork) {
    PSIM_SetCheckingOn(false);
    car->m_linearVelCh[0] = kDefaultNan;
    car.body.position[0] = kDefaultNan;
    car->GetWheel(0).m_tireForce[1] = 0.0f;
    car->GetWheel(0).m_tireForce[0] = 0.5f;
    EXPECT_TRUE(LogLines([&] {
                    PSIM_CheckNewton(&car.body, "a.cpp", 1);
                    PSIM_CheckCar(car.get(), "a.cpp", 1);
                    PSIM_CheckWheel(&car->GetWheel(0), "a.cpp", 1);
                }).empty());

    // The keys are read at the start of the car check, so the same call that turns checking on
    // also reports the damage. The wheel's bad force is absent from the list because a car check
    // does not visit the wheels.
    for (int key : {29, 56, 32}) PCDevice_SetKeyState(key, true);
    EXPECT_EQ(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }),
              (Lines{"--------PSIM ERROR CHECKING ON--------",
                     "ASSERTCAR INF: a.cpp(1) !Math_IS_NAN(n->Getposition()->x)",
                     "ASSERTCAR NAN: a.cpp(1) !Math_IS_NAN(n->Getposition()->x)",
                     "ASSERTCAR INF: a.cpp(1) !Math_IS_NAN(co->linearVel_ch.x)",
                     "ASSERTCAR NAN: a.cpp(1) !Math_IS_NAN(co->linearVel_ch.x)",
                     "ASSERTCAR BAD: a.cpp(1) rabs(co->linearVel_ch.x)<250.f"}));
    EXPECT_TRUE(PSIM_IsCheckingOn());

    // D has to be released first: it is read after C, so with both down checking would end up on
    // again.
    PCDevice_SetKeyState(32, false);
    PCDevice_SetKeyState(46, true);
    EXPECT_EQ(LogLines([&] { PSIM_CheckCar(car.get(), "a.cpp", 1); }),
              (Lines{"--------PSIM ERROR CHECKING OFF--------"}));
}

}  // namespace psimdbg_test
