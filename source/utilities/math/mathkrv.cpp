/*
 * Vector, quaternion and matrix helpers that work on plain float arrays owned by the caller.
 * Quaternions keep w at index 3, and matrices are nine floats by rows. The matrix blends share one
 * path: MatricesToQuats converts both ends, a quaternion blend mixes them, and Math_QuatToMat3
 * converts back. Math_Mat3ToQuat and Math_QuatToMat3 must therefore keep the same sign convention,
 * which differs from that of Math_QuatToMatrix.
 */
#include "source/utilities/math/mathkrv.h"

#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "cmn/tarn/rand.h"
#include "cmn/tarn/vecmath.h"
#include "source/utilities/debug/ssassert.h"

void Math_AddVec4(const float* a, const float* b, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] + b[i];
}

void Math_SubVec4(const float* a, const float* b, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = a[i] - b[i];
}

float Math_LengthSquared(const float* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

float Math_DistanceSquared(const float* a, const float* b) {
    float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    return dx * dx + dy * dy + dz * dz;
}

float Math_Normalize(float* v) {
    float s = Math_LengthSquared(v);
    // This guards the division below. Components so small that their squares underflow to 0 also
    // end here and stay as they were.
    if (s == 0.0f) return 0.0f;
    float len = std::sqrt(s);
    float f = 1.0f / len;
    v[0] *= f;
    v[1] *= f;
    v[2] *= f;
    return len;
}

void Math_WrapUnit(float* x) {
    uint32_t bits;
    std::memcpy(&bits, x, sizeof(bits));
    // Setting the sign bit lets one comparison match the default not-a-number of either sign. Any
    // other not-a-number fails both tests below and stays. Otherwise 2.25 becomes 0.25, and -0.25
    // becomes -0.25 + 1 = 0.75.
    if ((bits | 0x80000000u) == 0xFFC00000u)
        *x = 0.0f;
    else if (*x > 1.0f)
        *x = *x - std::floor(*x);
    else if (*x < 0.0f)
        *x = *x + std::ceil(-*x);
}

float Math_PlaneHeightAt(const float* n, const float* s, const float* p) {
    SSASSERT(n, "normal");
    // The null test inside the condition keeps this assert from reading through a normal the one
    // above has already reported.
    SSASSERT(!n || n[1] != 0.0f, "normal->y");
    SSASSERT(s, "samplePoint");
    SSASSERT(p, "point");
    // After an ignored assert, answer 0 rather than read through null or divide by zero.
    if (!n || !s || !p || n[1] == 0.0f) return 0.0f;
    // Solves n . (p - s) = 0 for y; p[1] is not read. With n = (1, 1, 0), s = (0, 2, 0) and p at x
    // = 3, z = 0, the height is 2 - 3 = -1.
    return s[1] - ((p[0] - s[0]) * n[0] + (p[2] - s[2]) * n[2]) / n[1];
}

void Math_RotateEuler(const float* m, float a, float b, float c, float* out) {
    float r[9];
    m3rotx(r, a);
    m3mul(m, r, out);
    m3roty(r, b);
    // The product accumulates in out, so this relies on m3mul accepting its output as an input.
    m3mul(out, r, out);
    m3rotz(r, c);
    m3mul(out, r, out);
}

void Math_PerpendicularXY(const float* v, float* out) {
    // For a vector almost along y, or almost zero, the x axis is the answer; this also keeps the
    // square root below from being zero.
    if (std::fabs(v[0]) < 0.002f) {
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
        return;
    }
    float f = 1.0f / std::sqrt(v[0] * v[0] + v[1] * v[1]);
    // Copied before writing, so out may be the same array as v.
    float x = v[0], y = v[1];
    out[0] = y * f;
    out[1] = -x * f;
    out[2] = 0.0f;
}

void Math_QuatToMatrix(const float* q, float* out) { q4tom3(q, out); }

void Math_Mat3ToQuat(const float* m, float* q) {
    const float trace = m[0] + m[4] + m[8];
    // For a rotation the trace is 4w^2 - 1, so s is 2w and the later factor is 1 / (4w). A
    // positive trace means |w| > 0.5, which keeps that division well conditioned. The identity has
    // trace 3, s = 2 and w = 1.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        q[3] = s / 2.0f;
        s = 0.5f / s;
        q[0] = (m[5] - m[7]) * s;
        q[1] = (m[6] - m[2]) * s;
        q[2] = (m[1] - m[3]) * s;
        return;
    }
    static const int kNext[3] = {1, 2, 0};
    int i = 0;
    // With w small, the largest diagonal element marks the largest of x, y and z, and dividing by
    // that one is the most accurate. A half turn about x has the diagonal 1, -1, -1, giving i = 0,
    // s = 2 and q[0] = 1.
    if (m[4] > m[0]) i = 1;
    if (m[8] > m[i * 4]) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    float s = std::sqrt(m[i * 4] - (m[j * 4] + m[k * 4]) + 1.0f);
    q[i] = s / 2.0f;
    if (s == 0.0f) {
        // A degenerate matrix: the other components are left as the caller had them.
        return;
    }
    s = 0.5f / s;
    q[3] = (m[j * 3 + k] - m[k * 3 + j]) * s;
    q[j] = (m[i * 3 + j] + m[j * 3 + i]) * s;
    q[k] = (m[i * 3 + k] + m[k * 3 + i]) * s;
}

