/*
 * Drives the band and the marquee handler directly with made-up mouse positions and checks the
 * selection, the tree row and the bounds that result. SetUp writes a small screen layout, opens it
 * and adds an unnamed object by hand, and the coordinates in the tests rely on that arrangement.
 * The hit list is answered by a script that records its rows in popped and picks the row given by
 * choose. Marquee tests set a rectangle first and then call GEdit_MarqueeEvents, as no real drag
 * takes place.
 */
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtree.h"

namespace geditband_test {

using namespace gedittest;

// Describes an object with its bounds and z-order, and with a layout flag if one is given. The
// children of such an object are added by the caller.
datakit::GuiObject At(const std::string& instance, const std::string& className, int x, int y, int w, int h, int z,
                      const char* layout = nullptr) {
    datakit::GuiObject o;
    o.instance = instance;
    o.className = className;
    o.members = {{"GUI.mBounds", datakit::GuiRect(x, y, w, h)}, {"GUI.mZOrder", std::to_string(z)}};
    if (layout) o.members.push_back({"GUI.mLayout", layout});
    return o;
}

// Back (0,0 300x300) holds nothing; Front and Over overlap inside it; Left and Right both load
// "Shared.gui" (Knob); an unnamed object at (400, 300) holds Hidden.
class GEditBandTest : public GEditTest {
protected:
    GUI* screen = nullptr;
    std::vector<std::string> popped;  // the hit list when it popped up
    int choose = -1;                  // the row chosen in it; -1 cancels

    // The order matters: the file has to exist before OpenFile reads it, and the unnamed objects
    // are created after that, so the tree is built once more to include them.
    void SetUp() override {
        GEditTest::SetUp();
        datakit::GuiObject left = At("Left", "GWidget", 320, 0, 100, 100, 5);
        datakit::GuiObject right = At("Right", "GWidget", 320, 120, 100, 100, 6);
        // Both objects name the same children file, which makes the two knobs copies of one layout
        // object: a change to one should reach the other.
        left.childrenFile = right.childrenFile = "Shared.gui";
        left.children = right.children = {At("Knob", "GButton", 10, 10, 40, 20, 0)};
        datakit::GuiObject corner = At("Corner", "GWidget", 560, 400, 70, 70, 7);
        corner.childrenFile = "Corner.gui";
        // One child for each layout flag that the marquee handler treats specially.
        corner.children = {At("Fill", "GWidget", 0, 0, 50, 50, 0, "LAYOUT_SIZETOPARENT"),
                           At("Shrink", "GWidget", 0, 0, 50, 50, 1, "LAYOUT_SHRINKTOFIT")};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui",
                                           {At("Back", "GWidget", 0, 0, 300, 300, 3), At("Front", "GButton", 50, 50, 100, 100, 1),
                                            At("Over", "GText", 100, 100, 100, 100, 2), left, right, corner},
                                           &error))
            << error;
        ASSERT_NO_FATAL_FAILURE(Create());
        gEditor->OpenFile(GUIStr("Screen.gui"));
        screen = gEditor->GetScreen();
        GUI* unnamed = GUI_Create("", "", "GWidget", screen);
        unnamed->SetBounds(GRect(400, 300, 100, 100));
        GUI_Create("", "Hidden", "GText", unnamed)->SetBounds(GRect(0, 0, 50, 50));
        gEditor->BuildTree(screen);
        gScript = [this](int) {
            GMenu* menu = gEditor->mObjectMenu;
            // The script is called for other modal loops too; it acts only when the object menu is
            // the one running.
            if (GUI_GetModal() != menu) return;
            for (int i = 0; i < menu->GetItemCount(); ++i) popped.push_back(menu->GetItemTextAt(i).GetAnsi());
            if (choose >= 0) menu->Select(choose);
            menu->Exit(choose >= 0 ? 2 : 3);
        };
    }
    // A drag from one point to the other with the left button; alt adds the Alt bit.
    void Drag(GPoint from, GPoint to, bool alt = false) {
        // The press and the release carry no button flag, but the move must carry GMOD_BUTTON0, or
        // the editor would drop the band. The hit list is cleared first, so popped afterwards
        // belongs to this drag alone.
        popped.clear();
        GUI_SetMousePos(from);
        ASSERT_TRUE(gEditor->OnMouseDown(0, 0));
        GUI_SetMousePos(to);
        gEditor->OnMouseMove(GPoint(0, 0), GMOD_BUTTON0);
        ASSERT_TRUE(gEditor->OnMouseUp(0, alt ? uint32_t(GMOD_LALT) : 0u));
    }
    uint32_t Handle(const char* name) { return screen->FindChild(name)->GetHandle(); }
    GTree* Tree() { return gEditor->mTree; }
};

