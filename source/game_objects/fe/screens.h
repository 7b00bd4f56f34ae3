// The race screens: the race interface, the pause menu, the dialogs after a race and the
// overlays, each made by class name from its layout.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/chyronctl.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/simguiinterface.h"
#include "source/game_objects/fe/tz2pause.h"
#include "source/game_objects/fe/tz2debughud.h"
#include "source/game_objects/fe/tz2raceresults.h"
#include "source/game_objects/fe/tz2replaycontrols.h"
#include "source/game_objects/fe/tz2startinggrid.h"
#include "source/sim/network/netgamefe.h"

// The race interface's letter box: its bars are all layout.
#define FE_OVERLAY_CLASS(Name)                                          \
    class Name : public GWidget {                                       \
    public:                                                             \
        FE_DECLARE_CLASS(Name, GWidget)                                 \
        explicit Name(GUI* parent = nullptr) : GWidget(parent) {}       \
    };
FE_OVERLAY_CLASS(TZ2LetterBox)
#undef FE_OVERLAY_CLASS


