// The race: the base of every race kind. It owns the 24 participant records, the positions at
// the end of every lap, the result criteria, the checkpoint logic and the prize tables; the AI
// reports laps, arrests and pursuits to it and the race manager drives its life.
#pragma once

#include <cstdint>

#include "pc/tarn/signals.h"
#include "source/sim/network/netraceresult.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/race/rewardsmanager.h"
#include "source/sim/race/vehicleselection.h"

namespace AI {
class RacerBase;
}

class GListItem;
class GUIStr;

// Races and their clones live in the level's class, allocated from its high end.
int Race_MemClass();

class Race {
public:
    enum { kNoPlace = 72, kNumCriteria = RaceResults::kNumCriteria, kNoPosition = 66, kNumPresetLimits = 10 };
    // Driver types of the participants.
    enum { kHumanRacer = 1, kHumanCop = 2, kComputerCop = 3 };
    // The simulation tick at which the race's music has faded out; 0 when none.
    int32_t GetMusicEndTick() const { return m_musicEndTick; }
    void SetMusicEndTick(int32_t tick) { m_musicEndTick = tick; }
    // The cabinet's closing window: the last 450 ticks may be skipped with the reset button.
    enum { kCabinetWindowTicks = 450, kCabinetWindowByte = 138, kCabinetSkipButton = 16 };

    Race(int playSetup, int raceType);
    Race(const Race& other);
    Race& operator=(const Race& other);
    virtual ~Race();

    // ---- the kinds' operations --------------------------------------------------------------
    virtual void Update();
    virtual void Hook1() {}
    virtual void EndRace();
    // Stops the race where it stands on the way back to car selection: a running end countdown is
    // dropped and the ended flag cleared, so the next race on the loaded track can end again.
    virtual void Stop();
    virtual void SetEndCountdown(int seconds);
    virtual bool IsRaceDecided() { return false; }
    virtual void ComputePlaces();
    virtual int EvaluateMedal(const int32_t* rules, const RaceResults* participant, bool cop);
    virtual void SetUpCarCounts();
    virtual void SetDefaultCriteria();
    virtual bool IsCopRace() { return false; }
    virtual int ChooseRacerAI(int car);
    virtual void ChooseOpponentVehicles(VehicleSelection* selection, int racers, int cops, int opponentClass);
    virtual void AssignRacerVehicle(VehicleSelection* selection, int car);
    virtual void AssignCopVehicle(VehicleSelection* selection, int car, bool roadblock);
    virtual void SelectVehicles(int keepComputerCars);
    virtual void LevelInit();
    virtual void StartRace() {}
    virtual void ResetResults();
    virtual void Reset();
    virtual void BeforeLevelEnd() {}
    virtual void LevelDeInit() {}
    virtual void AfterLevelEnd() {}
    virtual float GetRaceTicks();
    virtual int CountRacersLeft();
    virtual int CountConnectedRacers();
    virtual bool IsAnyHumanRacing(bool skipRemote);
    virtual bool IsLastAtLap(int car, int lap);
    // From the network thread: the caller holds the race lock, as for lap reports.
    virtual void KnockOut(int) {}
    virtual int GetKnockedOutCount() { return 0; }
    virtual bool IsStillRacing(int car);
    virtual float LapCompleted(int car, int lap, float raceTicks, float distanceBeforeLine);
    virtual void Arrest(int arrestingCar, int bustedCar, int ignored);
    virtual void ArrestEluded(int ignored, int car, int intensity);
    virtual Race* Clone();
    virtual bool IsRewardRace() { return m_rewardFlag != 0; }
    virtual int GetResultOrder(int* list, int count);
    virtual int GetRacerOrder(int* list, int count);
    virtual int GetHumanOrder(int* list, int count);
    virtual float GetFinishTime(int car);
    virtual float GetTimeLeft(int car);
    virtual int GetLapTime(int car);
    virtual int GetPosition(int car);
    // The statistic after `stat` in the result table's cycling column.
    virtual int GetNextStat(int stat);
    // The cell of a statistic for a car; nothing without an item.
    virtual void GetStatText(int stat, int car, GListItem* item);
    virtual bool IsOnFinalLap(int car);
    // The results screens' kind tests: the race pays points, scores by tickets written, pays a
    // medal bonus.
    virtual bool HasPoints() { return AreRewardsPaid(); }
    virtual bool IsTicketRace() { return false; }
    virtual bool HasMedalBonus() { return IsCareerRace() && AreRewardsPaid(); }
    // The cop-versus-racer results' order: car indices best first, and their count.
    virtual int GetCopResultOrder(int* list, int count) { return GetResultOrder(list, count); }
    // A knocked-out car's place, counted from the knock-out order.
    int GetKnockoutPlace(int car) const { return GetFinalPlace(car); }
    virtual void AnnounceFinish();
    virtual bool Hook47() { return false; }