TEST_F(GEditBandTest, BandHitsNamedObjectsInZOrder) {
    // A click: everything under the point, parents included; a pop-up when more than one.
    choose = 1;
    // Front covers 50 to 150 and Back 0 to 300, so both contain the point, while Over starts at
    // 100 and does not. Front has z-order 1 and Back 3, so Front is listed first and row 1 is
    // Back.
    Drag(GPoint(60, 60), GPoint(60, 60));
    EXPECT_EQ(popped, (std::vector<std::string>{"Front.GButton", "Back.GWidget"}));
    EXPECT_EQ(gEditor->GetSelection(), Handle("Back"));
    EXPECT_EQ(Tree()->GetItem(Tree()->GetCurSel())->GetData(), Handle("Back"));
    EXPECT_EQ(gEditor->mMarquee->GetRect(), GRect(0, 0, 300, 300));

    // Two overlapping objects; cancelling changes nothing.
    choose = -1;
    // The band lies in the overlap of Front (50 to 150) and Over (100 to 200), with Back below
    // both, which gives three rows in the order of their z values 1, 2 and 3.
    Drag(GPoint(120, 120), GPoint(140, 140));
    const std::vector<std::string> downRight = popped;
    EXPECT_EQ(downRight, (std::vector<std::string>{"Front.GButton", "Over.GText", "Back.GWidget"}));
    EXPECT_EQ(gEditor->GetSelection(), Handle("Back"));

    // Up and left hits what down and right does.
    choose = 1;
    // The same area dragged the other way gives a width and height of -20 before they are
    // normalized. Row 1 is now Over.
    Drag(GPoint(140, 140), GPoint(120, 120));
    EXPECT_EQ(popped, downRight);
    EXPECT_EQ(gEditor->GetSelection(), Handle("Over"));
    EXPECT_EQ(Tree()->GetItem(Tree()->GetCurSel())->GetData(), Handle("Over"));
    EXPECT_EQ(gEditor->mMarquee->GetRect(), GRect(100, 100, 100, 100));

    // An object the tree does not show yet is hit, but cannot be selected.
    GUI* late = GUI_Create("", "Late", "GWidget", screen);
    late->SetBounds(GRect(0, 400, 50, 50));
    // Late is the only object here, so it is chosen without a pop-up. It was created after the
    // tree was built, has no row in it, and the selection stays on Over.
    Drag(GPoint(10, 410), GPoint(20, 420));
    EXPECT_EQ(gEditor->GetSelection(), Handle("Over"));
    GUI_Destroy(late);

    // Only unnamed objects and what is below them: the screen.
    Drag(GPoint(420, 320), GPoint(440, 340));
    EXPECT_TRUE(popped.empty());
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());

    // With Alt held the search runs below the selection: Left holds Knob.
    gEditor->SelectInTree(Handle("Left"));
    // Left stands at (320, 0) and Knob at (10, 10) inside it, so (335, 15) is over both. Searching
    // below Left tests only its children, hence a single hit and no pop-up.
    Drag(GPoint(335, 15), GPoint(335, 15), true);
    EXPECT_TRUE(popped.empty());
    EXPECT_EQ(gEditor->GetSelection(), screen->FindChild("Left")->FindChild("Knob")->GetHandle());

    // A move without the left button drops the band: the release selects nothing.
    const uint32_t before = gEditor->GetSelection();
    GUI_SetMousePos(GPoint(60, 60));
    gEditor->OnMouseDown(0, 0);
    gEditor->OnMouseMove(GPoint(0, 0), 0);
    // Fails only if the release was handled and also changed the selection; the base class may
    // still return true for it.
    EXPECT_FALSE(gEditor->OnMouseUp(0, 0) && gEditor->GetSelection() != before);
    EXPECT_EQ(gEditor->GetSelection(), before);
}

