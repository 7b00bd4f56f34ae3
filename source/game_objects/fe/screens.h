// The race screens, as far as the game has them: the race interface, the pause menu and the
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
#include "source/game_objects/fe/tz2startinggrid.h"

// The race interface's overlays; they show nothing of their own yet.
#define FE_OVERLAY_CLASS(Name)                                          \
    class Name : public GWidget {                                       \
    public:                                                             \
        FE_DECLARE_CLASS(Name, GWidget)                                 \
        explicit Name(GUI* parent = nullptr) : GWidget(parent) {}       \
    };
FE_OVERLAY_CLASS(TZ2LetterBox)
FE_OVERLAY_CLASS(TZ2DebugHud)
#undef FE_OVERLAY_CLASS

