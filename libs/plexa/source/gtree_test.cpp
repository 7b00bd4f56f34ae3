#include <string>
#include <vector>

#include "libs/plexa/include/gui/gtree.h"
#include "libs/plexa/source/guitest.h"

namespace gtree_test {

enum { KEY_ENTER = 28, KEY_PAGEUP = 201, KEY_PAGEDOWN = 209, KEY_DOWN = 208 };

class GTreeTest : public GuiFrameTest {
protected:
    uint32_t palette = 0;
    void SetUp() override {
        GuiFrameTest::SetUp();
        palette = dc->AddPalette("tree");
        for (uint32_t i = 0; i < CLRS_COUNT; ++i) dc->palettes[palette].colors[i] = GColor(0xFF000000u + i);
    }
    // root: a (a1, a2), b, c; everything expanded, 10-pixel rows and indent, 100 x 40.
    GTree* Make(uint32_t style = 0) {
        GTree* tree = new GTree;
        tree->mTreeStyle = style;
        tree->mRowHeight = 10;
        tree->mIndent = 10;
        tree->SetBounds(GRect(0, 0, 100, 40));
        tree->SetPalette(palette);
        GTreeItem* root = tree->GetItemRoot();
        GTreeItem* a = new GTreeItem(GUIStr("a"), 1);
        root->AddChild(a);
        a->AddChild(new GTreeItem(GUIStr("a1"), 11));
        a->AddChild(new GTreeItem(GUIStr("a2"), 12));
        root->AddChild(new GTreeItem(GUIStr("b"), 2));
        root->AddChild(new GTreeItem(GUIStr("c"), 3));
        root->Expand(true);
        a->Expand(true);
        tree->UpdateLayout();
        tree->Begin();
        return tree;
    }
    static std::string Rows(GTree* tree) {
        std::string out;
        for (int r = 0; r < tree->GetRowCount(); ++r) {
            GTreeItem* item = tree->GetItem(r);
            out += (item->GetText().IsEmpty() ? std::string("root") : item->GetText().GetAnsi()) + ":" +
                   std::to_string(item->GetDepth()) + " ";
        }
        return out;
    }
    static std::string Selected(GTree* tree) {
        std::string out;
        for (int r = 0; r < tree->GetRowCount(); ++r) out += tree->IsRowSelected(r) ? "x" : ".";
        return out;
    }
    // A press over the row's middle.
    static void Click(GTree* tree, int row, uint32_t modifiers = 0) {
        GUI_SetMousePos(tree->ClientToScreen(GPoint(5, row * 10 + 5)));
        tree->SendEvent(GEVENT_MOUSEDOWN, 0, int(modifiers));
        tree->SendEvent(GEVENT_MOUSEUP, 0, 0);
    }
    static int Queued(GTree* tree, int id) {
        int count = 0, got, p1, p2;
        while (tree->PeekEvent(&got, &p1, &p2, id, id, true)) ++count;
        return count;
    }
};

TEST_F(GTreeTest, RowsFollowTheShownItemsInPreOrder) {
    GTree* fresh = new GTree;
    EXPECT_EQ(fresh->GetRowCount(), 1);
    fresh->GetItemRoot()->AddChild(new GTreeItem(GUIStr("x")));
    fresh->UpdateLayout();
    EXPECT_EQ(fresh->GetRowCount(), 1);  // the root is collapsed
    GUI_Destroy(fresh);

    GTree* tree = Make();
    EXPECT_EQ(Rows(tree), "root:0 a:1 a1:2 a2:2 b:1 c:1 ");
    GTreeItem* a2 = tree->GetItem(3);
    EXPECT_EQ(tree->GetRowOfID(a2->GetID()), 3);
    EXPECT_EQ(a2->GetNextShown()->GetText().GetAnsi(), std::string("b"));
    EXPECT_EQ(tree->GetItem(4)->GetPrevShown(), a2);
    EXPECT_EQ(tree->GetItemRoot()->FindData(12), a2);
    EXPECT_EQ(GTreeItem::FromID(0), nullptr);
    EXPECT_EQ(GTreeItem::FromID(a2->GetID()), a2);
    EXPECT_EQ(tree->GetItem(1)->GetID() + 4, tree->GetItem(2)->GetID());  // one counter, steps of 4

    tree->GetItem(1)->Expand(false);
    tree->UpdateLayout();
    EXPECT_EQ(tree->GetRowOfID(a2->GetID()), -1);  // below a collapsed item
    EXPECT_EQ(Rows(tree), "root:0 a:1 b:1 c:1 ");

    GTreeItem loose(GUIStr("loose"));
    EXPECT_EQ(tree->GetRowOfID(loose.GetID()), -1);  // of no tree
    GUI_Destroy(tree);
}

TEST_F(GTreeTest, DeletingAnItemAloneLeavesItsParentAndInsertingTwiceIsRefused) {
    GTree* tree = Make();
    GTreeItem* a = tree->GetItem(1);
    delete tree->GetItem(2);  // its parent must not keep it
    EXPECT_EQ(a->GetChildCount(), 1);
    tree->UpdateLayout();
    EXPECT_EQ(Rows(tree), "root:0 a:1 a2:2 b:1 c:1 ");

    GTreeItem* b = tree->GetItem(3);
    EXPECT_NE(tree->GetItemRoot()->InsertChild(b, 0), GUI_OK);
    EXPECT_NE(printed.find("!IsElement(data)"), std::string::npos) << printed;
    EXPECT_EQ(tree->GetItemRoot()->GetChildCount(), 3);

    tree->SetCurSel(2, false);
    tree->DeleteAllItems();
    tree->UpdateLayout();
    EXPECT_EQ(tree->GetRowCount(), 1);
    EXPECT_EQ(tree->GetCurSel(), 2);  // kept
    GUI_Destroy(tree);
}

TEST_F(GTreeTest, CollapsingDeselectsTheDescendants) {
    GTree* tree = Make(TRS_MULTISELECT);
    tree->SetRowSelected(2, true);
    tree->SetRowSelected(3, true);
    GTreeItem* a = tree->GetItem(1);
    a->Expand(false);
    a->Expand(true);
    EXPECT_EQ(Selected(tree), "......");
    GUI_Destroy(tree);
}

TEST_F(GTreeTest, SortingByTextIgnoresCaseRecursivelyWithEmptyTextsLast) {
    GTreeItem root;
    for (const char* t : {"beta", "", "Alpha", "alp"}) root.AddChild(new GTreeItem(GUIStr(t)));
    root.GetChild(0)->AddChild(new GTreeItem(GUIStr("z")));
    root.GetChild(0)->AddChild(new GTreeItem(GUIStr("Y")));
    root.Sort(GTreeItem::CompareText, true);
    std::string order;
    for (int i = 0; i < root.GetChildCount(); ++i)
        order += (root.GetChild(i)->GetText().IsEmpty() ? "_" : root.GetChild(i)->GetText().GetAnsi()) + std::string(" ");
    EXPECT_EQ(order, "alp Alpha beta _ ");
    EXPECT_TRUE(root.GetChild(2)->GetChild(0)->GetText().Equals("Y"));
}

TEST_F(GTreeTest, LayoutKeysAndTheDefaultIcon) {
    MapFile file;
    file.values = {{"GTree.mRowHeight", "15"}, {"GTree.mExpandIconSize", "4"}, {"GTree.mTreeStyle", "TRS_DEFICON"}};
    GTree tree;
    tree.LoadMembers(&file);
    EXPECT_EQ(tree.mExpandIconSize, 10);

    MapFile bare;
    GTree flat;
    flat.LoadMembers(&bare);
    EXPECT_EQ(flat.mRowHeight, 0);
    EXPECT_EQ(flat.GetTopRow(), -1);
    EXPECT_EQ(flat.GetBottomRow(), -1);
    flat.SetBounds(GRect(0, 0, 100, 40));
    flat.OnMouseDown(0, 0);  // the default handling: no row, no capture
    EXPECT_FALSE(flat.HasCapture());
    EXPECT_EQ(flat.GetCurSel(), -1);

    MapFile out;
    tree.SaveMembers(&out);
    EXPECT_EQ(out.values["GTree.mTreeStyle"], "TRS_DEFICON");
    EXPECT_EQ(out.values["GTree.mRowHeight"], "15");
    EXPECT_EQ(out.values.count("GTree.mIndent"), 0u);
}

TEST_F(GTreeTest, MouseSelectionInAMultipleSelectionTree) {
    GTree* tree = Make(TRS_MULTISELECT);
    Click(tree, 1);
    EXPECT_EQ(Selected(tree), ".x....");
    Click(tree, 1);  // a plain click on a selected row clears everything
    EXPECT_EQ(Selected(tree), "......");
    Click(tree, 1);
    Click(tree, 3, GMOD_LCTRL);
    EXPECT_EQ(Selected(tree), ".x.x..");
    Click(tree, 3, GMOD_RCTRL);
    EXPECT_EQ(Selected(tree), ".x....");
    EXPECT_EQ(tree->GetAnchor(), -1);  // the mouse never sets the anchor

    EXPECT_EQ(tree->GetCurSel(), 3);
    tree->SendEvent(GEVENT_KEYDOWN, KEY_DOWN, 0);  // the keyboard does
    EXPECT_EQ(tree->GetAnchor(), 4);
    tree->SetTopRow(0);
    Click(tree, 2, GMOD_LSHIFT);
    EXPECT_EQ(Selected(tree), "..xxx.");
    EXPECT_EQ(tree->GetCurSel(), 2);
    GUI_Destroy(tree);
}

TEST_F(GTreeTest, EnterPagesAndDoubleClicks) {
    GTree* root = Make();
    int parentKeys = 0;
    struct Parent : GUI {
        int* keys;
        explicit Parent(int* k) : keys(k) {}
        bool OnKeyDown(int, uint32_t) override { return ++*keys, true; }
    };
    Parent* parent = new Parent(&parentKeys);
    parent->Begin();
    GTree* tree = root;
    tree->SetParent(parent);
    Queued(tree, WEVENT_ACCEPT);

    for (uint32_t repeat : {0u, 1u, 2u}) tree->SendEvent(GEVENT_KEYDOWN, KEY_ENTER, int(repeat));
    EXPECT_EQ(Queued(tree, WEVENT_ACCEPT), 1);

    tree->SetCurSel(4, false);
    tree->SendEvent(GEVENT_KEYDOWN, KEY_PAGEUP, 0);
    EXPECT_EQ(tree->GetCurSel(), 1);  // nothing enabled before row 0: the next one after it
    EXPECT_EQ(parentKeys, 1);  // passed on
    tree->SendEvent(GEVENT_KEYDOWN, KEY_PAGEDOWN, 0);
    EXPECT_EQ(tree->GetCurSel(), 4);
    EXPECT_EQ(parentKeys, 1);

    // A double click on the current row accepts, and accepting toggles its expansion.
    tree->SetTopRow(0);
    Click(tree, 1);
    Queued(tree, WEVENT_ACCEPT);
    EXPECT_EQ(tree->GetCurSel(), 1);
    GUI_SetMousePos(tree->ClientToScreen(GPoint(5, 15)));
    tree->SendEvent(GEVENT_MOUSEDOWN, 0, int(GMOD_DOUBLECLICK));
    EXPECT_EQ(Queued(tree, WEVENT_ACCEPT), 1);
    tree->SendEvent(WEVENT_ACCEPT, 0, 0);
    EXPECT_EQ(Rows(tree), "root:0 a:1 b:1 c:1 ");
    tree->SendEvent(WEVENT_ACCEPT, 0, 0);
    EXPECT_EQ(tree->GetRowCount(), 6);
    GUI_Destroy(parent);
}

TEST_F(GTreeTest, ScrollingPastTheEndAndBack) {
    GTree* tree = Make();  // 6 rows, 4 visible
    EXPECT_EQ(tree->GetVisibleRowCount(), 4);
    tree->OnVScroll(4, 9);
    EXPECT_EQ(tree->GetScrollPos().y, -90);
    EXPECT_EQ(tree->GetTopRow(), 5);
    tree->SetTopRow(9);
    EXPECT_EQ(tree->GetTopRow(), 2);
    tree->OnVScroll(4, 9);
    tree->EnsureVisible(0);  // from the clamped top row: the last rows show again
    EXPECT_EQ(tree->GetScrollPos().y, -40);
    tree->EnsureVisible(0);
    EXPECT_EQ(tree->GetTopRow(), 0);
    tree->OnVScroll(6, 0);
    EXPECT_EQ(tree->GetBottomRow(), 5);
    EXPECT_EQ(tree->OnVScroll(99, 0), 1);
    GUI_Destroy(tree);
}

TEST_F(GTreeTest, DrawsConnectorsSelectionAndExpandBoxes) {
    GTree* tree = Make(TRS_LINES | TRS_DEFICON);
    tree->mExpandIconSize = 6;
    tree->GetItem(4)->AddChild(new GTreeItem(GUIStr("b1")));  // b, collapsed, will be the bottom visible row
    tree->UpdateLayout();
    tree->SelectRow(2, true);
    tree->SetScrollPos(GPoint(0, -10));  // rows 1 to 4 visible
    tree->Render(dc, GUI_RENDER_LAYOUT);
    const std::string drawn = dc->Take();
    auto has = [&](const std::string& what) { return drawn.find(what) != std::string::npos; };
    // a1 (depth 2, row 2) links to its parent a in row 1: text at 30,10.
    EXPECT_TRUE(has("DrawLine 20,15 30,15 ff00000a ff00000a")) << drawn;
    EXPECT_TRUE(has("DrawLine 20,15 20,5 ff00000a ff00000a")) << drawn;
    EXPECT_TRUE(has("DrawRect 30,10,70,10 ff00000b 1 | DrawText a1 30,10 ff000003 0")) << drawn;
    EXPECT_TRUE(has("DrawText a2 30,20 ff000000 0")) << drawn;
    // a in row 1 expanded: a minus; b in the bottom visible row 4, collapsed: a plus.
    EXPECT_TRUE(has("DrawRect 7,2,6,6 ff000004 1 | DrawLine 8,5 12,5 ff000000 ff000000 | DrawRect 7,2,6,6 ff000005 0"))
        << drawn;
    EXPECT_TRUE(has("DrawRect 7,32,6,6 ff000004 1 | DrawLine 8,35 12,35 ff000000 ff000000 | DrawLine 10,33 10,37 "
                    "ff000000 ff000000 | DrawRect 7,32,6,6 ff000005 0"))
        << drawn;
    GUI_Destroy(tree);
}

}  // namespace gtree_test