TEST_F(GEditBandTest, WithoutTheMarqueeTheMouseIsTheWidgetsOwn) {
    GMarquee* marquee = gEditor->mMarquee;
    // Each call below is compared with the same call on GWidget, which shows that the editor adds
    // nothing of its own. The pointer is put back at the end, since the editor still owns a
    // marquee that later code may use.
    gEditor->mMarquee = nullptr;
    GUI_SetMousePos(GPoint(60, 60));
    const uint32_t before = gEditor->GetSelection();
    EXPECT_EQ(gEditor->OnMouseDown(0, 0), gEditor->GWidget::OnMouseDown(0, 0));
    EXPECT_FALSE(gEditor->mDragging);
    EXPECT_EQ(gEditor->OnMouseUp(0, 0), gEditor->GWidget::OnMouseUp(0, 0));
    EXPECT_EQ(gEditor->OnMouseUp(1, 0), gEditor->GWidget::OnMouseUp(1, 0));  // no object menu either
    EXPECT_TRUE(popped.empty());
    EXPECT_EQ(gEditor->GetSelection(), before);
    gEditor->mMarquee = marquee;
}

TEST_F(GEditBandTest, AnObjectWithoutAParentIsNeitherMovedNorSized) {
    GUI* orphan = GUI_Create("", "Orphan", "GWidget", nullptr);
    orphan->SetBounds(GRect(5, 5, 30, 30));
    // Selected by handle, because an object outside the screen has no row in the tree.
    gEditor->Select(orphan->GetHandle());
    ASSERT_EQ(gEditor->GetSelection(), orphan->GetHandle());
    // The list is emptied beforehand, so that a refresh would show up as new rows.
    gEditor->mPropertyList->ResetContent();
    gEditor->mMarquee->SetRect(GRect(100, 100, 60, 60));
    GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_MOVED, 0, 0);
    GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_SIZED, 0, 0);
    EXPECT_EQ(orphan->GetBounds(), GRect(5, 5, 30, 30));
    EXPECT_EQ(gEditor->mPropertyList->GetCount(), 0);  // and the list is not refilled
    GUI_Destroy(orphan);
}

TEST_F(GEditBandTest, MarqueeFollowsTheLayoutFlags) {
    GUI* corner = screen->FindChild("Corner");
    GUI* fill = corner->FindChild("Fill");
    gEditor->SelectInTree(fill->GetHandle());
    EXPECT_FALSE(gEditor->mMarqueeButton->IsEnabled());
    // The object fills its parent, so turning the marquee on has no effect.
    gEditor->SetMarqueeOn(true);
    EXPECT_FALSE(gEditor->IsMarqueeOn());
    // Taken before the event, as the handler must bring the marquee back to exactly this
    // rectangle.
    const GRect framed = fill->ClientToScreen(fill->GetClientRect());
    const GRect bounds = fill->GetBounds();
    gEditor->mMarquee->SetRect(GRect(0, 0, 10, 10));
    GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_MOVED, 0, 0);
    EXPECT_EQ(gEditor->mMarquee->GetRect(), framed);
    EXPECT_EQ(fill->GetBounds(), bounds);

    GUI* shrink = corner->FindChild("Shrink");
    gEditor->SelectInTree(shrink->GetHandle());
    // An object that shrinks to its content can be moved but not sized.
    EXPECT_EQ(gEditor->mMarquee->mMQStyle, uint32_t(MQS_MOVE));
    const GRect shrunk = shrink->GetBounds();
    gEditor->mMarquee->SetRect(GRect(560, 300, 90, 90));
    GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_SIZED, 0, 0);
    EXPECT_EQ(shrink->GetBounds(), shrunk);
    // The marquee keeps the rectangle it was given although the object did not take that size.
    EXPECT_EQ(gEditor->mMarquee->GetRect(), GRect(560, 300, 90, 90));
    // Corner stands at (560, 400), so a marquee at (570, 415) is (10, 15) inside it. The grid is
    // still 1 by 1 and changes nothing.
    gEditor->mMarquee->SetRect(GRect(570, 415, 50, 50));
    GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_MOVED, 0, 0);
    EXPECT_EQ(shrink->GetBounds().x, 10);
    EXPECT_EQ(shrink->GetBounds().y, 15);
}

