#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/debug/ssassert.h"

namespace carsetup_test {

class CarSetupTest : public cartest::CarTest {
protected:
    void SetUp() override {
        CarTest::SetUp();
        Newton_InitPool();
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        carManager()->FreeCars();
        CarTest::TearDown();
    }
    // A car of the demo handling with some keys changed; the unit box as its body.
    Car_tObj* Load(const std::vector<std::array<std::string, 3>>& changes = {}) {
        datakit::HandlingDescription d = datakit::DemoHandling();
        for (const auto& c : changes) d.Set(c[0], c[1], c[2]);
        WriteCar(d);
        Car_tObj* car = carManager()->LoadCar("demo", 0, nullptr, 2, 0, -1);
        EXPECT_NE(car, nullptr);
        return car;
    }
    static bool Asserted(const char* expression) {
        return gAssertExpression && std::string(gAssertExpression) == expression;
    }
};

// The demo car (1400 kg and 40 kg of brakes and tyres, wheelbase 2.6, rear tyres 245/45 R17, red
// line 6500, final drive 3.5) worked through by hand.
TEST_F(CarSetupTest, DemoCarDerivesItsHandComputedValues) {
    Car_tObj* car = Load();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(gAssertExpression, nullptr);
    const CarDerivedParams& d = car->GetParams().derived;
    EXPECT_FLOAT_EQ(d.frontAxleOffset, 1.3f);
    EXPECT_FLOAT_EQ(d.rearAxleOffset, -1.3f);
    EXPECT_FLOAT_EQ(d.frontAxleDistance, 1.17f);
    EXPECT_FLOAT_EQ(d.rearAxleDistance, 1.43f);
    EXPECT_FLOAT_EQ(d.frontalArea, 1.56f);
    EXPECT_NEAR(d.maxSteerAngle, 0.0702816, 1e-6);
    // Body 2 x 2 x 2: 0.83 m (H^2 + L^2) / 4, yaw factor 1.1 x m (W^2 + L^2) / 5, 0.84 m (W^2 + H^2) / 3.
    EXPECT_FLOAT_EQ(d.inertia[0], 2390.4f);
    EXPECT_FLOAT_EQ(d.inertia[1], 2534.4f);
    EXPECT_FLOAT_EQ(d.inertia[2], 3225.6f);
    EXPECT_FLOAT_EQ(d.invInertia[2], 1.0f / 3225.6f);

    const double rpm[7] = {-327.92311, 0, 348.41830, 215.19954, 153.71396, 117.84737, 92.228374};
    const double torque[7] = {-10.64, 0, 11.305, 6.9825, 4.9875, 3.82375, 2.9925};
    for (int g = 0; g < 7; ++g) {
        EXPECT_NEAR(d.rpmFactors[g], rpm[g], 1e-3 * std::fabs(rpm[g]) + 1e-6) << g;
        EXPECT_NEAR(d.torqueFactors[g], torque[g], 1e-5) << g;
        const double speed = rpm[g] != 0 ? 1 / rpm[g] : 0.01;
        EXPECT_NEAR(d.speedFactors[g], speed, 1e-3 * std::fabs(speed)) << g;
        EXPECT_NEAR(d.invGearTopSpeeds[g], 1 / (6500 * speed), 1e-3 * std::fabs(1 / (6500 * speed))) << g;
    }
    EXPECT_EQ(d.rpmFactors[7], 0.0f);
    EXPECT_NEAR(d.inertiaTerms[2], 3.4 * 0.1182 * 0.1182, 1e-6);
    EXPECT_EQ(d.inertiaTerms[1], 0.0f);
    EXPECT_NEAR(d.finalInertiaTerm, 3.5 * 0.1518, 1e-6);

    const double shift[8] = {-10000, -10000, 17.441786, 28.727215, 40.087240, 52.458548, 12000, 12000};
    for (int g = 0; g < 8; ++g)
        EXPECT_NEAR(car->GetSpecs().getTransmission().perGear[g], shift[g], 1e-4 * std::fabs(shift[g])) << g;
    EXPECT_EQ(d.topSpeed, 72.0f);
    // Raw balance 0.5930 over the rear-to-front brake force ratio 0.8471.
    EXPECT_NEAR(d.brakeBalance, 0.700089, 1e-4);

    // Rear drive: the front ratio stays 0, the rear wheels share the drive.
    EXPECT_EQ(car->GetSpecs().getBasic().frontDriveRatio, 0.0f);
    const float shares[4] = {0, 0, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        EXPECT_EQ(w.m_driveShare, shares[i]) << i;
        EXPECT_EQ(w.m_steered, i < 2) << i;
        EXPECT_FLOAT_EQ(w.m_radius, i < 2 ? 0.31715f : 0.32615f) << i;
    }
    EXPECT_FLOAT_EQ(car->GetWheel(0).m_hardpoint[0], -0.75f);
    EXPECT_FLOAT_EQ(car->GetWheel(2).m_hardpoint[0], 0.76f);
    EXPECT_FLOAT_EQ(car->GetWheel(0).m_hardpoint[1], -(1.0f - 0.009f));  // the smaller front tyres sit higher
    EXPECT_FLOAT_EQ(car->GetWheel(3).m_hardpoint[2], -1.3f);
    EXPECT_FLOAT_EQ(car->GetParams().engine.engineRotInvInertia, 1.0f / 0.18076809f);

    // The derivation puts the centre of mass at the plain height, every start placement at
    // the height / 1.1.
    Newton* body = car->GetBody();
    EXPECT_FLOAT_EQ(body->centreOfMass[1], 0.5f - 1.0f);
    EXPECT_FLOAT_EQ(body->centreOfMass[2], 1.3f - 1.17f);
    car->ResetToStart();
    EXPECT_FLOAT_EQ(body->centreOfMass[1], 0.5f / 1.1f - 1.0f);
}

// The wheel set-up starts the road friction at 1.0 and takes each axle tyre's two spare words:
// the first as it stands, the second as the inclination in half-turns.
TEST_F(CarSetupTest, WheelsTakeTheirTyresSpareWordsAndStartOnFullFriction) {
    Car_tObj* car = Load();
    ASSERT_NE(car, nullptr);
    const float front[2] = {2.5f, 90.0f}, rear[2] = {-4.0f, -18.0f};
    std::memcpy(car->GetSpecs().getTireSpecsFront().m_words, front, sizeof(front));
    std::memcpy(car->GetSpecs().getTireSpecsRear().m_words, rear, sizeof(rear));
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_roadSurfaceFrictionUs = car->GetWheel(i).m_roadSurfaceFrictionUk = 0.3f;
    car->SetupWheels();
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        EXPECT_EQ(w.m_tireWord, i < 2 ? 2.5f : -4.0f) << i;
        EXPECT_FLOAT_EQ(w.m_camber, i < 2 ? 0.5f : -0.1f) << i;
        EXPECT_EQ(w.m_roadSurfaceFrictionUs, 1.0f) << i;
        EXPECT_EQ(w.m_roadSurfaceFrictionUk, 1.0f) << i;
    }
}

