/*
 * Tests presses, check and radio logic, the grey look and the state announcements of the button.
 * Counted overrides the hooks to count calls and gives each button the same bounds of 50 by 20;
 * events are sent to the buttons directly, so one pointer position serves them all. Running totals
 * are compared, so an expectation builds on the steps before it.
 */
#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gimage.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"

namespace gbutton_test {

// Counts its presses, check reports and state announcements.
class Counted : public GButton {
public:
    GUI_DECLARE_CLASS(Counted, GButton)
    Counted(GUI* parent, uint32_t style, int32_t group = 0) : GButton(parent) {
        // The style goes in before Begin, since OnBegin decides from it whether to build the grey
        // children.
        mButtonStyle = style;
        mRadioGroup = group;
        mBounds = GRect(0, 0, 50, 20);
    }
    void OnPressed() override {
        ++presses;
        // The base method has to run too, or no check would change.
        GButton::OnPressed();
    }
    void OnChecked(uint32_t) override { ++checks; }
    int presses = 0, checks = 0, stateChanges = 0;

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == BEVENT_STATECHANGED) ++stateChanges;
        return GButton::EventProc(id, p1, p2);
    }
};

class GButtonTest : public GuiDCTest {
public:
    void TearDown() override {
        // The pointer position is global, and a test that moved it must not leave it for the next.
        GUI_SetMousePos(GPoint(0, 0));
        GuiDCTest::TearDown();
    }
};

TEST_F(GButtonTest, CheckAndRadioPresses) {
    GUI parent;
    Counted check(&parent, BS_CHECK);
    check.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(check.GetCheck(), 1u);
    check.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(check.GetCheck(), 0u);
    // Unchecking is reported as well as checking, hence two.
    EXPECT_EQ(check.checks, 2);

    Counted a(&parent, BS_RADIO, 1), b(&parent, BS_RADIO, 1), other(&parent, BS_RADIO, 2);
    // Same group number but BS_CHECK alone, so the group must pass it over.
    Counted checkInGroup(&parent, BS_CHECK, 1);
    other.SendEvent(BEVENT_PRESSED, 0, 0);
    checkInGroup.SetCheck(1);
    a.SendEvent(BEVENT_PRESSED, 0, 0);
    a.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(a.GetCheck(), 1u);
    EXPECT_EQ(a.checks, 1);  // pressed again: still checked, no second report
    // Unchecks a through the shared group 1; group 2 and the check box keep theirs.
    b.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(a.GetCheck(), 0u);
    EXPECT_EQ(b.GetCheck(), 1u);
    EXPECT_EQ(other.GetCheck(), 1u);
    EXPECT_EQ(checkInGroup.GetCheck(), 1u);

    Counted plain(&parent, 0);
    plain.SetCheck(1);
    EXPECT_EQ(plain.GetCheck(), 0u);
    EXPECT_EQ(plain.checks, 0);
    EXPECT_EQ(plain.SendEvent(BEVENT_GETCHECK, 0, 0), 0);
}

