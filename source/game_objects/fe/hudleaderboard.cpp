/*
 * Ranks the racers and works out the gap between the local player and the leader, or the second
 * car when the local player leads. Update drives it: once the clock has its mark, Build binds an
 * entry per racer to its widgets, then Rank refills the entries, gives them sort keys, orders them
 * and sets gap, place and leader lamp. The widgets are hidden after the pass, so the result is
 * read through the getters. The state sits in gTable, which Discard resets; the local place is
 * kept apart and outlives it.
 */
#include "source/game_objects/fe/hudleaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/hudview.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

// The leader lamp is the cabinet's second lamp record.
constexpr int kLeaderLamp = 1;

struct Table {
    int32_t built = 0;
    int32_t hidden = 0;
    uint32_t m_uRacerCount = 0;
    // Counts listed cars even when they are not seated, so it can exceed m_uRacerCount; the leader
    // lamp goes by this one.
    int32_t countedRacers = 0;
    GUI* box = nullptr;
    float routeLength = -1.0f;
    RacerPosInfo m_aRacerPosInfo[HudLeaderboard::kMaxOpps];
    // Points into m_aRacerPosInfo. Sorting moves these pointers and leaves the entries, with their
    // widgets, in place.
    RacerPosInfo* ranking[HudLeaderboard::kMaxOpps] = {};
    // What the local player saw last: kept when a pass cannot find the local car.
    bool gapKnown = false;
    float gap = 0.0f;
    bool gapInLaps = false;
};
Table gTable;
// Counted from 1; it starts at 0, before a place has been found.
int gLocalPlace = 0;

// The order here, in kEntryExpressions and in Widgets must agree, since one index from 0 to 4
// picks from the three.
const char* const kEntryTags[] = {"<DTimeName%d>", "<DTimeTime%d>", "<DLDBackBar%d>", "<DLDNumText%d>",
                                  "<DLDNumBox%d>"};
const char* const kEntryExpressions[] = {
    "((m_aRacerPosInfo[m_uRacerCount].pNameBox) != NULL)", "((m_aRacerPosInfo[m_uRacerCount].pTimeBox) != NULL)",
    "((m_aRacerPosInfo[m_uRacerCount].pBackground) != NULL)",
    "((m_aRacerPosInfo[m_uRacerCount].pPosNumTxtBox) != NULL)",
    "((m_aRacerPosInfo[m_uRacerCount].pPosNumBkgBox) != NULL)"};

GUI** Widgets(RacerPosInfo& e, int i) {
    GUI** all[] = {&e.pNameBox, &e.pTimeBox, &e.pBackground, &e.pPosNumTxtBox, &e.pPosNumBkgBox};
    return all[i];
}

AI::RacerBase* RacerOf(int car) { return AI::System::findCarBase(aiSystem(), car); }

bool IsListedCar(Car_tObj* car, bool skipCops) {
    if (car->IsTraffic()) return false;
    return !(skipCops && car->IsCop());
}

// In a network game a player without a difficulty has not joined the race; the host's computer
// racers have none and race all the same.
bool IsSeated(int car) { return !InNetworkGame() || IsNetRaceEntrant(car); }

void ShowWidgets(RacerPosInfo& e, bool on) {
    for (int i = 0; i < 5; ++i)
        if (GUI* w = *Widgets(e, i)) w->Show(on);
}

GUI* FindInBox(const char* name) { return gTable.box ? gTable.box->FindChild(name) : nullptr; }

