/*
 * Sine, cosine and square root come from truncated power series in single precision, while angles
 * in integer steps use a quarter-wave table built at start-up. SNDI_direction goes through
 * SNDI_isin to that table, so its results do not depend on the float series. Reading big-endian
 * numbers stands apart from both.
 */
#include "snd/sndmath.h"

#include <cmath>

namespace {

constexpr float kTurn = 6.2831855f;

// There are 257 entries because the mirrored quarters read index 256 - i, which is 256 at i = 0.
// The peak is 65535, as 65536 does not fit 16 bits.
struct QuarterSine {
    uint16_t v[257];
    QuarterSine() {
        for (int i = 0; i < 256; ++i) v[i] = uint16_t(std::floor(65536.0 * std::sin(i * 3.14159265358979323846 / 512.0)));
        v[256] = 65535;
    }
};
const QuarterSine gQuarter;

}  // namespace

float SNDI_sin(float x) {
    while (x >= kTurn) x -= kTurn;
    float x2 = x * x;
    float x3 = x2 * x;
    float x5 = x3 * x2;
    float x7 = x5 * x2;
    float x9 = x7 * x2;
    float x11 = x9 * x2;
    float x13 = x11 * x2;
    return x - x3 * 0.16666667f + x5 * 0.00833333f - x7 * 0.0001984127f + x9 * 2.7557319e-6f -
           x11 * 2.5052108e-8f + x13 * 1.6059e-10f;
}

float SNDI_cos(float x) {
    while (x > kTurn) x -= kTurn;
    float x2 = x * x;
    float x4 = x2 * x2;
    float x6 = x4 * x2;
    float x8 = x6 * x2;
    float x10 = x8 * x2;
    float x12 = x10 * x2;
    return 1.0f - x2 * 0.5f + x4 * (1.0f / 24.0f) - x6 * (1.0f / 720.0f) + x8 * (1.0f / 40320.0f) -
           x10 * (1.0f / 3628800.0f) + x12 * (1.0f / 479001600.0f);
}

// Each term is the previous one times x and (1.5 - k) / k: -0.25 for k = 2, -0.5 for k = 3.
float SNDI_sqrt1p(float x) {
    float t1 = x / 2.0f;
    float t2 = -0.25f * x * t1;
    float t3 = -0.5f * x * t2;
    float t4 = -0.625f * x * t3;
    float t5 = -0.7f * x * t4;
    float t6 = -0.75f * x * t5;
    float t7 = -0.7857f * x * t6;
    return 1.0f + t1 + t2 + t3 + t4 + t5 + t6 + t7;
}

int32_t SNDI_isin(int32_t angle) {
    int32_t i = angle & 255;
    switch ((angle >> 8) & 3) {
        case 0: return gQuarter.v[i];
        case 1: return gQuarter.v[256 - i];
        case 2: return -int32_t(gQuarter.v[i]);
        default: return -int32_t(gQuarter.v[256 - i]);
    }
}

void SNDI_direction(uint32_t azimuth, uint32_t elevation, float v[3]) {
    // Drops the low 6 bits of the angle: elevation 16384 gives e = 256, se = SNDI_isin(768) =
    // -65535 and v[1] = 65535.
    int32_t e = int32_t((elevation >> 6) & 1023);
    int32_t a = int32_t((azimuth & 0xFFFF) >> 6);
    int32_t se = SNDI_isin(1024 - e);
    int32_t ce = SNDI_isin(1280 - e);
    int32_t sa = SNDI_isin(a);
    int32_t ca = SNDI_isin(a + 256);
    constexpr float kScale = 1.0f / 65536.0f;
    v[0] = float(sa) * float(ce) * kScale;
    v[1] = float(-se);
    v[2] = float(ca) * float(ce) * kScale;
}

int32_t SNDI_getbe(const void* p, int32_t n) {
    if (n < 1 || n > 4) return 0;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = (v << 8) | b[i];
    // Moves the sign bit up to bit 31 so that the signed shift back extends it: FF FE becomes
    // 0xFFFE0000, then -2.
    int shift = 32 - 8 * n;
    return int32_t(v << shift) >> shift;
}
