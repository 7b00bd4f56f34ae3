// A car's presentation: model, lights, damage model and driver figure.
#pragma once

#include <cstdint>

#include "source/game_objects/car/vehiclemodelplatform.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/utilities/debug/calltrace.h"

struct NewtonContact;

class Car_tObj;
class SSCameraDirector;

class Vehicle {
public:
    enum { kKindSiren = 15 };  // the kind of a car with a siren

    // Made by the vehicle manager for a vehicle id and a skin type, torn down by it.
    void Init(int vehicleId, int skinType);
    void DeInit();
    void LevelReset() {}
    void InitDriver() {}
    void ReleaseDriver() {}
    void UpdateWheelAnimation() {}

    int GetKind() const { return m_kind; }
    // The siren flag of the car's control block.
    void SetSiren(bool on);

    // The car asks for the model's bounds before it sizes its body.
    void SetBoundsWanted(bool wanted) { m_boundsWanted = wanted; }
    bool IsBoundsWanted() const { return m_boundsWanted; }
    const float* GetBoundsMin() const { return m_boundsMin; }
    const float* GetBoundsMax() const { return m_boundsMax; }
    int GetVehicleId() const { return m_vehicleId; }
    // The car's model in the cars pass, seen from the director's camera; nothing until the
    // vehicle's art is loaded.
    void Render(Car_tObj* car, SSCameraDirector* director);
    VehicleModelPlatform* GetModel() { return &m_model; }
    // A collision pass's record of the car's body.
    void OnImpact(const NewtonContact&) { CallTrace_Note("Vehicle::OnImpact", m_vehicleId); }

    bool m_boundsWanted = false;
    float m_boundsMin[3] = {};
    float m_boundsMax[3] = {};
    int32_t m_vehicleId = -1;
    int32_t m_kind = 0;
    Car_tObj* m_car = nullptr;

private:
    // The model from the vehicle's art, when its folder has it.
    void LoadModel(int vehicleId, int skinType);
    void ReleaseModel();

    VehicleModelPlatform m_model;
    VehicleDataResource m_data;
    void* m_skin = nullptr;
    int32_t m_skinType = 0;
    bool m_modelLoaded = false;
};
