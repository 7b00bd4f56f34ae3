// What a race adds to the local players' statistics, and the cells of the result table.
#include <algorithm>

#include "libs/plexa/include/gui/glist.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/race.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace {

// kFreeRunType and kPlaySetupFive share the value 5 but belong to different scales: one is
// compared with the race type, the other with m_playSetup.
enum { kTournamentType = 2, kFreeRunType = 5, kQuotaChallengeType = 10, kPlaySetupFive = 5 };
enum { kTimeFormat = 3 };
constexpr float kTimeLimit = 6000.0f;
constexpr float kMetresPerSecondToMph = 2.23699f;
constexpr float kMetresPerSecondToKph = 3.6f;

bool InRange(int i, int count) { return i >= 0 && i < count; }

// A tournament race that is not the last counts money, distance and records, not the race.
bool IsTournamentRunning(GameRules& rules) {
    if (rules.GetData(kRaceType) != kTournamentType) return false;
    Tournament* tournament = rules.GetEventTournament();
    // A tournament race type without a tournament object counts as not running, so the race is
    // then counted in full.
    return tournament && !tournament->IsComplete();
}

// Amounts of 0 or less are ignored. The overall total takes every other amount; the tables by type
// and setup take it just when their index fits.
void AddMoney(PlayerSetup& s, int amount, int raceType, int playSetup) {
    if (amount <= 0) return;
    s.mRaceTotals[2] += amount;
    if (InRange(raceType, PlayerSetup::kNumRaceTypes)) s.mMoneyPerType[raceType] += amount;
    if (InRange(playSetup, PlayerSetup::kNumGameModes)) s.mMoneyPerSetup[playSetup] += amount;
}

}  // namespace

// Adds one race to the setup of each local player with a valid car. The totals are increased, so a
// second call for the same race would count it twice. The results and m_places must be settled
// first.
void Race::UpdateCareerStats() {
    GameRules* rules = gameRules();
    if (!rules) return;
    TrackManager* tracks = trackManager();
    // -1 stands for no track manager and fails the range checks below.
    const int currentTrack = tracks ? tracks->GetCurrentTrackIndex() : -1;
    const int setupTrack = rules->GetData(kTrack);
    const int type = m_raceType;
    const bool tournamentRunning = IsTournamentRunning(*rules);
    for (int player = 0; player < GameRules::kMaxLocalPlayers; ++player) {
        const int car = rules->GetCarSlotValue(player);
        PlayerSetup* setup = ValidCar(car) ? rules->GetPlayerSetup(player) : nullptr;
        if (!setup) continue;
        PlayerSetup& s = *setup;
        const RaceResults& r = m_participants[car];
        // Without an AI base there is no driven car and no vehicle id: the odometer and the tables
        // by vehicle are skipped, the rest is still counted.
        AI::RacerBase* ai = AI::System::findCarBase(aiSystem(), car);
        Car_tObj* driven = ai ? ai->getCar() : nullptr;
        // Tables are indexed by vehicle and track: ids outside them are skipped.
        const int vehicle = ai ? ai->getCarModel() : -1;
        const bool vehicleKnown = InRange(vehicle, PlayerSetup::kNumCars);

        if (driven) s.mDistance += driven->GetStats()->GetOdometer();
        s.SetBestResult(currentTrack, vehicle, r.GetBestLap());
        s.mTotals[0] += r.GetArrestCount();
        // The larger of the stored and the new speed is passed on, so an unrecorded speed of -1
        // doesn't replace a real one.
        if (vehicleKnown)
            s.SetCarStats(vehicle, std::max(s.mTopSpeedPerCar[vehicle], r.m_topSpeed),
                          std::max(s.mFinishSpeedPerCar[vehicle], r.m_finishSpeed));
        if (driven) s.AddRaceStats(vehicle, *driven->GetStats());
        if (InRange(setupTrack, PlayerSetup::kNumTracks) && InRange(currentTrack, PlayerSetup::kNumTracks))
            s.SetTrackStats(setupTrack, std::max(s.mTopSpeedPerTrack[currentTrack], r.m_topSpeed),
                            std::max(s.mFinishSpeedPerTrack[currentTrack], r.m_finishSpeed));
        s.mTopSpeed = std::max(s.mTopSpeed, r.m_topSpeed);

        // The medal money (category 3) is left out here and added by its own call. Since AddMoney
        // drops a sum of 0 or less, a negative sum here doesn't reduce the medal money.
        AddMoney(s, r.GetMoney(0) + r.GetMoney(1) + r.GetMoney(2) + r.GetMoney(4), type, m_playSetup);
        AddMoney(s, r.GetMoney(RaceResults::kMoneyMedal), type, m_playSetup);
        // Counted before the tournament check, so this total also rises for a race of an
        // unfinished tournament.
        ++s.mRaceTotals[0];
        if (!tournamentRunning) {
            if (InRange(type, PlayerSetup::kNumRaceTypes)) ++s.mRacesPerType[type];
            const int mode = rules->GetData(kGameMode);
            if (InRange(mode, PlayerSetup::kNumGameModes)) ++s.mRacesPerMode[mode];
        }

        const int done = r.GetLapsCompleted();
        // End times are cumulative, so the end of the last completed lap is the whole race time:
        // with 3 laps done, index 2.
        const int raceTime = done > 0 ? int(r.GetLapEndTime(done - 1)) : -1;
        // A car that finished no lap adds no time.
        if (raceTime > 0) {
            s.mTotals[2] += raceTime;
            if (type == kFreeRunType) s.mTotals[1] += raceTime;
        }
        // This race type adds the time set in the rules, whether or not a lap was completed.
        if (type == kQuotaChallengeType) s.mTotals[2] += rules->GetData(kRaceTime);

        const int busted = std::max(r.GetBustedCount(), 0);
        if (vehicleKnown) s.mBustedPerCar[vehicle] += busted;
        if (InRange(setupTrack, PlayerSetup::kNumTracks)) s.mBustedPerTrack[setupTrack] += busted;
        s.mBustedTotal += busted;
        s.mEludedWithReward += r.m_moneyCounts[RaceResults::kMoneyElude];

        // What follows counts wins and races by skill, which these two kinds of race don't add to.
        if (rules->GetData(kRaceType) == kQuotaChallengeType || tournamentRunning) continue;
        // Places are zero-based, so 0 is the winner.
        const bool won = m_places[car] == 0;
        const bool opponents = rules->GetData(kNumOpps) > 0;
        const int skill = rules->GetData(kOppSkill);
        const bool skillKnown = InRange(skill, PlayerSetup::kNumSkills);
        const bool typeKnown = InRange(type, PlayerSetup::kNumRaceTypes);
        if (opponents && skillKnown) ++s.mRacesPerSkill[skill];
        // In this setup a win counts even without opponents and goes into two tables. In the
        // others a win needs at least one opponent, and it is also counted by skill.
        if (m_playSetup == kPlaySetupFive) {
            if (typeKnown) ++s.mSetup5RacesPerType[type];
            if (won && typeKnown) {
                ++s.mSetup5TypeStats[type][0];
                ++s.mTypeStats[type][0];
            }
        } else if (won && opponents) {
            if (typeKnown) ++s.mTypeStats[type][0];
            if (skillKnown) ++s.mWinsPerSkill[skill];
        }
    }
}

