#include "source/game_objects/cameras/debugkeys.h"

#include "source/utilities/input/pcdevice.h"

// The keyboard state the last device poll left.
bool DebugKeys::IsKeyDown(int key) { return PCDevice_IsKeyDown(key) > 0; }
