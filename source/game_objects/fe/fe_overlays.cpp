// The race interface's overlays: the HUD, the countdown, the letter box, the chyron, the network
// game's overlay and the debug HUD, each a child of the race interface made once and shown or
// hidden after.
#include "source/game_objects/fe/fe.h"

#include <cstring>

#include "libs/plexa/include/gui/gui.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// The HUD's tag last loaded.
const char* gHudTag = nullptr;

}  // namespace

void FE::LoadHud(bool show, GUI* parent) {
    // Without a render device there is nothing to draw a HUD on, so the call leaves the children
    // untouched, even when it was asked to hide one.
    if (!gVexlDev || !parent) return;
    GameRules* rules = gameRules();
    const char* tag = "<HUD>";
    if (rules && rules->IsTwoPlayerGame()) tag = rules->GetData(kOptionsSplitScreenType) == 0 ? "<HUD2PV>" : "<HUD2PH>";
    GUI* child = parent->FindChild(tag);
    // Hiding destroys the HUD instead of making it invisible, so the next show builds it afresh
    // from the layout.
    if (!show) {
        if (child) GUI_Destroy(child);
        return;
    }
    // The tag can change between calls, for example from "<HUD>" to "<HUD2PV>" when a second
    // player joins the set-up. The HUD under the earlier tag goes first, or it would stay beside
    // the new one.
    if (gHudTag && std::strcmp(gHudTag, tag) != 0)
        if (GUI* previous = parent->FindChild(gHudTag)) GUI_Destroy(previous);
    gHudTag = tag;
    if (!child) {
        child = GUI_Create(GUI_InterfaceFile, tag, "GWidget", parent);
        SSASSERT_EXPR(child, "gui", "LoadHud GUI Create failed.");
    } else {
        child->Show(true);
    }
    if (!child) return;
    child->Enable(false);
    child->SendToBottom();
}

void FE::ShowCountDown(bool show, GUI* parent) {
    if (!parent) return;
    GUI* child = parent->FindChild("<COUNTDOWN>");
    if (!child) {
        child = GUI_Create(GUI_InterfaceFile, "<COUNTDOWN>", "TZ2CountDown", parent);
        SSASSERT_EXPR(child, "gui", "ShowCountDown GUI::Create failed.");
    }
    if (!child) return;
    // The Z order is renewed on each call, because overlays made since the last one may lie above
    // the countdown.
    child->BringToTop();
    child->Show(show);
}

void FE::ShowLetterBox(bool show, GUI* parent) {
    if (!parent) return;
    GUI* child = parent->FindChild("<LETTERBOX>");
    if (!child) child = GUI_Create(GUI_InterfaceFile, "<LETTERBOX>", "TZ2LetterBox", parent);
    if (!child) return;
    child->Show(show);
    // The order of calls decides what is lowest: after LoadHud the bars go under the HUD, while a
    // later LoadHud sends the HUD below them.
    child->SendToBottom();
}

void FE::AddChyronShow(GUI* parent) {
    // An existing chyron is left as it is, neither shown nor raised.
    if (!parent || parent->FindChild("<CHYRON>")) return;
    GUI* child = GUI_Create(GUI_InterfaceFile, "<CHYRON>", "ChyronCtl", parent);
    SSASSERT_EXPR(child, "gui", "AddChyronShow GUI::Create failed.");
}

void FE::InitiateNetgameFE(GUI* parent) {
    NetGame* net = netgame();
    if (!parent || !net || !net->IsActive()) return;
    GUI* child = parent->FindChild("<NET>");
    if (!child) {
        child = GUI_Create(GUI_InterfaceFile, "<NET>", "NetgameFE", parent);
        SSASSERT_EXPR(child, "gui", "InitiateNetgameFE GUI Create failed.");
    } else {
        child->Show(true);
    }
    // Handed over for a found overlay as well as a new one, so the network game's pointer follows
    // the parent in use.
    net->SetNetgameFE(static_cast<NetgameFE*>(GUI_DynamicCast(&NetgameFE::ClassName, child)));
}

void FE::ToggleDebugHud(GUI* parent) {
    if (!parent) return;
    if (GUI* child = parent->FindChild("<DEBUG_HUD>")) {
        child->Show(!child->IsVisible());
        return;
    }
    GUI_Create(GUI_InterfaceFile, "<DEBUG_HUD>", "TZ2DebugHud", parent);
}
