// Vector, matrix and quaternion math. Single precision on stored values throughout; the
// trigonometry and square roots go through the runtime's double routines.
#include "cmn/tarn/vecmath.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/vecrows.h"

namespace {

// Rounded to float once, so a call sees exactly what a float argument would give.
inline float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// acos of a cosine that rounding may push just past +-1.
inline float AcosTurns(float cosine) {
    // Without the clamp acos would give NaN for a value such as 1.0000001. The result lies between
    // 0 and half a turn.
    if (cosine > 1.0f) cosine = 1.0f;
    if (cosine < -1.0f) cosine = -1.0f;
    return static_cast<float>(std::acos(static_cast<double>(cosine))) * ANG_INVTWOPI;
}

void Identity3(float* out) {
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, kIdentity, sizeof(kIdentity));
}

// The one scratch matrix m4mul uses when its output is its second operand.
float gM4Scratch[16];

}  // namespace

// ---- 3-vectors ----

const float* v3add(const float* a, const float* b, float* out) {
    // Worked out in full before the first write, so out may be a or b. The returned a + 3 lets
    // v3addarray step through its input.
    float x = a[0] + b[0], y = a[1] + b[1], z = a[2] + b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return a + 3;
}

const float* v3sub(const float* a, const float* b, float* out) {
    float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return a + 3;
}


void v3cross(const float* a, const float* b, float* out) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void v3crossnormal(const float* a, const float* b, float* out) {
    v3cross(a, b, out);
    v3normalize(out, out);
}

float v3length(const float* v) { return Sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The input must have a non-zero length: 1 / 0 makes f infinite, and 0 times that is NaN.
// v3crossnormal, v3setlength and v3angle inherit the rule, so v3crossnormal needs inputs that are
// not parallel.
void v3normalize(const float* in, float* out) {
    float f = 1.0f / v3length(in);
    out[0] = in[0] * f;
    out[1] = in[1] * f;
    out[2] = in[2] * f;
}

void v3setlength(const float* v, float len, float* out) {
    v3normalize(v, out);
    out[0] *= len;
    out[1] *= len;
    out[2] *= len;
}

float v3distance(const float* a, const float* b) {
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    return v3length(d);
}

float v3angle(const float* a, const float* b) {
    float ua[3], ub[3];
    v3normalize(a, ua);
    v3normalize(b, ub);
    return AcosTurns(v3dot(ua, ub));
}

// in moves on through v3add's return value. v is read again for each entry, so it must not lie
// inside out, while out may be in itself.
void v3addarray(int n, const float* in, const float* v, float* out) {
    for (int i = 0; i < n; ++i, out += 3) in = v3add(in, v, out);
}

void v3subarray(int n, const float* in, const float* v, float* out) {
    for (int i = 0; i < n; ++i, out += 3) in = v3sub(in, v, out);
}

void v3scalearray(int n, const float* in, float s, float* out) {
    for (int i = 0; i < n; ++i, in += 3, out += 3) {
        out[0] = s * in[0];
        out[1] = s * in[1];
        out[2] = s * in[2];
    }
}

void v3dotarray(int n, const float* in, const float* v, float* out) {
    for (int i = 0; i < n; ++i, in += 3) out[i] = v3dot(in, v);
}

// ---- homogeneous 4-vectors ----

void v4cross(const float* a, const float* b, float* out) {
    // The scales multiply as the vectors do: (a / wa) x (b / wb) is (a x b) / (wa * wb), so scales
    // 2 and 4 give 8.
    float w = a[3] * b[3];
    v3cross(a, b, out);
    out[3] = w;
}

void v4normalize(const float* v, float* out) {
    float w = v[3];
    // xyz gets length w, so that xyz / w is a unit vector: (3, 4, 0, 2) has f = 0.4 and becomes
    // (1.2, 1.6, 0, 2), which stands for (0.6, 0.8, 0).
    float f = w / v3length(v);
    out[0] = v[0] * f;
    out[1] = v[1] * f;
    out[2] = v[2] * f;
    out[3] = w;
}

void v4crossnormal(const float* a, const float* b, float* out) {
    v4cross(a, b, out);
    v4normalize(out, out);
}

void v4setlength(const float* v, float len, float* out) {
    v4normalize(v, out);
    out[0] *= len;
    out[1] *= len;
    out[2] *= len;
}

float v4dot(const float* a, const float* b) { return v3dot(a, b) / (a[3] * b[3]); }

float v4length(const float* v) { return v3length(v) / v[3]; }

float v4distance(const float* a, const float* b) {
    float d[4];
    v4subarray(1, a, b, d);
    return v4length(d);
}

float v4angle(const float* a, const float* b) {
    float ua[4], ub[4];
    v4normalize(a, ua);
    v4normalize(b, ub);
    return AcosTurns(v4dot(ua, ub));
}

namespace {

// A run of vectors of one scale costs one division.
template <bool kSubtract>
void V4AddSub(int n, const float* in, const float* v, float* out) {
    // Each output keeps its input's w, and v is brought to that scale by f: v = (1, 2, 3, 1)
    // against w = 2 gives f = 2 and adds (2, 4, 6).
    float f = 1.0f, lastw = 0.0f;
    bool haveF = false;
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        float w = in[3];
        float x = v[0], y = v[1], z = v[2];
        if (w != v[3]) {
            // haveF is needed since lastw starts at 0: a first vector with w = 0 would otherwise
            // match it and use f = 1.
            if (!haveF || w != lastw) {
                f = w / v[3];
                lastw = w;
                haveF = true;
            }
            x *= f;
            y *= f;
            z *= f;
        }
        if (kSubtract) {
            x = in[0] - x;
            y = in[1] - y;
            z = in[2] - z;
        } else {
            x = in[0] + x;
            y = in[1] + y;
            z = in[2] + z;
        }
        out[0] = x;
        out[1] = y;
        out[2] = z;
        out[3] = w;
    }
}

}  // namespace

