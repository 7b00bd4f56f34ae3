// SND voices: the voice record, the voice array made at start-up, handles to voices, and the
// groups of voices that carry the channels of one multichannel sound.
#pragma once

#include <cstdint>

enum { SNDI_MAXVOICES = 256, SNDI_NOPARENT = 65535 };
enum { SNDI_FREE = 0, SNDI_PLAYING = 1, SNDI_RELEASING = 2 };

struct SNDI_VOICE {
    int32_t handle;            // -1 for the partner channels of a multichannel voice
    int16_t channelvoices[6];  // voice of each channel; the first is the voice itself
    uint16_t flags;            // output kind bits
    uint8_t channels;
    uint8_t group;
    uint8_t leader;
    uint8_t state;
    uint16_t parent;  // first voice of a multichannel set
    uint8_t level;    // level byte from the play record
    uint8_t pad;
    float current;       // current level 0..1
    int16_t fxsend[2];   // computed effect sends per bus
    uint16_t stretch;    // time-stretch factor, 4096 none
    uint16_t rate;       // handed to the output, 4096 normal
    uint8_t codec;
    uint16_t samplerate;
    uint32_t samplelength;
    int32_t loopend;
    int16_t bank;  // slot of the bank the voice plays from; -1 none
    uint16_t patch;
    uint16_t azimuth;
    int16_t spread;
    uint16_t baseangle;
    uint16_t angleoffsets[6];
    uint8_t lfe;  // the sixth channel of a six-channel sample
    uint8_t priority;
    uint32_t age;  // tick of the last allocation or release
    float fadelevel;  // 0..1, set by the volume calls
    float fadestep;
    float fadetarget;
    int32_t seqstep;  // 16.16 per tick
    int32_t seqposition;  // 16.16; the integer part is the envelope level
    int32_t seqcountdown;
    const uint8_t* volumesequence;  // pairs of LE duration and level
    uint8_t seqsteps;
    uint8_t seqcurrent;
    const int8_t* volumecurve;
    const int8_t* bendcurve;
    const int8_t* leveltable;
    const int8_t* pitchtable;
    int32_t leveltablelength, levelindex;
    int32_t pitchtablelength, pitchindex;
    uint8_t volumefactor;
    uint8_t patchsend;
    uint8_t voicesend[2];
    uint8_t bend;  // controller 0..127
    int16_t pitchdepth;
    int16_t bendrange;  // cents
    int32_t basecents;
    uint32_t ratio;  // 4096 unshifted; 0: recompute
    uint16_t multiplier;
    uint8_t volumedirty;
};

// The voice array: count voices, software voices first.
extern SNDI_VOICE* SNDI_voicetable;
extern int32_t SNDI_voicecount;
// Makes the array from the library heap, every voice free; 0, or -9 when the heap is full.
int SNDI_makevoices(int32_t count);
void SNDI_freevoices(void);
// The voice at an index, null outside the array.
SNDI_VOICE* SNDI_voice(int32_t index);

// The voice of a handle: its low byte, when that voice is in use and owns the handle; else -8.
int32_t SNDI_voiceindex(int32_t handle);
// The next voice of the group of `voice` after `after` (-1: from the start); -1 at the end. A
// voice whose group byte is 0 stands alone.
int32_t SNDI_nextvoice(int32_t voice, int32_t after);
// The voice's group leader, or the voice itself when it has none.
int32_t SNDI_groupleader(int32_t voice);
// 1..5, the voice's place among its leader's second to sixth voices; 0 without a leader or when
// not found.
int32_t SNDI_groupslot(int32_t voice);
// The mixer's end callback.
void SNDI_freevoice(int32_t voice);
// Once per 10 ms tick of the output: the tick callbacks, then counts the tick.
void SNDI_updatevoices(void);
// Voice operations: the first voice index of the handle, or -10 before start-up, -8 when stale.
int SND_stop(int32_t handle);
int SND_volume(int32_t handle, int32_t volume);
int SND_fade(int32_t handle, int32_t ticks, int32_t volume);
int SND_pan(int32_t handle, uint16_t azimuth, int32_t spread);
int SND_rate(int32_t handle, int32_t multiplier);
int SND_pitchbend(int32_t handle, int32_t controller);
int SND_fxsend(int32_t handle, int32_t bus, int32_t level);
// The first voice's level x 127.
int SND_getvolume(int32_t handle);
// 1 when the handle names no playing voice, 0 while it plays.
int SND_isdone(int32_t handle);
// Longest remaining time of the group's unlooped voices in 10 ms; -7 when all loop or stale.
int SND_timeremaining(int32_t handle);
// How far the first voice has played, in 10 ms.
int SND_getposition(int32_t handle);
// Effect buses: bit 16 the software reverb, 128 and 256 the hardware effect; the low three
// bits the slot. For the software reverb the data is its program and the word the program's
// size in bytes.
int SNDFX_set(int32_t mask, int32_t level, int32_t enable, const void* data, uint32_t word);
int SNDFX_level(int32_t mask, int32_t level);
// Applies a bus record: the software reverb is loaded from it when enabled, else switched off.
// The load's result.
int SNDI_applyfx(int32_t kind, int32_t slot);

// Voice allocation and state.
int32_t SNDI_newgroup(void);
// count voices at the priority in [first, end): *handle and 0, or -9.
int SNDI_allocvoices(int32_t count, int32_t priority, int32_t* handle, int32_t first, int32_t end);
void SNDI_releasevoice(int32_t voice);
// Loads the volume sequence's current step (a negative duration lasts 0x7FFFFFFF ticks).
void SNDI_loadstep(SNDI_VOICE* v);
void SNDI_computevolume(int32_t voice);
void SNDI_applyvolume(int32_t voice);
void SNDI_computerate(int32_t voice);
void SNDI_applyrate(int32_t voice);
void SNDI_applypan(int32_t voice);
uint32_t SNDI_centstoratio(int32_t cents);
int32_t SNDI_computefxsend(int32_t voice, int32_t bus);
