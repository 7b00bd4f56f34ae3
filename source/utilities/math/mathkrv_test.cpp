/*
 * Checks the Math_ helpers against worked inputs: vector lengths, wrapping and rounding of floats,
 * plane heights, Euler products, quaternion conversions and blends. Expected values are written
 * out by hand or built from the vecmath routines such as m3mul, anglestom3 and q4tom3. Results are
 * compared exactly where the bits matter and within a tolerance where rounding may differ. The
 * tests share just kIdentity and ExpectNear, so their order does not matter.
 */
#include "source/utilities/math/mathkrv.h"

#include <gtest/gtest.h>

#include <string>

#include "port/win/win.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vecmath.h"

namespace mathkrv_test {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// A tolerance of 0 asks for equal values, though -0.0 still matches 0.0.
void ExpectNear(const float* expected, const float* actual, int n, float tol, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], actual[i], tol) << what << " element " << i;
}

TEST(MathKrv, NormalizeReturnsTheLength) {
    float v[3] = {3, 0, 4};
    EXPECT_EQ(Math_Normalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], 0.8f);
    // A zero vector must be left alone, as dividing by its length would give NaN. The sign bit of
    // -0.0 shows that nothing was written back; a float comparison would miss it, since -0.0 ==
    // 0.0.
    float zero[3] = {0, -0.0f, 0};
    EXPECT_EQ(Math_Normalize(zero), 0.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(zero[1]), 0x80000000u);  // untouched

    const float a[4] = {1, 2, 3, 4}, b[4] = {4, 6, 3, 1};
    float sum[4], diff[4];
    Math_AddVec4(a, b, sum);
    Math_SubVec4(a, b, diff);
    EXPECT_EQ(sum[3], 5.0f);
    EXPECT_EQ(diff[1], -4.0f);
    // Length and distance use the first three elements alone: 1 + 4 + 9 = 14 without the 16 of
    // a[3], and 9 + 16 + 0 = 25 without the 9 from the fourth pair.
    EXPECT_EQ(Math_LengthSquared(a), 14.0f);
    EXPECT_EQ(Math_DistanceSquared(a, b), 25.0f);
}

// Values from 0 to 1 stay, 1 included; outside that range the next lower integer is subtracted, so
// 2 gives 0 and -2.5 gives -2.5 + 3 = 0.5. The cases are held as bits because NaN compares unequal
// to itself.
TEST(MathKrv, WrapUnit) {
    struct {
        uint32_t in, out;
    } const cases[] = {
        {std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(1.0f)},
        {std::bit_cast<uint32_t>(2.0f), std::bit_cast<uint32_t>(0.0f)},
        {std::bit_cast<uint32_t>(1.25f), std::bit_cast<uint32_t>(0.25f)},
        {std::bit_cast<uint32_t>(-1.0f), std::bit_cast<uint32_t>(0.0f)},
        {std::bit_cast<uint32_t>(-0.25f), std::bit_cast<uint32_t>(0.75f)},
        {std::bit_cast<uint32_t>(-2.5f), std::bit_cast<uint32_t>(0.5f)},
        {std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(0.5f)},
        {0xFFC00000u, 0u},  // the default not-a-number, either sign
        {0x7FC00000u, 0u},
        {0x7FC00001u, 0x7FC00001u},  // any other stays as it is
    };
    for (const auto& c : cases) {
        float x = std::bit_cast<float>(c.in);
        Math_WrapUnit(&x);
        EXPECT_EQ(std::bit_cast<uint32_t>(x), c.out) << std::hex << c.in;
    }
}

TEST(MathKrv, NearestIntRoundsAsNearbyint) {
    // Halves both ways, the signed zeros and the smallest numbers, the last floats with a
    // fraction and the first without, the ends of the int range: each as int(std::nearbyint(x)).
    const float inRange[] = {0.0f, -0.0f, 1e-45f, -1e-45f, 0.49999997f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, -3.5f,
                             8388607.5f, -8388607.5f, 8388609.0f, 16777217.0f, 1e9f, -2147483648.0f, 2147483520.0f};
    // Under the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5
    // both give 2, -3.5 gives -4. The two largest magnitudes in the list still fit an int32_t, so
    // the cast of the expected value is defined.
    for (float x : inRange) EXPECT_EQ(Math_NearestInt(x), int32_t(std::nearbyint(x))) << x;
    // Past the ints, and what is not a number.
    for (float x : {2147483648.0f, -2147483904.0f, 1e30f, INFINITY, -INFINITY, NAN})
        EXPECT_EQ(Math_NearestInt(x), INT32_MIN) << x;
}

