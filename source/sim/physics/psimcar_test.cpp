/*
 * Checks the car physics step against hand-computed numbers, on flat or tilted ground quads. Many
 * fixture tests call one stage directly, such as load distribution, load transfer, wheel contact
 * or damping, on a state they set by hand. The scripted drives instead let psimtest::OnPhysics
 * move the body between car steps, and the CarTick tests enter through the driver's tick or the
 * longer chain of per-frame calls. The simulation clock and gAssertExpression are process-wide, so
 * the tests set the clock before stepping and leave it in the not-started state.
 */
#include "source/sim/physics/psimcar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace psimcar_test {

using psimtest::Driver;
using worldtest::Quad;

constexpr float kMass = 1400.0f;
constexpr float kL = 2.6f;
// The centre of gravity lies 1.17 behind the front axle and 1.43 ahead of the rear one. An axle's
// share of the weight follows the distance to the other axle, so the front carries 1.43 / 2.6 =
// 55%.
constexpr float kA = 2.6f * 0.45f;  // front axle to the centre of gravity
constexpr float kB = 2.6f * 0.55f;
// Enters the expected transfers only as kH / kL, about 0.1748: that fraction of mass times
// acceleration moves between the axles, half of it on each wheel.
constexpr float kH = 0.5f / 1.1f;

class CarStep : public testing::Test {
protected:
    void SetUp() override {
        psimtest::MakeDrivable(car);
        car->SetAIEntity(&computer);
        psimtest::ResetClock(true);
        world.SetGround({Quad(-5000, -5000, 5000, 5000, 0.0f, nullptr, 1)});
        // The recorded expression outlives a test, so an assert raised by an earlier one would
        // otherwise fail the nullptr checks here.
        gAssertExpression = nullptr;
    }
    void TearDown() override { psimtest::ResetClock(false); }
    float Load(int i) { return car->GetWheel(i).m_tireForce[1]; }
    // Sets by hand what a wheel contact pass would find. The flags per wheel and the
    // wheelsOnGround count describe the same state and have to agree. The loads are rewritten at
    // the end, so a test that wants a special load must set it after this call.
    void Level() {
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_onGround = 1;
        car->m_sprung.wheelsOnGround = 4;
        car->m_yawTurnRadius = 4000000.0f;
        PSimCar_DistributeLoad(car.get());
    }
    // One step and the body's motion over it, as the physics would move it.
    void Step() {
        PSimCar_Update(car.get());
        for (int k = 0; k < 3; ++k) car.body.position[k] += car.body.linearVel[k] * car->m_simStep;
    }
    float Speed() { return car->m_linearVelCh[2]; }

    psimtest::ReferenceCar car;
    Driver computer{AI::kRacer};
    worldtest::TestWorld world;
};

TEST_F(CarStep, ALevelCarAtRestSplitsItsWeightByTheAxleDistances) {
    Level();
    // 1400 * 1.43 / 5.2 * 9.81 gives about 3777 for each front wheel; the rear formula gives about
    // 3090. Twice their sum is the full weight of 13734.
    const float front = kMass * kB / (2.0f * kL) * 9.81f;
    const float rear = kMass * kA / (2.0f * kL) * 9.81f;
    EXPECT_FLOAT_EQ(front, Load(0));
    EXPECT_FLOAT_EQ(front, Load(1));
    EXPECT_FLOAT_EQ(rear, Load(2));
    EXPECT_FLOAT_EQ(rear, Load(3));
    EXPECT_NEAR(kMass * 9.81f, Load(0) + Load(1) + Load(2) + Load(3), 0.01f);
    EXPECT_EQ(nullptr, gAssertExpression);
}

TEST_F(CarStep, BrakingMovesLoadForwardAndNoLoadGoesBelowZero) {
    Level();
    const float before[4] = {Load(0), Load(1), Load(2), Load(3)};
    car->m_linearAccCh[2] = -5.0f;
    PSimCar_TransferLoad(car.get());
    // 0.5 * 1400 * 5 * 0.1748 is about 612, added to each front wheel and taken from each rear
    // one.
    const float shift = 0.5f * kMass * 5.0f * kH / kL;
    EXPECT_FLOAT_EQ(before[0] + shift, Load(0));
    EXPECT_FLOAT_EQ(before[2] - shift, Load(2));

    // Twelve times the braking would move about 7343 per wheel, more than the 3090 a rear wheel
    // carries at rest, so the rear loads stop at zero instead of turning negative.
    car->m_linearAccCh[2] = -60.0f;
    PSimCar_TransferLoad(car.get());
    EXPECT_EQ(0.0f, Load(2));
    EXPECT_EQ(0.0f, Load(3));
}

