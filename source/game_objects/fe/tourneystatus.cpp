// Runs one screen class through several passes of a tournament, with a display state kept outside
// the instances to say what each pass shows. The constructor makes the race object and moves the
// state on; OnBegin() then fills the title, track, ticker, list and buttons for it. Next() and
// Back() set the state first, then push or pop the front end's history and exit, so the next
// instance picks up where this one stopped. The tournament's current race counts from 0 and names
// the race still to be run, so the race just run is one less.
#define GUI_SOURCE "source\\game_objects\\fe\\tourneystatus"
#include "source/game_objects/fe/tourneystatus.h"

#include <algorithm>
#include <cstdio>

#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/mticker.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/carslot.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/tournament.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kExitOn = 4, kExitBack = 5, kTickerRepeats = 6 };

// Next() and Back() write it as their instance leaves, and the constructor of the following
// instance reads it.
int gDisplayState = TourneyStatus::kStartingGrid;

// For the log: what a display state shows.
const char* StateName(int state) {
    // Names stand in the order of DisplayState and must be kept in step with it. A value outside
    // the table, such as 7, gives "no state".
    static const char* const kNames[] = {"starting grid",    "previous result", "standings", "final standings",
                                         "to car selection", "backed out",      "finished"};
    return state >= 0 && state < int(sizeof kNames / sizeof kNames[0]) ? kNames[state] : "no state";
}

Tournament* EventTournament() {
    GameRules* rules = gameRules();
    return rules ? rules->GetEventTournament() : nullptr;
}

GUIStr Number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return GUIStr(text);
}

// Sixty ticks make a second: 3600 comes out as 01:00.00 and 1200 as 00:20.00.
GUIStr ClockTicks(int32_t ticks) {
    char text[kClockTextSize];
    FE_FormatClockTicks(ticks, text, sizeof text);
    return GUIStr(text);
}

GUIStr TrackName(const Tournament& t, int race) { return GUIStr(NetGame::GetTrackTextId(t.GetRaceTrack(race))); }

// The race object goes with the tournament's end or the player's leaving it.
void EndRaceObject() {
    RaceManager* races = raceManager();
    if (races && races->HasRace()) races->LevelDeInit();
}

bool IsListed(const Tournament& t, int car) {
    CarSlot slot;
    t.UnpackCar(car, &slot);
    return slot.mCop == 0 && slot.mTraffic == 0;
}

// Strict orders for the sort; participants that compare equal keep their index order.
bool AheadOnGrid(int a, int b) {
    GameRules* rules = gameRules();
    const CarSlot* slotA = rules ? rules->GetCarSlot(a) : nullptr;
    const CarSlot* slotB = rules ? rules->GetCarSlot(b) : nullptr;
    // The higher start position is listed first: positions 1, 3, 0, 2 for cars 0 to 3 give the
    // order 1, 3, 0, 2. Without a slot the answer is false.
    return slotA && slotB && slotA->mStartPosition > slotB->mStartPosition;
}

// A sort needs a comparison that is false for equals. If the tournament calls two participants
// ahead of each other, both answers become false here and the pair counts as tied.
bool StrictlyAheadInStandings(const Tournament& t, int a, int b) {
    return t.IsAheadInStandings(a, b) && !t.IsAheadInStandings(b, a);
}

GUIStr DriverName(const Tournament& t, int car) {
    if (!t.IsCarHuman(car)) {
        AI::System* ai = aiSystem();
        return GUIStr(ai ? ai->GetRacerName(t.GetCarPrototype(car)) : "");
    }
    // A player's car index doubles as the index of the player set-up, and there are two of those.
    // The range is tested again below, so a stray index gets an empty name after the assert.
    SSASSERT_EXPR(car == 0 || car == 1, "(int)ci==0 || (int)ci==1", "(int)ci==0 || (int)ci==1");
    GameRules* rules = gameRules();
    PlayerSetup* player = rules && (car == 0 || car == 1) ? rules->GetPlayerSetup(car) : nullptr;
    return GUIStr(player ? player->mName : "");
}

GListBox* AsList(GUI* object) {
    return object && object->IsKindOfClass(&GListBox::ClassName) ? static_cast<GListBox*>(object) : nullptr;
}

}  // namespace

int TourneyStatus::GetDisplayState() { return gDisplayState; }
void TourneyStatus::SetDisplayState(int state) { gDisplayState = state; }

TourneyStatus::TourneyStatus(GUI* parent) : GInterface(parent) {
    if (RaceManager* races = raceManager()) races->CreateRace();
    MoveStateOnArrival();
}

