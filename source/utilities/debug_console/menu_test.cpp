/*
 * Checks the menu's focus, key handling, layout and drawing through rows that record what happens
 * to them. TestItem writes focus callbacks to one shared list and keeps the rectangles it was
 * drawn in for itself. Failed asserts are read from gAssertExpression, which a test clears before
 * the step it watches. The drawing tests catch quads with a hook and do without a font, so sizes,
 * positions and colours can be compared with exact numbers.
 */
#include "source/utilities/debug_console/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/render_util/renderobject.h"

namespace menu_test {

// A row of one text, or a label (never focused), of a fixed height; it notes its callbacks.
class TestItem : public cMenuItem {
public:
    TestItem(const char* text, bool focusable = true, float height = 20.0f)
        : m_text(text), m_focusable(focusable), m_height(height) {}
    // Asks the base class too, so a focusable row still drops out when it is hidden or disabled.
    bool canHaveFocus() override { return m_focusable && cMenuItem::canHaveFocus(); }
    MenuRect getSize() override {
        MenuRect r = measure(m_text, nullptr, nullptr);
        // The fixed height keeps vertical positions independent of any font; the width stays the
        // measured one.
        r.h = m_height;
        return r;
    }
    void draw(const MenuRect& rect) override {
        // One entry for each draw: an empty list means the menu left the row out, and back() is
        // its latest place.
        drawn.push_back(rect);
        drawRow(rect, m_text, nullptr, nullptr);
    }
    void onFocus(int reason) override { calls.push_back(std::string("focus ") + m_text + " " + std::to_string(reason)); }
    void onUnfocus(int reason) override {
        calls.push_back(std::string("unfocus ") + m_text + " " + std::to_string(reason));
    }

