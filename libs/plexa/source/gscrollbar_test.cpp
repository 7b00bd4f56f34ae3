/*
 * Checks scrollbar and slider geometry, positions and notifications by building small widget trees
 * and driving the parts of the bars directly. A pane logs the scroll events it receives, and a
 * slider subclass counts change reports. Panes are begun and laid out before geometry is read,
 * because tracks and thumbs get their places from layout. Posted events show up only after the
 * queue is run, while sent ones show up at once, and the tests rely on that difference. The
 * pointer position is global, so it is set before mouse events and reset after each test.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/source/guitest.h"

namespace gscrollbar_test {

// A parent that keeps the scroll and slider events it gets, sent or posted.
class Pane : public GWidget {
public:
    // Starts the pane shown and enabled with fixed bounds, so the expected rectangles can be
    // worked out from the constructor arguments.
    explicit Pane(GUI* parent, const GRect& bounds) : GWidget(parent) {
        mBounds = bounds;
        mStyle &= ~uint32_t(GS_HIDE | GS_DISABLE);
    }
    struct Event {
        int id, p1, p2;
    };
    std::vector<Event> events;

protected:
    int EventProc(int id, int p1, int p2) override {
        // Logged before the base class sees the event, so the log does not depend on how the base
        // handles it.
        if (id == WEVENT_VSCROLL || id == WEVENT_HSCROLL) events.push_back({id, p1, p2});
        return GWidget::EventProc(id, p1, p2);
    }
};

class GScrollBarTest : public GuiFrameTest {
public:
    // Thickness of a bar and length of an arrow button in pixels. It derives from the view width,
    // so expected values are written in terms of it instead of as fixed numbers.
    int32_t s = 0;
    void SetUp() override {
        GuiFrameTest::SetUp();
        s = GUI_PerMilleOfViewWidth(16);
    }
    void TearDown() override {
        // The pointer outlives the test, so a position left over a widget could affect the next
        // one.
        GUI_SetMousePos(GPoint(0, 0));
        GuiFrameTest::TearDown();
    }
    static GScrollBar* Bar(GUI* parent, uint32_t style) {
        auto* bar = new GScrollBar(parent);
        bar->mScrollStyle = style;
        bar->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        return bar;
    }
    static void Layout(GUI* root, GDC* dc) {
        // Two passes let a widget that depends on bounds set later in the first pass pick them up
        // in the second.
        for (int pass = 0; pass < 2; ++pass) root->Render(dc, GUI_RENDER_LAYOUT);
    }
    // Delivers what was posted.
    static void Deliver() { GUI_ProcessEvents(); }
};

TEST_F(GScrollBarTest, RangeSetsTheThumbFraction) {
    Pane pane(nullptr, GRect(0, 0, 200, 100 + 2 * s));  // a 100-pixel track between the arrows
    GScrollBar* bar = Bar(&pane, SS_GREYBAR);
    pane.Begin();
    Layout(&pane, dc);
    ASSERT_EQ(bar->GetTrack().height, 100);
    // On a 100-pixel track the fraction has a floor of 0.1, so 0.05 becomes 0.1, and a ceiling of
    // 1, so 1.5 becomes 1.
    struct Case {
        float page, fraction;
    } cases[] = {{0.5f, 0.5f}, {0.05f, 0.1f}, {1.5f, 1.0f}};
    for (const Case& c : cases) {
        bar->SetRange(0, 10, c.page);
        EXPECT_FLOAT_EQ(bar->GetThumbFraction(), c.fraction) << c.page;
    }
    // A thumb of 50 pixels leaves 50 pixels of travel, so position 4 of 10 puts it at 50 * 4 / 10
    // = 20.
    bar->SetRange(0, 10, 0.5f);
    bar->SetPos(4);
    EXPECT_EQ(bar->GetThumbOffset(), 20);
    bar->SetPos(99);
    EXPECT_EQ(bar->GetPos(), 10);
    pane.End();

    // Before any layout the track is empty, and a range may be empty: neither divides by zero.
    GScrollBar loose;
    // The 0.1 floor is not applied while there is no track, so 0.05 comes back unchanged.
    loose.SetRange(0, 10, 0.05f);
    EXPECT_FLOAT_EQ(loose.GetThumbFraction(), 0.05f);
    // An end below the start collapses the range onto its start, so asking for 7 gives 5.
    loose.SetRange(5, 3, 0.5f);
    loose.SetPos(7);
    EXPECT_EQ(loose.GetPos(), 5);
    EXPECT_EQ(loose.GetThumbOffset(), 0);
}

TEST_F(GScrollBarTest, PressesArePostedAndDragsSent) {
    Pane pane(nullptr, GRect(0, 0, 200, 100 + 2 * s));
    GScrollBar* bar = Bar(&pane, SS_GREYBAR);
    pane.Begin();
    Layout(&pane, dc);
    bar->SetRange(0, 10, 0.5f);
    bar->SetPos(4);
    // Flushes and drops whatever the setup posted, so the log holds only what the presses cause.
    Deliver();
    pane.events.clear();

    const GScrollBar::Child parts[] = {GScrollBar::MINUS, GScrollBar::PLUS, GScrollBar::PGUP, GScrollBar::PGDN};
    for (GScrollBar::Child part : parts) bar->GetPart(part)->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(pane.events.empty());  // posted: the pane sees them on its next turn
    Deliver();
    std::string got;
    for (const Pane::Event& e : pane.events)
        got += std::to_string(e.id) + ":" + std::to_string(e.p1) + "," + std::to_string(e.p2) + " ";
    // Entries read id:code,position. The codes 0 to 3 follow the order of the presses; MINUS
    // carries 0, while the others carry the current position 4.
    EXPECT_EQ(got, "39:0,0 39:1,4 39:2,4 39:3,4 ");

    Layout(&pane, dc);  // the thumb where position 4 puts it
    GUI* thumb = bar->GetPart(GScrollBar::TAB);
    const GPoint grip = thumb->ClientToScreen(thumb->GetClientRect()).Center();
    // The mouse events below pass zeros for their coordinates, so the pointer must be in place
    // before each one.
    GUI_SetMousePos(grip);
    thumb->SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    ASSERT_TRUE(thumb->HasCapture());
    // Offsets count from the original grip, not from the previous row. The thumb starts at 20 with
    // 50 pixels of travel, so -100 and 100 both run past an end and are held there.
    struct Drag {
        int dy;
        uint32_t buttons;
        const char* sent;
    } drags[] = {
        {-100, GMOD_BUTTON0, "5,0"},  // the very start
        {5, 0, ""},                   // the main button is not held: nothing
        {5, GMOD_BUTTON0, "4,6"},     // offset 25 of 50: half of 11 steps, rounded
        {100, GMOD_BUTTON0, "6,0"},   // the very end
        {100, GMOD_BUTTON0, ""},      // no change, nothing sent
    };
    for (const Drag& d : drags) {
        pane.events.clear();
        GUI_SetMousePos(GPoint(grip.x, grip.y + d.dy));
        // The queue is not run in this loop, so a drag notification that was posted instead of
        // sent would be missed and fail the row.
        thumb->SendEvent(GEVENT_MOUSEMOVE, 0, int(d.buttons));
        std::string sent;
        for (const Pane::Event& e : pane.events) sent += std::to_string(e.p1) + "," + std::to_string(e.p2);
        EXPECT_EQ(sent, d.sent) << d.dy;
    }
    thumb->SendEvent(GEVENT_MOUSEUP, 0, 0);
    EXPECT_FALSE(thumb->HasCapture());
    EXPECT_TRUE(bar->OnMouseDown(0, 0));  // the bar's own mouse events stop there
    pane.End();
}

TEST_F(GScrollBarTest, BarsShareTheCornerAndKeepToTheirEdges) {
    Pane pane(nullptr, GRect(0, 0, 200, 120));
    GScrollBar* vertical = Bar(&pane, SS_GREYBAR);
    GScrollBar* horizontal = Bar(&pane, SS_GREYBAR | SS_HORZ);
    pane.Begin();
    Layout(&pane, dc);
    // Both bars stop s short of the far corner, leaving an s by s square there. The vertical bar's
    // corner part fills it and the horizontal one's stays hidden, so it is drawn once.
    EXPECT_EQ(vertical->GetBounds(), GRect(200 - s, 0, s, 120 - s));
    EXPECT_EQ(horizontal->GetBounds(), GRect(0, 120 - s, 200 - s, s));
    EXPECT_TRUE(vertical->GetPart(GScrollBar::CORNER)->IsVisible());
    EXPECT_EQ(vertical->GetPart(GScrollBar::CORNER)->GetBounds().y, 120 - s);
    EXPECT_FALSE(horizontal->GetPart(GScrollBar::CORNER)->IsVisible());
    pane.End();

    Pane other(nullptr, GRect(0, 0, 200, 120));
    GScrollBar* outside = Bar(&other, SS_GREYBAR | SS_OUTSIDE);
    // With its own bounds kept, this bar is not stretched along the bottom edge, and the outside
    // bar keeps the full height of 120.
    GScrollBar* own = Bar(&other, SS_GREYBAR | SS_HORZ | SS_OWNBOUNDS);
    own->SetBounds(GRect(5, 6, 70, 8));
    other.Begin();
    Layout(&other, dc);
    EXPECT_EQ(outside->GetBounds(), GRect(200, 0, s, 120));  // beside, not over, the parent
    EXPECT_TRUE(outside->HasStyle(GS_OVERLAP, true));
    EXPECT_EQ(own->GetBounds(), GRect(5, 6, 70, 8));
    other.End();
}

// Counts change reports, including those for a press that leaves the position as it was.
class Slider : public GSliderBar {
public:
    using GSliderBar::GSliderBar;
    int changes = 0;
    void OnSliderChanged() override { ++changes; }
};

TEST_F(GScrollBarTest, SliderPressesClicksAndThumb) {
    Pane pane(nullptr, GRect(0, 0, 300, 100));
    auto* slider = new Slider(&pane);
    slider->ModifyStyle(GS_HIDE | GS_DISABLE, GS_TAB);
    slider->SetBounds(GRect(0, 0, 200, 20));
    slider->mSliderStyle = SBS_GREYBAR;
    slider->mMin = 0;
    slider->mMax = 10;
    slider->SetStep(3);
    pane.Begin();
    Layout(&pane, dc);
    const GRect track = slider->GetTrack();
    EXPECT_EQ(track, GRect(s, 0, 200 - 2 * s, 20));

    // The step is 3, so 9 + 3 is held at 10, and one step back from there gives 7.
    slider->SetPos(9);
    slider->GetPart(GSliderBar::PLUS)->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(slider->GetPos(), 10);
    slider->GetPart(GSliderBar::PLUS)->SendEvent(BEVENT_PRESSED, 0, 0);  // at the top: stays, still reported
    EXPECT_EQ(slider->GetPos(), 10);
    slider->GetPart(GSliderBar::MINUS)->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(slider->GetPos(), 7);
    Deliver();
    // One report for each of the three presses; SetPos(9) adds none. The count is read after
    // delivery because the reports are not complete until the queue has run.
    EXPECT_EQ(slider->changes, 3);

    GUI_SetMousePos(GPoint(track.x + 50, 10));
    EXPECT_TRUE(slider->OnMouseDown(0, 0));
    // The click moves straight to the pointer: 50 pixels into the track, scaled to the range of
    // 10, with the fraction dropped.
    EXPECT_EQ(slider->GetPos(), 50 * 10 / track.width);
    EXPECT_TRUE(slider->HasCapture());
    // The pointer is 40 pixels past the track, yet the drag goes on because of the capture, and
    // the position stops at the maximum.
    GUI_SetMousePos(GPoint(track.Right() + 40, 10));
    slider->OnMouseMove(GPoint(1, 0), GMOD_BUTTON0);
    EXPECT_EQ(slider->GetPos(), 10);
    // Losing focus must end the drag even though no mouse-up arrives.
    slider->OnFocusLost(nullptr);
    EXPECT_FALSE(slider->HasCapture());

    // With minimum equal to maximum there is no span to divide by, and the thumb is centred on the
    // start of the track.
    slider->SetRange(4, 4);
    Layout(&pane, dc);
    EXPECT_EQ(slider->GetPart(GSliderBar::TAB)->GetBounds().Center().x, track.x);
    pane.End();
}

// Covers ranges whose span, or span times pixels, does not fit in 32 bits. The last case spans
// 4294967295, so thumb placement, clicks and steps all need wider arithmetic.
TEST_F(GScrollBarTest, WideSliderRangesKeepThumbAndPointerInStep) {
    struct Case {
        int32_t min, max;
    } cases[] = {{0, 10000000}, {-2000000000, 2000000000}, {INT32_MIN, INT32_MAX}};
    for (const Case& c : cases) {
        Pane pane(nullptr, GRect(0, 0, 400, 100));
        auto* slider = new Slider(&pane);
        slider->ModifyStyle(GS_HIDE | GS_DISABLE, GS_TAB);
        slider->SetBounds(GRect(0, 0, 300 + 2 * s, 20));
        slider->mSliderStyle = SBS_GREYBAR;
        slider->SetRange(c.min, c.max);
        slider->SetStep(INT32_MAX);
        pane.Begin();
        const int64_t span = int64_t(c.max) - c.min;
        // Three quarters of the range should sit at pixel 225 of 300. For the second case that is
        // -2000000000 + 3000000000 = 1000000000.
        slider->SetPos(int32_t(c.min + span * 3 / 4));
        Layout(&pane, dc);
        const GRect track = slider->GetTrack();
        ASSERT_EQ(track.width, 300);
        EXPECT_NEAR(slider->GetPart(GSliderBar::TAB)->GetBounds().Center().x, track.x + 225, 1) << c.max;

        GUI_SetMousePos(GPoint(track.x + 225, 10));
        EXPECT_TRUE(slider->OnMouseDown(0, 0));
        EXPECT_EQ(slider->GetPos(), int32_t(c.min + span * 225 / 300)) << c.max;
        slider->OnFocusLost(nullptr);
        // Adding a step of INT32_MAX to a position this high can pass the 32-bit limit; the result
        // must be the maximum, not a wrapped negative.
        slider->GetPart(GSliderBar::PLUS)->SendEvent(BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(slider->GetPos(), c.max);
        // The full 32-bit range needs the third press: two steps of 2147483647 cover 4294967294,
        // one short of the span.
        for (int press = 0; press < 3; ++press) slider->GetPart(GSliderBar::MINUS)->SendEvent(BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(slider->GetPos(), c.min);
        pane.End();
        // Runs the queued reports while this pass's slider still exists, before the next pass
        // builds another.
        Deliver();
    }
}

}  // namespace gscrollbar_test
