// The vehicle simulation's reset of a car and its wheels, and its steps.
#pragma once

class Car_tObj;

// Back to rest: the vehicle simulation's state of the car and its wheels.
void PSimCar_Reset(Car_tObj* car);
void PSimCar_ResetWheels(Car_tObj* car);
// The full step; the AI driver's tick sets the car's step time and rate first.
void PSimCar_Update(Car_tObj* car);
// A remote network car: its wheels follow the body's motion, without forces.
void PSimCar_UpdateNetCar(Car_tObj* car);
