/*
 * Checks the signs, thresholds and wheel loads of the aero functions on a ReferenceCar with
 * hand-set coefficients. Its wheels start with a load of 3500 each, and since the functions add to
 * the loads, a second call within one test builds on the first.
 */
#include "source/sim/physics/psimaero.h"

#include <gtest/gtest.h>

#include <string>

#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/debug/ssassert.h"

namespace psimaero_test {

class Aero : public testing::Test {
protected:
    void SetUp() override {
        CCarAeroSpecs& a = car->GetSpecs().getAero();
        a.dragCoefficient = 0.35f;
        a.frontDownforceCoefficient = 0.2f;
        a.rearDownforceCoefficient = 0.3f;
        a.bodyLiftCoefficient = 0.1f;
        car->GetSpecs().getBasic().heightOfGravity = 0.5f;
        // PSimAero_Drag reads these derived values directly. The front axle is nearer (1.17
        // against 1.43), so drag takes more off a front wheel than it adds to a rear one.
        CarDerivedParams& d = car->m_params.derived;
        d.frontalArea = 1.5f * 1.3f * 0.8f;
        d.frontAxleDistance = 2.6f * 0.45f;
        d.rearAxleDistance = 2.6f * 0.55f;
        car.body.invMass = 1.0f / 1400.0f;
        car.body.groundPos.normal[1] = 1.0f;
    }
    float Load(int i) { return car->GetWheel(i).m_tireForce[1]; }
    psimtest::ReferenceCar car;
};

TEST_F(Aero, NothingAtRest) {
    PSimAero_Drag(car.get());
    PSimAero_Downforce(car.get());
    // Drag at rest comes out as -0.0, which compares equal to 0.0f.
    EXPECT_EQ(0.0f, car->m_aero.dragForce);
    EXPECT_EQ(0.0f, car->m_aero.totalDownforce);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(3500.0f, Load(i));
}

TEST_F(Aero, ReversingDragIsTheSameSizePositive) {
    car->m_linearVelCh[2] = 30.0f;
    PSimAero_Drag(car.get());
    const float forward = car->m_aero.dragForce;
    EXPECT_LT(forward, 0.0f);
    EXPECT_LT(Load(0), Load(3)) << "drag moves load to the rear";
    car->m_linearVelCh[2] = -30.0f;
    PSimAero_Drag(car.get());
    EXPECT_EQ(-forward, car->m_aero.dragForce);
}

TEST_F(Aero, DownforceReachesTheBodyOnlyFastAndUpright) {
    // A speed of exactly 10 is not enough. At 10.5 the coefficients 0.2 and 0.3 give a total of
    // about 51.5.
    const struct {
        float horizontal, upY;
        bool pushed;
    } cases[] = {{10.0f, 1.0f, false}, {10.5f, 1.0f, true}, {10.5f, 0.74f, false}};
    for (const auto& c : cases) {
        car.body.orientMat[4] = c.upY;
        car.body.linearVel[0] = 0.0f;
        car.body.linearVel[1] = 0.0f;
        car.body.linearVel[2] = c.horizontal;
        car->m_linearVelCh[2] = c.horizontal;
        PSimAero_Update(car.get());
        EXPECT_EQ(c.pushed, car.body.linearVel[1] < 0.0f) << c.horizontal << " " << c.upY;
    }
}

TEST_F(Aero, UnderbodyDragOnlyWhileFalling) {
    car.body.airTime = 3;
    for (float vy : {-5.0f, 5.0f}) {
        car.body.linearVel[1] = vy;
        // The function reads the car-frame velocity but changes the body's, so both are set.
        car->m_linearVelCh[1] = vy;
        PSimAero_UnderbodyDrag(car.get());
        if (vy < 0.0f) EXPECT_GT(car.body.linearVel[1], vy);
        else EXPECT_EQ(vy, car.body.linearVel[1]);
    }
}

TEST_F(Aero, LiftOnlyOnFourWheels) {
    // Without drag no load moves between the axles, which leaves the lift alone: about 150 in all,
    // 37.5 per wheel.
    car->GetSpecs().getAero().dragCoefficient = 0.0f;
    car->m_linearVelCh[2] = 40.0f;
    PSimAero_Drag(car.get());
    const float lift = 0.601f * 0.1f * car->m_params.derived.frontalArea * 1600.0f;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(3500.0f - 0.25f * lift, Load(i));
    car->GetWheel(2).m_onGround = 0;
    PSimAero_Drag(car.get());
    // Same value as after the first call: with wheel 2 raised, the second adds nothing.
    EXPECT_FLOAT_EQ(3500.0f - 0.25f * lift, Load(0));
}

TEST_F(Aero, DragAboveTheLimitAsserts) {
    gAssertExpression = nullptr;
    // Gives a drag of 0.601 * 0.35 * 1.56 * 90000, about 29533.
    car->m_linearVelCh[2] = 300.0f;
    PSimAero_Drag(car.get());
    ASSERT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(std::string("Fdrag.z <= 20000.f"), gAssertExpression);
}

}  // namespace psimaero_test
