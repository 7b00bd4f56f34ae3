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
#include "source/game_objects/fe/tz2raceresults.h"
#include "source/game_objects/fe/tz2replaycontrols.h"
#include "source/game_objects/fe/tz2startinggrid.h"
#include "source/sim/network/netgamefe.h"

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


// The network game's overlay on the race interface, made by the layout class name "NetgameFE":
// the network game hands it the chat lines.
class NetgameFEOverlay : public GWidget, public NetgameFE {
public:
    static const char* ClassName() { return "NetgameFE"; }
    static const char* BaseClassName() { return GWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("NetgameFE") NetgameFEOverlay(parent); }
    const char* GetClassName() const override { return "NetgameFE"; }
    bool IsKindOfClass(GUIClassId id) const override {
        return id == &NetgameFEOverlay::ClassName || GWidget::IsKindOfClass(id);
    }
    bool IsKindOf(const char* name) const override {
        return (name && GUI_NamesEqual(name, "NetgameFE")) || GWidget::IsKindOf(name);
    }
    explicit NetgameFEOverlay(GUI* parent = nullptr) : GWidget(parent) {}
};
