// Skid marks left by the cars.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class SkidSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
