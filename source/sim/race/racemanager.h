// The race manager: the current race and its rules of play.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class Race;

class RaceManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

private:
    Race* m_race = nullptr;
    uint32_t m_word = 0;
};
