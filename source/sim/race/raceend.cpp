// The end of a race, run on the result race: the computer racers still out get estimated laps,
// every car gets its place, the prizes and the career medal are paid, and the statistics and
// the tournament record are written.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Only race types 1 and 2 have names here; the code below matches the other types by number.
// Places and positions count from 0, so kCountedPositions accepts lap positions 0 to 7.
enum { kKnockoutType = 1, kTournamentType = 2, kMinSpeed = 10, kMaxPrizePlace = 119, kMinPrizePlace = -2,
       kCountedPositions = 8 };

// Ties keep the order of the car indices, so equal cars come out the same way on every
// machine and in every replay.
template <class Before>
void SortCars(int* list, int count, Before before) {
    // This is an insertion sort: a car moves left only while `before` puts it strictly ahead of
    // its neighbour. `before` must therefore return false for equal cars, or ties would swap. A
    // count of 0 or 1 leaves the list as it is.
    for (int i = 1; i < count; ++i) {
        const int car = list[i];
        int j = i;
        for (; j > 0 && before(car, list[j - 1]); --j) list[j] = list[j - 1];
        list[j] = car;
    }
}

// Seconds cut to hundredths.
float HundredthsOf(int ticks) {
    // The clock runs at 60 ticks a second, and the cast drops what is left below a hundredth: 4801
    // ticks are 80.016 s and become 80.01.
    const float seconds = float(ticks) / 60.0f;
    return float(int(seconds * 100.0f)) / 100.0f;
}

}  // namespace

// ---- the steps ----------------------------------------------------------------------------------

void Race::FinishResults() {
    // The order matters. Ranking needs the estimated laps and positions, and the payments read
    // m_places and m_finalPlaces, which ComputePlaces fills.
    CompleteUnfinished();
    ComputePlaces();
    // Both pay methods dereference gameRules() without a test of their own, so this check has to
    // stay ahead of them.
    if (!gameRules()) return;
    if (!gameRules()->IsReplay()) {
        PayPlacePrizes();
        PayMedal();
    }
    UpdateCareerStats();
    RecordTournamentTimes();
}

// Works in three passes: estimated end times for computer racers, then a position at each lap for
// cars without one, then, in a knockout only, the order of the cars still in. Each pass relies on
// the times set before it.
void Race::CompleteUnfinished() {
    GameRules* rules = gameRules();
    if (!rules || m_raceType == 4 || m_raceType == 10) return;
    // Clamped so that the lap index stays inside the per-lap tables, whatever lap count the rules
    // hold.
    const int last = std::min(rules->GetLastLapIndex(), GameRules_kMaxLaps - 1);
    const float now = GetRaceTicks();
    for (int car = 0; car < kMaxCars; ++car) {
        AI::RacerBase* ai = AI::System::findCarBase(aiSystem(), car);
        RaceResults& r = m_participants[car];
        if (!ai || IsHumanCar(car) || IsCop(car)) continue;
        if (r.GetOutTick() > 0 || r.HasExceededLimit() || r.IsDisconnected()) continue;
        Car_tObj* driven = ai->getCar();
        float speed = driven ? driven->GetStats()->GetSpeed() : 0.0f;
        // A slow or standing car would give a huge estimate or a division by zero, so it counts as
        // driving at 10 plus its index. Car 2 at speed 2 is taken at 12, which also keeps stopped
        // cars apart.
        if (speed < float(kMinSpeed)) speed = float(car + kMinSpeed);
        // Distance over speed gives seconds, times 60 gives ticks, and 11 ticks per car index
        // spread equal cars. With the clock at 10000, car 3 with 500 left at speed 25 gets 10000 +
        // 1200 + 33 = 11233.
        int t = int(now) + int(ai->getDistanceLeft() / speed * 60.0f) + 11 * car;
        const int done = r.GetLapsCompleted();
        // The length of the lap being driven: from the end of the last completed lap to the
        // estimate, or the whole estimate if no lap is done. A known average then pulls it halfway
        // towards the car's usual pace.
        int lapTicks = done > 0 ? t - int(r.GetLapEndTime(done - 1)) : t;
        const int average = int(r.GetAverageLapTicks());
        if (average > 0) lapTicks = (lapTicks + average) / 2;
        for (int lap = std::max(done, 0); lap <= last; ++lap) {
            // Position -1 leaves the car unplaced at this lap, so the next pass gives it a
            // position after comparing times.
            r.SetLapFinish(lap, -1, float(t));
            t += lapTicks;
            // Each further lap after the next is 2% shorter. From 11233 with no lap done, the ends
            // are 11233, 22466 and 22466 + 11008 = 33474.
            lapTicks = int(float(lapTicks) * 0.98f);
        }
    }
    // Positions for the cars that have none at a lap, after the last one given.
    for (int lap = 0; lap <= last; ++lap) {
        // Starting at -1 makes the first unplaced car take position 0 when no car has a position
        // at this lap.
        int unplaced[kMaxCars], count = 0, highest = -1;
        for (int car = 0; car < NumCars(); ++car) {
            const RaceResults& r = m_participants[car];
            // Unlike the first pass, this one does not skip human cars, so a human without a
            // position is placed here as well.
            if (IsCop(car) || r.GetOutTick() > 0 || r.HasExceededLimit() || r.IsDisconnected()) continue;
            const int position = r.GetLapPosition(lap);
            if (position >= 0 && position < kCountedPositions)
                highest = std::max(highest, position);
            else
                unplaced[count++] = car;
        }
        SortCars(unplaced, count, [this, lap](int a, int b) { return CompareLapEndTime(a, b, lap) < 0; });
        for (int i = 0; i < count; ++i) {
            const int position = highest + 1 + i;
            // The position is kept twice, in the car's own results and in the race's finish table.
            // Both must agree: RecordTournamentPlaces reads it through GetFinishPostition.
            m_participants[unplaced[i]].m_lapPositions[lap] = position;
            SetFinishPosition(lap, position, unplaced[i]);
        }
    }
    if (m_raceType != kKnockoutType) return;
    int order[kMaxCars], count = 0;
    for (int car = 0; car < NumCars(); ++car) {
        const RaceResults& r = m_participants[car];
        if (!AI::System::findCarBase(aiSystem(), car) || r.GetOutTick() > 0 || r.HasExceededLimit()) continue;
        // A disconnected car takes part only if it got beyond lap 0.
        if (!r.IsDisconnected() || r.GetLap() > 0) order[count++] = car;
    }
    if (count < 2) return;
    SortCars(order, count, [this, last](int a, int b) { return CompareLapEndTime(a, b, last) < 0; });
    // The first car in the order keeps its out tick; the others get falling lap numbers. With last
    // = 1 the second car gets 1 and the third 0.
    for (int j = 1; j < count; ++j) m_participants[order[j]].SetOutTick(last + 1 - j);
}

