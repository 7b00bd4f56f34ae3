/*
 * Turns numbers, race times, texts, positions and colours into the form the front end draws. Race
 * times pass from ticks to seconds, are rounded for the chosen pattern, and are then split by
 * truncation into minutes, seconds and fraction. Rounding has to come before the split, otherwise
 * a carry into the next second or minute would be lost. Separators follow the language held by the
 * game rules and are looked up again on each call. The formatters write through a caller-owned
 * pointer and return it, so calls can be chained.
 */
#include "source/game_objects/fe/feformat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/guistr.h"
#include "port/win/crt.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace {

struct Separators {
    const char* minutes;
    const char* seconds;
};

// Languages without a case of their own, 0 included, get a colon and a point, as in 1:23.25.
Separators SeparatorsOf(int language) {
    switch (language) {
    case 1: return {"'", "\""};
    case 2:
    case 4:
    case 5:
    case 6: return {":", ":"};
    case 3: return {"'.", "\"."};
    default: return {":", "."};
    }
}

// Rounds up at the next digit when the one after the kept digits is 5 or more.
float RoundAt(float value, float scale, float half) {
    const float scaled = value * scale;
    // Only a half step is added, and the later truncation finishes the rounding: 59.9996 at scale
    // 1000 is 59999.6, so it becomes 60.0001 and prints as 1:00.000. A negative value has a
    // fraction of zero or less and comes back unchanged.
    return scaled - std::trunc(scaled) >= 0.5f ? value + half : value;
}

}  // namespace

float FE_RoundToDigits(float value, int format) {
    switch (format) {
    case 1: return value - std::trunc(value) >= 0.5f ? std::trunc(value) + 1.0f : std::trunc(value);
    case 2: return RoundAt(value, 10.0f, 0.05f);
    case 3: return RoundAt(value, 100.0f, 0.005f);
    case 4: return RoundAt(value, 1000.0f, 0.0005f);
    default: return value;
    }
}

GUIStr* FE_FormatSeconds(GUIStr* out, float seconds, float limit, int format, char* buffer) {
    // The rules are asked for only once a system manager exists; without either, language 0
    // applies.
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    const Separators sep = SeparatorsOf(rules ? rules->GetData(kLanguage) : 0);
    const float v = FE_RoundToDigits(seconds, format);
    char text[64];
    // The rounded value is compared, so 5999.5 in format 1 becomes 6000 and shows the placeholder
    // at a limit of 6000.
    if (v < limit) {
        const int m = int(v / 60.0f);
        const int s = int(v - 60.0f * float(m));
        // For a negative time all parts come out zero or negative: -5.25 gives m 0, s -5 and frac
        // -0.25. The abs calls below keep stray minus signs out of the middle of the text.
        const float frac = v - float(60 * m + s);
        const int t1 = int(frac * 10.0f), t2 = int(frac * 100.0f), t3 = int(frac * 1000.0f);
        switch (format) {
        case 0: std::snprintf(text, sizeof text, "%d%s00", m, sep.minutes); break;
        case 1: std::snprintf(text, sizeof text, "%d%s%02d%s00", m, sep.minutes, std::abs(s), sep.seconds); break;
        // This pattern drops the minutes, so 75.25 rounds to 75.3 and prints 15.3.
        case 2: std::snprintf(text, sizeof text, "%d%s%01d", s, sep.seconds, std::abs(t1)); break;
        case 3:
            std::snprintf(text, sizeof text, "%d%s%02d%s%02d", m, sep.minutes, std::abs(s), sep.seconds, std::abs(t2));
            break;
        default:
            std::snprintf(text, sizeof text, "%2d%s%02d%s%03d", m, sep.minutes, std::abs(s), sep.seconds, std::abs(t3));
            break;
        }
    } else {
        switch (format) {
        case 0: std::snprintf(text, sizeof text, "?%s00", sep.minutes); break;
        case 1: std::snprintf(text, sizeof text, "?%s??%s00", sep.minutes, sep.seconds); break;
        case 2: std::snprintf(text, sizeof text, "??%s?", sep.seconds); break;
        case 3: std::snprintf(text, sizeof text, "?%s??%s??", sep.minutes, sep.seconds); break;
        default: std::snprintf(text, sizeof text, "??%s??%s???", sep.minutes, sep.seconds); break;
        }
    }
    if (buffer) Crt_FormatTrunc(buffer, 32, "%s", text);
    if (out) *out = text;
    return out;
}

GUIStr* FE_FormatRaceTime(GUIStr* out, float ticks, float limit, int format, char* buffer) {
    return FE_FormatSeconds(out, ticks / 60.0f, limit, format, buffer);
}

// Both times are rounded as they are shown first, so the difference is exactly the difference
// of the two displays.
GUIStr* FE_FormatTimeDiff(GUIStr* out, float ticksA, float ticksB, float limit, int format, char* buffer) {
    const float a = FE_RoundToDigits(ticksA / 60.0f, 4);
    const float b = FE_RoundToDigits(ticksB / 60.0f, 4);
    // Subtracting whole thousandths keeps the result in step with the two displays: 123072 - 50001
    // gives 73071, which is 73.071 seconds.
    const float difference = float(int(a * 1000.0f) - int(b * 1000.0f)) * 0.001f;
    return FE_FormatSeconds(out, difference, limit, format, buffer);
}

GUIStr* FE_FormatIntGrouped(GUIStr* out, int value) {
    if (!FE_FormatInt(out, value)) return out;
    // Positions are counted from the end, so the first comma does not disturb the second: 1234567
    // becomes 1,234567 and then 1,234,567.
    if (value >= 1000000) out->Insert(out->GetLength() - 6, ',');
    if (value >= 1000) out->Insert(out->GetLength() - 3, ',');
    return out;
}

GUIStr* FE_FormatInt(GUIStr* out, int value) {
    if (!out) return out;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    *out = text;
    if (TextSys_IsUnicode()) out->MakeWide();
    return out;
}

GUIStr FE_FormatText(int formatId, const GUIStr& argument) {
    const GUIStr format(formatId);
    // A copy is converted, so the caller's argument keeps its width.
    GUIStr filler(argument);
    GUIStr out;
    if (format.IsWide()) {
        filler.MakeWide();
        out.Format(format, filler.GetWide() ? filler.GetWide() : u"");
    } else {
        filler.MakeNarrow();
        out.Format(format, filler.GetAnsi() ? filler.GetAnsi() : "");
    }
    return out;
}

float* FE_ToClipSpace(float* out, float px, float py, float vx, float vy, float vw, float vh) {
    // The centre of the view maps to 0 and its left and right edges to -1 and 1. The next line
    // negates y because pixels count downwards. Width and height are divisors and must not be
    // zero.
    out[0] = 2.0f * (px - (vx + 0.5f * vw)) / vw;
    out[1] = -2.0f * (py - (vy + 0.5f * vh)) / vh;
    out[2] = -1.0f;
    out[3] = 1.0f;
    return out;
}

float* FE_MakeUV(float* out, float u, float v, float a, float b) {
    out[0] = u;
    out[1] = v;
    out[2] = a;
    out[3] = b;
    return out;
}

// Both are packed ARGB words.
uint32_t* FE_ToVexlColour(uint32_t* out, GColor colour) {
    *out = uint32_t(colour.GetAlpha()) << 24 | uint32_t(colour.GetRed()) << 16 | uint32_t(colour.GetGreen()) << 8 |
           colour.GetBlue();
    return out;
}
