// The race's start: the starting grid, a dialog listing the cars in start order under the
// track's name, from which the race button starts the race (20); and the countdown overlay,
// which counts 3, 2, 1 and "GO!" towards the simulation clock's start mark on the screen, on the
// LED sign and with the countdown's beeps.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"

class TZ2StartingGrid : public GDialog {
public:
    FE_DECLARE_CLASS(TZ2StartingGrid, GDialog)
    explicit TZ2StartingGrid(GUI* parent = nullptr) : GDialog(parent) {}

    // Enter and Esc do nothing here; the clock is paused and the list filled.
    void OnBegin() override;
    // The frame still runs, so the paused race stands still behind the grid.
    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;

    // Bound to the race button's GEVENT_BEGIN: it then answers the button's presses and first
    // key presses by ending the grid with 20.
    static uint32_t RaceButton(GUI* object, int id, int p1, int p2);

    // The cars of the grid in start order: no computer cop, nothing with word 6 set, only
    // human cars in race types 10 and 4; the largest word 8 first.
    static int CollectCars(int32_t* cars, int capacity);

private:
    void FillList();
};

class FlashText;

class TZ2CountDown : public GWidget {
public:
    FE_DECLARE_CLASS(TZ2CountDown, GWidget)
    explicit TZ2CountDown(GUI* parent = nullptr) : GWidget(parent) {}

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;

    // 4 nothing shown yet, 3 to 1 the numbers, 0 "GO!", -1 finished.
    int GetCount() const { return mCount; }

private:
    void Step();
    void ShowStep(int count, int32_t ledMode);

    FlashText* mText = nullptr;
    int mCount = 4;
};

// The steps' tick counts before the start mark, computed once when the program starts.
struct CountDownThresholds {
    int32_t three, two, one, go, end;
};
const CountDownThresholds& TZ2CountDown_Thresholds();