TEST_F(GEditBandTest, MovesAndSizesSnapToTheGridAndReachTheCopies) {
    GUI* left = screen->FindChild("Left");
    GUI* knob = left->FindChild("Knob");
    GUI* copy = screen->FindChild("Right")->FindChild("Knob");
    gEditor->SelectInTree(knob->GetHandle());
    ASSERT_TRUE(gEditor->CanUseMarquee());
    GMarquee* marquee = gEditor->mMarquee;
    const GPoint origin = left->ClientToScreen(GPoint(0, 0));

    gEditor->mGrid = GSize(10, 10);
    // Relative to Left the marquee is at (37, -4). With a step of 10, 37 becomes 30, and -4
    // becomes 0 because snapping goes toward zero.
    marquee->SetRect(GRect(origin.x + 37, origin.y - 4, 40, 20));
    GEdit_MarqueeEvents(marquee, MQEVENT_MOVED, 0, 0);
    EXPECT_EQ(knob->GetBounds(), GRect(30, 0, 40, 20));
    EXPECT_EQ(copy->GetBounds(), GRect(30, 0, 40, 20));  // at once

    gEditor->mGrid = GSize(8, 8);
    // The size 50 by 17 snaps to 48 by 16. The position did not change and so is not snapped: x
    // stays 30, although the nearest step of 8 below it is 24.
    marquee->SetRect(GRect(origin.x + 30, origin.y, 50, 17));
    GEdit_MarqueeEvents(marquee, MQEVENT_SIZED, 0, 0);
    EXPECT_EQ(knob->GetBounds(), GRect(30, 0, 48, 16));
    EXPECT_EQ(copy->GetBounds(), GRect(30, 0, 40, 20));  // only when the drag ends
    // The release saves the object, and that is what carries the new size to the copy.
    EXPECT_EQ(GEdit_MarqueeEvents(marquee, GEVENT_MOUSEUP, 0, 0), 0u);
    EXPECT_EQ(copy->GetBounds(), GRect(30, 0, 48, 16));

    EXPECT_EQ(gEditor->SnapPoint(GPoint(13, -13)), GPoint(8, -8));

    // A right click on the marquee puts it back over the selection and ends marquee mode.
    gEditor->SetMarqueeOn(true);
    ASSERT_TRUE(gEditor->IsMarqueeOn());
    // The marquee is moved away first, so that its return over the selection can be seen.
    marquee->SetRect(GRect(0, 0, 5, 5));
    EXPECT_EQ(GEdit_MarqueeEvents(marquee, GEVENT_MOUSEUP, 1, 0), 1u);
    EXPECT_FALSE(gEditor->IsMarqueeOn());
    EXPECT_EQ(marquee->GetRect(), knob->ClientToScreen(knob->GetClientRect()));

    // With anything in the low byte of its flags the right click saves instead: the copy reads
    // the new bounds.
    gEditor->SetMarqueeOn(true);
    // The bounds are set without the marquee handler, so only the save can bring them to the copy.
    knob->SetBounds(GRect(20, 20, 24, 8));
    EXPECT_EQ(GEdit_MarqueeEvents(marquee, GEVENT_MOUSEUP, 1, 1), 0u);
    EXPECT_TRUE(gEditor->IsMarqueeOn());
    EXPECT_EQ(copy->GetBounds(), GRect(20, 20, 24, 8));
}

TEST_F(GEditBandTest, GridPromptKeepsStepsAtLeastOne) {
    struct Case {
        const char* typed;
        GSize grid;
    } cases[] = {{"[ 0, -5 ]", GSize(1, 1)}, {"[ 4, 6 ]", GSize(4, 6)}, {"[ 16,  ]", GSize(16, 6)}, {"", GSize(16, 6)}};
    std::vector<std::string> shown;  // prompt, starting text and whether only numbers can be typed
    // The cases run in order, and each starts from the grid the one before it left. "[ 0, -5 ]" is
    // raised to 1 by 1, a missing second number keeps the 6 from "[ 4, 6 ]", and empty text keeps
    // both steps.
    for (const Case& c : cases) {
        // Replaces the script from SetUp. It is set again for each case because it refers to the
        // current c.
        gScript = [&](int) {
            if (GDialog* box = ModalDialog("KeyEdit_STR")) {
                auto* edit = static_cast<GEditText*>(box->FindChild("<EDIT>"));
                const std::string prompt = Text(box->FindChild("<TEXT>"));
                shown.push_back(prompt + " " + Text(edit) + (edit->GetFilter() == FILTER_FORNUMBER ? " numbers" : " any"));
                edit->SetText(GUIStr(c.typed));
                box->Exit(GDIALOG_EXIT_OK);
            }
        };
        gEditor->EditGrid();
        EXPECT_EQ(gEditor->mGrid, c.grid) << c.typed;
    }
    // The prompt starts with the grid in force when it opens: the first shows the initial 1 by 1,
    // the last what the third case left.
    EXPECT_EQ(shown.front(), "Grid Settings [ 1, 1 ] numbers");
    EXPECT_EQ(shown.back(), "Grid Settings [ 16, 6 ] numbers");
}

}  // namespace geditband_test
