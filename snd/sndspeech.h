// The speech codec (codes 4 and 22): per 432-sample frame twelve reflection coefficients, per
// 108-sample subframe a pitch predictor, a gain and pulses, shaped by a 12th-order all-pole
// filter. Bits are read least significant first. Subtype 2 and above frame every frame with a
// marker byte, and a marker 0xEE puts a patch of raw samples after its frame.
#pragma once

#include <cstdint>

#include "snd/snddec.h"

enum {
    SNDDEC_SPEECHFRAME = 432,
    SNDDEC_SPEECHSUB = 108,
    SNDDEC_SPEECHHISTORY = 324,
    SNDDEC_SPEECHORDER = 12,
    SNDDEC_SPEECHPATCH = 0xEE,
};

struct SNDDEC_SPEECHSTATE {
    const uint8_t* next;  // next byte for the bit reader
    uint32_t bits;
    int32_t valid;
    int32_t mode;  // 1: pulses at every other position
    int32_t threshold;
    float gains[64];
    float coefficients[SNDDEC_SPEECHORDER];  // reflection coefficients
    float memory[SNDDEC_SPEECHORDER];        // the filter's last outputs, newest first
    float history[SNDDEC_SPEECHHISTORY];     // excitation
    float frame[SNDDEC_SPEECHFRAME];
    int32_t frameleft;
    const uint8_t* marker;
    float* out;
    int16_t patchcount, patchoffset;
    int32_t remaining;  // samples of the segment
    uint32_t bytes;
    uint8_t header;  // the segment starts with a header
    uint8_t patchpending;
    uint8_t markers;  // marker framing on
    uint8_t overrun;  // a marker or patch lay past the segment's bytes (read as zeros)
    const uint8_t* end;  // first byte past the segment
};

void SNDDEC_speechinit(SNDDEC_SPEECHSTATE* state);
// 0, or -1 for null data or while samples of a segment remain (nothing changes then).
int SNDDEC_speechstart(SNDDEC_SPEECHSTATE* state, const void* data, uint32_t bytes, int32_t samples);
// Loads the bit reader at the address and, with the header flag, reads the stream header and
// clears the coefficients, the filter memory and the excitation history.
void SNDDEC_speechheader(const uint8_t* address, SNDDEC_SPEECHSTATE* state, int32_t header);
int32_t SNDDEC_speechdecode(SNDDEC_SPEECHSTATE* state, float* out, int32_t n);
// Bit buffer, samples left in the frame and header flag.
void SNDDEC_speechgetstate(const SNDDEC_SPEECHSTATE* state, uint32_t* words);
void SNDDEC_speechsetstate(SNDDEC_SPEECHSTATE* state, const uint32_t* words);
void SNDDEC_speechsetmarker(SNDDEC_SPEECHSTATE* state, int32_t on);
uint32_t SNDDEC_getbits(SNDDEC_SPEECHSTATE* state, int32_t n);
void SNDDEC_skipbits(SNDDEC_SPEECHSTATE* state, int32_t n);
// Decodes one frame into the frame buffer.
void SNDDEC_speechframe(SNDDEC_SPEECHSTATE* state);
// The reflection coefficient of a frame's table index 0..63.
float SNDDEC_speechreflection(uint32_t index);
// Reflection coefficients to the predictor's, a[0] for the newest output.
void SNDDEC_speechtopredictor(const float* reflection, float* predictor);
// Filters count samples in place.
void SNDDEC_speechsynth(SNDDEC_SPEECHSTATE* state, const float* predictor, float* samples, int32_t count);
// Whether decoding the samples from data (framed with markers or not) fetches nothing past
// `available` bytes.
bool SNDDEC_speechfits(const uint8_t* data, uint32_t available, int32_t samples, bool markers);

struct SNDDEC_SPEECH {
    SNDUNIT unit;
    SNDDEC_SPEECHSTATE* decoder;
    uint32_t position;
    uint32_t length;
    int32_t subtype;
};
struct SNDDEC_SPEECHLOOP {
    SNDUNIT unit;
    SNDDEC_SPEECHSTATE* decoder;
    uint32_t position;
    int32_t loopstart, loopend;
    const uint8_t* loopdata;
};
struct SNDDEC_SPEECHSTREAM {
    SNDUNIT unit;
    SNDDEC_SPEECHSTATE* decoder;
    int32_t subtype;
    SNDDEC_FEED feed;
};

int SNDDEC_speechopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_speechloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_speechstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int32_t SNDDEC_speechread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_speechloopread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_speechstreamread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDDEC_speechclose(SNDUNIT* unit);