TEST_F(CarStep, LateralTransferNeedsTheCarToMove) {
    Level();
    const float before = Load(0);
    car->m_linearAccCh[0] = 4.0f;
    // The same lateral acceleration is applied twice and only the speed differs: at 5.0 the loads
    // stay untouched, at 6.5 wheel 0 gains and wheel 1 loses. The threshold lies somewhere between
    // the two.
    car->m_signedSpeed = 5.0f;
    PSimCar_TransferLoad(car.get());
    EXPECT_EQ(before, Load(0));
    car->m_signedSpeed = 6.5f;
    PSimCar_TransferLoad(car.get());
    EXPECT_GT(Load(0), before);
    EXPECT_LT(Load(1), before);
}

TEST_F(CarStep, WheelsInTheAirHandTheirLoadAcross) {
    car->GetWheel(0).m_onGround = 0;
    car->GetWheel(3).m_onGround = 0;
    car->m_yawTurnRadius = 4000000.0f;
    PSimCar_DistributeLoad(car.get());
    // Wheel 1 stands in for the whole front axle and wheel 2 for the whole rear axle, so the
    // divisor is kL instead of 2 * kL: about 7554 and 6180. Load passes across an axle, not
    // between axles.
    EXPECT_FLOAT_EQ(kMass * kB / kL * 9.81f, Load(1));
    EXPECT_FLOAT_EQ(kMass * kA / kL * 9.81f, Load(2));
    for (int i : {0, 3})
        for (int k = 0; k < 3; ++k) EXPECT_EQ(0.0f, car->GetWheel(i).m_tireForce[k]);
}

TEST_F(CarStep, AZeroWheelbaseAssertsOnTheLoads) {
    car->GetSpecs().getBasic().wheelBase = 0.0f;
    // The derived distances are zeroed along with the wheelbase so that both describe the same
    // degenerate car. No positive load can come out of them, and the text of the failed condition
    // shows which check caught it.
    car->m_params.derived.frontAxleDistance = car->m_params.derived.rearAxleDistance = 0.0f;
    Level();
    ASSERT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(std::string("wheelLR->getTireForceY() > 0.f"), gAssertExpression);
}

TEST_F(CarStep, TheFirstStepAfterAResetTakesGravityAsTheLastAcceleration) {
    float m[9];
    m3rotx(m, 0.02f);  // nose down
    Newton::SetOrientation(&car.body, m);
    PSimCar_Reset(car.get());
    EXPECT_EQ(-9.81f, car->m_linearAccWorld[1]);
    EXPECT_NE(0u, car->m_params.engine.flags & kEngineReset);
    Level();
    const float before = Load(0);
    // The grounded step's load transfer reads the reset vector in the car frame.
    PSimCar_RotateVector(car->m_linearAccWorld, car->m_sprung.orientationT, car->m_linearAccCh);
    car->m_linearAccCh[1] = 0.0f;
    PSimCar_TransferLoad(car.get());
    // The orientation's rows are the body axes in world space, so m[7] is the height component of
    // the forward axis, about -0.02 with the nose down. Gravity then counts as a forward
    // acceleration of about 0.196, which takes roughly 24 off the front wheel.
    const float az = -9.81f * m[7];
    EXPECT_NEAR(before + kH / kL * -az * kMass * 0.5f, Load(0), 0.01f);
}

TEST_F(CarStep, ResetClearsTheWheelEventAndStopsTheBody) {
    car->m_eventFlags = 0x800 | 0x1000 | 0x1;
    car.body.linearVel[2] = 12.0f;
    car->m_steerOutput = 0.4f;
    PSimCar_Reset(car.get());
    // Of the three bits set above, the reset drops 0x800 alone. PSimCar_ClearEventFlags below then
    // drops 0x1 as well, and 0x1000 survives both calls.
    EXPECT_EQ(0x1001u, car->m_eventFlags);
    EXPECT_EQ(0.0f, car.body.linearVel[2]);
    EXPECT_EQ(0.0f, car->getSteerOutput());
    EXPECT_EQ(1.0f, car->m_sprung.diveFactor);
    PSimCar_ClearEventFlags(car.get());
    EXPECT_EQ(0x1000u, car->m_eventFlags);
}

