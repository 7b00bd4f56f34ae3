// A car's presentation: model, lights, damage model and driver figure.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/car/vehiclebehaviour.h"
#include "source/game_objects/car/vehiclehierachy.h"
#include "source/game_objects/car/vehiclelightglow.h"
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
    // The presentation as new: model state, lights and damage model.
    void Reset() { CallTrace_Note("Vehicle::Reset", m_vehicleId); }
    void InitDriver() {}
    void ReleaseDriver() {}
    // Turns the car's drawn wheels, no faster than the vehicle's wheel animation speed.
    void UpdateWheelAnimation();

    int GetKind() const { return m_kind; }
    // The siren flag of the car's control block.
    void SetSiren(bool on);

    // The normal bounds of the vehicle's table entry; the half extents are computed again too.
    void GetBounds(Vec3* minimum, Vec3* maximum);
    void GetHalfExtents(Vec3* halfExtents);
    int GetVehicleId() const { return m_vehicleId; }
    // The car's model in the cars pass, seen from the director's camera, its skeleton posed and
    // its light glows placed; nothing until the vehicle's art is loaded.
    void Render(Car_tObj* car, SSCameraDirector* director);
    // The light glows in the alpha pass, when the last render drew the car.
    void RenderGlows(SSCameraDirector* director);
    // The bone's world orientation (3x3) and translation from the last pose; false when the
    // skeleton lacks the bone.
    bool GetBoneTransform(int boneId, float* orientation, float* translate);
    // A damage point of the model by number, in the car's frame: position and 3x3 orientation;
    // false when the model lacks it. No model carries damage points yet.
    bool GetDamagePoint(int point, float* position, float* orientation) const;
    VehicleHierachy* GetSkeleton() { return &m_skeleton; }
    VehicleLightGlow* GetLightGlow() { return &m_lightGlow; }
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

    VehicleLightGlow m_lightGlow;
    float m_world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    VehicleModelPlatform m_model;
    VehicleBehaviour m_behaviour;
    VehicleHierachy m_skeleton;
    bool m_visible = false;
    VehicleDataResource m_data;
    void* m_skin = nullptr;
    int32_t m_skinType = 0;
    bool m_modelLoaded = false;
};
