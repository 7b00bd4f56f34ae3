// The brakes of a car.
#pragma once

// The brake torque of a disc of the given diameter (m) and material type at the pedal amount
// (0..1); brake slot 1 gives 2 % less.
float PSimBrake_Torque(float diameter, int material, int slot, float amount);
