/*
 * Drives the toggle, tab and spin buttons with direct events and simulated frames, then checks
 * their state and the events they announce. A recording subclass stands in for the control or for
 * its listener, and spin tests share a fixture that builds a small tree with two arrows. Further
 * tests read members from in-memory layouts and load a view's children from a file written to
 * disk. Posted events count only after GUI_ProcessEvents has run, so the tests call it before
 * looking at them.
 */
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <cstdlib>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtooltip.h"
#include "libs/plexa/include/gui/gtoggle.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/guilayout.h"

namespace gtoggle_test {

// Keeps the list, tab and spin events it is sent.
template <class Base>
class Heard : public Base {
public:
    explicit Heard(GUI* parent) : Base(parent) {}
    std::vector<int> ids;
    // Two entries per event: the parameters of ids[n] are at 2n and 2n + 1.
    std::vector<int> params;

protected:
    // Records first and then passes the event on, so the control behaves as it would without the
    // recording.
    int EventProc(int id, int p1, int p2) override {
        if (id == LEVENT_SELCHANGED || id == CEVENT_ITEMSELECTED || id == TABEVENT_ACTIVATE ||
            id == SBEVENT_POSCHANGED) {
            ids.push_back(id);
            params.push_back(p1);
            params.push_back(p2);
        }
        return Base::EventProc(id, p1, p2);
    }
};

class GToggleTest : public GuiFrameTest {};

TEST_F(GToggleTest, ToggleCyclesSelectableItems) {
    GUI parent;
    Heard<GToggleButton> toggle(&parent);
    // Without items everything is swallowed and nothing is announced.
    toggle.SendEvent(BEVENT_PRESSED, 0, 0);
    for (int key : {203, 205}) EXPECT_TRUE(toggle.OnKeyDown(key, 0));
    for (int button : {3, 4}) EXPECT_TRUE(toggle.OnButtonDown(button, 0));
    EXPECT_TRUE(toggle.ids.empty());

    for (const char* text : {"zero", "one", "two"}) toggle.AddItem(GListItem(text));
    // Leaves items 0 and 2 as the only stops, so each step in the table has to skip item 1 or
    // wrap.
    toggle.GetItem(1, 0)->mFlags |= GLI_NOSELECT;
    struct Step {
        int action;  // 0 press, else a key or (negative) a pad button
        int selected;
        int event;
    } steps[] = {
        {0, 0, LEVENT_SELCHANGED},   {0, 2, LEVENT_SELCHANGED},     {0, 0, LEVENT_SELCHANGED},
        {203, 2, CEVENT_ITEMSELECTED}, {205, 0, CEVENT_ITEMSELECTED}, {-3, 2, CEVENT_ITEMSELECTED},
        {-4, 0, CEVENT_ITEMSELECTED},
    };
    // The selection starts at none and goes 0, 2, 0 by presses. Key 203 wraps back to 2, 205 wraps
    // on to 0, pad button 3 moves on to 2 and pad button 4 moves back to 0.
    for (const Step& s : steps) {
        // Cleared for each step so that the comparison below proves exactly one event.
        toggle.ids.clear();
        if (s.action == 0)
            toggle.SendEvent(BEVENT_PRESSED, 0, 0);
        else if (s.action > 0)
            toggle.OnKeyDown(s.action, 0);
        else
            toggle.OnButtonDown(-s.action, 0);
        EXPECT_EQ(toggle.GetCurSel(), s.selected) << s.action;
        EXPECT_EQ(toggle.ids, std::vector<int>{s.event}) << s.action;
    }
    // One selectable item: a press changes nothing and says nothing; a key still announces.
    toggle.GetItem(2, 0)->mFlags |= GLI_NOSELECT;
    // Only item 0 is left: the search past it finds nothing, wraps to 0 and meets the current
    // item, so SelectNext returns false.
    toggle.ids.clear();
    toggle.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(toggle.ids.empty());
    toggle.OnKeyDown(205, 0);
    EXPECT_EQ(toggle.ids, std::vector<int>{CEVENT_ITEMSELECTED});
    EXPECT_EQ(toggle.GetCurSel(), 0);
}

TEST_F(GToggleTest, TagShowsTheSelectionInTheStateColour) {
    const uint32_t palette = dc->AddPalette("tags");
    // The two colours differ only in the last digit, which tells the states apart in the checks
    // below.
    dc->SetPaletteColor(palette, CLRS_NORMAL, GColor(0xFF000001u));
    dc->SetPaletteColor(palette, CLRS_DISABLED, GColor(0xFF000003u));
    GUI parent;
    GToggleButton toggle(&parent);
    GUI* tag = new GUI(&toggle);
    tag->SetName("<TAG>");
    tag->SetPalette(palette);
    // Drawn with an empty list, which must hide the tag.
    toggle.OnDraw(dc);
    EXPECT_FALSE(tag->IsVisible());
    toggle.AddItem(GListItem("first"));
    toggle.AddItem(GListItem("second"));
    toggle.SendEvent(BEVENT_PRESSED, 0, 0);
    toggle.OnDraw(dc);
    EXPECT_TRUE(tag->IsVisible());
    EXPECT_EQ(tag->GetText(), GUIStr("first"));
    EXPECT_EQ(tag->GetColor().mValue, 0xFF000001u);
    // The press is sent straight to the button, so the selection still moves while it is disabled,
    // and only the colour shows the state.
    toggle.Enable(false);
    toggle.SendEvent(BEVENT_PRESSED, 0, 0);
    toggle.OnDraw(dc);
    EXPECT_EQ(tag->GetText(), GUIStr("second"));
    EXPECT_EQ(tag->GetColor().mValue, 0xFF000003u);

    // The layout editor sees sample items.
    GToggleButton sample(&parent);
    // Edit mode must be set before Begin, because the sample items are added in OnBegin.
    sample.SetEditMode(true);
    sample.Begin();
    ASSERT_EQ(sample.GetCount(), 3);
    EXPECT_EQ(sample.GetItemText(2, 0), GUIStr("option 2"));
    sample.End();
}

TEST_F(GToggleTest, TabButtonsSwitchTheirViews) {
    GUI parent;
    GTabButton tab1(&parent), tab2(&parent), loose(&parent);
    Heard<GUI> view1(&parent), view2(&parent);
    view1.SetName("view1");
    view2.SetName("view2");
    tab1.SetName("tab1");
    // Assigning the member directly does not touch the view; the views are first updated when the
    // parent begins.
    tab1.mTabView = "view1";
    tab2.mTabView = "view2";
    loose.mTabView = "nothing";
    tab2.mTabButtonStyle = TBS_BRINGTOTOP;
    // No tab is checked yet, so beginning hides both views and posts each an activation with 0.
    parent.Begin();
    EXPECT_FALSE(view1.IsVisible() || view2.IsVisible());
    EXPECT_EQ(tab1.mButtonStyle, uint32_t(BS_RADIO | BS_AUTOBUTTON));

    tab1.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(view1.IsVisible() && view1.IsEnabled());
    // Checking the second radio button unchecks the first, which hides view1 in the same call.
    tab2.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_FALSE(view1.IsVisible() || view1.IsEnabled());
    EXPECT_TRUE(view2.IsVisible());
    EXPECT_EQ(parent.GetFirstChild(), &tab2);  // brought to the front
    // Delivers what was posted so far. view1 gets 0 from the beginning, 1 from its own tab's press
    // and 0 from the other tab's press; the second parameter is 0 each time.
    GUI_ProcessEvents();
    EXPECT_EQ(view1.ids, (std::vector<int>{TABEVENT_ACTIVATE, TABEVENT_ACTIVATE, TABEVENT_ACTIVATE}));
    EXPECT_EQ(view1.params, (std::vector<int>{0, 0, 1, 0, 0, 0}));

    // Naming no sibling: still a radio button of the group.
    loose.SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(loose.GetCheck(), 1u);
    EXPECT_EQ(tab2.GetCheck(), 0u);
    EXPECT_FALSE(view2.IsVisible());

    // A tab button is not its own view.
    tab1.SetTabView("tab1");
    EXPECT_EQ(tab1.mTabView, GUIStr("view1"));
    tab1.SetTabView("view2");
    EXPECT_EQ(tab1.mTabView, GUIStr("view2"));
    parent.End();
}

// Builds a spin button with an up arrow over a down arrow, laid out so that mouse positions hit
// them.
class GSpinTest : public GToggleTest {
public:
    GUI* root = nullptr;
    Heard<GSpinButton>* spin = nullptr;
    GButton* up = nullptr;
    GButton* down = nullptr;

