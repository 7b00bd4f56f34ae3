// Supplies the event handlers that layouts refer to by name, and the texts for clock times. A
// handler first finds the screen an event belongs to, then changes the front end's screen history
// and ends the screen with an exit code that tells its runner what comes next. Key handlers return
// 1 when they acted on the key and 0 otherwise, while button handlers return 0 in either case.
// FE_BindHandlers has to run before a layout can find these names. The clock functions cut
// hundredths off instead of rounding them, unlike the race-time formatter.
#define GUI_SOURCE "source\\game_objects\\fe\\fehandlers"
// The front end's own handlers, bound by name for layouts to hook, and the clock-time texts.
#include <cmath>
#include <cstdio>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/treescreen.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/gameloop.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

enum { KEY_ESCAPE = 1, KEY_ENTER = 28 };
// Codes a screen ends with: on to the next one, back to the previous one, or build the same one
// again.
enum { kExitOn = 4, kExitBack = 5, kExitRebuild = 16 };
enum { kBuildNumber = 240 };
// Yes and No, No first.
enum : uint32_t { kExitQuestionStyle = 0x4042 };

// The running screen a key reached, on the key's first press; null otherwise.
GUI* ScreenForKey(GUI* object, int id, int modifiers) {
    // Repeats of a held key are dropped here; otherwise holding Esc would pop one screen after
    // another.
    if (!object || id != GEVENT_KEYDOWN || (uint32_t(modifiers) & GMOD_REPEAT) != 0) return nullptr;
    return object->IsKindOfClass(&GInterface::ClassName) ? object : nullptr;
}

// The running screen a pressed button sits on; null unless it is a button under a GInterface.
GUI* ScreenForButton(GUI* object) {
    // The button check comes first because the root alone would not show that a button was
    // pressed.
    if (!object || !object->IsKindOfClass(&GButton::ClassName)) return nullptr;
    GUI* root = object->GetRoot();
    return root && root->IsKindOfClass(&GInterface::ClassName) ? root : nullptr;
}

// Drops the current screen from the history, so the one before it is on top when the runner looks.
// The screen ends even when there is no front end.
void GoBack(GUI* screen) {
    if (FE* fe = frontEnd()) fe->PopScreen();
    screen->Exit(kExitBack);
}

// The next screen goes on top of the history first, and then the exit code 4 hands control on.
void GoOnTo(GUI* screen, const char* layout, const char* className) {
    if (FE* fe = frontEnd()) fe->PushScreen(GUIStr(layout), GUIStr(className));
    screen->Exit(kExitOn);
}

bool ConfirmExit() {
    // With this option set the answer counts as yes and no box appears.
    if (ArgManager::IsSet(ARG_NOFRUSTRATION)) return true;
    GUIStr title(kTxtExit);
    // The title is handed over as narrow text, so it is converted first, with an empty string
    // standing in when there is none.
    title.MakeNarrow();
    MsgBox box(GUIStr(kTxtAreYouSure), GUIStr(title.GetAnsi() ? title.GetAnsi() : ""), kExitQuestionStyle);
    // Only the result 2 leaves the game; every other way of closing the box counts as no.
    return box.DoModal() == 2;
}

// Esc goes back, Enter goes on to the screen; the single-challenge screen's view may veto.
uint32_t BackOrOn(GUI* object, int id, int key, int modifiers, const char* layout, const char* className,
                  bool askView) {
    GUI* screen = ScreenForKey(object, id, modifiers);
    if (!screen) return 0;
    if (key == KEY_ESCAPE) {
        GoBack(screen);
        return 1;
    }
    if (key != KEY_ENTER) return 0;
    if (askView && screen->IsKindOf(SingleChallengeScreen::ClassName())) {
        GUI* child = screen->FindChild("<VIEW>");
        auto* view = static_cast<TZ2SingleChallengeView*>(GUI_DynamicCast(&TZ2SingleChallengeView::ClassName, child));
        // The veto comes before GoOnTo, so a refused start leaves both history and screen
        // untouched. A screen without such a view is not held back.
        if (view && !view->CanStart()) return 0;
    }
    GoOnTo(screen, layout, className);
    return 1;
}

}  // namespace

