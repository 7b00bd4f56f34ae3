// Levels of detail of the scenery.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class LOD : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
