/*
 * Runs a tool tip through its states with a scripted mouse and simulated frames. The fixture
 * builds two boxes with tips and one without under a modal root, moves the pointer between them
 * and compares the tip's state and the text it draws. The frame counts are chosen to fall clearly
 * before or after the delay and show times.
 */
#include <string>

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtooltip.h"
#include "libs/plexa/source/guitest.h"

namespace gtooltip_test {

// Reports whatever position and button state the test last stored.
class ScriptMouse : public GMouseDevice {
public:
    int32_t x = 0, y = 0;
    bool button = false;
    bool Poll() override {
        SetPosition(x, y, 127);
        SetButton(0, button);
        return true;
    }
    void ResetWheel() override {}
};

GUI* TipBox(GUI* parent, const GRect& bounds, const char* tip) {
    GUI* box = new GUI(parent);
    box->mBounds = bounds;
    // A null tip leaves the box without text, so it can be hovered without showing anything.
    if (tip) box->mToolTip = tip;
    return box;
}

class GToolTipTest : public GuiFrameTest {
public:
    GUI* root = nullptr;
    GUI* a = nullptr;
    GUI* b = nullptr;
    GToolTip* tip = nullptr;
    ScriptMouse mouse;

    void SetUp() override {
        GuiFrameTest::SetUp();
        root = new GUI;
        root->mBounds = GRect(0, 0, 400, 300);
        a = TipBox(root, GRect(10, 10, 50, 20), "tip A");
        b = TipBox(root, GRect(100, 10, 50, 20), "tip B");
        TipBox(root, GRect(200, 10, 50, 20), nullptr);
        tip = new GToolTip(root);
        tip->mShowTime = 1.0f;
        root->Begin();
        // The target search starts at the modal object, so root has to be modal for the boxes to
        // be found.
        ASSERT_TRUE(root->DoModal());
        // The search reads extent rectangles, which need a layout pass first.
        root->Render(dc, GUI_RENDER_LAYOUT);
        mouse.Reset();
    }
    void TearDown() override {
        root->EndModal();
        root->End();
        delete root;
        GuiFrameTest::TearDown();
    }
    // Sets both the scripted device and the GUI pointer, so that the next poll does not move the
    // pointer back.
    void MoveTo(const GPoint& p) {
        mouse.x = p.x;
        mouse.y = p.y;
        GUI_SetMousePos(p);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Tick(1);
            mouse.Update(root);
            GUI_ProcessEvents();
        }
    }
    // Returns the text calls of one tool tip draw, or an empty string when no tip is showing.
    std::string Drawn() {
        dc->calls.clear();
        dc->DrawToolTip();
        std::string text;
        for (const std::string& c : dc->calls)
            if (c.find("DrawText") == 0) text += c;
        return text;
    }
};

