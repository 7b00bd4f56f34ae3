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
#include "source/game_objects/fe/tz2debughud.h"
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


// The screens after a race, as far as the game has them: they show their layout, and the first
// key or click leaves them with the state they lead to (the results lead to the end-game menu,
// which leaves the race; the replay's code is not used).
#define FE_AFTER_RACE_CLASS(Name, Next)                                                     \
    class Name : public GInterface {                                                        \
    public:                                                                                 \
        FE_DECLARE_CLASS(Name, GInterface)                                                  \
        explicit Name(GUI* parent = nullptr) : GInterface(parent) {}                        \
        bool OnKeyDown(int key, uint32_t modifiers) override {                              \
            if ((modifiers & GMOD_REPEAT) > 1) return GInterface::OnKeyDown(key, modifiers); \
            Exit(Next);                                                                     \
            return true;                                                                    \
        }                                                                                   \
        bool OnMouseDown(int, uint32_t) override {                                          \
            Exit(Next);                                                                     \
            return true;                                                                    \
        }                                                                                   \
    };
FE_AFTER_RACE_CLASS(TZ2RaceResults, 22)
FE_AFTER_RACE_CLASS(TZ2CopVsPerpResults, 22)
FE_AFTER_RACE_CLASS(TZ2EndGame, 19)
FE_AFTER_RACE_CLASS(TZ2ReplayControls, 22)
#undef FE_AFTER_RACE_CLASS