// Fills m_places with the places in this race and m_finalPlaces with those that decide the medal.
// In a tournament it also records the race and advances to the next one, so a second call for the
// same race would advance it twice.
void Race::ComputePlaces() {
    for (int car = 0; car < kMaxCars; ++car) {
        // The ranking methods write only the cars they rank, so every slot is reset first and the
        // rest keep kNoPlace.
        m_places[car] = kNoPlace;
        m_finalPlaces[car] = kNoPlace;
    }
    bool copyFinal = true, judgeMedal = true;
    switch (m_raceType) {
    case kKnockoutType: RankByCriteria(m_places); break;
    case kTournamentType:
        RankByCriteria(m_places);
        // Both branches below fill m_finalPlaces themselves; the copy after the switch would
        // overwrite the standings by points.
        copyFinal = false;
        if (RecordTournamentPlaces())
            RankByTournamentPoints(m_finalPlaces);
        else {
            // Until the tournament is complete, the final places are just those of this race and
            // no medal is judged.
            std::copy(m_places, m_places + kMaxCars, m_finalPlaces);
            judgeMedal = false;
        }
        break;
    case 4:
    case 9:
    case 10:
    case 11:
    case 13: RankCops(m_places); break;
    case 6: RankHumans(m_places); break;
    default:
        if (IsCopRace())
            RankCops(m_places);
        else
            RankByCriteria(m_places);
        break;
    }
    if (copyFinal) std::copy(m_places, m_places + kMaxCars, m_finalPlaces);
    char line[kMaxCars * 12] = "";
    // snprintf returns the length it wanted to write, so `at` can pass the end of the buffer. The
    // loop test then stops before the remaining size could wrap around.
    for (int car = 0, at = 0; car < NumCars() && at < int(sizeof line); ++car)
        if (m_places[car] != kNoPlace)
            at += std::snprintf(line + at, sizeof line - size_t(at), " %d:%d", car, int(m_places[car]) + 1);
    DEBUGPRINTF("RACEMANAGER: places (car:place)%s\n", line);
    GameRules* rules = gameRules();
    if (!judgeMedal || !rules || !IsCareerRace()) return;
    int32_t eventRules[GameRules::kNumEventRules], medals[GameRules::kNumMedals];
    rules->GetEventRules(eventRules, medals);
    // EvaluateMedal reads m_finalPlaces[0], so this must come after the places are final.
    const int medal = EvaluateMedal(eventRules, &m_participants[0], IsCop(0));
    // In a career race the final place of car 0 becomes its medal turned round: gold 2 gives 0,
    // silver 1 gives 1, bronze 0 gives 2, no medal gives kNoPlace. Its m_places entry stays, so
    // the place prize still follows the real result.
    m_finalPlaces[0] = medal >= 0 ? 2 - medal : int(kNoPlace);
}

