// Speech-codec data (codes 4 and 22) written from given fields: a bit writer, least significant
// bit first, for the stream header, frames of coefficient indices and subframes of pulses, with
// marker bytes and raw patches for framed data. It encodes no sound: the caller picks every field.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

class SpeechBits {
public:
    // A field of n bits, its lowest bit first.
    SpeechBits& Field(uint32_t value, int n);
    // Bits in reading order, as "1101".
    SpeechBits& Code(const char* bits);
    // Stream header: mode, v (threshold 32 - v), w (gain (w + 1) x 8), u (ratio 1.04 + 0.001 u).
    SpeechBits& Header(int mode, int v, int w, int u);
    // The twelve coefficient indices (6 bits for the first four, 5 for the rest).
    SpeechBits& Coefficients(const std::array<int, 12>& indices);
    // A subframe's fields before its pulses; phase and zero flag only in mode 1.
    SpeechBits& Subframe(int mode, int lag, int pitchgain, int gain, int phase = 0, int zero = 1);
    // One ternary pulse: 0, -2 or +2.
    SpeechBits& Ternary(int value);
    // A two-context pulse code word for a value -6..6 in the given context; returns the next
    // context.
    int Pulse(int context, int value);
    // An escape in the context: magnitude 7 + ones, then the sign.
    SpeechBits& Escape(int context, int ones, bool positive);
    // A zero run of z + 7 positions in the context.
    SpeechBits& ZeroRun(int context, int z);
    // A marker byte (the bits before it padded to a whole byte).
    SpeechBits& Marker(uint8_t marker);
    // A raw patch after a frame: big-endian offset, count and samples.
    SpeechBits& Patch(int16_t offset, const std::vector<int16_t>& samples);
    // What was written, padded to a whole byte, with `spare` zero bytes after it.
    Bytes Finish(int spare = 8) const;

private:
    void Align();
    void Bit(int b);
    Bytes out_;
    int used_ = 8;  // bits of the last byte taken
};

}  // namespace datakit
