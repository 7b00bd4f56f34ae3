#include "source/game_objects/fe/navbuttons.h"

#include "libs/plexa/include/gui/gmembers.h"
#include "source/game_objects/fe/fe.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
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

void CmnScreenNav::OnPressed() {
    GButton::OnPressed();
    if (IsDesignMode() || mNextScreen.IsEmpty() || !*Ansi(mNextScreen)) return;
    GUI* root = GetRoot();
    if (!root || !root->IsKindOfClass(&GInterface::ClassName)) return;
    if (FE* fe = frontEnd()) fe->PushScreen(mNextScreen, mNextScreenClass);
    root->Exit(4);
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
    if (FE* fe = frontEnd()) fe->SetNextPauseMenu(Ansi(mNextPauseMenu));
    if (GUI* menu = GetParent()) menu->Exit(4);
}
