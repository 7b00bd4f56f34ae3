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

// The light glows of one compartment, made from its lightglow.dat and the track's glow shapes.
class TrackLightGlow {
public:
    // Keeps the glow instances of the data; the data stays in the compartment's buffer.
    void Load(const LightGlowData& data, void* shapes);
    void Release();
    // With the view's orientation (3 x 3, rows).
    void Draw(const float* orientation) const;
    uint32_t GetInstanceCount() const { return m_data.instanceCount; }

private:
    LightGlowData m_data;
    void* m_shapes = nullptr;
};
