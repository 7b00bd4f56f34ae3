// One of a car's four wheels with its tyre: 0 left front, 1 right front, 2 right rear,
// 3 left rear. The vehicle simulation moves it; the car only initialises it.
#pragma once

#include <cstdint>

#include "source/game_objects/track/bworldsim.h"

class Car_tObj;
class CCarTireSpecs;
struct CCarBrakeSpecs;

// Tyre type codes of the tyre record.
enum { kTireBiasPly = 0, kTireLastTireType = 5 };

// Rolling resistance coefficient at a speed (m/s).
float PSimCar_RollingCoefficient(float speed);
// Rolling resistance into each rolling wheel's longitudinal force, from 2 m/s up.
void PSimCar_RollingResistance(Car_tObj* car);
// Spin, rolling radius, rotation, velocity, slip ratio and camber of every wheel.
void PSimCar_UpdateWheelSpin(Car_tObj* car);
// The ground speed of each wheel's contact patch along its heading.
void PSimCar_UpdateContactSpeeds(Car_tObj* car);
// The friction circle on every wheel.
void PSimCar_LimitGrip(Car_tObj* car);
// Each wheel's road friction from the surface under it and its tyre.
void PSimCar_UpdateSurfaceFriction(Car_tObj* car);

class CCarWheel {
public:
    CCarWheel();
    // Stores the owner, its handling and tyre records and the index, clears the rest; surface kind 1.
    void Init(const CCarTireSpecs* tireSpec, const CCarBrakeSpecs* brakeSpec, int index, Car_tObj* owner);

    // Back to rest under the body; asserts without an owner.
    void Reset();
    // The road-wheel angle from the steering value s (-1..1): the inner front wheel turns
    // tighter, rear wheels steer against the front at low speed and with it at speed.
    void UpdateSteering(float s);
    // The tyre's slip angle from the velocity of its contact point; 0 before the start.
    void UpdateSlipAngle();
    // The tyre's side force and aligning moment from its slip angle and load.
    void UpdateLateralForce();
    // The spin change that lets the tyre roll, as far as its grip allows; then the spin.
    void IntegrateSpin(Car_tObj* car);
    // A manual car's driven wheel spinning past the red line in its gear is braked back to it.
    void LimitRevs(Car_tObj* car);
    // How much of its grip a tyre keeps at its slip ratio.
    float GetSlipFactor() const;
    // The friction circle: the tyre forces scaled back inside the available grip.
    void LimitGrip();
    float GetSteerAngle() const { return m_steerAngle; }
    void SetSteerAngle(float angle) { m_steerAngle = angle; }
    float GetGroundOffset() const { return m_groundOffset; }
    float GetAlignMoment() const { return m_alignGroup[1]; }

    Car_tObj* GetOwner() const { return m_owner; }
    const CCarTireSpecs* GetTireSpecs() const { return m_tireSpec; }
    const CCarBrakeSpecs* GetBrakeSpecs() const { return m_brakeSpec; }
    int GetIndex() const { return m_index; }
    int GetNumber() const { return m_index; }
    bool IsIndex1Or2() const { return m_index == 1 || m_index == 2; }
    int getDriveSurfaceType() const { return m_driveSurfaceType; }
    float getTireForceX() const { return m_tireForce[0]; }
    float getTireForceY() const { return m_tireForce[1]; }
    float getTireForceZ() const { return m_tireForce[2]; }
    float getRoadSurfaceFrictionUs() const { return m_roadSurfaceFrictionUs; }
    float getRoadSurfaceFrictionUk() const { return m_roadSurfaceFrictionUk; }

    // What the tyre curves read: vertical load, slip angle, inclination, width factor.
    float GetLoad() const { return m_tireForce[1]; }
    float GetSlipAngle() const { return m_slipAngle; }
    float GetInclination() const { return m_camber; }
    float GetForceFactor() const { return m_widthFactor; }
    void SetLoad(float load) { m_tireForce[1] = load; }
    void SetSlipAngle(float angle) { m_slipAngle = angle; }
    void SetInclination(float angle) { m_camber = angle; }
    void SetForceFactor(float factor) { m_widthFactor = factor; }

    Car_tObj* m_owner;
    const CCarTireSpecs* m_tireSpec;
    const CCarBrakeSpecs* m_brakeSpec;
    int32_t m_index;
    float m_steerAngle;
    float m_slipAngle;
    float m_camber;
    float m_spare0;
    float m_slipRatio;
    int32_t m_counters[2];
    float m_contactSpeed;
    SimPos m_worldPos;
    int32_t m_driveSurfaceType;
    float m_roadSurfaceFrictionUs;
    float m_roadSurfaceFrictionUk;
    float m_velocity[3];
    float m_spin;
    float m_spinSpare[2];
    float m_spinAccel[3];
    float m_inertia[6];
    float m_driveShare;
    float m_driveTorque;
    float m_travelLimit;
    float m_radius;
    uint8_t m_steered;
    uint8_t m_driven;
    float m_tireWord;  // the first of the tyre record's two spare words, copied by the set-up
    float m_tireForce[3];
    float m_alignGroup[3];
    float m_groundOffset;
    uint8_t m_onGround;
    float m_suspDisplacement;
    float m_rotation;
    float m_widthFactor;
    float m_peakFriction;
    float m_hardpoint[3];
    int32_t m_tireType;
    void* m_skidTrail;
};
