/*
 * Owns the live race of a game and the result copy beside it. CreateRace picks a kind from race
 * type and game mode, builds it and clones it; step and level calls are then forwarded to the live
 * race until LevelDeInit deletes both. SetResultRace swaps in a fresh copy under the live race's
 * lock. The lap and position queries read the live race, not the copy, and give a neutral value
 * when there is none.
 */
#include "source/sim/race/racemanager.h"

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racekinds.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kNumTypes = 14 };

// These numbers are not race types: type 0 maps to kSingle and type 8 to kStandard. Types 4 and 10
// share kQuotaChallenge, so 14 types need only 13 kinds.
enum Kind {
    kStandard, kSingle, kKnockout, kTournament, kTimeTrial, kQuotaChallenge, kFreeRun, kCopVsPerp, kTimedStandard,
    kQuota, kDualQuota, kBustedQuota, kArrestQuota,
};

// Race type to kind, for modes 0 and 1 (and any mode past 5); modes 2-5 differ in types 4 and 6.
const Kind kKinds[kNumTypes] = {kSingle,         kKnockout, kTournament, kTimeTrial,  kQuotaChallenge,
                                kFreeRun,        kCopVsPerp, kTimedStandard, kStandard, kQuota,
                                kQuotaChallenge, kDualQuota, kBustedQuota, kArrestQuota};

// The range check comes first because raceType indexes kKinds. Type 6 gives kCopVsPerp in mode 1
// but kStandard in mode 3.
Kind KindOf(int raceType, int gameMode) {
    if (raceType < 0 || raceType >= kNumTypes) return kStandard;
    const bool otherTable = gameMode >= 2 && gameMode <= 5;
    if (otherTable && raceType == 6) return kStandard;
    // Narrower than the rule for type 6: in modes 2 and 3, type 4 still gives kQuotaChallenge;
    // only modes 4 and 5 turn it into kStandard.
    if ((gameMode == 4 || gameMode == 5) && raceType == 4) return kStandard;
    return kKinds[raceType];
}

// The constructors take the game mode before the race type, the reverse of CreateRaceObject. Both
// are ints, so the compiler would accept them swapped.
template <class K>
Race* Make(const char* name, int memClass, int gameMode, int raceType) {
    return new (name, memClass) K(gameMode, raceType);
}

}  // namespace

Race* CreateRaceObject(int raceType, int gameMode, const char* name, int memClass) {
    switch (KindOf(raceType, gameMode)) {
    case kSingle: return Make<SingleRace>(name, memClass, gameMode, raceType);
    case kKnockout: return Make<LapKnockout>(name, memClass, gameMode, raceType);
    case kTournament: return Make<TournamentRace>(name, memClass, gameMode, raceType);
    case kTimeTrial: return Make<TimeTrial>(name, memClass, gameMode, raceType);
    case kQuotaChallenge: return Make<QuotaChallengeRace>(name, memClass, gameMode, raceType);
    case kFreeRun: return Make<FreeRun>(name, memClass, gameMode, raceType);
    case kCopVsPerp: return Make<CopVsPerp>(name, memClass, gameMode, raceType);
    case kTimedStandard: return Make<TimedStandardRace>(name, memClass, gameMode, raceType);
    case kQuota: return Make<QuotaRace>(name, memClass, gameMode, raceType);
    case kDualQuota: return Make<DualQuotaRace>(name, memClass, gameMode, raceType);
    case kBustedQuota: return Make<BustedQuotaRace>(name, memClass, gameMode, raceType);
    case kArrestQuota: return Make<ArrestQuotaRace>(name, memClass, gameMode, raceType);
    case kStandard:
    default: return Make<StandardRace>(name, memClass, gameMode, raceType);
    }
}

// After LevelDeInit both pointers are null and these deletes do nothing.
RaceManager::~RaceManager() {
    delete m_race;
    delete m_resultRace;
}

void RaceManager::CreateRace() {
    GameRules* rules = gameRules();
    // A point-to-point road is driven once: its end is the finish whatever lap count the set-up
    // came with (a quick race counts its laps on a track it drew, the command line's track can
    // replace it), and every reader of the last lap must agree with the lap reports.
    TrackManager* tracks = trackManager();
    // This must come before the race is built and cloned, so that both start from the corrected
    // count. A set-up of 3 laps on an open road becomes 1; a count that is already 1 is not
    // written or logged again.
    if (rules && tracks && !tracks->IsLooped() && rules->GetData(kNumLaps) != 1) {
        DEBUGPRINTF("RaceManager: track %d is not a loop: 1 lap, not %d\n", tracks->GetCurrentTrackIndex(),
                    int(rules->GetData(kNumLaps)));
        rules->SetData(kNumLaps, 1);
    }
    // An existing race is kept even if the rules have changed since; a new kind is built only
    // after LevelDeInit has cleared the old one.
    if (!m_race && rules)
        m_race = CreateRaceObject(rules->GetData(kRaceType), rules->GetData(kGameMode), "m_race", Race_MemClass());
    // Runs on every call, also for a race that was kept, and before the clone below, so a copy
    // made there is taken after the choice of vehicles.
    if (m_race && !InNetworkGame()) m_race->SelectVehicles(0);
    if (m_race && !m_resultRace) m_resultRace = m_race->Clone();
}

