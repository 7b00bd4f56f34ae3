// "Cameras.ini" of the cars folder: the race cameras' tuning. Sections master, low, high, bird
// and bumper (each of the last four also with "-2plr" and "-2ptb" for the split-screen
// layouts), matrix and jump.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

struct CameraKey {
    std::string section, key, value;
};

// Every section and key with the game's own defaults.
std::vector<CameraKey> DemoCameraKeys();
// The keys grouped into sections in the order they first appear: any subset makes a file.
std::vector<IniSection> CamerasIni(const std::vector<CameraKey>& keys);
bool WriteCamerasIni(const std::string& path, const std::vector<CameraKey>& keys, std::string* error);

}  // namespace datakit
