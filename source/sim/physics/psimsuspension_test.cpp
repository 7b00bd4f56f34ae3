/*
 * Checks the suspension with a reference car over flat and sloped test ground. The fixture starts
 * each test with a drivable car, flat ground and no recorded assert; a test then changes height,
 * roll, velocity or wheel contacts, makes one or more calls and reads the body and the sprung pose
 * back. Asserts and impact sounds are caught through globals, which have to be cleared so that one
 * test's result does not reach the next.
 */
#include "source/sim/physics/psimsuspension.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"

namespace psimsuspension_test {

using worldtest::Quad;

class Suspension : public testing::Test {
protected:
    void SetUp() override {
        psimtest::MakeDrivable(car, 0.7f);
        gAssertExpression = nullptr;
        Flat();
    }
    void TearDown() override { CallTrace_SetHook(nullptr); }
    void Flat() { world.SetGround({Quad(-100, -100, 100, 100, 0.0f)}); }
    // A road rising toward +z: its normal leans back.
    void Slope(float* n) {
        // With a rise of 0.2 per unit the length is about 1.0198 and n about (0, 0.981, -0.196),
        // the unit vector the lift test measures against.
        const float len = std::sqrt(1.0f + 0.2f * 0.2f);
        n[0] = 0.0f;
        n[1] = 1.0f / len;
        n[2] = -0.2f / len;
        world.SetGround({Quad(-100, -100, 100, 100, 0.0f, n)});
    }
    void Roll(float turns) {
        float m[9];
        m3rotz(m, turns);
        Newton::SetOrientation(&car.body, m);
    }

    psimtest::ReferenceCar car;
    worldtest::TestWorld world;
};

TEST_F(Suspension, ALevelCarOverFlatGroundIsPlacedWithItsHeave) {
    EXPECT_EQ(1, PSimSuspension_GroundCar(car.get()));
    EXPECT_NEAR(0.05f, car->m_sprung.heave, 1e-5f);
    EXPECT_NEAR(0.0f, car->m_sprung.pitch, 1e-6f);
    EXPECT_NEAR(0.0f, car->m_sprung.roll, 1e-6f);
    EXPECT_EQ(nullptr, gAssertExpression);
}

TEST_F(Suspension, OverASlopeTheGroundPitchIsTheRoadsAngle) {
    float n[3];
    Slope(n);
    car.body.position[1] = 0.75f;
    EXPECT_EQ(1, PSimSuspension_GroundCar(car.get()));
    // The body is level, so the road's angle is left: atan2(0.2, 1), 11.3 degrees or about 0.0314
    // turns.
    EXPECT_NEAR(-ang_atan2(n[2], n[1]), car->m_sprung.groundPitch, 1e-5f);
    EXPECT_NEAR(0.0f, car->m_sprung.groundRoll, 1e-6f);
}

TEST_F(Suspension, ACarOnItsSideIsNeverPlaced) {
    Roll(0.25f);
    car.body.position[1] = 0.9f;
    EXPECT_EQ(0, PSimSuspension_GroundCar(car.get()));
    EXPECT_EQ(0.9f, car.body.position[1]);
}

TEST_F(Suspension, TwoWheelsNearTheRoadCountAsAirborne) {
    Roll(0.05f);
    // A wheel flagged as on the ground counts as carried whatever its height, so flags left set
    // would hide the two hanging wheels.
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_onGround = 0;
    // The left wheels just touch; the right ones hang 0.46 m up.
    car.body.position[1] = 0.75f;
    EXPECT_EQ(0, PSimSuspension_GroundCar(car.get()));
}

TEST_F(Suspension, ASunkBodyIsLiftedAlongTheRoadNormalAndKeepsItsOtherMotion) {
    float n[3];
    Slope(n);
    car.body.position[1] = 0.3f;
    const float v[3] = {1.0f, -2.0f, 3.0f};
    std::memcpy(car.body.linearVel, v, sizeof(v));
    // vn is about -2.55 here, and taking it away leaves a velocity of (1, 0.5, 2.5).
    const float vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
    ASSERT_LT(vn, 0.0f);
    EXPECT_EQ(1, PSimSuspension_GroundCar(car.get()));
    const float lift[3] = {car.body.position[0], car.body.position[1] - 0.3f, car.body.position[2]};
    const float len = std::sqrt(lift[0] * lift[0] + lift[1] * lift[1] + lift[2] * lift[2]);
    ASSERT_GT(len, 0.0f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], lift[k] / len, 1e-4f);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k] - vn * n[k], car.body.linearVel[k], 1e-4f);

    // Velocity away from the road stays.
    car.body.position[1] = 0.3f;
    // Along the normal this makes about +1.47, so the motion leads off the road and nothing is
    // taken.
    car.body.linearVel[1] = 2.0f;
    EXPECT_EQ(1, PSimSuspension_GroundCar(car.get()));
    EXPECT_EQ(2.0f, car.body.linearVel[1]);
}

