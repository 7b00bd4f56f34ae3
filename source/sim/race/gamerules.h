// The game rules: the mode, the race set-up and the race's random seed.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/system_init/gamesystem.h"
#include "source/utilities/text/textsys.h"

// One car of the race set-up; player number -1 means none.
struct CarSlot {
    int32_t words0[2];
    int32_t human;  // non-zero: a human player's car
    int32_t remote;
    int32_t cop;
    int32_t words5[2];
    int32_t playerNumber;
    int32_t startPosition;  // start-grid index
    char name[26];
    uint8_t pad[10];
    int32_t vehicleId;
    int32_t skin;
    int32_t transmission;
    int32_t words21[3];
};
static_assert(sizeof(CarSlot) == 96);

// The detail settings; track detail 0..4 (the option "trackdetail").
struct DetailSettings {
    int32_t trackDetail = 2;
};

class GameRules : public GameSystem {
public:
    enum { kNumDataFields = 128, kFieldTrack = 5, kFieldDirection = 6, kMaxLocalPlayers = 2, kNumCarSlots = 24 };
    // Track directions (field 6).
    enum { kDirForward, kDirReverse, kDirMirrored, kDirMirroredReverse };

    GameRules() : m_language(TextSys_GetLanguage()) {}
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // True while a replay is shown.
    bool IsReplay() const { return m_replay; }
    // The seed of the simulation's generator for the race; a replay keeps the recorded one.
    void SetRandomSeed(uint32_t seed) { m_randomSeed = seed; }
    uint32_t GetRandomSeed() const { return m_randomSeed; }

    int GetGameMode() const { return m_gameMode; }
    // Game modes 2, 3 and 4 are the career modes.
    bool IsCareerMode() const { return m_gameMode >= 2 && m_gameMode <= 4; }
    // The current event's index within the career tree.
    int GetTreeEvent() const { return m_treeEvent; }
    int GetRaceType() const { return m_raceType; }
    int GetNumCars() const { return m_numCars; }
    // The language the rules started with (the text system's numbering).
    int GetLanguage() const { return m_language; }
    // One game-setup field; out of range reads 0 and writes nothing.
    int GetData(int field) const { return field >= 0 && field < kNumDataFields ? m_data[field] : 0; }
    // Field 6 is 2 or 3.
    bool IsMirrorMode() const {
        const int dir = GetData(kFieldDirection);
        return dir == kDirMirrored || dir == kDirMirroredReverse;
    }
    int SetData(int field, int value) {
        if (field >= 0 && field < kNumDataFields) m_data[field] = value;
        return value;
    }

    // A local player's set-up; null out of range.
    PlayerSetup* GetPlayerSetup(int player) {
        return player >= 0 && player < kMaxLocalPlayers ? &m_playerSetup[player] : nullptr;
    }

    GameOptions* GetGameOptions() { return &m_gameOptions; }
    DetailSettings* GetDetailSettings() { return &m_detailSettings; }

    // The set-up of car index i; null out of range.
    CarSlot* GetCarSlot(int i) { return i >= 0 && i < kNumCarSlots ? &m_carSlots[i] : nullptr; }

    // Until the menus set up races, tests choose the set-up here.
    void SetGameMode(int mode) { m_gameMode = mode; }
    void SetRaceType(int type) { m_raceType = type; }
    void SetNumCars(int count) { m_numCars = count; }
    void SetLanguage(int language) { m_language = language; }
    void SetReplay(bool on) { m_replay = on; }
    void SetTreeEvent(int event) { m_treeEvent = event; }

private:
    uint32_t m_randomSeed = 0;
    int m_gameMode = 0;
    int m_raceType = 0;
    int m_numCars = 1;
    int m_language;
    bool m_replay = false;
    int m_treeEvent = 0;
    int m_data[kNumDataFields] = {};
    PlayerSetup m_playerSetup[kMaxLocalPlayers];
    CarSlot m_carSlots[kNumCarSlots] = {};
    GameOptions m_gameOptions;
    DetailSettings m_detailSettings;
};

// Set when a recorded run was found for the race and raced as car 1, the ghost car.
uint8_t GameRules_GetGlobalFlag();
void GameRules_SetGlobalFlag(uint8_t flag);
