// The input system: the players' controllers and their maps.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class InputSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
