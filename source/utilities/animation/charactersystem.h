// The character system: animated characters beside the track.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class CharacterSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
