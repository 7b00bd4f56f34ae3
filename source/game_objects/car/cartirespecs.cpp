/*
 * Turns a wheel's slip angle, load and inclination into a lateral force and an aligning moment,
 * using curves with one point per degree of slip. ReadTireData fills a tire record from an ini
 * section, and its TypeCode picks the row of gTireTypes whose two curves are copied in. Those 25
 * values go to points 1 to 25, while point 0 stays zero from the clearing before. At run time both
 * getters interpolate in the copied curves, scale the result by load, add an inclination term and
 * apply the wheel's force factor.
 */
#include <cmath>
#include <cstring>

#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/carwheel.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/math/mathkrv.h"

// Rows 0 and 2 are the reference curves; the others are tuning values of our own, kept inside
// the reference range (first point 697..2180, peak 3385..8425).
const TireType gTireTypes[kNumTireTypes] = {
    {"Bias Ply", 0,
     {697, 1326, 1846, 2250, 2551, 2771, 2931, 3048, 3134, 3198, 3246, 3283, 3312,
      3334, 3351, 3365, 3376, 3385, 3376, 3365, 3351, 3330, 3308, 3275, 3236},
     {13.7f, 27.9f, 40.8f, 48.4f, 48.1f, 41.6f, 32.9f, 24.4f, 17.2f, 11.4f, 6.8f, 3.1f, 0.2f,
      -2.2f, -4.1f, -5.7f, -7, -8.2f, -9.1f, -10, -10.7f, -11.3f, -11.9f, -12.4f, -12.8f}},
    {"Bias Belted", 1,  // tuning values
     {1020, 1321, 1619, 1910, 2191, 2460, 2713, 2947, 3160, 3350, 3514, 3651, 3759,
      3837, 3884, 3900, 3878, 3857, 3835, 3813, 3792, 3770, 3748, 3727, 3705},
     {23.8f, 35.2f, 39.9f, 40.1f, 37.6f, 33.6f, 28.9f, 23.9f, 19.1f, 14.5f, 10.3f, 6.5f, 3.2f,
      0.3f, -2.2f, -4.4f, -6.2f, -7.8f, -9.1f, -10.2f, -11.1f, -11.9f, -12.5f, -13, -13.5f}},
    {"Radial", 2,
     {1395, 2587, 3441, 3940, 4160, 4200, 4142, 4037, 3914, 3791, 3672, 3562, 3462,
      3370, 3287, 3212, 3144, 3082, 3026, 2975, 2928, 2885, 2845, 2809, 2775},
     {0, 0, 0, 10, 20, 40, 80, 120, 160, 200, 240, 280, 320,
      360, 400, 440, 480, 520, 560, 600, 640, 680, 720, 760, 800}},
    {"Performance", 3,  // tuning values
     {1800, 2557, 3275, 3920, 4458, 4863, 5115, 5200, 5154, 5108, 5062, 5016, 4971,
      4925, 4879, 4833, 4787, 4741, 4695, 4649, 4604, 4558, 4512, 4466, 4420},
     {37, 54.8f, 62, 62.3f, 58.5f, 52.3f, 44.9f, 37.2f, 29.6f, 22.5f, 16, 10.1f, 4.9f,
      0.4f, -3.5f, -6.8f, -9.6f, -12.1f, -14.1f, -15.8f, -17.2f, -18.4f, -19.5f, -20.3f, -21}},
    {"Stock Car", 4,  // tuning values
     {2180, 3264, 4316, 5302, 6194, 6964, 7588, 8048, 8330, 8425, 8369, 8313, 8256,
      8200, 8144, 8088, 8032, 7976, 7920, 7863, 7807, 7751, 7695, 7639, 7582},
     {58.2f, 86.2f, 97.4f, 98, 91.9f, 82.2f, 70.6f, 58.5f, 46.6f, 35.4f, 25.1f, 15.9f, 7.8f,
      0.7f, -5.4f, -10.7f, -15.2f, -19, -22.2f, -24.8f, -27.1f, -29, -30.6f, -31.9f, -33}},
    {"Bias Ply Rain", 0,  // tuning values
     {697, 945, 1191, 1433, 1668, 1895, 2112, 2317, 2508, 2683, 2842, 2982, 3103,
      3203, 3282, 3339, 3374, 3385, 3351, 3317, 3283, 3250, 3216, 3182, 3148},
     {21.2f, 31.3f, 35.4f, 35.6f, 33.4f, 29.9f, 25.7f, 21.3f, 16.9f, 12.9f, 9.1f, 5.8f, 2.8f,
      0.2f, -2, -3.9f, -5.5f, -6.9f, -8.1f, -9, -9.9f, -10.5f, -11.1f, -11.6f, -12}},
    {"Bias Belted Rain", 1,  // tuning values
     {820, 1095, 1367, 1633, 1890, 2135, 2366, 2580, 2774, 2948, 3098, 3223, 3321,
      3393, 3436, 3450, 3419, 3389, 3358, 3327, 3297, 3266, 3235, 3205, 3174},
     {20.1f, 29.8f, 33.7f, 33.8f, 31.8f, 28.4f, 24.4f, 20.2f, 16.1f, 12.2f, 8.7f, 5.5f, 2.7f,
      0.2f, -1.9f, -3.7f, -5.2f, -6.5f, -7.7f, -8.6f, -9.4f, -10, -10.6f, -11, -11.4f}},
    {"Radial Rain", 2,  // tuning values
     {1200, 1821, 2400, 2897, 3278, 3518, 3600, 3560, 3520, 3480, 3440, 3400, 3360,
      3320, 3280, 3240, 3200, 3160, 3120, 3080, 3040, 3000, 2960, 2920, 2880},
     {26.5f, 39.2f, 44.3f, 44.5f, 41.8f, 37.4f, 32.1f, 26.6f, 21.2f, 16.1f, 11.4f, 7.2f, 3.5f,
      0.3f, -2.5f, -4.9f, -6.9f, -8.6f, -10.1f, -11.3f, -12.3f, -13.2f, -13.9f, -14.5f, -15}},
    {"Performance Rain", 3,  // tuning values
     {1500, 2079, 2628, 3121, 3533, 3843, 4035, 4100, 4057, 4013, 3970, 3926, 3883,
      3840, 3796, 3753, 3709, 3666, 3622, 3579, 3536, 3492, 3449, 3405, 3362},
     {29.1f, 43.1f, 48.7f, 49, 46, 41.1f, 35.3f, 29.2f, 23.3f, 17.7f, 12.5f, 7.9f, 3.9f,
      0.3f, -2.7f, -5.3f, -7.6f, -9.5f, -11.1f, -12.4f, -13.6f, -14.5f, -15.3f, -15.9f, -16.5f}},
    {"Sports Touring", 4,  // tuning values
     {2000, 2956, 3875, 4722, 5465, 6074, 6527, 6806, 6900, 6848, 6796, 6745, 6693,
      6641, 6590, 6538, 6486, 6434, 6382, 6331, 6279, 6227, 6176, 6124, 6072},
     {50.3f, 74.4f, 84.1f, 84.6f, 79.4f, 71, 61, 50.5f, 40.2f, 30.5f, 21.7f, 13.7f, 6.7f,
      0.6f, -4.7f, -9.2f, -13.1f, -16.4f, -19.1f, -21.5f, -23.4f, -25, -26.4f, -27.5f, -28.5f}},
    {"High Performance", 3,  // tuning values
     {1900, 2835, 3722, 4519, 5184, 5684, 5995, 6100, 6050, 6000, 5949, 5899, 5849,
      5799, 5748, 5698, 5648, 5598, 5547, 5497, 5447, 5397, 5346, 5296, 5246},
     {45, 66.6f, 75.3f, 75.7f, 71, 63.5f, 54.6f, 45.2f, 36, 27.3f, 19.4f, 12.3f, 6,
      0.5f, -4.2f, -8.3f, -11.7f, -14.6f, -17.1f, -19.2f, -20.9f, -22.4f, -23.6f, -24.6f, -25.5f}},
    {"T7000 Radial", 2,  // tuning values
     {1450, 2346, 3155, 3796, 4208, 4350, 4304, 4258, 4213, 4167, 4121, 4075, 4029,
      3984, 3938, 3892, 3846, 3801, 3755, 3709, 3663, 3617, 3572, 3526, 3480},
     {31.8f, 47, 53.1f, 53.4f, 50.1f, 44.8f, 38.5f, 31.9f, 25.4f, 19.3f, 13.7f, 8.7f, 4.2f,
      0.4f, -3, -5.8f, -8.3f, -10.3f, -12.1f, -13.6f, -14.8f, -15.8f, -16.7f, -17.4f, -18}},
    {"High Performance Radial II", 3,  // tuning values
     {1950, 2985, 3968, 4849, 5586, 6140, 6483, 6600, 6542, 6484, 6425, 6367, 6309,
      6251, 6192, 6134, 6076, 6018, 5959, 5901, 5843, 5785, 5726, 5668, 5610},
     {47.6f, 70.5f, 79.7f, 80.1f, 75.2f, 67.2f, 57.8f, 47.8f, 38.1f, 28.9f, 20.5f, 13, 6.4f,
      0.6f, -4.5f, -8.7f, -12.4f, -15.5f, -18.1f, -20.3f, -22.2f, -23.7f, -25, -26.1f, -27}},
};

