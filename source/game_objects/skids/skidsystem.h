// Skid marks left by the cars.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class SkidSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The skid marks of the view.
    void Render(class SSCameraDirector* director) { CallTrace_Note("SkidSystem::Render", 0); }
};
