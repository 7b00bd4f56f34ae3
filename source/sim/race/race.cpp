/*
 * Keeps the state of one race: each car's results, the position of each car at each lap, and the
 * tick at which the race ends. Update drives the ending: SetEndCountdown puts a tick into
 * m_endTick, and once the clock reaches it EndRace hands the results to the race manager and then
 * tells the network game or the front end. A negative m_endTick means that no end is set, and
 * m_ended keeps a finished race from being counted again. The queries further down read the same
 * tables, and many first ask whether this is a network game, because other sources then decide.
 */
#include "source/sim/race/race.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// One table shared by all races, so a limit set through SetPresetEventLimit outlives the Race that
// was running.
int32_t gPresetEventLimits[Race::kNumPresetLimits] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};

enum { kRaceTypeTournament = 2, kRaceTypeCopVsPerp = 6, kResultReplay = 23, kResultRace = 21,
       kResultCopVsPerp = 28, kRaceEndTimeOut = 2, kNetStateResults = 6 };

// Dereferences without a test, so a caller needs the game rules to exist or must test gameRules()
// first.
GameRules& Rules() { return *gameRules(); }

}  // namespace

int Race_MemClass() { return CLASS_LEVEL | 0x100; }

// ---- construction ---------------------------------------------------------------------------

Race::Race(int playSetup, int raceType) : m_playSetup(playSetup), m_raceType(raceType) {
    m_hasLock = SIGNAL_create(&m_lock);
    // The signal starts out set, so the first Lock does not wait for an Unlock that nobody has
    // made.
    if (m_hasLock) SIGNAL_set(&m_lock);
    for (int32_t& c : m_criteria) c = RaceResults::kNoCriterion;
    for (int i = 0; i < kMaxCars; ++i) {
        m_places[i] = kNoPlace;
        m_finalPlaces[i] = kNoPlace;
    }
    // Reset reaches SetDefaultCriteria through ResetResults, so the default criteria replace the
    // kNoCriterion values filled in above.
    Race::Reset();
    int32_t rules[GameRules::kNumEventRules], medals[GameRules::kNumMedals];
    // Without game rules the two arrays stay unfilled and unread, and m_rewards keeps the values
    // it was built with.
    if (GameRules* r = gameRules()) {
        r->GetEventRules(rules, medals);
        m_rewards.SetMedalRewards(medals);
    }
    for (int car = 0; car < kMaxCars; ++car) {
        m_kindValues[car] = 0;
        SetArrested(car, false);
    }
}

// A copy has its own checkpoint logic and prize tables and no lock.
Race::Race(const Race& other) {
    // CopyFrom does not carry the two place tables, so the copy starts with them empty.
    for (int i = 0; i < kMaxCars; ++i) {
        m_places[i] = kNoPlace;
        m_finalPlaces[i] = kNoPlace;
    }
    CopyFrom(other);
}