void v4addarray(int n, const float* in, const float* v, float* out) { V4AddSub<false>(n, in, v, out); }
void v4subarray(int n, const float* in, const float* v, float* out) { V4AddSub<true>(n, in, v, out); }

void v4scalearray(int n, const float* in, float s, float* out) {
    for (int i = 0; i < n; ++i, in += 4, out += 4) {
        out[0] = s * in[0];
        out[1] = s * in[1];
        out[2] = s * in[2];
        out[3] = in[3];
    }
}

// ---- vectors through a 4x4 matrix ----

namespace {

// Row vector times matrix, so the translation sits in m[12] to m[14]. The coordinates come by
// value, but r is written while m is still being read, so callers pass a local r.
inline void Row4(float x, float y, float z, float w, const float* m, float* r) {
    for (int j = 0; j < 4; ++j) r[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j];
}

}  // namespace

void v3transform(const float* p, const float* m, float* out) {
    float r[4];
    Row4(p[0], p[1], p[2], 1.0f, m, r);
    std::memcpy(out, r, 3 * sizeof(float));
}

void v3transform4(const float* p, const float* m, float* out) {
    float r[4];
    Row4(p[0], p[1], p[2], 1.0f, m, r);
    std::memcpy(out, r, 4 * sizeof(float));
}

void v4transform(const float* v, const float* m, float* out) {
    float r[4];
    Row4(v[0], v[1], v[2], v[3], m, r);
    std::memcpy(out, r, 4 * sizeof(float));
}

void v4transform3(const float* v, const float* m, float* out) {
    float r[4];
    Row4(v[0], v[1], v[2], v[3], m, r);
    std::memcpy(out, r, 3 * sizeof(float));
}

// ---- 3x3 matrices ----