// ---- the result table ---------------------------------------------------------------------------

int Race::GetNextStat(int stat) {
    GameRules* rules = gameRules();
    // Five entries are the most possible: three fixed ones and two that depend on the rules. A
    // race over several laps with one human cycles 1, 0, 4, 6, 7 and back to 1.
    int cycle[5], count = 0;
    if (rules && rules->GetNumLaps() > 1) cycle[count++] = 1;
    cycle[count++] = 0;
    if (rules && rules->GetNumHumanPlayers() == 1) cycle[count++] = 4;
    cycle[count++] = 6;
    cycle[count++] = 7;
    // The remainder wraps the last entry round to the first. A stat that isn't in the cycle also
    // leads to the first.
    for (int i = 0; i < count; ++i)
        if (cycle[i] == stat) return cycle[(i + 1) % count];
    return cycle[0];
}

void Race::GetStatText(int stat, int car, GListItem* item) {
    if (!item || !ValidCar(car)) return;
    const RaceResults& r = m_participants[car];
    GUIStr text;
    switch (stat) {
    // The two time columns write to the item themselves, so they return instead of reaching
    // SetText below.
    case 0: GetRaceTimeText(car, item); return;
    case 1: GetBestTimeText(car, item); return;
    case 2: FE_FormatInt(&text, r.GetBustedCount()); break;
    case 3: FE_FormatInt(&text, r.GetArrestCount()); break;
    case 4: {
        int money = 0;
        // Sums all five categories, medal money included.
        for (int i = 0; i < RaceResults::kNumMoney; ++i) money += r.GetMoney(i);
        FE_FormatInt(&text, money);
        break;
    }
    case 5: text = "Wins"; break;
    case 6:
    case 7: {
        GameRules* rules = gameRules();
        // Without rules the unit is -1, which matches neither branch, so the function returns and
        // the cell keeps its text.
        const int units = rules ? rules->GetData(kOptionsHUDSpeedometer) : -1;
        const float speed = stat == 6 ? r.m_topSpeed : r.m_finishSpeed;
        // The result is cut to a whole number: 40 m/s shows as 89 for unit 0 and 144 for unit 1.
        if (units == 0)
            FE_FormatInt(&text, int(speed * kMetresPerSecondToMph));
        else if (units == 1)
            FE_FormatInt(&text, int(speed * kMetresPerSecondToKph));
        else
            return;
        break;
    }
    default: text = "TZ2 STAT"; break;
    }
    item->SetText(text);
}

void Race::GetRaceTimeText(int car, GListItem* item) {
    if (!item || !ValidCar(car)) return;
    const RaceResults& r = m_participants[car];
    GUIStr text;
    // The order of these checks sets the priority: passing the bust limit hides a knock-out, and
    // either hides the time, even if laps were finished.
    if (r.HasExceededLimit()) {
        text = int(TextIds::kTxtBusted);
    } else if (r.GetOutTick() > 0) {
        text = int(TextIds::kTxtKOCAPS);
    } else {
        const int ticks = int(GetFinalLapEndTime(car));
        // Less than one tick, including the -1 of an unset time, counts as not finished.
        if (ticks < 1)
            text = int(TextIds::kTxtDNF);
        else
            FE_FormatRaceTime(&text, float(ticks), kTimeLimit, kTimeFormat);
    }
    item->SetText(text);
}

void Race::GetBestTimeText(int car, GListItem* item) {
    if (!item || !ValidCar(car)) return;
    const int best = m_participants[car].GetBestLap();
    GUIStr text;
    // Covers both the unset -1 and a lap of 0 ticks.
    if (best < 1)
        text = int(TextIds::kTxtDNF);
    else
        FE_FormatRaceTime(&text, float(best), kTimeLimit, kTimeFormat);
    item->SetText(text);
}

void Race::GetDescription(int car, GUIStr* text) {
    // An invalid car index leaves the text as the caller passed it.
    if (ValidCar(car)) m_participants[car].GetDescription(text);
}
