// Replays: recording a race's inputs and playing them back.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class Replay : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