void Math_QuatToMat3(const float* q, float* m) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y + z * w);
    m[2] = 2.0f * (x * z - y * w);
    m[3] = 2.0f * (x * y - z * w);
    m[4] = 1.0f - 2.0f * (x * x + z * z);
    m[5] = 2.0f * (y * z + x * w);
    m[6] = 2.0f * (x * z + y * w);
    m[7] = 2.0f * (y * z - x * w);
    m[8] = 1.0f - 2.0f * (x * x + y * y);
}

void Math_QuatSlerp(const float* a, const float* b, float t, float* out) {
    float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float sign = 1.0f;
    // A quaternion and its negative are the same rotation, so a negative cosine means the negated
    // b is closer. The sign goes into wb, leaving b untouched.
    if (c < 0.0f) {
        c = -c;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Near zero angle sin(o) would vanish as a divisor. The test also keeps a cosine rounded
    // slightly above 1 away from Math_Acos.
    if (1.0f - c > 0.0001f) {
        const float o = Math_Acos(c);
        const float s = std::sin(o);
        wa = std::sin((1.0f - t) * o) / s;
        wb = std::sin(t * o) / s;
    }
    wb *= sign;
    for (int i = 0; i < 4; ++i) out[i] = wa * a[i] + wb * b[i];
}

void Math_QuatLerp(const float* a, const float* b, float t, float* out) {
    for (int i = 0; i < 4; ++i) out[i] = (1.0f - t) * a[i] + t * b[i];
}

void Math_QuatPosLerp(const float* qa, const float* qb, const float* pa, const float* pb, float t, float* qOut,
                      float* pOut) {
    Math_QuatLerp(qa, qb, t, qOut);
    for (int i = 0; i < 3; ++i) pOut[i] = (1.0f - t) * pa[i] + t * pb[i];
}

void Math_QuatAlign(const float* a, float* b) {
    float apart = 0.0f, together = 0.0f;
    for (int i = 0; i < 4; ++i) {
        apart += (a[i] - b[i]) * (a[i] - b[i]);
        together += (a[i] + b[i]) * (a[i] + b[i]);
    }
    // The two sums differ by -4 a.b, so this amounts to testing for a negative dot product; a tie
    // leaves b alone.
    if (apart > together)
        for (int i = 0; i < 4; ++i) b[i] = -b[i];
}

namespace {

// Both matrices as quaternions; a degenerate matrix leaves the identity's components.
void MatricesToQuats(const float* m0, const float* m1, float* q0, float* q1) {
    // Must precede the conversions, since Math_Mat3ToQuat may write just one component.
    for (int i = 0; i < 4; ++i) q0[i] = q1[i] = i == 3 ? 1.0f : 0.0f;
    Math_Mat3ToQuat(m0, q0);
    Math_Mat3ToQuat(m1, q1);
}

}  // namespace

void Math_Mat3Slerp(const float* m0, const float* m1, float t, float* out) {
    float q0[4], q1[4], q[4];
    MatricesToQuats(m0, m1, q0, q1);
    Math_QuatSlerp(q0, q1, t, q);
    Math_QuatToMat3(q, out);
}

void Math_Mat3SlerpAligned(const float* m0, const float* m1, float t, float* out) {
    float q0[4], q1[4], q[4];
    MatricesToQuats(m0, m1, q0, q1);
    Math_QuatAlign(q0, q1);
    Math_QuatSlerp(q0, q1, t, q);
    Math_QuatToMat3(q, out);
}

void Math_Mat3Lerp(const float* m0, const float* m1, float t, float* out) {
    float q0[4], q1[4], q[4];
    MatricesToQuats(m0, m1, q0, q1);
    // Strictly between two different ends the blend is shorter than unit length, so out is then
    // not an exact rotation.
    Math_QuatLerp(q0, q1, t, q);
    Math_QuatToMat3(q, out);
}

// Needs x within [-1, 1]; outside it the square root, and so the result, is not a number.
float Math_Acos(float x) { return std::atan2(std::sqrt(1.0f - x * x), x); }

float Math_ClampFloat(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    // A not-a-number fails both tests and is returned as it is, whereas Math_Clamp gives hi.
    return v;
}

void Math_QuatToMatrixNegOff(const float* q, float* out) {
    // With k = -2 the xy, xz and yz products have the opposite sign to Math_QuatToMat3's and the w
    // products the same: r[1] is -2xy + 2zw, against 2xy + 2zw there.
    const float k = -2.0f;
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float r[9];
    r[0] = 1.0f + k * y * y + k * z * z;
    r[4] = 1.0f + k * x * x + k * z * z;
    r[8] = 1.0f + k * x * x + k * y * y;
    r[1] = k * x * y - k * z * w;
    r[3] = k * x * y + k * z * w;
    r[2] = k * x * z + k * y * w;
    r[6] = k * x * z - k * y * w;
    r[5] = k * y * z - k * x * w;
    r[7] = k * y * z + k * x * w;
    std::memcpy(out, r, sizeof(r));
}

void Math_OrthonormalizeMatrix(float* m) {
    // Coefficients of x^n in (1 + x)^-1/2.
    static const float kSeries[10] = {1.0f,          -1.0f / 2,      3.0f / 8,        -5.0f / 16,
                                      35.0f / 128,   -63.0f / 256,   231.0f / 1024,   -429.0f / 2048,
                                      6435.0f / 32768, -12155.0f / 65536};
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float mt[9], d[9], p[9], s[9];
    m3transpose(m, mt);
    m3mul(mt, m, d);
    // d becomes MtM - I, which is zero for a rotation and small for a slightly drifted one. The
    // series needs it small to converge.
    d[0] -= 1.0f;
    d[4] -= 1.0f;
    d[8] -= 1.0f;
    std::memcpy(p, kIdentity, sizeof(p));
    std::memcpy(s, kIdentity, sizeof(s));
    for (int n = 1; n <= 9; ++n) {
        // p holds the nth power of d, and s sums the weighted powers. For a rotation scaled by
        // 1.1, d is 0.21 on the diagonal and s approaches 1 / 1.1 = 0.909, which removes the
        // scale.
        m3mul(p, d, p);
        for (int i = 0; i < 9; ++i) s[i] += kSeries[n] * p[i];
    }
    m3mul(m, s, m);
}

// v & (v - 1) clears the lowest set bit, so 12 leaves 8 and fails. For 0 the subtraction wraps,
// but the result is still 0 and passes.
bool Math_IsPowerOfTwo(uint32_t v) { return (v & (v - 1u)) == 0 && v != 0x80000000u; }

// The largest result is 65535 / 65536, which a float holds exactly, so rounding cannot produce 1.
float Math_RandUnit() { return float(RAND_get() & 0xFFFF) * (1.0f / 65536.0f); }

float Math_Floor(float x) { return std::floor(x); }

// The conversion follows the processor's current SSE rounding mode; under the default, 2.5 gives 2
// and 3.5 gives 4.
int32_t Math_NearestInt(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }
