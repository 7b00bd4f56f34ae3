#include "source/game_objects/car/carparticles.h"

#include "source/utilities/debug/calltrace.h"

void CarParticles_Update() { CallTrace_Note("CarParticles_Update"); }
