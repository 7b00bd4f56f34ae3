/*
 * Loads and saves the names that the two buttons lead to, and acts on them when pressed. Each
 * press records the target with the front end first and then ends the current screen or menu with
 * code 4. A button without a name behaves as a plain button.
 */
#include "source/game_objects/fe/navbuttons.h"

#include <string>

#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Turns a null text pointer into an empty string, since building a std::string or printing with %s
// needs a real one.
const char* Ansi(const GUIStr& s) { return s.GetAnsi() ? s.GetAnsi() : ""; }
}  // namespace

int CmnScreenNav::LoadMembers(GResourceFile* file) {
    GUI_ReadText(file, "CmnScreenNav.mNextScreen", mNextScreen, GUIStr(""));
    GUI_ReadText(file, "CmnScreenNav.mNextScreenClass", mNextScreenClass, GUIStr(""));
    return GButton::LoadMembers(file);
}

int CmnScreenNav::SaveMembers(GResourceFile* file) {
    GUI_WriteText(file, "CmnScreenNav.mNextScreen", mNextScreen, GUIStr(""));
    GUI_WriteText(file, "CmnScreenNav.mNextScreenClass", mNextScreenClass, GUIStr(""));
    return GButton::SaveMembers(file);
}

bool CmnScreenNav::HasLayout(const GUIStr& layout, const GUIStr& className) {
    // The section is named layout, dot, class: layout "Main" with class "MainScreen" is looked up
    // as "Main.MainScreen".
    const std::string section = std::string(Ansi(layout)) + "." + Ansi(className);
    GResourceFile file{GUIStr(GUI_InterfaceFile)};
    return file.HasSection(GUIStr(section.c_str())) != nullptr;
}

void CmnScreenNav::OnPressed() {
    GButton::OnPressed();
    if (IsDesignMode() || mNextScreen.IsEmpty() || !*Ansi(mNextScreen)) return;
    GUI* root = GetRoot();
    if (!root || !root->IsKindOfClass(&GInterface::ClassName)) return;
    // A screen without its layout would come up empty, with no way back: stay here instead.
    if (*Ansi(mNextScreenClass) && !HasLayout(mNextScreen, mNextScreenClass)) {
        DEBUGPRINTF("CmnScreenNav: no layout %s.%s in %s; the screen stays\n", Ansi(mNextScreen),
                    Ansi(mNextScreenClass), GUI_InterfaceFile);
        return;
    }
    FE* fe = frontEnd();
    if (fe) fe->PushScreen(mNextScreen, mNextScreenClass);
    // The push comes before the exit, so the target is already recorded when the screen ends. The
    // exit code read afterwards tells whether the screen accepted.
    root->Exit(4);
    // A screen that refuses to go on must not keep the next screen on its history.
    if (fe && root->GetExitCode() != 4) fe->PopScreen();
}

int CmnPauseNav::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "CmnPauseNav.mNextPauseMenu", mNextPauseMenu, GUIStr(""));
    return GButton::LoadMembers(file);
}

int CmnPauseNav::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "CmnPauseNav.mNextPauseMenu", Ansi(mNextPauseMenu), "");
    return GButton::SaveMembers(file);
}

void CmnPauseNav::OnPressed() {
    GButton::OnPressed();
    if (mNextPauseMenu.IsEmpty() || !*Ansi(mNextPauseMenu)) return;
    // Set before the exit, so the name is in place by the time the menu ends.
    if (FE* fe = frontEnd()) fe->SetNextPauseMenu(Ansi(mNextPauseMenu));
    if (GUI* menu = GetParent()) menu->Exit(4);
}
