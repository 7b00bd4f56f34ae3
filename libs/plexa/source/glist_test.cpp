#include "libs/plexa/include/gui/glist.h"

#include <string>

#include "libs/plexa/source/guitest.h"

namespace glist_test {

using GListTest = GuiTest;

std::string Selection(const GList& list) {
    std::string s;
    for (int r = 0; r < list.GetCount(); ++r) s += list.IsSelected(r) ? '*' : '.';
    return s;
}

void Fill(GList& list, int rows) {
    for (int r = 0; r < rows; ++r) {
        GUIStr text;
        text.Format("%d", r);
        list.AddItem(GListItem(text, uint32_t(r)));
    }
}

TEST_F(GListTest, SetItemGrowsTheGridAndCopies) {
    {
        GList list;
        GListItem item("five", 5);
        EXPECT_EQ(list.SetItem(item, 5, 2), GUI_OK);
        EXPECT_EQ(list.GetCount(), 6);
        EXPECT_EQ(list.GetColumnCount(), 3);
        EXPECT_EQ(&list.GetItemText(0, 0), &GUIStr_Empty);
        item.mText = "changed";
        EXPECT_TRUE(list.GetItemText(5, 2).Equals("five"));
        EXPECT_EQ(list.GetItemData(5, 2), 5u);
        EXPECT_EQ(list.ClearItem(5, 2), GUI_OK);
        EXPECT_EQ(list.GetItem(5, 2), nullptr);
        EXPECT_EQ(list.ClearItem(6, 0), GUI_OUT_OF_BOUNDS);
    }
    EXPECT_EQ(GUI_GetNewCount(), baseline);
}

TEST_F(GListTest, SelectionSkipsRowsThatCannotBeSelected) {
    GList list;
    Fill(list, 10);
    const struct {
        int from, to;
        const char* after;
    } ranges[] = {{2, 5, "..****...."}, {5, 2, "..****...."}, {-1, 3, "...*......"}};
    for (auto& r : ranges) {
        list.SetSel(9, true);
        list.SelectRange(r.from, r.to);
        EXPECT_EQ(Selection(list), r.after) << r.from << "," << r.to;
    }
    list.GetItem(4, 0)->mFlags |= GLI_NOSELECT;
    list.SelectRange(0, 1);
    EXPECT_FALSE(list.SetSel(4, true));
    EXPECT_EQ(Selection(list), "**........");
    EXPECT_EQ(list.SelectRange(2, 6), 2 + 4);  // 0 and 1 cleared; 2, 3, 5, 6 set
    EXPECT_EQ(list.GetNextSelectable(3), 5);
    EXPECT_EQ(list.GetNextSelectable(9), -1);
    EXPECT_EQ(list.GetNextSelectable(-1), 0);
    EXPECT_EQ(list.GetPrevSelectable(5), 3);

    GList one;
    Fill(one, 3);
    one.SetSel(1, true);
    one.DeleteRow(1);
    EXPECT_EQ(one.GetCurSel(), -1);
}

TEST_F(GListTest, MoveAndSort) {
    GList list;
    Fill(list, 5);
    list.MoveRow(-4, 99);
    EXPECT_TRUE(list.GetItemText(4, 0).Equals("0"));
    EXPECT_TRUE(list.GetItemText(0, 0).Equals("1"));

    GList names;
    const char* texts[] = {"b", "", "A", "c"};
    for (const char* t : texts) names.AddItem(GListItem(t));
    names.AddRow();  // a row without an item
    names.Sort(0, nullptr, nullptr);
    EXPECT_TRUE(names.GetItemText(0, 0).Equals("b"));
    names.Sort(0, GList::CompareNoCase, nullptr);
    std::string order;
    for (int r = 0; r < names.GetCount(); ++r) {
        const GListItem* item = names.GetItem(r, 0);
        order += !item ? "<none>" : item->mText.IsEmpty() ? "<empty>" : item->mText.GetAnsi();
        order += ' ';
    }
    EXPECT_EQ(order, "A b c <empty> <none> ");
}

}  // namespace glist_test
