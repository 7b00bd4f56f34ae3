/*
 * Turns the optional tuning values into two INI sections and writes them; unset values yield no
 * key.
 */
#include "tools/datakit/lib/caradjust.h"

#include <cstdio>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

namespace {

void Key(IniSection* section, const char* key, const std::optional<float>& value) {
    if (!value) return;
    char text[32];
    // %g drops trailing zeros and keeps six significant digits: 25.0 becomes "25" and 0.1234567
    // becomes "0.123457".
    std::snprintf(text, sizeof(text), "%g", double(*value));
    section->keys.push_back({key, text});
}

std::vector<IniSection> CarAdjustSections(const CarAdjust& adjust) {
    IniSection friction{"FRICTION", {}};
    Key(&friction, "FrictionZMAdjust", adjust.frictionZMAdjust);
    Key(&friction, "FrictionFactor", adjust.frictionFactor);
    IniSection wheel{"FFWHEEL", {}};
    Key(&wheel, "FFGainAdjust", adjust.ffGainAdjust);
    Key(&wheel, "FFMinGainAdjust", adjust.ffMinGainAdjust);
    Key(&wheel, "FFSlipAdjust", adjust.ffSlipAdjust);
    Key(&wheel, "FFTireForceAdjust", adjust.ffTireForceAdjust);
    // Both sections are returned even when all their values are unset, then with no keys.
    return {friction, wheel};
}

}  // namespace

bool WriteCarAdjust(const std::string& path, const CarAdjust& adjust, std::string* error) {
    return IniWriteFile(path, CarAdjustSections(adjust), error);
}

}  // namespace datakit
