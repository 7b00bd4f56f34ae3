// A car's motion between machines: the 36-byte fixed-point packing of a CarNetState (the body of
// MSG_SPAM) and the 16-byte distant state (the body of MSG_DISTANT_SPAM). Little-endian:
//
//   0  u32  time in race ticks
//   4  3 x u16  position x, y, z: bit 15 the sign, bits 0..14 the whole metres
//  10  3 x u8   position fractions in 1/256
//  13  u8   nothing (0)
//  14  6 bytes  linear velocity: three bytes of sign (bit 7) and 7 whole bits, three fractions
//  20  6 bytes  angular velocity, the same
//  26  4 x i16  quaternion x, y, z, w, 16384 = 1.0
//  34  u16  flags, bits 0..14 (bit 15 is 0)
#pragma once

#include <cstdint>

#include "source/game_objects/car/carnetstatequeue.h"

struct PackedCarState {
    enum { kSize = 36 };
    uint32_t time;
    uint16_t position[3];
    uint8_t positionFraction[3];
    uint8_t unused;
    uint8_t linearVelocity[6];
    uint8_t angularVelocity[6];
    int16_t quaternion[4];
    uint16_t flags;
};
static_assert(sizeof(PackedCarState) == PackedCarState::kSize && __builtin_offsetof(PackedCarState, linearVelocity) == 14 &&
                  __builtin_offsetof(PackedCarState, quaternion) == 26 && __builtin_offsetof(PackedCarState, flags) == 34,
              "packed car state");

// Time and position only, for cars far from the receiver.
struct DistantCarState {
    enum { kSize = 16 };
    uint32_t time;
    float position[3];
};
static_assert(sizeof(DistantCarState) == DistantCarState::kSize, "distant car state");

// The flag bits a car state carries.
enum {
    CARSTATE_FLAG_HORN = 1 << 0,
    CARSTATE_FLAG_SIREN = 1 << 1,
    CARSTATE_FLAG_GAS = 1 << 2,
    CARSTATE_FLAG_DISABLED = 1 << 3,
    CARSTATE_FLAG_DISABLED_UNFINISHED = 1 << 4,
    CARSTATE_FLAG_SPARE = 1 << 5,
    CARSTATE_COMPARTMENT_SHIFT = 9,
    CARSTATE_FLAGS_CARRIED = 0x7FFF,
};

PackedCarState PackCarState(const CarNetState& state);

// The 13 values of a packed state, in the order the quantised form carries them: position x, y,
// z; quaternion x, y, z, w; linear velocity x, y, z; angular velocity x, y, z. Setting them packs
// each as PackCarState does.
enum { CARSTATE_NUM_VALUES = 13 };
void PackedCarState_GetValues(const PackedCarState& state, float values[CARSTATE_NUM_VALUES]);
void PackedCarState_SetValues(PackedCarState& state, const float values[CARSTATE_NUM_VALUES]);

// The wire images, byte by byte.
void PackedCarState_Write(const PackedCarState& state, uint8_t out[PackedCarState::kSize]);
PackedCarState PackedCarState_Read(const uint8_t in[PackedCarState::kSize]);
void DistantCarState_Write(const DistantCarState& state, uint8_t out[DistantCarState::kSize]);
DistantCarState DistantCarState_Read(const uint8_t in[DistantCarState::kSize]);
