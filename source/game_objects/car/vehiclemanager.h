// The vehicle manager: the vehicle table, the shared car art and the list of drawn cars, with the
// car detail settings that the models, the vehicles and the front end read.
#pragma once

#include <cstdint>

#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehicleresource.h"
#include "source/utilities/system_init/gamesystem.h"

class Vehicle;

class VehicleManager : public GameSystem {
public:
    enum { kMaxVehicles = 16, kCarDetailLevels = 5, kSkinTypeNum = 17 };

    ~VehicleManager() override;

    // Reads the vehicle table.
    void SystemInit() override { m_vehicleId.Init(); }
    void SystemDeInit() override { m_resource.ReleaseAll(); }
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void FrontEndInit() override;
    void FrontEndDeInit() override;
    void PostInit() override {}

    // A vehicle in the first free slot of the list, or null when there is no list or the list
    // is full (the car is then simulated without being drawn).
    Vehicle* CreateVehicle(int vehicleId, int skinType);
    void DestroyVehicle(Vehicle* vehicle);
    // The live vehicle of the lowest slot with this vehicle id, or null.
    Vehicle* FindVehicle(int vehicleId);
    // The network game rebuilds its cars: every vehicle and per-vehicle art goes, the shared
    // shapes stay.
    void ResetVehicleList();
    // The arrest sequence takes the drivers away and gives them back.
    void InitDrivers();
    void ReleaseDrivers();
    // Once per rendered frame.
    void UpdateWheelAnimations();

    // The car detail level's row of settings: row 3 in the front end, else the player's choice.
    void ApplyDetailSettings();

    float GetScalabilityValue() const { return m_scalabilityValue; }
    // The scalability the cars are drawn with; the showroom's reflection sets it before it draws.
    float GetDrawScalability() const { return m_drawScalability; }
    void SetDrawScalability(float value) { m_drawScalability = value; }
    int GetScalabilityLevel() const { return m_scalabilityLevel; }
    // 1: the static environment map, 2: the dynamic reflection, 0: neither.
    int GetEnvMapMode() const { return m_envMapMode; }
    // 1: the deformable model with its damage, else the rigid model.
    int GetModelKind() const { return m_modelKind; }
    int GetComputationIndex() const { return m_computationIndex; }
    // 1: the front end shows a mirrored copy of its car beneath it.
    int GetShowroomReflection() const { return m_showroomReflection; }
    float GetLODCap() const { return m_lodCap; }
    void SetLODCap(float cap) { m_lodCap = cap; }
    // On for front-end runs, off for races.
    bool IsSimpleModelMode() const { return m_simpleModelMode; }
    void SetSimpleModelMode(bool on) { m_simpleModelMode = on; }
    // Off while the reflection draws the cars: the camera's own car is left out then.
    bool IsRenderingCameraCar() const { return m_renderCameraCar; }
    void SetRenderCameraCar(bool on) { m_renderCameraCar = on; }

    int GetVehicleCount() const { return m_vehicleCount; }
    // The list's slot, or null when there is no list.
    Vehicle* GetVehicle(int slot);
    // The table of every vehicle the game knows.
    VehicleId* GetVehicleIdTable() { return &m_vehicleId; }
    VehicleResource* GetResource() { return &m_resource; }

private:
    void PrepareShared();
    void AllocateList();
    // Every live vehicle torn down, the list freed.
    void FreeList();
    void ReleaseShared();
    void ForEachLive(void (Vehicle::*operation)());

    VehicleId m_vehicleId;
    VehicleResource m_resource;
    Vehicle* m_vehicleList = nullptr;
    // Which slots hold a live vehicle: creates fill the first free one, so a vehicle destroyed
    // out of order never has its slot reused while another is live in it.
    bool m_slotLive[kMaxVehicles] = {};
    int32_t m_envMapMode = 2;
    int32_t m_modelKind = 1;
    int32_t m_scalabilityLevel = 2;
    int32_t m_computationIndex = 0;
    int32_t m_showroomReflection = 1;
    bool m_simpleModelMode = true;
    bool m_renderCameraCar = true;
    int32_t m_vehicleCount = 0;
    float m_lodCap = 100.0f;
    float m_scalabilityValue = 100.0f;
    float m_drawScalability = 100.0f;
};

// The game's vehicle manager is in its simple-model mode (the front end's); false without one.
bool IsSimpleModelMode();
