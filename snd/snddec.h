// Decoders: the unit at the far end of every software chain, turning stored samples into mono
// floats on the 16-bit scale. The codec table maps a sample's codec code to a family; each
// family has a one-shot, a looped and a streamed variant.
#pragma once

#include <cstdint>

#include "snd/sndunit.h"

typedef int32_t (*SNDDEC_POSITIONFN)(SNDUNIT* unit);

struct SNDDEC_PARAMS {
    const void* data;      // null for a streamed sample
    const void* loopdata;  // the separately stored loop section of codecs that cannot seek
    int32_t channels;
    int32_t length;
    int32_t loopstart;
    int32_t loopend;  // inclusive; above 0 selects the looped variant
    int32_t is16;
    int32_t voice;
    int32_t features;
    int32_t subtype;
    SNDDEC_POSITIONFN positionquery;  // out
};

typedef int (*SNDDEC_OPENER)(SNDUNIT* unit, SNDDEC_PARAMS* params);
struct SNDDEC_CODEC {
    SNDDEC_OPENER open;
    uint32_t size;
};

enum { SNDDEC_ONESHOT = 0, SNDDEC_LOOPED = 1, SNDDEC_STREAMED = 2, SNDDEC_FAMILIES = 8 };
extern SNDDEC_CODEC SNDDEC_codectable[SNDDEC_FAMILIES * 3];

// The family of a codec code (any unknown code decodes as 16-bit PCM); is16 is 0 only for 9.
int32_t SNDDEC_family(int32_t code, int32_t* is16);

// Fills a family's three variants.
void SNDDEC_register(int32_t family, SNDDEC_CODEC oneshot, SNDDEC_CODEC looped, SNDDEC_CODEC streamed);
void SNDDEC_builds8table(void);
void SNDDEC_s8tofloat(int32_t count, const int8_t* src, float* dst);
void SNDDEC_registerpcm8(void);
void SNDDEC_registerpcm16(void);
void SNDDEC_registeradpcm(void);
void SNDDEC_registerspeech(void);

// Null when the family has no decoder, or for a looped sample of a codec that restarts from
// separate loop data when none is given; nothing is allocated then.
SNDUNIT* SNDDEC_create(const void* data, const void* loopdata, int32_t code, int32_t loopstart, int32_t loopend,
                       int32_t channels, int32_t length, int32_t voice, int32_t subtype,
                       SNDDEC_POSITIONFN* positionquery);
int32_t SNDDEC_position(SNDUNIT* unit);
// The first feeder slot bound to the voice; -1 when none.
int32_t SNDDEC_findfeeder(int32_t voice);

void SNDDEC_zero(float* out, int32_t n);

// What a streamed decoder of coded blocks keeps of its feeder: the block it decodes and the
// samples it handed out since its last report.
struct SNDDEC_FEED {
    const uint8_t* block;  // (uint8_t*)-1: the block carries nothing for this channel
    int32_t blocklength;
    int32_t blockpos;
    int32_t feeder;
    int32_t handed;
    uint8_t channel;
};
void SNDDEC_feedopen(SNDDEC_FEED* feed, int32_t voice);
// Up to n samples of the block the decoder was started on.
typedef int32_t (*SNDDEC_FEEDDECODE)(SNDUNIT* unit, float* out, int32_t n);
// Starts the decoder on a new block: its data, samples, continuation flag and the bytes of its
// chunk from the data on.
typedef void (*SNDDEC_FEEDSTART)(SNDUNIT* unit, const uint8_t* block, int32_t samples, int32_t flag, uint32_t bytes);
// The streamed read: reports what was handed out the call before, decodes block after block
// from the feeder; when it runs dry, zeroes the rest of a request it served in part. The
// samples delivered.
int32_t SNDDEC_feedread(SNDDEC_FEED* feed, SNDUNIT* unit, SNDDEC_FEEDDECODE decode, SNDDEC_FEEDSTART start,
                        int32_t count, float* out);

typedef void* (*SNDDEC_ALLOCFN)(uint32_t size);
typedef void (*SNDDEC_FREEFN)(void* block);
void SNDDEC_setalloc(SNDDEC_ALLOCFN fn);
void SNDDEC_setfree(SNDDEC_FREEFN fn);
void* SNDDEC_alloc(uint32_t size);
void SNDDEC_free(void* block);

// The PCM decoders.
int SNDDEC_pcmopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_pcmloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int SNDDEC_pcmstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params);
int32_t SNDDEC_pcmread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_pcmloopread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
int32_t SNDDEC_pcmstreamread(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);

struct SNDDEC_PCM {
    SNDUNIT unit;
    const uint8_t* data;
    uint32_t position;
    uint32_t length;
    int32_t is16;
};
struct SNDDEC_PCMLOOP {
    SNDUNIT unit;
    const uint8_t* data;
    uint32_t position;
    uint32_t loopstart;
    uint32_t loopend;
    int32_t is16;
};
struct SNDDEC_PCMSTREAM {
    SNDUNIT unit;
    const uint8_t* block;
    int32_t blocklength;
    int32_t blockpos;
    int32_t feeder;
    int32_t handed;  // samples handed out and not yet reported
    uint8_t is16;
    uint8_t channel;
};
