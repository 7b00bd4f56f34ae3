#include "source/game_objects/track/compartment.h"

// Nothing is kept of a compartment yet.
PersistCompartment::PersistCompartment() {}
PersistCompartment::~PersistCompartment() {}

// No compartments exist yet.
void Compartment_ResetForFrontEnd() {}