// Full throttle through the gears, then the brake to a stop, with the bodies moved and
// grounded by the physics between car steps.
void DriveAndStop(psimtest::ReferenceCar& car, bool automatic) {
    psimtest::OnPhysics physics(car);
    CarControl& c = car->GetControl();
    int highest = 0;
    for (int step = 0; step < 600; ++step) {
        c.SetGasInput(255, 1);
        c.SetBrakeInput(0, 1);
        // Waits until the gear in use matches the requested one. Revs can stay above 6000 while a
        // shift is pending, and without this test every such step would request yet another gear.
        const bool engaged = car->m_params.transmission.gear == c.GetGearRequest();
        if (!automatic && engaged && PSimEngine_GetFlywheelRPM(car.get()) > 6000)
            c.SetGear(uint8_t(PSimEngine_ShiftUp(car.get())));
        physics.Step();
        highest = std::max(highest, int(car->m_params.transmission.gear));
    }
    EXPECT_GE(highest, 5) << (automatic ? "automatic" : "manual");
    EXPECT_GT(car->m_linearVelCh[2], 30.0f);
    // Leaves the loop as soon as the car is nearly still, with 300 steps as the limit. The check
    // afterwards takes the absolute speed and allows 0.25, so a small overshoot into reverse on
    // the last step passes.
    for (int step = 0; step < 300 && car->m_linearVelCh[2] > 0.1f; ++step) {
        c.SetGasInput(0, 1);
        c.SetBrakeInput(255, 1);
        physics.Step();
    }
    EXPECT_LT(std::fabs(car->m_linearVelCh[2]), 0.25f);
    EXPECT_EQ(nullptr, gAssertExpression);
}

TEST_F(CarStep, FullThrottleAcceleratesThroughTheGearsAndTheBrakeStops) {
    DriveAndStop(car, false);
    psimtest::ReferenceCar automatic(true);
    psimtest::MakeDrivable(automatic);
    automatic->SetAIEntity(&computer);
    // DriveAndStop ends by expecting no recorded assert, so the second drive starts from a clean
    // record.
    gAssertExpression = nullptr;
    DriveAndStop(automatic, true);
}

TEST_F(CarStep, BeforeTheStartACarOnASlopeDoesNotCreep) {
    psimtest::ResetClock(false);
    // A unit normal for a slope of 1 in 5: 0.19612 / 0.98058 = 0.2.
    const float n[3] = {0.0f, 0.98058f, -0.19612f};
    world.SetGround({Quad(-100, -100, 100, 100, 0.0f, n, 1)});
    car.body.linearVel[0] = 0.5f;
    car.body.linearVel[2] = 1.0f;
    car.body.angularVel[1] = 0.2f;
    Step();
    float local[3];
    // The body lies on a slope, so the velocity is turned into the car's own axes first. Sideways
    // motion, forward motion and yaw must vanish; the vertical component is left unchecked.
    PSimCar_RotateVector(car.body.linearVel, car->m_sprung.orientationT, local);
    EXPECT_NEAR(0.0f, local[0], 1e-6f);
    EXPECT_NEAR(0.0f, local[2], 1e-6f);
    PSimCar_RotateVector(car.body.angularVel, car->m_sprung.orientationT, local);
    EXPECT_NEAR(0.0f, local[1], 1e-6f);
}

TEST_F(CarStep, ATippedCarGetsNoTyreForces) {
    // An up component of 0.8 means a tilt of about 37 degrees against the ground. The velocities
    // must come through the step unchanged even with full gas, which shows that neither grip nor
    // drive was applied.
    car.body.localGroundNormal[1] = 0.8f;
    car.body.linearVel[0] = 3.0f;
    car->GetControl().SetGasInput(255, 1);
    Step();
    EXPECT_EQ(3.0f, car.body.linearVel[0]);
    EXPECT_EQ(0.0f, car.body.linearVel[2]);
    EXPECT_EQ(0.0f, car.body.angularVel[1]);
}

