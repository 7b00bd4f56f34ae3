/*
 * Tests the control filters alone and through PSimControl_Update, on a car whose driver is
 * switched between human and computer, since that choice decides whether pedals ramp. The second
 * argument of the pedal setters matters as well: 1 marks direct input, which skips the ramp even
 * for a human. The last test pins down how the math helpers treat ties and reversed bounds.
 */
#include "source/sim/physics/psimcontrol.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/sim/physics/psimtestkit_test.h"

namespace psimcontrol_test {

using psimtest::Driver;

class Controls : public testing::Test {
protected:
    void SetUp() override {
        psimtest::ResetClock(true);
        car->SetAIEntity(&human);
    }
    // Steps until the filtered byte stops changing; the number of steps that changed it.
    template <typename Get>
    int StepsToSettle(Get get) {
        int steps = 0;
        // The call that changes nothing ends the loop before it is counted. The limit of 100 stops
        // a filter that never settles.
        for (int prev = get(); steps < 100; ++steps) {
            PSimControl_FilterPedals(car.get());
            if (get() == prev) break;
            prev = get();
        }
        return steps;
    }
    // Declared first, so it is destroyed after the drivers and the car.
    AI::ScopedEntityList list;
    Driver human{AI::kPlayer};
    Driver computer{AI::kTraffic};
    psimtest::ReferenceCar car;
};

TEST_F(Controls, HumanPedalRamps) {
    CarControl& c = car->GetControl();
    c.SetGasInput(255, 0);
    // Fourteen steps of 16 reach 224. The gap of 31 then closes by 8, 8, 7, 4, 2, 1 and 1, seven
    // more steps.
    EXPECT_EQ(21, StepsToSettle([&] { return int(c.m_filteredGas); }));
    EXPECT_EQ(255, c.m_filteredGas);
    c.SetGasInput(0, 0);
    // Seven steps of 32 lead from 255 to 31, then 15, 8, 4, 2, 1 and 1 lead to zero.
    EXPECT_EQ(13, StepsToSettle([&] { return int(c.m_filteredGas); }));
    EXPECT_EQ(0, c.m_filteredGas);

    c.SetBrakeInput(255, 0);
    // Twenty-five steps of 10 reach 250, and the last one is cut to 5. The release below takes a
    // single step.
    EXPECT_EQ(26, StepsToSettle([&] { return int(c.m_filteredBrake); }));
    EXPECT_EQ(255, c.m_filteredBrake);
    c.SetBrakeInput(0, 0);
    PSimControl_FilterPedals(car.get());
    EXPECT_EQ(0, c.m_filteredBrake);
}

TEST_F(Controls, ComputerAndDirectPedalsFollowAtOnce) {
    CarControl& c = car->GetControl();
    car->SetAIEntity(&computer);
    c.SetGasInput(200, 0);
    c.SetBrakeInput(150, 0);
    PSimControl_FilterPedals(car.get());
    EXPECT_EQ(200, c.m_filteredGas);
    EXPECT_EQ(150, c.m_filteredBrake);
    car->SetAIEntity(&human);
    c.SetGasInput(10, 1);
    c.SetBrakeInput(20, 1);
    PSimControl_FilterPedals(car.get());
    EXPECT_EQ(10, c.m_filteredGas);
    EXPECT_EQ(20, c.m_filteredBrake);
}

TEST_F(Controls, BrakeCurve) {
    const struct {
        int brake;
        float value;
    } cases[] = {{0, 0.0f}, {128, 0.37696f}, {255, 1.0f}};
    // For 128, b is about 0.502, so the curve gives 0.251 + 0.126 = 0.377, less than a linear
    // pedal would.
    for (const auto& c : cases) {
        car->GetControl().m_filteredBrake = uint8_t(c.brake);
        EXPECT_NEAR(c.value, PSimControl_BrakeCurve(car.get()), 1e-4f) << c.brake;
    }
}

TEST_F(Controls, BeforeTheStartTheBrakeHoldsButTheThrottlePasses) {
    psimtest::ResetClock(false);
    CarControl& c = car->GetControl();
    car->SetAIEntity(&computer);
    c.SetGasInput(255, 0);
    PSimControl_Update(car.get());
    EXPECT_EQ(1.0f, c.GetBrake());
    EXPECT_EQ(1.0f, c.GetThrottle());
}

TEST_F(Controls, ThrottleFallFlag) {
    CarControl& c = car->GetControl();
    car->SetAIEntity(&computer);
    const struct {
        int gas;
        bool fell;
    } steps[] = {{200, false}, {100, true}, {100, false}, {150, false}, {0, true}};
    // The order of the entries matters, because the flag compares each throttle with the one
    // before: the second 100 follows an equal value and so is no fall.
    for (const auto& s : steps) {
        c.SetGasInput(uint8_t(s.gas), 0);
        PSimControl_Update(car.get());
        EXPECT_EQ(s.fell, (car->m_params.engine.flags & kEngineThrottleFell) != 0) << s.gas;
    }
}

TEST_F(Controls, SteeringOutput) {
    CCarSteeringSpecs& specs = car->GetSpecs().getSteering();
    specs.baseDampingVelocity = 10.0f;
    specs.rangeDampingVelocity = 20.0f;
    const struct {
        float raw, speed, out;
    } cases[] = {
        {0.5f, 5.0f, 0.5f}, {-0.5f, 5.0f, -0.5f}, {0.5f, -30.0f, 0.25f}, {-0.5f, 40.0f, -0.25f},
        {0.5f, 20.0f, 0.375f}, {3.0f, 40.0f, 1.0f},
    };
    // A speed of 5 lies below the damping range and returns the input. Speeds of -30 and 40 reach
    // its end, where 0.5 becomes 0.25, so driving backwards damps the same way. The raw 3.0 is
    // clamped to 1 before the curve.
    for (const auto& c : cases) {
        car->GetControl().SetSteering(c.raw, 1);
        car->m_linearVelCh[2] = c.speed;
        PSimControl_FilterSteering(car.get());
        EXPECT_FLOAT_EQ(c.out, PSimControl_SteeringOutput(car.get())) << c.raw << " at " << c.speed;
    }
}

TEST(ControlMath, TiesAndOrder) {
    EXPECT_EQ(-0.0f, Math_Min(0.0f, -0.0f));
    // Equality cannot tell the two zeros apart, so the sign bit is read. Both helpers return the
    // second argument on a tie.
    EXPECT_TRUE(std::signbit(Math_Min(0.0f, -0.0f)));
    EXPECT_TRUE(std::signbit(Math_Max(0.0f, -0.0f)));
    EXPECT_EQ(2, Math_ClampInt(5, 0, 2));
    EXPECT_EQ(0, Math_ClampInt(-5, 0, 2));
    // The lower bound first: a bad range gives the lower bound.
    EXPECT_EQ(3.0f, Math_Clamp(1.0f, 3.0f, 2.0f));
    // 5 passes the lower bound of 3, so the upper bound applies and gives 2.
    EXPECT_EQ(2.0f, Math_Clamp(5.0f, 3.0f, 2.0f));
}

}  // namespace psimcontrol_test
