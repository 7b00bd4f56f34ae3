/*
 * Exercises a tree of GUI objects: handles, child orders, lookups, coordinates, parent links,
 * capture and focus, teardown and the shared name pool. Box is a small object that records the
 * events it receives, Panel adds one more class level below it, and Names flattens a child order
 * into a string that is easy to compare. Roots live on the stack while their children come from
 * new; a root's end takes its children with it, so a test needs no delete for them.
 */
#include <string>

#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"

namespace guiobject_test {

class Box : public GUI {
public:
    GUI_DECLARE_CLASS(Box, GUI)
    Box(GUI* parent, const char* name, int32_t z = 0, int32_t tab = 0) : GUI(nullptr) {
        SetName(GUIStr(name));
        mZOrder = z;
        mTabOrder = tab;
        // Joining the parent comes last, so that the name and both sort keys are already in place
        // when the parent sorts the new child in.
        SetParent(parent);
    }
    std::string events;

protected:
    // Logs the id in decimal with a trailing comma, then lets the base class handle the event as
    // usual. Events sent while the GUI base is being built or destroyed do not reach this
    // override, because Box does not exist at those moments.
    int EventProc(int id, int p1, int p2) override {
        events += std::to_string(id) + ",";
        return GUI::EventProc(id, p1, p2);
    }
};

class Panel : public Box {
public:
    GUI_DECLARE_CLASS(Panel, Box)
    using Box::Box;
};

std::string Names(const GUI& parent, int order) {
    std::string s;
    for (int i = 0; i < int(parent.GetChildCount()); ++i) s += parent.GetChild(i, order)->GetName().GetAnsi();
    return s;
}

using GuiTreeTest = GuiTest;

TEST_F(GuiTreeTest, HandlesComeFourApartAndResolve) {
    Box a(nullptr, "a");
    Box b(nullptr, "b");
    // Handles leave remainder 1 when divided by 4, so 0 can stand for no object.
    EXPECT_EQ(a.GetHandle() % 4, 1u);
    EXPECT_EQ(b.GetHandle(), a.GetHandle() + 4);
    EXPECT_EQ(GUI_FromHandle(b.GetHandle()), &b);
    EXPECT_EQ(GUI_FromHandle(0), nullptr);
}

TEST_F(GuiTreeTest, ChildrenSortIntoThreeOrders) {
    Box root(nullptr, "R");
    new Box(&root, "a", 2, 3);
    new Box(&root, "b", 1, 1);
    Box* c = new Box(&root, "c", 2, 2);
    EXPECT_EQ(Names(root, GUI_ORDER_CREATION), "abc");
    EXPECT_EQ(Names(root, GUI_ORDER_Z), "bca");  // c came later with a's key: before a
    // Tab keys are a=3, b=1, c=2, which gives b, c, a going forward and a, c, b going backward.
    EXPECT_EQ(Names(root, GUI_ORDER_TAB), "bca");
    EXPECT_EQ(Names(root, GUI_ORDER_TABBACK), "acb");
    EXPECT_EQ(root.GetChild(3, GUI_ORDER_Z), nullptr);
    EXPECT_EQ(root.GetChild(0, GUI_ORDER_TABBACK)->GetName().GetAnsi(), std::string("a"));

    // Position 0 is the top of the z order: "bca" becomes "cba" when c moves to the front.
    // SendToBottom moves a child to the last position.
    c->BringToTop();
    EXPECT_EQ(Names(root, GUI_ORDER_Z), "cba");
    root.FindChild("b")->BringToTop();
    EXPECT_EQ(Names(root, GUI_ORDER_Z), "bca");
    root.FindChild("b")->SendToBottom();
    EXPECT_EQ(Names(root, GUI_ORDER_Z), "cab");

    GUI* first = root.GetChild(0, GUI_ORDER_CREATION);
    GUI* last = root.GetChild(2, GUI_ORDER_CREATION);
    // The first argument chooses whether the walk wraps around at the ends or answers null there.
    EXPECT_EQ(last->GetNextSibling(false, GUI_ORDER_CREATION), nullptr);
    EXPECT_EQ(last->GetNextSibling(true, GUI_ORDER_CREATION), first);
    EXPECT_EQ(first->GetPrevSibling(true, GUI_ORDER_CREATION), last);
    // The object itself is not counted, so three children have two siblings each.
    EXPECT_EQ(first->GetSiblingCount(), 2u);
    EXPECT_EQ(root.GetSiblingCount(), 0u);

    std::string seen;
    root.ForEachChild(
        [](GUI* child, void* out, void*) {
            *static_cast<std::string*>(out) += child->GetName().GetAnsi();
            return !child->GetName().Equals("b");
        },
        &seen, nullptr, GUI::CompareTabBack);
    EXPECT_EQ(seen, "acb");  // backwards by tab order; b answers false and ends the walk
}

TEST_F(GuiTreeTest, LookupsByHandleNameAndPath) {
    for (int n : {3, 6}) {
        Box root(nullptr, "R");
        std::vector<GUI*> kids;
        // The children share one name, so the handle is what tells them apart.
        for (int i = 0; i < n; ++i) kids.push_back(new Box(&root, "k"));
        for (GUI* k : kids) EXPECT_EQ(root.FindChildByHandle(k->GetHandle()), k) << n;
        EXPECT_EQ(root.FindChildByHandle(root.GetHandle()), nullptr);
        EXPECT_EQ(root.FindChildByHandle(kids.back()->GetHandle() + 4), nullptr);
    }
    Panel top(nullptr, "Top");
    Box* mid = new Box(&top, "Mid");
    Box* leaf = new Box(mid, "Leaf");
    Box* other = new Box(mid, "Other");
    // The path is a list of step and name pairs closed by 0, followed from the object it is called
    // on: top to its child Mid, to Mid's child Leaf, to Leaf's sibling Other.
    EXPECT_EQ(top.FindPath(GUI_FIND_CHILD, "Mid", GUI_FIND_CHILD, "Leaf", GUI_FIND_SIBLING, "Other", 0), other);
    EXPECT_EQ(leaf->FindPath(GUI_FIND_PARENT, "Mid", GUI_FIND_PARENT, "Top", 0), &top);
    // A parent step climbs exactly one level. Leaf's parent is Mid, so asking for Top at once
    // fails.
    EXPECT_EQ(leaf->FindPath(GUI_FIND_PARENT, "Top", 0), nullptr);
    // The search climbs from the parent upward, and a null name accepts any object of the class.
    // Here it passes mid, which is a Box, and stops at the Panel.
    EXPECT_EQ(leaf->FindObject("Panel", nullptr, 0), &top);
    EXPECT_EQ(leaf->FindObject("Box", nullptr, 0), mid);
    EXPECT_EQ(leaf->FindObject("Box", nullptr, 1), mid);
    EXPECT_EQ(leaf->FindObject("Box", "Top", 1), nullptr);  // Top is a Panel by name
    EXPECT_EQ(leaf->FindObject("", "", 0), nullptr);
    EXPECT_EQ(leaf->FindObject(nullptr, "Leaf", 0), nullptr);  // never itself
    EXPECT_TRUE(top.IsDescendant(leaf->GetHandle()));
    EXPECT_FALSE(leaf->IsDescendant(top.GetHandle()));
    EXPECT_TRUE(top.IsKindOfClass(&Box::ClassName));
    EXPECT_TRUE(top.IsKindOf("GUI"));
    // mid is a plain Box, so the cast down to Panel answers null.
    EXPECT_EQ(GUI_DynamicCast(&Panel::ClassName, mid), nullptr);
}

TEST_F(GuiTreeTest, ScreenCoordinatesStopAtAbsoluteAndSkipNoScroll) {
    Box root(nullptr, "R");
    root.SetBounds(GRect(100, 100, 400, 400));
    root.SetScrollPos(GPoint(-10, -20));
    Box* panel = new Box(&root, "P");
    panel->SetBounds(GRect(10, 10, 100, 100));
    Box* fixed = new Box(&root, "F");
    fixed->SetBounds(GRect(10, 10, 100, 100));
    fixed->mStyle |= GS_NOSCROLL;
    Box* abs = new Box(panel, "A");
    abs->SetBounds(GRect(5, 5, 10, 10));
    abs->mStyle |= GS_ABSOLUTE;
    Box* inside = new Box(abs, "I");
    inside->SetBounds(GRect(1, 2, 3, 4));

    // Root origin 100,100 plus root scroll -10,-20 plus panel origin 10,10 gives 100,90. The fixed
    // box ignores the scroll and lands on 110,110.
    EXPECT_EQ(panel->ClientToScreen(GPoint(0, 0)), GPoint(100, 90));
    EXPECT_EQ(fixed->ClientToScreen(GPoint(0, 0)), GPoint(110, 110));
    // The climb ends at the absolute box: 5,5 plus 1,2 gives 6,7, and neither panel nor root adds
    // anything.
    EXPECT_EQ(inside->ClientToScreen(GPoint(0, 0)), GPoint(6, 7));
    EXPECT_EQ(panel->ScreenToClient(GPoint(100, 90)), GPoint(0, 0));
    EXPECT_EQ(inside->ScreenToClient(inside->ClientToScreen(GPoint(3, 3))), GPoint(3, 3));
}

TEST_F(GuiTreeTest, ParentLinksAndEditMode) {
    Box root(nullptr, "R");
    // Edit mode is set before the child exists, so the child has to pick it up on joining.
    root.SetEditMode(true);
    Box* child = new Box(&root, "c");
    EXPECT_TRUE(child->GetState() & GUI_STATE_EDIT);
    printed.clear();
    child->SetParent(child);
    EXPECT_EQ(printed, "ASSERT: parent!=this\n");
    EXPECT_EQ(root.AddChild(&root), GUI_INTERNAL_ERROR);
    EXPECT_EQ(root.AddChild(nullptr), GUI_NULL_POINTER);

    Box other(nullptr, "O");
    // Adding a child that already has a parent moves it, so root must lose it.
    other.AddChild(child);
    EXPECT_EQ(root.GetChildCount(), 0u);
    EXPECT_EQ(child->GetParent(), &other);
    delete child;  // leaves its parent's lists as it goes
    EXPECT_EQ(other.GetChildCount(), 0u);
    EXPECT_EQ(other.GetChild(0, GUI_ORDER_Z), nullptr);
}

TEST_F(GuiTreeTest, HidingDropsTheCaptureDisablingTheFocusToo) {
    Box root(nullptr, "R");
    Box* panel = new Box(&root, "P");
    Box* button = new Box(panel, "B");
    button->SetCapture();
    button->SetFocus();
    // Drops whatever taking the capture and the focus logged, so that the later check sees just
    // the effect of hiding.
    button->events.clear();
    panel->Show(false);
    EXPECT_EQ(GUI_GetCapture(), 0u);
    EXPECT_EQ(GUI_GetFocus(), button->GetHandle());
    EXPECT_EQ(button->events, std::to_string(GEVENT_CAPTURECHANGED) + ",");
    panel->Enable(false);
    EXPECT_EQ(GUI_GetFocus(), 0u);
    // Disabling the panel leaves the button's own flag set; the answer for the tree takes the
    // parents into account.
    EXPECT_FALSE(button->IsEnabledInTree());
    EXPECT_TRUE(button->IsEnabled());
}

TEST_F(GuiTreeTest, DestroyingTheTreeEndsEveryChild) {
    int32_t before = GUI_GetNewCount();
    {
        Box root(nullptr, "R");
        Box* a = new Box(&root, "a");
        new Box(a, "a1");
        new Box(&root, "b");
        EXPECT_EQ(gEventQ->GetCount(), 4u);
        // Deleting a takes a1 along, so the queue falls from four entries to two, those of root
        // and b.
        EXPECT_EQ(root.DeleteChild(a), GUI_OK);
        EXPECT_EQ(gEventQ->GetCount(), 2u);
    }
    EXPECT_EQ(gEventQ->GetCount(), 0u);
    EXPECT_EQ(GUI_GetNewCount(), before);
}

TEST_F(GuiTreeTest, ThePoolSharesNamesAndReleasesThemAtZero) {
    Box a(nullptr, "a"), b(nullptr, "b");
    a.SetChildrenFile("Menu.gui");
    b.SetChildrenFile("Menu.gui");
    EXPECT_EQ(a.GetChildrenFile(), b.GetChildrenFile());
    EXPECT_EQ(GUI_PoolCount(), 1u);
    // b still uses the first name, so it stays in the pool beside the new one.
    a.SetChildrenFile("Other.gui");
    EXPECT_EQ(GUI_PoolCount(), 2u);
    b.SetChildrenFile(nullptr);
    a.SetChildrenFile(nullptr);
    EXPECT_EQ(GUI_PoolCount(), 0u);
    GUIStr foreign("Menu.gui");
    GUI_PoolRelease(&foreign);  // reported through the platform assertion, then ignored
}

}  // namespace guiobject_test
