// The PC input devices: keyboard, mouse, joysticks and wheels.
#pragma once

// Refreshes the keyboard buffer and every connected device; before each simulation step.
void PCDevice_Poll();
// Neutral force feedback (no forces, centring on) when force feedback is enabled.
void PCDevice_ResetForceFeedback();
