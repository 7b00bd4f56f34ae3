// The output driver: the library's software mix plays through one looping output buffer of the
// sound output interface; a primary buffer carries the output format. Also the timing state
// that the service pass keeps for that buffer.
#pragma once

#include <cstdint>

#include "port/dsound/dsound.h"

struct SNDDS_STATE {
    IDirectSound* ds;
    IDirectSoundBuffer* primary;
    IDirectSoundBuffer* output;
    uint32_t outputbytes;
    uint32_t bufferframes;  // half a second, a multiple of 16
    int32_t maxstep;        // buffer frames / 2: the most a pass fills, and what tells a wrap
    uint8_t framebytes;
    // The hardware reverb probe (absent on this output) and the last room asked for.
    IDirectSoundBuffer* reverbprobe;
    void* reverbset;
    uint8_t hwreverb;
    int32_t roomcode, decay, damping;
    // Output timing: what the service pass has written and how far ahead it writes.
    uint32_t lastwritten;  // frame
    float baselatency;     // ms
    float jitter;          // ms
    uint16_t jitterwhole;  // ms
    uint32_t windowmax;    // ms: the longest pass interval of the window
    int16_t countdown;     // passes left in the window
    int32_t tickleft;      // frames left in this 10 ms tick
    int32_t tickcount;     // wraps to 0 after 30000
    int32_t emitted;       // frames given to ticks since the count started
    float faderphase;
};
extern SNDDS_STATE SNDDS_state;

// 0, or -18 (device taken), -10 (no driver), -1 (any other failure).
int SNDDS_open(void);
int SNDDS_close(void);
// The primary format and a new output buffer; the interface's result (negative on failure).
HRESULT SNDDS_setformat(int32_t channels, int32_t rate);
// Opens the device for a moment: hardware 3-D buffers, hardware reverb, the widest layout
// (1, 2, 4 or 5) and, optionally, a support byte for 1, 2, 4 and 6 channels.
int SNDDS_probe(uint32_t* hw3dbuffers, int32_t* hwreverb, uint8_t* layout, uint8_t* support);
// The foreground window, or the desktop when there is none.
HWND SNDDS_window(void);
// The hardware reverb listener: opened when the device offers it (never here).
void SNDDS_reverbopen(int32_t check);
int SNDDS_reverbroom(int32_t room, int32_t decay, int32_t damping);
int SNDDS_reverbclose(void);
