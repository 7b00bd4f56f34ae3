// The ADPCM codec (code 10): 4-bit adaptive differential samples in 15-byte blocks of 28, with
// 61-byte raw blocks (first byte 0xEE) that carry big-endian samples and a new history. A block
// decoder turns a run of blocks (a segment) into floats; three units decode one-shot, looped and
// streamed samples with it.
#pragma once

#include <cstdint>

#include "snd/snddec.h"

enum { SNDDEC_ADPCMSAMPLES = 28, SNDDEC_ADPCMBLOCK = 15, SNDDEC_ADPCMRAW = 61, SNDDEC_ADPCMRAWMARK = 0xEE };

// What the block routine works on: it decodes whole blocks while count > 0, taking 28 off count
// before each.
struct SNDDEC_ADPCMJOB {
    int32_t count;
    float h1, h2;  // prediction history, newest first
    const uint8_t* source;
    float* dest;
};
typedef void (*SNDDEC_ADPCMBLOCKFN)(SNDDEC_ADPCMJOB* job);
void SNDDEC_adpcmblock(SNDDEC_ADPCMJOB* job);

struct SNDDEC_ADPCMSTATE {
    SNDDEC_ADPCMBLOCKFN blockfn;
    int32_t leftover;   // decoded samples still waiting in the buffer
    int32_t remaining;  // samples of the segment not yet delivered
    uint32_t bytes;     // given with the segment, not read
    float* leftoverptr;
    float slots[2];
    float buffer[SNDDEC_ADPCMSAMPLES];
    SNDDEC_ADPCMJOB job;
};

void SNDDEC_adpcminit(SNDDEC_ADPCMSTATE* state);
// 0, or -1 for null data or while a segment still runs (nothing changes then).
int SNDDEC_adpcmstart(SNDDEC_ADPCMSTATE* state, const void* data, uint32_t bytes, int32_t samples);
// Up to n samples of the segment; 0 when it is used up.
int32_t SNDDEC_adpcmdecode(SNDDEC_ADPCMSTATE* state, float* out, int32_t n);
void SNDDEC_adpcmgethistory(const SNDDEC_ADPCMSTATE* state, float* history);
void SNDDEC_adpcmsethistory(SNDDEC_ADPCMSTATE* state, const float* history);
// The bytes that hold the blocks of the given samples from data, walking raw blocks by their
// mark; -1 when they run past `available`.
int32_t SNDDEC_adpcmbytes(const uint8_t* data, uint32_t available, int32_t samples);

// The position sits where SNDDEC_position reads it.
struct SNDDEC_ADPCM {
    SNDUNIT unit;
    SNDDEC_ADPCMSTATE* decoder;
    uint32_t position;
    const uint8_t* data;
    uint32_t length;
};
struct SNDDEC_ADPCMLOOP {
    SNDUNIT unit;
    SNDDEC_ADPCMSTATE* decoder;
    uint32_t position;
    int32_t loopstart, loopend;
    const uint8_t* loopdata;
    int32_t subtype;
    const uint8_t* data;
    int32_t length;
    uint8_t saved;    // the history entering the loop block is kept
    uint8_t started;
    int32_t blockloopstart, blockloopend;
    float savedh1, savedh2;
    float scratch[SNDDEC_ADPCMSAMPLES];
};
struct SNDDEC_ADPCMSTREAM {
    SNDUNIT unit;
    SNDDEC_ADPCMSTATE* decoder;
    int32_t subtype;
    SNDDEC_FEED feed;
};

int SNDDEC_adpcmopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_adpcmloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_adpcmstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int32_t SNDDEC_adpcmread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_adpcmloopread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_adpcmstreamread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDDEC_adpcmclose(SNDUNIT* unit);
