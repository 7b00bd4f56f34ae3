/*
 * Tests GMenu through the GuiFrameTest fixture: item ids, layout, drawing, placement, cascading
 * submenus, and mouse and keyboard input. The tests build menus from short text lists, then send
 * events or call methods directly and compare selections, rectangles or the text that the
 * recording drawing context took down. Tests that enter a modal run can't act from outside while
 * it lasts, so Script and ScriptedMenu feed it keys from hooks, and the mouse test passes a start
 * function. Each test destroys only its outermost menus, never a submenu on its own.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "tools/datakit/lib/guilayout.h"

namespace gmenu_test {

enum { KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_UP = 200, KEY_LEFT = 203, KEY_RIGHT = 205, KEY_DOWN = 208 };

class GMenuTest : public GuiFrameTest {
protected:
    // Handle of the "menu" palette, made anew for each test and given to the menus that Make
    // builds.
    uint32_t palette = 0;
    void SetUp() override {
        GuiFrameTest::SetUp();
        palette = dc->AddPalette("menu");
        // Each entry's colour is 0xFF000000 plus its index, so a colour in the recorded drawing
        // tells which entry was used: ff00000b is entry 11.
        for (uint32_t i = 0; i < CLRS_COUNT; ++i) dc->palettes[palette].colors[i] = GColor(0xFF000000u + i);
    }
    // A begun menu of the texts ("" a separator, a leading '-' disabled).
    GMenu* Make(std::initializer_list<const char*> texts, GUI* parent = nullptr) {
        // The caller must end the menu with GUI_Destroy. A separator takes its place in the item
        // indices like any other item, which is why the tests count it.
        GMenu* menu = new GMenu(parent);
        menu->SetPalette(palette);
        for (const char* t : texts) {
            if (!*t)
                menu->AddItem(GUIStr(), MF_SEPARATOR);
            else if (*t == '-')
                menu->AddItem(GUIStr(t + 1), MF_DISABLED);
            else
                menu->AddItem(GUIStr(t));
        }
        // A menu made with a parent comes back without Begin having been called here.
        if (!parent) menu->Begin();
        return menu;
    }
    // A submenu of the item with the texts.
    static GMenu* Sub(GMenu* menu, int index, std::initializer_list<const char*> texts) {
        // MakeSubmenu ties the new menu to the item at this index, so the item must have been
        // added before. The result is for use only; the tests leave its destruction to the outer
        // menu.
        GMenu* sub = menu->MakeSubmenu(index);
        for (const char* t : texts) sub->AddItem(GUIStr(t));
        return sub;
    }
    // SendEvent handles the key before it returns, so a test can check the selection on the next
    // line. The scripted runs use PostEvent instead.
    static void Key(GMenu* menu, int key, uint32_t modifiers = 0) { menu->SendEvent(GEVENT_KEYDOWN, key, int(modifiers)); }
};

TEST_F(GMenuTest, ItemIdsComeFromOneCounterForEveryMenu) {
    GMenu* a = Make({"a"});
    GMenu* b = Make({"b"});
    // The first id is read, not assumed, because menus of earlier tests may have advanced the
    // counter already. The other ids are checked by their distance from it: 4 for "b", 8 for "c",
    // 12 for "d".
    const uint32_t first = a->GetItemId(0);
    EXPECT_EQ(first % 4, 0u);
    EXPECT_EQ(b->GetItemId(0), first + 4);
    EXPECT_EQ(a->AddItem(GUIStr("c")), first + 8);
    EXPECT_EQ(GMenu_GetItemMenu(first + 4), b);
    EXPECT_EQ(GMenu_FindItem(first + 8)->mMenu, a->GetHandle());
    a->RemoveItem(0);
    EXPECT_EQ(GMenu_FindItem(first), nullptr);  // gone from the registry; the id is not reused
    EXPECT_EQ(a->AddItem(GUIStr("d")), first + 12);
    // Only "c" and "d" are left, so index 5 is out of range: the call returns the error code and
    // also prints its name.
    EXPECT_EQ(a->RemoveItem(5), int(GUI_NOT_FOUND));
    EXPECT_NE(printed.find("GUI_NOT_FOUND"), std::string::npos);
    GUI_Destroy(a);
    GUI_Destroy(b);
}

TEST_F(GMenuTest, AnItemWithoutAMenuAsserts) {
    // The constructor is given menu handle 0. Both captured texts are joined for the search, so
    // the check holds whichever of them receives the message.
    delete new ("GMenuItem") GMenuItem(0);
    EXPECT_NE((printed + asserts).find("ASSERT: hMenu"), std::string::npos) << printed << asserts;
}

TEST_F(GMenuTest, ArrangeTakesTheWidestTextPlusMarginsOrTheMinimumWidth) {
    // Expected sizes: ten letters of 8 make 80, plus margins 5 and 7 gives 92. A text row is 12
    // high plus 2 spacing, so 14. The separator is 4 times the pixel size of 2, so 8. Together 14
    // + 8 + 14 = 36.
    GMenu* menu = Make({"ab", "", "abcdefghij"});
    menu->mLeftMargin = 5;
    menu->mRightMargin = 7;
    menu->mLineSpacing = 2;
    dc->pixelSize = 2;
    menu->Arrange();
    EXPECT_EQ(GDCRecorder::Rect(*menu->GetItemRect(0)), "0,0,92,14");
    EXPECT_EQ(GDCRecorder::Rect(*menu->GetItemRect(1)), "0,14,92,8");  // four line widths
    EXPECT_EQ(GDCRecorder::Rect(*menu->GetItemRect(2)), "0,22,92,14");
    EXPECT_EQ(GDCRecorder::Rect(menu->GetBounds()), "0,0,92,36");

    // 200 is more than the 92 the text needs, so the minimum decides, and the separator gets the
    // same width as the text items.
    menu->mMinWidth = 200;
    menu->Arrange();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu->GetItemRect(i)->width, 200);

    // Without a drawing context nothing changes.
    menu->mMinWidth = 0;
    // With the minimum back at 0, a working Arrange would shrink the menu to 92, so a width still
    // at 200 shows that it changed nothing. The context is made current again before the menu is
    // destroyed.
    dc->ReleaseCurrent();
    menu->Arrange();
    EXPECT_EQ(menu->GetBounds().width, 200);
    dc->MakeCurrent();
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, SortingByTextIgnoresCaseAndPutsEmptyTextsLast) {
    GMenu* menu = Make({"beta", "", "Alpha", "gamma", "ALPHA2"});
    menu->SortItems(GMenu_CompareText);
    std::string order;
    // An underscore marks an empty text, so that the separator's place shows in the joined string.
    for (int i = 0; i < menu->GetItemCount(); ++i) order += std::string(menu->GetItemTextAt(i).IsEmpty() ? "_" : menu->GetItemTextAt(i).GetAnsi()) + " ";
    EXPECT_EQ(order, "Alpha ALPHA2 beta gamma _ ");
    EXPECT_LT(GMenu_CompareText(menu, menu->GetItemId(0), 0), 0);  // a missing id sorts last

    // Item 0 is checked first to show that choosing item 2 in the range 0 to 3 also clears the
    // others in that range.
    menu->CheckItem(menu->GetItemId(0), true);
    menu->CheckRadioItem(2, 0, 3);
    std::vector<uint32_t> checked;
    for (int i = 0; i < 4; ++i) checked.push_back(menu->GetItemFlagsAt(i) & MF_CHECKED);
    EXPECT_EQ(checked, (std::vector<uint32_t>{0, 0, MF_CHECKED, 0}));
    // Index 9 lies outside the range, so nothing gets checked, yet the range is still cleared.
    menu->CheckRadioItem(9, 0, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menu->GetItemFlagsAt(i) & MF_CHECKED, 0u);

    // Ids stay with their items through sorting; index 3 now holds "gamma". The unknown id used
    // below is no multiple of four, so no item can have it.
    const uint32_t id = menu->GetItemId(3);
    EXPECT_TRUE(menu->EnableItem(id, false));
    EXPECT_FALSE(menu->IsItemEnabled(id));
    EXPECT_FALSE(menu->EnableItem(12345677, true));
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, DrawsHighlightTextDisabledSeparatorAndArrow) {
    GMenu* menu = Make({"one", "-off", "", "sub"});
    Sub(menu, 3, {"inner"});
    // The shape is 6 by 4. In a row 24 wide that starts at y 28 and is 12 high, it ends at the
    // right edge, x 24 - 6 = 18, and is centred at y 28 + (12 - 4) / 2 = 32.
    const uint32_t arrow = dc->AddShape("arrow", 6, 4);
    menu->mArrow.Load(GUIStr("arrow"));
    ASSERT_EQ(menu->mArrow.GetHandle(), arrow);
    menu->Show(true);
    menu->Select(0);
    // Render is called with the layout flag, so the rows have their places without a call of
    // Arrange.
    menu->Render(dc, GUI_RENDER_LAYOUT);
    const std::string drawn = dc->Take();
    auto at = [&](const std::string& what) { return drawn.find(what); };
    // Width 24, rows of 12, the separator 4 high at y 24; the hidden submenu draws nothing.
    EXPECT_NE(at("DrawRect 0,0,24,12 ff00000b 1"), std::string::npos) << drawn;
    // The highlight must come before the text, or it would cover it. The selected text uses
    // palette entry 3, while the disabled one below uses 2 and the plain one 0.
    EXPECT_LT(at("DrawRect 0,0,24,12 ff00000b 1"), at("DrawText one 0,0 ff000003"));
    EXPECT_NE(at("DrawText off 0,12 ff000002"), std::string::npos) << drawn;
    EXPECT_NE(at("DrawLine 0,25 24,25 ff000007 ff000007"), std::string::npos) << drawn;
    EXPECT_NE(at("DrawLine 0,26 24,26 ff000006 ff000006"), std::string::npos) << drawn;
    EXPECT_NE(at("DrawText sub 0,28 ff000000"), std::string::npos) << drawn;
    EXPECT_NE(at("DrawShape " + std::to_string(arrow) + " 18,32,6,4"), std::string::npos) << drawn;
    EXPECT_EQ(at("inner"), std::string::npos);
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, PlacementKeepsMenusOnTheScreen) {
    GMenu* menu = Make({"abcdefghij", "b", "c"});  // 80 x 36
    menu->Arrange();
    // The screen is 640 by 480 here. At 630,470 the menu would pass both edges, so it moves back
    // to 640 - 80 = 560 and 480 - 36 = 444.
    EXPECT_TRUE(menu->Place(GPoint(630, 470), 0));
    EXPECT_EQ(GDCRecorder::Rect(menu->GetBounds()), "560,444,80,36");
    EXPECT_FALSE(menu->Place(GPoint(600, 10), 2));  // would pass the right edge: unmoved
    EXPECT_EQ(GDCRecorder::Rect(menu->GetBounds()), "560,444,80,36");
    // With 4 the point becomes the menu's right edge: 600 - 80 = 520, with y kept.
    EXPECT_TRUE(menu->Place(GPoint(600, 100), 4));
    EXPECT_EQ(GDCRecorder::Rect(menu->GetBounds()), "520,100,80,36");
    menu->mMinWidth = 700;
    menu->Arrange();
    EXPECT_TRUE(menu->Place(GPoint(50, 50), 0));  // wider than the screen: at its left edge
    EXPECT_EQ(menu->GetBounds().x, 0);
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, SubmenusOpenRightThenLeftThenPushedInside) {
    // One opening: the menu's left edge, the submenu's width and the expected screen position. The
    // menu is 80 wide on a screen of 640. From 100, the right side 180 + 80 fits. From 500, 580 +
    // 80 is too far, so 500 - 80 = 420. From 300, 380 + 400 is too far and 300 - 400 is below 0,
    // so 640 - 400 = 240.
    struct Case {
        int x;
        int subWidth;
        const char* where;
    } cases[] = {
        {100, 80, "180,0"},  // right of the item
        {500, 80, "420,0"},  // no room on the right: left of it
        {300, 400, "240,0"}, // no room either side: pushed inside at the right-hand place
    };
    for (const Case& c : cases) {
        GMenu* menu = Make({"abcdefghij", "b"});
        menu->mStyle |= GS_ABSOLUTE;
        GMenu* sub = Sub(menu, 0, {"x"});
        // The text "x" needs far less than either width, so the minimum alone sets the submenu's
        // size.
        sub->mMinWidth = c.subWidth;
        menu->Arrange();
        menu->SetPosition(GPoint(c.x, 0));
        menu->Show(true);
        menu->Render(dc, GUI_RENDER_LAYOUT);
        EXPECT_TRUE(menu->OpenSubmenu(0));
        EXPECT_TRUE(sub->IsOpen() && sub->IsVisible());
        const GPoint at = sub->ClientToScreen(GPoint(0, 0));
        EXPECT_EQ(GDCRecorder::Point(at), c.where) << c.x;
        EXPECT_FALSE(menu->OpenSubmenu(0));  // already showing
        GUI_Destroy(menu);
    }
}

TEST_F(GMenuTest, KeysStepOverSeparatorsOpenAndCloseSubmenus) {
    // Indices: 0 "a", 1 separator, 2 disabled "off", 3 "sub", 4 separator. Separators stand in the
    // middle and at the end, so both stepping and wrapping have to pass over one.
    GMenu* menu = Make({"a", "", "-off", "sub", ""});
    GMenu* sub = Sub(menu, 3, {"x", "y"});
    Key(menu, KEY_UP);
    EXPECT_EQ(menu->GetSelection(), 3);  // the last selectable item
    Key(menu, KEY_DOWN);
    EXPECT_EQ(menu->GetSelection(), 0);  // wraps, skipping the separator at the end
    Key(menu, KEY_DOWN);
    EXPECT_EQ(menu->GetSelection(), 2);  // disabled but not a separator
    Key(menu, KEY_ENTER);
    EXPECT_FALSE(sub->IsOpen());
    Key(menu, KEY_DOWN);
    Key(menu, KEY_ENTER);
    EXPECT_TRUE(sub->IsOpen());  // Return on an item with a submenu opens it
    // The key goes to the submenu, which closes itself and hands the focus back to the menu it
    // came from.
    Key(sub, KEY_LEFT);
    EXPECT_FALSE(sub->IsOpen());
    EXPECT_TRUE(menu->HasFocus());
    // The selection is still on "sub", so Right opens it again, this time with a check that its
    // first item is selected.
    Key(menu, KEY_RIGHT);
    EXPECT_TRUE(sub->IsOpen());
    EXPECT_EQ(sub->GetSelection(), 0);
    GUI_Destroy(menu);

    GMenu* none = Make({"a"});
    // -1 clears the selection; Down from there starts at the first item.
    none->Select(-1);
    Key(none, KEY_DOWN);
    EXPECT_EQ(none->GetSelection(), 0);
    GUI_Destroy(none);
}

// Feeds one key to a menu each time it opens, so keys survive the input purge of opening.
struct Script {
    // Keys still to be sent, each with the menu that gets it. Post takes them from the front. The
    // members are static because hooks are plain functions without an object of their own to keep
    // state in.
    static inline std::vector<std::pair<GMenu*, int>> keys;
    static inline int selChanges = 0;
    static uint32_t OnOpen(GUI* object, int, int p1, int p2) {
        GMenu* menu = static_cast<GMenu*>(object);
        // An opening reports the items of deeper submenus too. Posting only for the first item of
        // the hooked menu itself gives one batch of keys per opening.
        if (uint32_t(p2) != menu->GetHandle() || uint32_t(p1) != menu->GetItemId(0)) return 0;
        Post();
        return 0;
    }
    static void Post() {
        // Keys go out up to and including the first Enter or Right. The rest are meant for the
        // submenu that this key opens, and the hook on that submenu calls Post again.
        while (!keys.empty()) {
            auto [menu, key] = keys.front();
            keys.erase(keys.begin());
            menu->PostEvent(GEVENT_KEYDOWN, key, 0);
            if (key == KEY_ENTER || key == KEY_RIGHT) return;  // the next waits for the opening
        }
    }
    static uint32_t CountSel(GUI*, int, int, int) {
        ++selChanges;
        return 0;
    }
};

// Entering the modal run purges input, so the first key waits for it.
class ScriptedMenu : public GMenu {
public:
    bool DoModal() override {
        const bool ok = GMenu::DoModal();
        Script::Post();
        return ok;
    }
};

TEST_F(GMenuTest, PopupRunsReturnTheChosenIdOrZero) {
    // Built by hand because Make creates a plain GMenu, whose DoModal would not start the script.
    GMenu* menu = new ScriptedMenu;
    menu->AddItem(GUIStr("a"));
    menu->AddItem(GUIStr("sub"));
    menu->Begin();
    GMenu* sub = Sub(menu, 1, {"x", "deeper"});
    GMenu* third = Sub(sub, 1, {"p", "q"});
    // Only the submenus get the opening hook; the top menu's first batch comes from ScriptedMenu.
    for (GMenu* m : {sub, third}) m->AddHook(MEVENT_UPDATEMENUITEM, Script::OnOpen);
    menu->AddHook(MEVENT_SELCHANGED, Script::CountSel);

    // Choosing "x" in the submenu by keys.
    Script::selChanges = 0;
    Script::keys = {{menu, KEY_DOWN}, {menu, KEY_DOWN}, {menu, KEY_ENTER}, {sub, KEY_DOWN}, {sub, KEY_ENTER}};
    // DoModal posts Down, Down, Enter, which opens "sub". Its hook then posts Down and Enter,
    // which choose "x", and Popup returns that item's id.
    EXPECT_EQ(menu->Popup(), sub->GetItemId(0));
    EXPECT_EQ(Script::selChanges, 3);  // two in the menu, one in the submenu, all seen on top
    EXPECT_FALSE(sub->IsVisible());
    EXPECT_FALSE(menu->IsVisible());

    // Escape in the third level ends everything.
    Script::keys = {{menu, KEY_UP}, {menu, KEY_ENTER}, {sub, KEY_UP}, {sub, KEY_ENTER}, {third, KEY_ESCAPE}};
    // Up goes to the last item of each menu, the one with a submenu, so each Enter opens one level
    // more before Escape ends the run with 0.
    EXPECT_EQ(menu->Popup(), 0u);
    EXPECT_FALSE(third->IsVisible() || sub->IsVisible() || menu->IsVisible());
    GUI_Destroy(menu);
}

// Set by the test below for Mouse::Start, which as a static function of a local struct can't use
// the test's local variables.
GMenu *gTop, *gInner;

TEST_F(GMenuTest, MouseReleaseInASubmenuChoosesItsItem) {
    GMenu* menu = Make({"abcdefghij", "sub"});
    GMenu* sub = Sub(menu, 1, {"x", "y"});
    menu->mDelay = 0.0f;
    menu->mStyle |= GS_ABSOLUTE;
    struct Mouse {
        static void Start(GUI*) {
            // Rendered before the mouse moves so that the rows are laid out. Rows are 12 high, so
            // y 18 falls in the second one, "sub".
            GUI_Render(gTop);
            GUI_SetMousePos(GPoint(10, 18));  // over "sub": opens at once
            gTop->SendEvent(GEVENT_MOUSEMOVE, 0, 0);
            // The submenu has just opened and needs its own layout. In it, y 14 falls in the
            // second row, "y".
            GUI_Render(gTop);
            const GPoint y = gInner->ClientToScreen(GPoint(2, 14));
            GUI_SetMousePos(y);
            gInner->SendEvent(GEVENT_MOUSEUP, 0, 0);
        }
    };
    gTop = menu;
    gInner = sub;
    menu->Open();
    const uint32_t code = menu->RunModal(Mouse::Start);
    menu->Close();
    EXPECT_EQ(code, 2u);
    // The choice made in the submenu is read from the outermost menu.
    EXPECT_EQ(menu->GetSelectedId(), sub->GetItemId(1));
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, HoverOpensASubmenuAfterItsDelay) {
    GMenu* menu = Make({"abcdefghij", "sub"});
    GMenu* sub = Sub(menu, 1, {"x"});
    menu->mStyle |= GS_ABSOLUTE;
    menu->Open();
    menu->Render(dc, GUI_RENDER_LAYOUT);
    GUI_SetMousePos(GPoint(10, 18));
    menu->UpdateHover(false);
    EXPECT_FALSE(sub->IsOpen());  // 120 ticks to count down
    // The count goes 120, 60, 0 without opening, then to -1. The event that takes it below 0 still
    // opens nothing; the next one does.
    for (int idle : {60, 60}) {
        menu->SendEvent(GEVENT_MOUSEIDLE, idle, 0);
        EXPECT_FALSE(sub->IsOpen());
    }
    menu->SendEvent(GEVENT_MOUSEIDLE, 1, 0);  // the countdown is below 0 now
    EXPECT_FALSE(sub->IsOpen());
    menu->SendEvent(GEVENT_MOUSEIDLE, 1, 0);
    EXPECT_TRUE(sub->IsOpen());

    // Hovering the other item gives the focus back, and the submenu closes.
    GUI_SetMousePos(GPoint(10, 2));
    menu->mDelay = 0.0f;
    menu->UpdateHover(false);
    EXPECT_TRUE(menu->HasFocus());
    EXPECT_FALSE(sub->IsOpen());
    GUI_SetMousePos(GPoint(10, 18));
    menu->UpdateHover(false);
    EXPECT_TRUE(sub->IsOpen());  // no delay: at the first update
    menu->Close();
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, UpdateHooksSetItemTextsBeforeTheMenuShows) {
    GMenu* menu = Make({"old"});
    GMenu* sub = Sub(menu, 0, {"inner"});
    // Static because the hook is a lambda without captures. It outlives one run of the test, hence
    // the clear.
    static std::vector<uint32_t> seen;
    seen.clear();
    menu->AddHook(MEVENT_UPDATEMENUITEM, [](GUI* object, int, int p1, int p2) -> uint32_t {
        seen.push_back(uint32_t(p1));
        // Renames only items of the outermost menu, the one without a parent, so "inner" keeps its
        // text although it is reported as well.
        if (GMenu* m = GMenu_GetItemMenu(uint32_t(p1)); m && m->GetHandle() == uint32_t(p2) && m->GetParent() == nullptr)
            static_cast<GMenu*>(object)->SetItemText(uint32_t(p1), GUIStr("new"));
        return 0;
    });
    menu->Open();
    EXPECT_EQ(seen, (std::vector<uint32_t>{menu->GetItemId(0), sub->GetItemId(0)}));  // depth first
    EXPECT_TRUE(menu->GetItemTextAt(0).Equals("new"));
    EXPECT_EQ(GMenu_GetParentItemId(sub->GetItemId(0)), menu->GetItemId(0));
    EXPECT_EQ(GMenu_GetParentItemId(menu->GetItemId(0)), 0u);
    menu->Close();
    GUI_Destroy(menu);
}

TEST_F(GMenuTest, LayoutKeysRoundTrip) {
    GMenu menu;
    menu.mMenuStyle = MS_ITEMTOOLTIPS;
    menu.mLeftMargin = 4;
    menu.mDelay = 0.25f;
    MapFile file;
    menu.SaveMembers(&file);
    EXPECT_EQ(file.values["GMenu.mMenuStyle"], "MS_ITEMTOOLTIPS");
    EXPECT_EQ(file.values["GMenu.mDelay"], "0.25");
    // A member still at its default is not written to the file.
    EXPECT_EQ(file.values.count("GMenu.mMinWidth"), 0u);
    GMenu copy;
    copy.LoadMembers(&file);
    EXPECT_EQ(copy.mLeftMargin, 4);
    EXPECT_EQ(copy.mMenuStyle, MS_ITEMTOOLTIPS);
    EXPECT_FLOAT_EQ(copy.mDelay, 0.25f);
    // Loading puts the default 1.0 in place of the 0.25 that the copy already held, so a missing
    // key resets a member and doesn't leave it alone.
    file.values.erase("GMenu.mDelay");
    copy.LoadMembers(&file);
    EXPECT_FLOAT_EQ(copy.mDelay, 1.0f);
}

TEST_F(GMenuTest, SubmenusTakeTheirLookFromTheOutermostMenusLayoutAtEveryOpening) {
    const std::string host = Fs_Root() + "/c/menutest/";
    std::filesystem::remove_all(host);
    Fs_MakeDirs(host);
    FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    GIO_SetDataPath("c:\\menutest\\");
    // The layout's "__Sub__" entry is the look for submenus: a left margin of 9, and a child that
    // comes from a children file of its own.
    datakit::GuiObject look{"__Sub__", "GMenu", {{"GMenu.mLeftMargin", "9"}}};
    look.childrenFile = "SubKids.gui";
    look.children = {{"<DECOR>", "GWidget", {}}};
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "MenuKids.gui", {look}, &error)) << error;

    GMenu* menu = Make({"a"});
    GIO_SetINICaching(false);
    menu->SetChildrenFile("MenuKids.gui");
    GMenu* sub = Sub(menu, 0, {"x"});
    // The second round shows that the child removed by closing is loaded again at the next
    // opening.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(menu->OpenSubmenu(0));
        EXPECT_EQ(sub->mLeftMargin, 9);
        EXPECT_NE(sub->FindChild("<DECOR>"), nullptr) << round;
        // The submenu takes the entry's settings but not its name.
        EXPECT_TRUE(sub->GetName().IsEmpty());
        menu->Close();
        EXPECT_EQ(sub->FindChild("<DECOR>"), nullptr) << round;
    }
    GUI_Destroy(menu);
    GIO_SetINICaching(true);
    GIO_SetDataPath(nullptr);
    FILESYS_shutdown();
}

TEST_F(GMenuTest, DesignModeShowsSampleItemsWithCascades) {
    GMenu* menu = new GMenu;
    // Edit mode is set before Begin, and the six samples are there once Begin returns. The first
    // three have submenus.
    menu->SetEditMode(true);
    menu->Begin();
    ASSERT_EQ(menu->GetItemCount(), 6);
    EXPECT_TRUE(menu->GetItemTextAt(5).Equals("test5"));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menu->GetSubmenu(i) != nullptr, i < 3) << i;
    GUI_Destroy(menu);
}

}  // namespace gmenu_test