    void SetUp() override {
        GToggleTest::SetUp();
        root = new GUI;
        root->mBounds = GRect(0, 0, 200, 200);
        spin = new Heard<GSpinButton>(root);
        spin->mBounds = GRect(0, 0, 20, 40);
        // Both arrows must exist before root begins, because the spin button looks up their
        // handles in OnBegin. The up arrow covers y 0 to 20 and the down arrow 20 to 40.
        up = Arrow("<UP>", 0);
        down = Arrow("<DOWN>", 20);
        root->Begin();
        // The layout pass places the arrows, so that the pointer can be over one of them.
        root->Render(dc, GUI_RENDER_LAYOUT);
    }
    void TearDown() override {
        root->End();
        delete root;
        // The mouse position is global state and would carry over into the next test.
        GUI_SetMousePos(GPoint(0, 0));
        GToggleTest::TearDown();
    }
    GButton* Arrow(const char* name, int32_t y) {
        auto* b = new GButton(spin);
        b->SetName(name);
        b->mBounds = GRect(0, y, 20, 20);
        // Asks for notifications to the parent, which the spin button relies on to see presses and
        // state changes.
        b->ModifyStyle(0, GS_NOTIFY);
        return b;
    }
    // Each round advances time by one tick and then processes events, so idle steps run once per
    // round.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Tick(1);
            GUI_ProcessEvents();
        }
    }
};

