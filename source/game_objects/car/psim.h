// Checks of the vehicle simulation.
#pragma once

struct Newton;

// Prints an "ASSERTCAR" report naming file and line when the body's orientation, velocities or
// position hold an invalid number; true when all are finite.
bool PSIM_CheckNewton(const Newton* body, const char* file, int line);
