#include "source/game_objects/common/newton.h"

// The pool does not exist yet.
void Newton_ResetPool() {}