namespace {


// The curve value at slip x (points k and k + 1, or point 25 alone at the end), scaled.
float CurveAt(const float* curve, float x, int k, float scale) {
    // With the Radial row and scale 1, slip 1.5 lies between 1395 and 2587 and gives 1991.
    const float a = curve[k] * scale;
    const float b = (k < kTireSpecCurveSize - 1 ? curve[k + 1] : curve[kTireSpecCurveSize - 1]) * scale;
    return a + (b - a) * (x - float(k));
}

// |slip| on the curve's 0..25 degrees; a slip that is no number reads as none.
float SlipOnCurve(float slip) {
    const float x = std::fabs(slip);
    // Without this test the NaN would pass the limit below and reach the callers' conversion to
    // int, which is undefined for it.
    if (std::isnan(x)) return 0.0f;
    // Slip beyond the last point holds that point's value instead of extrapolating; infinity also
    // ends up here.
    return x > 25.0f ? 25.0f : x;
}

}  // namespace

// Reads the curve by the size of the slip and restores the sign at the end, so one curve serves
// both directions. The result opposes the slip: positive slip gives a negative force when the sum
// is positive.
float CCarTireSpecs::GetLateralForce(const CCarWheel& wheel) const {
    // The slip angle is stored as a fraction of a half turn, so 0.01 is 1.8 degrees before the
    // scale is applied.
    const float s = wheel.GetSlipAngle() * 180.0f * m_slipAngleScale;
    const float x = SlipOnCurve(s);
    const int k = int(std::floor(x));
    const float load = wheel.GetLoad();
    // The parabola below peaks near u = 2.57. Stopping at 2.5, a load of 10000, keeps the factor
    // from falling again as load grows.
    const float u = Math_Clamp(load / 4000.0f, 0.0f, 2.5f);
    // The curves are meant for a load of 4000, where the factor is about 1.01. It grows more
    // slowly than the load: twice the load gives about 1.53.
    const float loadFactor = Math_Clamp(0.00726f + 1.24533f * u - 0.242574f * u * u, 0.0f, 1.65f);
    // The inclination part uses the load without the limits above. At load 4000 and one degree,
    // the coefficient 0.01 that ReadTireData sets adds 40.
    float f = CurveAt(m_latForce, x, k, m_forceScale) * loadFactor +
              load * (wheel.GetInclination() * 180.0f) * m_inclinationCoefficient;
    f *= wheel.GetForceFactor();
    // The sign change covers the whole sum, inclination part included. At zero slip the sum is
    // returned as it is.
    return s > 0.0f ? -f : f;
}

