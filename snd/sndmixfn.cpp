#include "snd/sndmixfn.h"

#include <bit>
#include <cstring>

#include <emmintrin.h>

SNDMIX_MIXADDFN SNDMIX_mixaddfn = SNDMIX_mixadd;
SNDMIX_TOFLOATFN SNDMIX_tofloatfn = SNDMIX_s16tofloat;

void SNDMIX_mixadd(int32_t count, float gain, const float* src, float* dst) {
    int32_t i = count;
    while (i & 3) {
        --i;
        dst[i] += src[i] * gain;
    }
    // Four samples a pass, each lane the same multiply and add as one sample alone.
    const __m128 g = _mm_set1_ps(gain);
    while (i > 0) {
        i -= 4;
        _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), g)));
    }
}

void SNDMIX_mixadd2(int32_t count, float gain0, float gain1, const float* src, float* dst0, float* dst1) {
    const __m128 g0 = _mm_set1_ps(gain0), g1 = _mm_set1_ps(gain1);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 s = _mm_loadu_ps(src + i);
        _mm_storeu_ps(dst0 + i, _mm_add_ps(_mm_loadu_ps(dst0 + i), _mm_mul_ps(s, g0)));
        _mm_storeu_ps(dst1 + i, _mm_add_ps(_mm_loadu_ps(dst1 + i), _mm_mul_ps(s, g1)));
    }
    for (; i < count; ++i) {
        dst0[i] += src[i] * gain0;
        dst1[i] += src[i] * gain1;
    }
}

void SNDMIX_s16tofloat(int32_t count, const int16_t* src, float* dst) {
    // Samples read in place from a bank may start at an odd byte: the loads are unaligned.
    // From the end toward the start, eight a pass, so a buffer converted in place still works.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
    int32_t i = count;
    for (; i >= 8; i -= 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * (i - 8)));
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16);
        _mm_storeu_ps(dst + i - 4, _mm_cvtepi32_ps(high));
        _mm_storeu_ps(dst + i - 8, _mm_cvtepi32_ps(low));
    }
    while (i > 0) {
        --i;
        int16_t sample;
        std::memcpy(&sample, bytes + 2 * i, 2);
        dst[i] = float(sample);
    }
}

int SNDMIX_tos16open(SNDUNIT* unit) {
    unit->process = SNDMIX_tos16;
    unit->destroy = nullptr;
    return 0;
}

int16_t SNDMIX_tos16sample(float x) {
    // The biased-float window is exact only below 2^19 after rounding; from 2^19 - 0.5 on (and
    // for the infinities) the sign picks the rail, read from the bits: float compares are dear on
    // some processors. 0x48FFFFF0 is 524287.5.
    const uint32_t bits = std::bit_cast<uint32_t>(x), magnitude = bits & 0x7FFFFFFF;
    if (magnitude >= 0x48FFFFF0 && magnitude <= 0x7F800000) return bits >> 31 ? int16_t(-32768) : int16_t(32767);
    const uint32_t biased = std::bit_cast<uint32_t>(x + 12582912.0f);
    uint32_t b = biased & 0xFFFFF;
    if (b <= 0x7FFF || b >= 0xF8000) return int16_t(uint16_t(biased & 0xFFFF));
    return b < 0x80000 ? int16_t(32767) : int16_t(-32768);
}

