// The network game: a race between machines, as client or server.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

// The count of computer racers: the option "aicars" when given, set at each level start.
extern int gNumAICars;

class NetGame : public GameSystem {
public:
    explicit NetGame(int) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while the client or the server is active.
    bool IsActive() const { return false; }
    uint16_t GetMode() const { return 0; }
};
