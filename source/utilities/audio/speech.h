// Speech: the commentator's lines.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class Speech : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
