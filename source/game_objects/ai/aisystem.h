// The AI system: the computer drivers.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

namespace AI {

class System : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Odd steps: each car's driver logic, controls and vehicle simulation.
    void Update() { CallTrace_Note("AI::System::Update"); }
    // Odd steps, after the car manager: the pass over the AI car records of the race's cars.
    void UpdateCars(int numCars) { CallTrace_Note("AI::System::UpdateCars", numCars); }
    // Every step, after collision: the second pass with the record tracking.
    void UpdateRecordTracking() { CallTrace_Note("AI::System::UpdateRecordTracking"); }
};

}  // namespace AI
