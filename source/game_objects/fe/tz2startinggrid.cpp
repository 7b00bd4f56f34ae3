/*
 * Lists the cars before the start and then counts down to it. The grid pauses the simulation
 * clock, prepares the race, fills its list from the collected and sorted cars, and keeps running
 * frames until the race button gives it an exit code. The countdown polls the same clock on idle
 * and compares the ticks left to the start mark with fixed thresholds. Its count only falls while
 * a mark is set, and losing the mark arms it again.
 */
#include "source/game_objects/fe/tz2startinggrid.h"

#include <algorithm>
#include <cstdio>

#include "libs/plexa/include/gui/glistbox.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/simguiinterface.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/led/ledsign.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace {

// The values fall from three to end, and end lies one second past the mark, which is how long
// "GO!" stays up.
const CountDownThresholds kThresholds = {Sim_SecondsToTicks(3.0f), Sim_SecondsToTicks(2.0f), Sim_SecondsToTicks(1.0f),
                                         Sim_SecondsToTicks(0.0f), Sim_SecondsToTicks(-1.0f)};

bool OnlyHumansOnGrid(int raceType) { return raceType == 10 || raceType == 4; }

void PlayCue(int step) {
    if (Speech* voices = speech()) voices->PlayCountdownCue(step);
}

}  // namespace

const CountDownThresholds& TZ2CountDown_Thresholds() { return kThresholds; }

// ---- the grid ----------------------------------------------------------------------------------

void TZ2StartingGrid::OnBegin() {
    GDialog::OnBegin();
    mDialogStyle = 0;
    SimClock::Get().Pause();
    FillList();
}

void TZ2StartingGrid::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    // Once an exit code is set the grid runs no more frames.
    if (GetExitCode() == 0) Sim_RunFrame();
}

void TZ2StartingGrid::OnDraw(GDC* dc) { SimGUIInterface::DrawRaceScene(dc); }

// Returns how many indices were written, 0 without rules or an array. The capacity should cover
// the whole grid, because collecting stops when the array is full and the sort sees just what was
// collected.
int TZ2StartingGrid::CollectCars(int32_t* cars, int capacity) {
    GameRules* rules = gameRules();
    if (!rules || !cars) return 0;
    Race* race = CurrentRace();
    const bool onlyHumans = OnlyHumansOnGrid(rules->GetRaceType());
    int count = 0;
    for (int i = 0; i < rules->GetNumCars() && count < capacity; ++i) {
        const CarSlot* slot = rules->GetCarSlot(i);
        if (!slot) continue;
        // A cop driven by a human stays on the grid.
        const bool computerCop = slot->mCop != 0 && slot->mHuman == 0;
        if (computerCop || slot->mTraffic != 0) continue;
        // Without a race no car can be confirmed as human, so these race types then give an empty
        // grid.
        if (onlyHumans && !(race && race->IsHumanCar(i))) continue;
        cars[count++] = i;
    }
    // Start positions 1, 3, 2 for cars 0, 1, 2 give the order 1, 2, 0. The slots can be used
    // unchecked because cars without one were left out above; cars with equal positions come in no
    // fixed order.
    std::sort(cars, cars + count, [rules](int32_t a, int32_t b) {
        return rules->GetCarSlot(a)->mStartPosition > rules->GetCarSlot(b)->mStartPosition;
    });
    return count;
}

void TZ2StartingGrid::FillList() {
    if (GUI* track = FindChild("<TRACK>")) {
        TrackManager* tracks = trackManager();
        track->SetText(GUIStr(NetGame::GetTrackTextId(tracks ? tracks->GetCurrentTrackIndex() : 0)));
    }
    GUI* found = FindChild("<LIST>");
    // A child of another class counts as no list at all, which keeps the cast valid.
    GListBox* list = found && found->IsKindOfClass(&GListBox::ClassName) ? static_cast<GListBox*>(found) : nullptr;
    if (!list) return;
    Race* race = CurrentRace();
    if (race) race->PrepareStart();
    int32_t cars[kMaxCars];
    const int count = CollectCars(cars, kMaxCars);
    list->ResetContent();
    for (int row = 0; row < count; ++row) {
        char place[16];
        std::snprintf(place, sizeof place, "%d", row + 1);
        list->SetItem(GListItem(place), row, 0);
        list->SetItem(GListItem(race ? race->GetDriverName(cars[row]) : ""), row, 1);
        list->SetItem(GListItem(race ? race->GetCarName(cars[row]) : ""), row, 2);
    }
}

