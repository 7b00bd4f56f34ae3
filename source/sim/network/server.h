// The network server.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class Server : public GameSystem {
public:
    explicit Server(int) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
