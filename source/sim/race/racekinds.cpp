/*
 * Race rules that vary by kind are supplied here as overrides on a shared Race base: what an
 * arrest or a completed lap does, when the race counts as decided, and which result statistic
 * comes next. Events such as Arrest and LapCompleted record their effect in m_participants and
 * start the end with FinishCar or SetEndCountdown. Update then runs step by step and calls EndRace
 * once the end tick is reached, so an event does not end the race by itself. Settings are read
 * from, and for tournaments written to, the shared GameRules object.
 */
#include "source/sim/race/racekinds.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/tournament.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// The result race is a copy of the live race's own kind.
template <class Kind>
Race* CloneAs(const Kind& race, const char* name) {
    // Kind is deduced from the static type of *this at the call, so a kind needs its own Clone
    // override; an inherited one would copy just the base part. The copy is heap allocated from
    // the race memory class under the given name, and the caller receives the pointer.
    return new (name, Race_MemClass()) Kind(race);
}

}  // namespace

StandardRace::StandardRace(int playSetup, int raceType) : Race(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* StandardRace::Clone() { return CloneAs(*this, "clonedQuotaObject2"); }

SingleRace::SingleRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* SingleRace::Clone() { return CloneAs(*this, "clonedQuotaObjecta"); }

LapKnockout::LapKnockout(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
    SetDefaultCriteria();
}
Race* LapKnockout::Clone() { return CloneAs(*this, "clonedQuotaObject6"); }

// No flags are set here because SelectVehicles sets them each time the race is prepared.
TournamentRace::TournamentRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {}
Race* TournamentRace::Clone() { return CloneAs(*this, "clonedQuotaObjectd"); }

TimeTrial::TimeTrial(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 1);
}
Race* TimeTrial::Clone() { return CloneAs(*this, "clonedTimeTrialObject"); }

FreeRun::FreeRun(int playSetup, int raceType) : StandardRace(playSetup, raceType) {
    SetFlags(0, 0);
}
Race* FreeRun::Clone() { return CloneAs(*this, "clonedQuotaObject4"); }

// The flags stay as the StandardRace constructor left them, 0 and 1.
TimedStandardRace::TimedStandardRace(int playSetup, int raceType) : StandardRace(playSetup, raceType) {}
Race* TimedStandardRace::Clone() { return CloneAs(*this, "clonedQuotaObject7"); }

