// Little-endian reads of anim data at any alignment, and the helpers the block-delta channels share.
#pragma once

#include <cstdint>
#include <cstring>

namespace VexlAnim {

inline uint16_t ReadU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The length in frames; prints oneKey for a key-time table of fewer than 2 keys.
float BlockDeltaLength(const uint16_t* times, int numKeys, const char* oneKey);

}  // namespace VexlAnim
