// One participant's record of a race: laps and their times and positions, speeds, arrests
// and busts, knock-out, the per-race event counters and the money earned. The race keeps 24
// and orders them by its result criteria.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"
#include "source/sim/race/gamerules.h"

struct NetRaceResult;

class RaceResults {
public:
    enum { kNumCounters = 10, kNumMoney = 5, kNumCriteria = 10, kNoCriterion = 9 };
    // Money categories.
    enum { kMoneyPlace, kMoneyLapBonus, kMoneyElude, kMoneyMedal, kMoneyRaceKind };

    RaceResults();
    virtual ~RaceResults() {}
    RaceResults(const RaceResults& other);
    RaceResults& operator=(const RaceResults& other);

    void ResetLaps();
    void Reset();

    // Lap `lap` (zero-based) ended at `raceTime` ticks in `position`.
    void SetLapFinish(int lap, int position, float raceTime);
    float GetLapTicks(int lap) const;
    float GetLapEndTime(int lap) const;
    int GetLapPosition(int lap) const;
    float GetAverageLapTicks() const;

    void AddArrest() { ++m_arrestCount; }
    void AddBusted();
    bool IncrementCounter(int i);
    void DecrementCounter(int i);
    int GetCounter(int i) const { return ValidCounter(i) ? m_counters[i] : -1; }
    void ClearCounters();
    void AddMoney(int category, int amount);
    int GetMoney(int category) const { return ValidMoney(category) ? m_moneySums[category] : 0; }
    // The results screens' names: points and counts by money category, the medal won (0 bronze,
    // 1 silver, 2 gold, other none), arrests made and getaways.
    int GetPoints(int category) const { return GetMoney(category); }
    int GetCount(int category) const { return ValidMoney(category) ? m_moneyCounts[category] : 0; }
    int GetMedal() const { return m_medal; }
    int GetArrestsMade() const { return m_arrestCount; }
    int GetGetaways() const { return m_eludedCount; }
    // The finish speed and the top speed, set together.
    void SetPair(float finishSpeed, float topSpeed) {
        m_finishSpeed = finishSpeed;
        m_topSpeed = topSpeed;
    }

    void SetOutTick(int value) { m_knockOutOrder = value; }
    int GetOutTick() const { return m_knockOutOrder; }
    bool HasFinished() const { return m_knockOutOrder > 0; }
    bool HasExceededLimit() const { return m_limitTick > -1; }
    int GetLimitTick() const { return m_limitTick; }
    bool IsArrested() const { return m_arrested; }
    // Set while the cops hold the car for its arrest (the HUD reads it).
    bool IsBeingArrested() const { return m_beingArrested; }
    bool IsEliminated() const { return m_eliminated; }
    bool IsDisconnected() const { return m_disconnected; }
    int GetLap() const { return m_currentLap; }
    int GetLapsCompleted() const { return m_lapsCompleted; }
    int GetCarIndex() const { return m_carIndex; }
    int GetBestLap() const { return m_bestLap; }
    int GetArrestCount() const { return m_arrestCount; }
    int GetBustedCount() const { return m_bustedCount; }
    float GetFinishTime() const { return m_finishTime; }
    // Metres per second; below 0 while none was recorded.
    float GetTopSpeed() const { return m_topSpeed; }
    bool HasMoreLapsThan(int n) const { return m_lapsCompleted > n; }

    // The car's vehicle name, "cop" first for a cop car or the alternate skin.
    void GetDescription(GUIStr* text) const;
    void Save(NetRaceResult* record) const;
    void Load(const NetRaceResult& record);

    // The result order under the race's criteria (0..8, 9 for none): 10 minus the highest
    // criterion index under which this record goes first, 20 when none.
    int Compare(const RaceResults& other, const int32_t criteria[kNumCriteria]) const;
    bool IsBefore(const RaceResults& other, const int32_t criteria[kNumCriteria]) const;
    // The finishing order at the end of `lap` as the result table shows it (the race-time
    // criterion): below 0 when this car goes first, above 0 when the other does, 0 at a tie the
    // caller breaks by car index. Times are compared in whole ticks as shown (minutes, seconds,
    // hundredths); a car without a time goes last; at equal shown times a human's car goes first.
    int CompareFinish(const RaceResults& other, int lap) const;

    int32_t m_carIndex = -1;
    int32_t m_bestLap = -1;
    int32_t m_currentLap = -1;
    int32_t m_lapsCompleted = 0;
    int32_t m_medal = -1;
    int32_t m_arrestCount = 0;
    int32_t m_bustedCount = 0;
    int32_t m_eludedCount = 0;
    float m_topSpeed = -1.0f;
    float m_finishSpeed = -1.0f;
    int32_t m_registration = -1;
    float m_lapEndTimes[GameRules_kMaxLaps];
    int32_t m_lapPositions[GameRules_kMaxLaps];
    int32_t m_registration2 = -1;
    GUIStr m_name;
    int32_t m_knockOutOrder = -1;
    int32_t m_limitTick = -1;
    int32_t m_value = 0;
    int32_t m_counters[kNumCounters] = {};
    int32_t m_pursuitCount = 0;
    float m_finishTime = -1.0f;
    bool m_arrested = false;
    bool m_beingArrested = false;
    bool m_eliminated = false;
    bool m_disconnected = false;
    int32_t m_driverType = 0;
    int32_t m_moneySums[kNumMoney] = {};
    int32_t m_moneyCounts[kNumMoney] = {};

private:
    static bool ValidLap(int lap) { return lap >= 0 && lap < GameRules_kMaxLaps; }
    static bool ValidCounter(int i) { return i >= 0 && i < kNumCounters; }
    static bool ValidMoney(int i) { return i >= 0 && i < kNumMoney; }
    bool GoesBefore(int criterion, const RaceResults& other) const;
    void CopyFrom(const RaceResults& other);
};
