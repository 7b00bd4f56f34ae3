#include "source/game_objects/cameras/debugkeys.h"

#include "source/utilities/input/inputmediator.h"

// The keyboard state the input system's last poll left; no network focus blocking yet.
bool DebugKeys::IsKeyDown(int key) { return CInputMediator::IsKeyDown(key, false); }