// Every placed entry holds the distance between the local player and the reference car, in
// seconds at the trailing car's speed or in whole laps; the entries behind the local player
// hold it negative.
void SetGaps(uint32_t local) {
    const uint32_t count = gTable.m_uRacerCount;
    Car_tObj* me = gTable.ranking[local]->car;
    // The leader measures against the second car and the others against the first. Alone there is
    // no reference, delta is 0 and so is the gap.
    Car_tObj* ref = local == 0 ? (count > 1 ? gTable.ranking[1]->car : nullptr) : gTable.ranking[0]->car;
    const float d = HudLeaderboard::RaceDistance(me);
    const float r = ref ? HudLeaderboard::RaceDistance(ref) : d;
    const float delta = r - d;
    const float s = HudLeaderboard::GapSpeed(me->m_signedSpeed);
    const float t = HudLeaderboard::GapSpeed(ref ? ref->m_signedSpeed : 0.0f);
    const float length = gTable.routeLength;
    // Truncates to whole laps: with a route length of 1000, a delta of 2500 gives 2 laps, while
    // 900 gives 0 and is turned into seconds.
    const int laps = length > 0.0f ? int(std::fabs(delta / length)) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        RacerPosInfo& e = *gTable.ranking[i];
        if (e.flags & RacerPosInfo::kNoPlace) continue;
        if (laps != 0) {
            e.gap = float(laps);
            e.flags |= RacerPosInfo::kLaps;
        } else {
            // delta is positive when the reference is ahead, so the local car trails and its speed
            // s divides: 150 at speed 30 is 5. When the local player leads, delta is negative and
            // the reference's speed t is used: -60 at 20 is 3 after fabs.
            e.gap = std::fabs(delta / (delta >= 0.0f ? s : t));
        }
        if (i > local) e.gap = -e.gap;
    }
}

}  // namespace

float HudLeaderboard::RaceDistance(const Car_tObj* car) {
    const AI::RacerBase* racer = car ? RacerOf(car->GetCarIndex()) : nullptr;
    const float d = racer ? racer->getRaceDistance() : 0.0f;
    // A distance is negative until the first lap starts (all the way on a point-to-point road):
    // only an undefined one reads as 0.
    return d == AI::RacerBase::kNoRaceDistance || std::isnan(d) ? 0.0f : d;
}

float HudLeaderboard::GapSpeed(float speed) {
    // The result is a divisor in SetGaps, so its size is kept at 1 or more with the sign
    // unchanged: 0.3 becomes 1 and -0.3 becomes -1.
    if (std::fabs(speed) >= 1.0f) return speed;
    return speed < 0.0f ? -1.0f : 1.0f;
}

// Gives the entry its sort key, lower being better. Cars that finished the last lap get -8 to -1,
// so they come ahead of running cars, whose key is their place; cars without a place get their
// index plus 8.
void HudLeaderboard::SetKey(RacerPosInfo& e, Race* race, int laps, float noPlaceGap) {
    const int index = e.car->GetCarIndex();
    const AI::RacerBase* racer = RacerOf(index);
    const RaceResults* results = race->GetRaceResults(index);
    const int place = race->GetRacePositionBounded(index);
    if (racer && racer->hasFinished() && results) {
        const int lap = results->GetLap();
        if (lap == laps - 1) {
            const int finish = race->GetFinishPostition(index, lap);
            SSASSERT_EXPR(finish >= HudLeaderboard::RR_First && finish <= HudLeaderboard::RR_Eighth,
                          "((m_aRacerPosInfo[m_uRacerCount].iPosition >= RR_First) && "
                          "(m_aRacerPosInfo[m_uRacerCount].iPosition <= RR_Eighth))",
                          "Position error");
            e.iPosition = finish - 8;
            e.flags |= RacerPosInfo::kFinished;
            return;
        }
        const int p = place == -1 ? index + 9 : place;
        // For a finished car short of the last lap: with 5 laps, lap 1 and place 2, m is 5 - 1 - 2
        // = 2 and the key is (2 + 1) * 2 = 6. Holding m at 1 or more keeps the key from falling to
        // 0 or below, among the cars that did the full distance.
        const int m = std::max(laps - 1 - (std::max(lap, 0) + 1), 1);
        e.iPosition = (p + 1) * m;
        return;
    }
    if (place == -1) {
        e.iPosition = index + 8;
        e.flags |= RacerPosInfo::kNoPlace;
        e.gap = noPlaceGap;
        return;
    }
    e.iPosition = place;
}

