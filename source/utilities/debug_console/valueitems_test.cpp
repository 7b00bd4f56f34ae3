/*
 * Drives the debug console's menu rows through real key presses and checks the values they write.
 * Each test puts rows on an open page through OneRow, sends key codes to the menu system and then
 * reads the bound variable, the row's own state or the callbacks that Page recorded. Rows are
 * bound to local variables by address, so variable and row are declared before the OneRow that
 * uses them and outlive it. Step sizes depend on how many presses came before, which is why the
 * order and number of presses matter in each test.
 */
#include "source/utilities/debug_console/valueitems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/menusys.h"

namespace valueitems_test {

enum { kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kLeftShift = 42, kRightShift = 54, kEnd = 207 };

// A page that notes its callbacks and answers Enter with a code of its choosing.
class Page : public Menu {
public:
    int itemSelected(cMenuItem*, int value) override {
        selected.push_back(value);
        return answer;
    }
    // Counts callbacks, not changes of value: in the int test 17 presses count 17 although the
    // value moves only twice.
    void itemChanged(cMenuItem*) override { ++changed; }
    int answer = 0;
    int changed = 0;
    std::vector<int> selected;
};

// One row on an open page; keys go through the menu system as in the game.
struct OneRow {
    // The page gets its row before it is opened, so the row is there when the first key arrives.
    explicit OneRow(cMenuItem* row) {
        page.insert(row, -1);
        sys.Open(&page);
    }
    // Members die in reverse order, page before sys, so the pages are closed here while both still
    // exist.
    ~OneRow() {
        while (sys.GetDepth() > 0) sys.Close();
    }
    void Press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) sys.KeyDown(key);
    }
    MenuSys sys;
    Page page;
};

// The first press steps by one. Each later press adds its hold count squared over 2880 to the
// carry, and the value moves once the carry passes a half. Counts 1 to 15 give 1240/2880, about
// 0.43, so the value waits; count 16 adds 256 and makes 1496/2880, about 0.52, so it steps to 7.
TEST(DebugMenuValues, IntStepsAccelerateAndCarry) {
    int32_t value = 5;
    cIntMenuItem item(1, &value, 0, 10, "int");
    OneRow r(&item);
    r.Press(kRight);
    EXPECT_EQ(value, 6);
    r.Press(kRight, 15);  // hold counts 1..15: the carry stays below a half
    EXPECT_EQ(value, 6);
    EXPECT_NEAR(item.getCarry(), 1240.0f / 2880.0f, 1e-5f);
    r.Press(kRight);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(r.page.changed, 17);

    // At the top it stays with the carry held at one past it, and the next Left starts the
    // carry over.
    int32_t top = 10;
    cIntMenuItem atTop(2, &top, 0, 10, "top");
    OneRow t(&atTop);
    t.Press(kRight, 4);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(atTop.getCarry(), 1.0f);
    t.Press(kLeft);
    EXPECT_EQ(top, 9);
    EXPECT_EQ(atTop.getCarry(), 0.0f);  // -1.0 plus the step taken
}

// The first two cases sit at the ends of the 32-bit range, where one more step would not fit the
// type. The 3000 presses show that the carry does not pile up behind a limit, so turning back is
// not delayed.
TEST(DebugMenuValues, HeldAgainstALimitTheValueStaysThere) {
    struct Case {
        int32_t min, max, start;
        int key, presses;
    } cases[] = {
        {INT32_MIN, INT32_MAX, INT32_MAX, kRight, 3},
        {INT32_MIN, INT32_MAX, INT32_MIN, kLeft, 3},
        {0, 10, 10, kRight, 3000},
        {-5, 0, -5, kLeft, 3000},
    };
    for (const Case& c : cases) {
        int32_t value = c.start;
        cIntMenuItem item(1, &value, c.min, c.max, "int");
        OneRow r(&item);
        r.Press(c.key, c.presses);
        EXPECT_EQ(value, c.start) << c.min << ".." << c.max;
        EXPECT_LE(std::abs(item.getCarry()), 1.0f) << c.min << ".." << c.max;
    }
}

// Held long enough, the hold count's square passes 32 bits (at about 6,554 presses): the value
// must keep climbing, not turn back towards its minimum.
TEST(DebugMenuValues, ALongHoldKeepsClimbing) {
    int32_t value = 0;
    cIntMenuItem item(1, &value, 0, INT32_MAX, "int");
    OneRow r(&item);
    int32_t last = 0;
    for (int press = 1; press <= 8000; ++press) {
        r.Press(kRight);
        if (value < last) {
            ADD_FAILURE() << "press " << press << ": " << last << " -> " << value;
            break;
        }
        last = value;
    }
    // Squares of the hold counts up to 8000, each over 2880, add up to about 59 million, so the
    // bound leaves wide room and still fails a climb that stalls early.
    EXPECT_GT(value, 30000000);
}

