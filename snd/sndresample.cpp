#include "snd/sndresample.h"

#include <cstring>

#include <emmintrin.h>

#include "snd/sndcpu.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"

// The processor variants of the original differ only in how many fraction bits the linear
// kernel keeps (32, 31 or 16). Ratios and positions are 16.16, so the fraction's low 16 bits are
// always 0 and every variant computes the same values; one portable kernel per family serves.

void SNDUNIT_cubic(int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction, int32_t stepint,
                   uint32_t stepfrac) {
    int32_t i = *index;
    uint32_t frac = *fraction >> 16;
    const uint32_t step = (uint32_t(stepint) << 16) | (stepfrac >> 16);
    for (int32_t k = 0; k < count; ++k) {
        float t = float(frac) * 1.5258e-5f;  // a little below 1/65536, so t stays below 1
        float a = base[i - 1], b = base[i], c = base[i + 1], d = base[i + 2];
        float t2 = t * t;
        out[k] = 0.5f * (3.0f * (b - c) - a + d) * t2 * t + (2.0f * c + a - 0.5f * (5.0f * b + d)) * t2 +
                 0.5f * (c - a) * t + b;
        frac += step;
        i += int32_t(frac >> 16);
        frac &= 0xFFFF;
    }
    *index = i;
    *fraction = frac << 16;
}

void SNDUNIT_linear(int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction, int32_t stepint,
                    uint32_t stepfrac) {
    int32_t i = *index;
    uint32_t frac = *fraction;
    constexpr float kScale = 1.0f / 4294967296.0f;
    int32_t k = 0;
    // With 16.16 positions and steps (the low 16 bits of both fractions 0, as the mixer always
    // has them) four outputs a pass: lane j is at 16.16 position pos + j * step past sample i.
    // Each lane computes the same float operations, in the same order, as one output alone
    // below: the fraction as a float is the 16-bit fraction times 2^16, both exact. (Steps under
    // 2^14 keep the four lanes' positions within 32 bits; the mixer's stay at 4 or below.)
    if (((frac | stepfrac) & 0xFFFF) == 0 && stepint >= 0 && stepint < 0x4000) {
        const uint32_t step = uint32_t(stepint) << 16 | stepfrac >> 16;
        uint32_t pos = frac >> 16;
        const __m128i lanes = _mm_setr_epi32(0, int32_t(step), int32_t(2 * step), int32_t(3 * step));
        const __m128i low = _mm_set1_epi32(0xFFFF);
        const __m128 toFraction = _mm_set1_ps(65536.0f), scale = _mm_set1_ps(kScale);
        for (; k + 4 <= count; k += 4) {
            const __m128i p = _mm_add_epi32(_mm_set1_epi32(int32_t(pos)), lanes);
            alignas(16) int32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_srli_epi32(p, 16));
            const float* s0 = base + i + at[0];
            const float* s1 = base + i + at[1];
            const float* s2 = base + i + at[2];
            const float* s3 = base + i + at[3];
            const __m128 a = _mm_setr_ps(s0[0], s1[0], s2[0], s3[0]);
            const __m128 b = _mm_setr_ps(s0[1], s1[1], s2[1], s3[1]);
            const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(p, low)), toFraction);
            _mm_storeu_ps(out + k, _mm_add_ps(a, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(b, a), f), scale)));
            pos += 4 * step;
            i += int32_t(pos >> 16);
            pos &= 0xFFFF;
        }
        frac = pos << 16;
    }
    for (; k < count; ++k) {
        out[k] = base[i] + (base[i + 1] - base[i]) * float(frac) * kScale;
        uint32_t next = frac + stepfrac;
        i += stepint + (next < frac ? 1 : 0);
        frac = next;
    }
    *index = i;
    *fraction = frac;
}

