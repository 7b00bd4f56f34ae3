// Float reads of anim data at any alignment, and the helpers the block-delta channels share.
#pragma once

#include <cstdint>
#include <cstring>

namespace VexlAnim {

inline float ReadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Returns the pool blocks that were made (null ones are skipped).
void DeleteBlocks(void* a, void* b = nullptr, void* c = nullptr);

// A key-time table of fewer than 2 keys is reported with the data's name ("DeltaQ").
void ReportOneKey(const uint16_t* times, int numKeys, const char* name);
// The length in frames, reporting as ReportOneKey.
float BlockDeltaLength(const uint16_t* times, int numKeys, const char* name);

}  // namespace VexlAnim
