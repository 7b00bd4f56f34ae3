// The car manager: the cars of a race.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class CarManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
