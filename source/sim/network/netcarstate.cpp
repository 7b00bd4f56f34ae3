/*
 * Converts a car's motion between CarNetState, its 36-byte fixed-point form and the bytes on the
 * wire. A sender goes through PackCarState and PackedCarState_Write, a receiver through
 * PackedCarState_Read and CarNetStateQueue::DecodeState. GetValues and SetValues give the same
 * packed fields as 13 floats, using the same helpers, so both routes quantise alike. The distant
 * state skips the quantising and carries plain floats. The functions share no state.
 */
#include "source/sim/network/netcarstate.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/bytes.h"
#include "source/sim/network/netpos.h"
#include "source/utilities/math/mathkrv.h"

namespace {

// |c| in 1/65536, rounded to nearest with ties to even; a value that is not a number packs as
// zero and one too large to keep saturates.
uint64_t FixedMagnitude(float c) {
    const double m = std::fabs(double(c));
    // Only NaN differs from itself. It must leave here, because it would pass the range test below
    // and its conversion to an integer is undefined.
    if (m != m) return 0;
    if (m >= 128.0) return uint64_t(128) << 16;
    return uint64_t(std::nearbyint(m * 65536.0));
}

// Whole parts of 128 and more saturate to 127 + 255/256.
void PackVector(const float v[3], uint8_t out[6]) {
    for (int i = 0; i < 3; ++i) {
        const uint64_t fixed = FixedMagnitude(v[i]);
        uint8_t whole = 127;
        uint8_t fraction = 255;
        // The test is on the rounded value, as rounding can itself reach 128: the largest float
        // below 128 is 8388607.5 in 1/65536 and ties up to 128 << 16.
        if ((fixed >> 16) < 128) {
            whole = uint8_t(fixed >> 16);
            // The low eight bits are cut, not rounded: 2.25 is 0x24000, giving whole 2 and
            // fraction 0x40.
            fraction = uint8_t(fixed >> 8);
        }
        // The sign comes from the input, so -0.001 keeps it as 0x80 with a zero fraction, while
        // NaN and minus zero get no sign bit.
        out[i] = uint8_t(whole | (v[i] < 0.0f ? 0x80 : 0));
        out[3 + i] = fraction;
    }
}

void UnpackVector(const uint8_t in[6], float v[3]) {
    for (int i = 0; i < 3; ++i) {
        const float magnitude = float((in[i] & 0x7F) * 65536 + in[3 + i] * 256) / 65536.0f;
        v[i] = (in[i] & 0x80) ? -magnitude : magnitude;
    }
}

// q x 16384: rounded to 1/65536 first, then shifted arithmetically, keeping the low 16 bits.
int16_t PackQuaternion(float q) {
    const double scaled = double(q) * 65536.0;
    // Written as a negated "less than" so that NaN is caught too; what passes fits an int64_t.
    if (!(std::fabs(scaled) < 9.0e18)) return 0;
    const int64_t fixed = int64_t(std::nearbyint(scaled));
    // The shift rounds towards minus infinity. Values from -2 up to just below 2 fit the 16 bits,
    // which covers every component of a unit quaternion.
    return int16_t(uint16_t(uint64_t(fixed >> 2) & 0xFFFF));
}

}  // namespace

PackedCarState PackCarState(const CarNetState& state) {
    PackedCarState p;
    // Also clears the unused byte, which nothing below sets.
    std::memset(&p, 0, sizeof(p));
    p.time = state.time;
    float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Math_Mat3ToQuat(state.orientation, quaternion);
    for (int i = 0; i < 4; ++i) p.quaternion[i] = PackQuaternion(quaternion[i]);
    NetPos_Pack(state.position, p.position, p.positionFraction);
    PackVector(state.velocity, p.linearVelocity);
    PackVector(state.angularVelocity, p.angularVelocity);
    p.flags = uint16_t(state.flags & CARSTATE_FLAGS_CARRIED);
    return p;
}