TEST_F(GSpinTest, HoldingAcceleratesAndTheRangeHolds) {
    spin->SetRange(0, 1000);
    Frames(1);  // the arrows announce their first state
    // Inside the up arrow, which has to be under the pointer to count as held.
    GUI_SetMousePos(GPoint(10, 10));
    up->SendEvent(GEVENT_MOUSEDOWN, 0, 0);
    Frames(120);
    // A value near 150 with a speed near 200 fits a start at 100 per second that gains 100 per
    // second for one second: 100 + 50.
    EXPECT_NEAR(spin->GetPos(), 150, 3);
    EXPECT_GT(spin->GetSpeed(), 190.0f);
    const int32_t held = spin->GetPos();
    // The press goes through SetPos, which steps by one and clears the speed.
    up->SendEvent(GEVENT_MOUSEUP, 0, 0);  // the release is a press: one more
    EXPECT_EQ(spin->GetPos(), held + 1);
    Frames(2);
    EXPECT_EQ(spin->GetSpeed(), 0.0f);
    EXPECT_EQ(spin->GetPos(), held + 1);
}

TEST_F(GSpinTest, PressesStepWithinTheRangeAndTellTheBuddy) {
    spin->SetRange(0, 100);
    spin->SetPos(99);
    up->SendEvent(BEVENT_PRESSED, 0, 0);
    // The step from 100 to 101 is clamped to 100, so old and new are equal and no event is sent.
    // Only the pair 99, 100 remains.
    up->SendEvent(BEVENT_PRESSED, 0, 0);  // at the top: no event
    EXPECT_EQ(spin->params, (std::vector<int>{99, 100}));
    down->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(spin->GetPos(), 99);

    spin->SetRange(10, 5);  // a top below the bottom is raised
    EXPECT_EQ(spin->mMax, 10);
    EXPECT_EQ(spin->GetPos(), 10);

    Heard<GUI> buddy(root);
    buddy.SetName("field");
    spin->SetBuddy(GUIStr("field"));
    spin->params.clear();
    // The position of 10 lies inside the new range and stays, and changing the range announces
    // nothing.
    spin->SetRange(0, 50);
    down->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(spin->params.empty());
    EXPECT_EQ(buddy.params, (std::vector<int>{10, 9}));
    // A name without a sibling clears the buddy, so the step from 9 to 8 is reported to the spin
    // button again.
    spin->SetBuddy(GUIStr("nobody"));
    down->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(spin->params, (std::vector<int>{9, 8}));
    // The buddy is a local object and leaves root before its own lifetime ends.
    buddy.SetParent(nullptr);
}