void m3rotx(float* out, float angle) {
    float s, c;
    ang_sincos(&angle, &s, &c);
    // A quarter turn (c = 0, s = 1) takes the y axis to z here, z to x in m3roty and x to y in
    // m3rotz, with vectors as rows.
    const float m[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::memcpy(out, m, sizeof(m));
}

void m3roty(float* out, float angle) {
    float s, c;
    ang_sincos(&angle, &s, &c);
    const float m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    std::memcpy(out, m, sizeof(m));
}

void m3rotz(float* out, float angle) {
    float s, c;
    ang_sincos(&angle, &s, &c);
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    std::memcpy(out, m, sizeof(m));
}

void m3rotaxis(const float* axis, float angle, float* out) {
    // Returning here also means the axis is not looked at, so it may be zero when the angle is.
    if (angle == 0.0f) {
        Identity3(out);
        return;
    }
    float u[3];
    v3normalize(axis, u);
    float x = u[0], y = u[1], z = u[2];
    float s, c;
    ang_sincos(&angle, &s, &c);
    float t = 1.0f - c;
    out[0] = x * x * t + c;
    out[1] = x * y * t + z * s;
    out[2] = x * z * t - y * s;
    out[3] = x * y * t - z * s;
    out[4] = y * y * t + c;
    out[5] = y * z * t + x * s;
    out[6] = x * z * t + y * s;
    out[7] = y * z * t - x * s;
    out[8] = z * z * t + c;
}

namespace {

// rowP' = c*rowP + s*rowQ, rowQ' = c*rowQ - s*rowP, the third row copied.
void PreRot(const float* in, float angle, int p, int q, int keep, float* out) {
    float s, c;
    ang_sincos(&angle, &s, &c);
    float r[9];
    for (int j = 0; j < 3; ++j) {
        r[p * 3 + j] = c * in[p * 3 + j] + s * in[q * 3 + j];
        r[q * 3 + j] = c * in[q * 3 + j] - s * in[p * 3 + j];
        r[keep * 3 + j] = in[keep * 3 + j];
    }
    std::memcpy(out, r, sizeof(r));
}

}  // namespace

void m3prerotx(const float* in, float angle, float* out) { PreRot(in, angle, 1, 2, 0, out); }

void m3preroty(const float* in, float angle, float* out) {
    // row0' = c*row0 - s*row2, row2' = s*row0 + c*row2.
    float s, c;
    ang_sincos(&angle, &s, &c);
    float r[9];
    for (int j = 0; j < 3; ++j) {
        r[j] = c * in[j] - s * in[6 + j];
        r[3 + j] = in[3 + j];
        r[6 + j] = s * in[j] + c * in[6 + j];
    }
    std::memcpy(out, r, sizeof(r));
}

void m3prerotz(const float* in, float angle, float* out) { PreRot(in, angle, 0, 1, 2, out); }

void m3prescale(const float* in, const float* s, float* out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i * 3 + j] = s[i] * in[i * 3 + j];
}

void m3mul(const float* a, const float* b, float* out) {
    // Row i of the product is b's rows weighted by a's row i. Every row is worked out before any
    // is written, so out may be a or b.
    const __m128 row0 = vecrows::Times(a, b);
    const __m128 row1 = vecrows::Times(a + 3, b);
    const __m128 row2 = vecrows::Times(a + 6, b);
    // The first two rows' fourth lanes land where the next row is then written.
    _mm_storeu_ps(out, row0);
    _mm_storeu_ps(out + 3, row1);
    // Three floats only: a four-float store here would write out[9], past the matrix.
    vecrows::Store3(out + 6, row2);
}

void m3transpose(const float* in, float* out) {
    float r[9] = {in[0], in[3], in[6], in[1], in[4], in[7], in[2], in[5], in[8]};
    std::memcpy(out, r, sizeof(r));
}

// Builds Rz * Ry * Rx, so a row vector turns about z first, then y, then x. In the result m[6] =
// sin b, m[7] = -cos b * sin a and m[3] = -sin c * cos b, entries that m3toangles reads back.
void anglestom3(float a, float b, float c, float* out) {
    m3rotx(out, a);
    m3preroty(out, b, out);
    m3prerotz(out, c, out);
}

void m3toangles(const float* m, float* a, float* b, float* c) {
    // k is the magnitude of cos b. Since it is never negative, b comes back within a quarter turn
    // of 0: b = 0.4 returns as 0.1, with a and c each shifted by half a turn, for the same matrix.
    float k = Sqrt(1.0f - m[6] * m[6]);
    float ra, rb, rc;
    // With cos b = 0, a and c turn about the same axis and cannot be told apart, so c is set to 0
    // and a takes the whole turn.
    if (k == 0.0f) {
        ra = -ang_atan2(-m[5], m[4]);
        rb = -ang_atan2(-m[6], 0.0f);
        rc = 0.0f;
    } else {
        ra = -ang_atan2(m[7] / k, m[8] / k);
        rb = -ang_atan2(-m[6], k);
        rc = -ang_atan2(m[3] / k, m[0] / k);
    }
    // Moves negative angles up by a turn: -0.25 becomes 0.75. A tiny negative value rounds to 1
    // itself, which the wrap to 0 in m3pack allows for.
    if (ra < 0.0f) ra += 1.0f;
    if (rb < 0.0f) rb += 1.0f;
    if (rc < 0.0f) rc += 1.0f;
    *a = ra;
    *b = rb;
    *c = rc;
}

