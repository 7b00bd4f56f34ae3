// "CarAdjust.ini" of the cars folder: the global car tuning. [FRICTION] scales the torque curves
// (FrictionZMAdjust) and the surface grips (FrictionFactor); [FFWHEEL] tunes the wheel's forces.
#pragma once

#include <optional>
#include <string>

namespace datakit {

struct CarAdjust {
    // A key left empty is left out of the file.
    std::optional<float> frictionZMAdjust = 1.0f;
    std::optional<float> frictionFactor = 1.0f;
    std::optional<float> ffGainAdjust = 25.0f;
    std::optional<float> ffMinGainAdjust = 5.0f;
    std::optional<float> ffSlipAdjust = 20.0f;
    std::optional<float> ffTireForceAdjust = 1.0f;
};

bool WriteCarAdjust(const std::string& path, const CarAdjust& adjust, std::string* error);

}  // namespace datakit
