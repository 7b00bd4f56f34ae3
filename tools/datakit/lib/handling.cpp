/*
 * Holds a car's settings as ordered sections of key and value strings, turns them into ini text
 * and writes that text under several file names. DemoHandling fills a description through Set; a
 * caller may adjust it with Set or Remove before WriteCarHandling stores it. The camera arm fields
 * stay out of the section text and go to a file of their own. Where several files are written, the
 * first failure ends the work and leaves the earlier files in place.
 */
#include "tools/datakit/lib/handling.h"

#include <cstdio>

#include "tools/datakit/lib/io.h"

namespace datakit {

// Names must match exactly, case included. An existing key keeps its line: setting Mass in basic
// to 900 after DemoHandling replaces 1400 where it stands. A new key goes to the end of its
// section and a new section to the end of the file.
void HandlingDescription::Set(const std::string& section, const std::string& key, const std::string& value) {
    for (HandlingSection& s : sections) {
        if (s.name != section) continue;
        for (auto& kv : s.keys)
            if (kv.first == key) {
                kv.second = value;
                return;
            }
        s.keys.emplace_back(key, value);
        // Without this return the code after the loop would add a second section of the same name.
        return;
    }
    sections.push_back({section, {{key, value}}});
}

// Drops each entry with the key from each section of that name; a missing name changes nothing.
// Stepping i back after an erase makes the loop look at the entry that slid into the gap; at index
// 0 it wraps and the increment brings it back to 0. A section left without keys still writes its
// header.
void HandlingDescription::Remove(const std::string& section, const std::string& key) {
    for (HandlingSection& s : sections)
        if (s.name == section)
            for (size_t i = 0; i < s.keys.size(); ++i)
                if (s.keys[i].first == key) s.keys.erase(s.keys.begin() + i--);
}

// Names and values are written as they stand, without quoting, so a line break in one would split
// its line.
std::string HandlingDescription::Text() const {
    std::string text;
    for (const HandlingSection& s : sections) {
        text += "[" + s.name + "]\r\n";
        for (const auto& kv : s.keys) text += kv.first + "=" + kv.second + "\r\n";
    }
    return text;
}

HandlingDescription DemoHandling() {
    HandlingDescription d;
    auto set = [&d](const std::string& section, const std::string& key, const std::string& value) { d.Set(section, key, value); };
    // The drive is at the rear: FrontDriveRatio is 0, only driveWheels_2 and driveWheels_3 are 1,
    // and the rearend section below sets FrontFinalGearRatio to 0.
    const char* basic[][2] = {
        {"AISpeedFactor", "0.9"},         {"AeroDragCoefficient", "0.32"},  {"AeroFrontDownforceCoefficient", "0.05"},
        {"AeroRearDownforceCoefficient", "0.08"}, {"BodyLiftCoefficient", "0.1"}, {"UnderBodyDragCoefficient", "1.2"},
        {"Mass", "1400"},                 {"WheelBase", "2.6"},             {"FrontTrackWidth", "1.5"},
        {"RearTrackWidth", "1.52"},       {"VehicleHeight", "1.3"},         {"HeightOfGravity", "0.5"},
        {"FrontGripBias", "0.55"},        {"BodyShape", "2"},               {"SpeedGovernor", "80"},
        {"FrontDriveRatio", "0"},         {"driveWheels_0", "0"},           {"driveWheels_1", "0"},
        {"driveWheels_2", "1"},           {"driveWheels_3", "1"},           {"TurningCircleRadius", "5.5"},
        {"TurninRamp", "64"},             {"TurnoutRamp", "96"},            {"BaseDampingVelocity", "9"},
        {"RangeDampingVelocity", "22"},   {"DampingLimit", "0.9"},          {"YawInertiaFactor", "1.1"},
        {"FrontRollStiffness", "30000"},  {"RearRollStiffness", "25000"},   {"AntiDive", "0.2"},
        {"AntiSquat", "0.3"},             {"FrontAntiRoll", "0.4"},         {"RearAntiRoll", "0.35"},
        {"Damper", "0.3"},                {"TravelFront", "0.15"},          {"TravelRear", "0.16"},
        {"RearSlideFactor", "0.8"},
    };
    for (auto& kv : basic) set("basic", kv[0], kv[1]);
    set("engineblock", "MinRPM", "800");
    set("engineblock", "RedLine", "6500");
    set("engineblock", "WarningLine", "6000");
    const int torque[25] = {120, 160, 200, 240, 270, 300, 320, 335, 345, 350, 350, 345, 335,
                            320, 300, 260, 200, 140, 80, 40, 20, 10, 5, 2, 1};
    // The keys run from torqueCurve_0=120 to torqueCurve_24=1, with the peak of 350 at 9 and 10.
    for (int i = 0; i < 25; ++i) set("engineblock", "torqueCurve_" + std::to_string(i), std::to_string(torque[i]));
    set("engineblock", "FlyWheelInertiaFactor", "1.0");
    set("engineblock", "dbAudio_1", "V8A");
    set("transmission", "NumberOfGears", "7");
    set("transmission", "GearShiftDelay", "10");
    // Reverse, neutral, five forward gears and a closing zero. NumberOfGears counts the first
    // seven, so GearRatios_2=3.4 is first gear and GearRatios_6=0.9 is fifth.
    const char* ratios[] = {"-3.2", "0", "3.4", "2.1", "1.5", "1.15", "0.9", "0"};
    for (int i = 0; i < 8; ++i) set("transmission", "GearRatios_" + std::to_string(i), ratios[i]);
    for (int i = 0; i < 8; ++i) set("transmission", "GearEfficiency_" + std::to_string(i), "0.95");
    set("transmission", "TorqueConverterRatio", "1.8");
    set("transmission", "TorqueConverterMaxRPM", "2500");
    set("transmission", "GearShiftPointCoefficient", "0.95");
    set("rearend", "FinalGearRatio", "3.5");
    set("rearend", "FrontFinalGearRatio", "0");
    // The first letter of the side picks the values that differ: brake_front gets attach 10 and
    // diameter 300, brake_rear 11 and 280.
    for (const char* side : {"front", "rear"}) {
        const std::string brake = std::string("brake_") + side;
        set(brake.c_str(), "attach", side[0] == 'f' ? "10" : "11");
        set(brake.c_str(), "BrakeMaterialType", "1");
        set(brake.c_str(), "BrakeDiameter", side[0] == 'f' ? "300" : "280");
        set(brake.c_str(), "ABS", "1");
    }
    // A loop of its own keeps both brake sections ahead of the tire sections, since sections are
    // written in the order they are first set.
    for (const char* side : {"front", "rear"}) {
        const std::string tire = std::string("tire_") + side;
        set(tire.c_str(), "SectionWidth", side[0] == 'f' ? "225" : "245");
        set(tire.c_str(), "attach", side[0] == 'f' ? "10" : "11");
        set(tire.c_str(), "RollingResistanceFactor", "1.0");
        set(tire.c_str(), "PeakFriction", "1.2");
        set(tire.c_str(), "AspectRatio", "45");
        set(tire.c_str(), "WheelDiameter", "17");
        set(tire.c_str(), "ForceScale", "1.0");
        set(tire.c_str(), "SlipAngleScale", "1.0");
        set(tire.c_str(), "AligningMomentScale", "1.0");
        set(tire.c_str(), "TypeCode", "2");
        set(tire.c_str(), "SlipRatio", "1.0");
        set(tire.c_str(), "MaxRenderTravelUp", "0.07");
        set(tire.c_str(), "MaxRenderTravelDown", "-0.15");
        set(tire.c_str(), "TractionCoefft", "0.45");
    }
    set("horn", "dbAudio", "HRN1");
    // The car's sounds: the demo engine of car.ini and the demo horn of hornz.ini.
    set("audio", "enginetype", "0");
    set("audio", "horntype", "1");
    return d;
}

bool WriteHandlingFile(const std::string& path, const HandlingDescription& d, std::string* error) {
    const std::string text = d.Text();
    return WriteFile(path, text.data(), text.size(), error);
}

bool WriteCarHandling(const std::string& carsFolder, const std::string& car, const HandlingDescription& d,
                      std::string* error) {
    // All six handling files carry identical text, so role and difficulty make no difference until
    // a caller rewrites one with WriteHandlingFile.
    for (const char* name : {"car_tz.ini", "car_cop.ini", "carracer.ini"})
        if (!WriteHandlingFile(carsFolder + "/" + car + "/" + name, d, error)) return false;
    const std::string handling = carsFolder + "/handling/" + car + "/";
    for (const char* name : {"careasy.ini", "carmedium.ini", "carhard.ini"})
        if (!WriteHandlingFile(handling + name, d, error)) return false;
    char cameras[128];
    // %g drops trailing zeros, so the default arm gives ArmLength=7 and ArmHeight=2.1.
    std::snprintf(cameras, sizeof(cameras), "[low]\r\nArmLength=%g\r\nArmHeight=%g\r\n", d.armLength, d.armHeight);
    return WriteFile(handling + "cameras.ini", cameras, std::strlen(cameras), error);
}

bool WriteTuningFiles(const std::string& folder, float torqueBoost, int automaticDelay, int manualDelay,
                      float brakeReduction, std::string* error) {
    char text[64];
    std::snprintf(text, sizeof(text), "%g\n", torqueBoost);
    if (!WriteFile(folder + "/tzboost.txt", text, std::strlen(text), error)) return false;
    // The buffer can be reused because WriteFile has finished with the previous text when it
    // returns. The automatic delay comes first on the line.
    std::snprintf(text, sizeof(text), "%d %d\n", automaticDelay, manualDelay);
    if (!WriteFile(folder + "/cars/trannyspeed.txt", text, std::strlen(text), error)) return false;
    std::snprintf(text, sizeof(text), "%g\n", brakeReduction);
    return WriteFile(folder + "/brakereduction.txt", text, std::strlen(text), error);
}

}  // namespace datakit