void m3pack(const float* m, uint32_t* code) {
    float a, b, c;
    m3toangles(m, &a, &b, &c);
    // Nearest even in the default rounding mode; 2048 (or 1024) wraps to 0 through the masks.
    uint32_t p = static_cast<uint32_t>(std::lrintf(a * 2048.0f));
    // a and b get 11 bits and c 10: quarter turns pack as 512, 512 and 256. a needs no mask, as
    // the shift by 21 pushes its extra bits out.
    uint32_t q = static_cast<uint32_t>(std::lrintf(b * 2048.0f));
    uint32_t r = static_cast<uint32_t>(std::lrintf(c * 1024.0f));
    *code = (p << 21) | ((q & 0x7FFu) << 10) | (r & 0x3FFu);
}

void m3unpack(uint32_t code, float* out) {
    float a = static_cast<float>(code >> 21 & 0x7FFu) / 2048.0f;
    float b = static_cast<float>(code >> 10 & 0x7FFu) / 2048.0f;
    float c = static_cast<float>(code & 0x3FFu) / 1024.0f;
    anglestom3(a, b, c, out);
}

// ---- 4x4 matrices ----

void m4mul(const float* a, const float* b, float* out) {
    // v4transform reads a whole row before writing it, so out may be a. With out equal to b the
    // later rows would read rows already overwritten, hence the copy. The scratch matrix is
    // shared, so such calls must not overlap on two threads.
    if (out == b) {
        std::memcpy(gM4Scratch, b, sizeof(gM4Scratch));
        b = gM4Scratch;
    }
    for (int r = 0; r < 4; ++r) v4transform(a + r * 4, b, out + r * 4);
}

void m4transpose(const float* in, float* out) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[j * 4 + i] = in[i * 4 + j];
    std::memcpy(out, r, sizeof(r));
}

namespace {

// Columns p and q mixed: out[p] = c*in[p] + sp*s*in[q], out[q] = c*in[q] - sp*s*in[p].
void PostRot(const float* in, float angle, int p, int q, float sp, float* out) {
    float s, c;
    ang_sincos(&angle, &s, &c);
    s *= sp;
    for (int r = 0; r < 4; ++r) {
        const float* row = in + r * 4;
        float x = row[p], y = row[q];
        float* o = out + r * 4;
        if (o != row) std::memcpy(o, row, 4 * sizeof(float));
        o[p] = c * x + s * y;
        o[q] = c * y - s * x;
    }
}

}  // namespace

void m4postrotx(const float* in, float angle, float* out) {
    // out[1] = c*in[1] - s*in[2]; out[2] = s*in[1] + c*in[2].
    float s, c;
    ang_sincos(&angle, &s, &c);
    for (int r = 0; r < 4; ++r) {
        const float* row = in + r * 4;
        float y = row[1], z = row[2];
        float* o = out + r * 4;
        o[0] = row[0];
        o[3] = row[3];
        o[1] = c * y - s * z;
        o[2] = s * y + c * z;
    }
}

void m4postroty(const float* in, float angle, float* out) { PostRot(in, angle, 0, 2, 1.0f, out); }

void m4postrotz(const float* in, float angle, float* out) {
    // out[0] = c*in[0] - s*in[1]; out[1] = s*in[0] + c*in[1].
    float s, c;
    ang_sincos(&angle, &s, &c);
    for (int r = 0; r < 4; ++r) {
        const float* row = in + r * 4;
        float x = row[0], y = row[1];
        float* o = out + r * 4;
        o[2] = row[2];
        o[3] = row[3];
        o[0] = c * x - s * y;
        o[1] = s * x + c * y;
    }
}

