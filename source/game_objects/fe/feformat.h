// Numbers and race times as the front end, the HUD and the result tables show them.
#pragma once

class GUIStr;

// Seconds in one of five patterns (0 m'00, 1 m:ss, 2 s.t, 3 m:ss.hh, 4 m:ss.ttt) with the
// language's separators; at or past the limit the pattern's placeholder. The text also goes to
// `buffer` when one is given (at least 32 characters).
GUIStr* FE_FormatSeconds(GUIStr* out, float seconds, float limit, int format, char* buffer = nullptr);
// A race time in simulation ticks (60 a second).
GUIStr* FE_FormatRaceTime(GUIStr* out, float ticks, float limit, int format, char* buffer = nullptr);
// The value prepared for truncating output in that format.
float FE_RoundToDigits(float value, int format);
GUIStr* FE_FormatInt(GUIStr* out, int value);