// Changes nothing, but is bound below so that a layout can name it.
uint32_t FE_DisableIfNoP2(GUI*, int, int, int) { return 0; }

uint32_t FE_LayoutNoticeMessage(GUI* object, int, int, int) {
    if (!object) return 0;
    // The order matters: the width must be final before centring, and the shift of 20 to the right
    // comes last because centring sets the position anew.
    object->OnLayout(LAYOUT_SHRINKTOFIT);
    object->OnLayout(LAYOUT_HCENTER);
    object->OffsetPosition(GPoint(20, 0));
    return 0;
}

uint32_t FE_PreviousScreen(GUI* object, int, int, int) {
    if (GUI* screen = ScreenForButton(object)) GoBack(screen);
    return 0;
}

// Leaves with the code for going on but pushes nothing, so the history stays as it was.
uint32_t FE_Race(GUI* object, int, int, int) {
    if (GUI* screen = ScreenForButton(object)) screen->Exit(kExitOn);
    return 0;
}

uint32_t FE_Exit(GUI* object, int, int, int) {
    GUI* screen = ScreenForButton(object);
    // The screen is looked up first, so the question is never asked for a button outside a running
    // screen.
    if (!screen || !ConfirmExit()) return 0;
    screen->Exit(GAMESTATE_QUIT);
    // Quitting empties the history, so no earlier screen is left on it to return to.
    if (FE* fe = frontEnd()) fe->ClearHistory();
    return 0;
}

uint32_t FE_KeyDownCancelToPrevious(GUI* object, int id, int p1, int p2) {
    GUI* screen = ScreenForKey(object, id, p2);
    if (!screen || p1 != KEY_ESCAPE) return 0;
    GoBack(screen);
    return 1;
}

// Enter and Esc both lead back here, for screens that have nothing further to go on to.
uint32_t FE_KeyDownOKCancelToPrevious(GUI* object, int id, int p1, int p2) {
    GUI* screen = ScreenForKey(object, id, p2);
    if (!screen || (p1 != KEY_ESCAPE && p1 != KEY_ENTER)) return 0;
    GoBack(screen);
    return 1;
}

uint32_t FE_KeyDownCancelToPrevious_SingleToCarSelect(GUI* object, int id, int p1, int p2) {
    return BackOrOn(object, id, p1, p2, "CarSelect", "CarSelectScreen", false);
}

// Passes true for the view check, so Enter can be refused here, unlike on the way to car
// selection.
uint32_t FE_KeyDownCancelToPrevious_SingleToTrackSelect(GUI* object, int id, int p1, int p2) {
    return BackOrOn(object, id, p1, p2, "TrackSelect", "TrackSelectScreen", true);
}

uint32_t FE_KeyDownCancelToPrevious_TreeToCarSelect(GUI* object, int id, int p1, int p2) {
    GUI* screen = ScreenForKey(object, id, p2);
    // Any other kind of screen is ignored, even for Esc.
    if (!screen || !screen->IsKindOfClass(&TreeScreen::ClassName)) return 0;
    if (p1 == KEY_ESCAPE) {
        // Going back gives up the chosen tree event; Enter keeps it for the screens that follow.
        if (GameRules* rules = gameRules()) rules->ClearTreeEvent();
        GoBack(screen);
        return 1;
    }
    if (p1 != KEY_ENTER) return 0;
    // The tree screen pushed the next screen itself.
    screen->Exit(kExitOn);
    return 1;
}

uint32_t FE_SetBuildInfo(GUI* object, int, int, int) {
    if (!object) return 0;
    char text[32];
    std::snprintf(text, sizeof(text), "v 1.0.%d", int(kBuildNumber));
    object->SetText(GUIStr(text));
    return 0;
}