void m4posttranslate(const float* in, const float* t, float* out) {
    for (int r = 0; r < 4; ++r) {
        const float* row = in + r * 4;
        // Only rows with a non-zero w move: in a matrix whose last column is 0, 0, 0, 1 that is
        // the last row alone. With t[3] = 1 the column stays as it is.
        float w = row[3];
        float* o = out + r * 4;
        o[0] = row[0] + t[0] * w;
        o[1] = row[1] + t[1] * w;
        o[2] = row[2] + t[2] * w;
        o[3] = t[3] * w;
    }
}

void m4postperspective(const float* in, float p, float q, float* out) {
    for (int r = 0; r < 4; ++r) {
        const float* row = in + r * 4;
        // Both are read first because out may be in. z becomes the new w, so dividing by w later
        // divides by depth: p = 1, q = -1, z = 4, w = 1 gives 3 / 4.
        float z = row[2], w = row[3];
        float* o = out + r * 4;
        o[0] = row[0];
        o[1] = row[1];
        o[2] = p * z + q * w;
        o[3] = z;
    }
}

void m4postscale(const float* in, const float* s, float* out) {
    for (int i = 0; i < 16; ++i) out[i] = in[i] * s[i & 3];
}

// ---- quaternions ----

void q4tom3(const float* q, float* out) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float r[9] = {
        1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y - 2.0f * w * z, 2.0f * x * z + 2.0f * w * y,
        2.0f * x * y + 2.0f * w * z, 1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z - 2.0f * w * x,
        2.0f * x * z - 2.0f * w * y, 2.0f * y * z + 2.0f * w * x, 1.0f - 2.0f * x * x - 2.0f * y * y,
    };
    std::memcpy(out, r, sizeof(r));
}

void m3toq4(const float* m, float* q) {
    float x, y, z, w;
    float trace = m[0] + m[4] + m[8];
    // For a rotation, trace + 1 is 4 * w * w, so r is above 1 here and the division by it is well
    // behaved. Otherwise the largest diagonal entry picks the component to start from: a half turn
    // about x has the diagonal 1, -1, -1, where w is 0 but r for x is 2.
    if (trace > 0.0f) {
        float r = Sqrt(trace + 1.0f);
        float f = 0.5f / r;
        w = r * 0.5f;
        x = (m[7] - m[5]) * f;
        y = (m[2] - m[6]) * f;
        z = (m[3] - m[1]) * f;
    } else {
        float d = m[4] > m[0] ? m[4] : m[0];
        if (m[8] > d) {
            float r = Sqrt(m[8] - (m[4] + m[0]) + 1.0f);
            float f = r == 0.0f ? 0.0f : 0.5f / r;
            z = r * 0.5f;
            w = (m[3] - m[1]) * f;
            x = (m[6] + m[2]) * f;
            y = (m[7] + m[5]) * f;
        } else if (m[4] > m[0]) {
            float r = Sqrt(m[4] - (m[0] + m[8]) + 1.0f);
            float f = r == 0.0f ? 0.0f : 0.5f / r;
            y = r * 0.5f;
            w = (m[2] - m[6]) * f;
            z = (m[7] + m[5]) * f;
            x = (m[3] + m[1]) * f;
        } else {
            float r = Sqrt(m[0] - (m[4] + m[8]) + 1.0f);
            float f = r == 0.0f ? 0.0f : 0.5f / r;
            x = r * 0.5f;
            w = (m[7] - m[5]) * f;
            y = (m[3] + m[1]) * f;
            z = (m[6] + m[2]) * f;
        }
    }
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}

void anglestoq4(float a, float b, float c, float* q) {
    float sa = ang_sin(a * 0.5f), ca = ang_cos(a * 0.5f);
    float sb = ang_sin(b * 0.5f), cb = ang_cos(b * 0.5f);
    float sc = ang_sin(c * 0.5f), cc = ang_cos(c * 0.5f);
    q[0] = cc * cb * sa + sc * sb * ca;
    q[1] = cc * sb * ca - sc * cb * sa;
    q[2] = sc * cb * ca + cc * sb * sa;
    // The negated w fits q4tom3 to anglestom3: with only c set, r[1] = -2 * w * z = 2 * sin(c/2) *
    // cos(c/2) = sin c, as in m3rotz.
    q[3] = sc * sb * sa - cc * cb * ca;
}

