// The screen between the races of a tournament: the starting grid, the last race's result, the
// standings and the final standings, in that order, each a pass of the same screen. Next leads
// on to the car selection for the next race, or out once the tournament is over.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/feclass.h"

class Tournament;

class TourneyStatus : public GInterface {
public:
    FE_DECLARE_CLASS(TourneyStatus, GInterface)
    // The race object is made here, and the display moves on from what the last screen showed.
    explicit TourneyStatus(GUI* parent = nullptr);

    // What the screens show; one value for every instance, kept from one screen to the next.
    enum DisplayState {
        kStartingGrid = 0,
        kPrevResult = 1,
        kStandings = 2,
        kFinalStandings = 3,
        kToCarSelect = 4,
        kBackedOut = 5,
        kFinished = 6,
    };
    static int GetDisplayState();
    static void SetDisplayState(int state);

    void OnBegin() override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;
    // Keys held down repeat; only the first press counts.
    bool OnKeyDown(int key, uint32_t modifiers) override;

    // The participants the list shows in the state's order (cops never); their count.
    static int CollectRows(const Tournament& t, int state, int32_t* cars, int capacity);

private:
    static void MoveStateOnArrival();
    void FillTitle(int state);
    void FillRaceNumber(const Tournament& t, int state);
    void FillTrack(const Tournament& t, int state);
    void FillTicker(const Tournament& t, int state);
    // The number of drivers listed.
    int FillList(const Tournament& t, int state);
    void FillButtons(int state);
    void Next();
    void Back();
};