    // Shared by all rows, so the order of calls between two rows can be checked. It outlives a
    // test, so clear it before the step under test.
    static std::vector<std::string> calls;
    std::vector<MenuRect> drawn;

private:
    const char* m_text;
    bool m_focusable;
    float m_height;
};
std::vector<std::string> TestItem::calls;

// A std::string cannot be built from a null pointer, so no failed assert reads as an empty string.
std::string LastAssert() { return gAssertExpression ? gAssertExpression : ""; }

// Fills places 0 to 3, with a row at 1 that refuses the focus. The menu keeps plain pointers, so
// this object must live as long as the menu uses them.
struct Rows {
    TestItem a{"a"}, label{"label", false}, b{"b"}, c{"c"};
    void InsertAll(Menu& m) {
        m.insert(&a, -1);
        m.insert(&label, -1);
        m.insert(&b, -1);
        m.insert(&c, -1);
    }
};

TEST(DebugMenu, FocusWrapsAndSkipsRowsThatCannotHaveIt) {
    Menu m;
    Rows r;
    r.InsertAll(m);
    // With four rows, -1 is index 3, so the next step has to wrap.
    m.setFocus(-1);
    EXPECT_EQ(m.getFocusItem(), &r.c);
    TestItem::calls.clear();
    m.focusNext();
    EXPECT_EQ(m.getFocusIndex(), 0);
    // The 0 is MENU_FOCUS_NEXT, and the row that loses the focus is told first.
    EXPECT_EQ(TestItem::calls, (std::vector<std::string>{"unfocus c 0", "focus a 0"}));
    m.focusNext();  // past the label
    EXPECT_EQ(m.getFocusItem(), &r.b);
    m.focusPrev();
    EXPECT_EQ(m.getFocusItem(), &r.a);
    r.b.setDisabled(true);
    // From a, the label at 1 and the disabled b at 2 both refuse, so c at 3 takes it.
    m.focusNext();
    EXPECT_EQ(m.getFocusItem(), &r.c);
}

TEST(DebugMenu, OneFocusableRowKeepsTheFocusWithoutCallbacks) {
    Menu m;
    TestItem only("only"), label("label", false);
    m.insert(&only, -1);
    m.insert(&label, -1);
    TestItem::calls.clear();
    // The step tries the label at 1, comes back to 0 and returns before any callback.
    m.focusNext();
    m.focusPrev();
    EXPECT_EQ(m.getFocusItem(), &only);
    EXPECT_TRUE(TestItem::calls.empty());
}

TEST(DebugMenu, InsertAndRemoveKeepTheFocusSensible) {
    MenuSys sys;
    Menu m;
    TestItem a("a"), b("b"), c("c"), front("front");
    m.insert(&a, -1);
    m.insert(&b, -1);
    m.insert(&c, -1);
    m.setFocus(1);
    m.insert(&front, 0);  // inactive: the index stays
    EXPECT_EQ(m.getFocusItem(), &a);
    m.remove(0);  // before the focus: it follows its row
    EXPECT_EQ(m.getFocusItem(), &a);
    m.setFocus(1);
    sys.Open(&m);  // active: the same row stays focused
    m.insert(&front, 0);
    EXPECT_EQ(m.getFocusItem(), &b);
    m.remove(0);
    EXPECT_EQ(m.getFocusItem(), &b);
    sys.Close();

    // Removing the focused row focuses the one moving in, past rows that cannot take it, or
    // the new last.
    TestItem label("label", false);
    m.insert(&label, 2);  // a, b, label, c
    m.setFocus(1);
    // The label moves into place 1 and refuses, so the focus goes on to c at 2.
    m.remove(1);
    EXPECT_EQ(m.getFocusItem(), &c);
    // The index drops from 2 to 1, the label, and remove leaves it there. getFocusItem then
    // validates it and wraps round to a.
    m.remove(m.GetNumItems() - 1);
    EXPECT_EQ(m.getFocusItem(), &a);

    Menu one;
    TestItem alone("alone");
    one.insert(&alone, -1);
    gAssertExpression = nullptr;
    // The list is empty afterwards, so remove has to skip validateFocus, which would assert.
    one.remove(0);
    EXPECT_EQ(one.GetNumItems(), 0);
    EXPECT_EQ(gAssertExpression, nullptr);
}

TEST(DebugMenu, FullMenuRefusesTheSixtyFifthRow) {
    Menu m;
    std::vector<TestItem> items(65, TestItem("x"));
    for (int i = 0; i < 64; ++i) m.insert(&items[i], -1);
    gAssertExpression = nullptr;
    // Position 0 is valid, so only the full list can refuse the row. GetItem(0) then shows that
    // nothing was shifted.
    m.insert(&items[64], 0);
    EXPECT_EQ(LastAssert(), "NumItems < arraysize( Items )");
    EXPECT_EQ(m.GetNumItems(), 64);
    EXPECT_EQ(m.GetItem(0), &items[0]);
}

TEST(DebugMenu, MenuWithoutFocusableRowAssertsAndGoesOn) {
    Menu m;
    TestItem label("label", false);
    m.insert(&label, -1);
    gAssertExpression = nullptr;
    // The search comes straight back to the only row, asserts and leaves the index at 0.
    EXPECT_EQ(m.getFocusIndex(), 0);
    EXPECT_EQ(LastAssert(), "Items[ FocusItem ]->canHaveFocus()");
}

TEST(DebugMenu, KeysCloseMenusAndMoveTheFocus) {
    MenuSys sys;
    Menu root, sub;
    Rows r1, r2;
    r1.InsertAll(root);
    r2.InsertAll(sub);
    // Puts the focus on b, to show later that root keeps it while sub is on top.
    root.setFocus(2);
    sys.Open(&root);
    EXPECT_TRUE(sys.IsOpen());
    sys.Open(&sub);
    sys.KeyDown(208);  // Down, past the label
    EXPECT_EQ(sub.getFocusItem(), &r2.b);
    EXPECT_EQ(sys.GetKeys(), 0u);
    sys.KeyDown(15);  // Tab: back one level, on the row left
    EXPECT_EQ(sys.GetTop(), &root);
    EXPECT_EQ(root.getFocusItem(), &r1.b);
    sys.Open(&sub);
    sys.KeyDown(1);  // Escape: everything, hidden
    EXPECT_EQ(sys.GetDepth(), 0);
    EXPECT_FALSE(sys.IsOpen());
    EXPECT_FALSE(sys.IsShown());
    // Null here shows that closing everything deactivated root as well.
    EXPECT_EQ(root.getMenuSys(), nullptr);

    // A disabled row passes the keys too.
    r1.b.setDisabled(true);
    // Activating moves the focus from the disabled b to c. Up then passes b and the label and ends
    // on a.
    sys.Open(&root);
    sys.KeyDown(200);  // Up
    EXPECT_EQ(root.getFocusItem(), &r1.a);
    sys.KeyDown(1);
}

TEST(DebugMenu, ModifiersAndTheStackLimit) {
    MenuSys sys;
    sys.KeyDown(42);
    sys.KeyDown(207);
    EXPECT_TRUE(sys.IsModifierLeft());
    EXPECT_TRUE(sys.IsModifierRight());
    // Codes 42 and 199 act on the same left modifier: releasing one clears what the other set. The
    // right one, set by 207, stays.
    sys.KeyUp(199);
    EXPECT_FALSE(sys.IsModifierLeft());
    EXPECT_TRUE(sys.IsModifierRight());

    std::vector<Menu> menus(17);
    TestItem row("row");
    // Activating an empty menu asserts, so each one needs a row. They can share it here, though
    // its menu pointer ends at the last menu.
    for (Menu& m : menus) m.insert(&row, -1);
    for (int i = 0; i < 16; ++i) sys.Open(&menus[i]);
    gAssertExpression = nullptr;
    // The seventeenth menu is refused, and the sixteenth stays on top.
    sys.Open(&menus[16]);
    EXPECT_EQ(LastAssert(), "MenuDepth < arraysize( MenuStack )");
    EXPECT_EQ(sys.GetDepth(), 16);
    EXPECT_EQ(sys.GetTop(), &menus[15]);
    while (sys.GetDepth() > 0) sys.Close();
    gAssertExpression = nullptr;
    sys.Close();
    EXPECT_EQ(LastAssert(), "MenuDepth");
}

// ---- layout and drawing ----------------------------------------------------------------------

struct Quad {
    RenderObjectVertex v[4];
    bool textured, alpha;
};

class DebugMenuDrawTest : public testing::Test {
protected:
    void SetUp() override {
        // The hook holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes away.
        RenderObject_SetQuadHook([this](const RenderObjectVertex c[4], bool textured, bool alpha) {
            Quad q;
            for (int i = 0; i < 4; ++i) q.v[i] = c[i];
            q.textured = textured;
            q.alpha = alpha;
            quads.push_back(q);
        });
        // No font: creating one needs the graphics device; texts then measure 0 x 0.
        sys.Font = nullptr;
        // The layout space on a view of its own size, whatever an earlier test left.
        savedView = GUI_GetViewRect();
        savedScreen = GUI_GetScreenRect();
        GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));
    }
    void TearDown() override {
        RenderObject_SetQuadHook(nullptr);
        // The view mapping outlives the test, so what SetUp found is put back.
        GUI_SetViewMapping(savedView, savedScreen);
    }
    GRect savedView, savedScreen;
    MenuSys sys;
    std::vector<Quad> quads;
};