// Works like GetLateralForce but with its own curve, a different load factor and the opposite sign
// rule: here a negative slip negates the result.
float CCarTireSpecs::GetAligningMoment(const CCarWheel& wheel) const {
    const float s = wheel.GetSlipAngle() * 180.0f * m_slipAngleScale;
    const float x = SlipOnCurve(s);
    const int k = int(std::floor(x));
    const float load = wheel.GetLoad();
    const float u = load / 4000.0f;
    // Proportional up to load 4000, then steeper. Just above u = 1 the line gives only 0.83, so
    // the lower limit holds the factor at 1 until u is about 1.06. At u = 2 it is 3.66, and it
    // stops at 5 from about u = 2.47. A negative load gives 0.
    const float loadFactor = u > 1.0f ? Math_Clamp(2.83f * u - 2.0f, 1.0f, 5.0f) : Math_Clamp(u, 0.0f, 1.0f);
    // The inclination part is the lateral one times 0.15, so the 40 of the example there becomes 6
    // here.
    float m = CurveAt(m_alignMoment, x, k, m_alignMomentScale) * loadFactor +
              load * (wheel.GetInclination() * 180.0f) * m_inclinationCoefficient * 0.15f;
    m *= wheel.GetForceFactor();
    return s < 0.0f ? -m : m;
}

