#include "source/utilities/debug_console/expanditems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/render_util/renderobject.h"

namespace expanditems_test {

enum { kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kLeftShift = 42 };

// A focusable row of a fixed size.
class Row : public cMenuItem {
public:
    Row(const char* name, float w = 100.0f, float h = 20.0f, bool focusable = true)
        : name(name), m_w(w), m_h(h), m_focusable(focusable) {}
    bool canHaveFocus() override { return m_focusable && cMenuItem::canHaveFocus(); }
    MenuRect getSize() override { return {0, 0, m_w, m_h}; }
    void draw(const MenuRect& rect) override { drawn.push_back(rect); }
    const char* name;
    std::vector<MenuRect> drawn;

private:
    float m_w, m_h;
    bool m_focusable;
};

// A page that notes which rows it heard about.
class Page : public Menu {
public:
    void itemChanged(cMenuItem* item) override { changed.push_back(item); }
    std::vector<cMenuItem*> changed;
};

class ExpandTest : public testing::Test {
protected:
    void SetUp() override {
        sys.Font = nullptr;  // texts measure 0 x 0 without the graphics device
        group.setTitle(&title);
        group.addItem(&s1);
        group.addItem(&s2);
    }
    void TearDown() override {
        while (sys.GetDepth() > 0) sys.Close();
        RenderObject_SetQuadHook(nullptr);
    }
    void Press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) sys.KeyDown(key);
    }
    cMenuItem* Sub() { return group.getExpandMenu().getFocusItem(); }

    MenuSys sys;
    Page page;
    Row a{"a"}, b{"b"};
    Row title{"title", 60.0f, 20.0f, false}, s1{"s1", 150.0f}, s2{"s2"};
    cExpandMenuItem group;
};

TEST_F(ExpandTest, FocusEntersUnfoldsAndLeavesAtEitherEnd) {
    page.insert(&a, -1);
    page.insert(&group, -1);
    page.insert(&b, -1);
    sys.Open(&page);
    EXPECT_EQ(group.getSize().h, 20.0f);  // folded: the title only

    Press(kDown);
    EXPECT_EQ(page.getFocusItem(), &group);
    EXPECT_EQ(Sub(), &s1);  // from above: the first focusable sub-row
    EXPECT_EQ(group.getSize().h, 60.0f);
    Press(kDown);
    EXPECT_EQ(Sub(), &s2);
    Press(kDown);  // past the last sub-row: the parent's next row, the group folds
    EXPECT_EQ(page.getFocusItem(), &b);
    EXPECT_EQ(group.getSize().h, 20.0f);

    Press(kUp);  // from below: the last sub-row
    EXPECT_EQ(page.getFocusItem(), &group);
    EXPECT_EQ(Sub(), &s2);
    Press(kUp);
    EXPECT_EQ(Sub(), &s1);
    Press(kUp);  // past the first one: upwards out of the group
    EXPECT_EQ(page.getFocusItem(), &a);
}

TEST_F(ExpandTest, GroupAtTheEndPassesTheFocusToTheFirstRow) {
    page.insert(&a, -1);
    page.insert(&group, -1);
    sys.Open(&page);
    Press(kDown, 3);
    EXPECT_EQ(page.getFocusItem(), &a);
    // A direct focus keeps the sub-focus where it was.
    page.setFocus(1);
    EXPECT_EQ(Sub(), &s2);
}

TEST_F(ExpandTest, WidthStaysWhenUnfoldedAndSubRowsAreIndented) {
    page.insert(&group, -1);
    page.insert(&b, -1);
    page.setFocus(1);
    sys.Open(&page);
    const MenuRect folded = group.getSize();
    EXPECT_EQ(folded.w, 150.0f + 20.0f);  // the widest sub-row plus the indent
    page.setFocus(0);
    EXPECT_EQ(group.getSize().w, folded.w);

    group.getSize();
    group.draw({100, 50, 170, 60});
    ASSERT_EQ(title.drawn.size(), 1u);
    EXPECT_EQ(title.drawn[0].x, 100.0f);
    ASSERT_EQ(s2.drawn.size(), 1u);
    EXPECT_EQ(s2.drawn[0].x, 120.0f);
    EXPECT_EQ(s2.drawn[0].y, 90.0f);
    EXPECT_EQ(s2.drawn[0].w, 150.0f);
}

TEST_F(ExpandTest, TitleCannotBeRemovedAndClearKeepsIt) {
    gAssertExpression = nullptr;
    group.removeItem(0);
    EXPECT_STREQ(gAssertExpression, "ExpandMenu.Items[ pos ] != Title");
    EXPECT_EQ(group.getExpandMenu().GetItem(0), &title);
    group.removeItem(1);
    EXPECT_EQ(group.getExpandMenu().GetItem(1), &s2);
    group.clearItems();
    EXPECT_EQ(group.getExpandMenu().GetNumItems(), 1);
    Row other("other", 10.0f, 10.0f, false);
    group.setTitle(&other);
    EXPECT_EQ(group.getExpandMenu().GetNumItems(), 1);
    EXPECT_EQ(group.getTitle(), &other);
}

