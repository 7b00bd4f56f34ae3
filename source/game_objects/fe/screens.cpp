/*
 * Starts the title, times out an idle main menu and registers the screen classes, so that layouts
 * can create them by name. The menu's timeout ends it with an exit code, which differs between the
 * first timeout and the later ones through a flag kept for the whole run.
 */
#include "source/game_objects/fe/screens.h"

#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
GClassReg gTitleScreenClass, gMainMenuClass, gSimGUIClass, gPauseClass, gCountDownClass, gLetterBoxClass,
    gChyronClass, gDebugHudClass;
// The first time the menu is left alone the attract movie plays.
bool gAttractPlayed = false;
}  // namespace

// Draws the dialog before PostInitAll, so the title is on screen during that work, which is
// skipped without a graphics device.
void TitleScreen_Start(GUI* dialog) {
    if (dialog) GUI_Render(dialog);
    SystemManager* systems = systemManager();
    if (systems && gVexlDev) systems->PostInitAll();
}

void MainMenu::OnIdle(uint32_t ticks) {
    GInterface::OnIdle(ticks);
    // An idle pass of 0 ticks counts as 1, so the timeout still draws nearer.
    mElapsed += float(GUI_TicksToSeconds(int32_t(ticks > 0 ? ticks : 1)));
    if (mElapsed < kIdleSeconds || GetExitCode()) return;
    const int code = gAttractPlayed ? kRace : kAttract;
    gAttractPlayed = true;
    if (FE* fe = frontEnd()) fe->ClearHistory();
    Exit(uint32_t(code));
}

void FEScreens_Register() {
    // The first class's name doubles as the mark that registration has run, which makes a second
    // call harmless.
    if (gTitleScreenClass.mName) return;
    GUI_RegisterClass(&gTitleScreenClass, "TitleScreen", &TitleScreen::Create, "GDialog");
    GUI_RegisterClass(&gMainMenuClass, "MainMenu", &MainMenu::Create, "GInterface");
    GUI_RegisterClass(&gSimGUIClass, "SimGUIInterface", &SimGUIInterface::Create, "GInterface");
    GUI_RegisterClass(&gPauseClass, "TZ2Pause", &TZ2Pause::Create, "GDialog");
    GUI_RegisterClass(&gCountDownClass, "TZ2CountDown", &TZ2CountDown::Create, "GWidget");
    GUI_RegisterClass(&gLetterBoxClass, "TZ2LetterBox", &TZ2LetterBox::Create, "GWidget");
    GUI_RegisterClass(&gChyronClass, "ChyronCtl", &ChyronCtl::Create, "GWidget");
    GUI_RegisterClass(&gDebugHudClass, "TZ2DebugHud", &TZ2DebugHud::Create, "GWidget");
}
