// The SND library's own math: its filter designs, panning and placement depend on these exact
// single-precision series, so the runtime's functions are not used.
#pragma once

#include <cstdint>

// Sine and cosine by series; the argument is reduced by whole turns only while above one turn,
// so the results leave the true curves beyond about 3.5 radians.
float SNDI_sin(float x);
float SNDI_cos(float x);
// Square root of 1 + x by series, for |x| < 1.
float SNDI_sqrt1p(float x);
// Integer sine of an angle in 1/1024 turns, -65535..65535.
int32_t SNDI_isin(int32_t angle);
// Direction vector on the 65536 scale from 16-bit circle angles.
void SNDI_direction(uint32_t azimuth, uint32_t elevation, float v[3]);
// n bytes (1..4) most significant first, sign-extended.
int32_t SNDI_getbe(const void* p, int32_t n);
