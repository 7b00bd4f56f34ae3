#include "source/sim/simulation/simulation.h"

bool gSimRandomOkay = false;

// The clock, the registry and the generator do not exist yet.
void SimClock_StartTask() {}
void Sim_ClearRegistry() {}
void Sim_SeedRandom(uint32_t) {}
