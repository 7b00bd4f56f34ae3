// Checks of the vehicle simulation.
#pragma once

struct Newton;

// Prints an "ASSERTCAR" report naming file and line when the body's orientation, velocities or
// position hold an invalid number; true when all are finite.
bool PSIM_CheckNewton(const Newton* body, const char* file, int line);

class Car_tObj;

// Back to rest: the vehicle simulation's state of the car, its wheels, its engine.
void PSimCar_Reset(Car_tObj* car);
void PSimCar_ResetWheels(Car_tObj* car);
void PSimEngine_Reset(Car_tObj* car);

// The gear a shift request selects (0 reverse, 1 neutral, 2 first ...), within the car's gears.
int Engine_GearForShiftUp(Car_tObj* car);
int Engine_GearForShiftDown(Car_tObj* car);
// The gear of a direct selection n (0 reverse, 1 neutral, 2..7 first to sixth).
int Engine_GearForSelection(Car_tObj* car, int n);