// Zero counts as a power of two here, while 0x80000000 does not although it has a single bit set:
// read as signed, it is negative.
TEST(MathKrv, IsPowerOfTwo) {
    struct {
        uint32_t v;
        bool expected;
    } const cases[] = {
        {0, true}, {1, true}, {2, true}, {6, false}, {0x40000000u, true}, {0x80000000u, false}, {0xFFFFFFFFu, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Math_IsPowerOfTwo(c.v), c.expected) << std::hex << c.v;
}

// The result is (y, -x, 0) divided by the length in xy: {3, 4, 9} has length 5 and gives (0.8,
// -0.6, 0), with z ignored. For x very near zero it is exactly (1, 0, 0); the formula would give
// about 0.00038 as the second element for x = -0.0019, well outside the tolerance.
TEST(MathKrv, PerpendicularXY) {
    struct {
        float v[3];
        float expected[3];
    } const cases[] = {
        {{0.001f, 5, 0}, {1, 0, 0}},
        {{-0.0019f, 5, 0}, {1, 0, 0}},
        {{3, 4, 9}, {0.8f, -0.6f, 0}},
        {{-1, 0, 2}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        float out[3];
        Math_PerpendicularXY(c.v, out);
        ExpectNear(c.expected, out, 3, 1e-7f, "perpendicular");
    }
}

TEST(MathKrv, PlaneHeightAt) {
    // The height solves the plane through s for y at p's x and z; p's own y, 99, plays no part.
    // For tilted, x moves by 2, so y = 5 - (1 * 2) / 2 = 4.
    const float up[3] = {0, 1, 0}, tilted[3] = {1, 2, 0}, s[3] = {1, 5, 1}, p[3] = {3, 99, -7};
    EXPECT_EQ(Math_PlaneHeightAt(up, s, p), 5.0f);
    EXPECT_EQ(Math_PlaneHeightAt(tilted, s, p), 4.0f);  // falls half a unit per unit of x
    EXPECT_EQ(Math_PlaneHeightAt(nullptr, s, p), 0.0f);
    EXPECT_EQ(Math_PlaneHeightAt(up, nullptr, p), 0.0f);
    EXPECT_EQ(Math_PlaneHeightAt(up, s, nullptr), 0.0f);
    const float wall[3] = {1.0f, 0.0f, 0.0f};  // no height anywhere: asserts, then 0
    int boxes = 0;
    // Answering Ignore lets the function run on past its assert to the return of 0. The text is
    // searched so that just the assert on normal->y is counted.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        boxes += b.text.find("normal->y") != std::string::npos;
        return IDIGNORE;
    });
    EXPECT_EQ(Math_PlaneHeightAt(wall, s, p), 0.0f);
    // The hook refers to the local boxes, so it must be gone before the test returns.
    Win_SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 1);
}

TEST(MathKrv, RotateEulerIsRxRyRzAfterM) {
    // Deliberately not a rotation and not symmetric, so that a swapped factor or a transposed
    // matrix changes the product.
    const float m[9] = {0.5f, 1, 0, -1, 2, 0.25f, 0, 3, 1};
    float rx[9], ry[9], rz[9], expected[9], out[9];
    m3rotx(rx, 0.1f);
    m3roty(ry, 0.2f);
    m3rotz(rz, 0.3f);
    m3mul(m, rx, expected);
    m3mul(expected, ry, expected);
    m3mul(expected, rz, expected);
    Math_RotateEuler(m, 0.1f, 0.2f, 0.3f, out);
    ExpectNear(expected, out, 9, 1e-6f, "product");
    // Source and destination are now the same array, which works only if elements of m are not
    // overwritten while still needed.
    std::memcpy(out, m, sizeof(out));
    Math_RotateEuler(out, 0.1f, 0.2f, 0.3f, out);
    ExpectNear(expected, out, 9, 1e-6f, "in place");

    // Not the platform's order: from the identity it is the transpose of Rz x Ry x Rx of the negated angles.
    float platform[9];
    Math_RotateEuler(kIdentity, 0.1f, 0.2f, 0.3f, out);
    // Transposing a product reverses its factors, and the transpose of a rotation by -a is the
    // rotation by a, so this becomes Rx x Ry x Rz, the order checked above.
    anglestom3(-0.1f, -0.2f, -0.3f, platform);
    m3transpose(platform, platform);
    ExpectNear(platform, out, 9, 1e-6f, "against anglestom3");
}