TEST_F(DebugMenuDrawTest, RowsMeasureTheirTexts) {
    Menu m;
    TestItem row("row");
    m.insert(&row, -1);
    sys.Open(&m);
    const MenuRect empty = row.measure(nullptr, nullptr, nullptr);
    // Only the two insets of 16; the height is the two pads of 6.
    EXPECT_EQ(empty.w, 32.0f);
    EXPECT_EQ(empty.h, 12.0f);
    // Each text adds a gap, at most two.
    EXPECT_EQ(row.measure("a", nullptr, nullptr).w, 48.0f);
    // 32 for the insets and 2 x 16 for the gaps; the third text adds none.
    EXPECT_EQ(row.measure("a", "b", "c").w, 64.0f);
    sys.Close();
}

TEST_F(DebugMenuDrawTest, FittingMenuIsCentredFromItsFirstRow) {
    Menu m;
    TestItem a("a"), b("b");
    m.insert(&a, -1);
    m.insert(&b, -1);
    sys.Open(&m);
    m.draw();
    ASSERT_EQ(a.drawn.size(), 1u);
    // Two rows of 20 leave 440, half of it above: a starts at 220 and b at 240.
    EXPECT_EQ(a.drawn[0].y, (480.0f - 40.0f) / 2.0f);
    EXPECT_EQ(a.drawn[0].x, (640.0f - a.drawn[0].w) / 2.0f);
    EXPECT_EQ(b.drawn[0].y, a.drawn[0].y + 20.0f);
    EXPECT_EQ(m.GetFirstItem(), 0);
    sys.Close();
}

