#include "source/sim/network/netpos.h"

#include <cmath>

void NetPos_Pack(const float position[3], uint16_t words[3], uint8_t fractions[3]) {
    for (int i = 0; i < 3; ++i) {
        const float v = position[i];
        // Rounded to nearest, ties to even, in 64 bits: beyond the 15 bits the whole part keeps
        // its low bits, as the fixed point does. From 2^38 on those bits are all zero, and a
        // value that is not a number packs as zero.
        const double magnitude = std::fabs(double(v));
        const uint64_t fixed = magnitude < 274877906944.0 ? uint64_t(std::nearbyint(magnitude * 65536.0)) : 0;
        words[i] = uint16_t(((fixed >> 16) & 0x7FFF) | (v < 0.0f ? 0x8000 : 0));
        fractions[i] = uint8_t(fixed >> 8);
    }
}

void NetPos_Unpack(const uint16_t words[3], const uint8_t fractions[3], float position[3]) {
    for (int i = 0; i < 3; ++i) {
        const float magnitude = float(words[i] & 0x7FFF) + float(fractions[i]) / 256.0f;
        position[i] = (words[i] & 0x8000) ? -magnitude : magnitude;
    }
}
