// The dedicated server's console. There is none: the server never reads console commands and
// prints none of its status lines.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class DedicatedConsole : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    bool IsActive() { return false; }
    bool ReadLine(char*, int) { return false; }
    bool Print(const char*) { return false; }
};