int SNDUNIT_resampleopen(SNDUNIT* unit, uint32_t, int32_t quality) {
    SNDUNIT_RESAMPLE* rs = reinterpret_cast<SNDUNIT_RESAMPLE*>(unit);
    unit->process = SNDUNIT_resample;
    unit->destroy = nullptr;
    rs->position = 0;
    rs->primed = 0;
    std::memset(rs->history, 0, sizeof(rs->history));
    rs->lead = quality ? 1 : 0;
    rs->kernel = quality ? SNDUNIT_cubic : SNDUNIT_linear;
    return 0;
}

void SNDUNIT_resampleset(SNDUNIT* unit, uint32_t ratio) { reinterpret_cast<SNDUNIT_RESAMPLE*>(unit)->ratio = ratio; }

namespace {

int32_t Starved(SNDUNIT_RESAMPLE* rs, int32_t r) {
    rs->primed = 1;
    std::memset(rs->history, 0, sizeof(rs->history));
    return r;
}

// Ratio exactly 1.0: no interpolation, only the history goes on. out needs count + 4 samples;
// those past count are the read-ahead the next call starts with.
int32_t PassThrough(SNDUNIT_RESAMPLE* rs, int32_t count, float* in, float* out, int32_t tag) {
    SNDUNIT* src = rs->unit.source;
    const int32_t lead = rs->lead;
    int32_t r;
    if (!rs->primed) {
        r = src->process(src, count + 4 - lead, in, out, tag);
    } else {
        std::memcpy(out, rs->history + lead, size_t(4 - lead) * sizeof(float));
        r = src->process(src, count, in, out + 4 - lead, tag);
    }
    if (r <= 0) return Starved(rs, r);
    std::memcpy(rs->history, out + count - lead, sizeof(rs->history));
    rs->primed = 1;
    return count;
}

}  // namespace

int32_t SNDUNIT_resample(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag) {
    SNDUNIT_RESAMPLE* rs = reinterpret_cast<SNDUNIT_RESAMPLE*>(unit);
    if (!unit->source) return 0;
    if (rs->ratio == 0x10000) return PassThrough(rs, count, in, out, tag);
    const int32_t lead = rs->lead;
    int32_t need = int32_t((uint64_t(rs->ratio) * uint32_t(count) + rs->position) >> 16);
    int32_t prefix;
    if (!rs->primed) {
        need += 4 - lead;
        prefix = lead;
        std::memset(in, 0, size_t(lead) * sizeof(float));
    } else {
        prefix = 4;
        std::memcpy(in, rs->history, sizeof(rs->history));
    }
    if (need > 0) {
        int32_t r = unit->source->process(unit->source, need, out, in + prefix, tag);
        if (r <= 0) return Starved(rs, r);
    }
    const float* base = in + lead;
    rs->primed = 1;
    int32_t index = 0;
    uint32_t fraction = rs->position << 16;
    rs->kernel(count, base, out, &index, &fraction, int32_t(rs->ratio >> 16), rs->ratio << 16);
    uint32_t position = (uint32_t(index) << 16) | (fraction >> 16);
    std::memcpy(rs->history, base + int32_t(position >> 16) - lead, sizeof(rs->history));
    rs->position = position & 0xFFFF;
    return count;
}

int SNDMIX_voicerate(int32_t voice, uint32_t ratio) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return -8;
    if (!v->resampler) {
        SNDUNIT* unit = static_cast<SNDUNIT*>(SNDI_alloc(sizeof(SNDUNIT_RESAMPLE)));
        if (!unit) return -9;
        std::memset(unit, 0, sizeof(SNDUNIT_RESAMPLE));
        unit->key = SNDMIX_KEYRESAMPLE;
        SNDUNIT_resampleopen(unit, SNDMIX_state.features, SNDMIX_state.quality >= 50);
        SNDI_unitinsert(&v->head, unit);
        v->resampler = unit;
    }
    SNDUNIT_resampleset(v->resampler, ratio > 0x40000 ? 0x40000 : ratio);
    return 0;
}
