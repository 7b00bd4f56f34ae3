/*
 * Checks the replay screen on a hand-built set of buttons and a pick list, with a hook answering
 * its message boxes. Pressing Delete may show boxes but must leave the list and the screen as they
 * are, while pressing View has to exit and empty the front end's history.
 */
#include "source/game_objects/fe/replayscreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/screenbox.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"

namespace replayscreen_test {

class ReplayScreenTest : public ListsIniEnv {
protected:
    ReplayScreenTest() : ListsIniEnv("") {}
    void SetUp() override {
        ListsIniEnv::SetUp();
        ScreenBox_SetHook([this](const GUIStr& text, const GUIStr& title, uint32_t style) {
            // A box is recorded as title, colon, text and style, so one without a title begins
            // with the colon.
            shown.push_back(title.ToNarrow() + ": " + text.ToNarrow() + " " + std::to_string(style));
            return answer;
        });
    }
    void TearDown() override {
        ScreenBox_SetHook({});
        for (GUI* g : made) GUI_Destroy(g);
        // The history belongs to the front end and would outlast the test.
        if (FE* fe = frontEnd()) fe->ClearHistory();
        ListsIniEnv::TearDown();
    }
    // The children need their tags before Begin, because the screen looks them up by tag there and
    // fills the list only if it is found.
    GUI* Screen() {
        GUI* screen = GUI_CreateByName("ReplayScreen", nullptr);
        made.push_back(screen);
        for (const char* tag : {"<VIEW>", "<DELETE>"}) GUI_CreateByName("GButton", screen)->SetName(GUIStr(tag));
        GUI* replays = GUI_CreateByName("PC_PickList", screen);
        replays->SetName(GUIStr("<REPLAYS>"));
        GUI_CreateByName("GListBox", replays)->SetName(GUIStr("<LIST>"));
        screen->Begin();
        return screen;
    }
    static std::vector<std::string> Entries(GUI* screen) {
        auto* list = static_cast<PC_PickList*>(screen->FindChild("<REPLAYS>"));
        std::vector<std::string> out;
        for (int row = 0; row < list->GetCount(); ++row) {
            const GListItem* item = list->GetItem(row);
            out.push_back(item ? item->GetText().ToNarrow() + "=" + std::to_string(item->mData) : "<none>");
        }
        return out;
    }

    ScopedWorkDir dir{"replayscreen"};
    std::vector<GUI*> made;
    std::vector<std::string> shown;
    // Anything but 2, the yes, counts as a refusal.
    int answer = 3;
};

TEST_F(ReplayScreenTest, TheListHoldsThreeEntriesAndDeletingRemovesNone) {
    const std::vector<std::string> entries = {"Test replay 1=0", "Test replay 2=1", "Test replay 3=2"};
    const std::string question = "Delete: Are you sure you want to delete the replay? 66";
    struct Case {
        int answer;
        std::vector<std::string> shown;
    } cases[] = {{3, {question}}, {2, {question, ": Replay deleted. 257"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        GUI* screen = Screen();
        EXPECT_EQ(Entries(screen), entries);
        // The field shows the replay that View plays.
        EXPECT_EQ(screen->FindChild("<REPLAYS>")->GetText().ToNarrow(), "Test replay 1");
        shown.clear();
        answer = c.answer;
        screen->OnNotify(screen->FindChild("<DELETE>"), BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(Entries(screen), entries);
        // Code 0 means the screen has not asked to leave.
        EXPECT_EQ(screen->GetExitCode(), 0u);
    }
}

TEST_F(ReplayScreenTest, ViewingLeavesTheMenusForTheGame) {
    FE* fe = frontEnd();
    // Two screens are pushed so that an empty history afterwards proves it was cleared.
    fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
    fe->PushScreen(GUIStr("Replay"), GUIStr("ReplayScreen"));
    GUI* screen = Screen();
    screen->OnNotify(screen->FindChild("<VIEW>"), BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(screen->GetExitCode(), 2u);
    EXPECT_TRUE(fe->IsHistoryEmpty());
    EXPECT_TRUE(shown.empty());
}

}  // namespace replayscreen_test
