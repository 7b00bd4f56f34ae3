/*
 * Drives the lobby by setting the entry's text and handing the screen an end-of-edit event, then
 * reads the history rows, the entry and the focus.
 */
#include "source/game_objects/fe/pc/lobbyscreen.h"

#include <string>

#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fewidgettest_test.h"

namespace lobbyscreen_test {

class LobbyScreenTest : public FEWidgetTest {
protected:
    // The screen with its history and entry, begun.
    struct Kit {
        LobbyScreen screen;
        GListBox history;
        GEditText entry;
        // Both widgets become children of the screen and get their tags before Begin, because
        // OnBegin looks them up just once. The old text is there to show that OnBegin clears it.
        Kit() : history(&screen), entry(&screen) {
            history.SetName("<CHAT_LIST>");
            entry.SetName("<CHAT>");
            entry.SetText(GUIStr("left over"));
            screen.Begin();
        }
        ~Kit() { screen.End(); }
        void Type(const char* text) {
            entry.SetText(GUIStr(text));
            screen.OnNotify(&entry, EEVENT_ENDEDIT, 0, 0);
        }
        std::string Row(int row) const {
            const GUIStr& text = history.GetItemText(row, 0);
            return text.GetAnsi() ? text.GetAnsi() : "";
        }
    };
};

TEST_F(LobbyScreenTest, TypedLinesShowNewestFirstAndAnEmptyEntryAddsNothing) {
    Kit kit;
    EXPECT_TRUE(kit.entry.GetText().IsEmpty() || kit.entry.GetText().GetLength() == 0) << "emptied at start";
    EXPECT_EQ(GUI_FromHandle(GUI_GetFocus()), &kit.entry);

    kit.Type("hello");
    kit.Type("second");
    ASSERT_EQ(kit.history.GetCount(), 2);
    EXPECT_EQ(kit.Row(0), "Me: second");
    EXPECT_EQ(kit.Row(1), "Me: hello");
    EXPECT_EQ(kit.entry.GetText().GetLength(), 0);

    // Dropping the focus first makes the last check prove that the empty-entry path sets it again
    // by itself.
    DropFocus();
    kit.Type("");
    EXPECT_EQ(kit.history.GetCount(), 2);
    EXPECT_EQ(GUI_FromHandle(GUI_GetFocus()), &kit.entry) << "the entry keeps the focus";
}

TEST_F(LobbyScreenTest, WithoutAHistoryTypedLinesGoNowhere) {
    LobbyScreen screen;
    GEditText entry(&screen);
    entry.SetName("<CHAT>");
    screen.Begin();
    entry.SetText(GUIStr("hello"));
    screen.OnNotify(&entry, EEVENT_ENDEDIT, 0, 0);
    // With no history, OnNotify doesn't call TakeChatLine, so the text is neither shown nor
    // cleared.
    EXPECT_STREQ(entry.GetText().GetAnsi(), "hello");
    screen.End();
}

}  // namespace lobbyscreen_test
