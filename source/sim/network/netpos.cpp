#include "source/sim/network/netpos.h"

#include <cmath>

void NetPos_Pack(const float position[3], uint16_t words[3], uint8_t fractions[3]) {
    for (int i = 0; i < 3; ++i) {
        const float v = position[i];
        // Beyond the 15 bits the whole part keeps its low bits, as the fixed point does.
        const double magnitude = std::fabs(double(v)) * 65536.0;
        const uint32_t fixed = magnitude >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::llround(magnitude));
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
