// "RumbleValues.ini" of the tracks folder: the tyre rumble and collision feedback tuning
// (sections TireRumbleOnSpeed and Collision_Feedback).
#pragma once

#include <string>
#include <vector>

namespace datakit {

struct RumbleTuning {
    struct FloatKey {
        std::string section, key;
        float value;
    };
    struct IntKey {
        std::string section, key;
        int value;
    };
    std::vector<FloatKey> floats;
    std::vector<IntKey> ints;
};

// Every key with the game's own defaults.
RumbleTuning DemoRumble();
bool WriteRumbleValues(const std::string& path, const RumbleTuning& tuning, std::string* error);

}  // namespace datakit
