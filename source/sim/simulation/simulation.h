// The simulation: its clock, its registry of event objects and its random generator.
#pragma once

#include <cstdint>

// True only during a step and during a level reset: random numbers may be drawn only then.
extern bool gSimRandomOkay;

// Registers the simulation clock's task with the platform timer.
void SimClock_StartTask();
// Empties the registry of event objects.
void Sim_ClearRegistry();
// Restarts the simulation's generator from the seed.
void Sim_SeedRandom(uint32_t seed);