TEST_F(CarStep, OneWheelDownTakesTheAirborneBranch) {
    car->GetSpecs().getAero().frontDownforceCoefficient = 0.2f;
    car->GetSpecs().getAero().rearDownforceCoefficient = 0.3f;
    car.body.position[1] = 2.0f;
    // With the body raised to 2.0, only this lowered hardpoint brings a wheel within reach of the
    // ground; the other three hang free.
    car->GetWheel(0).m_hardpoint[1] = -1.95f;
    car.body.linearVel[2] = 20.0f;
    Step();
    EXPECT_EQ(1, car->m_sprung.wheelsOnGround);
    // Without downforce the next line would compare zero with zero and prove nothing, hence the
    // two coefficients and the speed set above.
    ASSERT_GT(car->m_aero.totalDownforce, 0.0f);
    EXPECT_FLOAT_EQ(-2.0f * car->m_aero.totalDownforce / kMass, car->m_linearAccCh[1]);
    EXPECT_EQ(0.0f, car->m_linearAccCh[0]);
    EXPECT_EQ(0.0f, car->m_linearAccCh[2]);
}

TEST_F(CarStep, StandingOnTheBrakeHoldsTheCar) {
    Level();
    car->GetControl().m_brake = 0.4f;
    car->m_linearVelCh[2] = 0.1f;
    car->m_sprung.orientationT[0] = car->m_sprung.orientationT[4] = car->m_sprung.orientationT[8] = 1.0f;
    car->m_sprung.orientation[0] = car->m_sprung.orientation[4] = car->m_sprung.orientation[8] = 1.0f;
    // An unloaded front wheel keeps its spin through the step, so only the hold changes it.
    car->GetWheel(0).m_tireForce[1] = 0.0f;
    // Both the zero load and this spin come after Level(), which would overwrite the load. The
    // hold scales the spin by one minus the brake: 10 * (1 - 0.4) = 6.
    car->GetWheel(0).m_spin = 10.0f;
    PSimCar_UpdateGrounded(car.get());
    // The hold decelerates in proportion to brake and speed: 0.4 * 30 * 0.1 = 1.2 against the
    // motion.
    EXPECT_FLOAT_EQ(-0.4f * 30.0f * 0.1f, car->m_linearAccCh[2]);
    EXPECT_FLOAT_EQ(6.0f, car->GetWheel(0).m_spin);
}

TEST_F(CarStep, WheelContactClampsTheGroundOffsetToTheTravel) {
    // Between the limits the offset is 0.65 minus the body height: 0.7 gives -0.05. A height of
    // 0.9 would give -0.25, which is cut to -0.15 and leaves the wheel off the ground; 0.5 would
    // give 0.15, which is cut to 0.045.
    const struct {
        float height;
        bool down;
        float offset;
    } cases[] = {{0.7f, true, -0.05f}, {0.77f, true, -0.12f}, {0.9f, false, -0.15f}, {0.5f, true, 0.045f}};
    for (const auto& c : cases) {
        car.body.position[1] = c.height;
        PSimCar_UpdateWheelContact(car.get());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.down, car->GetWheel(i).m_onGround != 0) << c.height;
            EXPECT_NEAR(c.offset, car->GetWheel(i).GetGroundOffset(), 1e-5f) << c.height;
            EXPECT_EQ(1, car->GetWheel(i).getDriveSurfaceType());
        }
        EXPECT_EQ(c.down ? 4 : 0, car->m_sprung.wheelsOnGround);
    }
}

TEST_F(CarStep, LateralDampingStopsAStandingCarsSlide) {
    car->m_sprung.orientation[0] = car->m_sprung.orientation[4] = car->m_sprung.orientation[8] = 1.0f;
    car->m_sprung.orientationT[0] = car->m_sprung.orientationT[4] = car->m_sprung.orientationT[8] = 1.0f;
    car.body.linearVel[0] = 0.1f;
    car.body.angularVel[1] = 0.001f;
    car->m_sprung.wheelsOnGround = 2;
    PSimCar_DampLateral(car.get());
    EXPECT_EQ(0.1f, car.body.linearVel[0]) << "two wheels down: no damping";
    car->m_sprung.wheelsOnGround = 3;
    PSimCar_DampLateral(car.get());
    EXPECT_EQ(0.0f, car.body.linearVel[0]);
    EXPECT_EQ(0.0f, car.body.angularVel[1]);

    // A computer driver's tail comes back into line; a human's does not.
    car->GetSpecs().getBasic().rearSlideFactor = 3.0f;
    car->m_steerOutput = -0.5f;
    car->m_linearVelCh[2] = car->m_signedSpeed = 20.0f;
    // The null entry selects the human driver built inside the loop, so both passes run the same
    // code from the same state.
    for (Driver* d : {&computer, static_cast<Driver*>(nullptr)}) {
        Driver human(AI::kPlayer);
        car->SetAIEntity(d ? d : &human);
        car.body.linearVel[0] = 2.0f;
        PSimCar_DampLateral(car.get());
        // For the computer driver the sideways speed loses 2 * 3 / 30 = 0.2 and ends at 1.8; for
        // the human it stays at 2.
        EXPECT_FLOAT_EQ(d ? 2.0f - 2.0f * 3.0f / 30.0f : 2.0f, car.body.linearVel[0]);
    }
    // The human driver dies with each pass of the loop, so the car must be given a driver that is
    // still alive.
    car->SetAIEntity(&computer);
}

