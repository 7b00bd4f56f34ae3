// A driver's profile: what the player chose and keeps between runs.
#pragma once

#include "source/utilities/input/controlbinding.h"

// The player's bindings, one per control id.
struct ControllerSettings {
    enum { kNumControls = 27 };
    ControlBinding mBindings[kNumControls];
};

class DriverProfile {
public:
    ControllerSettings* GetControllerSettings() { return &mControllerSettings; }

private:
    ControllerSettings mControllerSettings;
};
