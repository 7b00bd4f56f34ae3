// A compartment's lamps as its lightglow.dat lays them out (little-endian):
//   u32 I, the glow instances; I records of 20 bytes: red, green, blue, transparency (alpha =
//     255 - value), f32 blink interval, 4 bytes unread, f32 size, u32 shape index in the
//     track's "lightglows.fsh";
//   u32 L, the lights; L records of 132 bytes: u32 instance index, u32 a value kept, f32[3]
//     position, f32[6][3] the glow quad as two triangles, 40 bytes unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vexl/geoprimstate.h"

class LightGlow;

// The four-word view of a loaded lightglow.dat. A file shorter than 9 bytes has no glows; one
// whose counts claim more than it holds, or whose lights name an instance it does not have, is
// refused with a message and has none either.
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

// The light glows of one compartment: textured, additive quads that fade and grow with the
// camera's distance, made from the compartment's lightglow.dat and the track's glow shapes.
class TrackLightGlow : public Vexl::GeoPrimState {
public:
    struct Light {
        bool enabled;
        uint32_t unused;
        int32_t instance;
        uint32_t value;  // kept from the file, not drawn
        float position[3];
    };

    TrackLightGlow() = default;
    ~TrackLightGlow();
    TrackLightGlow(const TrackLightGlow&) = delete;
    TrackLightGlow& operator=(const TrackLightGlow&) = delete;
    // The game's tagged heap, not the graphics library's allocator the state base uses.
    static void* operator new(size_t size, const char* name, int memoryClass) noexcept;
    static void operator delete(void* block);

    // The data must come from LightGlowData::FromFile, which has checked it.
    void Load(const LightGlowData* data, void* glowShapes);
    // With a 4 x 4 orientation, for the first player's view.
    void Draw(const float* orientation);
    void Release();

    int32_t GetLightCount() const { return m_lightCount; }
    int32_t GetInstanceCount() const { return m_instanceCount; }
    const Light* GetLight(int32_t j) const { return j >= 0 && j < m_lightCount ? &m_lightList[j] : nullptr; }
    LightGlow* GetInstance(int32_t i) const;
    bool IsLoaded() const { return m_loaded != 0; }

private:
    int32_t m_lightCount = 0;
    Light* m_lightList = nullptr;
    int32_t m_instanceCount = 0;
    LightGlow* m_instanceList = nullptr;
    uint8_t m_loaded = 0;
    uint32_t m_reserved = 0;
};
