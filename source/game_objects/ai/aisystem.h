// The AI system: the computer drivers.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

namespace AI {

class System : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};

}  // namespace AI
