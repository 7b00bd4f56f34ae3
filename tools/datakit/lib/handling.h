// The handling files of one car: the ini text of its sections (basic, engineblock, transmission,
// rearend, brake_front, brake_rear, tire_front, tire_rear, horn), written under every name the
// game chooses by role and difficulty, beside the car's cameras.ini and the global tuning files.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace datakit {

struct HandlingSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // in writing order
};

struct HandlingDescription {
    std::vector<HandlingSection> sections;
    float armLength = 7.0f;  // cameras.ini [low]: as the low chase camera of Cameras.ini
    float armHeight = 2.1f;

    // Sets a key's value, adding the section or key when missing.
    void Set(const std::string& section, const std::string& key, const std::string& value);
    // Leaves a key out of the file.
    void Remove(const std::string& section, const std::string& key);
    std::string Text() const;
};

// A drivable rear-driven car of five forward gears on radial tyres.
HandlingDescription DemoHandling();

// "<cars>\<car>\car_tz.ini", car_cop.ini, carracer.ini and "<cars>\handling\<car>\careasy.ini",
// carmedium.ini, carhard.ini with cameras.ini; cars is a host folder.
bool WriteCarHandling(const std::string& carsFolder, const std::string& car, const HandlingDescription& d,
                      std::string* error);
bool WriteHandlingFile(const std::string& path, const HandlingDescription& d, std::string* error);

// tzboost.txt, cars\trannyspeed.txt and brakereduction.txt in a working folder.
bool WriteTuningFiles(const std::string& folder, float torqueBoost, int automaticDelay, int manualDelay,
                      float brakeReduction, std::string* error);

}  // namespace datakit
