// The brakes: the pedal, the handbrake and the hold rules as longitudinal tyre forces, and the
// spin corrections that keep a wheel rolling (anti-lock) or lock it.
#pragma once

#include <cstdint>

class Car_tObj;
class CCarWheel;

// Whether the handbrake of the car being braked is pulled.
extern uint8_t gPSimHandbrake;

void PSimBrake_Update(Car_tObj* car);
// amount 0..1; without absAllowed the wheel locks unless it is nearly stopped.
void PSimBrake_ApplyWheel(CCarWheel* wheel, float amount, bool absAllowed);
// 0..1, rising over three steps while the handbrake is held; advances the ramp.
float PSimBrake_HandbrakeAmount(Car_tObj* car);
// A driven wheel turning against the engaged gear: held with full brake.
bool PSimBrake_IsRollingBack(const CCarWheel* wheel);
// N.m for a disc of the diameter (m), at the pedal amount.
float PSimBrake_Torque(float diameter, int material, int slot, float amount);
// The longitudinal force the tyre can still take beside its side force.
float PSimBrake_TractionLimit(const CCarWheel* wheel);
// The share of the brake force that acts along the car.
float PSimBrake_ForceFactor(bool front, bool smooth, float steerAngle);
