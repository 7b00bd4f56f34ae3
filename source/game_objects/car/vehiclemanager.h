// The vehicle manager: the car types and their data.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class VehicleManager : public GameSystem {
public:
    void SystemInit() override {}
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

private:
    bool m_frontEndActive = false;
    bool m_simpleModelMode = false;
};