TEST_F(DebugMenuDrawTest, RowsAreLaidOutInTheViewsRealSize) {
    // Rows are measured in the view's pixels, so they are placed in them: a 700-pixel row on an
    // 800 by 600 view starts inside it, centred.
    class WideItem : public TestItem {
    public:
        WideItem() : TestItem("wide") {}
        MenuRect getSize() override { return {0.0f, 0.0f, 700.0f, 20.0f}; }
    } wide;
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 800, 600));
    EXPECT_EQ(sys.GetScreenWidth(), 800);
    EXPECT_EQ(sys.GetScreenHeight(), 600);
    Menu m;
    m.insert(&wide, -1);
    sys.Open(&m);
    m.draw();
    ASSERT_EQ(wide.drawn.size(), 1u);
    // (800 - 700) / 2; a layout 640 wide would start the row at -30. The height works alike: (600
    // - 20) / 2 = 290.
    EXPECT_EQ(wide.drawn[0].x, 50.0f);
    EXPECT_EQ(wide.drawn[0].y, 290.0f);
    sys.Close();
}

TEST_F(DebugMenuDrawTest, TallMenuScrollsWithTheFocus) {
    Menu m;
    std::vector<TestItem> rows(30, TestItem("r"));  // 600 high; 370 fit between the margins
    for (TestItem& r : rows) m.insert(&r, -1);
    sys.Open(&m);
    m.draw();
    EXPECT_EQ(rows[0].drawn.at(0).y, 55.0f);
    // Row 18 would reach from 415 to 435, past the lower margin at 425, so drawing stops after row
    // 17.
    EXPECT_TRUE(rows[18].drawn.empty());
    m.setFocus(25);
    m.draw();
    // Rows 0 to 25 need 520. Dropping eight leaves 360, so row 8 comes first and row 25 is the
    // eighteenth shown, at 395.
    EXPECT_EQ(m.GetFirstItem(), 25 - 18 + 1);
    EXPECT_EQ(rows[25].drawn.back().y, 55.0f + 17 * 20.0f);
    m.setFocus(3);
    m.draw();
    // Row 3 lies above the first row shown, 8, so it becomes the first itself.
    EXPECT_EQ(m.GetFirstItem(), 3);
    EXPECT_EQ(rows[3].drawn.back().y, 55.0f);
    sys.Close();
}

TEST_F(DebugMenuDrawTest, BoxesAreNineQuadsUnlessTheBackgroundIsOff) {
    Menu m;
    TestItem row("row");
    m.insert(&row, -1);
    sys.Open(&m);
    m.draw();
    // Corners come first, then edges, and the inside last, which is why index 8 below has the box
    // colour.
    ASSERT_EQ(quads.size(), 9u);
    // 0.4 x 255 is 102, or 0x66, and 1.0 gives 0xFF.
    EXPECT_EQ(kMenuBoxFocused.Pack(), 0xFF6666FFu);
    EXPECT_EQ(kMenuBorder.Pack(), 0xFF000066u);
    EXPECT_EQ(quads[0].v[0].colour, 0xFF000066u);
    EXPECT_EQ(quads[8].v[0].colour, 0xFF6666FFu);  // the focused row's inside
    for (const Quad& q : quads) {
        EXPECT_FALSE(q.textured);
        EXPECT_FALSE(q.alpha);
        EXPECT_EQ(q.v[0].z, -1.0f);
    }
    // Corner 0 moves the top-left vertex onto the top-right one.
    EXPECT_EQ(quads[0].v[0].x, quads[0].v[1].x);
    EXPECT_EQ(quads[0].v[0].y, quads[0].v[1].y);

    quads.clear();
    sys.DrawBackground = false;
    m.draw();
    EXPECT_TRUE(quads.empty());
    // The gradient does not depend on DrawBackground, so its single quad still arrives.
    m.drawGradient({0, 0, 10, 10}, kMenuBox, kMenuBox, kMenuText, kMenuText);
    EXPECT_EQ(quads.size(), 1u);
    sys.Close();
}

}  // namespace menu_test
