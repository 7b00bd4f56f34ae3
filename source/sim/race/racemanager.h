// The race manager: the race being played, the copy that keeps the last race's results for the
// result screens, and the factory that builds the race kind of the game mode and race type.
#pragma once

#include <cstdint>

#include "source/sim/race/carslot.h"
#include "source/utilities/system_init/gamesystem.h"

class Race;
class RaceResults;

class RaceManager : public GameSystem {
public:
    ~RaceManager() override;
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    // Builds the race of the set-up unless one exists; outside network games it chooses the
    // vehicles; the first race also becomes the result race.
    void CreateRace();
    void StartRace();
    // Per step, after the race clock: the current race's update.
    void Update();
    // Around the systems' level ends at the end of a game.
    void BeforeLevelEnd();
    void AfterLevelEnd();

    Race* GetRace() { return m_race; }
    bool HasRace() const { return m_race != nullptr; }
    Race* GetResultRace() { return m_resultRace; }
    // Keeps a clone of the race as the result race, under the live race's lock.
    void SetResultRace(Race* race);

    RaceResults* GetParticipant(int car);
    int GetCurrentLap(int car);
    int GetLapTime(int car, int lap);
    int GetBestLap(int car);
    bool IsAnyLocalHumanOnFinalLap();
    bool IsAnyHumanOnFinalLap();
    int GetPlayerLap();
    int GetRacePosition(int car);
    // Every car's race position, as GetRacePosition gives them one by one.
    void GetRacePositions(int positions[kMaxCars]);

private:
    Race* m_race = nullptr;
    Race* m_resultRace = nullptr;
};

// The race kind of a race type in a game mode, allocated under `name`; null when memory ran out.
Race* CreateRaceObject(int raceType, int gameMode, const char* name, int memClass);

// The race of the running game, or null: also when there is no manager or race manager, with
// no assert (a car outside a race).
Race* CurrentRace();
