/*
 * Drives real toggle buttons against a small lists.ini and a live set of game rules, and checks
 * what they list, select and write. A kit names a button after a section, binds it to a set-up
 * field and begins it; the tests then send keys, mouse or game events and compare rows, selection
 * and the rules' value. Fields are set before a button begins, since it takes its first selection
 * from them. The last tests cover the handlers, keys and class names that layouts use.
 */
#include "source/game_objects/fe/togglebutton.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <fstream>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/source/guitest.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/text/textids.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/texttable.h"

namespace togglebutton_test {

enum { KEY_ESCAPE = 0x01, KEY_ENTER = 0x1C, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD };

// The words section mixes a number, data words and two edge cases: "unknown" has a value that is
// neither and becomes 0, and "empty" has no value and gets no row.
const char* const kListsIni =
    "[<WORDS>]\nkTxtOn=1\nkClass3=kClass3\nkMediterraneanParadise=kMediterraneanParadise\nkAlpineTrail=kAlpineTrail\n"
    "unknown=whatever\nempty=\n"
    "[<ABC>]\nA=1\nB=2\nC=3\nD=4\n"
    "[<XY>]\nX=7\nY=8\n"
    "[<AUDIO>]\nStereo=1\nMono=2\nSurround=3\n";

// Keeps every value the button writes into its field.
class RecordedToggle : public ToggleButton {
public:
    explicit RecordedToggle(GUI* parent) : ToggleButton(parent) {}
    std::vector<int> writes;

protected:
    // Records the value and still passes it on, so a test can check both the writes and the rules
    // behind them.
    void WriteField(int value) override {
        writes.push_back(value);
        ToggleButton::WriteField(value);
    }
};

// A button over a lists.ini section, begun.
struct ToggleKit {
    RecordedToggle button;
    // Name, field and edit mode must be set before Begin, because that is when the button picks
    // its section and fills its list.
    ToggleKit(GUI* parent, const char* section, int field, bool design = false) : button(parent) {
        button.SetName(section);
        button.mDataEnum = field;
        if (design) button.SetEditMode(true);
        button.Begin();
    }
    ~ToggleKit() { button.End(); }
    // Gives the list as one string such as "A:1 B:2", so a single comparison covers texts, data
    // words, order and row count. A row without text shows as "?".
    std::string Rows() const {
        std::string out;
        for (int row = 0; row < button.GetCount(); ++row) {
            const GUIStr& text = button.GetItemText(row, 0);
            out += (row ? " " : "") + std::string(text.GetAnsi() ? text.GetAnsi() : "?") + ":" +
                   std::to_string(int(button.GetItemData(row, 0)));
        }
        return out;
    }
    std::string Selected() const {
        // The text comes back by value, so it is held in a local while its characters are read.
        const GUIStr text = button.GetSelectedText();
        return text.GetAnsi() ? text.GetAnsi() : "";
    }
};

class ToggleButtonTest : public ListsIniEnv {
protected:
    ToggleButtonTest() : ListsIniEnv(kListsIni) {}