TEST(MathKrv, QuatToMatrixNegatesTheOffDiagonal) {
    const float unit[4] = {0, 0, 0, 1};
    float m[9];
    Math_QuatToMatrixNegOff(unit, m);
    ExpectNear(kIdentity, m, 9, 0, "identity");

    float q[4], ref[9];
    // The identity has only zeros off the diagonal and cannot show a sign change, so a general
    // rotation is needed as well.
    anglestoq4(0.1f, 0.27f, 0.6f, q);
    q4tom3(q, ref);
    Math_QuatToMatrixNegOff(q, m);
    for (int i = 0; i < 9; ++i) {
        // Elements 0, 4 and 8, the multiples of 4, form the diagonal.
        float expected = (i % 4 == 0) ? ref[i] : -ref[i];
        EXPECT_NEAR(m[i], expected, 1e-6f) << i;
    }
}

TEST(MathKrv, OrthonormalizeFindsTheNearestRotation) {
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = kIdentity[i] * 1.01f;
    Math_OrthonormalizeMatrix(m);
    ExpectNear(kIdentity, m, 9, 1e-6f, "scaled identity");

    float r[9], exact[9];
    anglestom3(0.1f, 0.2f, 0.3f, r);
    std::memcpy(exact, r, sizeof(r));
    Math_OrthonormalizeMatrix(r);
    ExpectNear(exact, r, 9, 1e-6f, "rotation unchanged");

    // A drifted rotation comes back rigid: its rows unit length and at right angles.
    float drifted[9];
    std::memcpy(drifted, exact, sizeof(drifted));
    drifted[1] += 0.01f;
    drifted[5] -= 0.008f;
    drifted[6] *= 1.01f;
    Math_OrthonormalizeMatrix(drifted);
    float t[9], mtm[9];
    m3transpose(drifted, t);
    // Each element of this product is the dot product of two rows, so it is the identity exactly
    // when the rows have length 1 and are at right angles.
    m3mul(drifted, t, mtm);
    ExpectNear(kIdentity, mtm, 9, 1e-5f, "rigid");
    // Being rigid is not enough, as the identity would pass that too; this bound ties the result
    // to the matrix that went in.
    ExpectNear(exact, drifted, 9, 0.02f, "close to where it was");
}

TEST(MathKrv, QuatSlerpTakesTheShorterWayAndBlendsNearQuaternionsLinearly) {
    const float h = std::sqrt(0.5f);
    const float q[4] = {0.0f, h, 0.0f, h};
    // The negated quaternion stands for the same rotation, with a dot product of -1. The blend
    // must flip one side, so even at t = 1 the result is q and not neg.
    const float neg[4] = {-q[0], -q[1], -q[2], -q[3]};
    for (float t : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        float out[4];
        Math_QuatSlerp(q, neg, t, out);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], q[i]) << "t " << t << " element " << i;
    }
    const float unit[4] = {0, 0, 0, 1};
    const struct {
        float angle;  // about y, radians
        float t;
    } cases[] = {{0.01f, 0.5f}, {0.02f, 0.25f}, {0.5f, 0.5f}, {1.5f, 0.3f}, {3.0f, 0.75f}};
    for (const auto& c : cases) {
        const float b[4] = {0.0f, std::sin(c.angle / 2), 0.0f, std::cos(c.angle / 2)};
        // With unit as the other operand, the dot product is just the w element. Angle 0.02 gives
        // 1 - cos(0.01) = 0.00005 and takes the linear branch; angle 0.5 gives about 0.031 and
        // takes the other.
        const float dot = b[3];
        float out[4];
        Math_QuatSlerp(unit, b, c.t, out);
        if (1.0f - dot <= 0.0001f) {
            // Within 0.0001: the plain weights 1 - t and t.
            for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], (1.0f - c.t) * unit[i] + c.t * b[i]) << c.angle;
        } else {
            // Otherwise a rotation of t times the angle, still of unit length.
            EXPECT_NEAR(out[1], std::sin(c.t * c.angle / 2), 1e-5f) << c.angle;
            EXPECT_NEAR(out[3], std::cos(c.t * c.angle / 2), 1e-5f) << c.angle;
        }
    }
}

