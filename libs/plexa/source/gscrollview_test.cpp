/*
 * Lays out a scroll view under a root that records the vertical scroll requests reaching it, then
 * sends scroll events, wheel moves and key presses and checks the resulting offset. Offsets are
 * zero or negative: content 300 high in a view 100 high ends at -200. Wheel and key input goes
 * through the event queue, so GUI_ProcessEvents() has to run before the offset or the recorded
 * codes are compared. The last test does the same for a text view, whose line step comes from its
 * font.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gscrollview.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"

namespace gscrollview_test {

// A mouse that stays at 0,0 and reports whatever wheel value the test stores. 127 is the rest
// value: in the wheel test 120 scrolls down and 130 scrolls up.
class Wheel : public GMouseDevice {
public:
    int32_t wheel = 127;
    bool Poll() override {
        SetPosition(0, 0, wheel);
        return true;
    }
    void ResetWheel() override { wheel = 127; }
};

// Keeps the vertical scroll requests that climb to it.
class Holder : public GWidget {
public:
    Holder() { mBounds = GRect(0, 0, 400, 400); }
    std::vector<int> codes;

protected:
    int EventProc(int id, int p1, int p2) override {
        // Records the scroll code alone, not the position in p2, and still hands the event to the
        // base class.
        if (id == WEVENT_VSCROLL) codes.push_back(p1);
        return GWidget::EventProc(id, p1, p2);
    }
};

// The numbers the tests share: a 100 by 100 view, a step of 5 across and 10 down, and content of
// 80 by 300. Across everything fits; down there are 200 pixels, or 20 steps, to scroll. SetUp
// stops before Begin, so a test can still add bars or children first.
class GScrollViewTest : public GuiFrameTest {
public:
    Holder* root = nullptr;
    GScrollView* view = nullptr;
    GUI* content = nullptr;

    void SetUp() override {
        GuiFrameTest::SetUp();
        root = new Holder;
        view = new GScrollView(root);
        view->mBounds = GRect(0, 0, 100, 100);
        view->mStep = GSize(5, 10);
        content = new GUI(view);
        content->mBounds = GRect(0, 0, 80, 300);
    }
    void TearDown() override {
        root->End();
        delete root;
        GuiFrameTest::TearDown();
    }
    GScrollBar* AddBar(uint32_t style) {
        auto* bar = new GScrollBar(view);
        bar->mScrollStyle = style;
        return bar;
    }
    void Layout() {
        // The second round lays out again with whatever the events of the first round have
        // changed.
        for (int pass = 0; pass < 2; ++pass) {
            root->Render(dc, GUI_RENDER_LAYOUT);
            GUI_ProcessEvents();
        }
    }
};

// The rows run in order and each starts from the offset the row before it left. A page is 100 - 10
// = 90, so -10 becomes -100; thumb position 5 is 5 steps of 10, so -50; position 99 would be -990
// and is held at -200. The unknown code 42 moves nothing, yet the event still returns 1.
TEST_F(GScrollViewTest, ScrollCodesStayWithinTheContent) {
    root->Begin();
    Layout();
    EXPECT_EQ(view->GetContentExtent(), GRect(0, 0, 80, 300));
    struct Case {
        int code, position, y;
    } cases[] = {
        {SB_LINEFORWARD, 0, -10}, {SB_PAGEFORWARD, 0, -100}, {SB_END, 0, -200},   {SB_LINEFORWARD, 0, -200},
        {SB_LINEBACK, 0, -190},   {SB_PAGEBACK, 0, -100},    {SB_THUMB, 5, -50},   {SB_START, 0, 0},
        {SB_LINEBACK, 0, 0},      {SB_THUMB, 99, -200},      {42, 0, -200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(view->SendEvent(WEVENT_VSCROLL, c.code, c.position), 1);
        EXPECT_EQ(view->GetScrollPos().y, c.y) << c.code << " " << c.position;
    }

    // A page is the view less one step, but at least one step.
    view->mStep.cy = 150;
    view->SendEvent(WEVENT_VSCROLL, SB_START, 0);
    // View less step is 100 - 150, below one step, so the page is the step itself: 150, still
    // inside the range of 200.
    view->SendEvent(WEVENT_VSCROLL, SB_PAGEFORWARD, 0);
    EXPECT_EQ(view->GetScrollPos().y, -150);

    // Content shorter than the view leaves only the top.
    content->mBounds.height = 50;
    Layout();
    view->SendEvent(WEVENT_VSCROLL, SB_END, 0);
    EXPECT_EQ(view->GetScrollPos().y, 0);
}

TEST_F(GScrollViewTest, TheWheelScrollsByLines) {
    root->Begin();
    Layout();
    Wheel mouse;
    mouse.Reset();
    mouse.wheel = 120;  // down: three lines
    mouse.Update(view);
    GUI_ProcessEvents();
    EXPECT_EQ(view->GetScrollPos().y, -30);
    // Above the rest value the wheel turns back, and the offset returns to the top.
    mouse.wheel = 130;
    mouse.Update(view);
    GUI_ProcessEvents();
    EXPECT_EQ(view->GetScrollPos().y, 0);
}

// The expected codes pair with the keys by position, so 199 gives 5 and 209 gives 3. With style 0
// the view handles them and the root sees none; with SVS_NOVSCROLL all six climb to the root.
// OnKeyDown returns true for these keys in both cases.
TEST_F(GScrollViewTest, KeysPostCodesAndPassUpWhenSwitchedOff) {
    root->Begin();
    Layout();
    const int keys[] = {199, 200, 201, 207, 208, 209};
    for (uint32_t style : {0u, uint32_t(SVS_NOVSCROLL)}) {
        view->mScrollViewStyle = style;
        root->codes.clear();
        for (int key : keys) EXPECT_TRUE(view->OnKeyDown(key, 0));
        view->OnKeyDown(208, GMOD_LALT);  // with Alt: not a scroll key
        GUI_ProcessEvents();
        const std::vector<int> passed = style ? std::vector<int>{5, 0, 2, 6, 1, 3} : std::vector<int>{};
        EXPECT_EQ(root->codes, passed) << style;
    }
    view->mScrollViewStyle = 0;
    // Back to the top first, so that the page down by key 209 is measured from 0 and ends at -90.
    view->SendEvent(WEVENT_VSCROLL, SB_START, 0);
    view->OnKeyDown(209, 0);
    GUI_ProcessEvents();
    EXPECT_EQ(view->GetScrollPos().y, -90);
}

TEST_F(GScrollViewTest, BarsFollowTheContent) {
    GScrollBar* vbar = AddBar(SS_GREYBAR);
    GScrollBar* hbar = AddBar(SS_GREYBAR | SS_HORZ);
    root->Begin();
    Layout();
    // The bars float over the content: it is still the one child's rectangle.
    EXPECT_EQ(view->GetContentExtent(), GRect(0, 0, 80, 300));
    EXPECT_TRUE(vbar->IsVisible() && vbar->IsEnabled());
    EXPECT_EQ(vbar->GetMaximum(), 20);  // 30 steps of content, 10 in view
    EXPECT_GE(vbar->GetThumbFraction(), 10.0f / 30.0f - 1e-6f);
    EXPECT_FALSE(hbar->IsVisible() || hbar->IsEnabled());  // 80 of 100 fit across
    // At the top there is nothing further back, so the MINUS part is disabled until the view has
    // moved.
    EXPECT_FALSE(vbar->GetPart(GScrollBar::MINUS)->IsEnabled());
    EXPECT_TRUE(vbar->GetPart(GScrollBar::PLUS)->IsEnabled());

    view->SendEvent(WEVENT_VSCROLL, SB_PAGEFORWARD, 0);
    Layout();
    // The offset of -90 divided by the step of 10 gives bar position 9.
    EXPECT_EQ(vbar->GetPos(), 9);
    EXPECT_TRUE(vbar->GetPart(GScrollBar::MINUS)->IsEnabled());
    EXPECT_EQ(vbar->GetBounds().width, view->GetVScrollWidth());
    EXPECT_EQ(view->GetHScrollHeight(), hbar->GetBounds().height);

    // A step of 0 counts the bar in pixels but moves nothing by lines.
    view->mStep = GSize(0, 0);
    Layout();
    // In pixels the bar's range is 300 - 100 = 200, and its position is the offset without its
    // sign.
    EXPECT_EQ(vbar->GetMaximum(), 200);
    EXPECT_EQ(vbar->GetPos(), 90);
    view->SendEvent(WEVENT_VSCROLL, SB_LINEFORWARD, 0);
    EXPECT_EQ(view->GetScrollPos().y, -90);

    // Everything fits: both bars off.
    content->mBounds.height = 60;
    view->SendEvent(WEVENT_VSCROLL, SB_START, 0);
    Layout();
    EXPECT_FALSE(vbar->IsVisible() || vbar->IsEnabled());

    // Switched off: hidden whatever the content, and an outside bar covers nothing.
    content->mBounds.height = 300;
    view->mScrollViewStyle = SVS_NOVSCROLL;
    Layout();
    EXPECT_FALSE(vbar->IsVisible());
    EXPECT_EQ(view->GetVScrollWidth(), 0);
    view->mScrollViewStyle = 0;
    vbar->SetScrollStyle(SS_GREYBAR | SS_OUTSIDE);
    EXPECT_EQ(view->GetVScrollWidth(), 0);
}

TEST_F(GScrollViewTest, ExtentSkipsFloatingChildrenButStartsAtTheOrigin) {
    content->mBounds = GRect(50, 40, 10, 10);
    GUI* floating = new GUI(view);
    floating->ModifyStyle(0, GS_ABSOLUTE);
    floating->mBounds = GRect(200, 200, 500, 500);
    root->Begin();
    Layout();
    // The floating child counts as the empty rectangle at the origin.
    EXPECT_EQ(view->GetContentExtent(), GRect(0, 0, 60, 50));
    floating->ModifyLayout(0, LAYOUT_SIZETOPARENT);
    Layout();
    // Sized to its parent, the floating child now counts with the view's own 100 by 100, which
    // covers the content.
    EXPECT_EQ(view->GetContentExtent(), GRect(0, 0, 100, 100));

    view->SendEvent(WEVENT_VSCROLL, SB_START, 0);
    // With no children the extent is the view's own size, placed at the origin and not at 5,5.
    GScrollView empty(nullptr);
    empty.mBounds = GRect(5, 5, 30, 40);
    empty.DoLayout(dc);
    EXPECT_EQ(empty.GetContentExtent(), GRect(0, 0, 30, 40));
}

TEST_F(GScrollViewTest, TextViewStepsByLinesAndScrollsBackWhenTheTextResizes) {
    auto* textView = new GTextView(root);
    textView->mBounds = GRect(0, 0, 200, 50);
    textView->mText = "hello";
    auto* text = new GText(textView);
    text->SetName("<TEXT>");
    root->Begin();
    EXPECT_EQ(textView->mStep.cy, 12);  // the height of "W"
    EXPECT_EQ(text->GetText(), GUIStr("hello"));
    EXPECT_EQ(textView->GetText(), GUIStr("hello"));
    // Five characters of 8 pixels make 40.
    EXPECT_EQ(text->GetBounds(), GRect(0, 0, 40, 12));

    textView->SetScrollPos(GPoint(0, -12));
    // Setting text that measures the same keeps the offset; the longer line below changes the size
    // and sends the view back to the top.
    textView->SetText(GUIStr("hello"));
    textView->SetText(GUIStr("world"));  // the same size
    EXPECT_EQ(textView->GetScrollPos().y, -12);
    EXPECT_EQ(textView->GetText(), GUIStr("world"));
    textView->SetText(GUIStr("a longer line"));
    EXPECT_EQ(textView->GetScrollPos().y, 0);

    // This view has no <TEXT> child to hold the string, so the text it was given is not kept.
    GTextView bare(nullptr);
    bare.SetText(GUIStr("lost"));
    EXPECT_TRUE(bare.GetText().IsEmpty());
}

}  // namespace gscrollview_test
