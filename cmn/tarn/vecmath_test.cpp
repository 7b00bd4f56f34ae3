/*
 * Checks the vector, matrix, quaternion and angle routines, and the RAND generator, against values
 * worked by hand, against products built from the simpler routines, and by round trips. Composite
 * operations are compared with m3mul or m4mul of an explicit matrix, so the row-vector order of a
 * product is tested along with its numbers. Conversions between angles, matrices, quaternions and
 * packed words are mostly judged by the matrix they lead back to, because one rotation has several
 * angle triples and two quaternions. The tests share constant matrices and one random value drawn
 * during static initialization; the rest of their data is local.
 */
#include "cmn/tarn/vecmath.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

#include "cmn/tarn/rand.h"

namespace vecmath_test {

// Taken before any test runs: the generator's state as the program starts.
const uint32_t gFirstRandAtStart = RAND_get();

// A tolerance of 0 asks for equal values, though 0 and -0 still match and a NaN fails. The checks
// are non-fatal, so one run reports each wrong element with its index.
void ExpectNear(const float* expected, const float* actual, int n, float tol, const char* what) {
    for (int i = 0; i < n; ++i) EXPECT_NEAR(expected[i], actual[i], tol) << what << " element " << i;
}

// Gives a x b x c, which takes a row vector through a first and c last. The partial product sits
// in a local array, so writing out cannot disturb it.
void Mul3(const float* a, const float* b, const float* c, float* out) {
    float ab[9];
    m3mul(a, b, ab);
    m3mul(ab, c, out);
}

// A 3x3 linear part in a 4x4 with no translation.
void Embed(const float* m3, float* m4) {
    // Zero bytes are 0.0f, so this also clears the translation in row 3 and the first three
    // entries of the w column.
    std::memset(m4, 0, 16 * sizeof(float));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m4[i * 4 + j] = m3[i * 3 + j];
    // With the rest of column 3 at zero, this 1 carries a vector's w through unchanged.
    m4[15] = 1.0f;
}

// The kA and kB entries are small multiples of 0.25, so their products and sums are exact in a
// float and can be compared with tolerance 0. None of the four is symmetric, so a transposed
// operand changes the result.
const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kA3[9] = {1, 2, 3, -4, 5, 6, 7, -8, 9.5f};
const float kB3[9] = {0.5f, -1, 2, 3, 0.25f, -6, 1, 7, -2};
const float kA4[16] = {1, 2, 3, 4, -5, 6, 7, 8, 9, -10, 11, 12, 13, 14, -15, 16};
const float kB4[16] = {0.5f, 1, -2, 0, 3, 0.25f, 1, 2, -1, 4, 2, 1, 6, -3, 0.5f, 1};

TEST(Rand, SeedZeroIsTheStartStateAndSequenceIsFixed) {
    // The start-up draw has already moved the generator on, so it must be reseeded before its
    // first value can be compared again.
    RAND_seed(0);
    EXPECT_EQ(RAND_get(), gFirstRandAtStart);

    struct {
        uint32_t seed;
        uint32_t values[3];
    } const cases[] = {
        {0, {0x559a51edu, 0x274ea7f5u, 0xe827f7e0u}},
        {1, {0x559a51f3u, 0x274ea80au, 0xe827f818u}},
        {0x12345678u, {0xc2d458bdu, 0xa599bfceu, 0xe39ae223u}},
        // w5 starts at 0xFFFFFFFF: the counter carries into w4 on the first call.
        {0x9020c49bu, {0xb65eed8fu, 0xf9fec8aeu, 0x6f52f9ceu}},
    };
    // Reseeding for each row makes the rows independent of their order, and three draws in
    // sequence check the state left behind by a call as well as the first output.
    for (const auto& c : cases) {
        RAND_seed(c.seed);
        for (uint32_t v : c.values) EXPECT_EQ(RAND_get(), v) << "seed " << c.seed;
    }
}

TEST(Angles, Atan2IntKnownDirections) {
    struct {
        int32_t x, y, expected;
    } const cases[] = {
        {0, 0, 128},       {0, 1, 0},         {1, 0, 256},          {0, -1, 512},
        {-1, 0, -256},     {-1, -1, -384},    {1, 1, 128},          {1, -1, 384},
        {-1, 1, -128},     {1, 2, 76},        {1 << 24, 1 << 25, 76},  // both quotient paths
        {INT_MIN, 0, -256}, {0, INT_MIN, 512}, {INT_MAX, INT_MAX - 1, 128},
    };
    // The arguments go in as x, y, unlike ang_atan2. For (1, 2) the angle from +y is 26.565
    // degrees, and 26.565 / 360 * 1024 = 75.6 rounds to 76. INT_MIN is tried because its magnitude
    // does not fit in an int32_t.
    for (const auto& c : cases) EXPECT_EQ(ang_atan2int(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(Angles, Atan2IntFollowsTheDirectionAllRound) {
    // Against the exact angle from +y towards +x; the table's rounding allows one unit.
    for (int deg = 0; deg < 360; deg += 7) {
        double rad = deg * M_PI / 180.0;
        // A radius of a million keeps about six digits of the direction after rounding to
        // integers, so this rounding is tiny beside the one unit allowed below.
        int32_t x = static_cast<int32_t>(std::lround(std::sin(rad) * 1e6));
        int32_t y = static_cast<int32_t>(std::lround(std::cos(rad) * 1e6));
        // Passing x as the first argument measures from +y towards +x. Half a turn is pi radians
        // or 512 units, hence the factor 512 / pi.
        double expected = std::atan2(static_cast<double>(x), static_cast<double>(y)) * 512.0 / M_PI;
        int32_t got = ang_atan2int(x, y);
        double diff = std::fabs(got - expected);
        // A result of 512 against an expected -511.5 differs by 1023.5, which becomes 0.5 here.
        if (diff > 512) diff = 1024 - diff;  // -512 and 512 are one direction
        EXPECT_LE(diff, 1.0) << deg << " degrees";
    }
}

TEST(Angles, RevolutionForms) {
    EXPECT_NEAR(ang_sin(0.25f), 1.0f, 1e-7f);
    EXPECT_NEAR(ang_cos(0.5f), -1.0f, 1e-7f);
    EXPECT_NEAR(ang_tan(0.125f), 1.0f, 1e-6f);
    // A twelfth of a turn is 30 degrees, with sine 0.5 and cosine sqrt(3) / 2. Swapped outputs
    // would therefore show.
    float angle = 1.0f / 12, s, c;
    ang_sincos(&angle, &s, &c);
    EXPECT_NEAR(s, 0.5f, 1e-7f);
    EXPECT_NEAR(c, std::sqrt(3.0f) / 2, 1e-7f);
    EXPECT_NEAR(ang_atan2(1.0f, 0.0f), 0.25f, 1e-7f);  // y first
    EXPECT_NEAR(ang_atan2(0.0f, -1.0f), 0.5f, 1e-7f);
    // Both arguments negative is the third quadrant: -135 degrees, or -0.375 of a turn. A plain
    // arctangent of y / x would give 0.125.
    EXPECT_NEAR(ang_atan2(-1.0f, -1.0f), -0.375f, 1e-7f);
    EXPECT_EQ(flt_sqrt(2.25f), 1.5f);
}

TEST(FixDiv16, QuotientsWrapAndZeroDivisor) {
    struct {
        int32_t a, b, expected;
    } const cases[] = {
        {1 << 16, 2 << 16, 0x8000},    // 1.0 / 2.0
        {3, 2, 0x18000},               // plain integers give a 16.16 result
        {-3, 2, -0x18000},
        {7, -2, -0x38000},
        {1, 3, 0x5555},                // the fraction truncates
        {-1, 3, -0x5555},
        {32768, 1, INT32_MIN},         // the integer part wraps in the shift
        {65536 + 5, 1, 5 << 16},
        {INT32_MIN, -1, 0},            // no trap
        {5, 0, INT32_MAX},
        {-5, 0, INT32_MIN},
        {0, 0, 0},
    };
    // For 7 / -2 the quotient is -3.5, and 3.5 * 65536 is 0x38000. For 65541 / 1 the shift gives
    // 2^32 + (5 << 16), of which the low 32 bits remain. INT32_MIN / -1 is 2^31, too large for an
    // int32_t, and its low 32 bits are 0 after the shift.
    for (const auto& c : cases) EXPECT_EQ(fixdiv16(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(Vector3, WalkCrossAndAngles) {
    const float packed[6] = {1, 2, 3, 4, 5, 6};
    const float v[3] = {10, 20, 30};
    float out[3];
    // The returned pointer follows the first operand, not out, so a loop can step through packed
    // vectors while v stays fixed.
    EXPECT_EQ(v3add(packed, v, out), packed + 3);
    EXPECT_EQ(v3sub(packed + 3, v, out), packed + 6);
    EXPECT_EQ(out[2], -24.0f);

    // The cross product reads both inputs before writing, so out may be either.
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0};
    v3cross(a, b, a);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[1], 0.0f);
    EXPECT_EQ(a[2], 1.0f);

    const float d[3] = {3, 4, 12};
    EXPECT_EQ(v3length(d), 13.0f);
    // The vector has length 13, so asking for 26 doubles it and takes 12 to 24.
    v3setlength(d, 26.0f, out);
    EXPECT_NEAR(out[2], 24.0f, 1e-5f);
    EXPECT_EQ(v3distance(packed, packed + 3), std::sqrt(27.0f));
    const float x[3] = {2, 0, 0}, y[3] = {0, 3, 0}, nx[3] = {-1, 0, 0};
    // The inputs have lengths 2 and 3, so an angle that forgot to divide by the lengths would be
    // wrong here.
    EXPECT_NEAR(v3angle(x, y), 0.25f, 1e-7f);
    EXPECT_NEAR(v3angle(x, nx), 0.5f, 1e-7f);
    const float w[3] = {0.3f, 0.7f, 0.1f};
    EXPECT_EQ(v3angle(w, w), 0.0f);  // a rounded cosine past 1 must not become NaN
}

TEST(Vector4, HomogeneousScale) {
    // (2, 0, 0, 2) stands for the point (1, 0, 0).
    const float a[4] = {2, 0, 0, 2}, b[4] = {0, 9, 0, 3};
    EXPECT_EQ(v4length(a), 1.0f);
    EXPECT_EQ(v4length(b), 3.0f);
    // The points are (1, 0, 0) and (0, 3, 0), so the squared distance is 1 + 9.
    EXPECT_NEAR(v4distance(a, b), std::sqrt(10.0f), 1e-6f);
    const float p[4] = {3, 0, 4, 0.5f};
    float n[4];
    // p stands for (6, 0, 8), of length 10. Since w stays 0.5, xyz itself has to come out with
    // length 0.5 for the point to have length 1.
    v4normalize(p, n);
    EXPECT_NEAR(v4length(n), 1.0f, 1e-7f);
    EXPECT_EQ(n[3], 0.5f);
    v4setlength(p, 4.0f, n);
    EXPECT_NEAR(v4length(n), 4.0f, 1e-6f);
    const float q[4] = {6, 8, 0, 2};
    // As points this is (6, 0, 8) with (3, 4, 0), giving 18. The raw sum is also 18 and is divided
    // by 0.5 * 2 = 1.
    EXPECT_EQ(v4dot(p, q), 18.0f / 1.0f);
    float c[4];
    // Raw xyz gives z = 2 * 9 = 18 and w = 2 * 3 = 6. That stands for (0, 0, 3), the cross product
    // of the two points (1, 0, 0) and (0, 3, 0).
    v4cross(a, b, c);
    EXPECT_EQ(c[2], 18.0f);
    EXPECT_EQ(c[3], 6.0f);
    EXPECT_NEAR(v4angle(a, b), 0.25f, 1e-7f);
}

TEST(Vector4, AddArrayScalesByTheRatioOfW) {
    const float v[4] = {1, 2, 3, 1};
    struct {
        float in[4];
        float expected[4];
    } const cases[] = {
        {{10, 10, 10, 1}, {11, 12, 13, 1}},  // equal w: plain sum
        {{10, 10, 10, 2}, {12, 14, 16, 2}},  // w twice v's: v counts twice
        {{10, 10, 10, 2}, {12, 14, 16, 2}},  // same w again reuses the factor
        {{0, 0, 0, 0.5f}, {0.5f, 1, 1.5f, 0.5f}},
    };
    float in[16], out[16], sub[16];
    for (int i = 0; i < 4; ++i) std::memcpy(in + 4 * i, cases[i].in, sizeof(cases[i].in));
    v4addarray(4, in, v, out);
    v4subarray(4, in, v, sub);
    for (int i = 0; i < 4; ++i) {
        ExpectNear(cases[i].expected, out + 4 * i, 4, 0, "v4addarray");
        // If out is in + d and sub is in - d, then sub equals 2 * in - out. The values are
        // multiples of 0.5, so the comparison can be exact.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(sub[4 * i + k], 2 * in[4 * i + k] - out[4 * i + k]);
        EXPECT_EQ(sub[4 * i + 3], in[4 * i + 3]);
    }
    v4addarray(4, in, v, in);  // in place
    ExpectNear(out, in, 16, 0, "in place");
}

TEST(Arrays, CountOfZeroOrLessDoesNothing) {
    const float src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // INT_MIN covers a count that is decremented or multiplied by the stride before it is tested,
    // where the arithmetic would overflow.
    for (int n : {0, -1, INT_MIN}) {
        float out[8];
        // The fill value is not one the routines would produce from this source, so a single stray
        // write is noticed.
        std::fill(out, out + 8, -7.0f);
        v3addarray(n, src, src, out);
        v3subarray(n, src, src, out);
        v3scalearray(n, src, 2.0f, out);
        v3dotarray(n, src, src, out);
        v4addarray(n, src, src, out);
        v4subarray(n, src, src, out);
        v4scalearray(n, src, 2.0f, out);
        for (float f : out) EXPECT_EQ(f, -7.0f) << "count " << n;
    }
    const float packed[6] = {1, 2, 3, 4, 5, 6}, v[3] = {1, 0, 2};
    float dots[2], scaled[6], sums[6];
    // The second vector gives 4 * 1 + 5 * 0 + 6 * 2 = 16. Dots are packed one float per vector,
    // not three.
    v3dotarray(2, packed, v, dots);
    EXPECT_EQ(dots[0], 7.0f);
    EXPECT_EQ(dots[1], 16.0f);
    v3scalearray(2, packed, -2.0f, scaled);
    EXPECT_EQ(scaled[5], -12.0f);
    v3addarray(2, packed, v, sums);
    EXPECT_EQ(sums[3], 5.0f);
    const float v4in[4] = {1, 2, 3, 5};
    float v4out[4];
    v4scalearray(1, v4in, 3.0f, v4out);
    EXPECT_EQ(v4out[2], 9.0f);
    EXPECT_EQ(v4out[3], 5.0f);  // w is the scale, not scaled
}

TEST(Matrix3, MulGivesTheSameResultForEveryAliasing) {
    float expected[9], square[9];
    // The reference products go to separate arrays first. When out is also an input, an element
    // stored too early would feed into later sums and differ from these.
    m3mul(kA3, kB3, expected);
    m3mul(kA3, kA3, square);
    EXPECT_EQ(expected[0], 1 * 0.5f + 2 * 3 + 3 * 1);  // row of a against column of b

    float out[9];
    std::memcpy(out, kA3, sizeof(out));
    m3mul(out, kB3, out);
    ExpectNear(expected, out, 9, 0, "out is a");
    std::memcpy(out, kB3, sizeof(out));
    m3mul(kA3, out, out);
    ExpectNear(expected, out, 9, 0, "out is b");
    std::memcpy(out, kA3, sizeof(out));
    m3mul(out, out, out);
    ExpectNear(square, out, 9, 0, "out is a and b");

    float t[9];
    std::memcpy(t, kA3, sizeof(t));
    // Transposing in place has to hold one element of each mirrored pair while the other is
    // written, or both would end up equal.
    m3transpose(t, t);
    EXPECT_EQ(t[1], kA3[3]);
    EXPECT_EQ(t[6], kA3[2]);
}

TEST(Matrix4, MulGivesTheSameResultForEveryAliasing) {
    float expected[16], square[16];
    m4mul(kA4, kB4, expected);
    m4mul(kA4, kA4, square);
    // Row 0 of kA4 is (1, 2, 3, 4) and column 3 of kB4 is (0, 2, 1, 1), so the sum is 11.
    EXPECT_EQ(expected[3], 1 * 0 + 2 * 2 + 3 * 1 + 4 * 1);

    float out[16];
    std::memcpy(out, kA4, sizeof(out));
    m4mul(out, kB4, out);
    ExpectNear(expected, out, 16, 0, "out is a");
    std::memcpy(out, kB4, sizeof(out));
    m4mul(kA4, out, out);
    ExpectNear(expected, out, 16, 0, "out is b");
    std::memcpy(out, kA4, sizeof(out));
    m4mul(out, out, out);
    ExpectNear(square, out, 16, 0, "out is a and b");

    float t[16];
    std::memcpy(t, kA4, sizeof(t));
    m4transpose(t, t);
    EXPECT_EQ(t[1], kA4[4]);
    EXPECT_EQ(t[12], kA4[3]);
}

TEST(Matrix4, PostOperationsMultiplyOnTheRight) {
    const float angle = 0.1f;
    float rx[9], ry[9], rz[9], tx[16], ty[16], tz[16];
    m3rotx(rx, angle);
    m3roty(ry, angle);
    m3rotz(rz, angle);
    Embed(rx, tx);
    Embed(ry, ty);
    Embed(rz, tz);
    const float t[4] = {1, -2, 3, 0.5f}, s[4] = {2, 3, -1, 0.25f};
    // The translation takes four components: t[3] lands in the corner, so w is scaled by 0.5 here
    // instead of being kept.
    const float tt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t[0], t[1], t[2], t[3]};
    const float ts[16] = {s[0], 0, 0, 0, 0, s[1], 0, 0, 0, 0, s[2], 0, 0, 0, 0, s[3]};
    const float p = 1.5f, q = -0.5f;
    // For a row (x, y, z, w) this gives z' = p * z + q * w and w' = z. With z = 2 and w = 1 that
    // is z' = 2.5 and w' = 2.
    const float tp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, p, 1, 0, 0, q, 0};

    struct {
        const char* name;
        // Lambdas without captures convert to this pointer type, so they cannot read the locals
        // above. The angle, vectors and p, q are repeated inside them and must be changed together
        // with the matrices they are compared with.
        void (*op)(const float*, float*);
        const float* t;
    } cases[] = {
        {"rotx", [](const float* in, float* out) { m4postrotx(in, 0.1f, out); }, tx},
        {"roty", [](const float* in, float* out) { m4postroty(in, 0.1f, out); }, ty},
        {"rotz", [](const float* in, float* out) { m4postrotz(in, 0.1f, out); }, tz},
        {"translate", [](const float* in, float* out) {
             const float t[4] = {1, -2, 3, 0.5f};
             m4posttranslate(in, t, out);
         }, tt},
        {"scale", [](const float* in, float* out) {
             const float s[4] = {2, 3, -1, 0.25f};
             m4postscale(in, s, out);
         }, ts},
        {"perspective", [](const float* in, float* out) { m4postperspective(in, 1.5f, -0.5f, out); }, tp},
    };
    for (const auto& c : cases) {
        float expected[16], out[16];
        m4mul(kA4, c.t, expected);
        c.op(kA4, out);
        ExpectNear(expected, out, 16, 1e-5f, c.name);
        // The second pass starts from a fresh copy of kA4 and writes over its own input.
        std::memcpy(out, kA4, sizeof(out));
        c.op(out, out);
        ExpectNear(expected, out, 16, 1e-5f, c.name);
    }
}

TEST(Matrix4, PointsAreRowsWithWOne) {
    // Linear part doubles x, translation in row 3.
    const float m[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    float p[4] = {1, 2, 3, 7};
    float out[4] = {0, 0, 0, -1};
    // The 7 in p[3] is ignored and w is taken as 1: x is 1 * 2 + 10 = 12 and z is 3 + 30 = 33.
    v3transform(p, m, out);
    EXPECT_EQ(out[0], 12.0f);
    EXPECT_EQ(out[2], 33.0f);
    EXPECT_EQ(out[3], -1.0f);  // three words only
    v3transform4(p, m, out);
    EXPECT_EQ(out[3], 1.0f);
    // Here w = 7 does count and multiplies the translation: x is 1 * 2 + 7 * 10 = 72.
    v4transform(p, m, out);
    EXPECT_EQ(out[0], 72.0f);
    EXPECT_EQ(out[3], 7.0f);
    // y is 2 + 7 * 20 = 142. The fourth element must keep its 7, since three floats are written.
    v4transform3(p, m, p);  // in place
    EXPECT_EQ(p[1], 142.0f);
    EXPECT_EQ(p[3], 7.0f);
}

TEST(Matrix3, RotationsFollowTheRowTable) {
    float r[9];
    // Row i of a rotation is where axis i ends up. The three quarter turns are cyclic: z takes x
    // to y, x takes y to z, and y takes z to x.
    m3rotz(r, 0.25f);
    // Row-vector convention: Rz of a quarter turn takes x to y.
    const float rz[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    ExpectNear(rz, r, 9, 1e-7f, "rotz");
    m3rotx(r, 0.25f);
    const float rx[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    ExpectNear(rx, r, 9, 1e-7f, "rotx");
    m3roty(r, 0.25f);
    const float ry[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    ExpectNear(ry, r, 9, 1e-7f, "roty");
}

TEST(Matrix3, PreRotationsAndPreScaleMultiplyOnTheLeft) {
    struct {
        const char* name;
        void (*rot)(float*, float);
        void (*pre)(const float*, float, float*);
    } const cases[] = {
        {"x", m3rotx, m3prerotx},
        {"y", m3roty, m3preroty},
        {"z", m3rotz, m3prerotz},
    };
    for (const auto& c : cases) {
        float r[9], expected[9], out[9];
        c.rot(r, 0.15f);
        m3mul(r, kA3, expected);
        std::memcpy(out, kA3, sizeof(out));
        // The input is its own output from the start. A pre-rotation mixes two rows, so both old
        // values of a column are needed before either is replaced.
        c.pre(out, 0.15f, out);
        ExpectNear(expected, out, 9, 1e-5f, c.name);
    }
    const float s[3] = {2, -1, 0.5f};
    const float diag[9] = {2, 0, 0, 0, -1, 0, 0, 0, 0.5f};
    float expected[9], out[9];
    m3mul(diag, kA3, expected);
    // Scaling on the left multiplies whole rows: row 1, (-4, 5, 6), becomes (4, -5, -6).
    m3prescale(kA3, s, out);
    ExpectNear(expected, out, 9, 0, "prescale");
}

TEST(Matrix3, RotAxis) {
    const float zero[3] = {0, 0, 0};
    float r[9];
    // A zero axis has no direction to normalize; with angle 0 the result must still be exactly the
    // identity.
    m3rotaxis(zero, 0.0f, r);
    ExpectNear(kIdentity3, r, 9, 0, "angle 0");

    const float z[3] = {0, 0, 5};
    float rz[9];
    // The axis has length 5, so this also checks that its length does not affect the rotation.
    m3rotaxis(z, 0.3f, r);
    m3rotz(rz, 0.3f);
    ExpectNear(rz, r, 9, 1e-6f, "z axis");

    // Any axis stays where it is.
    const float axis[3] = {1, 2, -2};
    m3rotaxis(axis, 0.2f, r);
    float moved[3];
    // v3transform needs a 4x4, so the rows of r are placed in its upper left with no translation.
    const float m4[16] = {r[0], r[1], r[2], 0, r[3], r[4], r[5], 0, r[6], r[7], r[8], 0, 0, 0, 0, 1};
    v3transform(axis, m4, moved);
    ExpectNear(axis, moved, 3, 1e-5f, "axis fixed");
}

TEST(Euler, AnglesStandForRzRyRx) {
    const float triples[][3] = {{0.1f, 0.05f, 0.3f}, {0.7f, 0.9f, 0.2f}, {0.0f, 0.2f, 0.6f}, {0.45f, 0.0f, 0.0f}};
    for (const auto& t : triples) {
        float rx[9], ry[9], rz[9], expected[9], m[9];
        m3rotx(rx, t[0]);
        m3roty(ry, t[1]);
        m3rotz(rz, t[2]);
        // Rz is the leftmost factor, so a row vector is turned about z first and about x last.
        Mul3(rz, ry, rx, expected);
        anglestom3(t[0], t[1], t[2], m);
        ExpectNear(expected, m, 9, 1e-6f, "anglestom3");

        // Back to angles and again to the same matrix.
        float a, b, c, again[9];
        // The angles are not compared with t directly, because (a, b, c) and (a + 0.5, 0.5 - b, c
        // + 0.5) are the same rotation. Rebuilding the matrix accepts either triple.
        m3toangles(m, &a, &b, &c);
        for (float v : {a, b, c}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 1.0f);
        }
        anglestom3(a, b, c, again);
        ExpectNear(m, again, 9, 2e-6f, "m3toangles");

        // The quaternion of the angles gives the same matrix.
        float q[4], fromq[9];
        anglestoq4(t[0], t[1], t[2], q);
        q4tom3(q, fromq);
        ExpectNear(m, fromq, 9, 2e-6f, "anglestoq4");
        float qa, qb, qc;
        q4toangles(q, &qa, &qb, &qc);
        anglestom3(qa, qb, qc, again);
        ExpectNear(m, again, 9, 2e-6f, "q4toangles");
    }
}

TEST(Euler, GimbalLockTakesCAsZero) {
    float m[9], a, b, c;
    // With b at a quarter turn the x and z rotations act about the same line, so the matrix fixes
    // just one combination of a and c. c must be exactly 0, and a carries the rest.
    m3roty(m, 0.25f);
    m3toangles(m, &a, &b, &c);
    EXPECT_EQ(c, 0.0f);
    EXPECT_NEAR(b, 0.25f, 1e-7f);
    float again[9];
    anglestom3(a, b, c, again);
    ExpectNear(m, again, 9, 1e-6f, "rebuilt");
}

TEST(Quaternion, ZeroAnglesAndMatrixBranches) {
    float q[4];
    anglestoq4(0, 0, 0, q);
    // Comparing bits tells 0 from -0, which a float comparison treats as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(q[0]), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(q[1]), 0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(q[2]), 0u);
    // A w of -1 is the same rotation as +1: q4tom3 uses products of two components, so negating
    // the whole quaternion changes nothing.
    EXPECT_EQ(q[3], -1.0f);
    float m[9];
    q4tom3(q, m);
    ExpectNear(kIdentity3, m, 9, 0, "identity");

    // A turn of theta about z, (0, 0, sin(theta/2), cos(theta/2)), has first row (cos, -sin, 0):
    // the opposite sense to Rz of the same angle.
    const float half[4] = {0, 0, std::sin(0.3f), std::cos(0.3f)};
    q4tom3(half, m);
    const float expectedZ[9] = {std::cos(0.6f), -std::sin(0.6f), 0, std::sin(0.6f), std::cos(0.6f), 0, 0, 0, 1};
    ExpectNear(expectedZ, m, 9, 1e-6f, "about z");
    float rz[9];
    // The matrix routines take revolutions, so 0.6 radians is divided by 2*pi.
    m3rotz(rz, -0.6f / ANG_TWOPI);
    ExpectNear(rz, m, 9, 1e-6f, "Rz of the negated angle");

    m3toq4(kIdentity3, q);  // trace branch
    const float unit[4] = {0, 0, 0, 1};
    ExpectNear(unit, q, 4, 0, "trace");

    // A half turn about each axis has trace -1; the largest diagonal element picks the case.
    struct {
        void (*rot)(float*, float);
        float expected[4];
    } const halves[] = {
        {m3rotx, {1, 0, 0, 0}},
        {m3roty, {0, 1, 0, 0}},
        {m3rotz, {0, 0, 1, 0}},
    };
    // At trace -1 the w component is 0, so a formula that divides by w cannot be used. For the x
    // axis the diagonal is (1, -1, -1), and its first element is the largest.
    for (const auto& h : halves) {
        float r[9], back[9];
        h.rot(r, 0.5f);
        m3toq4(r, q);
        ExpectNear(h.expected, q, 4, 1e-7f, "half turn");
        q4tom3(q, back);
        ExpectNear(r, back, 9, 1e-6f, "half turn back");
    }
    // A general rotation with trace below 0 still comes back.
    float r[9], back[9];
    anglestom3(0.3f, 0.1f, 0.45f, r);
    // This guards the premise: if the angles were changed so that the trace became positive, the
    // check would stop here instead of quietly testing the trace branch again.
    ASSERT_LE(r[0] + r[4] + r[8], 0.0f);
    m3toq4(r, q);
    q4tom3(q, back);
    ExpectNear(r, back, 9, 1e-6f, "general");
}

TEST(Pack, RoundTripAndWord) {
    const float triples[][3] = {{0.1f, 0.05f, 0.3f}, {0.7f, 0.9f, 0.2f}, {0.33f, 0.2f, 0.99f}, {0.5f, 0.8f, 0.01f}};
    for (const auto& t : triples) {
        float m[9], back[9];
        // In these triples b lies within a quarter turn of 0, so the angles can be compared
        // directly below. A b of 0.4 could come back as 0.1 with a and c half a turn away.
        anglestom3(t[0], t[1], t[2], m);
        uint32_t code = 0;
        m3pack(m, &code);
        m3unpack(code, back);
        float a, b, c;
        m3toangles(back, &a, &b, &c);
        // Angles wrap at a full turn: 0.999 and 0.001 differ by 0.998, which becomes 0.002.
        auto turnDiff = [](float x, float y) {
            float d = std::fabs(x - y);
            return d > 0.5f ? 1.0f - d : d;
        };
        // Rounding loses at most half a step, 1/4096 for a and b and 1/2048 for c. The limit of a
        // full step leaves room for float error in the conversions.
        EXPECT_LE(turnDiff(a, t[0]), 1.0f / 2048);
        EXPECT_LE(turnDiff(b, t[1]), 1.0f / 2048);
        EXPECT_LE(turnDiff(c, t[2]), 1.0f / 1024);
    }

    float m[9];
    uint32_t code = 0;
    anglestom3(0.25f, 0.125f, 0.5f, m);
    m3pack(m, &code);
    // The fields are 0.25 * 2048 = 512, 0.125 * 2048 = 256 and 0.5 * 1024 = 512.
    EXPECT_EQ(code, (512u << 21) | (256u << 10) | 512u);
    // Just under a full turn rounds to 2048 (or 1024), which is 0 again.
    anglestom3(1.0f - 1.0f / 8192, 0.0f, 1.0f - 1.0f / 8192, m);
    // a scales to 2047.75 and rounds to 2048, c to 1023.875 and rounds to 1024. Without wrapping,
    // the 1024 would set the lowest bit of b's field.
    m3pack(m, &code);
    EXPECT_EQ(code, 0u);
    // Each field holds its largest value, so a field read with the wrong width or shift gives a
    // different angle.
    m3unpack((2047u << 21) | (2047u << 10) | 1023u, m);
    float a, b, c;
    m3toangles(m, &a, &b, &c);
    EXPECT_NEAR(a, 2047.0f / 2048, 1e-5f);
    EXPECT_NEAR(b, 2047.0f / 2048, 1e-5f);
    EXPECT_NEAR(c, 1023.0f / 1024, 1e-5f);
}

}  // namespace vecmath_test
