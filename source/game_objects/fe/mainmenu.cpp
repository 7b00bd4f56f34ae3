/*
 * Runs the main menu: button handlers write the chosen game mode to the game rules, and the menu
 * ends with an exit code when a quick race starts, when nobody touches it for a minute, or when
 * the instance lock cannot be had. OnBegin() only notes a missing lock, and OnIdle() turns that
 * into the exit. OnExit() stores the focused control's name, which DoModal() uses the next time to
 * restore the focus.
 */
#include "source/game_objects/fe/mainmenu.h"

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/ginput.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/mticker.h"
#include "source/utilities/debug/ssassert.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
std::string& RememberedFocus() {
    // The string owns its characters, so the name stays valid after the control it came from is
    // destroyed.
    static std::string name;
    return name;
}

void SetGameMode(int mode) {
    if (GameRules* rules = gameRules()) rules->SetData(kGameMode, mode);
}

void EndMenu(GUI* menu, int code) {
    if (FE* fe = frontEnd()) fe->ClearHistory();
    menu->Exit(uint32_t(code));
}
}  // namespace

const std::string& MainMenu::GetRememberedFocus() { return RememberedFocus(); }
void MainMenu::SetRememberedFocus(const char* name) { RememberedFocus() = name ? name : ""; }

MainMenu::MainMenu(GUI* parent) : GInterface(parent) {
    // Restarts the idle count; time spent without input before the menu existed would otherwise
    // count towards the attract movie.
    GUI_MarkInput();
    MemClass_ReportHighWater();
}

bool MainMenu::DoModal() {
    if (!GInterface::DoModal()) return false;
    const std::string& focus = RememberedFocus();
    // The base class has already entered the modal state here. With no name, or one no child
    // carries, the focus it left stands and the result is still true.
    if (focus.empty()) return true;
    for (uint32_t i = 0; i < GetChildCount(); ++i) {
        GUI* child = GetChild(int(i), GUI_ORDER_CREATION);
        if (child && child->GetName().Equals(focus.c_str())) {
            child->SetFocus();
            break;
        }
    }
    return true;
}

void MainMenu::OnBegin() {
    GInterface::OnBegin();
    if (IsDesignMode()) return;
    if (GameRules* rules = gameRules()) {
        rules->SetLocalCar(0, 0);
        rules->SetLocalCar(-1, 1);
    }
    // A game started as a dedicated server skipped the guard at start; the menu asks again.
    if (!minimc::HoldsInstanceMutex() && !minimc::AcquireInstanceMutex()) {
        DEBUGPRINTF("MainMenu: another instance of the game runs; quitting\n");
        mQuitPending = true;
    }
}

void MainMenu::OnIdle(uint32_t ticks) {
    GInterface::OnIdle(ticks);
    if (mQuitPending) {
        // Tested before the modal and exit-code checks, so neither can hold the quit back.
        EndMenu(this, kQuit);
        return;
    }
    // A menu already given an exit code keeps it: a quick race's 2 is not replaced by 8.
    if (!(mState & GUI_STATE_MODAL) || GetExitCode()) return;
    // A question open over the menu (the exit question) holds the attract movie off.
    if (GUI_GetModal() != this) return;
    if (GUI_GetInputIdleTime() > uint32_t(GUI_SecondsToTicks(kIdleSeconds))) EndMenu(this, kAttract);
}

bool MainMenu::OnExit(uint32_t code, GUI* sender) {
    GUI* focus = GUI_FromHandle(GUI_GetFocus());
    // With no focus or no name an empty string is stored, which DoModal() takes as nothing to
    // restore.
    const char* name = focus ? focus->GetName().GetAnsi() : nullptr;
    RememberedFocus() = name ? name : "";
    DEBUGPRINTF("MainMenu: left with %u, the focus on %s\n", unsigned(code), RememberedFocus().c_str());
    return GInterface::OnExit(code, sender);
}

uint32_t MainMenu_QuickRace(GUI* object, int id, int, int) {
    // The handler may be bound to other events too, such as a key press, so it filters on the
    // event itself.
    if (id != BEVENT_PRESSED || !object || !object->IsKindOfClass(&GButton::ClassName)) return 0;
    GUI* root = object->GetRoot();
    if (!root || !root->IsKindOfClass(&GInterface::ClassName)) return 0;
    if (GameRules* rules = gameRules()) rules->SetDataNotify(kGameMode, 0);
    EndMenu(root, MainMenu::kStartNow);
    return 0;
}

uint32_t MainMenu_SingleChallenge(GUI*, int, int, int) {
    GameRules* rules = gameRules();
    if (!rules) return 0;
    rules->SetData(kGameMode, 1);
    // A lone player never meets the single challenge with nobody to race.
    if (rules->GetData(kNumOpps) == 0 && rules->GetData(kNumPlayers) == 1) rules->SetData(kNumOpps, 1);
    return 0;
}

uint32_t MainMenu_Zelmora(GUI*, int, int, int) {
    SetGameMode(2);
    return 0;
}

uint32_t MainMenu_TopCop(GUI*, int, int, int) {
    SetGameMode(3);
    return 0;
}

uint32_t MainMenu_Championship(GUI*, int, int, int) {
    SetGameMode(4);
    return 0;
}

uint32_t MainMenu_Multiplayer(GUI*, int, int, int) {
    SetGameMode(5);
    return 0;
}

uint32_t MainMenu_SetTitleText(GUI* object, int, int, int) {
    if (!object) return 0;
    const GUIStr tip = object->IsKindOfClass(&GButton::ClassName) ? object->mToolTip : GUIStr();
    // The cast gives null when the sibling is not an MTicker, and the tip is then dropped.
    auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, object->FindSibling(GUIStr("<TITLEDATA>"))));
    if (!ticker) return 0;
    ticker->SetText(tip);
    ticker->RepeatText(9);
    return 0;
}

uint32_t MainMenu_SetFocus(GUI*, int, int, int) { return 0; }

