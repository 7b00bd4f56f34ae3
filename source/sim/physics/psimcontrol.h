// The control step of a car: what the physics makes of its driver's controls.
#pragma once

#include "source/utilities/math/mathkrv.h"

class Car_tObj;

// Pedal ramps, steering clamp, gear request, the hold before the start, throttle and brake floats.
void PSimControl_Update(Car_tObj* car);
// Humans get ramped pedals, computer drivers the raw values at once.
void PSimControl_FilterPedals(Car_tObj* car);
void PSimControl_FilterSteering(Car_tObj* car);
void PSimControl_HoldBeforeStart(Car_tObj* car);
// The brake float 0..1 from the filtered brake byte.
float PSimControl_BrakeCurve(Car_tObj* car);
// The steering output -1..1: the input at low speed, its signed square at speed.
float PSimControl_SteeringOutput(Car_tObj* car);
