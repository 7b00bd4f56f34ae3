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
    // has them) four outputs a pass: lane j is at 16.16 position pos + j * step from base. Each
    // lane computes the same float operations, in the same order, as one output alone below: the
    // fraction as a float is the 16-bit fraction times 2^16, both exact. The whole way must stay
    // under 2^31 in 16.16 (the mixer's blocks start at 0 and go a few thousand samples at most).
    // A lane's two samples are neighbours, read with one 64-bit load; its index comes from the
    // integer registers rather than out of the vector.
    const uint64_t way = (uint64_t(uint32_t(i)) << 16) + (frac >> 16) +
                         uint64_t(uint32_t(count)) * ((uint64_t(uint32_t(stepint)) << 16) + (stepfrac >> 16));
    if (((frac | stepfrac) & 0xFFFF) == 0 && stepint >= 0 && stepint < 0x4000 && i >= 0 && count > 0 &&
        way < (uint64_t(1) << 31)) {
        const uint32_t step = uint32_t(stepint) << 16 | stepfrac >> 16;
        uint32_t pos = uint32_t(i) << 16 | frac >> 16;
        __m128i lanes = _mm_add_epi32(_mm_set1_epi32(int32_t(pos)),
                                      _mm_setr_epi32(0, int32_t(step), int32_t(2 * step), int32_t(3 * step)));
        const __m128i pass = _mm_set1_epi32(int32_t(4 * step)), low = _mm_set1_epi32(0xFFFF);
        const __m128 toFraction = _mm_set1_ps(65536.0f), scale = _mm_set1_ps(kScale);
        auto pair = [base](uint32_t at) { return reinterpret_cast<const double*>(base + (at >> 16)); };
        for (; k + 4 <= count; k += 4) {
            const __m128 s01 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(pair(pos))),
                                            reinterpret_cast<const __m64*>(pair(pos + step)));
            const __m128 s23 = _mm_loadh_pi(_mm_castpd_ps(_mm_load_sd(pair(pos + 2 * step))),
                                            reinterpret_cast<const __m64*>(pair(pos + 3 * step)));
            const __m128 a = _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 b = _mm_shuffle_ps(s01, s23, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(lanes, low)), toFraction);
            _mm_storeu_ps(out + k, _mm_add_ps(a, _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(b, a), f), scale)));
            pos += 4 * step;
            lanes = _mm_add_epi32(lanes, pass);
        }
        i = int32_t(pos >> 16);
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
