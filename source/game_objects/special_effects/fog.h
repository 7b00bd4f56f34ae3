// The fog of a track.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class FogSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
