/*
 * Checks the rules for comparing and copying bindings, the key names and the dead-zone slider on
 * their own, then the controls page as a whole. For the page, known keys are put into local player
 * 0's settings before it opens, because it copies them on construction. Prompts go to a hook that
 * records the text id and returns a prepared answer, so no dialog waits for a player. Destroying
 * the screen is what sends the edits to the profile, and the remapping test reads the profile
 * before and after that.
 */
#include "source/game_objects/fe/pc/controllerscreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstring>
#include <vector>

#include "libs/plexa/include/gui/glistbox.h"
#include "port/win/keyname.h"
#include "source/game_objects/fe/pc/controlremap.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guilayout.h"

namespace controllerscreen_test {

using namespace TextIds;

// The scan code lands in bits 8 to 15 and high fills bits 16 to 31, the further data of a key:
// Key(44, 0x1111) reads 0x11112C above the low byte.
ControlBinding Key(int scan, uint32_t high = 0) {
    ControlBinding b;
    b.mWord = high << 16;
    b.SetKey(uint32_t(scan));
    return b;
}

TEST(ControlBindingRulesTest, SetCopyAndCompareByKind) {
    ControlBinding axis, button, hat, none;
    axis.SetAxis(0, 127, 1, 2);
    button.SetButton(5, 2);
    hat.SetHat(9000, 1, 2);
    // The two buttons differ only in the joystick and the two hats only in the direction, and
    // either difference makes a separate input.
    struct Case {
        ControlBinding a, b;
        bool equal;
    } cases[] = {
        {Key(30, 0x1234), Key(30, 0xABCD), true},  // keys compare by scan code only
        {Key(30), Key(31), false},
        {none, ControlBinding{}, true},
        {axis, axis, true},
        {axis, button, false},
        {button, [] { ControlBinding b; b.SetButton(5, 3); return b; }(), false},
        {hat, [] { ControlBinding b; b.SetHat(18000, 1, 2); return b; }(), false},
        {Key(2), button, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.SameInput(c.b), c.equal) << std::hex << c.a.mWord << " " << c.b.mWord;

    // A key keeps the further key data of the word it lands in; copies take the source's fields.
    ControlBinding target = Key(30, 0x7777);
    // Scan code 44 is 0x2C, so the result joins the target's 0x7777 with the source's 0x2C, and
    // the source's 0x1111 is dropped.
    target.CopyFrom(Key(44, 0x1111));
    EXPECT_EQ(target.mWord, 0x77772C04u);
    target.CopyFrom(axis);
    EXPECT_EQ(target.mWord, axis.mWord);
    target.CopyFrom(none);
    EXPECT_EQ(target.mWord, 0u);
    target = button;
    ControlBinding unknown;
    // A word of a kind that CopyFrom does not know must leave the target as it is, while the empty
    // one above clears it to 0.
    unknown.mWord = 0x1234509;
    target.CopyFrom(unknown);
    EXPECT_EQ(target.mWord, button.mWord);
}

TEST(KeyNameTest, NamesByScanCodeAndNothingForUnknownCodes) {
    char name[32];
    // Codes are passed in bits 16 to 23, as the page does. Arrow keys have codes of their own,
    // such as 0xC8 for Up, and need no extended-key flag from Win32.
    EXPECT_GT(GetKeyNameTextA(0x1E << 16, name, sizeof name), 0);
    EXPECT_STREQ(name, "A");
    EXPECT_GT(GetKeyNameTextA(0xC8 << 16, name, sizeof name), 0);
    EXPECT_STREQ(name, "Up");
    EXPECT_EQ(GetKeyNameTextA(0xFE << 16, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    // Three bytes hold two letters and the terminator, and the returned count leaves the
    // terminator out.
    EXPECT_EQ(GetKeyNameTextA(0x39 << 16, name, 3), 2);  // cut to the buffer
    EXPECT_STREQ(name, "Sp");
}

TEST(DeadZoneDialogTest, SliderPositionsAndStoredValues) {
    // The two conversions are not exact inverses: 128 shows as 50, but 50 is stored as 127. A
    // negative position is held at 0.
    EXPECT_EQ(DeadZoneDialog::ToSliderPosition(128), 50);
    EXPECT_EQ(DeadZoneDialog::ToDeadZone(50), 127u);
    EXPECT_EQ(DeadZoneDialog::ToDeadZone(-4), 0u);
    EXPECT_EQ(DeadZoneDialog::ToSliderPosition(0), 0);
}

datakit::GuiObject Object(const std::string& tag, const std::string& className) {
    return datakit::GuiObject{tag, className, {{"GUI.mBounds", datakit::GuiRect(0, 0, 100, 20)}}, {}, {}, {}, {}};
}

class ControllerScreenTest : public ListsIniEnv {
protected:
    ControllerScreenTest() : ListsIniEnv("") {}
    void SetUp() override {
        datakit::GuiObject controls = Object("<CONTROLS>", "GWidget");
        controls.childrenFile = "ControllerListKids.gui";
        controls.children = {Object("<LIST>", "GListBox")};
        datakit::GuiObject page = Object("Controls", "ControllerScreen");
        page.childrenFile = "ControllerKids.gui";
        page.children = {controls, Object("<FFB>", "GButton"), Object("<DEADZONE>", "GButton"),
                         Object("<CANCEL>", "GButton")};
        WriteLayouts({page});
        // The bindings are written only after the base set-up, which has to provide rules, and
        // they must be in place before Open.
        ListsIniEnv::SetUp();
        ControllerSettings* s = rules->GetPlayerSetup(0)->GetControllerSettings();
        *s = {};
        s->mBindings[0] = Key(0xCD);  // steer right: Right
        s->mBindings[1] = Key(0xCB);  // steer left: Left
        s->mBindings[2] = Key(0xC8);  // gas: Up
        s->mBindings[4] = Key(0xD0);  // brake: Down
        s->mBindings[20] = Key(0x1E);  // outside the searched controls
        // Answer 2 accepts and 3 declines. The hook reads the member through this, so a test can
        // change answer between two calls.
        prompts.box = [this](int id, const GUIStr&, uint32_t) {
            shown.push_back(id);
            return answer;
        };
        Profile_SetPrompts(&prompts);
    }
    void TearDown() override {
        Profile_SetPrompts(nullptr);
        if (screen) GUI_Destroy(screen);
        ListsIniEnv::TearDown();
    }
    ControllerScreen* Open() {
        screen = GUI_Create(GUI_InterfaceFile, "Controls", "ControllerScreen", nullptr);
        EXPECT_NE(screen, nullptr);
        GUI_ProcessEvents();
        return static_cast<ControllerScreen*>(screen);
    }
    GListBox* List() const { return static_cast<GListBox*>(screen->FindChild("<CONTROLS>")->FindChild("<LIST>")); }
    std::string Cell(int row, int column) const {
        GUIStr t = List()->GetItemText(row, column);
        t.MakeNarrow();
        return t.GetAnsi() ? t.GetAnsi() : "";
    }

    ScopedWorkDir dir{"controllerscreen"};
    GUI* screen = nullptr;
    ProfilePrompts prompts;
    std::vector<int> shown;
    int answer = 2;
};

TEST_F(ControllerScreenTest, ListsTheControlsWithTheirKeysAndTheFixedRows) {
    Open();
    EXPECT_EQ(Cell(0, 0), "kTxtSteerRight text");
    EXPECT_EQ(Cell(0, 1), "Right");
    EXPECT_EQ(Cell(3, 0), "kTxtBrakeReverse text");
    EXPECT_EQ(Cell(13, 0), "kTxtCallCopter text");
    EXPECT_EQ(Cell(5, 1), "kTxtNA text");  // nothing bound
    EXPECT_NE(List()->GetItem(14, 0)->mFlags & GLI_SEPARATOR, 0u);
    EXPECT_EQ(Cell(15, 0), "kTxtChat text");
    EXPECT_EQ(Cell(15, 1), "kTxtBACKSPACE text");
    EXPECT_EQ(Cell(16, 1), "kTxtESC text");
    // Row 14 is the separator, 15 is chat and 16 is pause. Each must give just the one message.
    for (int row : {14, 15, 16}) {
        List()->SetSel(row, true);
        shown.clear();
        static_cast<ControllerScreen*>(screen)->ModifyControl();
        EXPECT_EQ(shown, std::vector<int>{kTxtKeyNotRemapable}) << row;
    }
}

TEST_F(ControllerScreenTest, RemappingSwapsConflictsAndRefusesEscapeAndEmptyBindings) {
    ControllerScreen* page = Open();
    ControllerSettings& s = page->WorkingCopy();
    EXPECT_TRUE(page->RemapKeyAssignment(0, Key(0xC8), 0));  // steer right takes gas's key
    EXPECT_EQ(s.mBindings[0].mWord, Key(0xC8).mWord);
    EXPECT_EQ(s.mBindings[2].mWord, Key(0xCD).mWord);
    // The three calls below must leave the copy byte for byte as it is here, although the first of
    // them returns true.
    const ControllerSettings before = s;
    EXPECT_TRUE(page->RemapKeyAssignment(0, Key(0xC8), 0));  // its own binding: a swap with itself
    EXPECT_FALSE(page->RemapKeyAssignment(0, Key(1), 0));    // Escape
    EXPECT_FALSE(page->RemapKeyAssignment(0, ControlBinding{}, 0));
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    // Control 20 also has this key, but the search stops at 18, so the result is false and both
    // controls keep it.
    EXPECT_FALSE(page->RemapKeyAssignment(1, Key(0x1E), 0));  // shared with a control past 18
    EXPECT_EQ(s.mBindings[1].mWord, Key(0x1E).mWord);
    EXPECT_EQ(s.mBindings[20].mWord, Key(0x1E).mWord);
    shown.clear();
    EXPECT_FALSE(page->RemapKeyAssignment(5, Key(0x2E), 0));  // an empty control warns and goes on
    // -1 stands for a prompt that has plain text instead of a text id.
    EXPECT_EQ(shown, std::vector<int>{-1});
    EXPECT_EQ(s.mBindings[5].mWord, Key(0x2E).mWord);
    // The profile changes only when the page ends.
    EXPECT_EQ(rules->GetPlayerSetup(0)->GetControllerSettings()->mBindings[0].mWord, Key(0xCD).mWord);
    GUI_Destroy(screen);
    screen = nullptr;
    EXPECT_EQ(rules->GetPlayerSetup(0)->GetControllerSettings()->mBindings[0].mWord, Key(0xC8).mWord);
}

TEST_F(ControllerScreenTest, CancelAsksOnlyAfterAChangeAndConsumesThePress) {
    ControllerScreen* page = Open();
    GUI* cancel = screen->FindChild("<CANCEL>");
    EXPECT_EQ(ControllerScreen::CancelChanges(cancel, BEVENT_PRESSED, 0, 0), 0u);
    EXPECT_TRUE(shown.empty());
    page->RemapKeyAssignment(0, Key(0x2E), 0);
    // Declining keeps the edit but still returns 1; accepting afterwards restores 0xCD from the
    // profile. Only these two calls ask, hence the two recorded ids.
    answer = 3;
    EXPECT_EQ(ControllerScreen::CancelChanges(cancel, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_EQ(page->GetWorkingCopy().mBindings[0].mWord, Key(0x2E).mWord);
    answer = 2;
    EXPECT_EQ(ControllerScreen::CancelChanges(cancel, BEVENT_PRESSED, 0, 0), 1u);
    EXPECT_EQ(page->GetWorkingCopy().mBindings[0].mWord, Key(0xCD).mWord);
    EXPECT_EQ(shown, (std::vector<int>{kTxtConfirmCancelChanges, kTxtConfirmCancelChanges}));
    EXPECT_EQ(ControllerScreen::CancelChanges(cancel, GEVENT_BEGIN, 0, 0), 0u);
}

}  // namespace controllerscreen_test