TEST_F(GToggleTest, LayoutReadersMendTheirMembers) {
    // With no keys present, each read yields its default, which replaces the values set in code.
    MapFile empty;
    GToolTip tip(nullptr);
    tip.LoadMembers(&empty);
    EXPECT_EQ(tip.mDelayTime, 0.0f);  // a tip read from a layout shows at once
    EXPECT_EQ(tip.mShowTime, 0.0f);

    GUI parent;
    GTabButton tab(&parent);
    tab.SetName("tab");
    MapFile tabFile;
    // The view name equals the button's own name, so loading must clear it.
    tabFile.values = {{"GTabButton.mTabView", "tab"}, {"GTabButtom.mTabButtonStyle", "TBS_BRINGTOTOP"}};
    tab.LoadMembers(&tabFile);
    EXPECT_TRUE(tab.mTabView.IsEmpty());
    EXPECT_EQ(tab.mTabButtonStyle, uint32_t(TBS_BRINGTOTOP));

    // Must exist before spin loads, because the buddy's name is turned into a handle during the
    // load.
    GUI* field = new GUI(&parent);
    field->SetName("field");
    GSpinButton spin(&parent);
    MapFile spinFile;
    spinFile.values = {{"GSpinButton.mMin", "10"}, {"GSpinButton.mMax", "5"}, {"GSpinButton.mBuddy", "field"}};
    spin.LoadMembers(&spinFile);
    EXPECT_EQ(spin.mMax, 10);
    EXPECT_EQ(spin.GetPos(), 10);
    EXPECT_EQ(spin.mAccel, 0);
    // One map takes both objects' keys; the buddy's handle must come out as its name again.
    MapFile saved;
    spin.SaveMembers(&saved);
    tab.SaveMembers(&saved);
    EXPECT_EQ(saved.values["GSpinButton.mBuddy"], "field");
    EXPECT_EQ(saved.values["GTabButtom.mTabButtonStyle"], "TBS_BRINGTOTOP");

    GFrame frame(nullptr);
    MapFile frameFile;
    // Negative minimums are raised to 0, while the maximum of 300 passes unchanged.
    frameFile.values = {{"GFrame.mMinWidth", "-20"}, {"GFrame.mMinHeight", "-1"}, {"GFrame.mMaxWidth", "300"}};
    frame.LoadMembers(&frameFile);
    EXPECT_EQ(frame.mMinWidth, 0);
    EXPECT_EQ(frame.mMinHeight, 0);
    EXPECT_EQ(frame.mMaxWidth, 300);
}

TEST_F(GToggleTest, ATabViewLoadsItsChildrenOnceWhenFirstShown) {
    const std::string host = Fs_Root() + "/c/tabtest/";
    // Removes what an earlier run may have left, so the view can load only the file written below.
    std::filesystem::remove_all(host);
    Fs_MakeDirs(host);
    // The memory callbacks are set before the file system starts.
    FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    GIO_SetDataPath("c:\\tabtest\\");
    std::string error;
    datakit::GuiObject label;
    label.instance = "Label";
    label.className = "GWidget";
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Page.gui", {label}, &error)) << error;
    {
        // The inner block destroys the GUI objects before the file system is shut down.
        GUI parent;
        GTabButton tab(&parent), other(&parent);
        GUI view(&parent);
        view.SetName("page");
        tab.mTabView = "page";
        tab.mDynamicLoad = "Page.gui";
        parent.Begin();
        EXPECT_EQ(view.GetChildCount(), 0u);  // not while unchecked
        tab.SendEvent(BEVENT_PRESSED, 0, 0);
        ASSERT_EQ(view.GetChildCount(), 1u);
        GUI* loaded = view.FindChild("Label");
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(loaded->GetState() & GUI_STATE_BEGUN);
        EXPECT_EQ(view.GetChildrenFile(), nullptr);
        // Checking the other radio button hides the view, and checking the first shows it again.
        // An unchanged child pointer proves the children were kept and not loaded anew.
        other.SendEvent(BEVENT_PRESSED, 0, 0);
        tab.SendEvent(BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(view.GetChildCount(), 1u);  // loaded once
        EXPECT_EQ(view.FindChild("Label"), loaded);
        parent.End();
    }
    GIO_SetDataPath(nullptr);
    FILESYS_shutdown();
}

}  // namespace gtoggle_test