// After the car selection or a way back the series starts over at the grid; a race just run
// shows its result; the standings lead to the final standings once the last race is run.
void TourneyStatus::MoveStateOnArrival() {
    int& state = gDisplayState;
    // Folded into the grid first so that the branches below can move it on. Coming from the car
    // selection with one race run, the state goes from kToCarSelect to kStartingGrid to
    // kPrevResult in this one call.
    if (state == kToCarSelect || state == kBackedOut) state = kStartingGrid;
    const Tournament* t = EventTournament();
    if (!t) return;
    // A state of kPrevResult or kFinalStandings is kept, so Next() can lead from the last result
    // to the final standings.
    if (t->IsComplete()) {
        if (state == kStartingGrid) state = kPrevResult;
        else if (state == kStandings) state = kFinalStandings;
    } else if (t->GetCurrentRace() == 0) {
        state = kStartingGrid;
    } else if (state == kStartingGrid) {
        state = kPrevResult;
    }
}

// ---- filling ---------------------------------------------------------------------------------

void TourneyStatus::OnBegin() {
    GInterface::OnBegin();
    if (IsDesignMode()) return;
    const int state = gDisplayState;
    FillTitle(state);
    FillButtons(state);
    const Tournament* t = EventTournament();
    if (!t) return;
    FillRaceNumber(*t, state);
    FillTrack(*t, state);
    FillTicker(*t, state);
    const int listed = FillList(*t, state);
    DEBUGPRINTF("TourneyStatus: %s, race %d of %d, %d drivers listed\n", StateName(state), t->GetCurrentRace(),
                t->GetNumRaces(), listed);
}

void TourneyStatus::FillTitle(int state) {
    GUI* title = FindChild("tx01b");
    if (!title) return;
    static const int kTitles[] = {kTxtStartingGrid, kTxtPrevResult, kTxtTourneyStandings};
    if (state >= kStartingGrid && state <= kStandings) {
        title->SetText(GUIStr(kTitles[state]));
        title->Show(true);
    } else if (state == kFinalStandings) {
        title->Show(false);
    }
}

void TourneyStatus::FillRaceNumber(const Tournament& t, int state) {
    GUI* race = FindChild("<RACE>");
    if (!race) return;
    if (state == kFinalStandings) {
        race->Show(false);
        return;
    }
    const int races = t.GetNumRaces();
    // With two of three races run the current race is 2: the previous result shows 2, the race
    // just run, and the standings show 3, the one to come. At the first grid the 0 is raised to 1.
    // std::clamp needs races to be at least 1.
    int number = t.GetCurrentRace() + (state == kStandings ? 1 : 0);
    number = std::clamp(number, 1, races);
    GUIStr text;
    text.Format(GUIStr(int(kTxtRaceCounter)), number, races);
    race->SetText(text);
}

// The previous result names the track of the race just run; a series that has just ended has
// run its last race as well, so the name shows then too.
void TourneyStatus::FillTrack(const Tournament& t, int state) {
    GUI* track = FindChild("<TRACK>");
    if (!track) return;
    if (state != kPrevResult) {
        track->Show(false);
        return;
    }
    const int last = t.GetCurrentRace() - 1;
    track->SetText(last >= 0 ? TrackName(t, last) : GUIStr(""));
    track->Show(true);
}

void TourneyStatus::FillTicker(const Tournament& t, int state) {
    GUI* found = FindChild("<READER>");
    // The ticker may belong to the parent instead of this screen, so that is searched second.
    if (!found && GetParent()) found = GetParent()->FindChild("<READER>");
    auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, found));
    if (!ticker) return;
    GUIStr text;
    if (state == kStartingGrid || state == kStandings) {
        const int race = t.GetCurrentRace();
        TourneyRaceInfo info;
        t.GetRaceInfo(race, &info);
        text = GUIStr(int(kTxtNextTrack));
        text.Append(TrackName(t, race));
        text.Append("   ");
        text.Append(int(kTxtLapsColon));
        char laps[16];
        std::snprintf(laps, sizeof laps, " %d", int(info.mLaps));
        text.Append(laps);
        text.Append("   ");
    } else if (state == kPrevResult) {
        text = GUIStr(int(kTxtRaceResults));
    } else if (state == kFinalStandings) {
        text = GUIStr(int(kTxtFinalResults));
    }
    ticker->Clear();
    for (int i = 0; i < kTickerRepeats; ++i) ticker->AddMessage(text, 1, ticker->GetColor(), 0, 100.0f, false);
}

// Fills cars with participant indices, at most capacity of them and no more than kMaxCars
// considered. Entries past the returned count are left unwritten.
int TourneyStatus::CollectRows(const Tournament& t, int state, int32_t* cars, int capacity) {
    if (!cars) return 0;
    const int participants = std::min(t.GetNumCars(), int(kMaxCars));
    int count = 0;
    for (int car = 0; car < participants && count < capacity; ++car)
        if (IsListed(t, car)) cars[count++] = car;
    if (count < 2) return count;
    const int last = t.GetCurrentRace() - 1;
    switch (state) {
    case kStartingGrid: std::stable_sort(cars, cars + count, AheadOnGrid); break;
    case kPrevResult:
        // Places run upwards from the winner's 0. The order needs a race already run; on screen
        // this holds because MoveStateOnArrival() turns any state into the grid while the current
        // race is 0.
        std::stable_sort(cars, cars + count, [&t, last](int a, int b) { return t.GetPlace(last, a) < t.GetPlace(last, b); });
        break;
    case kStandings:
    case kFinalStandings:
        std::stable_sort(cars, cars + count, [&t](int a, int b) { return StrictlyAheadInStandings(t, a, b); });
        break;
    default: break;
    }
    return count;
}

