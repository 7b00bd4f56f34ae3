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
