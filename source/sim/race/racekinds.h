// The race kinds: each is a race that replaces a few of the base's operations. The
// constructors set the reward flag and the second flag; each kind clones into its own kind.
#pragma once

#include <cstdint>

#include "source/sim/race/race.h"

// The lap-counting kinds below build on this class, and CreateRaceObject also falls back to it for
// a race type outside its table.
class StandardRace : public Race {
public:
    StandardRace(int playSetup, int raceType);
    // RaceManager copies a race through a Race pointer, so each kind needs its own Clone; without
    // one the copy would be made by the parent's Clone.
    Race* Clone() override;
    // Race::LapCompleted asks this after an accepted lap report and calls SetEndCountdown(10) when
    // it is true; Race::SetDisconnected asks it too.
    bool IsRaceDecided() override;
};

class SingleRace : public StandardRace {
public:
    SingleRace(int playSetup, int raceType);
    Race* Clone() override;
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
};

class LapKnockout : public StandardRace {
public:
    LapKnockout(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    bool IsRaceDecided() override;
    // The base version returns the tick corrected back to the moment the car crossed the line, or
    // the given tick when the report is refused, such as a repeated one.
    float LapCompleted(int car, int lap, float raceTicks, float distanceBeforeLine) override;
    void SetDefaultCriteria() override;
    void ResetResults() override;
    // Race::GetRacePositionBounded also uses this count: a position at or past it becomes -1.
    int CountRacersLeft() override;
    int CountConnectedRacers() override;
    bool IsAnyHumanRacing(bool skipRemote) override;
    bool IsLastAtLap(int car, int lap) override;
    void KnockOut(int car) override;
    // Race::SetDisconnected resets the laps of an unfinished car in race type 1 only while
    // CountRacersLeft() is above this number: with 3 left and 2 owed they are reset, with 3 left
    // and 3 owed they stay.
    int GetKnockedOutCount() override { return m_owed; }
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
    int GetNextStat(int stat) override;

private:
    // An out tick above 0 marks the car as out. ValidCar is tested first, so a bad index gives
    // false and never reaches m_participants.
    bool IsKnockedOut(int car) { return ValidCar(car) && m_participants[car].GetOutTick() > 0; }
    // Knocks out the last car of a zero-based lap; false when no car was taken.
    bool KnockOutLastAtLap(int lap);

    int32_t m_knockedOut = 0;
    int32_t m_countdown = 0;  // simulation ticks
    int32_t m_owed = 0;
    int32_t m_owedLap = 0;
};

class TournamentRace : public StandardRace {
public:
    TournamentRace(int playSetup, int raceType);
    Race* Clone() override;
    bool IsCopRace() override { return false; }
    // RaceManager::CreateRace calls this with 0, and only outside network games.
    void SelectVehicles(int keepComputerCars) override;
    // RaceManager deletes the race straight after this call, so anything needed from it has to be
    // taken here.
    void LevelDeInit() override;
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
};

class TimeTrial : public StandardRace {
public:
    TimeTrial(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    void ResetResults() override;
    float LapCompleted(int car, int lap, float raceTicks, float distanceBeforeLine) override;
    // Race::FinishCar takes a computer racer's finish time from this outside network games, so a
    // change here also changes those results.
    float GetRaceTicks() override;
    bool IsRewardRace() override { return true; }
    int GetNextStat(int stat) override;

private:
    int32_t m_startTick = 0;
};

class FreeRun : public StandardRace {
public:
    FreeRun(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    // With no last lap, the manager's final-lap queries stay false for the whole run.
    bool IsOnFinalLap(int) override { return false; }
};

class TimedStandardRace : public StandardRace {
public:
    TimedStandardRace(int playSetup, int raceType);
    Race* Clone() override;
    float LapCompleted(int car, int lap, float raceTicks, float distanceBeforeLine) override;
    bool IsRaceDecided() override;
    float GetTimeLeft(int car) override;
    int GetNextStat(int stat) override;
};

// Shared base of the kinds that run against a clock. It derives from Race, not StandardRace, so
// StandardRace's IsRaceDecided does not apply here. The factory never builds it directly.
class TimedRaceBase : public Race {
public:
    TimedRaceBase(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    void SelectVehicles(int keepComputerCars) override;
    bool IsOnFinalLap(int) override { return false; }

protected:
    // The end tick ends the race; past the race time a 4-second countdown starts.
    void UpdateTimed();
};

class QuotaChallengeRace : public TimedRaceBase {
public:
    QuotaChallengeRace(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    bool IsCopRace() override { return true; }
    bool IsTicketRace() override { return true; }
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
    int GetNextStat(int stat) override;

private:
    // Indexed by car, so an index from an arrest report must pass ValidCar before it is used here.
    int32_t m_arrestedUntil[kMaxCars] = {};
};

class CopVsPerp : public TimedRaceBase {
public:
    CopVsPerp(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    bool IsCopRace() override { return true; }
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
    void ArrestEluded(int ignored, int car, int intensity) override;
    int GetNextStat(int stat) override;
    bool IsMatchDecided() const;
    // An index outside the car range reads as 0 instead of past the array.
    int GetRoundScore(int car) const { return ValidCar(car) ? m_scores[car] : 0; }
    int GetRoundsLeft() const { return m_roundsLeft; }

private:
    void EndRound(int winner);
    // Resets only the running flag and the end tick, to the values they start with. Scores, rounds
    // left and the other two round flags carry over.
    void ClearRound() {
        m_roundRunning = 0;
        m_roundEnd = -1;
    }
    void StartRoundTimer(int seconds);
    bool IsRoundTimeUp() const;

    int32_t m_roundEnd = -1;
    uint8_t m_roundRunning = 0;
    uint8_t m_secondRound = 0;
    uint8_t m_roundDecided = 0;
    int32_t m_roundsLeft = 0;
    int32_t m_scores[kMaxCars] = {};
};

class QuotaRace : public TimedRaceBase {
public:
    QuotaRace(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    bool IsCopRace() override { return true; }
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
    int GetNextStat(int stat) override;
};

// Keeps QuotaRace's IsCopRace and GetNextStat and replaces only the step and the arrest handling.
class DualQuotaRace : public QuotaRace {
public:
    DualQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
};

class BustedQuotaRace : public TimedRaceBase {
public:
    BustedQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    bool IsCopRace() override { return true; }
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
};

// Unlike the other quota kinds it does not override IsCopRace, so Race's own answer holds.
class ArrestQuotaRace : public TimedRaceBase {
public:
    ArrestQuotaRace(int playSetup, int raceType);
    Race* Clone() override;
    void Update() override;
    void Arrest(int arrestingCar, int bustedCar, int ignored) override;
};