namespace {

// Four of SNDMIX_tos16sample at once, as 32-bit lanes within the 16-bit range. Inlined: a call
// would load its constants again for every four samples.
inline __attribute__((always_inline)) __m128i ToS16(__m128 x) {
    const __m128i bits = _mm_castps_si128(x);
    const __m128i magnitude = _mm_and_si128(bits, _mm_set1_epi32(0x7FFFFFFF));
    const __m128i sign = _mm_srai_epi32(bits, 31);
    const __m128i rail = _mm_and_si128(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x48FFFFEF)),
                                       _mm_cmplt_epi32(magnitude, _mm_set1_epi32(0x7F800001)));
    const __m128i railValue = _mm_xor_si128(_mm_set1_epi32(32767), sign);
    const __m128i biased = _mm_castps_si128(_mm_add_ps(x, _mm_set1_ps(12582912.0f)));
    const __m128i b = _mm_and_si128(biased, _mm_set1_epi32(0xFFFFF));
    const __m128i exact = _mm_or_si128(_mm_cmplt_epi32(b, _mm_set1_epi32(0x8000)),
                                       _mm_cmpgt_epi32(b, _mm_set1_epi32(0xF7FFF)));
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(biased, 16), 16);
    const __m128i over = _mm_xor_si128(_mm_set1_epi32(32767), _mm_cmpgt_epi32(b, _mm_set1_epi32(0x7FFFF)));
    const __m128i value = _mm_or_si128(_mm_and_si128(exact, low), _mm_andnot_si128(exact, over));
    return _mm_or_si128(_mm_and_si128(rail, railValue), _mm_andnot_si128(rail, value));
}

}  // namespace

int32_t SNDMIX_tos16(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    if (unit->source) {
        int32_t r = unit->source->process(unit->source, count, out, in, unit->tag);
        if (r <= 0) return r;
    }
    int16_t* samples = reinterpret_cast<int16_t*>(out);
    // Eight samples a pass, each lane the steps of SNDMIX_tos16sample on the bits. Forward: when
    // out is in, each pass writes only below what it has read.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i packed = _mm_packs_epi32(ToS16(_mm_loadu_ps(in + i)), ToS16(_mm_loadu_ps(in + i + 4)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(samples + i), packed);
    }
    for (; i < count; ++i) samples[i] = SNDMIX_tos16sample(in[i]);
    return count;
}

namespace {

// One pass over the frames with the planes' starts worked out once.
template <int32_t C>
void Interleave(int32_t n, const uint8_t* order, const int16_t* planes, int16_t* out) {
    const int16_t* from[C];
    for (int32_t j = 0; j < C; ++j) from[j] = planes + order[j] * n;
    for (int32_t f = n - 1; f >= 0; --f)
        for (int32_t j = 0; j < C; ++j) out[f * C + j] = from[j][f];
}

// Stereo, eight frames a pass.
void InterleaveStereo(int32_t n, const uint8_t* order, const int16_t* planes, int16_t* out) {
    const int16_t* left = planes + order[0] * n;
    const int16_t* right = planes + order[1] * n;
    int32_t f = 0;
    for (; f + 8 <= n; f += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + f));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * f + 8), _mm_unpackhi_epi16(l, r));
    }
    for (; f < n; ++f) {
        out[2 * f] = left[f];
        out[2 * f + 1] = right[f];
    }
}

// Four channels, eight frames a pass.
void InterleaveQuad(int32_t n, const uint8_t* order, const int16_t* planes, int16_t* out) {
    const int16_t* from[4];
    for (int32_t j = 0; j < 4; ++j) from[j] = planes + order[j] * n;
    int32_t f = 0;
    for (; f + 8 <= n; f += 8) {
        __m128i s[4];
        for (int32_t j = 0; j < 4; ++j) s[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[j] + f));
        const __m128i pairs[4] = {_mm_unpacklo_epi16(s[0], s[1]), _mm_unpacklo_epi16(s[2], s[3]),
                                  _mm_unpackhi_epi16(s[0], s[1]), _mm_unpackhi_epi16(s[2], s[3])};
        __m128i* to = reinterpret_cast<__m128i*>(out + 4 * f);
        _mm_storeu_si128(to, _mm_unpacklo_epi32(pairs[0], pairs[1]));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(pairs[0], pairs[1]));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(pairs[2], pairs[3]));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(pairs[2], pairs[3]));
    }
    for (; f < n; ++f)
        for (int32_t j = 0; j < 4; ++j) out[4 * f + j] = from[j][f];
}

}  // namespace

void SNDMIX_interleave(int32_t n, int32_t channels, const uint8_t* order, const int16_t* planes, int16_t* out) {
    switch (channels) {
        case 2: InterleaveStereo(n, order, planes, out); break;
        case 4: InterleaveQuad(n, order, planes, out); break;
        case 6: Interleave<6>(n, order, planes, out); break;
        default: break;
    }
}