TEST_F(GButtonTest, PressRulesOfMouseEnterAndPad) {
    GUI root;
    root.mBounds = GRect(0, 0, 200, 200);
    Counted ordinary(&root, 0), autoButton(&root, BS_AUTOBUTTON), repeat(&root, BS_REPEAT);
    root.Begin();
    root.Render(dc, GUI_RENDER_LAYOUT);
    // (10, 10) lies over all three buttons, which share their bounds; (100, 100), used below, lies
    // off them.
    GUI_SetMousePos(GPoint(10, 10));

    ordinary.SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    EXPECT_TRUE(ordinary.HasCapture());
    EXPECT_EQ(ordinary.presses, 0);
    ordinary.SendEvent(GEVENT_MOUSEUP, 0, 0);
    EXPECT_EQ(ordinary.presses, 1);  // released over itself
    ordinary.SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    GUI_SetMousePos(GPoint(100, 100));
    ordinary.SendEvent(GEVENT_MOUSEUP, 0, 0);
    EXPECT_EQ(ordinary.presses, 1);  // released outside: nothing, but the capture is gone
    EXPECT_FALSE(ordinary.HasCapture());

    GUI_SetMousePos(GPoint(10, 10));
    autoButton.SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    // p2 carries the modifiers; 1 marks a held repeat, which the auto button swallows.
    autoButton.SendEvent(GEVENT_MOUSEDOWN, 0, 1);
    EXPECT_EQ(autoButton.presses, 1);
    repeat.SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    repeat.SendEvent(GEVENT_MOUSEDOWN, 0, 1);
    repeat.SendEvent(GEVENT_MOUSEDOWN, 0, 2);
    EXPECT_EQ(repeat.presses, 3);
    repeat.SendEvent(GEVENT_MOUSEUP, 0, 0);
    EXPECT_EQ(repeat.presses, 3);

    ordinary.OnKeyDown(28, 0);
    ordinary.OnKeyDown(28, 1);  // held: once
    ordinary.OnButtonDown(7, 0);
    // One from the mouse above, one from Enter, one from the pad.
    EXPECT_EQ(ordinary.presses, 3);
    repeat.OnKeyDown(28, 0);
    repeat.OnButtonDown(7, 1);
    // Three from the mouse, then Enter and the held pad button, which counts with BS_REPEAT.
    EXPECT_EQ(repeat.presses, 5);
    root.End();
}

TEST_F(GButtonTest, GreyButtonBuildsItsChildren) {
    GUI root;
    Counted grey(&root, BS_GREYBUTTON);
    grey.SetText(GUIStr("Go"));
    root.Begin();
    const struct {
        const char* name;
        int32_t z;
        uint32_t color;
    } boxes[] = {{"<UP>", 5, 0xFF909090u}, {"<DISABLE>", 4, 0xFF909090u}, {"<FOCUS>", 3, 0xFFA0A0A0u},
                 {"<DOWN>", 2, 0xFF7F7F7Fu}};
    for (const auto& b : boxes) {
        auto* box = static_cast<GImageBox*>(GUI_DynamicCast(&GImageBox::ClassName, grey.FindChild(b.name)));
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_EQ(box->GetZOrder(), b.z);
        EXPECT_EQ(box->GetColor().mValue, b.color);
        // The boxes begin hidden, UP included; the idle event below does the showing.
        EXPECT_EQ(box->GetStyle(), uint32_t(GS_DISABLE | GS_HIDE | GS_OVERLAP));
        EXPECT_EQ(box->GetLayout(), uint32_t(LAYOUT_SIZETOPARENT));
    }
    auto* text = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, grey.FindChild("<TEXT>")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mTextStyle, uint32_t(TS_CENTER | TS_VCENTER));
    EXPECT_TRUE(text->GetText().Equals("Go"));
    EXPECT_EQ(text->GetBounds(), GRect(0, 0, 50, 20));
    grey.SetText(GUIStr("Stop"));
    EXPECT_TRUE(text->GetText().Equals("Stop"));

    // The idle update shows the image of the state.
    grey.SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_TRUE(grey.FindChild("<UP>")->IsVisible());
    grey.SetFocus();
    grey.SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_TRUE(grey.FindChild("<FOCUS>")->IsVisible());
    EXPECT_FALSE(grey.FindChild("<UP>")->IsVisible());
    // From -1 to 0 at the first idle event, then from 0 to focused.
    EXPECT_EQ(grey.stateChanges, 2);
    grey.KillFocus();
    root.End();
}

TEST_F(GButtonTest, WithoutAContextTheStateIsAnnouncedEveryFrame) {
    Counted button(nullptr, 0);
    dc->ReleaseCurrent();
    // Without a context mLastState is not stored, so every idle event here sees a change.
    for (int i = 0; i < 3; ++i) button.SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(button.stateChanges, 3);
    dc->MakeCurrent();
    button.SendEvent(GEVENT_IDLE, 0, 0);
    button.SendEvent(GEVENT_IDLE, 0, 0);
    // The first idle event with a context announces once more and stores the state; the second is
    // quiet: 3 + 1.
    EXPECT_EQ(button.stateChanges, 4);
}

}  // namespace gbutton_test
