#include "source/game_objects/fe/replayscreen.h"

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/screenbox.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Watching leaves the menus as a quick start does.
enum { kExitWatch = 2, kYes = 2 };
const char* const kEntries[] = {"Test replay 1", "Test replay 2", "Test replay 3"};
}  // namespace

void ReplayScreen::OnBegin() {
    GInterface::OnBegin();
    mView = GUI_DynamicCast(&GButton::ClassName, FindChild("<VIEW>"));
    mDelete = GUI_DynamicCast(&GButton::ClassName, FindChild("<DELETE>"));
    mReplays = static_cast<PC_PickList*>(GUI_DynamicCast(&PC_PickList::ClassName, FindChild("<REPLAYS>")));
    if (!mReplays) return;
    // The list's own begin empties it, so it begins before the entries go in.
    mReplays->Begin();
    for (uint32_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) mReplays->AddItem(GUIStr(kEntries[i]), i, false);
    // The field shows the replay that View would play, not an empty box.
    mReplays->SetCurSel(0);
}

void ReplayScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    if (id == BEVENT_PRESSED && child && !IsDesignMode()) {
        if (child == mView) {
            Exit(kExitWatch);
            if (FE* fe = frontEnd()) fe->ClearHistory();
        } else if (child == mDelete) {
            AskDelete();
        }
    }
    GInterface::OnNotify(child, id, p1, p2);
}

void ReplayScreen::AskDelete() {
    const GUIStr question("Are you sure you want to delete the replay?");
    const int answer = ScreenBox_Show(question, GUIStr("Delete"), MSGBOX_YESNO);
    DEBUGPRINTF("ReplayScreen: the delete question answered %d\n", answer);
    if (answer != kYes) return;
    ScreenBox_Show(GUIStr("Replay deleted."), GUIStr(), MSGBOX_OK);
}