int HudLeaderboard::GetLocalPlace() {
    // Once the local car is over the finish line its place is the race's ranking of the finished
    // cars, which a report heard later (a car over the line in the same step, another game's car)
    // still moves; the banner, the audit line and the launcher read it after the HUD has stopped.
    Race* race = CurrentRace();
    const int car = getFirstLocalHumanCarIndex();
    const AI::RacerBase* racer = car >= 0 && car < kMaxCars ? RacerOf(car) : nullptr;
    const RaceResults* results = race && racer && racer->hasFinished() ? race->GetRaceResults(car) : nullptr;
    const int lap = results ? results->GetLap() : -1;
    // Laps count from 0, so the last of 3 is lap 2. Otherwise, or with a negative finish, the
    // place last stored by Rank, SetLocalPlace or an earlier call stands.
    if (results && lap >= 0 && lap == HudElement::GetRule(kNumLaps) - 1) {
        const int finish = race->GetFinishPostition(car, lap);
        if (finish >= 0) gLocalPlace = finish + 1;
    }
    return gLocalPlace;
}
void HudLeaderboard::SetLocalPlace(int place) { gLocalPlace = place; }
// Rank sets the same lamp again on its next full pass, by whether the local car leads then.
void HudLeaderboard::MarkWinner() { Cabinet_SetLamp(kLeaderLamp, kLampLit); }
uint32_t HudLeaderboard::GetRacerCount() { return gTable.m_uRacerCount; }
const RacerPosInfo* HudLeaderboard::GetRanked(uint32_t i) {
    return i < gTable.m_uRacerCount ? gTable.ranking[i] : nullptr;
}
bool HudLeaderboard::IsBuilt() { return gTable.built != 0; }
bool HudLeaderboard::IsHidden() { return gTable.hidden != 0; }

// Writes both outputs in either case; on false they are the defaults 0 and false.
bool HudLeaderboard::GetGap(float* gap, bool* laps) {
    *gap = gTable.gap;
    *laps = gTable.gapInLaps;
    return gTable.gapKnown;
}

void HudLeaderboard::Discard() {
    const int place = gLocalPlace;
    // Clears built and hidden too, so the next Update binds afresh, and drops the pointers to the
    // old widgets.
    gTable = Table();
    gLocalPlace = place;
}

void HudLeaderboard::Update(GUI* element) {
    if (!SimClock::Get().HasMark()) return;
    // Build is tried until it succeeds once: it leaves built at 0 when there is no parent box or
    // no racer, and the next call tries again.
    if (!gTable.built && !gTable.hidden) Build(element);
    if (!gTable.built || IsTimeTrialSetup()) return;
    Rank();
    HideWidgets();
}

void HudLeaderboard::AddEntry(Car_tObj* car, bool withWidgets) {
    SSASSERT_EXPR(gTable.m_uRacerCount < kMaxOpps, "(m_uRacerCount <= kMaxOpps)", "Too many racers!?");
    if (gTable.m_uRacerCount >= kMaxOpps) return;
    RacerPosInfo& e = gTable.m_aRacerPosInfo[gTable.m_uRacerCount];
    e.car = car;
    e.flags = car->GetCarIndex() == getFirstLocalHumanCarIndex() ? uint32_t(RacerPosInfo::kLocal) : 0u;
    e.iPosition = 0;
    e.gap = 0.0f;
    // Rank passes false, which leaves the widget pointers from Build in the entry for HideWidgets.
    if (withWidgets) {
        for (int i = 0; i < 5; ++i) {
            char tag[32];
            // Tags go by car index, not by rank: car 0 takes <DTimeName1>.
            std::snprintf(tag, sizeof tag, kEntryTags[i], car->GetCarIndex() + 1);
            GUI* widget = FindInBox(tag);
            SSASSERT_EXPR(widget != nullptr, kEntryExpressions[i], "Not found!");
            *Widgets(e, i) = widget;
        }
        ShowWidgets(e, true);
    }
    gTable.ranking[gTable.m_uRacerCount] = &e;
    ++gTable.m_uRacerCount;
}