// A global because the hook's lambda captures nothing.
std::vector<float> gBottomOuts;

TEST_F(Suspension, LandingAfterAirborneStepsBottomsOutOnce) {
    // Every bottoming out plays the impact sound with the landing speed.
    gBottomOuts.clear();
    AudioClc_SetCollisionSoundHook([](const float*, int32_t, int32_t, float strength, float) {
        gBottomOuts.push_back(strength);
    });
    car.body.linearVel[1] = -3.0f;
    car.body.airTime = 4;
    EXPECT_EQ(1, PSimSuspension_GroundCar(car.get()));
    EXPECT_EQ(std::vector<float>{3.0f}, gBottomOuts);
    // The same fall with airTime 0 is no landing, so the count stays at 1.
    car.body.airTime = 0;
    car.body.linearVel[1] = -3.0f;
    PSimSuspension_GroundCar(car.get());
    EXPECT_EQ(1u, gBottomOuts.size());
    AudioClc_SetCollisionSoundHook(nullptr);
}

TEST_F(Suspension, TheSprungPoseRelaxesOnlyWithFewerThanTwoWheelsDown) {
    PSimSprungState& s = car->m_sprung;
    s.pitch = 0.005f;
    s.roll = -0.005f;
    // Two is the first count at which the pose is left alone.
    s.wheelsOnGround = 2;
    PSimSuspension_UpdateSprungMass(car.get());
    EXPECT_EQ(0.0f, s.pitchRate);
    EXPECT_EQ(0.0f, s.rollRate);
    EXPECT_EQ(0.0f, s.heaveRate);
    EXPECT_EQ(0.005f, s.pitch);

    s.wheelsOnGround = 1;
    PSimSuspension_UpdateSprungMass(car.get());
    EXPECT_FLOAT_EQ(-0.005f / 60.0f, s.pitchRate);
    EXPECT_FLOAT_EQ(0.005f / 60.0f, s.rollRate);
    EXPECT_FLOAT_EQ(0.005f - 0.005f / 60.0f, s.pitch);
    // The drawn body leans by the sprung pitch.
    EXPECT_NEAR(ang_sin(s.pitch), s.orientation[5], 1e-6f);
}

TEST_F(Suspension, DiveFactorFollowsTheLongitudinalAcceleration) {
    const struct {
        float acc, factor;
    } cases[] = {{3.0f, 0.9f}, {-3.0f, 0.8f}, {0.0f, 1.0f}};
    for (const auto& c : cases) {
        car->m_linearAccCh[2] = c.acc;
        PSimSuspension_UpdateSprungMass(car.get());
        EXPECT_FLOAT_EQ(c.factor, car->m_sprung.diveFactor) << c.acc;
    }
}

TEST_F(Suspension, AnUnsprungMassBelowZeroAsserts) {
    // A negative unsprung mass makes the sprung share exceed 1. The assert sits behind the ground
    // checks, so the car must be placed for it to be reached.
    car->GetSpecs().setUnsprungMass(-10.0f);
    PSimSuspension_GroundCar(car.get());
    ASSERT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(std::string("kSprung <= 1.f"), gAssertExpression);
}

}  // namespace psimsuspension_test
