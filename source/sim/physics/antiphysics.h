// AntiPhysics: a debug switch that stops the simulation steps while the cameras keep running.
// The only system that is also an event receiver.
#pragma once

#include <cstdint>

#include "source/sim/event/ceventmanager.h"
#include "source/utilities/system_init/gamesystem.h"

class AntiPhysics : public CEventObject, public GameSystem {
public:
    enum { kKeyMode = 33 };  // F

    // 0 runs; 1 freezes and lets the free camera carry the first player's car; 2 freezes.
    enum { kModeOff = 0, kModeCarryCar = 1, kModeFrozen = 2, kNumModes = 3 };

    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void HandleMessage(EventMessage*) override {}

    // Once per step: F advances the mode 0, 1, 2, 0 once per press and stores it as the
    // simulation's AntiPhysics mode.
    void UpdateKeys();
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode = kModeOff;
};