    // ---- participants and tables ------------------------------------------------------------
    RaceResults* GetRaceResults(int car);
    int GetFinishPostition(int car, int lap);
    void SetFinishPosition(int lap, int position, int car);
    int GetLapArrivals(int lap);
    bool IsHumanCar(int car);
    bool IsCop(int car);
    void SetArrested(int car, bool arrested);
    bool IsArrested(int car);
    // The cops hold the car and its arrest is under way.
    void SetBeingArrested(int car, bool on);
    bool IsBeingArrested(int car);
    bool IsDisconnected(int car);
    bool IsCareerRace();
    bool AreRewardsPaid();
    bool IsEndTickReached();
    void SetEndTick(int tick) { m_endTick = tick; }
    bool HasEndTick() const { return m_endTick != -1; }
    int GetEndTick() const { return m_endTick; }
    int GetPlace(int car) const { return ValidCar(car) ? m_places[car] : int(kNoPlace); }
    int GetFinalPlace(int car) const { return ValidCar(car) ? m_finalPlaces[car] : int(kNoPlace); }
    // The server's report of a car's race, kept as it came; a lap it counts that this race has
    // not heard of is recorded. Nothing for a car out of range.
    void TakeNetResult(int car, const NetRaceSummary& summary, int lapsCompleted);
    // Null until the server reported the car.
    const NetRaceReport* GetNetResult(int car) const;
    void Rearm();
    int GetPlaySetup() const { return m_playSetup; }
    int GetRaceType() const { return m_raceType; }
    bool IsRaceOver() const { return m_timeOut != 0; }
    // The checkpoint clock ran out.
    void SetRaceOver(bool over) { m_timeOut = over ? 1 : 0; }
    bool HasEnded() const { return m_ended != 0; }
    int GetRaceCounter() const { return m_raceCounter; }
    int GetBestHumanLap() const { return m_bestHumanLap; }
    const int32_t* GetCriteria() const { return m_criteria; }
    CheckPointLogic* GetCheckPointLogic() { return &m_checkPoints; }
    RewardsManager* GetRewards() { return &m_rewards; }
    static void SetPresetEventLimit(int event, int value);
    static int GetPresetEventLimit(int event);

    // ---- the race lock: lap reports of other machines and the knock-out step ----------------
    void Lock();
    // Takes the lock only when it is free at once.
    bool TestSignal();
    void Unlock();

    // The names the starting grid shows: the driver's as registered, the car's model name ("" when
    // unknown). Getting ready to start has nothing to do yet.
    const char* GetDriverName(int car);
    const char* GetCarName(int car);
    void PrepareStart() {}

    // ---- reports ----------------------------------------------------------------------------
    void RegisterDriver(int car, int driverType, const char* driverName, const char* carName, int value1, int value2);
    bool AddPursuit(int car, int event);
    void RemovePursuit(int car, int event);
    // From the network thread: the caller holds the race lock (never inside a locked block).
    void SetDisconnected(int car, bool disconnected);
    void FinishCar(int car);
    void RecordFinishSpeeds(int car);
    int GetRacePosition(int car);
    // The race positions of cars 0 to kMaxCars - 1 at once, each as GetRacePosition gives it.
    void GetRacePositions(int positions[kMaxCars]);
    int GetRacePositionBounded(int car);
    float GetFinalLapEndTime(int car);
    int ComputeNetLapPosition(int car, int position, int lap);
    void PullOver(int car);
    void NotifyHumanCars(int value);
    bool IsAnyHumanCarMoving();
    bool AnyCarPastLapLimit();

