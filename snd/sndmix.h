// The software mixer: mixer voices pull mono floats through their unit chains and add them,
// one gain per output channel and one send gain, into float mix buffers and the reverb's send
// bus; gain changes ramp over 16 samples and stopped voices fade their last sample out, so
// nothing clicks. The channels then pass their output chains and are interleaved.
#pragma once

#include <cstdint>

#include "snd/snddec.h"
#include "snd/sndunit.h"

enum { SNDMIX_MAXCHANNELS = 6, SNDMIX_BLOCK = 256, SNDMIX_RAMP = 16 };
enum { SNDMIX_FREE = 0, SNDMIX_SETUP = 1, SNDMIX_PLAYING = 2 };
// Chain keys of a mixer voice, lowest nearest the output.
enum { SNDMIX_KEYLOWPASS = 40, SNDMIX_KEYHIGHPASS = 80, SNDMIX_KEYRESAMPLE = 160, SNDMIX_KEYSTRETCH = 200,
       SNDMIX_KEYDECODER = 240 };

struct SNDMIX_VOICE {
    uint8_t state;
    uint8_t changed;
    float gain[SNDMIX_MAXCHANNELS];
    float target[SNDMIX_MAXCHANNELS];
    float send;
    float targetsend;
    float last;  // the click residual
    SNDUNIT* head;
    SNDDEC_POSITIONFN position;
    SNDUNIT* decoder;
    SNDUNIT* stretch;
    SNDUNIT* resampler;
    SNDUNIT* lowpass;
    SNDUNIT* highpass;
};

typedef void (*SNDMIX_ENDFN)(int32_t voice);
typedef void (*SNDMIX_POSTMIXFN)(int32_t frames);

struct SNDMIX_INIT {
    uint32_t rate;
    uint8_t voices;
    uint8_t channels;
    uint8_t multichannel;
    SNDMIX_ENDFN end;
};

struct SNDMIX_STATE {
    uint32_t rate;
    uint8_t voicecount;
    uint8_t channels;
    uint8_t multichannel;
    uint8_t quality;  // 50 or more: cubic resampling
    uint8_t sendenabled;
    uint8_t features;
    uint16_t outputstep;  // bytes
    SNDMIX_ENDFN end;
    SNDMIX_POSTMIXFN postmix;
    void* workblock[2];
    float* work[2];  // A: scratch, B: what the voices deliver
    int16_t* planar;
    void* mixblock[SNDMIX_MAXCHANNELS];
    float* mix[SNDMIX_MAXCHANNELS];
    float residual[SNDMIX_MAXCHANNELS];
    float sendresidual;
    SNDUNIT* output[SNDMIX_MAXCHANNELS];
    SNDUNIT convert[SNDMIX_MAXCHANNELS];
    SNDUNIT* lowpass[SNDMIX_MAXCHANNELS];
    SNDMIX_VOICE* voices;
    float sendbus[SNDMIX_BLOCK];
};
extern SNDMIX_STATE SNDMIX_state;

SNDMIX_VOICE* SNDMIX_voice(int32_t voice);

// 0, or -9 when the library heap could not hold the buffers (nothing is kept then).
int SNDMIX_init(const SNDMIX_INIT* init);
void SNDMIX_shutdown(void);
void SNDMIX_choosecpu(void);
void SNDMIX_setquality(uint8_t quality);
// f of half the rate; 1.0 or more removes the output low-pass units.
void SNDMIX_setlowpass(float fraction);

// Builds the voice's chain: decoder (key 240, the channel number as tag) and, with a marker
// table, the time-stretch unit (key 200). -5 for a codec without a decoder, -9 when the heap
// is full; the voice stays free then.
int SNDMIX_voicesetup(int32_t voice, int32_t codec, int32_t inmemory, const void* data, const void* loopdata,
                      const uint8_t* stretch, int32_t channels, int32_t length, int32_t loopstart, int32_t loopend,
                      int32_t, int32_t, int32_t subtype, int32_t channel);
void SNDMIX_voicestart(int32_t voice);
void SNDMIX_voicerelease(int32_t voice);
void SNDMIX_voiceend(int32_t voice);
void SNDMIX_setgain(int32_t voice, int32_t channel, float gain);
void SNDMIX_setsend(int32_t voice, int32_t bus, float gain);
float* SNDMIX_sendbus(void);
void SNDMIX_setpostmix(SNDMIX_POSTMIXFN fn);
void SNDMIX_enablesend(int32_t on);

// Mixes n frames (1..256) into one 16-bit plane per channel.
void SNDMIX_mix(int16_t* const* outputs, int32_t n);
// n frames of interleaved 16-bit output at *pointer, in the speaker order of the output format.
void SNDMIX_render(int16_t** pointer, int32_t n);
int32_t SNDMIX_rampvoice(SNDMIX_VOICE* v);
void SNDMIX_rampadd(float a, float b, const float* src, float* dst);
void SNDMIX_fadeout(float* value, float* dst);
void* SNDMIX_unitalloc(uint32_t size);
void SNDMIX_unitfree(void* block);
