// The vehicle manager: the car types and their data.
#pragma once

#include "source/game_objects/car/vehicleid.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Vehicle;

class VehicleManager : public GameSystem {
public:
    // Reads the vehicle table.
    void SystemInit() override { m_vehicleId.Init(); }
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Set while the front end runs.
    void SetFrontEndActive(bool active) { m_frontEndActive = active; }
    bool IsFrontEndActive() const { return m_frontEndActive; }
    // No graphics or a dedicated server: the cars are simulated without their models.
    bool IsSimpleModelMode() const { return m_simpleModelMode; }
    void SetSimpleModelMode(bool on) { m_simpleModelMode = on; }
    // The presentation of a car; none until the models can be built.
    Vehicle* CreateVehicle(int vehicleId, int skin) {
        CallTrace_Note("VehicleManager::CreateVehicle", vehicleId * 100 + skin);
        return nullptr;
    }
    // Per frame, before the views are drawn.
    void PrepareDraw() { CallTrace_Note("VehicleManager::PrepareDraw"); }
    void SetCarLodDistance(float distance) { m_carLodDistance = distance; }
    float GetCarLodDistance() const { return m_carLodDistance; }
    // The player's detail setting for the cars' level of detail.
    float GetScalabilityValue() const { return m_scalability; }
    // 2: the cars reflect their surroundings as they move.
    int GetReflectionLevel() const { return m_reflectionLevel; }
    void SetReflectionLevel(int level) { m_reflectionLevel = level; }
    // The table of every vehicle the game knows.
    VehicleId* GetVehicleIdTable() { return &m_vehicleId; }

private:
    bool m_frontEndActive = false;
    bool m_simpleModelMode = false;
    float m_carLodDistance = 0.0f;
    float m_scalability = 1.0f;
    int m_reflectionLevel = 0;
    VehicleId m_vehicleId;
};