int TourneyStatus::FillList(const Tournament& t, int state) {
    GListBox* list = AsList(FindChild("<LIST>"));
    if (!list) return 0;
    list->ResetContent();
    int32_t cars[kMaxCars];
    const int count = CollectRows(t, state, cars, kMaxCars);
    const int last = t.GetCurrentRace() - 1;
    for (int row = 0; row < count; ++row) {
        const int car = cars[row];
        // The row's car index travels as the item's data, since the sorted row number no longer
        // tells which car it is.
        list->SetItem(GListItem(Number(row + 1), uint32_t(car)), row, 0);
        list->SetItem(GListItem(DriverName(t, car)), row, 1);
        if (state == kPrevResult) {
            // A place of 8 or more means busted and replaces the time. The best lap is judged by
            // itself, so a busted driver can still show one, and a driver without a lap still
            // shows a time.
            const bool busted = t.GetPlace(last, car) >= 8;
            list->SetItem(GListItem(busted ? GUIStr(int(kTxtBusted)) : ClockTicks(t.GetValue(car))), row, 2);
            const int bestLap = t.GetResult(car);
            list->SetItem(GListItem(bestLap < 1 ? GUIStr(int(kTxtDNF)) : ClockTicks(bestLap)), row, 3);
            list->SetItem(GListItem(Number(last >= 0 ? t.GetRacePoints(car, last) : 0)), row, 4);
        }
        list->SetItem(GListItem(Number(t.GetTotalPoints(car))), row, 5);
    }
    return count;
}

void TourneyStatus::FillButtons(int state) {
    if (GUI* next = FindChild("Next"); next && (state == kPrevResult || state == kFinalStandings))
        next->SetText(GUIStr(int(kTxtNext)));
    if (GUI* back = FindChild("Back"); back && (state == kStandings || state == kFinalStandings))
        back->SetText(GUIStr(int(kTxtBack)));
}

// ---- leaving ---------------------------------------------------------------------------------

void TourneyStatus::OnNotify(GUI* child, int id, int p1, int p2) {
    // The low byte of p2 is 0 on the first press and counts repeats after that, so holding a
    // button cannot push or pop several screens.
    if (id == BEVENT_PRESSED && child && (uint32_t(p2) & 0xFF) == 0 && !IsDesignMode()) {
        if (child->GetName() == GUIStr("Next"))
            Next();
        else if (child->GetName() == GUIStr("Back"))
            Back();
    }
    GInterface::OnNotify(child, id, p1, p2);
}

bool TourneyStatus::OnKeyDown(int key, uint32_t modifiers) {
    if ((modifiers & 0xFF) != 0) return true;
    return GInterface::OnKeyDown(key, modifiers);
}

void TourneyStatus::Next() {
    const Tournament* t = EventTournament();
    int& state = gDisplayState;
    // After the last race, kPrevResult leads to kFinalStandings and that to kFinished. Between
    // races, kPrevResult leads to kStandings and that to the car selection.
    if (t && t->IsComplete())
        state = state == kFinalStandings ? kFinished : kFinalStandings;
    else if (!t || t->GetCurrentRace() == 0)
        state = kToCarSelect;
    else
        state = state == kPrevResult ? kStandings : kToCarSelect;

    FE* fe = frontEnd();
    switch (state) {
    case kToCarSelect:
        if (fe) fe->PushScreen(GUIStr("CarSelect"), GUIStr("CarSelectScreen"));
        Exit(kExitOn);
        break;
    case kFinished:
        state = kStartingGrid;
        EndRaceObject();
        if (fe) {
            // The final standings were pushed on top of the last result, so two entries of this
            // screen are in the history. Taking off both uncovers the menu below them.
            fe->PopScreen();
            fe->PopScreen();
        }
        Exit(kExitBack);
        break;
    default:
        if (fe) fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
        Exit(kExitOn);
        break;
    }
}

void TourneyStatus::Back() {
    int& state = gDisplayState;
    if (state == kStartingGrid || state == kPrevResult)
        state = kBackedOut;
    else if (state == kStandings || state == kFinalStandings)
        state = kStartingGrid;
    // Leaving the grid or a result gives up the race object. From the standings it is kept: the
    // pop uncovers the result pass, whose constructor moves kStartingGrid on to kPrevResult
    // because a race has been run.
    if (state == kBackedOut) EndRaceObject();
    if (FE* fe = frontEnd()) fe->PopScreen();
    Exit(kExitBack);
}