Race& Race::operator=(const Race& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// Leaves out m_ended, the place tables, the checkpoint logic and the lock; an assigned race keeps
// its own. A new field that a result race needs must be added here by hand.
void Race::CopyFrom(const Race& o) {
    m_playSetup = o.m_playSetup;
    m_raceType = o.m_raceType;
    m_raceEndTime = o.m_raceEndTime;
    m_bestHumanLap = o.m_bestHumanLap;
    m_raceCounter = o.m_raceCounter;
    m_timeOut = o.m_timeOut;
    m_endTick = o.m_endTick;
    m_secondFlag = o.m_secondFlag;
    m_rewardFlag = o.m_rewardFlag;
    std::memcpy(m_lapPositions, o.m_lapPositions, sizeof m_lapPositions);
    std::memcpy(m_lapArrivals, o.m_lapArrivals, sizeof m_lapArrivals);
    std::memcpy(m_criteria, o.m_criteria, sizeof m_criteria);
    // Assigned one by one so that the copy assignment of RaceResults runs, while the plain tables
    // around it are copied as bytes.
    for (int i = 0; i < kMaxCars; ++i) m_participants[i] = o.m_participants[i];
    std::memcpy(m_kindValues, o.m_kindValues, sizeof m_kindValues);
    std::memcpy(m_netResults, o.m_netResults, sizeof m_netResults);
    // The result race pays the prizes, medals included.
    m_rewards = o.m_rewards;
}

Race::~Race() {
    if (m_hasLock) SIGNAL_destroy(&m_lock);
}

Race* Race::Clone() {
    // Nothing here keeps the pointer, so the copy belongs to the caller.
    Race* copy = new ("clonedRaceObject", Race_MemClass()) Race(*this);
    return copy;
}

// ---- the lock -------------------------------------------------------------------------------

void Race::Lock() {
    // Without a signal this returns at once and keeps nobody out. Each Lock needs its Unlock, or
    // the next Lock waits on.
    if (m_hasLock) SIGNAL_wait(&m_lock);
}

// Also false when there is no lock at all, although Lock would not wait then.
bool Race::TestSignal() { return m_hasLock && SIGNAL_test(&m_lock); }

void Race::Unlock() {
    if (m_hasLock) SIGNAL_set(&m_lock);
}

void Race::TakeNetResult(int car, const NetRaceSummary& summary, int lapsCompleted) {
    if (!ValidCar(car)) return;
    // Stored before the tests below, so GetNetResult also shows a report that adds no lap.
    m_netResults[car] = NetRaceReport{summary, lapsCompleted, true};
    // A game that joined the race late missed the laps the car ended before: the last of them
    // ended as long ago as the car's current lap has run, and the standings rank the car by it.
    // A finished car's report carries no finishing time: its finish comes with its lap message.
    if (!summary.stillRacing || summary.lapTicks < 0) return;
    // Only a lap count above the known one goes on, so a repeated or late report cannot enter a
    // lap twice.
    if (lapsCompleted < 1 || lapsCompleted <= m_participants[car].GetLapsCompleted()) return;
    // With the race clock at 9000 and 1200 ticks run in the current lap, the last lap ended at
    // 7800. If the lap has run longer than the local clock, the end is held at 0.
    const float ended = GetRaceTicks() - float(summary.lapTicks);
    LapCompleted(car, lapsCompleted, std::max(ended, 0.0f), -1.0f);
}

const NetRaceReport* Race::GetNetResult(int car) const {
    return ValidCar(car) && m_netResults[car].valid ? &m_netResults[car] : nullptr;
}

// ---- life -----------------------------------------------------------------------------------

void Race::LevelInit() {
    m_raceCounter = 1;
    Reset();
}

void Race::Reset() {
    GameRules* rules = gameRules();
    // Relies on m_ended still being set from EndRace. Stop and Rearm clear it, so calling either
    // before Reset would skip the step back.
    if (rules && rules->GetRaceType() == kRaceTypeTournament && m_ended && !rules->IsReplay()) {
        // The race being restarted had already been counted.
        if (Tournament* t = rules->GetEventTournament()) t->StepBack();
    }
    m_raceEndTime = 0;
    ResetResults();
    m_checkPoints.MeasureCheckpoints();
}

void Race::ResetResults() {
    for (NetRaceReport& report : m_netResults) report = NetRaceReport{};
    m_raceEndTime = 0;
    m_bestHumanLap = 0;
    m_timeOut = 0;
    // Positions count from 0, so -1 has to mark a lap the car has not ended; 0 would make every
    // car first.
    for (auto& lap : m_lapPositions)
        for (int32_t& p : lap) p = -1;
    for (int32_t& a : m_lapArrivals) a = -1;
    for (RaceResults& p : m_participants) p.Reset();
    m_endTick = -1;
    SetDefaultCriteria();
}

// Runs with each ResetResults, so criteria chosen for an event have to be set after Reset or
// Rearm.
void Race::SetDefaultCriteria() {
    static const int32_t kDefault[kNumCriteria] = {0, 3, 6, 7, 9, 9, 9, 9, 9, 9};
    std::memcpy(m_criteria, kDefault, sizeof m_criteria);
}

// Calls off a pending end but keeps the results; Rearm clears the results as well.
void Race::Stop() {
    m_endTick = -1;
    m_ended = 0;
}

void Race::Rearm() {
    m_ended = 0;
    ResetResults();
}

float Race::GetRaceTicks() { return float(SimClock::Get().GetRaceTicks()); }

// Clamped because the result is used as a loop limit over m_participants. Without game rules it is
// 0 and those loops do nothing.
int Race::NumCars() const {
    GameRules* rules = gameRules();
    const int n = rules ? rules->GetNumCars() : 0;
    return std::clamp(n, 0, int(kMaxCars));
}

// ---- end of the race ------------------------------------------------------------------------

bool Race::IsEndTickReached() {
    // Needed first: -1 is below any clock value, so a race with no end set would otherwise count
    // as over.
    if (m_endTick < 0) return false;
    return m_endTick <= SimClock::Get().GetTicks();
}

// In the cabinet's closing window the reset button ends the race at once.
void Race::UpdateCabinetWindow() {
    if (!gCabinetInputActive || m_endTick < 0) return;
    const bool inWindow = SimClock::Get().GetTicks() >= m_endTick - kCabinetWindowTicks;
    gCabinetInputState.bytes[QXM_LAMP_OFFSET] = inWindow ? uint8_t(kCabinetWindowByte) : 0;
    // Moving the end to the current tick makes IsEndTickReached true, so Update calls EndRace in
    // the same pass.
    if (inWindow && Cabinet_CheckButton(kCabinetSkipButton, &gCabinetInputState)) m_endTick = SimClock::Get().GetTicks();
}

void Race::Update() {
    UpdateCabinetWindow();
    if (IsEndTickReached()) EndRace();
    if (m_checkPoints.Update()) {
        m_timeOut = 1;
        gGameEndCode = kRaceEndTimeOut;
        SetEndCountdown(4);
    }
}

void Race::SetEndCountdown(int seconds) {
    NetGame* net = netgame();
    // A client may not end the race on its own: the call does nothing until its network game is in
    // the results state.
    if (InNetworkGame() && !IsHostingServer() && net->GetMode() != kNetStateResults) return;
    // The first countdown wins. While one of 4 seconds runs, a later call with 0 does not shorten
    // it.
    if (HasEndTick()) return;
    // Human cars and cops of both kinds are finished here; computer racers are left as they are.
    for (int car = 0; car < kMaxCars; ++car)
        if (IsHumanCar(car) || IsCop(car)) FinishCar(car);
    AI::CopDispatcher::instance()->stopChases();
    m_endTick = SimClock::Get().GetTicks() + seconds * kSimTicksPerSecond;
}

void Race::EndRace() {
    // Called early, this sets the end to the current tick and returns, and the next Update does
    // the work. If a countdown is already running, the call changes nothing.
    if (!IsEndTickReached()) {
        SetEndCountdown(0);
        return;
    }
    for (int car = 0; car < kMaxCars; ++car) RecordFinishSpeeds(car);
    FE* fe = frontEnd();
    // A replay is marked as ended but skips the counter, the end time and the result race, so
    // watching it does not count as another race.
    if (gameRules() && Rules().IsReplay()) {
        m_ended = 1;
        if (fe) fe->SetResult(kResultReplay);
        return;
    }
    // m_endTick stays set after the end, so Update keeps coming here; this test lets the steps
    // below run once per race.
    if (m_ended) return;
    m_ended = 1;
    m_raceEndTime = int32_t(GetRaceTicks());
    ++m_raceCounter;
    if (RaceManager* manager = raceManager()) {
        // The results are finished on the race the manager gives back, which need not be this
        // object. The end time and the counter are set before this, as CopyFrom carries both.
        manager->SetResultRace(this);
        if (Race* result = manager->GetResultRace()) result->FinishResults();
    }
    if (InNetworkGame()) {
        netgame()->OnRaceOver();
        return;
    }
    if (fe) fe->SetResult(m_raceType == kRaceTypeCopVsPerp ? kResultCopVsPerp : kResultRace);
}

// ---- tables ---------------------------------------------------------------------------------

RaceResults* Race::GetRaceResults(int car) {
    // The assertion reports a bad index, and the caller still gets null for it and has to test for
    // that.
    SSASSERT(car >= 0 && car < kMaxCars, "CarIndex (%d) Exceeds Max Cars (%d).", car, int(kMaxCars));
    return ValidCar(car) ? &m_participants[car] : nullptr;
}

int Race::GetFinishPostition(int car, int lap) {
    SSASSERT(ValidCar(car) && lap < GameRules_kMaxLaps,
             "Race::GetFinishPostition: lapNumber %d out of Range . {%d!<(%d || %d) )", lap, lap, car,
             int(GameRules_kMaxLaps));
    // The position counts from 0. A bad index gives -1, the same as a lap the car has not ended.
    return ValidCar(car) && ValidLap(lap) ? m_lapPositions[lap][car] : -1;
}

void Race::SetFinishPosition(int lap, int position, int car) {
    SSASSERT(lap < GameRules_kMaxLaps, "LapNumber not less then gameRules_kMaxLaps");
    SSASSERT(position < kMaxCars, "LapPos not less then kMaxCars");
    // The table is indexed by lap first, then car, while GetFinishPostition takes the car first. A
    // negative position passes the test and marks the lap as not ended.
    if (ValidLap(lap) && ValidCar(car) && position < kMaxCars) m_lapPositions[lap][car] = position;
}

int Race::GetLapArrivals(int lap) {
    SSASSERT(lap < GameRules_kMaxLaps, "LapNumber not less then gameRules_kMaxLaps");
    return ValidLap(lap) ? m_lapArrivals[lap] : -1;
}

bool Race::IsHumanCar(int car) {
    if (!ValidCar(car)) return false;
    // In a network game the car slot decides; otherwise the driver type does. Human cops count as
    // human, so a caller that wants racers must also test IsCop.
    if (InNetworkGame()) {
        const CarSlot* slot = Rules().GetCarSlot(car);
        return slot && slot->mHuman;
    }
    const int type = m_participants[car].m_driverType;
    return type == kHumanRacer || type == kHumanCop;
}

bool Race::IsCop(int car) {
    if (!ValidCar(car)) return false;
    const int type = m_participants[car].m_driverType;
    return type == kHumanCop || type == kComputerCop;
}

void Race::SetArrested(int car, bool arrested) {
    if (ValidCar(car)) m_participants[car].m_arrested = arrested;
}

bool Race::IsArrested(int car) { return ValidCar(car) && m_participants[car].IsArrested(); }
void Race::SetBeingArrested(int car, bool on) {
    if (ValidCar(car)) m_participants[car].m_beingArrested = on;
}
bool Race::IsBeingArrested(int car) { return ValidCar(car) && m_participants[car].IsBeingArrested(); }
bool Race::IsDisconnected(int car) { return ValidCar(car) && m_participants[car].IsDisconnected(); }
bool Race::IsCareerRace() { return gameRules() && Rules().IsCareerMode(); }

bool Race::AreRewardsPaid() {
    // Multiplayer mode and a network game are tested separately, as either one alone rules out
    // rewards.
    if ((gameRules() && Rules().GetGameMode() == kMultiplayer) || InNetworkGame()) return false;
    return IsRewardRace();
}

void Race::SetPresetEventLimit(int event, int value) {
    if (event >= 0 && event < kNumPresetLimits) gPresetEventLimits[event] = value;
}

int Race::GetPresetEventLimit(int event) {
    // An event outside the table has the limit 0, not the starting value of 3.
    return event >= 0 && event < kNumPresetLimits ? gPresetEventLimits[event] : 0;
}

// ---- racing state ---------------------------------------------------------------------------

bool Race::IsAnyHumanRacing(bool skipRemote) {
    const int last = Rules().GetLastLapIndex();
    for (int car = 0; car < kMaxCars; ++car) {
        if (!IsHumanCar(car) || IsCop(car)) continue;
        const CarSlot* slot = Rules().GetCarSlot(car);
        if (skipRemote && slot && slot->mRemote) continue;
        if (IsArrested(car) || IsDisconnected(car)) continue;
        // A car is still racing while its position at the last lap is -1. If the last lap's index
        // is outside the table, the car counts as racing too.
        if (!ValidLap(last) || m_lapPositions[last][car] < 0) return true;
    }
    return false;
}

int Race::CountRacersLeft() {
    if (InNetworkGame()) {
        int count = 0;
        for (int car = 0; car < NumCars(); ++car) {
            const RaceResults& r = m_participants[car];
            if (IsCop(car) || r.IsArrested() || r.IsDisconnected() || r.IsEliminated() || r.HasFinished() ||
                r.HasExceededLimit())
                continue;
            ++count;
        }
        return count;
    }
    // Outside a network game this counts entrants: each local player's car that is not a cop, plus
    // all computer racers. Whether they have finished or been arrested is not looked at.
    int count = 0;
    for (int player = 0; player < GameRules::kMaxLocalPlayers; ++player) {
        const int car = Rules().GetCarSlotValue(player);
        if (ValidCar(car) && !IsCop(car)) ++count;
    }
    return count + Rules().GetNumAIRacers();
}

// Finished and arrested racers still count here, unlike in CountRacersLeft, so GetPosition can use
// the result as the size of the field.
int Race::CountConnectedRacers() {
    int count = 0;
    for (int car = 0; car < NumCars(); ++car)
        if (!IsCop(car) && !m_participants[car].IsDisconnected()) ++count;
    return count;
}

bool Race::IsLastAtLap(int car, int lap) {
    // Positions count from 0 and cops take none: with 8 cars of which 2 are cops, the last racer
    // has position 8 - 2 - 1 = 5.
    return GetFinishPostition(car, lap) == NumCars() - Rules().GetNumCops() - 1;
}

bool Race::IsStillRacing(int car) {
    if (!ValidCar(car)) return false;
    const RaceResults& r = m_participants[car];
    if (r.IsEliminated() || r.IsArrested() || r.HasExceededLimit() || r.HasFinished() || r.IsDisconnected())
        return false;
    // GetLap counts from 0. In a race of 3 laps, 1 gives 2 < 3 and the car races on, while 2 gives
    // 3 < 3 and it is done.
    return r.GetLap() + 1 < Rules().GetNumLaps();
}

bool Race::IsOnFinalLap(int car) {
    const int last = Rules().GetLastLapIndex();
    if (last == 0) return true;
    // Compares a count with an index: if the last index is 2, a car with two laps completed is on
    // its third and final one.
    if (ValidCar(car) && m_participants[car].GetLapsCompleted() >= last) return true;
    TrackManager* tracks = trackManager();
    // A track that is not a loop is driven once, so every car on it is on its final lap.
    return tracks && !tracks->IsLooped();
}

// ---- queries for the HUD and the result screens ---------------------------------------------

float Race::GetFinishTime(int car) {
    const float finish = ValidCar(car) ? m_participants[car].GetFinishTime() : -1.0f;
    // A negative finish time means the car has not finished; the running race clock is returned
    // instead.
    if (finish >= 0.0f) return finish;
    const float ticks = GetRaceTicks();
    return ticks != 0.0f ? ticks : 0.0f;
}

float Race::GetTimeLeft(int car) {
    if (ValidCar(car) && m_participants[car].GetFinishTime() >= 0.0f) return 0.0f;
    // Not held at 0: a limit of 6000 gives 1500 at tick 4500, and a negative value once the limit
    // has passed.
    return float(Rules().GetData(kRaceTime)) - GetRaceTicks();
}

int Race::GetLapTime(int car) {
    if (!ValidCar(car)) return 0;
    const RaceResults& r = m_participants[car];
    if (r.GetFinishTime() < 0.0f) {
        // The time since the last completed lap ended: with the clock at 9000 and that end at
        // 7800, the lap has run 1200 ticks. Before the first lap is complete, the whole clock is
        // the lap time.
        if (r.GetLapsCompleted() > 0) return int(GetRaceTicks() - r.GetLapEndTime(r.GetLap()));
        return int(GetRaceTicks());
    }
    // After the finish this is the last lap's time. With only lap 0 driven, the finish time is
    // that lap's time.
    if (r.GetLap() > 0) return int(r.GetLapTicks(r.GetLap()));
    return int(r.GetFinishTime());
}

int Race::GetPosition(int car) {
    if (!ValidCar(car)) return 0;
    const RaceResults& r = m_participants[car];
    const bool net = InNetworkGame();
    // In a network game a finish time counts only in the results state; until then a car that is
    // still racing shows its running position.
    const bool finished = int(r.GetFinishTime()) >= 0 && (!net || netgame()->GetMode() == kNetStateResults);
    if (!finished) {
        if (net && r.IsDisconnected()) return 0;
        if (IsStillRacing(car)) return GetRacePosition(car) + 1;
    }
    // For race type 1 the place counts back from the size of the field: with 6 racers, an out
    // value of 1 gives place 6 and a value of 6 gives place 1.
    if (m_raceType == 1 && r.HasFinished()) {
        const int racers = net ? CountConnectedRacers() : Rules().GetNumAIRacers() + Rules().GetNumHumanPlayers();
        return racers - (r.GetOutTick() - 1);
    }
    // GetLap can be negative before the first lap ends, so lap 0 is read then. A lap not ended
    // holds -1, which makes the returned place 0.
    return GetFinishPostition(car, std::max(r.GetLap(), 0)) + 1;
}
