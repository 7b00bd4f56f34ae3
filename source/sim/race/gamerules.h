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
    // The game-setup fields; an unknown field reads 0.
    uint32_t GetData(uint32_t field) const { return field < kFieldCount ? m_data[field] : 0; }
    uint32_t SetData(uint32_t field, uint32_t value) {
        if (field < kFieldCount) m_data[field] = value;
        return value;
    }

private:
    enum { kFieldCount = 128 };
    uint32_t m_randomSeed = 0;
    uint32_t m_data[kFieldCount] = {};
};

// Set when a recorded run was found for the race and raced as car 1, the ghost car.
uint8_t GameRules_GetGlobalFlag();
void GameRules_SetGlobalFlag(uint8_t flag);
