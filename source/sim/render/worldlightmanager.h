// The world lights of a track.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class WorldLightManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
