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
    IKsPropertySet* reverbset;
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
    // The device's secondary-buffer rate range, read on the first hardware voice.
    uint16_t raterangeknown;
    int16_t minrate;
    uint32_t maxrate;
};
extern SNDDS_STATE SNDDS_state;

// A whole sample decoded into a static hardware buffer, for hardware voices to duplicate; free
// while its data is null. Slot 0 is never used.
enum { SNDDS_SLOTS = 256 };
struct SNDDS_SLOT {
    const void* data;
    const void* data2;
    IDirectSoundBuffer* buffer;
    uint32_t frames;
    uint32_t loopstart, loopend;  // loop end above 0: looped
    uint32_t decoderparam;
    uint16_t rate;
    uint8_t codec;
    uint8_t format;  // 8: 16-bit output
};
extern SNDDS_SLOT SNDDS_slots[SNDDS_SLOTS];

// The upload map: which slot holds the sample of a caller's key.
enum { SNDI_MAPENTRIES = 256 };
struct SNDI_MAPENTRY {
    uint32_t key;
    uint32_t slot;
};
static_assert(sizeof(SNDI_MAPENTRY) == 8);
extern SNDI_MAPENTRY* SNDI_uploadmap;  // null: absent (no uploaded hardware voices)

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

// Takes the first free slot and uploads the sample into it: the slot, or 0 (no device, no free
// slot, or the upload failed; the slot stays free).
int32_t SNDDS_addslot(uint8_t codec, uint16_t rate, uint32_t frames, uint32_t loopstart, uint32_t loopend,
                      uint32_t decoderparam, const void* data, const void* data2);
int32_t SNDDS_uploadslot(int32_t slot);
// The whole sample as floats, then (format 8) as 16-bit samples into dest; only the loop of a
// looped sample. 0, or -1 when the codec cannot be decoded whole (code 23) or memory runs out.
int SNDDS_decodesample(const void* data, const void* data2, uint8_t codec, uint32_t loopstart, uint32_t loopend,
                       uint32_t decoderparam, uint32_t frames, void* dest, uint8_t format);
int32_t SNDDS_freeslot(int32_t slot);
int32_t SNDDS_findfreeslot(void);
// Float samples to 16 bits: clipped at the rails, truncated toward zero between them.
int16_t SNDDS_tos16(float x);

SNDI_MAPENTRY* SNDI_mapadd(uint32_t key);
void SNDI_mapremove(uint32_t key);
SNDI_MAPENTRY* SNDI_mapfind(uint32_t key);

// Capture: blocks of block frames, read in order once whole.
int SNDCAP_open(int32_t blockframes, int32_t bits, int32_t rate);
int SNDCAP_read(void* dest);
int SNDCAP_close(void);
