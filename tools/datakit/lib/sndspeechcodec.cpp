/*
 * Packs fields into bytes from the lowest bit up. The field and code writers end in Bit, while
 * Marker and Patch call Align and append whole bytes; all share out_ and used_. Most calls return
 * the object for chaining, but Pulse returns the context that the caller passes to the next pulse.
 */
#include "tools/datakit/lib/sndspeechcodec.h"

#include <cstdlib>

namespace datakit {

// A new byte is opened only when a bit needs it, so used_ starts at 8. Bits 1, 0, 1 give 0x05.
void SpeechBits::Bit(int b) {
    if (used_ == 8) {
        out_.push_back(0);
        used_ = 0;
    }
    if (b) out_.back() = uint8_t(out_.back() | 1 << used_);
    used_ += 1;
}

// Counts the last byte as full: its unwritten high bits stay zero, and a second call adds nothing.
void SpeechBits::Align() { used_ = 8; }

SpeechBits& SpeechBits::Field(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) Bit(int(value >> i & 1));
    return *this;
}

SpeechBits& SpeechBits::Code(const char* bits) {
    for (const char* c = bits; *c; ++c) Bit(*c == '1');
    return *this;
}

SpeechBits& SpeechBits::Header(int mode, int v, int w, int u) {
    return Field(uint32_t(mode), 1).Field(uint32_t(v), 4).Field(uint32_t(w), 4).Field(uint32_t(u), 6);
}

SpeechBits& SpeechBits::Coefficients(const std::array<int, 12>& indices) {
    for (int k = 0; k < 12; ++k) Field(uint32_t(indices[size_t(k)]), k < 4 ? 6 : 5);
    return *this;
}

SpeechBits& SpeechBits::Subframe(int mode, int lag, int pitchgain, int gain, int phase, int zero) {
    Field(uint32_t(lag), 8).Field(uint32_t(pitchgain), 4).Field(uint32_t(gain), 6);
    if (mode) Field(uint32_t(phase), 1).Field(uint32_t(zero), 1);
    return *this;
}

SpeechBits& SpeechBits::Ternary(int value) { return Code(value == 0 ? "0" : value < 0 ? "10" : "11"); }

// A value of 3 is 11101 in context 0 and 1101 in context 1, and both return 1. A magnitude of 7
// would begin with the same bits as Escape, hence the limit of 6.
int SpeechBits::Pulse(int context, int value) {
    const int m = std::abs(value);
    const int sign = value > 0 ? 1 : 0;
    if (context == 0) {
        if (m == 0) return Code("00"), 0;
        if (m == 1) return Code(value < 0 ? "01" : "10"), 0;
        for (int i = 0; i < m; ++i) Bit(1);  // m ones, a 0, the sign
        Bit(0);
        Bit(sign);
        return 1;
    }
    if (m == 0) return Code("00"), 0;
    if (m == 1) return Code("01"), Bit(sign), 0;
    for (int i = 0; i < m - 1; ++i) Bit(1);  // m - 1 ones, a 0, the sign
    Bit(0);
    Bit(sign);
    return 1;
}

SpeechBits& SpeechBits::Escape(int context, int ones, bool positive) {
    Code(context == 0 ? "11111110" : "1111110");
    for (int i = 0; i < ones; ++i) Bit(1);
    Bit(0);
    Bit(positive);
    return *this;
}

// The six bits hold z from 0 to 63, so one code covers 7 to 70 positions.
SpeechBits& SpeechBits::ZeroRun(int context, int z) { return Code(context == 0 ? "11111111" : "1111111").Field(uint32_t(z), 6); }

SpeechBits& SpeechBits::Marker(uint8_t marker) {
    Align();
    out_.push_back(marker);
    return *this;
}

SpeechBits& SpeechBits::Patch(int16_t offset, const std::vector<int16_t>& samples) {
    Align();
    auto be = [this](int16_t v) {
        out_.push_back(uint8_t(uint16_t(v) >> 8));
        out_.push_back(uint8_t(v));
    };
    be(offset);
    be(int16_t(samples.size()));
    for (int16_t s : samples) be(s);
    return *this;
}

Bytes SpeechBits::Finish(int spare) const {
    Bytes b = out_;
    b.insert(b.end(), size_t(spare), 0);
    return b;
}

}  // namespace datakit
