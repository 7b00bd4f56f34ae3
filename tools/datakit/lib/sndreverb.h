// Reverb programs ("softvrb" effect files) for the sound library's software reverb: a 56-byte
// header (version at 2, unit and connection counts of presets 1..6 at 8 and 32), then each
// present preset's unit records and 12-byte connections, big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct ReverbUnit {
    uint8_t type;    // 0 input, 1 low-pass, 2 FIR low-pass, 3 high-pass, 4 band-pass, 5 resonator,
                     // 6 gain, 7 all-pass, 8 adder, 9 splitter
    uint8_t output;  // network output 1..6, 0 none (a splitter from version 11: two nibbles)
    std::vector<uint16_t> words;  // the parameter words after the first two bytes
};
struct ReverbConnection {
    uint32_t from, to;
    uint8_t output = 1, input = 1;
};
struct ReverbPreset {
    std::vector<ReverbUnit> units;
    std::vector<ReverbConnection> connections;
};

// Presets 1..6; an empty one is absent. Unit records take their type's size, the words padded
// or cut to it.
Bytes ReverbProgram(const std::array<ReverbPreset, 6>& presets, uint8_t version = 1);

}  // namespace datakit
