// The car step: one car's handling physics advanced by one vehicle step, from its controls,
// wheels, loads, engine, suspension, aerodynamics and brakes to its rigid body's velocities.
#pragma once

#include <cstdint>

struct Newton;
class Car_tObj;

// The world's gravity (m/s²) and its inverse.
extern const float gPSimGravity;
extern const float gPSimInvGravity;

// Event flag halves of the car's event word, cleared after the audio code has read them.
enum : uint32_t { kCarEventLowFlags = 0x7F, kCarEventHighFlags = 0xF80, kCarEventWheelReset = 0x800 };

// The full step; the AI driver's tick sets the car's dt and step rate first.
void PSimCar_Update(Car_tObj* car);
// A remote network car: its wheels turn and steer with the body's motion, without forces.
void PSimCar_UpdateNetCar(Car_tObj* car);
void PSimCar_Reset(Car_tObj* car);
void PSimCar_ResetWheels(Car_tObj* car);

// The wheel loads: the static split over the wheels on the ground, the transfer from the previous
// step's acceleration, and the transfer from the sprung body's roll and pitch.
void PSimCar_DistributeLoad(Car_tObj* car);
void PSimCar_TransferLoad(Car_tObj* car);
void PSimCar_SprungLoadTransfer(Car_tObj* car);

// The stages of the step, in the order it runs them.
void PSimCar_UpdateWheelContact(Car_tObj* car);
void PSimCar_UpdateGrounded(Car_tObj* car);
void PSimCar_SettleLowSpeed(Car_tObj* car);
void PSimCar_RotateWheelForces(Car_tObj* car);
void PSimCar_UpdateTorques(Car_tObj* car);
void PSimCar_AccelToWorld(Car_tObj* car);
void PSimCar_IntegrateLinear(Car_tObj* car);
void PSimCar_IntegrateAngular(Car_tObj* car);
void PSimCar_DampLateral(Car_tObj* car);

// √(x² + z²), negative when z < 0.
float PSimCar_SignedSpeed(float x, float z);
// The surface type 0..22 under the body.
int PSimCar_BodySurfaceType(const Newton* body);
// out = v turned by the row-major 3x3 matrix (v as a row); out may be v.
void PSimCar_RotateVector(const float* v, const float* matrix, float* out);
// With flag 0, the gear-change sound.
void PSimCar_PlayShiftSound(int flag);
void PSimCar_ClearEventFlags(Car_tObj* car);
void PSimCar_ClearLowEventFlags(Car_tObj* car);
void PSimCar_ClearHighEventFlags(Car_tObj* car);