uint32_t FE_SaveLanguage(GUI*, int, int, int) {
    GameRules* rules = gameRules();
    // The old texts are released before the new language is loaded; without game rules language 0
    // is used.
    TextSys_Unload();
    TextSys_Load(rules ? rules->GetLanguage() : 0);
    // The running screen still shows texts of the old language, so it ends with the code that has
    // it built again.
    if (GUI* modal = GUI_GetModal()) modal->Exit(kExitRebuild);
    return 0;
}

void FE_BindHandlers() {
    // Being static, the table is built on the first call only, so calling this again does not bind
    // the names twice.
    static const GEventBinding kBindings[] = {
        GUI_BindEvent(&GUI::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "FE_DisableIfNoP2", FE_DisableIfNoP2, 0),
        GUI_BindEvent(&GText::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "FE_LayoutNoticeMessage", FE_LayoutNoticeMessage,
                      0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "FE_PreviousScreen", FE_PreviousScreen, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "FE_Race", FE_Race, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "FE_Exit", FE_Exit, 0),
        GUI_BindEvent(&GInterface::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "FE_KeyDownCancelToPrevious",
                      FE_KeyDownCancelToPrevious, 0),
        GUI_BindEvent(&GInterface::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "FE_KeyDownOKCancelToPrevious",
                      FE_KeyDownOKCancelToPrevious, 0),
        GUI_BindEvent(&GInterface::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN,
                      "FE_KeyDownCancelToPrevious_SingleToCarSelect", FE_KeyDownCancelToPrevious_SingleToCarSelect, 0),
        GUI_BindEvent(&GInterface::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN,
                      "FE_KeyDownCancelToPrevious_SingleToTrackSelect", FE_KeyDownCancelToPrevious_SingleToTrackSelect,
                      0),
        GUI_BindEvent(&GInterface::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN,
                      "FE_KeyDownCancelToPrevious_TreeToCarSelect", FE_KeyDownCancelToPrevious_TreeToCarSelect, 0),
        GUI_BindEvent(&GText::ClassName, "GEVENT_INITIALUPDATE", GEVENT_INITIALUPDATE, "FE_SetBuildInfo",
                      FE_SetBuildInfo, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "FE_SaveLanguage", FE_SaveLanguage, 0),
    };
}

// ---- clock times ---------------------------------------------------------------------------

void FE_PrintClockTime(int minutes, int seconds, int hundredths, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // The numbers are minimum widths, so 100 minutes print as 100:00.00. A text too long for the
    // buffer is cut and still terminated.
    std::snprintf(buffer, size, "%02d:%02d.%02d", minutes, seconds, hundredths);
}

int FE_TruncateFloat(float x) {
    const float shifted = x >= 0.0f ? x - 0.499999f : x + 0.499999f;
    return int(std::nearbyint(shifted));
}

// 83.456 splits into 1 minute and 23.456 seconds, then into 23 whole seconds and 45.6 hundredths,
// which are cut to 45.
void FE_FormatClockTime(float seconds, char* buffer, size_t size) {
    const int minutes = int(seconds / 60.0f);
    const float rest = seconds - float(minutes) * 60.0f;
    const int whole = FE_TruncateFloat(rest);
    const int hundredths = FE_TruncateFloat((rest - float(whole)) * 100.0f);
    FE_PrintClockTime(minutes, whole, hundredths, buffer, size);
}

void FE_FormatClockTicks(int32_t ticks, char* buffer, size_t size) { FE_FormatClockTime(TicksToSeconds(ticks), buffer, size); }

// Adds to the end of the text and keeps what is already there, with no space in between.
void FE_AppendClockTime(float seconds, GUIStr& text) {
    char buffer[kClockTextSize];
    FE_FormatClockTime(seconds, buffer, sizeof(buffer));
    text.Append(buffer);
}

void FE_AppendClockTicks(int32_t ticks, GUIStr& text) {
    char buffer[kClockTextSize];
    FE_FormatClockTicks(ticks, buffer, sizeof(buffer));
    text.Append(buffer);
}