TEST_F(GToolTipTest, ShowsAfterTheDelayBelowThePointerAndExpires) {
    EXPECT_EQ(root->GetToolTipHandle(), tip->GetHandle());
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_EQ(tip->mWidgetStyle & WS_STDTOOLTIP, 0u);
    // The test adds no text child; this one was made by the tip when it began.
    auto* text = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, tip->GetChild(0, GUI_ORDER_CREATION)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->mMargin, 5);
    EXPECT_EQ(text->mTextStyle, uint32_t(TS_OUTLINE | TS_BACKGROUND));

    MoveTo(GPoint(20, 15));
    // Still short of the half second delay.
    Frames(30);
    EXPECT_EQ(tip->GetTipState(), GToolTip::WAITING);
    EXPECT_EQ(Drawn(), "");
    Frames(40);  // 0.5 s at rest
    EXPECT_EQ(tip->GetTipState(), GToolTip::SHOWING);
    EXPECT_TRUE(tip->IsCurrent());
    EXPECT_EQ(tip->GetBounds().x, 20);
    EXPECT_EQ(tip->GetBounds().y, 15 + 16);  // below the cursor image
    EXPECT_NE(Drawn().find("tip A"), std::string::npos);
    EXPECT_FALSE(tip->IsVisible());  // shown only while drawn
    // An update for its target follows the pointer; one for another object is ignored.
    GUI_SetMousePos(GPoint(30, 12));
    tip->SendEvent(TTEVENT_UPDATE, int(b->GetHandle()), 0);
    EXPECT_EQ(tip->GetBounds().x, 20);
    tip->SendEvent(TTEVENT_UPDATE, int(a->GetHandle()), 0);
    EXPECT_EQ(tip->GetBounds().x, 30);
    // Puts the pointer back where the scripted mouse still is, on the same target.
    GUI_SetMousePos(GPoint(20, 15));

    Frames(125);  // a second shown
    EXPECT_EQ(tip->GetTipState(), GToolTip::EXPIRED);
    EXPECT_EQ(Drawn(), "");

    // Another target starts the wait again.
    MoveTo(GPoint(110, 15));
    // The change of target takes effect in the first idle pass, even from the expired state.
    Frames(2);
    EXPECT_EQ(tip->GetTipState(), GToolTip::WAITING);
    EXPECT_EQ(tip->GetTarget(), b->GetHandle());
    Frames(30);
    EXPECT_EQ(tip->GetTipState(), GToolTip::WAITING);
    Frames(40);
    EXPECT_NE(Drawn().find("tip B"), std::string::npos);

    // Nothing with a tip under the pointer: idle.
    MoveTo(GPoint(210, 15));
    Frames(1);
    EXPECT_EQ(tip->GetTipState(), GToolTip::IDLE);
    tip->SendEvent(TTEVENT_POP, 0, 0);
    EXPECT_EQ(tip->GetTipState(), GToolTip::DISMISSED);
    tip->SendEvent(TTEVENT_RESET, 0, 0);
    EXPECT_EQ(tip->GetTipState(), GToolTip::IDLE);
}

TEST_F(GToolTipTest, AButtonDismissesUntilThePointerComesBack) {
    tip->mShowTime = 0.0f;  // stays until something else ends it
    MoveTo(GPoint(20, 15));
    Frames(200);
    EXPECT_EQ(tip->GetTipState(), GToolTip::SHOWING);
    mouse.button = true;
    // One frame with the button down is enough to dismiss a showing tip.
    Frames(1);
    mouse.button = false;
    // Far longer than the delay, yet the target is the same, so the tip stays dismissed.
    Frames(200);
    EXPECT_EQ(tip->GetTipState(), GToolTip::DISMISSED);
    MoveTo(GPoint(110, 15));
    // One frame over the other box changes the target; coming back changes it again and starts a
    // new wait.
    Frames(1);
    MoveTo(GPoint(20, 15));
    Frames(70);
    EXPECT_EQ(tip->GetTipState(), GToolTip::SHOWING);
}

TEST_F(GToolTipTest, DelayDefaultsAndModalObjects) {
    // Read from a layout without the key: no delay. Made in code: half a second.
    GToolTip made(nullptr);
    EXPECT_FLOAT_EQ(made.mDelayTime, 0.5f);
    tip->mDelayTime = 0.0f;
    MoveTo(GPoint(20, 15));
    // Even without a delay two passes are needed: the first enters the waiting state and the
    // second shows the tip.
    Frames(2);
    EXPECT_EQ(tip->GetTipState(), GToolTip::SHOWING);

    // A modal object in front stops the search: objects outside it show nothing.
    GUI* dialog = TipBox(root, GRect(300, 200, 50, 50), nullptr);
    dialog->ModifyStyle(0, GS_MODAL);
    dialog->Begin();
    // The dialog is now where the search starts, and the pointer is outside it, so no target is
    // found.
    ASSERT_TRUE(dialog->DoModal());
    root->Render(dc, GUI_RENDER_LAYOUT);
    Frames(5);
    EXPECT_EQ(tip->GetTipState(), GToolTip::IDLE);
    dialog->EndModal();
    dialog->End();
}

}  // namespace gtooltip_test
