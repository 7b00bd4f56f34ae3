// The PC input devices: keyboard, mouse, joysticks and wheels.
#pragma once

#include <cstdint>

#include "port/cabinet/qxminputraw.h"

// Refreshes the keyboard buffer and every connected device; before each simulation step.
void PCDevice_Poll();
// Neutral force feedback (no forces, centring on) when force feedback is enabled.
void PCDevice_ResetForceFeedback();
// The axis and button faults of the cabinet's state block, as a fault word (0 none).
uint32_t PCDevice_CheckCabinetFaults(const QXMINPUTRAWSTATE* state);
