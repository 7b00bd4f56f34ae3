// The resampling unit: reads its source at a 16.16 ratio and interpolates linearly or with a
// 4-point cubic, carrying four samples of history so that blocks join without clicks, also
// across ratio changes and the exact-1.0 path.
#pragma once

#include <cstdint>

#include "snd/sndunit.h"

// (count, base, out, index in/out, fraction in/out, step integer part, step fraction)
typedef void (*SNDUNIT_KERNEL)(int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction,
                               int32_t stepint, uint32_t stepfrac);

struct SNDUNIT_RESAMPLE {
    SNDUNIT unit;
    uint32_t ratio;     // input samples per output sample, 16.16
    uint32_t position;  // fraction of the read position, low 16 bits between calls
    SNDUNIT_KERNEL kernel;
    uint16_t primed;
    int16_t lead;  // history samples the kernel needs before the current one
    float history[4];
};

void SNDUNIT_cubic(int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction, int32_t stepint,
                   uint32_t stepfrac);
void SNDUNIT_linear(int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction, int32_t stepint,
                    uint32_t stepfrac);

int SNDUNIT_resampleopen(SNDUNIT* unit, uint32_t features, int32_t quality);
void SNDUNIT_resampleset(SNDUNIT* unit, uint32_t ratio);
int32_t SNDUNIT_resample(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);

// Creates the voice's resampler on first use; the ratio is clamped to 4.0. 0, or -9 when the
// heap could not hold the unit (the voice is left as it was).
int SNDMIX_voicerate(int32_t voice, uint32_t ratio);
