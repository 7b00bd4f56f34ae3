// The network client. Its SystemInit may set the init error 9.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class Client : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
