// The mixer's inner loops: adding a voice into a bus with a gain, 16-bit samples to floats, the
// float-to-16-bit output conversion unit and interleaving channel planes into frames. The
// processor variants of the original compute the same sums, so one portable loop serves each
// slot; the slots stay so that the choice is still made in one place.
#pragma once

#include <cstdint>

#include "snd/sndunit.h"

typedef void (*SNDMIX_MIXADDFN)(int32_t count, float gain, const float* src, float* dst);
typedef void (*SNDMIX_TOFLOATFN)(int32_t count, const int16_t* src, float* dst);

extern SNDMIX_MIXADDFN SNDMIX_mixaddfn;
extern SNDMIX_TOFLOATFN SNDMIX_tofloatfn;

// dst[i] += src[i] x gain, from the end of the buffers toward the start.
void SNDMIX_mixadd(int32_t count, float gain, const float* src, float* dst);
// Two SNDMIX_mixadd of one source into two buses at once, reading it once.
void SNDMIX_mixadd2(int32_t count, float gain0, float gain1, const float* src, float* dst0, float* dst1);
void SNDMIX_s16tofloat(int32_t count, const int16_t* src, float* dst);

// The output conversion unit: floats on the 16-bit scale to clipped 16-bit samples, rounding
// half to even. Its out buffer receives int16 samples.
int SNDMIX_tos16open(SNDUNIT* unit);
int32_t SNDMIX_tos16(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int16_t SNDMIX_tos16sample(float x);

// Frame f, slot j of out takes sample f of plane order[j]; planes are n samples apart.
// Channel counts other than 2, 4 and 6 write nothing.
void SNDMIX_interleave(int32_t n, int32_t channels, const uint8_t* order, const int16_t* planes, int16_t* out);