TEST(MathKrv, QuatAlignLerpAndMatrixBlends) {
    const struct {
        float b[4];
        bool negated;
    } cases[] = {{{0, 0, 0, 1}, false}, {{0, 0, 0, -1}, true}, {{0.6f, 0, 0, -0.8f}, true}, {{0.8f, 0, 0, 0.6f}, false},
                 {{1, 0, 0, 0}, false}};  // equally far both ways: left alone
    const float a[4] = {0, 0, 0, 1};
    for (const auto& c : cases) {
        float b[4];
        std::memcpy(b, c.b, sizeof(b));
        // The dot product with a is b[3], and b is negated in place only when that is below zero.
        Math_QuatAlign(a, b);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], c.negated ? -c.b[i] : c.b[i]) << c.b[0] << " " << c.b[3];
    }

    const float qa[4] = {0, 0, 0, 1}, qb[4] = {1, 0, 0, 0};
    const float pa[3] = {0, 2, 4}, pb[3] = {4, 2, 0};
    float q[4], p[3];
    Math_QuatPosLerp(qa, qb, pa, pb, 0.25f, q, p);
    // Weights 0.75 and 0.25 give a quaternion of length about 0.79, left as it is. These values
    // are exact in binary, hence the tolerance of 0 below.
    const float wantQ[4] = {0.25f, 0, 0, 0.75f}, wantP[3] = {1, 2, 3};
    ExpectNear(wantQ, q, 4, 0, "lerped quaternion, not normalised");
    ExpectNear(wantP, p, 3, 0, "lerped position");

    // Half way from the identity to a quarter turn about y is an eighth turn.
    float quarter[9], eighth[9], out[9];
    // The angles here are in turns, so 0.25 is 90 degrees, unlike the radians of the slerp test.
    anglestom3(0.0f, 0.25f, 0.0f, quarter);
    anglestom3(0.0f, 0.125f, 0.0f, eighth);
    Math_Mat3Slerp(kIdentity, quarter, 0.5f, out);
    ExpectNear(eighth, out, 9, 1e-5f, "slerp");
    Math_Mat3SlerpAligned(kIdentity, quarter, 0.5f, out);
    ExpectNear(eighth, out, 9, 1e-5f, "aligned slerp");
    // Blending a rotation with itself must return it, which holds when the weights, here 0.7 and
    // 0.3, add up to 1.
    Math_Mat3Lerp(kIdentity, kIdentity, 0.3f, out);
    ExpectNear(kIdentity, out, 9, 1e-6f, "lerp of one rotation");
}

TEST(MathKrv, AcosAndClampOnTheirBounds) {
    EXPECT_EQ(Math_Acos(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Math_Acos(-1.0f), float(M_PI));
    EXPECT_FLOAT_EQ(Math_Acos(0.0f), float(M_PI / 2));
    EXPECT_NEAR(Math_Acos(0.5f), std::acos(0.5f), 1e-6f);
    // Both bounds are inclusive, and 0.25 is exact in binary, so equality can be asked for.
    const struct {
        float v, want;
    } cases[] = {{-0.25f, -0.25f}, {-0.3f, -0.25f}, {0.25f, 0.25f}, {0.26f, 0.25f}, {0.1f, 0.1f}};
    for (const auto& c : cases) EXPECT_EQ(Math_ClampFloat(c.v, -0.25f, 0.25f), c.want) << c.v;
}

}  // namespace mathkrv_test