TEST_F(CarSetupTest, ShiftTablesOfFourGearsAndOfCurvesThatNeverCross) {
    Car_tObj* four = Load({{"transmission", "NumberOfGears", "4"}});
    ASSERT_NE(four, nullptr);
    const float* table = four->GetSpecs().getTransmission().perGear;
    EXPECT_EQ(table[0], -10000.0f);
    EXPECT_EQ(table[1], -10000.0f);
    EXPECT_EQ(table[2], four->GetShiftUpSpeed(2));
    EXPECT_GT(table[2], 0.0f);
    for (int g = 3; g < 8; ++g) EXPECT_EQ(table[g], 12000.0f) << g;
    EXPECT_EQ(four->GetShiftUpSpeed(3), -1.0f);
    EXPECT_EQ(four->GetShiftUpSpeed(1), -1.0f);

    // Gears 2, 3 and 4 alike: the net curves never cross, so 70 % and then 75 % of the red line.
    Car_tObj* same = Load({{"transmission", "GearRatios_3", "3.4"}, {"transmission", "GearRatios_4", "3.4"}});
    ASSERT_NE(same, nullptr);
    const float factor = same->GetParams().derived.rpmFactors[2];
    EXPECT_FLOAT_EQ(same->GetShiftUpSpeed(2), 4550.0f / factor);
    EXPECT_FLOAT_EQ(same->GetShiftUpSpeed(3), 4875.0f / factor);
}