// Returns true only if this race completed the tournament; without a tournament it returns false
// and the caller uses the places of the race.
bool Race::RecordTournamentPlaces() {
    GameRules* rules = gameRules();
    Tournament* tournament = rules ? rules->GetEventTournament() : nullptr;
    if (!tournament) return false;
    // Read before Advance(), which moves the tournament on; the places belong to the race just
    // driven.
    const int race = tournament->GetCurrentRace();
    const int last = std::min(rules->GetLastLapIndex(), GameRules_kMaxLaps - 1);
    for (int car = 0; car < NumCars(); ++car)
        if (!IsCop(car)) tournament->SetPlace(race, car, GetFinishPostition(car, last));
    tournament->Advance();
    return tournament->IsComplete();
}

// Without a tournament the cars keep the order of their indices.
void Race::RankByTournamentPoints(int32_t* places) {
    GameRules* rules = gameRules();
    Tournament* tournament = rules ? rules->GetEventTournament() : nullptr;
    int order[kMaxCars], count = 0;
    for (int car = 0; car < NumCars(); ++car)
        if (!IsCop(car)) order[count++] = car;
    if (tournament && count >= 2)
        SortCars(order, count, [tournament](int a, int b) { return tournament->IsAheadInStandings(a, b); });
    for (int i = 0; i < count; ++i) places[order[i]] = i;
}

// Shared by the rankings: `qualifies` picks the cars and a negative result of `compare` puts the
// first car ahead. Tied cars still get different places, and cars left out are not written, so the
// caller must have reset `places`.
void Race::Rank(int32_t* places, bool (Race::*qualifies)(int), int (Race::*compare)(int, int)) {
    int order[kMaxCars], count = 0;
    for (int car = 0; car < NumCars(); ++car)
        if ((this->*qualifies)(car)) order[count++] = car;
    if (count >= 2) SortCars(order, count, [this, compare](int a, int b) { return (this->*compare)(a, b) < 0; });
    for (int i = 0; i < count; ++i) places[order[i]] = i;
}

// ---- medals -------------------------------------------------------------------------------------

namespace {

// One rule group: the value measured and whether more is better. A value that cannot win
// (no lap driven, no place) fails every threshold.
struct Criterion {
    // Points into the caller's rule array, one threshold per medal from bronze at 0 to gold at 2,
    // so the array must outlive the criterion.
    const int32_t* thresholds;
    float value;
    bool higherBetter;
    bool usable;

    bool Passes(int medal) const {
        if (!usable) return false;
        const float threshold = float(thresholds[medal]);
        return higherBetter ? value >= threshold : value <= threshold;
    }
};

}  // namespace

// Returns 2 for gold, 1 for silver, 0 for bronze and -1 for none. The place and the tournament
// points are read for car 0 whichever participant is passed.
int Race::EvaluateMedal(const int32_t* rules, const RaceResults* participant, bool cop) {
    if (!rules || !participant) return -1;
    // Sized for the six `add` calls one evaluation can make; another rule group needs a larger
    // array.
    Criterion groups[6];
    int set = 0;
    auto add = [&](int first, float value, bool higherBetter, bool usable) {
        // A first threshold of -1 switches the whole group off.
        if (rules[first] != -1) groups[set++] = {rules + first, value, higherBetter, usable};
    };
    const int bestLap = participant->GetBestLap();
    add(3, HundredthsOf(bestLap), false, bestLap > 0);
    if (m_raceType != 1 && m_raceType != 2) {
        if (cop)
            add(0, float(participant->GetArrestCount()), true, true);
        else
            add(0, float(participant->GetBustedCount()), false, true);
    }
    GameRules* game = gameRules();
    const int last = game ? std::min(game->GetLastLapIndex(), GameRules_kMaxLaps - 1) : 0;
    const int end = int(participant->GetLapEndTime(last));
    // In race type 12 a longer time is better; elsewhere a shorter one. An end time of 0 or less
    // means no finish and fails.
    add(6, HundredthsOf(end), m_raceType == 12, end > 0);
    const int finalPlace = m_finalPlaces[0];
    add(9, float(finalPlace + 1), false, finalPlace >= 0);
    add(12, float(finalPlace + 1), false, finalPlace >= 0 && finalPlace <= 7);
    Tournament* tournament = game ? game->GetEventTournament() : nullptr;
    add(15, float(tournament ? tournament->GetTotalPoints(0) : 0), true, tournament != nullptr);

    // The first and the last group switched on decide, so the order of the `add` calls is part of
    // the rule. With a single group the second entry stays null.
    const Criterion* crit[2] = {set > 0 ? &groups[0] : nullptr, set > 1 ? &groups[set - 1] : nullptr};
    SSASSERT_EXPR(crit[0], "crit[0]", "should be at least one criteria array set");
    if (!crit[0]) return -1;
    // Tries gold first, and both groups must pass at the same level. A gold lap with a bust count
    // good only for silver gives silver.
    for (int medal = kMedalGold; medal >= 0; --medal)
        if (crit[0]->Passes(medal) && (!crit[1] || crit[1]->Passes(medal))) return medal;
    return -1;
}

