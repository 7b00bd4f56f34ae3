// The fonts manager: the game's text fonts.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class FontsManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
