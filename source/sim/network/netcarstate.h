// The car-state message's packed state: eight words that carry a car's position, orientation,
// velocity, spin and flags between machines.
//
//   word 0..2  position x, y, z (floats as sent)
//   word 3     orientation quaternion x (low 16 bits), y (high), signed, 1.0 = 32767
//   word 4     quaternion z (low), w (high)
//   word 5     velocity x (low), y (high), signed, 64 per m/s
//   word 6     velocity z (low), flags (high; bit 15 carries nothing)
//   word 7     spin x, y, z: three signed 10-bit fields from bit 0, 64 per revolution/s
#pragma once

#include <cstdint>

// The packed words of one state, as a sender builds them.
void NetCarState_Pack(const float position[3], const float quaternion[4], const float velocity[3],
                      const float spin[3], uint16_t flags, uint32_t out[8]);
