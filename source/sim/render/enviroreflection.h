// Environment reflections of the cars.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class EnviroReflection : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
