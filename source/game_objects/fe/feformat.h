// Numbers and race times as the front end, the HUD and the result tables show them.
#pragma once

#include <cstdint>

class GUIStr;

// Seconds in one of five patterns (0 m'00, 1 m:ss, 2 s.t, 3 m:ss.hh, 4 m:ss.ttt) with the
// language's separators; at or past the limit the pattern's placeholder. The text also goes to
// `buffer` when one is given (at least 32 characters).
GUIStr* FE_FormatSeconds(GUIStr* out, float seconds, float limit, int format, char* buffer = nullptr);
// A race time in simulation ticks (60 a second).
GUIStr* FE_FormatRaceTime(GUIStr* out, float ticks, float limit, int format, char* buffer = nullptr);
// The difference a - b of two race times in ticks, in thousandths exactly as both are shown.
GUIStr* FE_FormatTimeDiff(GUIStr* out, float ticksA, float ticksB, float limit, int format = 4,
                          char* buffer = nullptr);
// The value prepared for truncating output in that format.
float FE_RoundToDigits(float value, int format);
// "%d", wide while the text system is.
GUIStr* FE_FormatInt(GUIStr* out, int value);
// With commas between thousands ("1,234,567"); negative values without.
GUIStr* FE_FormatIntGrouped(GUIStr* out, int value);
// The text of the id with its "%s" filled by the argument, both in the text's width: the game
// reads 16-bit tables and the layout editor 8-bit ones, and a "%s" takes text of its format's
// width.
GUIStr FE_FormatText(int formatId, const GUIStr& argument);

class GColor;

// A screen pixel in the clip space of a view rectangle (x, y, width, height), depth -1.
float* FE_ToClipSpace(float* out, float px, float py, float vx, float vy, float vw, float vh);
// A texture coordinate for the textured drawer: {u, v, a, b}.
float* FE_MakeUV(float* out, float u, float v, float a, float b);
// A GUI colour as the graphics library's colour.
uint32_t* FE_ToVexlColour(uint32_t* out, GColor colour);
