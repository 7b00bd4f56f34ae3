// SND banks: the bank image as the library reads it, the layer records of its patches, the
// play-parameter record, the bank table operations, and binding a started voice to its output
// path. A bank is checked whole when it is added: nothing in it may point past its size.
#pragma once

#include <cstdint>

#include "snd/sndhdr.h"

// A layer of a patch, as a play reads it from the bank image. Tables, curves and sequences
// point into the image.
struct SNDI_LAYER {
    uint8_t channels;
    uint8_t codec;
    uint8_t subtype;
    uint16_t need;  // output needs (capability bits)
    uint32_t rate;
    int32_t length;
    int32_t loopstart;  // -1: no loop
    int32_t loopend;
    uint32_t dataoffset[6];  // from the bank image
    uint32_t loopoffset[6];  // from channel 0's data
    const uint8_t* stretch[6];
    uint32_t key;  // upload key
    uint8_t velocitylow, velocityhigh, keylow, keyhigh;
    uint8_t priority;
    uint8_t rootkey;
    int8_t voicebyte;  // kept in the voice
    uint8_t layerbyte;  // kept with the layer
    int32_t sequencesteps;
    int32_t bendrange;  // semitones
    uint8_t panposition, panrange;
    uint8_t volume, volumerange;
    int32_t finetune, pitchrange, playpitchrange;  // cents
    uint8_t fxsend;
    uint8_t initiallevel;
    const uint8_t* volumecurve;  // 128 bytes, or null
    const uint8_t* bendcurve;    // 128 bytes, or null
    const uint8_t* volumesequence;  // pairs of LE duration and level
    uint32_t volumesequencebytes;
    const uint8_t* leveltable;
    int32_t leveltablelength;
    int32_t levelrandom;
    const uint8_t* pitchtable;
    int32_t pitchtablelength;
    int32_t pitchdepth;
    int32_t pitchrandom;
    uint16_t angles[6];
    SNDI_EXTRA events[4];
};

// Reads one layer record at the reader: 1 when another layer follows, 0 after the last, -1 for
// a record that runs past the reader's end or says what the image cannot hold (a table longer
// than its value, a curve that is not 128 bytes, more than six channels, a fifth event).
int SNDI_parselayer(SNDI_TAGREADER* reader, SNDI_LAYER* layer);
// Whether the layer's channel data and loop lie inside the image.
bool SNDI_preparelayer(const SNDI_LAYER* layer, const uint8_t* image, uint32_t imagesize);

// The 24-byte play-parameter record.
struct SND_PLAYPARAMS {
    uint8_t volume;
    uint8_t bend;  // 64: no bend
    uint8_t key;
    uint8_t velocity;
    uint8_t level;
    uint8_t fxsend;
    uint8_t unused6[2];
    uint16_t azimuth;
    int16_t spread;
    uint16_t rate;     // 4096 normal speed
    uint16_t stretch;  // 4096 none
    uint16_t unused16;
    uint16_t unused18;
    uint16_t lowpass;   // Hz; 65535 none
    uint16_t highpass;  // Hz; 0 none
};
static_assert(sizeof(SND_PLAYPARAMS) == 24);
void SND_defaultplayparams(SND_PLAYPARAMS* params);

// The image's size: the sum of its two size words (0 when it does not fit 31 bits).
uint32_t SNDI_imagesize(const uint8_t* image);
// Checks the whole image: header, patch table, every layer of every patch. 0 or -8.
int SNDI_checkbank(const uint8_t* image);
// The first free slot takes the image, a block of size bytes; 8. -9 when every slot is taken, -8
// for a bad bank or one whose header claims more than the block holds.
int SNDBANK_add(int32_t* bank, const void* image, uint32_t size);
// Stops the bank's voices and frees its slot; -1 for every bank. -8 for a bad or busy handle.
int SNDBANK_remove(int32_t bank);
int SNDBANK_size(int32_t bank);
// Copies the image to the new address, which the bank uses from then on.
int SNDBANK_move(void* address, int32_t bank);
// Starts every layer of the patch whose key and velocity ranges hold the play's: the first
// started layer's voice handle (the layers share a group), -8 for a bad bank or patch, -9 when
// no layer matches or no voice can be had.
int SNDBANK_play(int32_t bank, int32_t patch, const SND_PLAYPARAMS* params);
// What SNDBANK_patchinfo tells of a patch's first layer beside its format.
struct SNDBANK_SAMPLEINFO {
    uint32_t length;  // samples
    uint8_t subtype;
    uint8_t pad;
    uint16_t need;  // output needs
    const uint8_t* data[6];  // channel data inside the image
};
struct SNDBANK_LOOPINFO {
    int32_t start;  // -1: no loop
    int32_t end;
};
// The format, sample and loop records of the patch's first layer, without playing it. 0; -8
// for a bad bank or patch.
int SNDBANK_patchinfo(int32_t bank, int32_t patch, SNDI_FORMAT* format, SNDBANK_SAMPLEINFO* sample,
                      SNDBANK_LOOPINFO* loop);
// Tells the sample-event callbacks of each event of the layer (the first four bytes of an
// event's value are its id, big-endian; the rest its data).
void SNDI_notifysample(const SNDI_LAYER* layer, int32_t event);

// The image of a bank slot, null when the handle is bad, free or busy.
const uint8_t* SNDI_bankimage(int32_t bank);

// Binds the voice (started with its kind, codec, channels, rate and length in its record) to
// its output path and starts it: 0, -7 for a hardware voice of more than one channel, -9 when
// the path cannot be made.
int SNDI_bindoutput(int32_t voice, int32_t loopstart, int32_t loopend, int32_t lowpass, int32_t highpass,
                    const void* const* data, const void* const* loopdata, const uint8_t* const* stretch,
                    uint32_t key, int32_t subtype);
