// "spamquant.ini" of the save-data folder: one section per car-state quantiser ("positionX",
// "orientQuatW", ...) with "min" and "max" (numbers) and "bits" (an integer).
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

struct SpamQuantSection {
    std::string name;
    // Texts as written; an empty one leaves its key out.
    std::string min, max, bits;
};

std::vector<IniSection> SpamQuantIni(const std::vector<SpamQuantSection>& sections);

}  // namespace datakit
