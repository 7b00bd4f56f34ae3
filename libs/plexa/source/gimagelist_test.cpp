#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimagelist.h"
#include "libs/plexa/source/guitest.h"

namespace gimagelist_test {

class CountedImageList : public GImageList {
public:
    explicit CountedImageList(GUI* parent) : GImageList(parent) {}
    void OnSelCentered() override { ++centred; }
    void OnSelectionChanged() override { ++changed; }
    int centred = 0, changed = 0;
};

class GImageListTest : public GuiFrameTest {
public:
    GUI* root = nullptr;
    CountedImageList* list = nullptr;

    void SetUp() override {
        GuiFrameTest::SetUp();
        dc->AddAnim("cars", 5, 32, 20);
        root = new GUI;
        root->mBounds = GRect(0, 0, 400, 300);
        list = new CountedImageList(root);
        list->mBounds = GRect(0, 0, 100, 40);
        list->mCellSize = GSize(50, 40);
        list->mAnim.Load(GUIStr("cars"), 0);
        root->Begin();
    }
    void TearDown() override {
        root->End();
        delete root;
        GuiFrameTest::TearDown();
    }
    std::vector<uint32_t> Fill(int n, bool enabled = true) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i) ids.push_back(list->AddItem(i % 5, uint32_t(i), enabled));
        return ids;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Tick(1);
            GUI_ProcessEvents();
        }
    }
};

TEST_F(GImageListTest, GlidesToTheCentreCell) {
    const std::vector<uint32_t> ids = Fill(3);
    EXPECT_EQ(ids[1], ids[0] + 4);
    list->mCenterCell = 1;
    Frames(60);  // half a second: still on the way
    EXPECT_LT(list->GetScrollPos().x, 50);
    EXPECT_GT(list->GetScrollPos().x, 0);
    EXPECT_EQ(list->centred, 0);
    Frames(60);
    EXPECT_EQ(list->GetScrollPos().x, 50);
    EXPECT_EQ(list->centred, 1);

    // Right past the last item: index 3 shows item 0 and the list glides on.
    ASSERT_TRUE(list->SetCurSel(2, false));
    Frames(240);
    EXPECT_TRUE(list->OnKeyDown(205, 0));
    EXPECT_EQ(list->GetCurSel(), 3);
    EXPECT_EQ(list->GetCurSelId(), ids[0]);
    Frames(240);
    EXPECT_EQ(list->GetScrollPos().x, 50 - 3 * 50);
    EXPECT_EQ(list->changed, 1);

    // A step that rounds to nothing leaves the list where it is.
    list->mSpeed = 0.01f;
    list->SetCurSel(4, false);
    Frames(60);
    EXPECT_EQ(list->GetScrollPos().x, -100);

    // A jump centres at once.
    list->SetScrollPos(GPoint(0, 0));
    list->SetCurSel(2, false);
    list->JumpToSelection();
    EXPECT_EQ(list->GetScrollPos().x, -50);
}

