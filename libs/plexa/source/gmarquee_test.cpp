/*
 * Drives GMarquee and GFrame through their mouse, key, cursor and draw handlers and checks
 * rectangles, zones, posted events and recorded draw calls. Handlers are called directly, and the
 * pointer position is global state set with GUI_SetMousePos, so it must be placed before the
 * handler that reads it. The fixture runs one layout render before a test starts, and later steps
 * within a test build on the rectangle left by earlier ones. Posted empties the queue, so each
 * check sees just the events since the previous one.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/source/guitest.h"

namespace gmarquee_test {

// A parent that keeps the frame's reports.
class Resized : public GWidget {
public:
    Resized() {}
    std::vector<int> changes;

protected:
    // Both parameters go into one flat list, so a single resize report of -50, 0 appears as {-50,
    // 0}. The event is still forwarded, which keeps the base widget's own handling.
    int EventProc(int id, int p1, int p2) override {
        if (id == WEVENT_FRAMERESIZE) {
            changes.push_back(p1);
            changes.push_back(p2);
        }
        return GWidget::EventProc(id, p1, p2);
    }
};

class GMarqueeTest : public GuiDCTest {
public:
    GUI* root = nullptr;
    GMarquee* marquee = nullptr;
    int32_t m = 0;

    void SetUp() override {
        GuiDCTest::SetUp();
        m = GUI_PerMilleOfViewWidth(5);
        root = new GUI;
        root->mBounds = GRect(0, 0, 640, 480);
        marquee = new GMarquee(root);
        marquee->mBounds = GRect(0, 0, 400, 300);
        marquee->SetRect(GRect(100, 100, 50, 40));
        // The tree has to be begun before this render; its layout pass comes before any pointer
        // test in the tests.
        root->Begin();
        root->Render(dc, GUI_RENDER_LAYOUT);
    }
    void TearDown() override {
        // The pointer outlives the fixture, so it goes back to the origin to keep one test's
        // position out of the next.
        GUI_SetMousePos(GPoint(0, 0));
        root->End();
        delete root;
        GuiDCTest::TearDown();
    }
    // The marquee's posted events, taken from the queue.
    std::vector<int> Posted() {
        // The last argument takes events off the queue. Ids outside the three of interest are
        // dropped, so they cannot be found by a later call.
        std::vector<int> ids;
        int id, p1, p2;
        while (marquee->PeekEvent(&id, &p1, &p2, 0, 0x7FFFFFFF, true))
            if (id == MQEVENT_MOVED || id == MQEVENT_SIZED || id == WEVENT_ACCEPT) ids.push_back(id);
        return ids;
    }
    void Press(const GPoint& p) {
        // OnMouseDown gets zeros here, so the position can reach the marquee only through the
        // global pointer.
        GUI_SetMousePos(p);
        marquee->OnMouseDown(0, 0);
    }
};

TEST_F(GMarqueeTest, PressesAwayFromTheBandMoveOrStartIt) {
    marquee->mMQStyle = MQS_MOVE;
    Press(GPoint(300, 200));
    EXPECT_EQ(marquee->GetRect(), GRect(300, 200, 50, 40));  // first corner at the pointer, same size
    EXPECT_EQ(marquee->GetZone(), MQZ_INSIDE);
    EXPECT_TRUE(marquee->HasCapture());
    // The pointer stays at 300,200 while the delta is 5,-5, so a move follows the delta: 300+5 and
    // 200-5 give 305,195.
    marquee->OnMouseMove(GPoint(5, -5), GMOD_BUTTON0);
    EXPECT_EQ(marquee->GetRect(), GRect(305, 195, 50, 40));
    marquee->OnMouseUp(0, 0);
    EXPECT_FALSE(marquee->HasCapture());
    EXPECT_EQ(Posted(), (std::vector<int>{MQEVENT_MOVED, MQEVENT_MOVED, WEVENT_ACCEPT}));

    // Both gestures: a new band at the pointer, held by its far corner.
    marquee->mMQStyle = MQS_MOVE | MQS_SIZE;
    Press(GPoint(50, 50));
    EXPECT_EQ(marquee->GetRect(), GRect(50, 50, 0, 0));
    EXPECT_EQ(marquee->GetZone(), MQZ_X2 | MQZ_Y2);
    GUI_SetMousePos(GPoint(80, 70));
    marquee->OnMouseMove(GPoint(30, 20), GMOD_BUTTON0);
    EXPECT_EQ(marquee->GetRect(), GRect(50, 50, 30, 20));
    // Past the opposite corner the sides swap; the zone follows the same point.
    GUI_SetMousePos(GPoint(20, 30));
    // The corner at 50,50 stays fixed. With the pointer at 20,30 the band runs from 20 to 50 and
    // from 30 to 50, which is 30 wide and 20 high.
    marquee->OnMouseMove(GPoint(-60, -40), GMOD_BUTTON0);
    EXPECT_EQ(marquee->GetRect(), GRect(20, 30, 30, 20));
    EXPECT_EQ(marquee->GetZone(), MQZ_X2 | MQZ_Y2);
    marquee->OnMouseUp(0, 0);
    EXPECT_EQ(Posted(), (std::vector<int>{MQEVENT_MOVED, MQEVENT_SIZED, MQEVENT_SIZED, MQEVENT_SIZED, WEVENT_ACCEPT}));

    // A press outside the marquee's own area starts nothing.
    marquee->mMQStyle = MQS_SIZE;
    Press(GPoint(500, 400));
    EXPECT_EQ(marquee->GetRect(), GRect(20, 30, 30, 20));
    marquee->OnMouseUp(0, 0);
}

TEST_F(GMarqueeTest, ZonesCursorsAndKeys) {
    // The band covers 100 to 150 across and 100 to 140 down, so 150,120 is on its right edge,
    // 125,140 on its bottom edge and 125,120 well inside.
    struct Case {
        uint32_t style;
        GPoint at;
        int32_t zone;
        uint32_t cursor;  // 0: none given
    } cases[] = {
        {MQS_MOVE | MQS_SIZE, {125, 120}, MQZ_INSIDE, 7},
        {MQS_MOVE | MQS_SIZE, {150, 120}, MQZ_X2, 11},
        {MQS_MOVE | MQS_SIZE, {125, 140}, MQZ_Y2, 12},
        {MQS_MOVE | MQS_SIZE, {100, 100}, MQZ_X1 | MQZ_Y1, 10},
        {MQS_MOVE | MQS_SIZE, {150, 100}, MQZ_X2 | MQZ_Y1, 9},
        {MQS_MOVE | MQS_SIZE, {300, 300}, 0, 0},
        {MQS_MOVE, {150, 120}, MQZ_INSIDE, 7},  // without sizing the edge moves it
        {MQS_SIZE, {125, 120}, 0, 0},
        {0, {125, 120}, 0, 0},
    };
    for (const Case& c : cases) {
        marquee->mMQStyle = c.style;
        GUI_SetMousePos(c.at);
        // The idle handler works out the zone from the pointer; OnSetCursor then picks the cursor
        // for that zone, so the order matters.
        marquee->OnMouseIdle(0, 0);
        EXPECT_EQ(marquee->GetZone(), c.zone) << c.at.x << "," << c.at.y;
        // Cleared so that a cursor left by the previous case cannot pass for this one. Cases
        // expecting 0 check that OnSetCursor leaves it alone.
        dc->cursor = 0;
        marquee->OnSetCursor(dc);
        EXPECT_EQ(dc->cursor, c.cursor) << c.at.x << "," << c.at.y;
    }

    // Inside: arrows nudge it and the key-up ends the gesture.
    marquee->mMQStyle = MQS_MOVE | MQS_SIZE;
    GUI_SetMousePos(GPoint(125, 120));
    marquee->OnMouseIdle(0, 0);
    EXPECT_TRUE(marquee->OnKeyDown(205, 0));
    EXPECT_TRUE(marquee->OnKeyDown(200, 0));
    EXPECT_TRUE(marquee->OnKeyUp(200, 0));
    // Each key shifts the band by one pixel, from 100,100 to 101,99, and posts its own MOVED;
    // ACCEPT comes once, with the key-up.
    EXPECT_EQ(marquee->GetRect(), GRect(101, 99, 50, 40));
    EXPECT_EQ(Posted(), (std::vector<int>{MQEVENT_MOVED, MQEVENT_MOVED, WEVENT_ACCEPT}));
    // On an edge they are swallowed.
    GUI_SetMousePos(GPoint(151, 120));
    marquee->OnMouseIdle(0, 0);
    EXPECT_TRUE(marquee->OnKeyDown(203, 0));
    EXPECT_EQ(marquee->GetRect(), GRect(101, 99, 50, 40));
    // Without gestures they are not the marquee's.
    marquee->mMQStyle = 0;
    marquee->OnKeyDown(203, 0);
    EXPECT_EQ(marquee->GetRect(), GRect(101, 99, 50, 40));
    EXPECT_TRUE(Posted().empty());
}

TEST_F(GMarqueeTest, DrawsItsEdgesOrTheDisabledRectangle) {
    GUI_SetMousePos(GPoint(150, 120));
    // Puts the right edge in the active zone, which is why that line alone is expected in a
    // different colour.
    marquee->OnMouseIdle(0, 0);
    dc->calls.clear();
    marquee->OnDraw(dc);
    EXPECT_EQ(dc->Take(),
              "DrawLine 100,100 150,100 ff00ff00 ff00ff00 | DrawLine 150,100 150,140 ff00ff3f ff00ff3f | "
              "DrawLine 150,140 100,140 ff00ff00 ff00ff00 | DrawLine 100,140 100,100 ff00ff00 ff00ff00");
    marquee->Enable(false);
    marquee->OnDraw(dc);
    EXPECT_EQ(dc->Take(), "DrawRect 100,100,50,40 7f007f00 0");
}

TEST_F(GMarqueeTest, FrameResizesItsParentWithinLimits) {
    Resized* parent = new Resized;
    parent->SetParent(root);
    parent->mBounds = GRect(100, 100, 200, 100);
    auto* frame = new GFrame(parent);
    frame->mFrameStyle = FS_GREYFRAME | FS_RESIZE;
    frame->mMinWidth = 50;
    // The parent joined the root after the root had begun, so it gets its own Begin here and a
    // matching End below.
    parent->Begin();
    root->Render(dc, GUI_RENDER_LAYOUT);
    const GRect tl = frame->GetPiece(GFrame::TL)->GetBounds(), t = frame->GetPiece(GFrame::T)->GetBounds();
    EXPECT_EQ(tl.width, 6);
    EXPECT_EQ(t.x, tl.Right());  // the top edge stretches between the corners
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(frame->GetPiece(GFrame::BR)->GetBounds().width, 6);

    // The drags run in sequence, each starting from the bounds the previous one left. In the
    // second, the right side stays at 300 and the minimum width of 50 stops the left side at 250,
    // so the width goes from 150 to 50 and dx is -100.
    struct Drag {
        GPoint grab, to;
        uint32_t zone;
        GRect bounds;
        int dx, dy;
    } drags[] = {
        {{97, 150}, {150, 150}, FS_RESIZEL, {150, 100, 150, 100}, -50, 0},  // shrinking: negative
        {{147, 150}, {290, 150}, FS_RESIZEL, {250, 100, 50, 100}, -100, 0}, // not below 50
        {{302, 150}, {200, 150}, FS_RESIZER, {250, 100, 50, 100}, 0, 0},    // from the other side
        {{302, 150}, {900, 150}, FS_RESIZER, {250, 100, 650, 100}, 600, 0}, // no upper limit
        {{275, 97}, {275, 50}, FS_RESIZET, {250, 50, 650, 150}, 0, 50},     // the bottom stays
        {{97 + 150, 97 - 50}, {200, 20}, FS_RESIZEL | FS_RESIZET, {200, 20, 700, 180}, 50, 30},
    };
    for (const Drag& d : drags) {
        parent->changes.clear();
        GUI_SetMousePos(d.grab);
        // Lays the frame out again around the parent's new bounds, so that the next grab point
        // meets the moved edge.
        root->Render(dc, GUI_RENDER_LAYOUT);
        frame->OnSetCursor(dc);
        EXPECT_EQ(frame->GetZone(), d.zone) << d.grab.x << "," << d.grab.y;
        frame->OnMouseDown(0, 0);
        GUI_SetMousePos(d.to);
        frame->OnSetCursor(dc);  // the drag keeps its zone wherever the pointer goes
        EXPECT_EQ(frame->GetZone(), d.zone);
        // A zero delta shows that resizing follows the pointer: the first drag puts the left side
        // at 150 exactly, though the pointer travelled 53 from its grab point.
        frame->OnMouseMove(GPoint(0, 0), GMOD_BUTTON0);
        frame->OnMouseUp(0, 0);
        EXPECT_EQ(parent->GetBounds(), d.bounds) << d.grab.x << "," << d.grab.y;
        // A drag that changes no size, like the third one at minimum width, must send no report at
        // all.
        const std::vector<int> sent = d.dx || d.dy ? std::vector<int>{d.dx, d.dy} : std::vector<int>{};
        EXPECT_EQ(parent->changes, sent) << d.grab.x << "," << d.grab.y;
    }
    // The frame takes the pointer only outside its parent.
    GUI_SetMousePos(GPoint(300, 100));
    EXPECT_FALSE(frame->HitTest());
    parent->End();
}

}  // namespace gmarquee_test
