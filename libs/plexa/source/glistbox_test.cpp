#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/source/guitest.h"
#include "port/fs/path.h"

namespace {

class GListBoxTest : public GuiTest {
protected:
    std::string host;
    void SetUp() override {
        GuiTest::SetUp();
        host = Fs_Root() + "/c/listtest/";
        (void)!std::system(("rm -rf '" + host + "'").c_str());
        Fs_MakeDirs(host + "sub");
        for (const char* name : {"one.txt", "two.TXT", "three.gui"}) std::fclose(std::fopen((host + name).c_str(), "w"));
    }
    // The texts of column 0, sorted, with each row's data after a colon when asked.
    static std::string Rows(const GListBox& list, bool data = false) {
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetCount(); ++row) {
            GUIStr text(list.GetItemText(row, 0));
            std::string s = text.IsEmpty() ? "" : text.GetAnsi();
            if (data) s += ":" + std::to_string(list.GetItemData(row, 0));
            rows.push_back(s);
        }
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& r : rows) out += (out.empty() ? "" : " ") + r;
        return out;
    }
};

TEST_F(GListBoxTest, AddFilesFiltersByPatternAndAttributes) {
    struct Case {
        const char* pattern;
        uint32_t flags, mask;
        int accepted;
        const char* rows;
    } cases[] = {
        {"*.txt", 0, 0xFF, 2, "one.txt two.TXT"},
        {"", LISTFILES_NOEXTENSION, 0x80, 3, "one three two"},
        {"*.*", LISTFILES_ATTRIBUTES, 0x10, 2, "..:16 sub:16"},
        {"*.none", 0, 0xFF, 0, ""},
    };
    for (const Case& c : cases) {
        GListBox list;
        EXPECT_EQ(list.AddFiles(0, GUIStr("c:\\listtest"), GUIStr(c.pattern), c.flags, c.mask), c.accepted)
            << c.pattern;
        EXPECT_EQ(Rows(list, c.flags & LISTFILES_ATTRIBUTES), c.rows) << c.pattern;
    }
}

TEST_F(GListBoxTest, AddFilesAppendsAndAMissingFolderGivesNothing) {
    GListBox list;
    list.AddItem(GListItem("first"));
    EXPECT_EQ(list.AddFiles(1, GUIStr("c:\\listtest\\"), GUIStr("*.gui"), 0, 0x80), 1);
    EXPECT_TRUE(list.GetItemText(1, 1).Equals("three.gui"));  // a new row, in the column asked
    EXPECT_EQ(list.AddFiles(0, GUIStr("c:\\listtest\\nowhere"), GUIStr(""), 0, 0xFF), 0);
    EXPECT_EQ(list.GetCount(), 2);

    // The callback takes the entries; a zero answer ends the listing.
    int calls = 0;
    auto stopAtOnce = [](GListBox*, uint32_t, const GUIStr&, int, int, void* data) {
        ++*static_cast<int*>(data);
        return 0;
    };
    EXPECT_EQ(list.AddFiles(0, GUIStr("c:\\listtest"), GUIStr("*.*"), 0, 0x80, stopAtOnce, &calls), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(GListBoxTest, EnterAcceptsOnlyASelectedRowAndOnlyOnce) {
    GListBox list;
    list.AddItem(GListItem("a"));
    int id = 0, p1 = 0, p2 = 0;
    EXPECT_TRUE(list.OnKeyDown(28, 0));
    EXPECT_FALSE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));  // nothing selected
    list.SetSel(0, true);
    EXPECT_TRUE(list.OnKeyDown(28, 1));  // a repeat is consumed but posts nothing
    EXPECT_FALSE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));
    EXPECT_TRUE(list.OnButtonDown(7, 0));
    EXPECT_TRUE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));
    list.SetScrollPos(GPoint(0, -30));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetScrollPos(), GPoint(0, 0));
}

}  // namespace