void q4toangles(const float* q, float* a, float* b, float* c) {
    float m[9];
    q4tom3(q, m);
    m3toangles(m, a, b, c);
}

// ---- angles and scalars ----

float ang_sin(float angle) {
    // The product is taken in float and widened afterwards, as in ang_sincos, so both give the
    // same values.
    return static_cast<float>(std::sin(static_cast<double>(angle * ANG_TWOPI)));
}

float ang_cos(float angle) {
    return static_cast<float>(std::cos(static_cast<double>(angle * ANG_TWOPI)));
}

float ang_tan(float angle) {
    return static_cast<float>(std::tan(static_cast<double>(angle * ANG_TWOPI)));
}

void ang_sincos(const float* angle, float* s, float* c) {
    double t = static_cast<double>(*angle * ANG_TWOPI);
    *s = static_cast<float>(std::sin(t));
    *c = static_cast<float>(std::cos(t));
}

float ang_atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x))) * ANG_INVTWOPI;
}

namespace {

// Entry i: atan(i/256) in binary angles, rounded.
struct AtanTable {
    // 257 entries because a rounded ratio can reach 256. The largest value, atan(1) * 512 / pi =
    // 128, still fits a byte.
    uint8_t v[257];
    AtanTable() {
        for (int i = 0; i <= 256; ++i) v[i] = static_cast<uint8_t>(std::lround(std::atan(i / 256.0) * 512.0 / M_PI));
    }
};

}  // namespace

// Counts 1/1024 turns from the +y axis towards +x: (0, 1) gives 0, (1, 0) 256, (0, -1) 512 and
// (-1, 0) -256. For (3, -4) the base is 512, the index (2 + 768) / 4 = 192 and the table value
// 105, so the result is 512 - 105 = 407.
int32_t ang_atan2int(int32_t x, int32_t y) {
    static const AtanTable table;
    // Magnitudes as unsigned, so the most negative input does not overflow.
    uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
    int32_t base = 0;
    bool flag = false;
    if (y < 0) {
        uy = 0u - uy;
        flag = true;
        base = 512;
    }
    if (x < 0) {
        ux = 0u - ux;
        flag = !flag;
        base = -base;
    }
    if (ux > uy) {
        uint32_t t = ux;
        ux = uy;
        uy = t;
        base += flag ? -256 : 256;
        flag = !flag;
    }
    int32_t value;
    // Also catches x = y = 0, which gives 128 and would otherwise divide by zero.
    if (ux == uy) {
        value = 128;
    } else {
        uint32_t index;
        // Below 2^23, ux * 256 stays under 2^31 and the sum fits 32 bits; adding uy / 2 rounds to
        // nearest.
        if (ux < (1u << 23)) {
            index = (uy / 2 + ux * 256u) / uy;
        } else {
            // ux / uy as a 32-bit fraction: the top 8 bits are the index and the next bit rounds
            // it, up to 256 at most.
            uint64_t q = (static_cast<uint64_t>(ux) << 32) / uy;
            index = static_cast<uint32_t>(q >> 24) + static_cast<uint32_t>(q >> 23 & 1u);
        }
        value = table.v[index];
    }
    return flag ? base - value : base + value;
}

float flt_sqrt(float x) { return Sqrt(x); }

int32_t fixdiv16(int32_t a, int32_t b) {
    // Division by zero saturates by the sign of a, and 0 / 0 is 0.
    if (b == 0) return a > 0 ? INT32_MAX : a < 0 ? INT32_MIN : 0;
    // 64-bit, so INT32_MIN / -1 wraps like any other large quotient instead of trapping.
    int64_t q = static_cast<int64_t>(a) / b;
    int64_t r = static_cast<int64_t>(a) % b;
    uint32_t whole = static_cast<uint32_t>(static_cast<uint64_t>(q) << 16);
    // The fraction has the sign of the exact quotient, so the parts simply add: -3 / 2 gives
    // -65536 and -32768, together -98304, or -1.5 in 16.16.
    uint32_t frac = static_cast<uint32_t>(static_cast<int32_t>(r * 65536 / b));
    return static_cast<int32_t>(whole + frac);
}
