// A car's presentation: model, lights, damage model and driver figure.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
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

    // The normal bounds of the vehicle's table entry; the half extents are computed again too.
    void GetBounds(Vec3* minimum, Vec3* maximum);
    void GetHalfExtents(Vec3* halfExtents);
    int GetVehicleId() const { return m_vehicleId; }
    // The car's model in the cars pass, seen from the director's camera; nothing until the
    // vehicle's art is loaded.
    void Render(Car_tObj* car, SSCameraDirector* director);
    VehicleModelPlatform* GetModel() { return &m_model; }
    // A collision pass's record of the car's body.
    void OnImpact(const NewtonContact&) { CallTrace_Note("Vehicle::OnImpact", m_vehicleId); }

    Vec3 m_boundsMin, m_boundsMax;            // the normal bounds
    Vec3 m_addonBoundsMin, m_addonBoundsMax;  // with the add-ons shown
    Vec3 m_halfExtents;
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
