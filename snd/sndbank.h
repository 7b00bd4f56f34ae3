// SND banks and patch play: the layer record that a play starts from, and binding a started
// voice to its output path. (So far only what the output paths use.)
#pragma once

#include <cstdint>

// A layer of a patch, as a play reads it from the bank image.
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
};

// Binds the voice (started with its kind, codec, channels, rate and length in its record) to
// its output path and starts it: 0, -7 for a hardware voice of more than one channel, -9 when
// the path cannot be made.
int SNDI_bindoutput(int32_t voice, int32_t loopstart, int32_t loopend, int32_t lowpass, int32_t highpass,
                    const void* const* data, const void* const* loopdata, const uint8_t* const* stretch,
                    uint32_t key, int32_t subtype);