void RaceManager::StartRace() {
    CallTrace_Note("RaceManager::StartRace");
    if (m_race) m_race->StartRace();
}

void RaceManager::Update() {
    CallTrace_Note("RaceManager::Update");
    if (m_race) m_race->Update();
}

void RaceManager::LevelInit() {
    SSASSERT(m_race, "m_race");
    if (m_race) m_race->LevelInit();
}

// The race gets its own LevelDeInit before it is deleted. The result race goes as well, so result
// screens must be done with it by now. Nulling the pointers makes the queries report no race and
// lets CreateRace build again.
void RaceManager::LevelDeInit() {
    printf_Link("race manager: start level deinit\n");
    SSASSERT(m_race, "m_race");
    if (m_race) m_race->LevelDeInit();
    delete m_race;
    m_race = nullptr;
    delete m_resultRace;
    m_resultRace = nullptr;
}

// The limits of events 7, 8 and 3 go back to their presets even when there is no race to reset.
void RaceManager::LevelReset() {
    if (m_race) m_race->Reset();
    if (GameRules* rules = gameRules())
        for (int event : {7, 8, 3}) rules->SetEventLimit(event, Race::GetPresetEventLimit(event));
}

void RaceManager::BeforeLevelEnd() {
    if (m_race) m_race->BeforeLevelEnd();
}

void RaceManager::AfterLevelEnd() {
    if (m_race) m_race->AfterLevelEnd();
}

// The network thread writes the result race under the live race's lock; swap under it too.
void RaceManager::SetResultRace(Race* race) {
    // Cloning before the swap keeps the lock short and allows the current result race itself to be
    // passed in, as the old copy is still alive here. A null race clears the result.
    Race* clone = race ? race->Clone() : nullptr;
    if (m_race) m_race->Lock();
    Race* old = m_resultRace;
    m_resultRace = clone;
    if (m_race) m_race->Unlock();
    // Deleted only after m_resultRace points elsewhere and the lock is released, so a writer that
    // takes the lock finds the new copy.
    delete old;
}

// The per-car queries below go through this check, so a bad index or a missing race gives them
// null.
RaceResults* RaceManager::GetParticipant(int car) {
    if (!m_race || car < 0 || car >= kMaxCars) return nullptr;
    return m_race->GetRaceResults(car);
}

int RaceManager::GetCurrentLap(int car) {
    RaceResults* r = GetParticipant(car);
    return r ? r->GetLapsCompleted() : 0;
}

// The lap counts from zero, as in Race::LapCompleted, which reads its first lap as GetLapTicks(0).
// The fraction of a tick is cut off.
int RaceManager::GetLapTime(int car, int lap) {
    RaceResults* r = GetParticipant(car);
    return r ? int(r->GetLapTicks(lap)) : 0;
}

int RaceManager::GetBestLap(int car) {
    RaceResults* r = GetParticipant(car);
    return r ? r->GetBestLap() : -1;
}

bool RaceManager::IsAnyLocalHumanOnFinalLap() {
    GameRules* rules = gameRules();
    if (!m_race || !rules) return false;
    for (int car = 0; car < kMaxCars; ++car) {
        const CarSlot* slot = rules->GetCarSlot(car);
        // Remote humans are left out; IsAnyHumanOnFinalLap counts them.
        if (slot->mHuman && !slot->mRemote && m_race->IsOnFinalLap(car)) return true;
    }
    return false;
}

bool RaceManager::IsAnyHumanOnFinalLap() {
    GameRules* rules = gameRules();
    if (!m_race || !rules) return false;
    for (int car = 0; car < kMaxCars; ++car)
        if (rules->GetCarSlot(car)->mHuman && m_race->IsOnFinalLap(car)) return true;
    return false;
}

// Gives the completed laps of the human with the lowest car index: with a computer in car 0 and
// humans in cars 1 and 2, car 1 answers.
int RaceManager::GetPlayerLap() {
    GameRules* rules = gameRules();
    if (!m_race || !rules) return 0;
    for (int car = 0; car < kMaxCars; ++car) {
        if (!rules->GetCarSlot(car)->mHuman) continue;
        const int laps = m_race->GetRaceResults(car)->GetLapsCompleted();
        // A negative count is shown as 0.
        return laps > 0 ? laps : 0;
    }
    return 0;
}

int RaceManager::GetRacePosition(int car) { return m_race ? m_race->GetRacePosition(car) : Race::kNoPosition; }

// Writes all kMaxCars entries in either case, so the caller's array must be that long and needs no
// clearing first.
void RaceManager::GetRacePositions(int positions[kMaxCars]) {
    if (m_race) {
        m_race->GetRacePositions(positions);
        return;
    }
    for (int car = 0; car < kMaxCars; ++car) positions[car] = Race::kNoPosition;
}

Race* CurrentRace() {
    // A car outside a race (shown by the front end, stepped by its own tests) may find no
    // manager or no race manager: that is no race, not a fault to assert.
    SystemManager* systems = systemManager();
    // The slot is tested before GetRaceManager is called, which keeps a missing race manager a
    // quiet null.
    RaceManager* races = systems && systems->GetSystem(kSlotRaceManager) ? systems->GetRaceManager() : nullptr;
    return races ? races->GetRace() : nullptr;
}