TEST_F(CarSetupTest, GearsWithoutRatioAndAFastCar) {
    // Gear 3 without a ratio: no rpm per m/s, speed factor 0.01.
    Car_tObj* gap = Load({{"transmission", "GearRatios_3", "0"}});
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->GetParams().derived.rpmFactors[3], 0.0f);
    EXPECT_FLOAT_EQ(gap->GetParams().derived.speedFactors[3], 0.01f);
    EXPECT_FLOAT_EQ(gap->GetParams().derived.speedFactors[1], 0.01f);

    // A light, slippery car whose top gear still beats the drag at 134 m/s.
    Car_tObj* fast = Load({{"basic", "Mass", "400"}, {"basic", "AeroDragCoefficient", "0.001"},
                           {"transmission", "GearRatios_6", "0.3"}});
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->GetParams().derived.topSpeed, 135.0f);
}

TEST_F(CarSetupTest, BrakeBalanceFollowsTheDiscsWithinItsLimits) {
    Car_tObj* car = Load();
    ASSERT_NE(car, nullptr);
    CCarBrakeSpecs& rear = car->GetSpecs().getBrakeSpecsRear();
    const struct {
        float rearDiameter;
        double balance;
    } cases[] = {
        {0.28f, 0.700089},  // ratio 0.847
        {0.40f, 0.593026},  // ratio above 1 counts as 1
        {0.10f, 1.0},       // ratio below 0.5 counts as 0.5; the balance stops at 1
    };
    for (const auto& c : cases) {
        rear.diameter = c.rearDiameter;
        car->SetupBrakeBalance();
        EXPECT_NEAR(car->GetParams().derived.brakeBalance, c.balance, 1e-4) << c.rearDiameter;
    }
}

TEST_F(CarSetupTest, DriveFlagsRewriteTheFrontDriveRatio) {
    const struct {
        const char* wheels;  // drive byte per wheel
        float ratio;
        float shares[4];
    } cases[] = {
        {"1111", 0.4f, {0.2f, 0.2f, 0.3f, 0.3f}},  // four driven: the file's ratio stands
        {"1100", 1.0f, {0.5f, 0.5f, 0, 0}},
        {"0011", 0.0f, {0, 0, 0.5f, 0.5f}},
        {"0000", 0.0f, {0, 0, 0.5f, 0.5f}},  // none driven: the rear wheels are
    };
    for (const auto& c : cases) {
        std::vector<std::array<std::string, 3>> keys = {{"basic", "FrontDriveRatio", "0.4"}};
        for (int i = 0; i < 4; ++i) keys.push_back({"basic", "driveWheels_" + std::to_string(i), std::string(1, c.wheels[i])});
        Car_tObj* car = Load(keys);
        ASSERT_NE(car, nullptr);
        EXPECT_FLOAT_EQ(car->GetSpecs().getBasic().frontDriveRatio, c.ratio) << c.wheels;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car->GetWheel(i).m_driveShare, c.shares[i]) << c.wheels << i;
        EXPECT_TRUE((car->GetWheel(2).m_driven && car->GetWheel(3).m_driven) || c.wheels[2] == '0') << c.wheels;
        carManager()->FreeCars();
    }
}

TEST_F(CarSetupTest, BadSpecificationsAssert) {
    Car_tObj* car = Load();
    ASSERT_NE(car, nullptr);
    car->GetSpecs().getTireSpecsRear().m_sectionWidth = 0;
    car->SetupGearFactors();
    EXPECT_TRUE(Asserted("getTireSpecsRear().getSectionWidth() > 0"));

    // A wheelbase that does not fit stops before the axle distances, balance and top speed.
    CarDerivedParams& d = car->GetParams().derived;
    d.frontAxleDistance = d.brakeBalance = d.topSpeed = -7.0f;
    car->GetSpecs().getBasic().wheelBase = INFINITY;
    gAssertExpression = nullptr;
    EXPECT_FALSE(car->DeriveParams());
    EXPECT_TRUE(Asserted("wheelBaseComparedToModel<=0.5f"));
    EXPECT_EQ(d.frontAxleDistance, -7.0f);
    EXPECT_EQ(d.brakeBalance, -7.0f);
    EXPECT_EQ(d.topSpeed, -7.0f);

    gAssertExpression = nullptr;
    car->GetMaxSteerAngle(2.6f, 0.0f);
    EXPECT_TRUE(Asserted("turnRadius > 0.f"));
    const float points[3] = {0, 1, 4}, others[3] = {0, 3, 2};
    EXPECT_FLOAT_EQ(Math_SegmentCrossing(2, points, others), 1.5f);
}

}  // namespace carsetup_test
