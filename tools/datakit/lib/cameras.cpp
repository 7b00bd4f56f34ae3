/*
 * Builds the camera tuning as a flat list of section, key and value texts, then groups that list
 * into INI sections and writes it. The list is the form to edit: callers can drop, change or
 * append keys before grouping, and a section's keys need not stand together. Values stay text
 * throughout, so "7.0" reaches the INI data with its decimal.
 */
#include "tools/datakit/lib/cameras.h"

namespace datakit {

namespace {

// The values in which the follow views differ; AddFollow supplies the rest as constants shared by
// them all.
struct FollowDefaults {
    const char* name;
    const char* armLength;
    const char* armHeight;
    const char* pitch;
    const char* fov;
    bool accKeys;
};

// Appends the same values under three section names, so "low" also fills "low-2plr" and
// "low-2ptb". A view adds 13 keys to each section with accKeys set and 9 without.
void AddFollow(std::vector<CameraKey>& keys, const FollowDefaults& f) {
    for (const char* suffix : {"", "-2plr", "-2ptb"}) {
        const std::string s = std::string(f.name) + suffix;
        keys.push_back({s, "ArmLength", f.armLength});
        keys.push_back({s, "ArmHeight", f.armHeight});
        keys.push_back({s, "YawBackTension", "0.2"});
        keys.push_back({s, "YawOutTension", "0.5"});
        keys.push_back({s, "PitchBackTension", "0.25"});
        keys.push_back({s, "PitchOutTension", "1.5"});
        keys.push_back({s, "Pitch", f.pitch});
        if (f.accKeys) {
            keys.push_back({s, "AccSpring", "3.0"});
            keys.push_back({s, "AccDamper", "2.0"});
            keys.push_back({s, "DeAccSpring", "20.0"});
            keys.push_back({s, "DeAccDamper", "12.0"});
        }
        keys.push_back({s, "FOV", f.fov});
        keys.push_back({s, "RotationTension", "4.0"});
    }
}

}  // namespace

std::vector<CameraKey> DemoCameraKeys() {
    std::vector<CameraKey> keys = {
        {"master", "JumpCamera", "2"},
        {"master", "AccelerationEnhancement", "1"},
        {"master", "SpeedEnhancement", "1"},
        {"master", "LookBackTarget", "1"},
    };
    // The chase views sit well behind and above the car and look a little over it, so the car
    // fills the lower middle of the view and the road runs on ahead of it to the horizon.
    AddFollow(keys, {"low", "7.0", "2.1", "-0.028", "71.5", true});
    AddFollow(keys, {"high", "8.5", "2.7", "-0.02", "71.5", true});
    // The bird view leaves out the four spring and damper keys.
    AddFollow(keys, {"bird", "17.0", "3.75", "1.009", "55.0", false});
    for (const char* suffix : {"", "-2plr", "-2ptb"}) {
        const std::string s = std::string("bumper") + suffix;
        keys.push_back({s, "FOV", "90.0"});
        keys.push_back({s, "ArmHeight", "0.38"});
        keys.push_back({s, "Pitch", "0.418"});
    }
    for (const CameraKey& k : std::vector<CameraKey>{{"matrix", "MatrixSpeed", "0.1"},
                                                      {"matrix", "MatrixFOV", "60.0"},
                                                      {"matrix", "MatrixArmVectorX", "4.5"},
                                                      {"matrix", "MatrixArmVectorY", "0.0"},
                                                      {"matrix", "MatrixArmVectorZ", "7.88"},
                                                      {"jump", "JumpThreshold", "16.0"},
                                                      {"jump", "JumpMinimumHold", "0.75"},
                                                      {"jump", "JumpMaximumHold", "2.75"}})
        keys.push_back(k);
    // Adds numbered keys such as JumpFOV1 to JumpFOV3 to the jump section begun above.
    for (int v = 1; v <= 3; ++v) {
        const std::string n = std::to_string(v);
        keys.push_back({"jump", "JumpClockSpeed" + n, "0.5"});
        keys.push_back({"jump", "JumpFOV" + n, "45.0"});
        keys.push_back({"jump", "JumpAmountLeadCar" + n, "5.0"});
        keys.push_back({"jump", "JumpCameraHeight" + n, "3.0"});
    }
    return keys;
}

// Sections and the keys within them keep the order of the list. Repeated keys are all kept, since
// only section names are compared, and an empty list gives no sections.
std::vector<IniSection> CamerasIni(const std::vector<CameraKey>& keys) {
    std::vector<IniSection> sections;
    for (const CameraKey& k : keys) {
        // Looked up afresh for each key, because push_back may move the sections and leave an
        // older pointer dangling. For the same reason a new section's address is taken only after
        // it is added.
        IniSection* section = nullptr;
        for (IniSection& s : sections)
            if (s.name == k.section) section = &s;
        if (!section) {
            sections.push_back({k.section, {}});
            section = &sections.back();
        }
        section->keys.emplace_back(k.key, k.value);
    }
    return sections;
}

bool WriteCamerasIni(const std::string& path, const std::vector<CameraKey>& keys, std::string* error) {
    return IniWriteFile(path, CamerasIni(keys), error);
}

}  // namespace datakit
