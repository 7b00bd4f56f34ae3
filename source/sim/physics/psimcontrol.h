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

// For now only the gear request: the automatic logic, then engaging the request.
void PSimControl_Update(Car_tObj* car);