// ---- prizes -------------------------------------------------------------------------------------

void Race::PayPlacePrizes() {
    GameRules& rules = *gameRules();
    // Place prizes need at least one computer racer in the race.
    const bool paid = rules.GetNumAIRacers() > 0 && AreRewardsPaid();
    for (int car = 0; car < kMaxCars; ++car) {
        const int place = m_places[car];
        RaceResults& r = m_participants[car];
        if (place < kMinPrizePlace || place > kMaxPrizePlace || !paid || IsCop(car)) continue;
        // A car busted exactly as often as the limit allows is still paid; one more bust loses the
        // prize.
        if (r.GetBustedCount() > rules.GetEventCountLimit()) continue;
        // Negative places are never given; the table only knows 0 and above.
        if (place >= 0) r.AddMoney(RaceResults::kMoneyPlace, m_rewards.GetPlacePoints(place, rules.GetDifficulty()));
    }
}

void Race::PayMedal() {
    GameRules& rules = *gameRules();
    const int place = m_finalPlaces[0];
    // In a career race m_finalPlaces[0] holds the turned medal from ComputePlaces, so 0 to 2 means
    // gold to bronze.
    if (!IsCareerRace() || place < 0 || place > 2) return;
    if (m_raceType == kTournamentType) {
        Tournament* tournament = rules.GetEventTournament();
        if (!tournament || !tournament->IsComplete()) return;
    }
    // An event index outside the career tree names no record: nothing is paid or marked.
    CareerEvent* event = GetCareerEvent(rules.GetGameMode(), rules.GetTreeEvent());
    if (!event) return;
    const int medal = 2 - place;
    int previous = -1;
    // If the event already has a medal, only the upgrade is paid: with 200 for silver and 500 for
    // gold, going from silver to gold pays 300.
    int reward = GetMedalFromStatus(event->mStatus, &previous) ? m_rewards.GetMedalUpgrade(previous, medal)
                                                                : m_rewards.GetMedalReward(medal);
    if (m_raceType == 9) reward *= 2;
    RaceResults& r = m_participants[0];
    r.AddMoney(RaceResults::kMoneyMedal, reward);
    // Winning the same medal again pays 0 and leaves m_medal unset.
    if (reward != 0) r.m_medal = medal;
    // The status stores a medal as 3 for bronze, 4 for silver and 5 for gold, and a weaker result
    // does not lower it.
    if (event->mStatus < medal + 3) event->mStatus = medal + 3;
}

void Race::RecordTournamentTimes() {
    GameRules* rules = gameRules();
    if (!rules || m_raceType != kTournamentType) return;
    Tournament* tournament = rules->GetEventTournament();
    if (!tournament) return;
    const int last = std::min(rules->GetLastLapIndex(), GameRules_kMaxLaps - 1);
    // The tournament may count more cars than the race has slots for, so the smaller number bounds
    // the loop.
    const int cars = std::min(tournament->GetNumCars(), int(kMaxCars));
    for (int car = 0; car < cars; ++car) {
        if (IsCop(car)) continue;
        const RaceResults& r = m_participants[car];
        tournament->SetResult(car, r.GetBestLap());
        tournament->SetValue(car, int(r.GetLapEndTime(last)));
    }
}

void Race::AnnounceFinish() {
    GameRules* rules = gameRules();
    if (!rules) return;
    // The 1-based place of each local player with a car, 0 without one.
    int places[GameRules::kMaxLocalPlayers] = {};
    bool any = false;
    for (int player = 0; player < GameRules::kMaxLocalPlayers; ++player) {
        const int car = rules->GetCarSlotValue(player);
        if (!ValidCar(car)) continue;
        // A car busted past the limit is announced as unplaced even though m_places still holds
        // its place.
        const int place =
            m_participants[car].GetBustedCount() > rules->GetEventCountLimit() ? int(kNoPlace) : m_places[car];
        places[player] = place + 1;
        any = true;
    }
    Speech* voice = speech();
    if (any && voice) voice->SayResult(places[0], places[1]);
}

