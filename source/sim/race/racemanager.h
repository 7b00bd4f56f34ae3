// The race manager: the current race and its rules of play.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Race;

class RaceManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The race object for the current race type and game mode.
    void CreateRace(int flag) { CallTrace_Note("RaceManager::CreateRace", flag); }
    void StartRace() { CallTrace_Note("RaceManager::StartRace"); }
    // Per step: the current race's update.
    void Update() { CallTrace_Note("RaceManager::Update"); }
    // Around LevelDeInitAll at the end of a game.
    void PreLevelDeInit() { CallTrace_Note("RaceManager::PreLevelDeInit"); }
    void PostLevelDeInit() { CallTrace_Note("RaceManager::PostLevelDeInit"); }
    // The current race, null between races.
    Race* GetRace() const { return m_race; }
    // Until races are made, tests set one.
    void SetRace(Race* race) { m_race = race; }

private:
    Race* m_race = nullptr;
    uint32_t m_word = 0;
};

// True when the local human has completed all laps but the last.
inline bool IsHumanOnFinalLap() { return false; }
