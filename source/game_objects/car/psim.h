// The vehicle simulation's reset of a car and its wheels.
#pragma once

class Car_tObj;

// Back to rest: the vehicle simulation's state of the car and its wheels.
void PSimCar_Reset(Car_tObj* car);
void PSimCar_ResetWheels(Car_tObj* car);