// ---- result orders ------------------------------------------------------------------------------

int Race::GetResultOrder(int* list, int count) {
    // In these types the human cars are listed by arrests and escapes; in the others the racers by
    // the race's criteria.
    if (m_raceType == 4 || m_raceType == 6 || m_raceType == 10) return GetHumanOrder(list, count);
    return GetRacerOrder(list, count);
}

int Race::GetRacerOrder(int* list, int count) {
    int order[kMaxCars], n = 0;
    for (int car = 0; car < NumCars(); ++car)
        if (!IsCop(car)) order[n++] = car;
    SortCars(order, n, [this](int a, int b) { return CompareByCriteria(a, b) < 0; });
    // The whole field is sorted before it is cut, so a short list holds the leading cars. `list`
    // needs room for `count` entries, and the return value says how many were written.
    n = std::min(n, count);
    std::copy(order, order + n, list);
    return n;
}

int Race::GetHumanOrder(int* list, int count) {
    int order[kMaxCars], n = 0;
    for (int car = 0; car < NumCars(); ++car)
        if (IsHumanCar(car)) order[n++] = car;
    SortCars(order, n, [this](int a, int b) { return CompareHumanScore(a, b) < 0; });
    n = std::min(n, count);
    std::copy(order, order + n, list);
    return n;
}

// ---- comparators --------------------------------------------------------------------------------

namespace {

// Below 0 goes first; otherwise the larger first.
int CompareCounts(int a, int b) {
    // Puts the counts -1, 0, 5, 3 in the order -1, 5, 3, 0; two negative counts tie.
    if (a < 0 && b < 0) return 0;
    if (a < 0) return -1;
    if (b < 0) return 1;
    return a > b ? -1 : a < b ? 1 : 0;
}

}  // namespace

int Race::CompareByCriteria(int a, int b) {
    if (!ValidCar(a) || !ValidCar(b)) return 0;
    const RaceResults& rr1 = m_participants[a];
    const RaceResults& rr2 = m_participants[b];
    // Asked both ways because IsBefore alone cannot tell a tie from a loss. If neither car is
    // before the other the result is 0, and SortCars keeps their order.
    const bool aFirst = rr1.IsBefore(rr2, m_criteria);
    const bool bFirst = rr2.IsBefore(rr1, m_criteria);
    SSASSERT_EXPR(!(bFirst && aFirst), "(!(rr2<rr1 && rr1<rr2 ))", "Both RaceResults are less than each other... Bad Coder...");
    if (aFirst && bFirst) return 1;
    return aFirst ? -1 : bFirst ? 1 : 0;
}

int Race::CompareByBustedCount(int a, int b) {
    if (!ValidCar(a) || !ValidCar(b)) return 0;
    return CompareCounts(m_participants[a].GetBustedCount(), m_participants[b].GetBustedCount());
}

int Race::CompareHumanScore(int a, int b) {
    if (!ValidCar(a) || !ValidCar(b)) return 0;
    const RaceResults& ra = m_participants[a];
    const RaceResults& rb = m_participants[b];
    // Arrests and escapes are added up, so cops and racers share one scale: a racer with 3 escapes
    // goes before a cop with 2 arrests.
    return CompareCounts(ra.GetArrestCount() + ra.m_eludedCount, rb.GetArrestCount() + rb.m_eludedCount);
}

// A car without a time at that lap goes after every car with one.
int Race::CompareLapEndTime(int a, int b, int lap) {
    if (!ValidCar(a) || !ValidCar(b) || !ValidLap(lap)) return 0;
    const int ta = int(m_participants[a].GetLapEndTime(lap));
    const int tb = int(m_participants[b].GetLapEndTime(lap));
    // Negative means no time. Two such cars tie, so they stay in index order.
    if (ta < 0 || tb < 0) return ta < 0 && tb < 0 ? 0 : ta < 0 ? 1 : -1;
    return ta < tb ? -1 : ta > tb ? 1 : 0;
}

int Race::CompareTournamentPlace(int a, int b, int race) {
    GameRules* rules = gameRules();
    Tournament* tournament = rules ? rules->GetEventTournament() : nullptr;
    if (!tournament) return 0;
    const int pa = tournament->GetPlace(race, a), pb = tournament->GetPlace(race, b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}