TimedRaceBase::TimedRaceBase(int playSetup, int raceType) : Race(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* TimedRaceBase::Clone() { return CloneAs(*this, "clonedQuotaObjectb"); }

QuotaChallengeRace::QuotaChallengeRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* QuotaChallengeRace::Clone() { return CloneAs(*this, "clonedQuotaObject9"); }

CopVsPerp::CopVsPerp(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    // Base constructors run first, so this replaces the 1, 1 set by TimedRaceBase.
    SetFlags(0, 0);
    // The rules object may not exist yet when a race is constructed; m_roundsLeft is loaded only
    // if it does. Update reloads it whenever a match ends.
    if (GameRules* rules = gameRules()) m_roundsLeft = rules->GetData(kNumRaces);
}
Race* CopVsPerp::Clone() { return CloneAs(*this, "clonedQuotaObject1"); }

QuotaRace::QuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* QuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject8"); }

DualQuotaRace::DualQuotaRace(int playSetup, int raceType) : QuotaRace(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* DualQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject0"); }

BustedQuotaRace::BustedQuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* BustedQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject3"); }

ArrestQuotaRace::ArrestQuotaRace(int playSetup, int raceType) : TimedRaceBase(playSetup, raceType) {
    SetFlags(1, 1);
}
Race* ArrestQuotaRace::Clone() { return CloneAs(*this, "clonedQuotaObject5"); }

// ---- what the kinds replace -----------------------------------------------------------------

namespace {

// kKnockOutDelay counts Update steps, while kArrestHold is four seconds expressed in simulation
// ticks. kDefaultRaceTime and kLongestRaceTime share the unit of the kRaceTime rule, which is
// compared with race ticks.
enum { kKnockOutDelay = 600, kNetLastLap = 99, kResultNewRound = 17, kKnockOutSpeech = 2, kDefaultRaceTime = 10800,
       kLongestRaceTime = 5184000, kArrestHold = 4 * kSimTicksPerSecond };

// Dereferences without a test, so the rules object must exist before anything below is called; the
// constructor of CopVsPerp makes its own null test instead.
GameRules& Rules() { return *gameRules(); }

// The entry after `stat`, wrapping; a stat not in the cycle gives the first.
int NextInCycle(std::initializer_list<int> cycle, int stat) {
    // In the cycle {5, 6, 7}, 6 gives 7, 7 wraps to 5, and a stranger such as 2 gives 5. The list
    // must not be empty, since the fallback reads its first entry.
    for (auto it = cycle.begin(); it != cycle.end(); ++it)
        if (*it == stat) return it + 1 != cycle.end() ? *(it + 1) : *cycle.begin();
    return *cycle.begin();
}

bool IsLocalCar(int car) {
    for (int player = 0; player < GameRules::kMaxLocalPlayers; ++player)
        if (Rules().GetCarSlotValue(player) == car) return true;
    return false;
}

}  // namespace

// Offline, one car past the lap limit settles the race for everyone. In a network game it goes on
// until no human is racing, so the first finisher does not cut the others off.
bool StandardRace::IsRaceDecided() {
    if (InNetworkGame()) return !IsAnyHumanRacing(false);
    return AnyCarPastLapLimit() || !IsAnyHumanRacing(false);
}

void SingleRace::Arrest(int, int perp, int) {
    SSASSERT(perp > -1, "Wacked perpid in Arrest.\n");
    if (!ValidCar(perp)) return;
    DebugPrintf("RACEMANAGER: Informed by AI of %d'sArrest.\n", perp);
    SSASSERT(!IsArrested(perp), "Shouldn't already be disqualified! (%d)", perp);
    SetArrested(perp, true);
    RaceResults& busted = m_participants[perp];
    busted.AddBusted();
    busted.m_pursuitCount = 0;
    const bool human = IsHumanCar(perp);
    if (human) FinishCar(perp);
    IsRaceDecided();
    // A lone human gets a countdown of 0, while with several humans it is 3. The arrest of a
    // computer car starts no countdown, so the race carries on.
    if (human) SetEndCountdown(Rules().GetNumHumanPlayers() > 1 ? 3 : 0);
}

// ---- the lap knock-out ----------------------------------------------------------------------

void LapKnockout::SetDefaultCriteria() {
    static const int32_t kCriteria[kNumCriteria] = {8, 0, 2, 6, 7, 9, 9, 9, 9, 9};
    // The length comes from the destination, so the table must hold at least as many bytes as
    // m_criteria.
    std::memcpy(m_criteria, kCriteria, sizeof m_criteria);
}

// The knock-out count, debt and delay belong to one race; values left over would make
// CountRacersLeft and the network settlement start wrong.
void LapKnockout::ResetResults() {
    Race::ResetResults();
    m_knockedOut = 0;
    m_countdown = 0;
    m_owed = 0;
    m_owedLap = 0;
}

// Offline, the next-to-last car over the line knocks out the one still behind it at once. In a
// network game the knock-out is only recorded as owed here, and the host carries it out in Update
// after a delay. Lap 0 knocks nobody out.
float LapKnockout::LapCompleted(int car, int lap, float t, float b) {
    t = Race::LapCompleted(car, lap, t, b);
    if (lap == 0 || !ValidCar(car)) return t;
    if (!InNetworkGame()) {
        if (!IsLastAtLap(car, lap - 1)) return t;
        DebugPrintf("RACEMANAGER:: Next To Last Racer (%d) crossed the finish line. Who is Last?", car);
        for (int other = 0; other < NumCars(); ++other) {
            if (other == car || IsCop(other) || IsKnockedOut(other)) continue;
            // More than lap - 1 laps means this lap is already done, so the first car that fails
            // the test is the straggler. The return below limits a crossing to one knock-out.
            if (m_participants[other].GetLapsCompleted() > lap - 1) continue;
            KnockOut(other);
            // One racer leaves per lap, so 4 racers need 3 laps: at lap 3 the test is 3 == 4 - 1,
            // a single racer remains and the end countdown starts.
            if (lap == Rules().GetNumAIRacers() + Rules().GetNumHumanPlayers() - 1) SetEndCountdown(4);
            return t;
        }
        SSASSERT(false, "No one was knocked out even though the next to last person crossed the lap line.");
        return t;
    }
    const int left = CountRacersLeft();
    // d is the number of laps not yet charged as knock-outs, and remaining is how many racers
    // survive once they are. With 4 left and lap 1 uncharged, d is 1 and remaining is 3. When the
    // third car completes the lap, n reaches 3, one knock-out is owed and the delay starts.
    const int d = lap - m_owedLap;
    const int remaining = left - d;
    int n = 0;
    for (int other = 0; other < NumCars(); ++other)
        if (!IsCop(other) && m_participants[other].GetLapsCompleted() > lap - 1) ++n;
    if (d > 0 && n + m_owed >= remaining) {
        m_countdown = kKnockOutDelay;
        m_owed += d;
        // Moving m_owedLap forward makes d zero for later cars on the same lap, so a lap is
        // charged once.
        m_owedLap = lap;
    }
    // Once all the racers left have completed the lap there is no straggler to wait for, so the
    // delay is dropped and the host settles on its next step. With 4 left, this happens when n
    // reaches 4.
    if (m_owed > 0 && n >= left) m_countdown = 0;
    // With 1 racer left and 1 uncharged lap, remaining is 0: nobody is left to eliminate, so the
    // car that crossed finishes.
    if (remaining <= 0) {
        FinishCar(car);
        if (IsHostingServer()) server()->OnFirstFinish(car);
    }
    return t;
}

void LapKnockout::KnockOut(int car) {
    DebugPrintf("RACEMANAGER:: Player %d is LAST and is KNOCKEDOUT!", car);
    if (!ValidCar(car) || IsKnockedOut(car)) return;
    // The value stored is a running number, not a time: the first car out gets 1, the next 2. The
    // early return above keeps a car from being numbered twice, which would also lower the offline
    // CountRacersLeft too far.
    m_participants[car].SetOutTick(++m_knockedOut);
    FinishCar(car);
    const bool human = IsHumanCar(car);
    if (human && (IsLocalCar(car) || (!InNetworkGame() && Rules().GetNumHumanPlayers() == 2)))
        if (Speech* s = speech()) s->SayLapCall(kKnockOutSpeech);
    IsRaceDecided();
    if (human) {
        // The countdown is 0 only for a lone human who has been busted; being last on a lap
        // without any bust gives 3.
        const bool neverBusted = m_participants[car].GetBustedCount() == 0;
        SetEndCountdown(neverBusted || Rules().GetNumHumanPlayers() > 1 ? 3 : 0);
    }
}

void LapKnockout::Arrest(int, int busted, int) {
    if (!ValidCar(busted)) return;
    // The bust must be recorded before KnockOut, which reads the count to choose the end
    // countdown.
    m_participants[busted].AddBusted();
    m_participants[busted].m_pursuitCount = 0;
    KnockOut(busted);
}

bool LapKnockout::IsLastAtLap(int car, int lap) {
    const int racers = Rules().GetNumHumanPlayers() + Rules().GetNumAIRacers();
    // The place that triggers a knock-out falls by one per lap as the field shrinks. With 4 racers
    // it is 4 - 1 - 1 = 2 at lap index 0, then 1, then 0.
    return GetFinishPostition(car, lap) == racers - (lap + 1) - 1;
}

int LapKnockout::CountRacersLeft() {
    if (InNetworkGame()) return Race::CountRacersLeft();
    return Rules().GetNumHumanPlayers() + Rules().GetNumAIRacers() - m_knockedOut;
}

int LapKnockout::CountConnectedRacers() {
    int count = 0;
    // A car that was knocked out still counts after it disconnects, so leaving the session once
    // out does not reduce the total.
    for (int car = 0; car < NumCars(); ++car)
        if (!IsCop(car) && (!IsDisconnected(car) || IsKnockedOut(car))) ++count;
    return count;
}

bool LapKnockout::IsAnyHumanRacing(bool skipRemote) {
    // A human is racing until a place is recorded for this last lap; a negative entry means none
    // yet. Network games use a fixed lap index of 99 in place of the lap setting. If the index is
    // outside the valid laps, a human who is not otherwise out counts as still racing.
    const int last = InNetworkGame() ? int(kNetLastLap) : Rules().GetNumLaps() - 1;
    for (int car = 0; car < kMaxCars; ++car) {
        if (!IsHumanCar(car) || IsCop(car)) continue;
        const CarSlot* slot = Rules().GetCarSlot(car);
        if (skipRemote && slot && slot->mRemote) continue;
        const RaceResults& r = m_participants[car];
        if (r.IsArrested() || r.IsDisconnected() || IsKnockedOut(car) || r.HasExceededLimit()) continue;
        if (!ValidLap(last) || m_lapPositions[last][car] < 0) return true;
    }
    return false;
}

bool LapKnockout::IsRaceDecided() {
    // A network race runs until a single racer is left, whatever the lap; offline it is decided
    // when no human is racing.
    if (InNetworkGame()) return CountRacersLeft() < 2;
    return !IsAnyHumanRacing(false);
}

// Takes the first racer who has not got beyond the given lap index. If all have, the car whose
// place on that lap equals m_lapArrivals[lap] goes instead. Returns false when nobody fits, which
// tells Update to stop and keep the remaining debt.
bool LapKnockout::KnockOutLastAtLap(int lap) {
    const bool net = InNetworkGame();
    int taken = -1, lastPlaced = -1;
    for (int car = 0; car < NumCars(); ++car) {
        if (IsCop(car)) continue;
        const RaceResults& r = m_participants[car];
        const bool out = net ? r.IsEliminated() || r.IsArrested() || r.HasExceededLimit() || IsKnockedOut(car) ||
                                   r.IsDisconnected()
                             : !IsStillRacing(car);
        if (out) continue;
        if (r.GetLapsCompleted() <= lap) {
            taken = car;
            break;
        }
        if (ValidLap(lap) && GetFinishPostition(car, lap) == m_lapArrivals[lap]) lastPlaced = car;
    }
    if (taken == -1) taken = lastPlaced;
    if (taken == -1) return false;
    KnockOut(taken);
    if (IsHostingServer()) server()->OnFirstFinish(taken);
    return true;
}

void LapKnockout::Update() {
    // Only the host settles owed knock-outs, and only when TestSignal succeeds, which Unlock then
    // pairs with; otherwise the countdown waits for a later step. After the delay the loop works
    // off the whole debt. m_owedLap counts from 1 while lap indexes count from 0, hence the
    // subtraction.
    if (InNetworkGame() && IsHostingServer() && m_owed > 0 && m_owedLap > 0 && TestSignal()) {
        if (m_countdown > 0) {
            --m_countdown;
        } else {
            while (m_owed > 0 && KnockOutLastAtLap(m_owedLap - 1)) --m_owed;
            m_countdown = 0;
        }
        Unlock();
    }
    if (IsEndTickReached()) EndRace();
}

int LapKnockout::GetNextStat(int stat) {
    // Unless there is exactly one human, 2 is looked up as if it were 4 and is therefore followed
    // by 6.
    if (stat == 2 && Rules().GetNumHumanPlayers() != 1) stat = 4;
    return NextInCycle({1, 2, 4, 6, 7}, stat);
}

// ---- the tournament race --------------------------------------------------------------------

void TournamentRace::SelectVehicles(int) {
    SetFlags(0, 1);
    GameRules& rules = Rules();
    Tournament* t = rules.GetEventTournament();
    SSASSERT(t, "m_TourneyData");
    if (!t) return;
    // The settings are saved before anything below overwrites them, so that LevelDeInit can
    // restore them.
    t->SaveGlobals();
    // A running tournament dictates the line-up: its stored counts and settings are copied into
    // the rules. A tournament not yet started goes the other way, and the rules as set up are
    // stored in it for the races that follow.
    if (t->IsRunning()) {
        const int humans = t->GetNumHumans();
        if (humans == 1) {
            rules.SetLocalCar(-1, 1);
        } else {
            rules.SetLocalCar(0, 0);
            rules.SetLocalCar(1, 1);
        }
        rules.SetData(kNumPlayers, humans);
        rules.SetNumCops(t->GetNumCops());
        rules.SetData(kNumOpps, t->GetNumAI());
        rules.SetNumCars(humans + t->GetNumAI() + t->GetNumCops());
        rules.SetNumTrafficCars(t->GetNumTrafficCars());
        rules.SetData(kOppCarClass, t->GetOppCarClass());
        rules.SetData(kOppSkill, t->GetOppSkill());
        rules.SetData(kTraffic, t->GetTraffic());
        for (int car = 0; car < kMaxCars; ++car) {
            CarSlot* slot = rules.GetCarSlot(car);
            if (car < humans) {
                slot->mCop = 0;
                slot->mTraffic = 0;
            } else {
                // Cars after the humans are reloaded from the tournament, so the same opponents
                // return in each race. The argument 1 to SelectVehicles below keeps them, whereas
                // a new tournament passes 0.
                t->UnpackCar(car, slot);
            }
        }
        Race::SelectVehicles(1);
        for (int car = 0; car < kMaxCars; ++car) t->PackCar(car, *rules.GetCarSlot(car));
        // From the second race on, starting places follow the standings: the leader gets 7, the
        // next 6, the third 5. The stable sort leaves tied cars in car order, and cops and traffic
        // are not placed.
        if (t->GetCurrentRace() >= 1) {
            int order[kMaxCars], count = 0;
            for (int car = 0; car < rules.GetNumCars() && car < kMaxCars; ++car) {
                const CarSlot* slot = rules.GetCarSlot(car);
                if (!slot->mCop && !slot->mTraffic) order[count++] = car;
            }
            std::stable_sort(order, order + count, [t](int a, int b) { return t->IsAheadInStandings(a, b); });
            for (int n = 0; n < count; ++n) rules.GetCarSlot(order[n])->mStartPosition = 7 - n;
        }
    } else if (!t->IsComplete()) {
        t->Start();
        for (int car = 0; car < kMaxCars; ++car) {
            rules.GetCarSlot(car)->mCop = 0;
            rules.GetCarSlot(car)->mTraffic = 0;
        }
        Race::SelectVehicles(0);
        // Read after SelectVehicles has run, so any change it makes to the rules is what the
        // tournament stores.
        t->SetNumRaces(rules.GetData(kNumRaces));
        t->SetNumHumans(rules.GetNumHumanPlayers());
        t->SetNumCops(rules.GetNumCops());
        t->SetNumAI(rules.GetNumAIRacers());
        t->SetNumTrafficCars(rules.GetNumTrafficCars());
        t->SetOppCarClass(rules.GetData(kOppCarClass));
        t->SetOppSkill(rules.GetData(kOppSkill));
        t->SetTraffic(rules.GetData(kTraffic));
        for (int car = 0; car < kMaxCars; ++car) t->PackCar(car, *rules.GetCarSlot(car));
    }
    // Start or the tests above may leave a complete tournament, which has no next race to load, so
    // the rules stay as they are.
    if (t->IsComplete()) return;
    const int race = t->GetCurrentRace();
    TourneyRaceInfo info;
    t->GetRaceInfo(race, &info);
    // A race without a stored description (no laps) runs as set up rather than being decided at once.
    if (info.mLaps < 1) info = rules.GetRaceInfo();
    const int track = info.mTrack;
    rules.SetData(kTrack, track);
    // The race count and cop setting come from the tournament even when the description fell back
    // to the rules' own.
    info.mRaces = t->GetNumRaces();
    info.mCops = t->HasCops();
    rules.ApplyRaceInfo(info);
    if (TrackManager* tracks = trackManager()) tracks->SetCurrentTrack(track);
}

void TournamentRace::LevelDeInit() {
    // An unfinished race must not leave its standings behind.
    if (HasEnded()) return;
    if (Tournament* t = Rules().GetEventTournament()) t->RestoreGlobals();
}

void TournamentRace::Arrest(int cop, int busted, int ignored) {
    // The arrest state is tested before the base call, while it still shows whether the car was
    // arrested earlier. Replays do not touch the points.
    if (ValidCar(busted) && !IsArrested(busted) && !Rules().IsReplay())
        if (Tournament* t = Rules().GetEventTournament()) t->MarkNoPoints(busted);
    Race::Arrest(cop, busted, ignored);
}

// ---- the time trial, the free run and the timed standard race ------------------------------

void TimeTrial::Update() {
    if (IsEndTickReached()) EndRace();
}

void TimeTrial::ResetResults() {
    Race::ResetResults();
    // Zero means the clock has not started; GetRaceTicks returns 0 until the first crossing sets a
    // tick of at least 1.
    m_startTick = 0;
}

float TimeTrial::LapCompleted(int car, int lap, float t, float b) {
    // The clock starts at the first crossing of the line.
    if (m_startTick < 1) m_startTick = SimClock::Get().GetRaceTicks();
    return Race::LapCompleted(car, lap, t, b);
}

float TimeTrial::GetRaceTicks() {
    if (m_startTick < 1) return 0.0f;
    // Time is measured from the first crossing: with a start at tick 300, tick 1000 reads as 700.
    return float(SimClock::Get().GetRaceTicks() - m_startTick);
}

int TimeTrial::GetNextStat(int stat) {
    const bool manyLaps = Rules().GetNumLaps() > 2;
    const bool onePlayer = Rules().GetNumHumanPlayers() == 1;
    int next = NextInCycle({1, 0, 4, 6, 7}, stat);
    // Statistic 1 is skipped with two laps or fewer, and 4 unless there is exactly one human. With
    // two humans, 0 leads to 4, which is passed over for 6. The two are not neighbours in the
    // cycle, so one skip each is enough.
    if (next == 1 && !manyLaps) next = NextInCycle({1, 0, 4, 6, 7}, next);
    if (next == 4 && !onePlayer) next = NextInCycle({1, 0, 4, 6, 7}, next);
    return next;
}

void FreeRun::Update() {
    if (IsEndTickReached()) EndRace();
}

float TimedStandardRace::LapCompleted(int car, int lap, float t, float b) {
    t = Race::LapCompleted(car, lap, t, b);
    // Any completed lap finishes the car, whatever the lap number or the lap setting.
    FinishCar(car);
    return t;
}

bool TimedStandardRace::IsRaceDecided() {
    return StandardRace::IsRaceDecided() || GetRaceTicks() > float(Rules().GetData(kRaceTime));
}

float TimedStandardRace::GetTimeLeft(int car) {
    int32_t rules[GameRules::kNumEventRules], medals[GameRules::kNumMedals];
    Rules().GetEventRules(rules, medals);
    // Event rule 6 is in seconds and is converted to ticks here. A finish time of zero or more
    // means the car is done, which freezes its result: a limit of 5400 and a finish at 5000 leave
    // 400. The result goes negative once the limit is passed.
    const float limit = float(rules[6] * kSimTicksPerSecond);
    if (ValidCar(car) && m_participants[car].GetFinishTime() >= 0.0f) return limit - m_participants[car].GetFinishTime();
    const float ticks = GetRaceTicks();
    return ticks == 0.0f ? limit : limit - ticks;
}

int TimedStandardRace::GetNextStat(int stat) { return NextInCycle({0, 6, 7}, stat); }

// ---- the timed kinds ------------------------------------------------------------------------

void TimedRaceBase::UpdateTimed() {
    if (IsEndTickReached()) EndRace();
    if (GetRaceTicks() > float(Rules().GetData(kRaceTime))) SetEndCountdown(4);
}

void TimedRaceBase::Update() { UpdateTimed(); }

void TimedRaceBase::SelectVehicles(int keepComputerCars) {
    Race::SelectVehicles(keepComputerCars);
    const int time = Rules().GetData(kRaceTime);
    // Checked after the base call so that the value finally in force is the one tested. Zero and
    // the longest time itself are accepted; anything outside is replaced by the default.
    if (time < 0 || time > kLongestRaceTime) Rules().SetData(kRaceTime, kDefaultRaceTime);
}

void QuotaChallengeRace::Update() {
    UpdateTimed();
    const int now = SimClock::Get().GetTicks();
    // Frees human cars whose hold has run out. Arrest sets the deadline from this same clock, so
    // the two can be compared directly.
    for (int car = 0; car < kMaxCars; ++car)
        if (IsHumanCar(car) && IsArrested(car) && m_arrestedUntil[car] <= now) SetArrested(car, false);
}

void QuotaChallengeRace::Arrest(int cop, int busted, int) {
    if (ValidCar(cop)) {
        RaceResults& r = m_participants[cop];
        r.AddArrest();
        if (AreRewardsPaid())
            r.AddMoney(RaceResults::kMoneyRaceKind, m_rewards.GetArrestReward(Rules().GetDifficulty()));
        r.m_pursuitCount = 0;
    }
    // Only a human car is held, and only for four seconds; it then races on, so an arrest does not
    // end this kind of race.
    if (ValidCar(busted) && IsHumanCar(busted)) {
        SetArrested(busted, true);
        m_arrestedUntil[busted] = SimClock::Get().GetTicks() + kArrestHold;
    }
}

int QuotaChallengeRace::GetNextStat(int stat) { return NextInCycle({3, 6, 7}, stat); }

// ---- the cop-versus-perp match --------------------------------------------------------------

bool CopVsPerp::IsMatchDecided() const {
    const int a = Rules().GetCarSlotValue(0), b = Rules().GetCarSlotValue(1);
    // Update takes one more round off after settling a match, so a match that used all its rounds
    // ends at -1 and is not reported as decided again.
    if (m_roundsLeft < 0) return false;
    const int sa = GetRoundScore(a), sb = GetRoundScore(b);
    // The match is over when the trailing car can at best draw level. Scores of 2 and 1 with one
    // round left give 1 + 1 <= 2, so it is decided; 1 and 0 with two left give 0 + 2 <= 1, so it
    // goes on.
    return sa + m_roundsLeft <= sb || sb + m_roundsLeft <= sa;
}

void CopVsPerp::StartRoundTimer(int seconds) {
    // -1 means no timer is running. A running timer is left alone, so a second call cannot
    // postpone the next round.
    if (m_roundEnd == -1) m_roundEnd = SimClock::Get().GetTicks() + seconds * kSimTicksPerSecond;
}

bool CopVsPerp::IsRoundTimeUp() const { return m_roundEnd != -1 && SimClock::Get().GetTicks() >= m_roundEnd; }

void CopVsPerp::EndRound(int winner) {
    // Without a valid winner nobody scores, but the round is still used up.
    if (ValidCar(winner)) ++m_scores[winner];
    --m_roundsLeft;
    if (!IsMatchDecided()) {
        // The match goes on: the next round starts when the round timer runs out. An end
        // countdown here would take both cars out and end nothing.
        ClearRound();
        StartRoundTimer(4);
    }
    // Raised for the next Update, which either settles the match or lowers the flag again.
    m_roundDecided = 1;
}

void CopVsPerp::Arrest(int cop, int busted, int) {
    // A car already arrested is ignored, so one arrest cannot use up two rounds.
    if (Rules().IsReplay() || !ValidCar(busted) || IsArrested(busted)) return;
    DebugPrintf("RACEMANAGER: Informed by AI of Arrest.\n");
    m_participants[busted].AddBusted();
    m_participants[busted].m_pursuitCount = 0;
    if (ValidCar(cop)) {
        m_participants[cop].AddArrest();
        m_participants[cop].m_pursuitCount = 0;
    }
    SetArrested(busted, true);
    EndRound(cop);
}

void CopVsPerp::ArrestEluded(int, int car, int intensity) {
    if (Rules().IsReplay() || !ValidCar(car) || IsArrested(car)) return;
    DebugPrintf("RACEMANAGER: Informed by AI of Arrest Eluded. Intensity: %d\n", intensity);
    RaceResults& r = m_participants[car];
    ++r.m_eludedCount;
    if (AreRewardsPaid())
        r.AddMoney(RaceResults::kMoneyElude, m_rewards.GetEludeReward(intensity, Rules().GetDifficulty()));
    r.m_pursuitCount = 0;
    // Getting away wins the round for the car that eluded, just as an arrest wins it for the cop.
    EndRound(car);
}

void CopVsPerp::Update() {
    const int a = Rules().GetCarSlotValue(0), b = Rules().GetCarSlotValue(1);
    // The round is "decided" for one step only: the round timer and the end tick are watched
    // on every step, or a match would stall between rounds or after its last one.
    if (IsEndTickReached()) {
        EndRace();
        // Rounds and scores are reset as the race ends, so a following match starts from the full
        // count.
        m_roundsLeft = Rules().GetData(kNumRaces);
        ClearRound();
        if (ValidCar(a)) m_scores[a] = 0;
        if (ValidCar(b)) m_scores[b] = 0;
    }
    if (IsRoundTimeUp()) {
        // The flags return to their start-of-round state and the timer goes back to -1, so this
        // block runs once per round.
        m_roundRunning = 1;
        m_secondRound = 0;
        m_roundDecided = 0;
        m_roundEnd = -1;
        if (FE* fe = frontEnd()) fe->SetResult(kResultNewRound);
    }
    if (!m_roundDecided) return;
    if (IsMatchDecided()) {
        // The score of the car in slot 0 is reported as arrests and that of slot 1 as eludes,
        // replacing the counts gathered during the rounds.
        if (ValidCar(a)) m_participants[a].m_arrestCount = m_scores[a];
        if (ValidCar(b)) m_participants[b].m_eludedCount = m_scores[b];
        SetEndCountdown(4);
        --m_roundsLeft;
    }
    if (!m_secondRound) {
        m_secondRound = 1;
        m_roundDecided = 0;
    }
}

int CopVsPerp::GetNextStat(int stat) { return NextInCycle({5, 6, 7}, stat); }

// ---- the quota kinds ------------------------------------------------------------------------

void QuotaRace::Update() {
    // Unlike the kinds that use UpdateTimed, the race time limit is not checked; the first arrest
    // starts the countdown.
    if (IsEndTickReached()) EndRace();
}

void QuotaRace::Arrest(int cop, int, int) {
    if (ValidCar(cop)) m_participants[cop].AddArrest();
    SetEndCountdown(4);
}

int QuotaRace::GetNextStat(int stat) { return NextInCycle({0, 6, 7}, stat); }

void DualQuotaRace::Update() { UpdateTimed(); }

void DualQuotaRace::Arrest(int cop, int busted, int) {
    // Only human cars are credited, and the two sides are handled separately, so one arrest can
    // count for both, one or neither.
    if (ValidCar(cop) && IsCop(cop) && IsHumanCar(cop)) {
        m_participants[cop].AddArrest();
        m_participants[cop].m_pursuitCount = 0;
    }
    if (ValidCar(busted) && IsHumanCar(busted)) {
        m_participants[busted].AddBusted();
        m_participants[busted].m_pursuitCount = 0;
    }
}

void BustedQuotaRace::Update() { UpdateTimed(); }

void BustedQuotaRace::Arrest(int, int busted, int) {
    // Counts busts against the arrested car and ignores the cop; the race runs on until
    // UpdateTimed sees the time limit passed.
    if (!ValidCar(busted)) return;
    m_participants[busted].AddBusted();
    m_participants[busted].m_pursuitCount = 0;
}

void ArrestQuotaRace::Update() { UpdateTimed(); }

void ArrestQuotaRace::Arrest(int cop, int, int) {
    if (!ValidCar(cop)) return;
    RaceResults& r = m_participants[cop];
    r.AddArrest();
    // The arrest counts even when rewards are not being paid; only the money depends on that and
    // on the difficulty.
    if (AreRewardsPaid()) r.AddMoney(RaceResults::kMoneyRaceKind, m_rewards.GetArrestReward(Rules().GetDifficulty()));
    r.m_pursuitCount = 0;
}
