/*
 * Drives a list box through its public calls and checks what it reports, selects and draws. The
 * first fixture fills bare lists from a real folder on disk. The second puts one list under an
 * owner that logs its notifications; a test sets the shared mouse position, calls the input
 * handlers directly, and reads the outcome back as short strings of events, selected rows or draw
 * calls. Tests change the list style halfway through, so later steps start from the selection,
 * scroll position and focus that earlier steps left behind.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <map>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gscrollbar.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"
#include "port/fs/path.h"

namespace glistbox_test {

class GListBoxTest : public GuiTest {
protected:
    std::string host;
    void SetUp() override {
        GuiTest::SetUp();
        // The drive path c:\listtest used by the tests is this folder on disk, under Fs_Root(). It
        // is wiped first, so files from an earlier run cannot change the counts.
        host = Fs_Root() + "/c/listtest/";
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host + "sub");
        // Opening for writing and closing at once leaves an empty file, since names alone matter
        // here. The mixed case of two.TXT checks that patterns ignore case.
        for (const char* name : {"one.txt", "two.TXT", "three.gui"}) std::fclose(std::fopen((host + name).c_str(), "w"));
    }
    // The texts of column 0, sorted, with each row's data after a colon when asked.
    static std::string Rows(const GListBox& list, bool data = false) {
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetCount(); ++row) {
            GUIStr text(list.GetItemText(row, 0));
            std::string s = text.IsEmpty() ? "" : text.GetAnsi();
            // Data is appended before sorting, so each number stays with its own row text.
            if (data) s += ":" + std::to_string(list.GetItemData(row, 0));
            rows.push_back(s);
        }
        // Sorted because the order in which a folder yields its entries is not fixed; the expected
        // strings are written in sorted order.
        std::sort(rows.begin(), rows.end());
        std::string out;
        for (const std::string& r : rows) out += (out.empty() ? "" : " ") + r;
        return out;
    }
};

// The return value and the rows are checked separately, as one could be right without the other.
// "*.txt" must also take two.TXT. With mask 0x10 the plain files drop out and just ".." and "sub"
// remain; their ":16" is that same 0x10 in decimal, stored as the item's data.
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

// Adding files keeps the rows already there: "first" stays in row 0 and three.gui becomes row 1,
// with its text in column 1. The folder is given here with a closing backslash and elsewhere
// without one, and both forms must work.
TEST_F(GListBoxTest, AddFilesAppendsAndAMissingFolderGivesNothing) {
    GListBox list;
    list.AddItem(GListItem("first"));
    EXPECT_EQ(list.AddFiles(1, GUIStr("c:\\listtest\\"), GUIStr("*.gui"), 0, 0x80), 1);
    EXPECT_TRUE(list.GetItemText(1, 1).Equals("three.gui"));  // a new row, in the column asked
    EXPECT_EQ(list.AddFiles(0, GUIStr("c:\\listtest\\nowhere"), GUIStr(""), 0, 0xFF), 0);
    EXPECT_EQ(list.GetCount(), 2);

    // The callback takes the entries; a zero answer ends the listing.
    int calls = 0;
    // Captures nothing, so that it can be passed as a plain function pointer; the counter travels
    // through the data argument instead.
    auto stopAtOnce = [](GListBox*, uint32_t, const GUIStr&, int, int, void* data) {
        ++*static_cast<int*>(data);
        return 0;
    };
    // The entry on which the callback stopped still counts, hence 1, but the row count stays at 2
    // because with a callback the list adds nothing itself.
    EXPECT_EQ(list.AddFiles(0, GUIStr("c:\\listtest"), GUIStr("*.*"), 0, 0x80, stopAtOnce, &calls), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.GetCount(), 2);
}

// Tells apart "handled" and "posted": a key can return true without leaving an accept event in the
// queue. The checks on an empty queue come before the one press that should post, so an event left
// over from an earlier step would be noticed.
TEST_F(GListBoxTest, EnterAcceptsOnlyASelectedRowAndOnlyOnce) {
    GListBox list;
    list.AddItem(GListItem("a"));
    int id = 0, p1 = 0, p2 = 0;
    EXPECT_TRUE(list.OnKeyDown(28, 0));
    EXPECT_FALSE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));  // nothing selected
    list.SetSel(0, true);
    EXPECT_TRUE(list.OnKeyDown(28, 1));  // a repeat is consumed but posts nothing
    EXPECT_FALSE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));
    // A button press takes the same route as the key: with row 0 selected, it posts the accept
    // event.
    EXPECT_TRUE(list.OnButtonDown(7, 0));
    EXPECT_TRUE(list.PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true));
    // Scrolled away first, to show that emptying the list also puts the scroll position back to
    // the origin.
    list.SetScrollPos(GPoint(0, -30));
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetScrollPos(), GPoint(0, 0));
}

// Writes down what its notifying list reports.
class ListOwner : public GUI {
public:
    std::string log;
    void OnNotify(GUI*, int id, int p1, int p2) override {
        // Lets through the accept event and the range of list events, and drops other
        // notifications, so the expected strings hold nothing unrelated.
        if (id == WEVENT_ACCEPT || (id >= LEVENT_ITEMCOLOR && id <= LEVENT_CHECKED)) {
            if (!log.empty()) log += " ";
            log += std::to_string(id);
            // For these events p2 packs the cell, with the row in the low 16 bits and the column
            // above: row 2, column 1 arrives as 0x10002 and is logged as (2,1).
            if (id == LEVENT_ITEMCOLOR || id == LEVENT_DRAWITEM)
                log += "(" + std::to_string(p2 & 0xFFFF) + "," + std::to_string(p2 >> 16) + ")";
            // Here p1 holds the packed pair and p2 the state, so checking row 3 in column 0 logs
            // as 69(3,0,1).
            if (id == LEVENT_CHECKED || id == LEVENT_HEADERSELECTED)
                log += "(" + std::to_string(p1 & 0xFFFF) + "," + std::to_string(p1 >> 16) + "," + std::to_string(p2) +
                       ")";
        }
    }
};

enum : uint32_t { SHIFT = GMOD_LSHIFT, CTRL = GMOD_LCTRL };

// A list of 15-high rows in a client 100 high at (0, 0), under an owner filling the view.
class GListBoxInputTest : public GuiFrameTest {
public:
    ListOwner* owner = nullptr;
    GListBox* list = nullptr;
    void SetUp() override {
        GuiFrameTest::SetUp();
        owner = new ListOwner;
        owner->mBounds = GRect(0, 0, 640, 480);
        // Child widgets are made with new under a parent and are not deleted one by one; TearDown
        // deletes just the owner.
        list = new GListBox(owner);
        list->mBounds = GRect(0, 0, 100, 100);
        list->ModifyStyle(0, GS_NOTIFY);
    }
    void TearDown() override {
        // The mouse position is shared by all widgets, so it is put back for the next test.
        GUI_SetMousePos(GPoint(0, 0));
        delete owner;
        GuiFrameTest::TearDown();
    }
    // The flags go on every row added, and the texts count up from row0 on each call.
    void Fill(int rows, uint32_t flags = 0) {
        for (int i = 0; i < rows; ++i) {
            GListItem item(("row" + std::to_string(i)).c_str());
            item.mFlags = flags;
            list->AddItem(item);
        }
    }
    // Events are pumped twice, so that one posted while the first pass runs can still be delivered
    // before the log is read. Reading also clears the log, which is why tests call it just to
    // discard earlier events.
    std::string Log() {
        GUI_ProcessEvents();
        GUI_ProcessEvents();
        std::string s = owner->log;
        owner->log.clear();
        return s;
    }
    std::string Selected() const {
        std::string s;
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->IsSelected(row)) s += (s.empty() ? "" : ",") + std::to_string(row);
        return s;
    }
    // Renders the whole owner with a layout pass, which also settles where the list lies on the
    // screen; mouse tests call it for that reason alone. Recorded calls that do not begin with
    // "Draw" are left out.
    std::string Frame() {
        dc->calls.clear();
        owner->Render(dc, GUI_RENDER_LAYOUT);
        std::string s;
        for (const std::string& c : dc->calls)
            if (c.rfind("Draw", 0) == 0) s += (s.empty() ? "" : " | ") + c;
        return s;
    }
    // The handler gets no position and the list reads the shared mouse position, so that must be
    // set before the call. The row hit is y / 15 plus the rows scrolled off: y 50 is row 3 in an
    // unscrolled list.
    void Press(int y, uint32_t flags = 0, int button = 0) {
        GUI_SetMousePos(GPoint(20, y));
        list->OnMouseDown(button, flags);
    }
    void Click(int y, uint32_t flags = 0, int button = 0) {
        Press(y, flags, button);
        list->OnMouseUp(button, 0);
    }
};

// With 15-high rows, a client 100 high holds 100 / 15 = 6 whole rows. A scroll of -40 is 2 rows
// and a part, so rows 2 to 7 count as visible. Positions past the end stop at the last row: -500
// gives row 19, as -285 does.
TEST_F(GListBoxInputTest, GeometryOfFixedAndVariableRows) {
    EXPECT_EQ(list->GetFirstVisible(), -1);  // empty
    EXPECT_EQ(list->GetLastVisible(), -1);
    Fill(20);
    EXPECT_EQ(list->GetVisibleCount(), 6);
    struct Case {
        int32_t y;
        int first, last;
    } cases[] = {{0, 0, 5}, {-30, 2, 7}, {-40, 2, 7}, {-285, 19, 19}, {-500, 19, 19}};
    for (const Case& c : cases) {
        list->SetScrollPos(GPoint(0, c.y));
        EXPECT_EQ(list->GetFirstVisible(), c.first) << c.y;
        EXPECT_EQ(list->GetLastVisible(), c.last) << c.y;
    }
    list->SetScrollPos(GPoint(0, 0));
    // Scrolls no further than needed: row 8 becomes the last of six, so row 3 is on top, at 3 * 15
    // = 45. Going back to row 1 puts that row on top, at 15.
    list->EnsureVisible(8);
    EXPECT_EQ(list->GetScrollPos().y, -45);
    EXPECT_EQ(list->GetFirstVisible(), 3);
    list->EnsureVisible(1);
    EXPECT_EQ(list->GetScrollPos().y, -15);
    list->EnsureVisible(4);  // in view: no change
    EXPECT_EQ(list->GetScrollPos().y, -15);

    // Variable rows: 0 takes the list's 15; a row ending exactly at the bottom is not counted.
    list->ResetContent();
    list->mListStyle = LS_VARITEM;
    // The row tops are 0, 15, 35, 65 and 100. Row 3 ends at 65 + 35 = 100, the very bottom of the
    // client, so just three rows count as visible.
    for (uint32_t height : {0u, 20u, 30u, 35u, 10u}) {
        GListItem item("v");
        item.mExtra = height;
        list->AddItem(item);
    }
    EXPECT_EQ(list->GetItemHeight(0), 15);
    EXPECT_EQ(list->GetRowTop(3), 65);
    EXPECT_EQ(list->GetVisibleCount(), 3);
    EXPECT_EQ(list->GetLastVisible(), 2);
    // Rows 1 to 4 are 20 + 30 + 35 + 10 = 95 high and fit in 100, so hiding row 0 with its 15 is
    // enough.
    list->EnsureVisible(4);  // one row off the top brings rows 1 to 4 in
    EXPECT_EQ(list->GetScrollPos().y, -15);
    EXPECT_EQ(list->GetFirstVisible(), 1);
    list->EnsureVisible(0);
    EXPECT_EQ(list->GetScrollPos().y, 0);

    // A client that holds no row: the walk ends after at most one step per row.
    list->mBounds.height = 0;
    list->EnsureVisible(4);
    EXPECT_EQ(list->GetLastVisible(), -1);
}

// Twenty rows with six in view give 14 as the last scroll position, which is the bar's maximum and
// the limit for the end and page commands. Each case starts from the position the one before it
// left, so their order matters.
TEST_F(GListBoxInputTest, ScrollCommandsBarAndRemovingRows) {
    Fill(20);
    struct Case {
        int command, position;
        int32_t y;
    } cases[] = {{6, 0, -210}, {0, 0, -195}, {2, 0, -105}, {1, 0, -120}, {3, 0, -210},
                 {5, 0, 0},    {4, 3, -45},  {4, 30, -450}, {9, 0, -450}};
    // In rows, the positions run 14, 13, 7, 8, 14, 0, 3, 30, 30: to the end, one back, a page of
    // six back, one on, a page on but held at 14, to the top. Command 4 takes the given position
    // as it is, even 30, and the unknown command 9 changes nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(list->SendEvent(WEVENT_VSCROLL, c.command, c.position), 1) << c.command;
        EXPECT_EQ(list->GetScrollPos().y, c.y) << c.command;
    }

    auto* bar = new GScrollBar(list);
    auto* plus = new GUI(bar);
    // The two bar buttons are found by these names when the bar begins, so they are named before
    // Begin().
    plus->SetName("<PLUS>");
    auto* minus = new GUI(bar);
    minus->SetName("<MINUS>");
    bar->Begin();
    list->SetScrollPos(GPoint(0, -15));
    list->OnUpdateScrollBar(bar);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetMaximum(), 14);
    EXPECT_FLOAT_EQ(bar->GetThumbFraction(), 0.3f);  // 6 of 20 rows in view
    EXPECT_EQ(bar->GetPos(), 1);
    EXPECT_TRUE(plus->IsEnabled());
    EXPECT_TRUE(minus->IsEnabled());
    list->SetScrollPos(GPoint(0, 0));
    list->OnUpdateScrollBar(bar);
    EXPECT_FALSE(minus->IsEnabled());

    // The last rows removed from a list scrolled to its end: the rest fill it from the bottom.
    list->EnsureVisible(19);
    list->DeleteRow(19);
    list->DeleteRow(18);
    EXPECT_EQ(list->GetScrollPos().y, -180);
    EXPECT_EQ(list->GetLastVisible(), 17);
    while (list->GetCount() > 6) list->DeleteRow(0);
    // Six rows fit the client exactly, so there is nothing to scroll and the bar hides.
    list->OnUpdateScrollBar(bar);
    EXPECT_FALSE(bar->IsVisible());
    list->ResetContent();
    EXPECT_EQ(list->GetScrollPos(), GPoint(0, 0));
}

// A layout that gives no row height loads it as 0, over the fixture's 15. Drawing, hit testing and
// the scroll bar must all cope with that height, for instance by not dividing by it.
TEST_F(GListBoxInputTest, AListWithoutARowHeightShowsAndHitsNothing) {
    MapFile layout;
    layout.values = {{"GListBox.mListStyle", "LS_MULTISELECT"}};
    list->LoadMembers(&layout);
    EXPECT_EQ(list->mRowHeight, 0);
    EXPECT_EQ(list->mListStyle, uint32_t(LS_MULTISELECT));
    auto* column = new GText(list);
    column->SetName("<COLUMN0>");
    list->Begin();
    Fill(3);
    EXPECT_EQ(Frame(), "");
    GUI_SetMousePos(GPoint(10, 10));
    EXPECT_EQ(list->ItemFromMouse(), -1);
    GScrollBar bar(list);
    list->OnUpdateScrollBar(&bar);
    EXPECT_FALSE(bar.IsVisible());
}

// Three rows make 3 * 15 = 45, eight are held to the five allowed, 75, and an empty list shrinks
// to 0. The height is set during layout, so a frame is rendered before it is read.
TEST_F(GListBoxInputTest, DropDownTakesTheHeightOfItsRows) {
    list->mListStyle = LS_DROPDOWN;
    list->SetDropRows(5);
    for (auto [rows, height] : {std::pair{3, 45}, {8, 75}, {0, 0}}) {
        list->ResetContent();
        Fill(rows);
        Frame();
        EXPECT_EQ(list->GetBounds().height, height) << rows;
    }
}

// Pins down the order of drawing: background and frame, row separator, selection bar, then the
// texts column by column, the check marks and last the column dividers. Each palette colour equals
// its own index, so the low byte in a call names the entry used. The list lies at (10, 20), which
// is added to all positions.
TEST_F(GListBoxInputTest, DrawsRowsCellsChecksAndDividersInPasses) {
    const uint32_t palette = dc->AddPalette("list");
    const uint32_t colors[] = {0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u,
                               0xFF000006u, 0xFF000007u, 0xFF000008u, 0xFF000009u, 0xFF00000Au, 0xFF00000Bu};
    for (uint32_t i = 0; i < 12; ++i) dc->palettes[palette].colors[i] = GColor(colors[i]);
    list->SetPalette(palette);
    list->mBounds = GRect(10, 20, 100, 60);
    list->mListStyle = LS_CHECKSELECT | LS_DIVIDER | LS_STDBACKROUND;
    const struct {
        const char* name;
        GRect bounds;
        const char* text;
    } children[] = {{"<COLUMN0>", GRect(5, 0, 40, 15), ""},
                    {"<COLUMN1>", GRect(50, 0, 30, 15), ""},
                    {"<CHECK1>", GRect(85, 0, 10, 15), "x"},
                    {"<UNCHECK1>", GRect(85, 0, 10, 15), "o"}};
    for (const auto& c : children) {
        auto* child = new GText(list);
        child->SetName(c.name);
        child->mBounds = c.bounds;
        child->SetText(GUIStr(c.text));
    }
    // Columns and check marks are ordinary children found by name, so they must exist and be named
    // before Begin().
    list->Begin();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            list->SetItem(GListItem((std::string(1, char('a' + row)) + std::to_string(column)).c_str()), row, column);
    list->GetItem(0, 0)->mFlags |= GLI_SEPARATOR;
    // The mark belongs to column 1, as in <CHECK1>, so the flag goes on that column's item. Row 2
    // then draws "x", and rows 0 and 1 draw "o".
    list->GetItem(2, 1)->mFlags |= GLI_CHECKED;
    list->SetSel(1, true);
    EXPECT_EQ(Frame(),
              "DrawRect 10,20,100,60 ff000004 1 | DrawRect 10,20,100,60 ff000005 0 | "
              "DrawLine 10,35 110,35 ff00000a ff00000a | DrawRect 10,35,100,15 ff00000b 1 | "
              "DrawText a0 15,20 ff000000 0 | DrawText b0 15,35 ff000003 0 | DrawText c0 15,50 ff000000 0 | "
              "DrawText a1 60,20 ff000000 0 | DrawText b1 60,35 ff000003 0 | DrawText c1 60,50 ff000000 0 | "
              "DrawText x 95,50 ffffffff 0 | DrawText o 95,20 ffffffff 0 | DrawText o 95,35 ffffffff 0 | "
              "DrawLine 55,20 55,80 ff00000a ff00000a | DrawLine 90,20 90,80 ff00000a ff00000a");

    // Owner drawing: the events go out for every cell; a hook may draw instead.
    list->mListStyle = LS_OWNERDRAW;
    Frame();
    // Read straight from the log, with no events pumped: these reports arrive while the frame is
    // being drawn. Each cell is asked for its colour, 65, and then offered for drawing, 66.
    EXPECT_EQ(owner->log, "65(0,0) 66(0,0) 65(1,0) 66(1,0) 65(2,0) 66(2,0) 65(0,1) 66(0,1) 65(1,1) 66(1,1) 65(2,1) 66(2,1)");
    owner->log.clear();

    // A divider on the clip's edge is left out.
    list->mListStyle = LS_DIVIDER;
    // The right edge of column 1 is 10 + 50 + 30 = 90. A list 80 wide also ends at 10 + 80 = 90,
    // so that divider goes, while the one at 55 stays.
    list->mBounds.width = 80;
    const std::string drawn = Frame();
    EXPECT_NE(drawn.find("DrawLine 55,20 55,80"), std::string::npos);
    EXPECT_EQ(drawn.find("DrawLine 90,"), std::string::npos);
}

TEST_F(GListBoxInputTest, ItemColourByState) {
    const uint32_t palette = dc->AddPalette("list");
    for (uint32_t i = 0; i < 12; ++i) dc->palettes[palette].colors[i] = GColor(0xFF000000u + i);
    dc->SelectPalette(palette);
    Fill(3);
    list->GetItem(2, 0)->mFlags |= GLI_NOSELECT;
    list->SetSel(0, true);
    // Entry i of the palette has i as its low byte, so the masked value can be compared with a
    // CLRS_ index directly.
    auto color = [&](int row) { return list->GetItemColor(dc, row, 0).mValue & 0xFF; };
    EXPECT_EQ(color(0), uint32_t(CLRS_SELECTED));  // the caret row, without the focus
    list->SetFocus();
    EXPECT_EQ(color(0), uint32_t(CLRS_FOCUS));
    EXPECT_EQ(color(1), uint32_t(CLRS_NORMAL));
    EXPECT_EQ(color(2), uint32_t(CLRS_DISABLED));
    list->mListStyle = LS_HIDECARET;
    // Hiding the caret makes even the selected, focused row look normal.
    EXPECT_EQ(color(0), uint32_t(CLRS_NORMAL));
    list->mListStyle = 0;
    list->Enable(false);
    EXPECT_EQ(color(1), uint32_t(CLRS_DISABLED));
}

// Row 29 cannot be selected, so moves to the end of the list stop at row 28. The list has no
// scroll bar; the keys alone move the caret and the view.
TEST_F(GListBoxInputTest, SelectionKeys) {
    Fill(30);
    list->mBounds.height = 150;  // ten rows
    list->GetItem(29, 0)->mFlags |= GLI_NOSELECT;
    EXPECT_TRUE(list->OnKeyDown(200, 0));  // Up with nothing selected: the last enabled row
    EXPECT_EQ(Selected(), "28");
    list->DeselectAll();
    EXPECT_TRUE(list->OnKeyDown(208, 0));
    EXPECT_EQ(Selected(), "0");
    EXPECT_EQ(Log(), "68 68");
    // The page keys step eleven rows, one more than the ten in view: from 0 down to 11, and below
    // from 20 up to 9.
    EXPECT_TRUE(list->OnKeyDown(209, 0));
    EXPECT_EQ(list->GetCaret(), 11);
    list->SetSel(20, true);
    EXPECT_TRUE(list->OnKeyDown(201, 0));
    EXPECT_EQ(list->GetCaret(), 9);
    EXPECT_EQ(Selected(), "9");
    EXPECT_TRUE(list->OnKeyDown(207, 0));
    EXPECT_EQ(list->GetCaret(), 28);
    EXPECT_TRUE(list->OnKeyDown(199, 0));
    EXPECT_EQ(list->GetCaret(), 0);
    EXPECT_FALSE(list->OnKeyDown(30, CTRL));  // not multi-select: the widget's

    list->mListStyle = LS_MULTISELECT;
    EXPECT_TRUE(list->OnKeyDown(30, CTRL));
    // Selecting everything skips the disabled row, giving 29 of 30, yet the caret still goes to
    // row 29. The anchor at 0 and the caret mark the span, not the selected rows.
    EXPECT_EQ(list->GetSelCount(), 29);
    EXPECT_EQ(list->GetAnchor(), 0);
    EXPECT_EQ(list->GetCaret(), 29);
    list->DeselectAll();
    list->SetSel(3, true);
    // Shift keeps the anchor at row 3 and moves just the caret, so two steps select 3 to 5.
    list->OnKeyDown(208, SHIFT);
    list->OnKeyDown(208, SHIFT);
    EXPECT_EQ(Selected(), "3,4,5");
    Log();

    // Space toggles the checks of the selected row only in a single-select check list.
    list->mListStyle = LS_CHECKSELECT | LS_MULTISELECT;
    EXPECT_FALSE(list->OnKeyDown(57, 0));
    auto* check = new GText(list);
    check->SetName("<CHECK0>");
    list->Begin();
    list->mListStyle = LS_CHECKSELECT;
    // Rows 3 to 5 are still selected from the step before, but a single event comes back, for row
    // 3, the first of them.
    EXPECT_TRUE(list->OnKeyDown(57, 0));
    EXPECT_TRUE(list->GetItem(3, 0)->mFlags & GLI_CHECKED);
    EXPECT_EQ(Log(), "69(3,0,1)");

    // Left and Right move the focus on.
    auto* next = new GListBox(owner);
    list->SetFocus();
    EXPECT_TRUE(list->OnKeyDown(205, 0));
    EXPECT_TRUE(next->HasFocus());
    EXPECT_TRUE(next->OnKeyDown(203, 0));
    EXPECT_TRUE(list->HasFocus());
}

// Typed letters build up a prefix that is matched without regard to case. "B", "a", "s" becomes
// "bas", which rules out bAnjo and lands on bass in row 4. After the longer wait the prefix starts
// again, so "c" alone finds cherry in row 3, above the caret.
TEST_F(GListBoxInputTest, TypeAheadWithinASecond) {
    for (const char* text : {"apple", "Banana", "bAnjo", "cherry", "bass"}) list->AddItem(GListItem(text));
    list->mListStyle = LS_WANTKEYINPUT;
    list->SetSel(2, true);
    list->OnChar('B', 0);
    EXPECT_EQ(list->GetCaret(), 2);  // from the caret row, which matches again
    Tick(60);
    list->OnChar('a', 0);
    list->OnChar('s', 0);
    EXPECT_EQ(list->GetCaret(), 4);
    EXPECT_EQ(Selected(), "4");
    Tick(121);
    list->OnChar('c', 0);
    EXPECT_EQ(list->GetCaret(), 3);
    EXPECT_EQ(list->GetAnchor(), -1);  // single selection shows no anchor
    EXPECT_EQ(list->mAnchor, 3);
}

TEST_F(GListBoxInputTest, MouseClicksDoubleClicksMenusChecksAndHeldPresses) {
    Fill(20);
    auto* check = new GText(list);
    check->SetName("<CHECK0>");
    check->mBounds = GRect(80, 0, 15, 15);
    list->Begin();
    Frame();  // where the list lies on the screen
    Click(20);
    EXPECT_EQ(Selected(), "1");
    EXPECT_TRUE(list->HasFocus());
    Click(20);
    EXPECT_EQ(Log(), "68 68");  // a release reports even without a change
    // A double click reports just the accept event, 40; the release after it adds no selection
    // event.
    Press(20, GMOD_DOUBLECLICK);
    list->OnMouseUp(0, 0);
    EXPECT_EQ(Log(), "40");
    Click(50, 0, 1);
    EXPECT_EQ(Selected(), "3");
    Log();

    list->mListStyle = LS_MULTISELECT;
    // Row 3 stays the anchor through the Ctrl click on row 0, so the Shift click on row 4 selects
    // 3 to 4 and drops row 0.
    Click(5, CTRL);  // Ctrl toggles a row and leaves the anchor
    EXPECT_EQ(Selected(), "0,3");
    Click(65, SHIFT);
    EXPECT_EQ(Selected(), "3,4");
    Click(35, CTRL);
    EXPECT_EQ(Selected(), "2,3,4");
    Log();

    // Menu selection follows the pointer and accepts on a left release.
    list->mListStyle = LS_MENUSELECT;
    GUI_SetMousePos(GPoint(20, 80));
    // No button is down: in this style moving the pointer is enough to select row 5, at y 80.
    list->OnMouseMove(GPoint(0, 0), 0);
    EXPECT_EQ(Selected(), "5");
    Click(80);
    EXPECT_EQ(Log(), "68 40");

    // A held press below the list scrolls it one row per repeat.
    list->mListStyle = 0;
    Press(80);
    GUI_SetMousePos(GPoint(20, 130));
    // The second argument is nonzero for a repeated press. Two repeats with the pointer at y 130,
    // below the client's 100, scroll two rows, -30, while the selection stays on row 5.
    list->OnMouseDown(0, 1);
    list->OnMouseDown(0, 2);
    EXPECT_EQ(list->GetScrollPos().y, -30);
    list->OnMouseUp(0, 0);
    Log();

    // A check column: the cell toggles, the selection stays.
    list->SetScrollPos(GPoint(0, 0));
    list->mListStyle = LS_CHECKSELECT;
    Frame();
    // x 85 lies inside the check mark's 80 to 95 and y 35 is in row 2, so the press changes the
    // check and not the selection.
    GUI_SetMousePos(GPoint(85, 35));
    EXPECT_TRUE(list->OnMouseDown(0, 0));
    list->OnMouseUp(0, 0);
    EXPECT_TRUE(list->GetItem(2, 0)->mFlags & GLI_CHECKED);
    EXPECT_EQ(Selected(), "5");
    EXPECT_EQ(Log(), "69(2,0,1)");
}

TEST_F(GListBoxInputTest, HeadersFollowTheirColumnsAndReportPresses) {
    auto* column = new GText(list);
    column->SetName("<COLUMN2>");
    column->mBounds = GRect(40, 0, 30, 15);
    auto* header = new GButton(list);
    header->SetName("<HEADER2>");
    header->mBounds = GRect(0, -15, 10, 15);
    header->ModifyStyle(0, GS_NOTIFY);
    list->Begin();
    // The header takes x and width from the column with the same number and keeps its own y and
    // height. The column widget is then hidden, as it serves as a pattern for the cells.
    EXPECT_EQ(header->GetBounds(), GRect(40, -15, 30, 15));
    EXPECT_FALSE(column->IsVisible());
    EXPECT_EQ(list->GetColumn(2), column);
    EXPECT_EQ(list->GetColumn(1), nullptr);
    header->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(Log(), "67(2,0,0)");
}

// The sample text is a row count followed by the cells, split at commas. The blank after a comma
// stays in the cell, hence " a", and all rows get the same cells.
TEST_F(GListBoxInputTest, SampleRowsForTheEditor) {
    list->FillDebugList(GUIStr("3, a, b"));
    ASSERT_EQ(list->GetCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(list->GetItemText(row, 0).Equals(" a"));
        EXPECT_TRUE(list->GetItemText(row, 1).Equals(" b"));
    }
    // A text longer than the editor's buffer is cut at 1,023 characters.
    list->FillDebugList(GUIStr(("1," + std::string(1100, 'x')).c_str()));
    ASSERT_EQ(list->GetCount(), 1);
    // 1,023 characters are kept and "1," uses two of them, which leaves 1,021.
    EXPECT_EQ(list->GetItemText(0, 0).GetLength(), 1021);

    MapFile layout;
    layout.values = {{"GListBox.mRowHeight", "12"}, {"GListBox.mDEBUGList", "2, q"}};
    GListBox plain(nullptr);
    plain.LoadMembers(&layout);
    EXPECT_EQ(plain.GetCount(), 0);  // not in the editor
    GListBox edited(nullptr);
    edited.SetEditMode(true);
    edited.LoadMembers(&layout);
    EXPECT_EQ(edited.GetCount(), 2);
    EXPECT_EQ(edited.mRowHeight, 12);
}

// A count with no cells after it makes no rows: the editor took seconds over each such sample
// of a layout, walking the whole count for nothing.
TEST_F(GListBoxInputTest, SampleCountWithoutCellsMakesNoRows) {
    list->FillDebugList(GUIStr("2, a"));
    // The rows of the call before it must go too, so the count ends at 0 and not 2.
    list->FillDebugList(GUIStr("2147483647"));
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(GListBoxInputTest, SampleRowsStopWhereTheHeapIsFull) {
    // More rows than the heap holds: the first refused row ends the filling.
    list->FillDebugList(GUIStr("1, a, b"));
    list->ResetContent();
    printed.clear();
    const int32_t live = GUI_GetNewCount();  // the list's columns stay
    list->FillDebugList(GUIStr("5000, a, b"));
    const int rows = list->GetCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 5000);
    EXPECT_LE(std::count(printed.begin(), printed.end(), '\n'), 3) << printed.substr(0, 400);
    list->ResetContent();
    EXPECT_LE(GUI_GetNewCount() - live, 1);  // a failed allocation is counted
    // The refused allocation raised the count with nothing to free for it, so the counter is set
    // back by hand. The small fill after it shows that the heap can be used again.
    __mGUINewCount = live;
    list->FillDebugList(GUIStr("2, a"));
    EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(GListBoxInputTest, EmptyAndDisabledRowsTipsAndFrameResize) {
    // On an empty list the arrow keys are still handled, but the caret stays at -1 and nothing is
    // reported.
    EXPECT_TRUE(list->OnKeyDown(200, 0));
    EXPECT_TRUE(list->OnKeyDown(208, 0));
    EXPECT_EQ(list->GetCaret(), -1);
    EXPECT_EQ(Log(), "");
    Fill(3);
    list->GetItem(1, 0)->mFlags |= GLI_NOSELECT;
    EXPECT_FALSE(list->SetSel(1, true));
    EXPECT_FALSE(list->SetSel(7, true));
    EXPECT_EQ(list->SetSelState(1, true), 0);
    EXPECT_EQ(list->SelectRange(0, 2), 2);  // the disabled row stays out
    EXPECT_EQ(Selected(), "0,2");

    // Item tool tips: the text under the pointer, nothing off the rows; moves reset the tip.
    list->mListStyle = LS_ITEMTOOLTIPS;
    list->GetItem(2, 0)->mText2 = "third";
    list->SetToolTipHandle(owner->GetHandle());
    Frame();
    GUI_SetMousePos(GPoint(20, 35));
    // With three rows, y 35 is in row 2, while y 95 is below the last row, which ends at 45, and
    // must clear the tip instead of keeping the old one.
    list->OnMouseIdle(0, 0);
    EXPECT_TRUE(list->mToolTip.Equals("third"));
    GUI_SetMousePos(GPoint(20, 95));
    list->OnMouseIdle(0, 0);
    EXPECT_TRUE(list->mToolTip.IsEmpty());
    list->OnMouseMove(GPoint(0, 1), 0);
    int id = 0, p1 = 0, p2 = 0;
    EXPECT_TRUE(owner->PeekEvent(&id, &p1, &p2, TTEVENT_RESET, TTEVENT_RESET, true));

    list->SetScrollPos(GPoint(0, -15));
    // This is the event a GFrame sends its parent after resizing it. Three rows fit in the client,
    // so the old scroll of one row must be taken back.
    EXPECT_EQ(list->SendEvent(WEVENT_FRAMERESIZE, 0, 1), 1);
    EXPECT_EQ(list->GetScrollPos().y, 0);
}

}  // namespace glistbox_test
