/*
 * Checks the two widgets against a recording draw context and a pointer position set by hand. The
 * RolloverButton tests share one tree, root over panel over button, which SetUp lays out with a
 * first render so that hit tests work. MoveTo places the pointer and then delivers the move, while
 * plain OnIdle calls show what the button notices without one. The caret test builds its own root
 * and compares the recorded DrawLine calls.
 */
#include "source/game_objects/fe/rolloverbutton.h"

#include <string>
#include <vector>

#include "source/game_objects/fe/fewidgettest_test.h"

namespace rolloverbutton_test {

// The first argument of ModifyStyle holds the bits to clear, the second those to set, so this
// makes the object visible and enabled.
void Shown(GUI& object) { object.ModifyStyle(GS_HIDE | GS_DISABLE, 0); }

// The button sits in a panel that covers the screen.
class RolloverButtonTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    GWidget* panel = nullptr;
    RolloverButton* button = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        root = new GUI;
        panel = new GWidget(root);
        button = new RolloverButton(panel);
        Shown(*root);
        Shown(*panel);
        root->SetBounds(GRect(0, 0, 640, 480));
        panel->SetBounds(GRect(0, 0, 640, 480));
        button->SetBounds(GRect(10, 10, 100, 20));
        root->Begin();
        root->Render(dc, GUI_RENDER_LAYOUT);  // where the pointer hits
    }
    // The focus is dropped and the tree ended while its objects still exist. Only root is deleted
    // by name, as panel and button were made as its descendants.
    void TearDown() override {
        DropFocus();
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    // The button finds the pointer through the global position, so that must be set first; the
    // zero move passed to OnMouseMove plays no part in where it is.
    void MoveTo(int x, int y) {
        GUI_SetMousePos(GPoint(x, y));
        button->OnMouseMove(GPoint(0, 0), 0);
    }
};

TEST_F(RolloverButtonTest, ItLightsUnderThePointerAndGoesDarkOnTheNextIdle) {
    EXPECT_EQ(button->GetState(), 0u);
    MoveTo(20, 15);
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_FOCUS));
    button->OnIdle(1);
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_FOCUS));
    GUI_SetMousePos(GPoint(300, 300));
    // No move event reaches the button after the pointer has left, so the idle pass alone must
    // turn the image off.
    button->OnIdle(1);
    EXPECT_EQ(button->GetState(), 0u);
    EXPECT_FALSE(panel->HasFocus());

    // A pressed or disabled button keeps its own image.
    MoveTo(20, 15);
    button->SetCapture();
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_DOWN));
    button->ReleaseCapture();
    button->Enable(false);
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_DISABLED));
    button->Enable(true);

    // A pointer over the button while another object holds the capture is not over it.
    panel->SetCapture();
    button->OnIdle(1);
    EXPECT_FALSE(button->IsRolledOver());
    panel->ReleaseCapture();
}

TEST_F(RolloverButtonTest, InAMouseFocusParentItFollowsTheParentsFocus) {
    panel->mStyle |= GS_MOUSEFOCUS;
    MoveTo(20, 15);
    EXPECT_TRUE(panel->HasFocus());
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_FOCUS));
    panel->KillFocus();
    EXPECT_TRUE(button->IsRolledOver());
    EXPECT_EQ(button->GetState(), 0u);

    // A press lights it and gives the parent the focus.
    GUI_SetMousePos(GPoint(300, 300));
    button->OnIdle(1);
    ASSERT_FALSE(button->IsRolledOver());
    // The pointer is still at 300,300, outside the button, so only the press itself can light it
    // here.
    button->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(button->IsRolledOver());
    EXPECT_TRUE(panel->HasFocus());
    EXPECT_EQ(button->GetState(), uint32_t(BSTATE_FOCUS));
}

class TZ2EditTextTest : public FEWidgetTest {};

TEST_F(TZ2EditTextTest, TheCaretIsATwoUnitBarInTheWidgetsColour) {
    // Declared before edit, so edit is destroyed first, while its parent still exists.
    GUI root;
    Shown(root);
    root.SetBounds(GRect(0, 0, 640, 480));
    TZ2EditText edit(&root);
    edit.ModifyStyle(GS_HIDE | GS_DISABLE, GS_TAB);
    edit.SetBounds(GRect(10, 10, 200, 20));
    edit.SetColor(GColor(0xFF00FF00u));
    root.Begin();
    edit.SetFocus();
    ASSERT_TRUE(edit.HasFocus());
    // Each call clears the record and renders once, so the result holds the lines of that single
    // frame.
    auto lines = [&] {
        dc->calls.clear();
        root.Render(dc, GUI_RENDER_LAYOUT);
        std::vector<std::string> out;
        for (const std::string& call : dc->calls)
            if (call.rfind("DrawLine", 0) == 0) out.push_back(call);
        return out;
    };
    const std::vector<std::string> bar = lines();
    // The text, and so the caret, starts 5 inside the box; the font is 12 high.
    EXPECT_EQ(bar, (std::vector<std::string>{"DrawLine 15,10 15,22 ff00ff00 ff00ff00",
                                             "DrawLine 16,10 16,22 ff00ff00 ff00ff00"}));
    dc->caretOn = false;
    EXPECT_TRUE(lines().empty());
    dc->caretOn = true;
    // A font of height 0 would give a bar of no length, and no line at all is expected then.
    dc->fontHeight = 0;
    EXPECT_TRUE(lines().empty());
    edit.KillFocus();
    root.End();
}

}  // namespace rolloverbutton_test
