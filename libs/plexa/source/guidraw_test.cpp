/*
 * Checks how a tree of GUI objects is laid out, clipped and drawn, by letting it draw into a
 * recording context and comparing what was logged. Panel logs its name and view rectangle when
 * drawn, and Draws() boils that log down to the names in drawing order and empties it. Layout
 * cases call OnLayout or DoLayout and compare mBounds; drawing cases call Render and then read the
 * clip and extent rectangles it left on the objects. The expected numbers rest on a view of 640 by
 * 480.
 */
#include <string>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/gdcrecord.h"
#include "libs/plexa/source/guitest.h"

namespace guidraw_test {

// Draws its name into the recording context, so the trace shows the drawing order.
class Panel : public GUI {
public:
    GUI_DECLARE_CLASS(Panel, GUI)
    Panel(GUI* parent, const char* name, const GRect& bounds, uint32_t style = 0, uint32_t layout = 0)
        : GUI(nullptr) {
        SetName(GUIStr(name));
        mBounds = bounds;
        mStyle = style;
        mLayout = layout;
        SetParent(parent);
    }
    void OnDraw(GDC* dc) override {
        static_cast<GDCRecorder*>(dc)->Log(std::string("draw ") + GetName().GetAnsi() + " " +
                                           GDCRecorder::Rect(dc->GetViewRect()));
    }
};

class GuiDrawTest : public GuiDCTest {
public:
    // An entry reads like "draw p 305,35,40,40": the space after the name is at 6, so substr(5, 1)
    // gives "p". Names are joined without a separator, which is why the tests use one letter each.
    std::string Draws() {
        std::string s;
        for (const std::string& c : dc->calls)
            if (c.compare(0, 5, "draw ") == 0) s += c.substr(5, c.find(' ', 5) - 5);
        dc->calls.clear();
        return s;
    }
};

TEST_F(GuiDrawTest, RenderNeedsARootAndACurrentContext) {
    EXPECT_EQ(GUI_Render(nullptr), GUI_NULL_POINTER);
    Panel root(nullptr, "r", GRect(0, 0, 10, 10));
    dc->ReleaseCurrent();
    printed.clear();
    EXPECT_EQ(GUI_Render(&root), GUI_NODRAWCONTEXT);
    const std::string line = "GUI Error: GUI_NODRAWCONTEXT at libs\\plexa\\source\\gdc Line ";
    EXPECT_EQ(printed.compare(0, line.size(), line), 0) << printed;
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;  // one line
    root.Render(nullptr, GUI_RENDER_LAYOUT);  // no context: nothing happens
    dc->MakeCurrent();
    EXPECT_EQ(GUI_Render(&root), GUI_OK);
    EXPECT_EQ(Draws(), "r");
    EXPECT_TRUE(dc->AreStacksEmpty());
}

TEST_F(GuiDrawTest, StacksStartAtTheViewAndRefuseOverAndUnderflow) {
    EXPECT_EQ(dc->GetViewRect(), GRect(0, 0, 640, 480));
    EXPECT_EQ(dc->GetClipRect(), GRect(0, 0, 640, 480));
    // x runs from 0 to 31, so the top entry tells how many pushes were kept. The 33rd, with x 99,
    // is refused without replacing the top: x stays 31, and one pop brings back 30.
    for (int i = 0; i < 32; ++i) dc->PushClip(GRect(i, 0, 10, 10));
    dc->PushClip(GRect(99, 0, 10, 10));
    EXPECT_NE(asserts.find("Assertion Failed: GDC Error: clip stack overflow"), std::string::npos) << asserts;
    EXPECT_EQ(dc->GetClipDepth(), 32u);
    EXPECT_EQ(dc->GetClipRect().x, 31);
    dc->PopClip();
    EXPECT_EQ(dc->GetClipRect().x, 30);
    dc->ResetStacks();

    printed.clear();
    // On the empty view stack this only asserts; the unsigned depth stays 0 instead of wrapping
    // round.
    dc->PopView();
    EXPECT_EQ(printed, "ASSERT: _mVSI\n");
    EXPECT_EQ(dc->GetViewDepth(), 0u);
}

TEST_F(GuiDrawTest, ClippedOutWhenNothingOfTheViewIsInsideTheClip) {
    // The first case leaves a common 50 by 50 square; in the second the view ends at x 100, just
    // where the clip begins, so the common width is 0.
    const struct {
        GRect view, clip;
        bool out;
    } cases[] = {
        {GRect(0, 0, 100, 100), GRect(50, 50, 100, 100), false},
        {GRect(0, 0, 100, 100), GRect(100, 0, 10, 10), true},  // touching edges only
        {GRect(0, 0, 100, 100), GRect(10, 10, 0, 50), true},   // zero-width clip
    };
    for (const auto& c : cases) {
        dc->PushView(c.view)->PushClip(c.clip);
        EXPECT_EQ(dc->IsClippedOut(), c.out) << GDCRecorder::Rect(c.clip);
        dc->ResetStacks();
    }
}

TEST_F(GuiDrawTest, DestroyingAContextReleasesOnlyTheCurrentOne) {
    GDCRecorder* other = new GDCRecorder;
    delete other;
    EXPECT_EQ(GUI_GetDC(), dc);
    other = new GDCRecorder;
    other->MakeCurrent();  // replaces dc
    EXPECT_EQ(GUI_GetDC(), other);
    // The current context goes away and none takes its place: dc was replaced, not stacked.
    delete other;
    EXPECT_EQ(GUI_GetDC(), nullptr);
}

TEST_F(GuiDrawTest, ColorNames) {
    GUIStr name;
    EXPECT_STREQ(GDC_GetColorName(name, CLRS_NORMAL).GetAnsi(), "CLRS_NORMAL");
    EXPECT_STREQ(GDC_GetColorName(name, CLRS_HILITE).GetAnsi(), "CLRS_HILITE");
    EXPECT_EQ(GDC_GetColorName(name, 12).GetLength(), 0);
}

// ---- layout ----

TEST_F(GuiDrawTest, LayoutFlagsOfOneObject) {
    // Where flags compete, the table fixes the winner: SIZETOVIEW beats HCENTER, and HCENTER beats
    // LEFT. An object too wide for LIMITTOPARENT lines up with the left edge: 700 in 641 gives x
    // 0, not -59, while y 395 + 10 passes 400 and is pulled back to 390.
    const struct {
        uint32_t layout;
        GRect before, after;
    } cases[] = {
        {LAYOUT_SIZETOVIEW | LAYOUT_HCENTER, GRect(5, 5, 10, 10), GRect(0, 0, 640, 480)},
        {LAYOUT_LEFT | LAYOUT_HCENTER, GRect(5, 5, 100, 10), GRect(270, 5, 100, 10)},
        {LAYOUT_HCENTER, GRect(0, 0, 100, 10), GRect(270, 0, 100, 10)},  // (641 - 100) / 2
        {LAYOUT_HCENTER, GRect(0, 0, 700, 10), GRect(-29, 0, 700, 10)},  // truncates toward zero
        {LAYOUT_RIGHT | LAYOUT_BOTTOM, GRect(0, 0, 41, 10), GRect(600, 390, 41, 10)},
        {LAYOUT_OUTER_LEFT | LAYOUT_OUTER_BOTTOM, GRect(0, 0, 41, 10), GRect(-41, 400, 41, 10)},
        {LAYOUT_SIZETOW | LAYOUT_SIZETOH, GRect(3, 4, 1, 1), GRect(3, 4, 641, 400)},
        {LAYOUT_SIZETOPARENT, GRect(3, 4, 1, 1), GRect(0, 0, 641, 400)},
        {LAYOUT_LIMITTOPARENT, GRect(620, -5, 41, 10), GRect(600, 0, 41, 10)},
        {LAYOUT_LIMITTOPARENT, GRect(-5, 395, 700, 10), GRect(0, 390, 700, 10)},
    };
    // One wider than the view, so that a result shows which of the two was the reference; and odd,
    // so that centering has to round.
    Panel parent(nullptr, "p", GRect(0, 0, 641, 400));
    for (const auto& c : cases) {
        Panel child(&parent, "c", c.before);
        // The flags go in as the argument while mLayout stays 0, so OnLayout has to work from what
        // it is passed.
        child.OnLayout(c.layout);
        EXPECT_EQ(child.mBounds, c.after) << std::hex << c.layout;
    }
    Panel orphan(nullptr, "o", GRect(3, 4, 1, 1));
    orphan.OnLayout(LAYOUT_SIZETOPARENT);
    EXPECT_EQ(orphan.mBounds, GRect(3, 4, 1, 1));
    orphan.OnLayout(LAYOUT_RIGHT);  // without a parent the view is the reference
    EXPECT_EQ(orphan.mBounds, GRect(639, 4, 1, 1));
}

TEST_F(GuiDrawTest, ShrinkToFitMovesTheObjectAndKeepsTheChildrenOnScreen) {
    Panel box(nullptr, "b", GRect(100, 100, 500, 500), 0, LAYOUT_SHRINKTOFIT);
    Panel* a = new Panel(&box, "a", GRect(10, 20, 50, 10));
    Panel* b = new Panel(&box, "b", GRect(60, 60, 50, 10));
    Panel* last = new Panel(&box, "l", GRect(0, 0, 900, 900), 0, LAYOUT_LAST);
    Panel* over = new Panel(&box, "o", GRect(0, 0, 900, 900), GS_OVERLAP);
    Panel* hidden = new Panel(&box, "h", GRect(0, 0, 900, 900), GS_HIDE);
    box.DoLayout(dc);
    // a and b together span x 10 to 110 and y 20 to 70, so the box becomes 100 by 50. It moves by
    // the 10 and 20 that were empty at the top left, and its children move back by as much, which
    // leaves them where they were on the screen.
    EXPECT_EQ(box.mBounds, GRect(110, 120, 100, 50));
    EXPECT_EQ(a->mBounds, GRect(0, 0, 50, 10));
    EXPECT_EQ(b->mBounds, GRect(50, 40, 50, 10));
    EXPECT_EQ(last->mBounds, GRect(-10, -20, 900, 900));  // moved too, not counted
    EXPECT_EQ(over->mBounds.x, -10);
    EXPECT_EQ(hidden->mBounds.x, -10);

    Panel empty(nullptr, "e", GRect(1, 2, 3, 4), 0, LAYOUT_SHRINKTOFIT);
    new Panel(&empty, "x", GRect(0, 0, 900, 900), GS_NOCLIP);
    empty.DoLayout(dc);
    EXPECT_EQ(empty.mBounds, GRect(1, 2, 3, 4));
}

// Records the order in which objects are laid out.
class LayoutTrace : public Panel {
public:
    using Panel::Panel;
    // Shared by every LayoutTrace, so it must be cleared before a pass is traced.
    static inline std::string order;
    void OnLayout(uint32_t flags) override {
        order += GetName().GetAnsi();
        GUI::OnLayout(flags);
    }
};

TEST_F(GuiDrawTest, LayoutPassSizesFirstPlacesAfterChildrenAndRunsLastChildrenLast) {
    LayoutTrace root(nullptr, "R", GRect(0, 0, 200, 100), 0, LAYOUT_SIZETOVIEW);
    LayoutTrace* box = new LayoutTrace(&root, "B", GRect(0, 0, 50, 50), 0, LAYOUT_SIZETOW | LAYOUT_BOTTOM);
    new LayoutTrace(box, "x", GRect(0, 0, 10, 10), 0, LAYOUT_RIGHT);
    LayoutTrace* late = new LayoutTrace(box, "L", GRect(0, 0, 10, 10), 0, LAYOUT_LAST | LAYOUT_SIZETOPARENT);
    new LayoutTrace(box, "y", GRect(0, 0, 10, 10), 0, LAYOUT_RIGHT);
    new LayoutTrace(box, "h", GRect(0, 0, 10, 10), GS_HIDE, LAYOUT_RIGHT);
    LayoutTrace* kept = new LayoutTrace(box, "k", GRect(0, 0, 10, 10), GS_HIDE, LAYOUT_RIGHT | LAYOUT_HIDDEN);
    LayoutTrace::order.clear();
    root.DoLayout(dc);
    // Children from last to first; the hidden one is skipped; B places itself (second B) before L.
    EXPECT_EQ(LayoutTrace::order, "RBkyxBL");
    // R takes the view's size first, so B becomes 640 wide, not 200, and sits at 480 - 50 = 430.
    // Its children need that width: k lands at 640 - 10 = 630.
    EXPECT_EQ(box->mBounds, GRect(0, 430, 640, 50));
    EXPECT_EQ(late->mBounds, GRect(0, 0, 640, 50));
    EXPECT_EQ(kept->mBounds.x, 630);
}

// ---- drawing ----

TEST_F(GuiDrawTest, BackgroundChildrenFirstThenTheObjectThenTheRestBackToFront) {
    Panel root(nullptr, "R", GRect(10, 10, 300, 200));
    new Panel(&root, "a", GRect(0, 0, 10, 10));
    Panel* b = new Panel(&root, "b", GRect(0, 0, 10, 10));
    new Panel(&root, "g", GRect(0, 0, 10, 10), GS_BACKGROUND);
    // Hidden and background at once, to show that the background pass skips hidden children as
    // well.
    new Panel(&root, "h", GRect(0, 0, 10, 10), GS_HIDE | GS_BACKGROUND);
    b->BringToTop();
    root.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(Draws(), "gRab");  // b was brought to the front, so it is drawn last
    root.Paint(dc, GUI_RENDER_NOCHILDREN);
    EXPECT_EQ(Draws(), "R");
    EXPECT_TRUE(dc->AreStacksEmpty());
}

TEST_F(GuiDrawTest, ClipScreenAndExtentRectangles) {
    Panel root(nullptr, "R", GRect(10, 10, 300, 200));
    // Scrolling is added to a child's place: p lies at 10 + 5 + 290 = 305 and 10 + 5 + 20 = 35.
    // The root ends at x 310, which leaves 5 columns of p.
    root.SetScrollPos(GPoint(5, 5));
    Panel* plain = new Panel(&root, "p", GRect(290, 20, 40, 40));
    Panel* noScroll = new Panel(&root, "n", GRect(0, 0, 20, 20), GS_NOSCROLL);
    Panel* overlap = new Panel(&root, "o", GRect(290, 20, 40, 40), GS_OVERLAP);
    Panel* absolute = new Panel(&root, "a", GRect(600, 470, 100, 100), GS_ABSOLUTE);
    // Sticks out of p to the left, at 305 - 100 = 205. p's clip ends at 310, so p's extent grows
    // to 105 wide.
    Panel* inner = new Panel(plain, "i", GRect(-100, 0, 10, 10), GS_NOCLIP);
    Panel* modal = new Panel(&root, "m", GRect(0, 0, 1, 1), GS_MODAL);
    root.Render(dc, 0);
    EXPECT_NE(dc->Take().find("draw p 305,35,40,40"), std::string::npos);
    EXPECT_EQ(plain->mClipRect, GRect(305, 35, 5, 40));  // clipped by the root's right edge
    EXPECT_EQ(noScroll->mClipRect, GRect(10, 10, 20, 20));
    EXPECT_EQ(overlap->mClipRect, GRect(305, 35, 40, 40));  // clipped only by the root's clip
    EXPECT_EQ(absolute->mClipRect, GRect(600, 470, 40, 10));
    EXPECT_EQ(inner->mClipRect, GRect(205, 35, 10, 10));  // only the view clips it
    EXPECT_EQ(modal->mExtentRect, GRect(0, 0, 640, 480));
    // The parent's extent covers what its children drew.
    EXPECT_EQ(plain->mExtentRect, GRect(205, 35, 105, 40));
    EXPECT_EQ(root.mExtentRect, GRect(0, 0, 640, 480));
}

TEST_F(GuiDrawTest, DontClipChildrenHandsTheCurrentClipDown) {
    Panel root(nullptr, "R", GRect(0, 0, 100, 100), GS_DONTCLIPCHILDREN);
    Panel* child = new Panel(&root, "c", GRect(90, 0, 40, 10));
    new Panel(&root, "z", GRect(500, 400, 0, 10));  // draws nothing, so widens nothing
    root.Render(dc, 0);
    EXPECT_EQ(child->mClipRect, GRect(90, 0, 40, 10));
    EXPECT_EQ(root.mExtentRect, GRect(0, 0, 130, 100));
}

TEST_F(GuiDrawTest, HiddenObjectKeepsLastFramesRectanglesButIsStillLaidOut) {
    Panel root(nullptr, "R", GRect(0, 0, 100, 100));
    Panel* child = new Panel(&root, "c", GRect(0, 0, 10, 10), 0, LAYOUT_RIGHT | LAYOUT_HIDDEN);
    root.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(child->mClipRect, GRect(90, 0, 10, 10));
    child->Show(false);
    // The narrower root moves the child's layout to 50 - 10 = 40, while its clip and extent stay
    // at 90 because no drawing refreshed them.
    root.mBounds.width = 50;
    dc->calls.clear();
    root.Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(Draws(), "R");
    EXPECT_EQ(child->mBounds.x, 40);
    EXPECT_EQ(child->mClipRect, GRect(90, 0, 10, 10));
    EXPECT_EQ(child->mExtentRect, GRect(90, 0, 10, 10));
}

TEST_F(GuiDrawTest, ClippedOutObjectIsNotDrawnButItsChildrenAre) {
    Panel root(nullptr, "R", GRect(0, 0, 100, 100));
    Panel* empty = new Panel(&root, "e", GRect(10, 10, 0, 10));
    // A zero-width parent would clip its children away as well; GS_NOCLIP lets this one be drawn.
    new Panel(empty, "c", GRect(0, 0, 10, 10), GS_NOCLIP);
    root.Render(dc, 0);
    EXPECT_EQ(Draws(), "Rc");
}

TEST_F(GuiDrawTest, HiddenObjectsAreNeverHitAndTheCursorGoesToTheContext) {
    // Reaches far past the view on every side, so the pointer's place in the view cannot be the
    // reason for a miss.
    Panel root(nullptr, "R", GRect(-10000, -10000, 20000, 20000), GS_NOCLIP);
    root.Render(dc, 0);
    root.Show(false);
    EXPECT_FALSE(root.HitTest());
    EXPECT_FALSE(root.OnSetCursor(dc));
    // OnSetCursor does not look at visibility. The call above failed because no cursor was set;
    // with one it succeeds though the root is still hidden.
    root.SetCursor(GUI_CURSOR_GRIP);
    EXPECT_TRUE(root.OnSetCursor(dc));
    EXPECT_EQ(dc->cursor, uint32_t(GUI_CURSOR_GRIP));
}

}  // namespace guidraw_test
