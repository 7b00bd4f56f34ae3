// The vehicle manager: the car types and their data.
#pragma once

#include "source/game_objects/car/vehicleid.h"
#include "source/utilities/system_init/gamesystem.h"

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
    // The table of every vehicle the game knows.
    VehicleId* GetVehicleIdTable() { return &m_vehicleId; }

private:
    bool m_frontEndActive = false;
    VehicleId m_vehicleId;
};