// A byte row needs a whole step in the carry where the int row needs a half. The squares of 2 to
// 20 add up to 2869, just short of 2880; 21 squared takes the sum to 3310, and there the value
// drops to 7.
TEST(DebugMenuValues, ByteStepsWaitForTheCarry) {
    uint8_t value = 10;
    cByteMenuItem item(1, &value, 0, 255, "byte");
    OneRow r(&item);
    r.Press(kLeft);
    EXPECT_EQ(value, 9);
    r.Press(kLeft);
    EXPECT_EQ(value, 8);
    r.Press(kLeft, 18);  // hold counts 2..19
    EXPECT_EQ(value, 8);
    r.Press(kLeft);  // 20
    EXPECT_EQ(value, 8);
    r.Press(kLeft);  // 21
    EXPECT_EQ(value, 7);
}

// Int and byte rows pull their variable into a new range inside setRange: 50 becomes 10 and 3
// becomes 5. A float row keeps 50 outside its range until something writes it. For both kinds
// tested, reset stores the range's minimum.
TEST(DebugMenuValues, RangesClampIntsAtOnceButNotFloats) {
    int32_t i = 50;
    uint8_t b = 3;
    float f = 50.0f;
    cIntMenuItem ints(1, &i, 0, 100, "i");
    cByteMenuItem bytes(2, &b, 0, 100, "b");
    cFloatMenuItem floats(3, &f, 0.0f, 100.0f, "f");
    ints.setRange(0, 10);
    bytes.setRange(5, 10);
    floats.setRange(0.0f, 10.0f);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(f, 50.0f);
    ints.setRange(3, 10);
    ints.reset();
    floats.reset();
    EXPECT_EQ(i, 3);
    EXPECT_EQ(f, 0.0f);
}

TEST(DebugMenuValues, FloatStepsFollowTheModifiers) {
    const struct {
        std::vector<int> modifiers;
        float step;
    } cases[] = {{{}, 0.005f}, {{kRightShift}, 0.001f}, {{kEnd}, 0.001f}, {{kLeftShift, kRightShift}, 0.0001f}};
    for (const auto& c : cases) {
        float value = 50.0f;
        cFloatMenuItem item(1, &value, 0.0f, 100.0f, "f");
        OneRow r(&item);
        // Modifiers are pressed and never released, so they still count as held when Right
        // arrives. A fresh OneRow for each case starts with none held.
        for (int key : c.modifiers) r.Press(key);
        r.Press(kRight);
        EXPECT_NEAR(value, 50.0f + c.step, 1e-5f) << c.step;
    }

    // The row works on the shown value and writes back through scale and offset.
    float value = 3.0f;
    cFloatMenuItem item(1, &value, 0.0f, 100.0f, "f");
    item.setScale(2.0f);
    item.setOffset(1.0f);
    // Shown value is 3 * 2 + 1 = 7. Right moves it to 7.005, which is stored as (7.005 - 1) / 2 =
    // 3.0025, while setValue stores its argument without scale or offset.
    EXPECT_EQ(item.getValue(), 7.0f);
    char text[64];
    EXPECT_STREQ(item.getText(text, sizeof(text)), "7.0000");
    OneRow r(&item);
    r.Press(kRight);
    EXPECT_FLOAT_EQ(value, (7.005f - 1.0f) / 2.0f);
    item.setValue(4.0f);
    EXPECT_EQ(value, 4.0f);
}