// Copies stop at the curve's end, after the assertion.
void CCarTireSpecs::SetLatForceCurve(int i, const float* values, int size) {
    // size counts bytes, not values: a row of 25 floats is passed as 100.
    SSASSERT(((size / sizeof(float)) + i <= kTireSpecCurveSize), "CCarTireSpecs::getLatForceCurve - Index out of range");
    // Both ends are checked for each value, so entries that fall outside the curve are skipped and
    // the rest still land at their own index.
    for (int n = 0; n < size / int(sizeof(float)) && i + n < kTireSpecCurveSize; ++n)
        if (i + n >= 0) m_latForce[i + n] = values[n];
}

void CCarTireSpecs::SetAlignMomentCurve(int i, const float* values, int size) {
    SSASSERT(((size / sizeof(float)) + i <= kTireSpecCurveSize), "CCarTireSpecs::SetAlignMomentCurve - Index out of range");
    for (int n = 0; n < size / int(sizeof(float)) && i + n < kTireSpecCurveSize; ++n)
        if (i + n >= 0) m_alignMoment[i + n] = values[n];
}

void CCarTireSpecs::ClearLatForceCurve() { std::memset(m_latForce, 0, sizeof(m_latForce)); }
void CCarTireSpecs::ClearAlignMomentCurve() { std::memset(m_alignMoment, 0, sizeof(m_alignMoment)); }

// Fills the record field by field and returns false if a required value is missing or the type is
// unknown. Reading goes on after a failure, so the optional fields are set even then, but the
// caller must not take the record as complete.
bool CCarSpecs::ReadTireData(IniLoadFile& ini, const char* section, CCarTireSpecs* tire, int sectionWidth) {
    CarSpecsSectionReader r{ini, section};

    tire->m_words[0] = 0;
    tire->m_rollingResistanceFactor = r.OptionalFloat("RollingResistanceFactor", 1.0f);
    tire->m_fixedFloat = 10.0f;
    // Only a starting value; the type's force curve may raise it further down.
    tire->m_peakFriction = r.OptionalFloat("PeakFriction", 1.6f);
    tire->m_inclinationCoefficient = 0.01f;
    tire->m_sectionWidth = sectionWidth;
    tire->m_words[1] = 0;
    r.RequireInt("AspectRatio", &tire->m_aspectRatio);
    r.RequireInt("WheelDiameter", &tire->m_wheelDiameter);
    // Must be read before the friction loop below, which multiplies each curve point by it.
    tire->m_forceScale = r.OptionalFloat("ForceScale", 1.0f);
    tire->m_slipAngleScale = r.OptionalFloat("SlipAngleScale", 1.0f);
    tire->m_alignMomentScale = r.OptionalFloat("AligningMomentScale", 1.0f);
    // Clearing comes before the type is looked up, so a failed read cannot leave the curves of an
    // earlier tire in the record. It also provides the zero at point 0, which the copies below do
    // not write.
    tire->ClearLatForceCurve();
    tire->ClearAlignMomentCurve();

    // Starts outside the table, so it cannot select row 0 by accident if the key is not read.
    int32_t typeCode = -1;
    r.RequireInt("TypeCode", &typeCode);
    // A type outside the table counts as missing: the record fails with its curves cleared.
    const bool known = !r.failed && typeCode >= 0 && typeCode < kNumTireTypes;
    if (!r.failed && !known) r.failed = true;
    // With an unknown type the field keeps whatever value it had before the call.
    if (known) tire->m_tireClass = gTireTypes[typeCode].tireClass;
    tire->m_slipRatio = r.OptionalFloat("SlipRatio", 1.0f);
    if (known) {
        const TireType& row = gTireTypes[typeCode];
        // Row value n belongs to n + 1 degrees, so copying starts at index 1 and slip below one
        // degree rises in a line from zero.
        tire->SetLatForceCurve(1, row.latForce, sizeof(row.latForce));
        tire->SetAlignMomentCurve(1, row.alignMoment, sizeof(row.alignMoment));
        for (float v : row.latForce) {
            // Force over the reference load of 4000 gives a friction value. The Stock Car peak of
            // 8425 at scale 1 gives about 2.11 and replaces the default 1.6, while the Radial peak
            // of 4200 gives 1.05 and changes nothing.
            const float friction = tire->m_forceScale * v / 4000.0f;
            if (friction > tire->m_peakFriction) tire->m_peakFriction = friction;
        }
    }
    tire->m_maxRenderTravelUp = r.OptionalFloat("MaxRenderTravelUp", 0.0762f);
    tire->m_maxRenderTravelDown = r.OptionalFloat("MaxRenderTravelDown", -0.1524f);
    tire->m_tractionCoefft = r.OptionalFloat("TractionCoefft", 0.4f);
    // Covers the missing keys noted by the reader as well as the type check above.
    return !r.failed;
}
