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
};

// The voice array: count voices, software voices first.
extern SNDI_VOICE* SNDI_voicetable;
extern int32_t SNDI_voicecount;
// Makes the array from the library heap, every voice free; 0, or -9 when the heap is full.
int SNDI_makevoices(int32_t count);
void SNDI_freevoices(void);
// The voice at an index, null outside the array.
SNDI_VOICE* SNDI_voice(int32_t index);

// The voice index of a handle (its low byte).
int32_t SNDI_voiceindex(int32_t handle);
// The voice's group leader, or the voice itself when it has none.
int32_t SNDI_groupleader(int32_t voice);
// 1..5, the voice's place among its leader's second to sixth voices; 0 without a leader or when
// not found.
int32_t SNDI_groupslot(int32_t voice);
// The mixer's end callback.
void SNDI_freevoice(int32_t voice);
// Once per 10 ms tick of the output: the tick callbacks, then counts the tick.
void SNDI_updatevoices(void);
// Ends the voice's sound through its output path; -10 before start-up, -8 for a stale handle.
int SND_stop(int32_t handle);
