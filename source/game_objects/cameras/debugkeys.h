// The cameras' keyboard test: the keys the debug cameras and the arrow-key helpers read.
#pragma once

#include "source/utilities/input/pcdevice.h"

namespace DebugKeys {
// True while the keyboard state of the key (an input-device scan code 0-255) is down. Inline:
// the physics' checks ask for their keys many times a step.
inline bool IsKeyDown(int key) { return PCDevice_IsKeyDown(key) > 0; }
}  // namespace DebugKeys
