// The time-stretch unit: plays a sound longer or shorter without changing its pitch. A marker
// table from the encoder cuts the sound into segments of L samples, each with a splice length
// d matching the local period; per segment the unit passes it, repeats d samples of it or
// drops d samples over two segments, as the accumulated timing error asks, with linear
// crossfades at the joins.
#pragma once

#include <cstdint>

#include "snd/sndunit.h"

enum { SNDUNIT_MAXSEGMENT = 510 };

struct SNDUNIT_STRETCH {
    SNDUNIT unit;
    const uint8_t* marker;  // next marker byte
    int32_t feeder;         // -1 for a sound in memory
    float factor;           // output duration over input duration
    float error;            // output made minus factor times input used
    int32_t L;
    int32_t remaining;  // marked samples not yet consumed
    int32_t carry;      // samples held in the saved segment (0 or L)
    int32_t ready;
    int32_t readpos;
    float saved[SNDUNIT_MAXSEGMENT];
    float output[2 * SNDUNIT_MAXSEGMENT];
};

int SNDUNIT_stretchopen(SNDUNIT* unit, const uint8_t* markers, int32_t voice);
void SNDUNIT_stretchset(SNDUNIT* unit, int32_t word);  // factor x 4096
int32_t SNDUNIT_stretch(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
// 0 to pass the segment, +d to repeat d samples, -d to drop d samples over two segments.
int32_t SNDUNIT_stretchdecide(SNDUNIT_STRETCH* st);
void SNDUNIT_crossfade(int32_t d, const float* a, const float* b, float* o, int32_t L);
int32_t SNDUNIT_stretchneed(SNDUNIT_STRETCH* st, int32_t count);
int32_t SNDUNIT_stretchrun(SNDUNIT_STRETCH* st, int32_t count, const float* in, float* out);

int SNDMIX_voicestretch(int32_t voice, int32_t word);
