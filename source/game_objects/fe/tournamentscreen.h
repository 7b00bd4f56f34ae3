// The tournament page of the single-challenge screen.
#pragma once

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class TournamentScreen : public GWidget {
public:
    FE_DECLARE_CLASS(TournamentScreen, GWidget)
    explicit TournamentScreen(GUI* parent = nullptr) : GWidget(parent) {}

    // Whether a new tournament may begin. No tournament is kept between runs yet, so there is
    // never one to overwrite.
    bool ConfirmNew() { return true; }
};
