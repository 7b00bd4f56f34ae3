// The control step of a car: what the physics makes of its driver's controls.
#pragma once

class Car_tObj;

// Small helpers of the simulation; on a tie Math_Min and Math_Max give the second argument.
inline int Math_ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Math_MinInt(int a, int b) { return a < b ? a : b; }
inline float Math_Min(float a, float b) { return a < b ? a : b; }
inline float Math_Max(float a, float b) { return a > b ? a : b; }
inline float Math_Fabs(float v) { return v < 0.0f ? -v : v; }
// The lower bound is tested first, so a not-a-number passes through.
inline float Math_Clamp(float v, float lo, float hi) { return v < lo ? lo : (v <= hi ? v : hi); }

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