    ScopedWorkDir dir{"togglebutton"};
    GUI root;
};

TEST_F(ToggleButtonTest, DataWordsAreTableNamesOrNumbers) {
    struct Case {
        const char* value;
        bool has;
        int32_t word;
    } cases[] = {
        {"kClass3", true, 40}, {"kMediterraneanParadise", true, 11}, {"kAlpineTrail", true, 7},
        {"kBMWZ8", true, 23},  {"kclass3", true, 0},                 {"12x", true, 12},
        {"-3", true, -3},      {"", false, 0},
    };
    for (const Case& c : cases) {
        // Starts at a number no case expects, so a call that returns true without storing a word
        // fails the check. The word is compared only when there is a value.
        int32_t word = -99;
        EXPECT_EQ(ToggleButton_DataWord(GUIStr(c.value), &word), c.has) << c.value;
        if (c.has) {
            EXPECT_EQ(word, c.word) << c.value;
        }
    }
}

TEST_F(ToggleButtonTest, ItemsComeFromTheSectionAndTheFieldIsShown) {
    rules->SetData(kOptionsHUDMap, 7);
    ToggleKit kit(&root, "<WORDS>", kOptionsHUDMap);
    // The key of a section line is the row's text and its value the data word: kClass3 becomes 40,
    // "whatever" becomes 0, and the line with no value is left out.
    EXPECT_EQ(kit.Rows(), "kTxtOn text:1 kClass3:40 kMediterraneanParadise:11 kAlpineTrail:7 unknown:0");
    EXPECT_EQ(kit.Selected(), "kAlpineTrail");

    // Without surround output the audio list loses its last entry.
    ToggleKit audio(&root, "<AUDIO>", kAudioMode);
    EXPECT_EQ(audio.Rows(), Audio_HasSurround() ? "Stereo:1 Mono:2 Surround:3" : "Stereo:1 Mono:2");
}

TEST_F(ToggleButtonTest, AValueNotInTheListFallsBackToTheDefaultOrRowZero) {
    rules->SetData(kOptionsHUDMap, 99);
    ToggleKit first(&root, "<ABC>", kOptionsHUDMap);
    EXPECT_EQ(first.Selected(), "A");
    // The fallback is written back too: 99 is not among 1 to 4, so row A is selected and the field
    // becomes 1.
    EXPECT_EQ(rules->GetData(kOptionsHUDMap), 1);

    // Set again because the first button has just replaced the 99.
    rules->SetData(kOptionsHUDMap, 99);
    RecordedToggle withDefault(&root);
    withDefault.SetName("<ABC>");
    withDefault.mDataEnum = kOptionsHUDMap;
    // The default is a data word, not a row index: 3 selects C, while row 3 would be D with the
    // word 4.
    withDefault.mDefault = 3;
    withDefault.Begin();
    EXPECT_EQ(withDefault.GetSelectedData(), 3);
    withDefault.End();

    // An empty list has nothing to write and nothing to reset, neither when it starts nor when
    // its field is enabled: the reset line is kept for a list that really lacks the value.
    rules->SetData(kOptionsHUDMap, 99);
    testing::internal::CaptureStdout();
    ToggleKit empty(&root, "<NOSUCHLIST>", kOptionsHUDMap);
    empty.button.SendEvent(GAMEEVENT_ENABLE, kOptionsHUDMap, 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("value was not found in list"), std::string::npos) << log;
    EXPECT_EQ(empty.Rows(), "");
    EXPECT_TRUE(empty.button.writes.empty());
    EXPECT_EQ(rules->GetData(kOptionsHUDMap), 99);
}

TEST_F(ToggleButtonTest, KeysAndTheRightButtonStepWithWrapOverEnabledRows) {
    rules->SetData(kOptionsHUDMap, 3);
    ToggleKit kit(&root, "<ABC>", kOptionsHUDMap);
    // With D disabled the enabled rows are A, B and C, so a step right from C wraps to A and a
    // step left from A passes over D to C.
    kit.button.EnableData(4, false);
    kit.button.writes.clear();
    struct Step {
        int key;  // 0: the right mouse button
        const char* selected;
    } steps[] = {{KEY_RIGHT, "A"}, {KEY_LEFT, "C"}, {KEY_LEFT, "B"}, {KEY_LEFT, "A"}, {0, "C"}, {KEY_RIGHT, "A"}};
    for (const Step& s : steps) {
        if (s.key)
            kit.button.SendEvent(GEVENT_KEYDOWN, s.key, 0);
        else
            kit.button.SendEvent(GEVENT_MOUSEDOWN, 1, 0);
        EXPECT_EQ(kit.Selected(), s.selected) << s.key;
        EXPECT_EQ(rules->GetData(kOptionsHUDMap), kit.button.GetSelectedData()) << s.key;
    }
    // Keys the button has no use for are reported as unhandled and leave the selection alone.
    EXPECT_FALSE(kit.button.OnKeyDown(KEY_ESCAPE, 0));
    EXPECT_FALSE(kit.button.OnKeyDown(KEY_ENTER, 0));
    EXPECT_EQ(kit.Selected(), "A");
}

TEST_F(ToggleButtonTest, TheGamesEventsRestrictSwitchAndEnableTheList) {
    rules->SetData(kOptionsHUDMap, 2);
    ToggleKit kit(&root, "<ABC>", kOptionsHUDMap);
    const int32_t one[] = {3};
    GameValueSet set{1, one};
    kit.button.SendEvent(GAMEEVENT_VALUES, kOptionsHUDMap, int(reinterpret_cast<intptr_t>(&set)));
    EXPECT_EQ(kit.Rows(), "C:3");
    // A single remaining row leaves nothing to choose, so the button disables itself. The field
    // held 2, which is gone from the list, and moves to 3.
    EXPECT_FALSE(kit.button.IsEnabled());
    EXPECT_EQ(rules->GetData(kOptionsHUDMap), 3);

    const int32_t two[] = {4, 2, 2};
    set = {3, two};
    kit.button.SendEvent(GAMEEVENT_VALUES, kOptionsHUDMap, int(reinterpret_cast<intptr_t>(&set)));
    // Rows keep the section's order, not the set's, and the repeated 2 gives B twice. The field's
    // 3 is no longer listed, so the first row is selected.
    EXPECT_EQ(kit.Rows(), "B:2 B:2 D:4");
    EXPECT_TRUE(kit.button.IsEnabled());
    EXPECT_EQ(kit.Selected(), "B");

    kit.button.SendEvent(GAMEEVENT_VALUE, kOptionsHUDMap, 4);
    EXPECT_EQ(kit.Selected(), "D");
    // An event for another field is ignored, although 2 is in this button's list.
    kit.button.SendEvent(GAMEEVENT_VALUE, kOptionsHUDVisible, 2);
    EXPECT_EQ(kit.Selected(), "D");

    // The field is changed before the list is switched, so the new list opens on Y, whose word is
    // 8, and not on its first row.
    rules->SetData(kOptionsHUDMap, 8);
    kit.button.SendEvent(GAMEEVENT_LIST, kOptionsHUDMap, int(reinterpret_cast<intptr_t>("<XY>")));
    EXPECT_EQ(kit.Rows(), "X:7 Y:8");
    EXPECT_EQ(kit.Selected(), "Y");

    kit.button.SendEvent(GAMEEVENT_ENABLE, kOptionsHUDMap, 0);
    EXPECT_FALSE(kit.button.IsEnabled());
    // SetData alone does not move the button; enabling it makes it read the field again, and 7
    // selects X.
    rules->SetData(kOptionsHUDMap, 7);
    kit.button.SendEvent(GAMEEVENT_ENABLE, kOptionsHUDMap, 1);
    EXPECT_TRUE(kit.button.IsEnabled());
    EXPECT_EQ(kit.Selected(), "X");
}

TEST_F(ToggleButtonTest, TheLayoutEditorSeesSamplesAndTheGameIsLeftAlone) {
    rules->SetData(kOptionsHUDMap, 2);
    // In edit mode the section is not read: seven sample rows stand in, and a key press neither
    // writes nor changes the field.
    ToggleKit kit(&root, "<ABC>", kOptionsHUDMap, true);
    EXPECT_EQ(kit.Rows(), "Test 1:0 Test 2:0 Test 3:0 Test 4:0 Test 5:0 Test 6:0 Test 7:0");
    kit.button.SendEvent(GEVENT_KEYDOWN, KEY_RIGHT, 0);
    EXPECT_TRUE(kit.button.writes.empty());
    EXPECT_EQ(rules->GetData(kOptionsHUDMap), 2);
}

TEST_F(ToggleButtonTest, ATaggedChildPressesItsFocusedParent) {
    struct PressedButton : GButton {
        explicit PressedButton(GUI* parent) : GButton(parent) {}
        std::vector<int> presses;
        int EventProc(int id, int p1, int p2) override {
            // Keeps the second parameter of each press, to show that it arrives unchanged from the
            // mouse event.
            if (id == BEVENT_PRESSED) presses.push_back(p2);
            return GButton::EventProc(id, p1, p2);
        }
    } parent(&root);
    GWidget tag(&parent);
    parent.mStyle |= GS_TAB;
    // The pointer at (5, 5) lies inside this 50 by 20 rectangle when the button is released.
    tag.mClipRect = GRect(0, 0, 50, 20);
    GUI_SetMousePos(GPoint(5, 5));
    // On its begin event the handler hooks itself to the mouse-up event of the same object, so a
    // layout has to bind it only once.
    ToggleButton_Tag(&tag, GEVENT_BEGIN, 0, 0);
    EXPECT_TRUE(tag.HasHook(GEVENT_MOUSEUP, ToggleButton_Tag));

    tag.SendEvent(GEVENT_MOUSEUP, 0, 0x400005);
    EXPECT_TRUE(parent.presses.empty());  // the parent has no focus
    parent.SetFocus();
    ASSERT_TRUE(parent.HasFocus());
    tag.SendEvent(GEVENT_MOUSEUP, 0, 0x400005);
    EXPECT_EQ(parent.presses, std::vector<int>{0x400005});
    // The pointer position is shared by all tests, so it is put back.
    GUI_SetMousePos(GPoint(0, 0));
}

TEST_F(ToggleButtonTest, LayoutKeysHandlersAndRegistration) {
    MapFile file;
    // A field stored under the PC_PickList key is accepted by a toggle button, but its own key
    // wins when both are present, as the second load shows.
    file.values["PC_PickList.mDataEnum"] = "kNumLaps";
    file.values["ToggleButton.mListName"] = "<XY>";
    ToggleButton button(&root);
    button.LoadMembers(&file);
    EXPECT_EQ(button.mDataEnum, int(kNumLaps));
    EXPECT_TRUE(button.mListName.Equals("<XY>"));
    file.values["ToggleButton.mDataEnum"] = "kOptionsHUDMap";
    button.LoadMembers(&file);
    EXPECT_EQ(button.mDataEnum, int(kOptionsHUDMap));

    rules->SetRaceType(1);
    ToggleButton_Laps(&button, GEVENT_BEGIN, 0, 0);
    // For race type 1 the laps handler unbinds the button, which was bound to kOptionsHUDMap until
    // then.
    EXPECT_EQ(button.mDataEnum, 0);

    for (const char* name : {"ToggleButton", "TZ2SpinButton", "TZ2TypeWriterText", "TZ2TypeWriter"}) {
        GUI* made = GUI_CreateByName(name, &root);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->GetClassName(), name);
        GUI_Destroy(made);
    }
    // Walks the linked list of registered classes; a missing name ends at null, which the
    // assertion catches before the base name is read.
    const GClassReg* reg = GUI_GetClassList();
    while (reg && std::string(reg->mName) != "TZ2TypeWriter") reg = reg->mNext;
    ASSERT_NE(reg, nullptr);
    EXPECT_STREQ(reg->mBaseName, "GWidget");
}

}  // namespace togglebutton_test
