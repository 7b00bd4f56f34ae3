/*
 * Drives the real menu tree with key codes and checks what the keys change in the menu system, the
 * argument flags, the profiler and the render settings. The fixture makes a fresh set of menus for
 * a test, and the tests reach pages through the top of the menu stack. Tests that touch global
 * settings put them back, and pages that live on a test's own stack are closed before the test
 * ends.
 */
#include "source/utilities/debug_console/debugmenus.h"

#include <gtest/gtest.h>

#include "source/game_objects/track/simdebug.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/profiler.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"

namespace debugmenus_test {

enum { kUp = 200, kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kEscape = 1, kTab = 15, kB = 48 };

// The debug menus of a test of their own; skipped while the graphics own a set.
class DebugMenusTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        if (gMenuSys || gDebugMenu) GTEST_SKIP() << "the debug menus already exist";
        CreateDebugMenus();
        ASSERT_NE(gMenuSys, nullptr);
        ASSERT_NE(gDebugMenu, nullptr);
    }
    void TearDown() override {
        if (gMenuSys)
            while (gMenuSys->GetDepth() > 0) gMenuSys->Close();
        DestroyDebugMenus();
    }
    // Open puts the root on the stack and Show makes the console visible; the tests that start
    // from the root need both.
    void OpenConsole() {
        gMenuSys->Open(gDebugMenu);
        gMenuSys->Show(true);
    }
    void Press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) gMenuSys->KeyDown(key);
    }
    Menu* Top() const { return gMenuSys->GetTop(); }
};

// Follows the row pointers of the option table through a build, a teardown and a rebuild: they are
// set with the page and null again once it is gone.
TEST_F(DebugMenusTest, BuiltAndDestroyedTwiceLeavesNothing) {
    for (const CommandLineArgItem& item : gCommandLineArgItems) EXPECT_NE(item.row, nullptr);
    DestroyDebugMenus();
    EXPECT_EQ(gMenuSys, nullptr);
    EXPECT_EQ(gDebugMenu, nullptr);
    for (const CommandLineArgItem& item : gCommandLineArgItems) EXPECT_EQ(item.row, nullptr);
    DestroyDebugMenus();  // nothing to destroy
    CreateDebugMenus();
    // Index 16 is the last of the 17 rows, so the rebuilt page has filled the table to its end.
    EXPECT_NE(gCommandLineArgItems[16].row, nullptr);
}

TEST_F(DebugMenusTest, TheTreeAndItsKeys) {
    EXPECT_EQ(gDebugMenu->GetNumItems(), 4);
    OpenConsole();
    EXPECT_EQ(gDebugMenu->getFocusIndex(), 2);  // past the title and the gap
    Press(kEnter);
    Menu* tools = Top();
    ASSERT_NE(tools, gDebugMenu);
    // Title, gap, five sub-menus, the switch and one more sub-menu: 2 + 5 + 1 + 1 = 9, which puts
    // the switch at index 7.
    ASSERT_EQ(tools->GetNumItems(), 9);
    EXPECT_NE(dynamic_cast<cSubMenuItem*>(tools->GetItem(6)), nullptr);
    EXPECT_NE(dynamic_cast<cActionMenuItem*>(tools->GetItem(7)), nullptr);  // the background switch
    EXPECT_NE(dynamic_cast<cSubMenuItem*>(tools->GetItem(8)), nullptr);

    // The background switch flips the boxes and goes back to the root.
    tools->setFocus(7);
    // itemSelected answers MENU_RESULT_CLOSE, so the same Enter that flips the setting also leaves
    // the page.
    Press(kEnter);
    EXPECT_FALSE(gMenuSys->DrawBackground);
    EXPECT_EQ(Top(), gDebugMenu);
    Press(kEnter);
    Press(kEnter);  // the tools page reopens on the switch
    EXPECT_TRUE(gMenuSys->DrawBackground);

    // Tab goes back one level, Escape closes the console, which reopens where it was left.
    Press(kEnter);
    Press(kTab);
    EXPECT_EQ(Top(), gDebugMenu);
    // Moves the root's focus from row 2 to row 3, the value looked for after the console has been
    // closed and reopened.
    Press(kDown);
    Press(kEscape);
    EXPECT_FALSE(gMenuSys->IsOpen());
    OpenConsole();
    EXPECT_EQ(gDebugMenu->getFocusIndex(), 3);
}

TEST_F(DebugMenusTest, OptionRowsSwitchTheArgumentFlags) {
    // Set before the page opens, so the first Enter has a known 1 to turn into 0.
    ArgManager::SetFlag(ARG_GHOST, 1);
    OpenConsole();
    gDebugMenu->setFocus(3);
    Press(kEnter);
    Menu* args = Top();
    // The title and the gap come before the options: 2 + 17 = 19 rows, with option i at row 2 + i.
    ASSERT_EQ(args->GetNumItems(), 2 + kCommandLineArgItems);
    // The rows follow the table, not the option indices.
    for (int i = 0; i < kCommandLineArgItems; ++i) {
        EXPECT_EQ(args->GetItem(2 + i), gCommandLineArgItems[i].row);
        EXPECT_EQ(args->GetItem(2 + i)->getId(), gCommandLineArgItems[i].option);
    }
    EXPECT_EQ(gCommandLineArgItems[10].option, ARG_GHOST);
    args->setFocus(2 + 10);
    Press(kEnter);
    EXPECT_EQ(ArgManager::IsSet(ARG_GHOST), 0u);
    // Right switches the flag on, where Enter toggled it.
    Press(kRight);
    EXPECT_EQ(ArgManager::IsSet(ARG_GHOST), 1u);
    ArgManager::SetFlag(ARG_GHOST, 0);
}

