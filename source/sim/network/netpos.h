// The fixed-point position packing of network car states: each coordinate's absolute value in
// 16.16 fixed point, its whole part in a 15-bit word with the sign in bit 15 and the top byte of
// its fraction in a byte of its own.
#pragma once

#include <cstdint>

void NetPos_Pack(const float position[3], uint16_t words[3], uint8_t fractions[3]);
void NetPos_Unpack(const uint16_t words[3], const uint8_t fractions[3], float position[3]);
