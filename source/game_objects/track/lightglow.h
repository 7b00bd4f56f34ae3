// A compartment's light glows as its lightglow.dat lays them out: glow instances, then lights.
#pragma once

#include <cstdint>

// The four-word view of a loaded lightglow.dat. A file too short for its counts, or shorter
// than 9 bytes, has no glows.
struct LightGlowData {
    enum { kInstanceSize = 20, kLightSize = 132 };
    uint32_t instanceCount = 0;
    const uint8_t* instances = nullptr;
    uint32_t lightCount = 0;
    const uint8_t* lights = nullptr;

    static LightGlowData FromFile(const uint8_t* file, uint32_t size);
    const uint8_t* GetInstance(uint32_t i) const { return i < instanceCount ? instances + i * kInstanceSize : nullptr; }
    const uint8_t* GetLight(uint32_t j) const { return j < lightCount ? lights + j * kLightSize : nullptr; }
};