void PackedCarState_GetValues(const PackedCarState& state, float values[CARSTATE_NUM_VALUES]) {
    NetPos_Unpack(state.position, state.positionFraction, values);
    for (int i = 0; i < 4; ++i) values[3 + i] = float(state.quaternion[i]) * 4.0f / 65536.0f;
    UnpackVector(state.linearVelocity, values + 7);
    UnpackVector(state.angularVelocity, values + 10);
}

// Time, flags and the unused byte keep what they held. The quaternion is packed as given, without
// normalising.
void PackedCarState_SetValues(PackedCarState& state, const float values[CARSTATE_NUM_VALUES]) {
    NetPos_Pack(values, state.position, state.positionFraction);
    for (int i = 0; i < 4; ++i) state.quaternion[i] = PackQuaternion(values[3 + i]);
    PackVector(values + 7, state.linearVelocity);
    PackVector(values + 10, state.angularVelocity);
}

CarNetState CarNetStateQueue::DecodeState(const PackedCarState& packed) {
    CarNetState s;
    std::memset(&s, 0, sizeof(s));
    s.time = packed.time;
    float values[CARSTATE_NUM_VALUES];
    PackedCarState_GetValues(packed, values);
    std::memcpy(s.position, values, sizeof(s.position));
    Math_QuatToMat3(values + 3, s.orientation);
    std::memcpy(s.velocity, values + 7, sizeof(s.velocity));
    std::memcpy(s.angularVelocity, values + 10, sizeof(s.angularVelocity));
    // PackedCarState_Read takes the flags as they arrive, so bit 15 is masked here as well as when
    // packing.
    s.flags = packed.flags & CARSTATE_FLAGS_CARRIED;
    return s;
}

void PackedCarState_Write(const PackedCarState& state, uint8_t out[PackedCarState::kSize]) {
    BYTES_put32(out, state.time);
    for (int i = 0; i < 3; ++i) {
        BYTES_put16(out + 4 + 2 * i, state.position[i]);
        out[10 + i] = state.positionFraction[i];
    }
    // Written as zero whatever state.unused holds; reading ignores the byte likewise.
    out[13] = 0;
    std::memcpy(out + 14, state.linearVelocity, 6);
    std::memcpy(out + 20, state.angularVelocity, 6);
    // The cast keeps the two's complement bits, so -16384 goes out as 0xC000 and the read casts it
    // back.
    for (int i = 0; i < 4; ++i) BYTES_put16(out + 26 + 2 * i, uint16_t(state.quaternion[i]));
    BYTES_put16(out + 34, state.flags);
}

PackedCarState PackedCarState_Read(const uint8_t in[PackedCarState::kSize]) {
    PackedCarState state;
    state.time = BYTES_get32(in);
    for (int i = 0; i < 3; ++i) {
        state.position[i] = BYTES_get16(in + 4 + 2 * i);
        state.positionFraction[i] = in[10 + i];
    }
    state.unused = 0;
    std::memcpy(state.linearVelocity, in + 14, 6);
    std::memcpy(state.angularVelocity, in + 20, 6);
    for (int i = 0; i < 4; ++i) state.quaternion[i] = int16_t(BYTES_get16(in + 26 + 2 * i));
    state.flags = BYTES_get16(in + 34);
    return state;
}

void DistantCarState_Write(const DistantCarState& state, uint8_t out[DistantCarState::kSize]) {
    BYTES_put32(out, state.time);
    for (int i = 0; i < 3; ++i) BYTES_putfloat(out + 4 + 4 * i, state.position[i]);
}

// Nothing here checks that the floats are finite; NetGame::OnDistantCarState ends up dropping a
// state whose position is not.
DistantCarState DistantCarState_Read(const uint8_t in[DistantCarState::kSize]) {
    DistantCarState state;
    state.time = BYTES_get32(in);
    for (int i = 0; i < 3; ++i) state.position[i] = BYTES_getfloat(in + 4 + 4 * i);
    return state;
}
