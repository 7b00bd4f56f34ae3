#include "source/game_objects/track/compartment.h"

// No compartments exist yet.
void Compartment_ResetForFrontEnd() {}
