/*
 * Runs the spin control against a small lists.ini text and checks that the current index, the
 * shown text and the bound field agree after each kind of step. Every test sets the field before
 * building a SpinKit, because the kit begins the control in its constructor and the first
 * selection is taken from the field at that moment.
 */
#include "source/game_objects/fe/typespinctl.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <string>

#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/typewriter.h"
#include "tests/support/workdir.h"

namespace typespinctl_test {

enum { KEY_ENTER = 0x1C, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD, KEY_UP = 0xC8 };

// In <ABCD> each value is its index plus one, which makes the expected fields easy to follow.
// <LABELS> has a name that is looked up as a label, a plain name and a key with no value.
const char* const kListsIni =
    "[<ABCD>]\nA=1\nB=2\nC=3\nD=4\n"
    "[<LABELS>]\nkTxtExit=5\nPlain=6\nBroken=\n";

// The field the controls are bound to; writing it has no side effects.
const int kField = kSingleChallengeView;

// A spin control with its text and arrow buttons, over a lists.ini section, begun.
struct SpinKit {
    TypeSpinCtl spin;
    GText* text = nullptr;
    TZ2SpinButton* left;
    TZ2SpinButton* right;
    // The section, the field and the named children must all be in place before Begin, since
    // OnBegin looks the children up by name and loads the list.
    SpinKit(GUI* parent, const char* section, bool withText = true) : spin(parent) {
        spin.m_listtype = section;
        spin.m_DataEnum = kField;
        if (withText) {
            text = new ("GText") GText(&spin);
            text->SetName("<t0>");
            text->SetText(GUIStr("layout"));
        }
        left = new ("TZ2SpinButton") TZ2SpinButton(&spin);
        left->SetName("<bL>");
        right = new ("TZ2SpinButton") TZ2SpinButton(&spin);
        right->SetName("<bR>");
        for (TZ2SpinButton* b : {left, right}) {
            // No layout is loaded here, so the highlight time is set by hand. GS_NOTIFY is added
            // because a press has to reach the spin control's OnNotify.
            b->m_HiLiteTime = 10;
            b->SetStyle(b->GetStyle() | GS_NOTIFY);
        }
        spin.Begin();
    }
    ~SpinKit() { spin.End(); }
    // Needs the text child, so it must not be called on a kit built with withText false.
    std::string Shown() const {
        const GUIStr& t = text->GetText();
        return t.GetAnsi() ? t.GetAnsi() : "";
    }
};

class TypeSpinCtlTest : public ListsIniEnv {
protected:
    TypeSpinCtlTest() : ListsIniEnv(kListsIni) {}
    // Reads the rules rather than the control, so a step that failed to write the field would show
    // up.
    int Field() const { return rules->GetData(kField); }

