// The PC input devices: keyboard, mouse, joysticks and wheels.
#pragma once

#include <cstdint>

#include "source/utilities/input/controlbinding.h"

// Refreshes the keyboard buffer and every connected device; before each simulation step.
void PCDevice_Poll();
// Neutral force feedback (no forces, centring on) when force feedback is enabled.
void PCDevice_ResetForceFeedback();

// The keyboard state as the last poll left it (non-zero while down). Until the keyboard device
// is read, only scripts and tests press keys.
int PCDevice_IsKeyDown(int scanCode);
// After a poll: any key down, or any mouse button pressed.
bool PCDevice_AnyInputDown();
void PCDevice_SetKeyState(int scanCode, bool down);

// A binding's value 0..255 by its kind; an axis sets the analog flag, the others clear it.
int PCDevice_ReadBinding(ControlBinding binding, uint8_t* analog);
