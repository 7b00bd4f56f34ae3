// Speaker pan tables: an azimuth (65536 per turn, 0 front, 16384 right) becomes one gain per
// speaker, panned with a constant-power sine and cosine between the two speakers that enclose
// it. Tables are built at start-up from the speaker angles of the layout.
#pragma once

#include <cstdint>

// 0, or -9 when the heap could not hold the tables.
int SNDI_buildpantables(void);
void SNDI_freepantables(void);
const uint8_t* SNDI_pantable(int32_t speaker);
// gains[s] for every speaker; in the five-speaker layout the sixth (LFE) gain is 0.
void SNDI_speakergains(uint16_t azimuth, float* gains);
int16_t SNDI_pancurve(int32_t i);
float SNDI_angledegrees(uint16_t azimuth);
// t = (position - b) / (a - b) x 90 degrees; out = (sin t, cos t).
void SNDI_pairgains(float out[2], float a, float b, float position);
