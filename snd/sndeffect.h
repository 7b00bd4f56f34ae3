// Effect units: one-pole low-pass, 9-tap FIR low-, high- and band-pass, two-pole resonator,
// delay all-pass, gain, two-input adder, two-output splitter and memory source, and the mixer
// voice operations that put filters and user units into a voice's chain. Parameters come as
// words: hertz x 256, gains in 256ths, milliseconds x 256.
#pragma once

#include <cstdint>

#include "snd/sndunit.h"

struct SNDUNIT_LOWPASS {
    SNDUNIT unit;
    float y, b, a;
};
struct SNDUNIT_FIR9 {
    SNDUNIT unit;
    float x[8];  // x[n-1] .. x[n-8]
    float c[5];
    float f1, f2;
};
struct SNDUNIT_RESONATOR {
    SNDUNIT unit;
    int32_t rate;
    float f, bw, r, c, g, spare, y1, y2;
};
struct SNDUNIT_ALLPASS {
    SNDUNIT unit;
    float* line;
    void* raw;
    int32_t index;
    int32_t length;
    float g, ng;
};
struct SNDUNIT_GAIN {
    SNDUNIT unit;
    float gain;
};
struct SNDUNIT_ADDER {
    SNDUNIT unit;
    float* scratch;
    int32_t capacity;
};
struct SNDUNIT_SPLITTER {
    SNDUNIT unit;
    float* copy;
    int32_t capacity;
    uint16_t served;
    uint16_t fetch;
};
struct SNDUNIT_MEMSOURCE {
    SNDUNIT unit;
    const float* read;
};

// Clears the links and the destroyed flag only.
void SNDUNIT_clear(SNDUNIT* unit);

int SNDUNIT_lowpassopen(SNDUNIT* unit);
int32_t SNDUNIT_lowpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_lowpassset(SNDUNIT* unit, const int32_t* p);  // p0, p1, p2

enum { SNDUNIT_FIRLOW = 2, SNDUNIT_FIRHIGH = 3, SNDUNIT_FIRBAND = 4 };
void SNDUNIT_firdesign(SNDUNIT_FIR9* fir, int32_t type);
int SNDUNIT_highpassopen(SNDUNIT* unit);
int32_t SNDUNIT_highpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_highpassset(SNDUNIT* unit, const int32_t* p);  // frequency, rate
int SNDUNIT_bandpassopen(SNDUNIT* unit);
int32_t SNDUNIT_bandpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_bandpassset(SNDUNIT* unit, const int32_t* p);  // low, high, rate
int SNDUNIT_fir9lowpassopen(SNDUNIT* unit);
int32_t SNDUNIT_fir9lowpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_fir9lowpassset(SNDUNIT* unit, const int32_t* p);  // frequency, rate

int SNDUNIT_resonatoropen(SNDUNIT* unit);
int32_t SNDUNIT_resonator(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_resonatorset(SNDUNIT* unit, const int32_t* p);  // frequency, rate, bandwidth, gain

int SNDUNIT_allpassopen(SNDUNIT* unit);
int32_t SNDUNIT_allpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
// -9 when no new line could be made; the old one stays then.
int SNDUNIT_allpassset(SNDUNIT* unit, const int32_t* p);  // gain, time, rate
void SNDUNIT_allpassclose(SNDUNIT* unit);
int32_t SNDUNIT_delaylength(int32_t ms, int32_t rate);
int32_t SNDUNIT_nextprime(int32_t a, int32_t b);
int32_t SNDUNIT_isqrt(int32_t n);

int SNDUNIT_gainopen(SNDUNIT* unit);
int32_t SNDUNIT_gain(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_gainset(SNDUNIT* unit, const int32_t* p);

int SNDUNIT_adderopen(SNDUNIT* unit);
int32_t SNDUNIT_adder(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_adderclose(SNDUNIT* unit);

int SNDUNIT_splitteropen(SNDUNIT* unit);
int32_t SNDUNIT_splitter(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
void SNDUNIT_splitterclose(SNDUNIT* unit);

int SNDUNIT_memsourceopen(SNDUNIT* unit, const float* address);
int32_t SNDUNIT_memsource(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);

// Mixer voice filters and user units. The setters return 0, or -9 when the library heap could
// not hold the unit; the voice is left as it was then.
int SNDMIX_voicelowpass(int32_t voice, float fraction);
int SNDMIX_voicehighpass(int32_t voice, int32_t hertz);
int32_t SNDMIX_voiceposition(int32_t voice);

typedef void (*SNDMIX_USERINIT)(SNDUNIT* unit, int32_t initvalue, int32_t argument);
struct SNDMIX_USERUNIT {
    int32_t initvalue;
    int32_t size;
    int32_t key;  // 16-bit
    SNDMIX_USERINIT init;
    SNDUNIT_PROCESS process;
    SNDUNIT_DESTROY destroy;
};
static_assert(sizeof(SNDMIX_USERUNIT) == 24);
int SNDMIX_voiceadduser(int32_t voice, int32_t argument, const SNDMIX_USERUNIT* descriptor);
void SNDMIX_voiceremoveuser(int32_t voice, int32_t key);
