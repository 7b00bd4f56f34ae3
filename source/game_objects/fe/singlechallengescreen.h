// The single-challenge screen: a spin control picks the kind of race, the page view ("<VIEW>")
// shows that kind's set-up page and a ticker line ("<FOCUS_STATE>") describes it. The pages are
// declared here too; the tournament page has files of its own.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class SingleChallengeScreen : public GInterface {
public:
    FE_DECLARE_CLASS(SingleChallengeScreen, GInterface)
    explicit SingleChallengeScreen(GUI* parent = nullptr) : GInterface(parent) {}

    // The "<FOCUS_STATE>" line shows the text of the id; nothing without the line.
    void SetFocusState(int textId);
    // The screen is drawn afresh every frame: nothing to recompute yet.
    void Refresh() {}
};

// Refreshes the single-challenge screen that holds the object.
uint32_t SingleChallengeScreen_Refresh(GUI* object, int id, int p1, int p2);

#define FE_CHALLENGE_PAGE_CLASS(Name)                                   \
    class Name : public GWidget {                                       \
    public:                                                             \
        FE_DECLARE_CLASS(Name, GWidget)                                 \
        explicit Name(GUI* parent = nullptr) : GWidget(parent) {}       \
    };
FE_CHALLENGE_PAGE_CLASS(SingleRaceScreen)
FE_CHALLENGE_PAGE_CLASS(LapKnockoutScreen)
FE_CHALLENGE_PAGE_CLASS(QuotaChallengeScreen)
FE_CHALLENGE_PAGE_CLASS(FreeRunScreen)
#undef FE_CHALLENGE_PAGE_CLASS