// One function serves as both the binding and the hook: on GEVENT_BEGIN it adds itself for the two
// input events, and later calls handle those. It returns 1 for input it has dealt with, even when
// nothing happens.
uint32_t TZ2StartingGrid::RaceButton(GUI* object, int id, int, int p2) {
    if (!object) return 0;
    if (id == GEVENT_BEGIN) {
        object->AddHook(BEVENT_PRESSED, &TZ2StartingGrid::RaceButton);
        object->AddHook(GEVENT_KEYDOWN, &TZ2StartingGrid::RaceButton);
        return 0;
    }
    if (id != BEVENT_PRESSED && id != GEVENT_KEYDOWN) return 0;
    // A nonzero low byte marks a repeat, so a key held down does not start the race.
    if (id == GEVENT_KEYDOWN && (uint32_t(p2) & 0xFF) != 0) return 1;
    if (!object->IsEnabledInTree()) return 1;
    GUI* grid = object->FindObject(TZ2StartingGrid::ClassName(), "", 0);
    // The exit code test keeps a second press from ending the grid twice.
    if (grid && grid->GetExitCode() == 0) grid->Exit(20);
    return 1;
}

// ---- the countdown -----------------------------------------------------------------------------

void TZ2CountDown::OnBegin() {
    GWidget::OnBegin();
    GUI* count = FindChild("<COUNT>");
    mText = count && count->IsKindOfClass(&FlashText::ClassName) ? static_cast<FlashText*>(count) : nullptr;
    if (mText) mText->SetText(GUIStr(""));
    mCount = 4;
}

void TZ2CountDown::OnIdle(uint32_t ticks) {
    Step();
    GWidget::OnIdle(ticks);
}

// One number: on the screen, with its beep, and on the sign.
void TZ2CountDown::ShowStep(int count, int32_t ledMode) {
    // Lowering mCount is what closes the step: the next pass finds it no longer above this number.
    // Step has already checked mText.
    mCount = count;
    GUIStr text;
    FE_FormatIntGrouped(&text, count);
    mText->SetText(text);
    mText->Flash();
    PlayCue(count);
    char led[4];
    std::snprintf(led, sizeof led, "%d", count);
    LEDManShort::WriteTextMode("0", led, 0, "1", 9, ledMode);
}

// Each step fires once, however far the clock jumps between two passes.
void TZ2CountDown::Step() {
    SimClock& clock = SimClock::Get();
    if (!clock.HasMark()) {
        // A count of 4 is skipped, so the text is not cleared again on each pass while waiting for
        // a mark.
        if (mCount < 4) {
            mCount = 4;
            if (mText) mText->SetText(GUIStr(""));
        }
        return;
    }
    if (!mText || mCount < 0) return;
    const int32_t d = clock.GetTicksToMark();
    // The smallest threshold is tested first, since a time below it is below the others too. If
    // the clock jumps from 2.5 to 0.5 seconds before the mark, the first match is "one": 1 follows
    // 3 and the 2 is dropped.
    if (d < kThresholds.end) {
        mCount = -1;
        mText->SetText(GUIStr(""));
        PlayCue(-1);
        LEDManShort::WriteText("0", "");
    }
    // The comparison is strict, so "GO!" waits until the time left is below the threshold, not
    // equal to it.
    if (d < kThresholds.go) {
        if (mCount > 0) {
            mCount = 0;
            mText->SetText(GUIStr(TextIds::kTxtGo));
            mText->Flash();
            PlayCue(0);
            LEDManShort::WriteTextMode("0", "GO!", 0, "1", 9, 99);
        }
    } else if (d < kThresholds.one) {
        if (mCount > 1) ShowStep(1, 98);
    } else if (d < kThresholds.two) {
        if (mCount > 2) ShowStep(2, 98);
    } else if (d < kThresholds.three) {
        if (mCount > 3) ShowStep(3, 98);
    }
}