TEST_F(DebugMenusTest, ProfilerPages) {
    // The page edits the global profiler directly, so the whole struct is copied here and restored
    // at the end.
    const Profiler saved = gProfiler;
    ProfilerMenu page;
    gMenuSys->Open(&page);
    page.setFocus(3);
    auto* display = dynamic_cast<cActionMenuItem*>(page.GetItem(3));
    ASSERT_NE(display, nullptr);
    // Changed without the page's knowledge: the status text must come from the flag itself, not
    // from a count of presses.
    gProfiler.Display = false;
    Press(kEnter);
    EXPECT_TRUE(gProfiler.Display);
    EXPECT_STREQ(display->getStatus(), "On");
    gProfiler.Display = false;  // as the B key does
    Press(kB);
    EXPECT_STREQ(display->getStatus(), "Off");

    page.setFocus(5);
    // Far more presses than the range 1 to 20 has steps, so both ends are shown to clamp rather
    // than wrap.
    Press(kRight, 100);
    EXPECT_EQ(gProfiler.MaxDisplayed, 20);
    Press(kLeft, 100);
    EXPECT_EQ(gProfiler.MaxDisplayed, 1);
    page.setFocus(4);
    Press(kRight, 400);
    EXPECT_FLOAT_EQ(gProfiler.DisplayScale, 2.0f);
    Press(kLeft, 400);
    EXPECT_FLOAT_EQ(gProfiler.DisplayScale, 0.1f);
    page.setFocus(6);
    gProfiler.SortMode = 0;
    // The sort mode wraps instead: one step left of 0 gives 26, the last name in the list.
    Press(kLeft);
    EXPECT_EQ(gProfiler.SortMode, 26);
    EXPECT_STREQ(kProfileStatNames[gProfiler.SortMode], "TotalPercentNetCycles");

    page.setFocus(7);
    Press(kEnter);
    Menu* sections = Top();
    ASSERT_NE(sections, &page);
    // Two rows precede the categories, so a category's row is its number plus 2.
    sections->setFocus(2 + PROFILE_CATEGORY_RENDER);
    const bool render = gProfiler.GetCategoryEnabled(PROFILE_CATEGORY_RENDER);
    Press(kEnter);
    EXPECT_NE(gProfiler.GetCategoryEnabled(PROFILE_CATEGORY_RENDER), render);
    // The first Close leaves the sections and the second the profiler page, which is a local and
    // must be off the stack before it is destroyed.
    gMenuSys->Close();
    gMenuSys->Close();
    gProfiler = saved;
}

TEST_F(DebugMenusTest, RenderPages) {
    const uint8_t savedVisible = gSimDebugDraw.m_visible;
    const float savedScale = gSimDebugDraw.m_displayScale;
    const TrackGlowSettings savedGlows = gTrackGlows;

    SimDebugPage sim;
    gMenuSys->Open(&sim);
    const uint8_t visible = gSimDebugDraw.m_visible;
    // The focus starts on the first row that can take it, so no setFocus is needed; two presses
    // bring the setting back.
    Press(kEnter);  // "Visible:"
    EXPECT_NE(gSimDebugDraw.m_visible, visible);
    Press(kEnter);
    EXPECT_EQ(gSimDebugDraw.m_visible, visible);
    gSimDebugDraw.m_displayScale = 0.05f;
    sim.setFocus(6);
    // From 0.05, enough steps to pass the lower limit and show that the value stops at 0.003.
    Press(kLeft, 400);
    EXPECT_FLOAT_EQ(gSimDebugDraw.m_displayScale, 0.003f);
    gMenuSys->Close();

    LightGlowDebug glows;
    // Both values are written before Open, because the page is expected to show what it finds when
    // it opens.
    gTrackGlows.fadeScale = 10.0f;
    gTrackGlows.distScale = 0.25f;  // changed elsewhere: the page shows it
    gMenuSys->Open(&glows);
    auto* distance = dynamic_cast<cFloatMenuItem*>(glows.GetItem(2));
    ASSERT_NE(distance, nullptr);
    EXPECT_EQ(distance->getValue(), 0.25f);
    glows.setFocus(3);
    Press(kRight, 500);
    EXPECT_FLOAT_EQ(gTrackGlows.fadeScale, 1000.0f);
    glows.setFocus(2);
    Press(kLeft, 500);
    EXPECT_FLOAT_EQ(gTrackGlows.distScale, -10.0f);
    gMenuSys->Close();

    gSimDebugDraw.m_visible = savedVisible;
    gSimDebugDraw.m_displayScale = savedScale;
    gTrackGlows = savedGlows;
}

}  // namespace debugmenus_test