TEST_F(CarStep, ANetworkCarCrawlingBrakesAndStoppedWheelsStand) {
    car->GetWheel(2).m_spin = 9.0f;
    car.body.linearVel[2] = 0.3f;
    PSimCar_UpdateNetCar(car.get());
    EXPECT_EQ(1.0f, car->GetControl().GetBrake());
    // The spin of 9 is replaced by the rolling speed, velocity over wheel radius. Below, at
    // 0.0001, the spins become exactly zero rather than a tiny quotient.
    EXPECT_FLOAT_EQ(0.3f / car->GetWheel(2).m_radius, car->GetWheel(2).m_spin);

    car.body.linearVel[2] = 0.0001f;
    PSimCar_UpdateNetCar(car.get());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0f, car->GetWheel(i).m_spin) << i;

    car.body.linearVel[2] = 5.0f;
    PSimCar_UpdateNetCar(car.get());
    EXPECT_EQ(0.0f, car->GetControl().GetBrake());
}

// The same scripted drive twice gives the same states, bit for bit.
TEST(CarStepTrace, RepeatsExactly) {
    // World, clock, car and driver are created or reset inside the lambda, so nothing from the
    // first run reaches the second.
    auto run = [] {
        worldtest::TestWorld world;
        world.SetGround({Quad(-5000, -5000, 5000, 5000, 0.0f, nullptr, 1)});
        psimtest::ResetClock(true);
        psimtest::ReferenceCar car;
        psimtest::MakeDrivable(car);
        Driver driver(AI::kRacer);
        car->SetAIEntity(&driver);
        psimtest::OnPhysics physics(car);
        const Newton* body = car->GetBody();
        std::vector<float> trace;
        for (int step = 0; step < 240; ++step) {
            CarControl& c = car->GetControl();
            c.SetGasInput(step < 180 ? 255 : 0, 1);
            c.SetBrakeInput(step < 180 ? 0 : 200, 1);
            c.SetSteering(std::sin(float(step) * 0.05f) * 0.6f, 1);
            physics.Step();
            // Ten floats are stored per step: position, linear velocity, angular velocity and one
            // wheel's spin. The index used after the runs depends on this layout.
            trace.insert(trace.end(), body->position, body->position + 3);
            trace.insert(trace.end(), body->linearVel, body->linearVel + 3);
            trace.insert(trace.end(), body->angularVel, body->angularVel + 3);
            trace.push_back(car->GetWheel(2).m_spin);
        }
        psimtest::ResetClock(false);
        return trace;
    };
    const std::vector<float> a = run();
    const std::vector<float> b = run();
    ASSERT_EQ(a.size(), b.size());
    // Compares bytes because float equality would accept 0.0 for -0.0 and reject identical NaNs.
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
    // Entry 7 of step 100 is angularVel[1], the yaw rate. It guards against a trace that repeats
    // only because the car never steered.
    EXPECT_GT(std::fabs(a[10 * 100 + 7]), 0.01f) << "the car turned";
}

