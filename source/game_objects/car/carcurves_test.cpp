/*
 * Checks the curve lookups of the engine and the tyres against values worked out by hand, then the
 * ranges of the built-in tyre table. The helpers use simple curves, so that a result shows the
 * interpolation or load factor under test. Failed assertions do not stop a lookup; they leave
 * their text in gAssertExpression, which the tests clear around the calls they check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/carwheel.h"
#include "source/utilities/debug/ssassert.h"

namespace carcurves_test {

// Point i stands for 500 x i rpm and holds 100 x i, so between points the torque is rpm / 5 up to
// the red line.
CCarEngineSpecs Engine(int redLine) {
    CCarEngineSpecs e;
    e.SetRedLine(redLine);
    for (int i = 0; i < kNumTorqueCurvePoints; ++i) e.setEngineBlockTorque(i, float(100 * i));
    return e;
}

// 750 rpm lies midway between points 1 and 2, so 100 and 200 give 150. 12000 rpm is point 24, the
// last one.
TEST(CarCurves, TorqueBetweenPoints) {
    CCarEngineSpecs e = Engine(12000);
    e.setEngineBlockTorque(0, 40.0f);
    EXPECT_FLOAT_EQ(40.0f, e.GetTorque(0));
    EXPECT_FLOAT_EQ(150.0f, e.GetTorque(750));
    EXPECT_FLOAT_EQ(2400.0f, e.GetTorque(12000));
}

TEST(CarCurves, TorqueNeverReadsPastTheCurve) {
    CCarEngineSpecs e = Engine(12000);
    EXPECT_FLOAT_EQ(2400.0f, e.GetTorque(12000));
    gAssertExpression = nullptr;
    // 12499 / 500 still gives point 24, so just the rpm assertion fails. At 15000 the point is 30
    // and the second assertion fails as well; its text is the one left, being the later.
    EXPECT_FLOAT_EQ(2400.0f, e.GetTorque(12499));  // asserts, then clamps
    EXPECT_STREQ("rpm <= (kNumTorqueCurvePoints-1)*500", gAssertExpression);
    gAssertExpression = nullptr;
    EXPECT_FLOAT_EQ(2400.0f, e.GetTorque(15000));
    EXPECT_STREQ("(k+1) <= kNumTorqueCurvePoints", gAssertExpression) << "the point past the curve is named too";
    gAssertExpression = nullptr;
}

TEST(CarCurves, ANegativeCurvePointIsReportedAndReturned) {
    CCarEngineSpecs e = Engine(12000);
    e.setEngineBlockTorque(1, -100.0f);
    gAssertExpression = nullptr;
    EXPECT_FLOAT_EQ(-100.0f, e.GetTorque(500));
    EXPECT_STREQ("torque >= 0.f", gAssertExpression);
    gAssertExpression = nullptr;
}

// The step from point 6 to 7 still interpolates normally. From point 7 on, each step starts at its
// own point and falls towards zero: 3750 rpm is halfway through, giving 700 x 0.5 = 350, 4000
// starts again at 800, and 4499 leaves 1/500 of that.
TEST(CarCurves, TorqueFallsToNothingPastTheRedLine) {
    CCarEngineSpecs e = Engine(3000);  // red line point 6
    EXPECT_FLOAT_EQ(650.0f, e.GetTorque(3250));
    EXPECT_FLOAT_EQ(700.0f, e.GetTorque(3500));
    EXPECT_FLOAT_EQ(350.0f, e.GetTorque(3750));
    EXPECT_FLOAT_EQ(800.0f, e.GetTorque(4000));
    EXPECT_NEAR(800.0f / 500.0f, e.GetTorque(4499), 1e-3f);
}

TEST(CarCurves, CurveSettersStoreNothingOutsideTheCurve) {
    CCarEngineSpecs e;
    e.setEngineBlockTorque(25, 5.0f);
    e.setEngineBlockTorque(-1, 5.0f);
    for (int i = 0; i < kNumTorqueCurvePoints; ++i) EXPECT_EQ(0.0f, e.getEngineBlockTorque(i));
    CCarTireSpecs t;
    float values[26];
    for (int i = 0; i < 26; ++i) values[i] = float(i + 1);
    // 26 values from point 1 would need 27 places. The setter asserts, stores the first 25 in
    // points 1 to 25 and drops the last; point 0 stays untouched.
    t.SetLatForceCurve(1, values, sizeof(values));
    EXPECT_STREQ("((size / sizeof(float)) + i <= kTireSpecCurveSize)", gAssertExpression);
    EXPECT_FLOAT_EQ(0.0f, t.GetLatForcePoint(0));
    EXPECT_FLOAT_EQ(1.0f, t.GetLatForcePoint(1));
    EXPECT_FLOAT_EQ(25.0f, t.GetLatForcePoint(25));
}

// A wheel with the values the lookups read.
CCarWheel Wheel(float load, float slip, float inclination = 0.0f) {
    // Angles are degrees / 180; the lookup multiplies them by 180 and the tyre's slip scale to get
    // the curve index. A force factor of 1 leaves the tyre's result unscaled.
    CCarWheel w;
    w.SetLoad(load);
    w.SetSlipAngle(slip);
    w.SetInclination(inclination);
    w.SetForceFactor(1.0f);
    return w;
}

// A tyre whose lateral points are all 1000, aligning points all 100.
CCarTireSpecs FlatTire() {
    CCarTireSpecs t;
    for (int i = 0; i < kTireSpecCurveSize; ++i) {
        t.m_latForce[i] = 1000.0f;
        t.m_alignMoment[i] = 100.0f;
    }
    return t;
}

// With x = load / 4000 the factor is 0.00726 + 1.24533x - 0.242574x², which is 1.010016 at x = 1.
// A load of 12000 would give x = 3 but is held at 2.5.
TEST(CarCurves, LateralLoadFactor) {
    const CCarTireSpecs t = FlatTire();
    const float s = 5.0f / 180.0f;  // slip index 5
    EXPECT_NEAR(-1000.0f * 1.010016f, t.GetLateralForce(Wheel(4000, s)), 1e-2f);
    EXPECT_NEAR(-1000.0f * 0.00726f, t.GetLateralForce(Wheel(0, s)), 1e-3f);
    const float capped = 0.00726f + 1.24533f * 2.5f - 0.242574f * 2.5f * 2.5f;
    EXPECT_NEAR(-1000.0f * capped, t.GetLateralForce(Wheel(12000, s)), 1e-2f);
    EXPECT_NEAR(1000.0f * 1.010016f, t.GetLateralForce(Wheel(4000, -s)), 1e-2f) << "opposes the slip";
}

// The factor is 0.5 at a load of 2000 but 3.66 at 8000, so it outgrows the load. Unlike the
// lateral force, the moment has the slip's sign.
TEST(CarCurves, AligningLoadFactor) {
    const CCarTireSpecs t = FlatTire();
    const float s = 5.0f / 180.0f;
    EXPECT_NEAR(100.0f * 3.66f, t.GetAligningMoment(Wheel(8000, s)), 1e-3f);
    EXPECT_NEAR(100.0f * 0.5f, t.GetAligningMoment(Wheel(2000, s)), 1e-4f);
    EXPECT_NEAR(-100.0f * 0.5f, t.GetAligningMoment(Wheel(2000, -s)), 1e-4f) << "follows the slip";
}

TEST(CarCurves, SlipBeyondTheCurveUsesTheLastPoint) {
    CCarTireSpecs t = FlatTire();
    // Point 24 is zero so that any blend with the last point would show as less than 2000.
    t.m_latForce[24] = 0.0f;
    t.m_latForce[25] = 2000.0f;
    t.m_slipAngleScale = 2.0f;
    const float s = 15.0f / 180.0f;  // x 180 x scale = 30
    EXPECT_NEAR(-2000.0f * 1.010016f, t.GetLateralForce(Wheel(4000, s)), 1e-2f);
}

// The result equals that of zero slip: point 0 with a positive sign.
TEST(CarCurves, ASlipThatIsNoNumberReadsAsNone) {
    const CCarTireSpecs t = FlatTire();
    const float nan = std::nanf("");
    EXPECT_NEAR(1000.0f * 1.010016f, t.GetLateralForce(Wheel(4000, nan)), 1e-2f) << "the curve's first point";
    EXPECT_NEAR(100.0f, t.GetAligningMoment(Wheel(4000, nan)), 1e-3f);
}

TEST(CarCurves, InclinationTermAtZeroSlip) {
    CCarTireSpecs t = FlatTire();
    t.m_inclinationCoefficient = 0.01f;
    const float incl = 2.0f / 180.0f;
    // The inclination adds load x degrees x coefficient, 4000 x 2 x 0.01 = 80, to the force, and
    // 0.15 of that, 12, to the moment.
    const float lat = 1000.0f * 1.010016f + 4000.0f * 2.0f * 0.01f;
    EXPECT_NEAR(lat, t.GetLateralForce(Wheel(4000, 0.0f, incl)), 1e-2f);
    EXPECT_NEAR(100.0f + 4000.0f * 2.0f * 0.01f * 0.15f, t.GetAligningMoment(Wheel(4000, 0.0f, incl)), 1e-3f);
}

TEST(CarCurves, TireTableRowsStayInTheirRange) {
    EXPECT_STREQ("Bias Ply", gTireTypes[0].name);
    EXPECT_STREQ("Radial", gTireTypes[2].name);
    EXPECT_FLOAT_EQ(3236.0f, gTireTypes[0].latForce[24]);
    EXPECT_FLOAT_EQ(800.0f, gTireTypes[2].alignMoment[24]);
    // One class per row, in table order. A row added without its class here would be compared with
    // 0.
    const int classes[kNumTireTypes] = {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 3, 2, 3};
    for (int i = 0; i < kNumTireTypes; ++i) {
        const TireType& row = gTireTypes[i];
        EXPECT_EQ(classes[i], row.tireClass) << i;
        EXPECT_GE(row.latForce[0], 697.0f) << i;
        EXPECT_LE(row.latForce[0], 2180.0f) << i;
        float peak = 0.0f;
        for (float v : row.latForce) peak = v > peak ? v : peak;
        EXPECT_GE(peak, 3385.0f) << i;
        EXPECT_LE(peak, 8425.0f) << i;
    }
}

}  // namespace carcurves_test
