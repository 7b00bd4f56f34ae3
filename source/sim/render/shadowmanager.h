// The shadows of the cars and objects.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class ShadowManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
