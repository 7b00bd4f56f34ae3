// The single-challenge screen: a spin control picks the kind of race, the page view ("<VIEW>")
// shows that kind's set-up page and a ticker line ("<FOCUS_STATE>") describes it. The screen
// guards the race's start: the page view may refuse it. The tournament page has files of its own.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/racesetuppages.h"

class SingleChallengeScreen : public GInterface {
public:
    FE_DECLARE_CLASS(SingleChallengeScreen, GInterface)
    explicit SingleChallengeScreen(GUI* parent = nullptr) : GInterface(parent) {}

    // The game mode becomes the single challenge each time the screen begins.
    void OnBegin() override;
    // Only an interface may end the screen, and the race exit (4) only when the page view is
    // ready; a refused exit reaches no page, so nothing is written to the game set-up.
    bool OnExit(uint32_t code, GUI* requester) override;

    // How often the focus ticker repeats its text.
    enum { kTickerRepeats = 5 };
    // The "<FOCUS_STATE>" line shows the text of the id, its ticker restarted with it; nothing
    // without the line.
    void SetFocusState(int textId);
    // The screen is drawn afresh every frame: nothing to recompute yet.
    void Refresh() {}

    // Bound to the focus of any widget: the ticker repeats its current text.
    static uint32_t UpdateDisplayData(GUI* object, int id, int p1, int p2);

private:
    GUI* mRaceType = nullptr;
};

// Refreshes the single-challenge screen that holds the object.
uint32_t SingleChallengeScreen_Refresh(GUI* object, int id, int p1, int p2);

