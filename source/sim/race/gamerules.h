// The game rules: the mode, the race set-up and the race's random seed.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class GameRules : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while a replay is shown.
    bool IsReplay() const { return false; }
    // The seed of the simulation's generator for the race; a replay keeps the recorded one.
    void SetRandomSeed(uint32_t seed) { m_randomSeed = seed; }
    uint32_t GetRandomSeed() const { return m_randomSeed; }

private:
    uint32_t m_randomSeed = 0;
};