TEST_F(GImageListTest, DisabledItemsAndTheEmptyList) {
    const int keys[] = {199, 201, 203, 205, 207, 209};
    for (int key : keys) EXPECT_TRUE(list->OnKeyDown(key, 0));
    dc->calls.clear();
    list->OnDraw(dc);
    EXPECT_TRUE(dc->calls.empty());
    EXPECT_LT(list->RemoveItem(12345), 0);

    const std::vector<uint32_t> ids = Fill(3, false);
    EXPECT_EQ(list->Next(1), 1);
    EXPECT_EQ(list->Prev(1), 1);
    EXPECT_FALSE(list->SetCurSel(1, false));
    for (int key : keys) list->OnKeyDown(key, 0);
    EXPECT_EQ(list->GetCurSel(), 0);
    list->mILStyle = ILS_SELECTDISABLED;
    EXPECT_TRUE(list->SetCurSel(1, false));
    EXPECT_EQ(list->Next(1), 2);
    EXPECT_EQ(list->Prev(-4), -5);

    list->SetItemEnabled(ids[2], true);
    EXPECT_TRUE(list->IsItemEnabled(ids[2]));
    list->SetItemData(ids[2], 77);
    EXPECT_EQ(list->GetItemData(ids[2]), 77u);
    EXPECT_EQ(list->GetItemData(999999), 0u);
    EXPECT_EQ(list->Wrap(-1), 2);
    EXPECT_EQ(list->Wrap(-7), 2);
    EXPECT_LT(list->RemoveItem(ids[2] + 1000), 0);
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->RemoveItem(ids[1]), GUI_OK);
    EXPECT_EQ(list->IndexOfId(ids[2]), 1);
    EXPECT_EQ(list->GetItemData(ids[1]), 0u);  // gone from the registry too
    list->SetScrollPos(GPoint(-30, 0));
    list->RemoveAll();
    EXPECT_EQ(list->GetScrollPos(), GPoint(0, 0));
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(GImageListTest, OnlyItemsNearTheVisibleRangeHoldAShape) {
    const std::vector<uint32_t> ids = Fill(10);
    // Cells -1 .. 3 are visible; their neighbours keep their images too.
    EXPECT_EQ(list->VisibleCount(), 3);
    EXPECT_EQ(list->FirstVisible(), -1);
    std::string held;
    for (int i = 0; i < 10; ++i) held += list->GetItemShape(ids[size_t(i)]) ? '1' : '0';
    EXPECT_EQ(held, "1111100011");
    list->SetScrollPos(GPoint(-250, 0));
    list->RefreshImages();
    held.clear();
    for (int i = 0; i < 10; ++i) held += list->GetItemShape(ids[size_t(i)]) ? '1' : '0';
    EXPECT_EQ(held, "0001111111");  // cells 4 .. 8 and their neighbours

    EXPECT_EQ(list->IndexAtPoint(GPoint(500, 0)), 4 + 3);  // clamped to the width
    list->mCellSize.cx = 0;
    EXPECT_EQ(list->IndexAtPoint(GPoint(10, 0)), 0);
}

TEST_F(GImageListTest, DrawsCentredItemsWithTheirOptions) {
    const std::vector<uint32_t> ids = Fill(2);
    list->SetItemEnabled(ids[1], false);
    const uint32_t palette = dc->AddPalette("list");
    dc->SetPaletteColor(palette, CLRS_SELECTED, GColor(0xFF0000AAu));
    dc->SetPaletteColor(palette, CLRS_DISABLED, GColor(0xFF0000DDu));
    list->SetPalette(palette);
    list->mILStyle = ILS_CLIP;
    dc->calls.clear();
    root->Render(dc, GUI_RENDER_LAYOUT);
    std::string shapes;
    for (const std::string& c : dc->calls)
        if (c.find("DrawShape") == 0) shapes += c + ";";
    // Cells -1 .. 2 wrap onto the two items; each is centred in its cell and the list's height.
    EXPECT_NE(shapes.find("9,10,100,40 ff0000aa"), std::string::npos) << shapes;
    EXPECT_NE(shapes.find("59,10,100,40 ff0000dd"), std::string::npos) << shapes;
    list->mILStyle = ILS_SHAPESIZE;
    list->mImageSize = GSize(40, 30);
    dc->calls.clear();
    root->Render(dc, GUI_RENDER_LAYOUT);
    shapes.clear();
    for (const std::string& c : dc->calls)
        if (c.find("DrawShape") == 0) shapes += c + ";";
    EXPECT_NE(shapes.find("5,5,32,20 ff0000aa"), std::string::npos) << shapes;

    // The layout editor shows every frame, frame 2 disabled.
    list->End();
    list->SetEditMode(true);
    list->Begin();
    ASSERT_EQ(list->GetCount(), 5);
    EXPECT_FALSE(list->IsItemEnabled(list->GetItemId(2)));
    EXPECT_TRUE(list->IsItemEnabled(list->GetItemId(3)));
    list->SetEditMode(false);
}

}  // namespace gimagelist_test
