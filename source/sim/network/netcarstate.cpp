#include "source/sim/network/netcarstate.h"

#include <cmath>
#include <cstring>

#include "source/game_objects/car/carnetstatequeue.h"

namespace {

constexpr float kUnitScale = 32767.0f;
constexpr float kVelocityScale = 64.0f;
constexpr float kSpinScale = 64.0f;

float FloatOf(uint32_t word) {
    float f;
    std::memcpy(&f, &word, sizeof(f));
    return f;
}

uint32_t WordOf(float f) {
    uint32_t w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

float Low16(uint32_t word, float scale) { return float(int16_t(word & 0xFFFF)) / scale; }
float High16(uint32_t word, float scale) { return float(int16_t(word >> 16)) / scale; }

float Field10(uint32_t word, int shift) {
    int32_t v = int32_t((word >> shift) & 0x3FF);
    if (v & 0x200) v -= 0x400;
    return float(v) / kSpinScale;
}

uint32_t Quantise16(float v, float scale) {
    float q = std::nearbyint(v * scale);
    q = q < -32767.0f ? -32767.0f : q > 32767.0f ? 32767.0f : q;
    return uint32_t(uint16_t(int16_t(q)));
}

uint32_t Quantise10(float v) {
    float q = std::nearbyint(v * kSpinScale);
    q = q < -511.0f ? -511.0f : q > 511.0f ? 511.0f : q;
    return uint32_t(int32_t(q)) & 0x3FF;
}

// Rows right, up, forward of the rotation; a null quaternion gives no rotation.
void QuaternionToRows(float x, float y, float z, float w, float m[9]) {
    const float n = x * x + y * y + z * z + w * w;
    if (!(n > 0.0f)) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        std::memcpy(m, identity, sizeof(identity));
        return;
    }
    const float s = 2.0f / n;
    m[0] = 1.0f - s * (y * y + z * z);
    m[1] = s * (x * y + w * z);
    m[2] = s * (x * z - w * y);
    m[3] = s * (x * y - w * z);
    m[4] = 1.0f - s * (x * x + z * z);
    m[5] = s * (y * z + w * x);
    m[6] = s * (x * z + w * y);
    m[7] = s * (y * z - w * x);
    m[8] = 1.0f - s * (x * x + y * y);
}

}  // namespace

CarNetState CarNetStateQueue::DecodeState(uint32_t time, const uint32_t packed[kPackedWords]) {
    CarNetState s;
    std::memset(&s, 0, sizeof(s));
    s.time = time;
    for (int i = 0; i < 3; ++i) s.position[i] = FloatOf(packed[i]);
    QuaternionToRows(Low16(packed[3], kUnitScale), High16(packed[3], kUnitScale), Low16(packed[4], kUnitScale),
                     High16(packed[4], kUnitScale), s.orientation);
    s.velocity[0] = Low16(packed[5], kVelocityScale);
    s.velocity[1] = High16(packed[5], kVelocityScale);
    s.velocity[2] = Low16(packed[6], kVelocityScale);
    s.flags = (packed[6] >> 16) & 0x7FFF;
    for (int i = 0; i < 3; ++i) s.angularVelocity[i] = Field10(packed[7], 10 * i);
    return s;
}

void NetCarState_Pack(const float position[3], const float quaternion[4], const float velocity[3],
                      const float spin[3], uint16_t flags, uint32_t out[8]) {
    for (int i = 0; i < 3; ++i) out[i] = WordOf(position[i]);
    out[3] = Quantise16(quaternion[0], kUnitScale) | Quantise16(quaternion[1], kUnitScale) << 16;
    out[4] = Quantise16(quaternion[2], kUnitScale) | Quantise16(quaternion[3], kUnitScale) << 16;
    out[5] = Quantise16(velocity[0], kVelocityScale) | Quantise16(velocity[1], kVelocityScale) << 16;
    out[6] = Quantise16(velocity[2], kVelocityScale) | uint32_t(flags & 0x7FFF) << 16;
    out[7] = Quantise10(spin[0]) | Quantise10(spin[1]) << 10 | Quantise10(spin[2]) << 20;
}
