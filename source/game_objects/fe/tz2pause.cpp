/*
 * Runs the pages of the pause menu. The button handlers are free functions: most climb from the
 * pressed object to the page it sits on and end that page with an exit code, while the exit to
 * Windows ends whichever dialog is modal. Choices that would lose the race ask a yes/no question
 * first. The page's OnExit sees the code before the base class does, may refuse it, and outside a
 * network game also tells the front end which pause page opens next.
 */
#include "source/game_objects/fe/tz2pause.h"

#include "libs/plexa/include/gui/gmembers.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/special_effects/enviroreflection.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kKeyHome = 199, kKeyEnd = 207 };

// GetAnsi may give null, and a std::string must not be built from null, so that case becomes an
// empty string.
std::string Text(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }

// The page a button sits on.
GUI* PageOf(GUI* object) { return object ? object->FindObject(TZ2Pause::ClassName(), "", 0) : nullptr; }

void EndPage(GUI* object, uint32_t code) {
    if (GUI* page = PageOf(object)) page->Exit(code);
}

// Only Yes (2) counts as Yes.
bool Ask(int question, int title) {
    // The box gets a char pointer taken from titleText, so the title is narrowed first and kept in
    // a local that lives as long as the box.
    GUIStr titleText(title);
    titleText.MakeNarrow();
    MsgBox box(GUIStr(question), titleText.GetAnsi(), kPauseQuestionStyle);
    return box.DoModal() == 2;
}

void SilenceRace() {
    AudioClc_StopAllSounds();
    if (Speech* voices = speech()) voices->StopSpeech();
}

// A question that ends the page with the code on Yes; No leaves the page and the pause.
uint32_t AskAndEnd(GUI* object, int question, int title, uint32_t code) {
    // The question comes before the silencing, so a No also leaves the sounds and voices playing.
    if (!Ask(question, title)) return 0;
    SilenceRace();
    EndPage(object, code);
    return 0;
}

}  // namespace

// ---- the page ----------------------------------------------------------------------------------

int TZ2Pause::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "TZ2Pause.mParentMenu", mParentMenu, GUIStr(""));
    return GDialog::LoadMembers(file);
}

int TZ2Pause::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "TZ2Pause.mParentMenu", Text(mParentMenu).c_str(), "");
    return GDialog::SaveMembers(file);
}

void TZ2Pause::OnBegin() {
    GDialog::OnBegin();
    minimc::showMouseCursor(true);
    // Copied by value, so later changes to the rules' settings don't reach mOptions.
    if (GameRules* rules = gameRules()) mOptions = *rules->GetDetailSettings();
    PCDevice_ResetForceFeedback();
    // No second player on this machine: no second vibration, no split screen.
    for (const char* tag : {"<P2VIB>", "<SPLIT>"})
        if (GUI* child = FindChild(tag)) child->EnableAndShow(false);
}

void TZ2Pause::OnIdle(uint32_t ticks) {
    PCDevice_ResetForceFeedback();
    GDialog::OnIdle(ticks);
}

void TZ2Pause::OnEnd() {
    GDialog::OnEnd();
    minimc::showMouseCursor(false);
}

bool TZ2Pause::OnExit(uint32_t code, GUI* sender) {
    FE* fe = frontEnd();
    if (!InNetworkGame() && fe) {
        const std::string parent = Text(mParentMenu);
        if (code == 2) {
            // Returning false refuses the exit, so a page with a parent stays open on code 2.
            if (!parent.empty()) return false;
            fe->SetNextPauseMenu("");
        } else if (code == 3) {
            // Only codes 2 and 3 choose a next page here; 17, 18 and 19 pass through without
            // touching that choice.
            fe->SetNextPauseMenu(parent.c_str());
        }
    }
    return GDialog::OnExit(code, sender);
}

bool TZ2Pause::OnKeyDown(int key, uint32_t flags) {
    if (key == kKeyEnd) Show(!IsVisible());
    if (key == kKeyHome)
        if (FE* fe = frontEnd()) fe->ToggleDebugHud(fe->GetRootGUI());
    return GDialog::OnKeyDown(key, flags);
}

// ---- the buttons' handlers ---------------------------------------------------------------------

uint32_t Pause_ResumeRace(GUI* object, int, int, int) {
    EndPage(object, 2);
    return 0;
}

uint32_t Pause_QuitRace(GUI* object, int, int, int) { return AskAndEnd(object, kTxtAreYouSure, kTxtQuitRace, 19); }

uint32_t Pause_Restart(GUI* object, int, int, int) { return AskAndEnd(object, kTxtAreYouSure, kTxtRestartRace1, 17); }

uint32_t Pause_QuitToReplay(GUI* object, int, int, int) {
    return AskAndEnd(object, kTxtAreYouSure, kTxtQuitToReplay, 18);
}

uint32_t Pause_Enable_QuitToReplay(GUI* object, int, int, int) {
    // Race time runs at 60 ticks a second: 1800 ticks give exactly 30.0 and keep the button
    // disabled, 1801 enable it.
    if (object) object->Enable(float(SimClock::Get().GetRaceTicks()) / 60.0f > 30.0f);
    return 0;
}

uint32_t Pause_EnableRearView(GUI* object, int, int, int) {
    EnviroReflection* reflection = enviroReflection();
    if (object) object->Enable(reflection && reflection->IsRearViewOn());
    return 0;
}

uint32_t Pause_QuitToSystem(GUI* object, int, int, int) {
    EndPage(object, 6);
    return 0;
}

uint32_t Pause_ExitToWindows(GUI* object, int, int, int) {
    // Taken before the question opens, so it is the dialog the button was pressed in and not the
    // question box.
    GUI* modal = GUI_GetModal();
    if (!object || !object->IsKindOfClass(&GButton::ClassName) || !modal) return 0;
    // With ARG_NOFRUSTRATION set the test stops early and no question is asked.
    if (!ArgManager::IsSet(ARG_NOFRUSTRATION) && !Ask(kTxtAreYouSure, kTxtExit)) return 0;
    gGameEndCode = 1;
    modal->Exit(6);
    return 0;
}

uint32_t Pause_LabelP1Vibration(GUI* object, int, int, int) {
    if (object) object->SetText(GUIStr(kTxtVibration));
    return 0;
}