class ColourTest : public ExpandTest {
protected:
    float colour[4] = {0.5f, 1.0f, 0.25f, 0.0f};  // A, R, G, B
    cColorMenuItem item{7, "Tint", colour};
};

TEST_F(ColourTest, StepsClampIgnoreModifiersAndReachThePageWithTheComponentRow) {
    page.insert(&a, -1);
    page.insert(&item, -1);
    sys.Open(&page);
    Press(kDown);  // onto the group: alpha
    cMenuItem* alpha = item.getExpandMenu().getFocusItem();
    Press(kDown);  // red
    cMenuItem* red = item.getExpandMenu().getFocusItem();
    Press(kRight);
    EXPECT_EQ(colour[1], 1.0f);
    ASSERT_EQ(page.changed.size(), 1u);
    EXPECT_EQ(page.changed[0], red);  // the sub-row, not the group

    Press(kDown);  // green, with both modifiers: the step is not made finer
    sys.KeyDown(kLeftShift);
    Press(kLeft);
    sys.KeyUp(kLeftShift);
    EXPECT_FLOAT_EQ(colour[2], 0.25f - 0.1f / 256.0f);
    Press(kDown);  // blue at 0: Left stays at 0
    Press(kLeft);
    EXPECT_EQ(colour[3], 0.0f);

    char text[64];
    EXPECT_STREQ(static_cast<cAdjustMenuItem*>(alpha)->getText(text, sizeof(text)), "   0.500   127");
}

TEST_F(ColourTest, SwatchIsDrawnEvenWithoutBoxes) {
    std::vector<uint32_t> colours;
    RenderObject_SetQuadHook([&](const RenderObjectVertex c[4], bool, bool) { colours.push_back(c[0].colour); });
    page.insert(&a, -1);
    page.insert(&item, -1);
    sys.Open(&page);
    sys.DrawBackground = false;
    page.draw();
    // Folded, without boxes: only the swatch, in the packed colour.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0], MenuColor(0.5f, 1.0f, 0.25f, 0.0f).Pack());
}

TEST_F(ColourTest, ComponentRowDrawsItsBarAndMarker) {
    std::vector<std::vector<RenderObjectVertex>> quads;
    RenderObject_SetQuadHook([&](const RenderObjectVertex c[4], bool, bool) { quads.push_back({c, c + 4}); });
    cAdjustMenuItem green(colour, 2);
    page.insert(&green, -1);
    sys.Open(&page);
    sys.DrawBackground = false;
    green.draw({0, 0, 300, 30});
    ASSERT_EQ(quads.size(), 3u);  // bar, two marker halves
    const std::vector<RenderObjectVertex>& bar = quads[0];
    EXPECT_EQ(bar[0].x, 300.0f - 16.0f - 80.0f);
    EXPECT_EQ(bar[0].y, 30.0f - 6.0f - 10.0f);
    EXPECT_EQ(bar[0].colour, MenuColor(0.5f, 1.0f, 0.0f, 0.0f).Pack());  // without green
    EXPECT_EQ(bar[1].colour, MenuColor(0.5f, 1.0f, 1.0f, 0.0f).Pack());  // green full
    // The marker's tip: 2 above the bar, a quarter along it.
    EXPECT_EQ(quads[1][2].x, 204.0f + 20.0f);
    EXPECT_EQ(quads[1][2].y, 14.0f - 2.0f);
    sys.Close();
}

TEST_F(ExpandTest, VectorRowsKeepUnitLengthWhenAsked) {
    float v[3] = {3.0f, 4.0f, 0.0f};
    cCoord3MenuItem vec(3, v, -10.0f, 10.0f, "Dir");
    page.insert(&vec, -1);
    sys.Open(&page);
    char text[64];
    EXPECT_STREQ(static_cast<cCoord3TitleMenuItem*>(vec.getTitle())->getText(text, sizeof(text)), "3.00, 4.00, 0.00");

    Press(kRight);  // X moves by one step; not normalised yet
    EXPECT_GT(v[0], 3.0f);
    vec.Normalize = 1;
    Press(kDown);  // any key event on a sub-row rescales
    EXPECT_FLOAT_EQ(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1.0f);
    EXPECT_FLOAT_EQ(v[2], 0.0f);

    v[0] = v[1] = v[2] = 0.0f;
    Press(kEnter);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 0.0f);
    sys.Close();
}

}  // namespace expanditems_test