// The AI driver's tick steps its car with the simulation time since the car's last tick.
TEST(CarTick, TheDriversTickStepsItsCar) {
    worldtest::TestWorld world;
    world.SetGround({Quad(-500, -500, 500, 500, 0.0f, nullptr, 1)});
    psimtest::ResetClock(true);
    psimtest::ReferenceCar car;
    psimtest::MakeDrivable(car);
    psimtest::OnPhysics physics(car);
    // A driver that asks for full gas.
    struct FullGas : AI::CarBase {
        int getType() const override { return AI::kRacer; }
        void update() override {}
        void Control(DriverInput& controls) override { controls.gas = 255; }
    } driver;
    driver.attachCar(car.get());
    driver.setEnabled(true);
    car->SetAIEntity(&driver);
    car->GetControl().SetGasInput(255, 1);

    driver.doTick(false);
    EXPECT_FLOAT_EQ(1.25f / 15.0f, car->m_simStep) << "the first tick";
    EXPECT_FLOAT_EQ(1.0f / car->m_simStep, car->m_simRate);
    for (int i = 0; i < 4; ++i) SimClock::Get().Tick();
    driver.doTick(false);
    // Four clock ticks give 1.25 * 4 / 60 = 0.0833, the same length as the 1.25 / 15 used on the
    // first tick, when there is no earlier tick to measure from.
    EXPECT_FLOAT_EQ(1.25f * 4.0f / 60.0f, car->m_simStep);
    EXPECT_GT(car->GetControl().GetThrottle(), 0.0f) << "the car was stepped";

    car->GetBody()->active = 0;
    // The throttle is written by the car's control step, so a value that survives the tick is the
    // sign that the step was skipped.
    const float throttle = car->GetControl().GetThrottle();
    car->GetControl().SetGasInput(0, 1);
    driver.doTick(false);
    EXPECT_EQ(throttle, car->GetControl().GetThrottle()) << "an inactive body is not simulated";
    psimtest::ResetClock(false);
}

// A car outside a race (one the front end shows, one stepped here with no systems at all) goes
// through its physics step, its statistics, its time scale and the car manager's upright watch
// and effects without an assert: no race is no fault.
TEST(CarTick, ACarWithNoRaceStepsWithoutAnAssert) {
    // A system manager left behind by another test would make this a different situation, so the
    // test stops at once if one exists.
    ASSERT_EQ(systemManager(), nullptr);
    worldtest::TestWorld world;
    world.SetGround({Quad(-500, -500, 500, 500, 0.0f, nullptr, 1)});
    psimtest::ResetClock(true);
    SimClock::Get().SetRaceTicks(100);
    psimtest::ReferenceCar car;
    psimtest::MakeDrivable(car);
    psimtest::OnPhysics physics(car);
    // Declared before the driver so that it is destroyed after it.
    AI::ScopedEntityList own;
    Driver computer{AI::kRacer};
    car->SetAIEntity(&computer);
    gAssertExpression = nullptr;
    for (int i = 0; i < 120; ++i) {
        car->GetControl().SetGasInput(255, 1);
        SimClock::Get().Tick();
        // The result is not needed; the call is made for the asserts it might raise.
        car->GetScaledFrameTime(1.0f / 60.0f);
        physics.Step();
        car->UpdateStats();
        car->WatchUpright();
        car->UpdateEffects();
    }
    EXPECT_GT(car->GetControl().GetThrottle(), 0.0f) << "the car was stepped";
    EXPECT_EQ(gAssertExpression, nullptr) << gAssertFile << ":" << gAssertLine;
    psimtest::ResetClock(false);
}

// Reverse gear with the throttle open drives the car backwards, whichever sign the car's data
// gives the reverse ratio, and in reverse the engine never pushes the car forwards.
TEST_F(CarStep, ReverseGearWithThrottleBacksTheCarUp) {
    for (float ratio : {3.2f, -3.2f}) {
        psimtest::ReferenceCar ref;
        ref->GetSpecs().getTransmission().gearRatios[0] = ratio;
        psimtest::MakeDrivable(ref);
        ref->SetAIEntity(&computer);
        psimtest::OnPhysics physics(ref);
        CarControl& c = ref->GetControl();
        c.SetGear(uint8_t(PSimEngine_SelectGear(ref.get(), kGearReverse)));
        float fastest = 0.0f;
        for (int step = 0; step < 150; ++step) {
            c.SetGasInput(255, 1);
            c.SetBrakeInput(0, 1);
            physics.Step();
            // Checked at every step, because a short push forwards would not show in the final
            // speed. The 0.05 leaves room for slight movement around standstill.
            EXPECT_LT(ref->m_linearVelCh[2], 0.05f) << ratio << " step " << step;
            fastest = std::min(fastest, ref->m_linearVelCh[2]);
        }
        EXPECT_EQ(kGearReverse, ref->m_params.transmission.gear) << ratio;
        EXPECT_LT(fastest, -5.0f) << ratio;
        EXPECT_EQ(nullptr, gAssertExpression) << ratio;
    }
}

}  // namespace psimcar_test
