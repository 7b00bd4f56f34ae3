// The level manager: a level's data, loaded with the race.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class LevelManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
