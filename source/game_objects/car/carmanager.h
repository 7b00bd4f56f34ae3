// The car manager: the cars of a race.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class CarManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Odd steps: every car of the race.
    void Update() { CallTrace_Note("CarManager::Update"); }
    // Odd steps: the impulses the step's collisions gathered.
    void ApplyCollisionImpulses() { CallTrace_Note("CarManager::ApplyCollisionImpulses"); }
};