void HudLeaderboard::Build(GUI* element) {
    // The racers drive route network 0; the local player's racer knows its lap length.
    const AI::RacerBase* me = RacerOf(getFirstLocalHumanCarIndex());
    gTable.routeLength = me ? me->getRouteLength() : -1.0f;
    gTable.box = element->GetParent();
    SSASSERT_EXPR(gTable.box != nullptr, "((pGUIParent) != NULL)", "Not found!");
    if (!gTable.box) return;
    for (const char* name : {"<DTimeName1>", "<DTimeName2>"}) {
        GUI* first = FindInBox(name);
        SSASSERT_EXPR(first != nullptr, "((pGUITemp) != NULL)", "Not found!");
    }
    gTable.m_uRacerCount = 0;
    gTable.countedRacers = 0;
    CarManager* cars = carManager();
    for (int c = 0; cars && c < cars->GetNumCars(); ++c) {
        Car_tObj* car = cars->GetCar(c);
        if (!car || !IsListedCar(car, true)) continue;
        ++gTable.countedRacers;
        if (IsSeated(c)) AddEntry(car, true);
    }
    if (gTable.m_uRacerCount == 0) return;
    if (GUI* title = FindInBox("<DTimeBox>")) title->Show(false);
    gTable.built = 1;
}

// One standings pass; false when the local car is not among the racers.
bool HudLeaderboard::Rank() {
    Race* race = CurrentRace();
    CarManager* cars = carManager();
    if (!race || !cars) return false;
    gTable.m_uRacerCount = 0;
    gTable.countedRacers = 0;
    for (int c = 0; c < cars->GetNumCars(); ++c) {
        Car_tObj* car = cars->GetCar(c);
        if (!car || !IsListedCar(car, true)) continue;
        ++gTable.countedRacers;
        if (IsSeated(c)) AddEntry(car, false);
    }
    const int laps = HudElement::GetRule(kNumLaps);
    const uint32_t count = gTable.m_uRacerCount;
    for (uint32_t i = 0; i < count; ++i) SetKey(gTable.m_aRacerPosInfo[i], race, laps, kNoPlaceGap);
    std::sort(gTable.ranking, gTable.ranking + count,
              [](const RacerPosInfo* a, const RacerPosInfo* b) { return a->iPosition < b->iPosition; });

    uint32_t local = 0;
    while (local < count && !(gTable.ranking[local]->flags & RacerPosInfo::kLocal)) ++local;
    const Car_tObj* pMyCarObj = local < count ? gTable.ranking[local]->car : nullptr;
    SSASSERT_EXPR(pMyCarObj != nullptr, "(pMyCarObj != NULL)", "Didn't find my car in the array!");
    SSASSERT_EXPR(local < count, "(uMyCarIndex < m_uRacerCount)", "Dude! where's my car?");
    // Place, lamp and last gap stay as the previous pass left them.
    if (local >= count) return false;
    gLocalPlace = int(local) + 1;
    const bool leads = local == 0 && gTable.countedRacers >= 2;
    Cabinet_SetLamp(kLeaderLamp, leads ? kLampLit : kLampOff);

    SetGaps(local);
    // For placed cars the sign tells who is ahead: leading by 3 seconds reads the second car's
    // entry and gives -3, trailing by 5 reads the first car's and gives 5. Alone, it is the
    // player's own entry.
    const RacerPosInfo* shown = local == 0 ? (count > 1 ? gTable.ranking[1] : gTable.ranking[0]) : gTable.ranking[0];
    gTable.gapKnown = true;
    gTable.gap = shown->gap;
    gTable.gapInLaps = (shown->flags & RacerPosInfo::kLaps) != 0;
    return true;
}

void HudLeaderboard::HideWidgets() {
    // Walks the full array, not just the filled slots; ShowWidgets skips null widgets.
    for (RacerPosInfo& e : gTable.m_aRacerPosInfo) ShowWidgets(e, false);
    if (GUI* title = FindInBox("<DTimeBox>")) title->Show(false);
    gTable.hidden = 1;
}
