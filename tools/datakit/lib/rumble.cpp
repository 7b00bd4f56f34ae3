/*
 * Supplies demo rumble values and writes a tuning as sectioned key=value text. WriteRumbleValues
 * gathers the lines per section first, so keys of one section may be scattered over both lists.
 */
#include "tools/datakit/lib/rumble.h"

#include <cstdio>
#include <map>

#include "tools/datakit/lib/io.h"

namespace datakit {

// The section name joins the two lists: TireRumbleOnSpeed gets its three floats first, then its
// two integers.
RumbleTuning DemoRumble() {
    RumbleTuning t;
    t.floats = {{"TireRumbleOnSpeed", "fRumbleStartSpeed", 7.5f},
                {"TireRumbleOnSpeed", "fSpeedFactor", 0.006f},
                {"TireRumbleOnSpeed", "fSpeedFactorSkid", 0.006f}};
    t.ints = {{"TireRumbleOnSpeed", "nFeedback_TireBlown", 32767},
              {"TireRumbleOnSpeed", "nFeedback_TireSkids", 3250},
              {"Collision_Feedback", "nFeedback_CarHitsCar_Hard", 65535},
              {"Collision_Feedback", "nFeedback_CarHitsCar_Light", 40000},
              {"Collision_Feedback", "nFeedback_CarRampCollision", 50000},
              {"Collision_Feedback", "nFeedback_CarLightCollision", 40000},
              {"Collision_Feedback", "nFeedback_BottomOutHeavy", 65535},
              {"Collision_Feedback", "nFeedback_BottomOutMedium", 50000},
              {"Collision_Feedback", "nFeedback_BottomOutLight", 40000}};
    return t;
}

bool WriteRumbleValues(const std::string& path, const RumbleTuning& tuning, std::string* error) {
    // The map sorts by name, so Collision_Feedback is written before TireRumbleOnSpeed whatever
    // the input order.
    std::map<std::string, std::string> sections;
    char line[160];
    for (const auto& k : tuning.floats) {
        // The line must fit in 159 characters, ending included, as snprintf cuts the rest. %g
        // keeps six significant digits, so 0.006f is written as 0.006.
        std::snprintf(line, sizeof(line), "%s=%g\r\n", k.key.c_str(), k.value);
        sections[k.section] += line;
    }
    for (const auto& k : tuning.ints) {
        std::snprintf(line, sizeof(line), "%s=%d\r\n", k.key.c_str(), k.value);
        sections[k.section] += line;
    }
    std::string text;
    for (const auto& s : sections) text += "[" + s.first + "]\r\n" + s.second;
    return WriteFile(path, text.data(), text.size(), error);
}

}  // namespace datakit