    // ---- the end of the race, on the result race --------------------------------------------
    // Estimated laps, positions and knock-out order for the computer racers still out.
    void CompleteUnfinished();
    void RecordTournamentTimes();
    void UpdateCareerStats();
    void GetRaceTimeText(int car, GListItem* item);
    void GetBestTimeText(int car, GListItem* item);
    void GetDescription(int car, GUIStr* text);
    // Orders of car indices: below 0 when a goes first, above 0 when b does, 0 when equal.
    int CompareByCriteria(int a, int b);
    int CompareByBustedCount(int a, int b);
    int CompareHumanScore(int a, int b);
    int CompareLapEndTime(int a, int b, int lap);
    // The places of a race of the current event's tournament, lowest first.
    static int CompareTournamentPlace(int a, int b, int race);

protected:
    static bool ValidCar(int car) { return car >= 0 && car < kMaxCars; }
    static bool ValidLap(int lap) { return lap >= 0 && lap < GameRules_kMaxLaps; }
    void SetFlags(uint8_t second, uint8_t reward) {
        m_secondFlag = second;
        m_rewardFlag = reward;
    }
    // The end-of-race results on the result race: places, prizes, medal, statistics.
    virtual void FinishResults();
    // A ranking: the qualifying cars of the race in the comparator's order give their places;
    // the others keep kNoPlace.
    void Rank(int32_t* places, bool (Race::*qualifies)(int), int (Race::*compare)(int, int));
    bool IsNonCop(int car) { return !IsCop(car); }
    void RankByCriteria(int32_t* places) { Rank(places, &Race::IsNonCop, &Race::CompareByCriteria); }
    void RankCops(int32_t* places) { Rank(places, &Race::IsCop, &Race::CompareByBustedCount); }
    void RankHumans(int32_t* places) { Rank(places, &Race::IsHumanCar, &Race::CompareHumanScore); }
    void RankByTournamentPoints(int32_t* places);
    // Records the tournament race; true when the tournament is now complete.
    bool RecordTournamentPlaces();
    void PayPlacePrizes();
    void PayMedal();
    int NumCars() const;
    void CopyFrom(const Race& other);
    void UpdateCabinetWindow();
    int CountCarsAhead(int car, int cars);
    // Whether a car still takes a place among the racing: it has a racer and is out of nothing.
    bool StillRacing(int car, const AI::RacerBase* racer) const;

    int32_t m_criteria[kNumCriteria];
    CheckPointLogic m_checkPoints;
    uint8_t m_ended = 0;
    SIGNAL m_lock = {};
    bool m_hasLock = false;
    RewardsManager m_rewards;
    RaceResults m_participants[kMaxCars];
    int32_t m_lapPositions[GameRules_kMaxLaps][kMaxCars];
    int32_t m_lapArrivals[GameRules_kMaxLaps];
    int32_t m_places[kMaxCars];
    int32_t m_finalPlaces[kMaxCars];
    int32_t m_kindValues[kMaxCars] = {};
    NetRaceReport m_netResults[kMaxCars] = {};
    int32_t m_kindValue = 0;
    uint8_t m_secondFlag = 0;
    uint8_t m_rewardFlag = 0;
    int32_t m_endTick = -1;
    int32_t m_musicEndTick = 0;
    int32_t m_raceEndTime = 0;
    int32_t m_bestHumanLap = 0;
    int32_t m_raceCounter = 0;
    int32_t m_playSetup;
    int32_t m_raceType;
    uint8_t m_timeOut = 0;
};