TEST(DebugMenuValues, EnumsCycleAndReportEnter) {
    // The entry with a null name ends the table. A value found in no entry, such as 7, goes to the
    // first entry on Left and to the last on Right.
    const MenuEnumEntry table[] = {{"one", 1}, {"two", 2}, {"three", 3}, {nullptr, 0}};
    const struct {
        int32_t start;
        int key;
        int32_t expected;
    } cases[] = {
        {1, kRight, 2}, {3, kRight, 1}, {1, kLeft, 3}, {7, kLeft, 1}, {7, kRight, 3}, {2, kUp, 2},
    };
    for (const auto& c : cases) {
        int32_t value = c.start;
        cEnumMenuItem item(1, &value, "enum", 0, nullptr);
        item.setTable(table);
        cEnumMenuItem other(2);  // Up needs somewhere to go
        OneRow r(&item);
        r.page.insert(&other, -1);
        r.Press(c.key);
        EXPECT_EQ(value, c.expected) << c.start << " " << c.key;
    }

    // An empty table leaves its target alone.
    int32_t value = 7;
    cEnumMenuItem empty(1, &value, "empty", 0, nullptr);
    OneRow r(&empty);
    EXPECT_STREQ(empty.getText(), "-- Invalid --");
    r.Press(kLeft);
    r.Press(kRight);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(r.page.changed, 0);
    r.page.answer = 2;
    r.Press(kEnter);
    EXPECT_EQ(r.page.selected, std::vector<int>{0});
    EXPECT_FALSE(r.sys.IsOpen());  // the page's answer closed the console
}

// Left and Right toggle a row only when it has texts to show; Enter toggles it either way.
TEST(DebugMenuValues, BoolsToggleOnEnterAndSidewaysOnlyWithTexts) {
    uint8_t withTexts = 0, bare = 0;
    cBoolMenuItem a(1, &withTexts, "a", "On", "Off"), b(2, &bare, "b", nullptr, nullptr);
    OneRow r(&a);
    r.Press(kLeft);
    EXPECT_EQ(withTexts, 1);
    r.Press(kEnter);
    EXPECT_EQ(withTexts, 0);
    OneRow s(&b);
    s.Press(kRight);
    EXPECT_EQ(bare, 0);
    s.Press(kEnter);
    EXPECT_EQ(bare, 1);
}

TEST(DebugMenuValues, AnglesIgnoreTheModifiers) {
    float angle = 0.0f;
    cAngleMenuItem item(1, &angle, 0.0f, 2.0f, "angle");
    OneRow r(&item);
    r.Press(kLeftShift);
    r.Press(kRight);
    // 0.0001 is 1/20000 of the range 2, the same share as the unmodified 0.005 of 100 in the float
    // test, so the held Shift made no difference.
    EXPECT_FLOAT_EQ(angle, 0.0001f);
    float right = 1.5707964f;
    cAngleMenuItem shown(2, &right, 0.0f, 2.0f, "right");
    char text[64];
    EXPECT_STREQ(shown.getText(text, sizeof(text)), "90.00");
}

TEST(DebugMenuCommands, ActionsSpacersLabelsAndSubMenus) {
    Menu plain;
    cActionMenuItem action(5, "act", 9);
    OneRow r(&action);
    r.Press(kEnter);
    // The page receives the action's value 9, not the row's id 5.
    EXPECT_EQ(r.page.selected, std::vector<int>{9});

    cSpacerMenuItem spacer(40);
    EXPECT_EQ(spacer.getSize().w, 0.0f);
    EXPECT_EQ(spacer.getSize().h, 40.0f);
    EXPECT_FALSE(spacer.canHaveFocus());
    cLabelMenuItem label(nullptr);
    plain.insert(&label, -1);
    EXPECT_EQ(label.getSize().w, 32.0f);
    EXPECT_EQ(label.getSize().h, 12.0f);

    // Enter on a sub-menu row opens its page; a 17th would be refused.
    MenuSys sys;
    std::vector<Menu> pages(17);
    cActionMenuItem rows[17];
    for (Menu& p : pages) p.insert(&rows[&p - &pages[0]], -1);
    Menu top;
    cSubMenuItem sub(&pages[16], "sub");
    top.insert(&sub, -1);
    // Fifteen pages and top fill the stack to 16. Enter on the sub-menu row then asks for one
    // more, and both the depth and the top page stay as they were.
    for (int i = 0; i < 15; ++i) sys.Open(&pages[i]);
    sys.Open(&top);
    sys.KeyDown(kEnter);
    EXPECT_EQ(sys.GetDepth(), 16);
    EXPECT_EQ(sys.GetTop(), &top);
    sys.KeyDown(15);  // Tab
    EXPECT_EQ(sys.GetDepth(), 15);
    while (sys.GetDepth() > 0) sys.Close();

    // A message page backs out on Enter.
    MessageMenu message("title", "back");
    sys.Open(&pages[0]);
    sys.Open(&message);
    EXPECT_EQ(message.getFocusIndex(), 2);
    sys.KeyDown(kEnter);
    EXPECT_EQ(sys.GetTop(), &pages[0]);
    sys.Close();
}

}  // namespace valueitems_test
