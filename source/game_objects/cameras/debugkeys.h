// The cameras' keyboard test: the keys the debug cameras and the arrow-key helpers read.
#pragma once

namespace DebugKeys {
// True while the keyboard state of the key (an input-device scan code 0-255) is down.
bool IsKeyDown(int key);
}  // namespace DebugKeys