    ScopedWorkDir dir{"typespinctl"};
    GUI root;
};

TEST_F(TypeSpinCtlTest, EntriesComeFromTheSectionWithLabelsAndNullForUnreadableValues) {
    // 6 is the value of "Plain", the second entry, hence the index 1 expected below.
    rules->SetData(kField, 6);
    SpinKit kit(&root, "<LABELS>");
    ASSERT_EQ(kit.spin.GetCount(), 3);
    EXPECT_STREQ(kit.spin.GetText(0).GetAnsi(), "kTxtExit text");
    EXPECT_EQ(kit.spin.GetValue(0), 5);
    EXPECT_STREQ(kit.spin.GetText(2).GetAnsi(), "(Null)");
    EXPECT_EQ(kit.spin.GetValue(2), 0);
    // Indexes past either end give 0 or an empty text instead of failing.
    EXPECT_EQ(kit.spin.GetValue(7), 0);
    EXPECT_TRUE(kit.spin.GetText(-1).IsEmpty() || !*kit.spin.GetText(-1).GetAnsi());
    // The field's value is shown at the start.
    EXPECT_EQ(kit.spin.GetCurIndex(), 1);
    EXPECT_EQ(kit.Shown(), "Plain");

    // Loading an unknown section leaves the list empty: the three earlier entries are gone.
    EXPECT_EQ(kit.spin.LoadList(GUIStr("<NOSUCHLIST>")), 0);
}

TEST_F(TypeSpinCtlTest, StepsWrapToADisabledFirstEntryAndBackToTheLastEnabledOne) {
    rules->SetData(kField, 3);
    SpinKit kit(&root, "<ABCD>");
    kit.spin.EnableValue(1, false);
    // The walk starts on C with A disabled. Right from D finds nothing enabled and falls to A all
    // the same; left from A finds nothing before it and goes to D, the last enabled entry.
    struct Step {
        int event;  // a key, or game event 106/107
        const char* shown;
    } steps[] = {{KEY_RIGHT, "D"}, {KEY_RIGHT, "A"}, {KEY_LEFT, "D"}, {GAMEEVENT_PREV, "C"},
                 {GAMEEVENT_NEXT, "D"}, {GAMEEVENT_NEXT, "A"}, {KEY_RIGHT, "B"}};
    for (const Step& s : steps) {
        if (s.event == GAMEEVENT_NEXT || s.event == GAMEEVENT_PREV)
            EXPECT_EQ(kit.spin.SendEvent(s.event, 0, 0), 1);
        else
            EXPECT_EQ(kit.spin.SendEvent(GEVENT_KEYDOWN, s.event, 0), 1);
        EXPECT_EQ(kit.Shown(), s.shown) << s.event;
        // Holds on the disabled A too, where the field becomes 1.
        EXPECT_EQ(Field(), kit.spin.GetCurValue()) << s.event;
    }
    // Other keys are the widget's (Up moves the focus), not steps.
    kit.spin.SendEvent(GEVENT_KEYDOWN, KEY_UP, 0);
    EXPECT_EQ(kit.Shown(), "B");

    // With every entry disabled, left changes nothing.
    for (int v = 1; v <= 4; ++v) kit.spin.EnableValue(v, false);
    // Disabling the values in turn pushes the selection from B to C, to D and at last to the
    // disabled A, so the index here is 0.
    const int before = kit.spin.GetCurIndex();
    kit.spin.SelectPrev();
    EXPECT_EQ(kit.spin.GetCurIndex(), before);
}

TEST_F(TypeSpinCtlTest, AValueMatchingNoEntryKeepsTheLayoutTextUntilTheFirstStep) {
    for (int key : {KEY_RIGHT, KEY_LEFT}) {
        // Set again in each round, because the step in the first one overwrote the field.
        rules->SetData(kField, 99);
        SpinKit kit(&root, "<ABCD>");
        // With D disabled, the first step left searches back from the end and stops at C.
        // Disabling a value while nothing is selected must not start a selection.
        kit.spin.EnableValue(4, false);
        EXPECT_EQ(kit.spin.GetCurIndex(), -1);
        EXPECT_EQ(kit.Shown(), "layout");
        EXPECT_EQ(Field(), 99);
        kit.spin.SendEvent(GEVENT_KEYDOWN, key, 0);
        EXPECT_EQ(kit.Shown(), key == KEY_RIGHT ? "A" : "C");
        EXPECT_EQ(Field(), key == KEY_RIGHT ? 1 : 3);
    }
}

TEST_F(TypeSpinCtlTest, DisablingTheShownValueMovesOnAndExitWritesTheFieldAgain) {
    rules->SetData(kField, 2);
    SpinKit kit(&root, "<ABCD>");
    kit.spin.EnableValue(3, false);
    EXPECT_EQ(kit.Shown(), "B");
    // C is already disabled, so the control skips from B to D and the field becomes 4.
    kit.spin.EnableValue(2, false);
    EXPECT_EQ(kit.Shown(), "D");
    EXPECT_EQ(Field(), 4);
    kit.spin.EnableValue(3, true);
    kit.spin.SelectPrev();
    EXPECT_EQ(kit.Shown(), "C");

    // The control isn't told of this change and still has C selected, so the exit event writes 3
    // over the 1.
    rules->SetData(kField, 1);
    kit.spin.SendEvent(GEVENT_EXIT, 0, 0);
    EXPECT_EQ(Field(), 3);
}

TEST_F(TypeSpinCtlTest, HeldArrowsStepOnEveryRepeatWhileTheButtonHooksTakeFirstPressesOnly) {
    rules->SetData(kField, 1);
    SpinKit kit(&root, "<ABCD>");
    kit.spin.SendEvent(GEVENT_KEYDOWN, KEY_RIGHT, 0);
    // The 3 marks the press as a repeat, yet the control still steps, from B to C.
    kit.spin.SendEvent(GEVENT_KEYDOWN, KEY_RIGHT, 3);
    EXPECT_EQ(kit.Shown(), "C");
    // The step lights the arrow on its side.
    EXPECT_EQ(kit.right->GetState(), uint32_t(BSTATE_FOCUS));

    // The rows run in order on one control, each starting from the entry the row before it left.
    // The first is a repeat, so the hook returns 0 and C stays.
    struct Hook {
        uint32_t (*hook)(GUI*, int, int, int);
        TZ2SpinButton* button;
        int key, repeat;
        uint32_t handled;
        const char* shown;
        bool focusMoved;
    } hooks[] = {
        {TypeSpinCtl_Right, kit.right, KEY_RIGHT, 2, 0, "C", false},
        {TypeSpinCtl_Right, kit.right, KEY_ENTER, 0, 1, "D", false},
        {TypeSpinCtl_Right, kit.right, KEY_UP, 0, 0, "D", false},
        {TypeSpinCtl_Left, kit.left, KEY_ENTER, 0, 1, "C", false},
        {TypeSpinCtl_Left, kit.left, KEY_RIGHT, 0, 1, "D", true},   // focus to "<bR>"
        {TypeSpinCtl_Right, kit.right, KEY_LEFT, 0, 1, "C", true},  // focus to "<bL>"
    };
    for (const Hook& h : hooks) {
        EXPECT_EQ(h.hook(h.button, GEVENT_KEYDOWN, h.key, h.repeat), h.handled) << h.key;
        EXPECT_EQ(kit.Shown(), h.shown) << h.key;
        if (h.focusMoved) {
            EXPECT_EQ(GUI_GetFocus(), (h.button == kit.left ? kit.right : kit.left)->GetHandle());
        }
    }
    // A button that is not a spin control's child is not the hooks' business.
    GButton stray(&root);
    // The stray button's parent is a plain GUI, so the cast to a spin control fails and the hook
    // returns 0.
    EXPECT_EQ(TypeSpinCtl_Right(&stray, GEVENT_KEYDOWN, KEY_RIGHT, 0), 0u);

    // Pressing an arrow button steps its way.
    kit.left->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(kit.Shown(), "B");
    kit.right->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(kit.Shown(), "C");
}

TEST_F(TypeSpinCtlTest, WithoutATextChildTheControlStillStepsAndWrites) {
    rules->SetData(kField, 1);
    SpinKit kit(&root, "<ABCD>", false);
    // Left from A, at index 0, wraps to D at index 3. The text is skipped but the field is still
    // written.
    kit.spin.SendEvent(GEVENT_KEYDOWN, KEY_LEFT, 0);
    EXPECT_EQ(kit.spin.GetCurIndex(), 3);
    EXPECT_EQ(Field(), 4);
}

}  // namespace typespinctl_test
