/*
 * Drives the layout editor's modal pickers and checks what they return, what they write to their
 * outputs and which messages they raise. A test fills steps with lambdas and then calls a picker.
 * The steps run in order on the open dialog while that call is still in progress, so they can
 * store what they see in the test's locals, and the checks come after the call. Steps find lists
 * by control name and rows by text, and later steps build on what earlier ones did. A new set of
 * steps has to be in place before the next picker opens.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gio.h"

namespace geditpick_test {

using namespace gedittest;

// The layout data folder holds Alpha.gui (sections Panel.GWidget, Knob.GButton), beta.gui,
// Sub\Deep\Inner.gui, a stray "vssver.scc" and a "VSSVER.SCC".
class GEditPickTest : public GEditStepTest {
protected:
    // The base goes first because the writes below need its host folder. A failed ASSERT here
    // makes gtest skip the test body.
    void SetUp() override {
        GEditStepTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Alpha.gui", {Named("Panel", "GWidget"), Named("Knob", "GButton")},
                                           &error))
            << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "beta.gui", {Named("B", "GText")}, &error)) << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Sub\\Deep\\Inner.gui", {Named("In", "GText")}, &error)) << error;
        // The names differ in case alone and have to become two files, which takes a
        // case-sensitive host file system: elsewhere the second fopen would reopen the first file.
        // The pickers hide the lower-case name and list the other.
        for (const char* name : {"vssver.scc", "VSSVER.SCC"}) {
            FILE* f = std::fopen((host + name).c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        }
    }
    // The dialog's current folder relative to the data folder, with a trailing backslash, or "" at
    // the top. The static_cast is unchecked, so box has to be a _GEditorFD.
    static std::string Sub(GDialog* box) {
        const GUIStr& sub = static_cast<_GEditorFD*>(box)->mSubFolder;
        return sub.IsEmpty() ? "" : sub.GetAnsi();
    }
};

// Follows the sub-folder down and back: "", Sub\, Sub\Deep\, then "" again, so the ".." row leaves
// both levels at once. Accepting a folder keeps the dialog open, and the next step reads the new
// listing.
TEST_F(GEditPickTest, FileDialogBrowsesFoldersAndListsFilesByName) {
    std::vector<std::string> files, folders, deeper, back;
    std::string sub1, sub2, sub3;
    steps = {
        [&](GDialog* d) {
            files = Rows(List(d, "<FILELIST>"));
            folders = Rows(List(d, "<TWVTREE>"));
            Choose(d, "<TWVTREE>", "Sub", WEVENT_ACCEPT);
        },
        [&](GDialog* d) {
            sub1 = Sub(d);
            Choose(d, "<TWVTREE>", "Deep", WEVENT_ACCEPT);
        },
        [&](GDialog* d) {
            sub2 = Sub(d);
            deeper = Rows(List(d, "<FILELIST>"));
            Choose(d, "<TWVTREE>", "..", WEVENT_ACCEPT);
        },
        [&](GDialog* d) {
            sub3 = Sub(d);
            back = Rows(List(d, "<FILELIST>"));
            d->Exit(GDIALOG_EXIT_CANCEL);
        },
    };
    GUIStr file("unchanged");
    EXPECT_FALSE(GEdit_OpenLayoutFile(file));
    EXPECT_TRUE(file == GUIStr("unchanged"));
    // Sorted without regard to case; the lower-case bookkeeping file never shows.
    const std::vector<std::string> top = {"Alpha.gui", "beta.gui", "VSSVER.SCC"};
    // A plain byte comparison would put VSSVER.SCC before beta.gui, since 'V' is 0x56 and 'b' is
    // 0x62.
    EXPECT_EQ(files, top);
    EXPECT_NE(std::find(folders.begin(), folders.end(), ".."), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), "Sub"), folders.end());
    EXPECT_EQ(std::find(folders.begin(), folders.end(), "Alpha.gui"), folders.end());
    EXPECT_EQ(sub1, "Sub\\");
    EXPECT_EQ(sub2, "Sub\\Deep\\");
    EXPECT_EQ(deeper, std::vector<std::string>{"Inner.gui"});
    EXPECT_EQ(sub3, "");
    EXPECT_EQ(back, top);

    // Accepted in a sub-folder: the name relative to the data folder.
    steps = {[&](GDialog* d) { Choose(d, "<TWVTREE>", "Sub", WEVENT_ACCEPT); },
             [&](GDialog* d) { Choose(d, "<TWVTREE>", "Deep", WEVENT_ACCEPT); },
             [&](GDialog* d) { Choose(d, "<FILELIST>", "Inner.gui", WEVENT_ACCEPT); }};
    // The answer joins the current folder, Sub\Deep\, and the chosen row, Inner.gui.
    EXPECT_TRUE(GEdit_OpenLayoutFile(file));
    EXPECT_TRUE(file == GUIStr("Sub\\Deep\\Inner.gui")) << file.GetAnsi();
    EXPECT_TRUE(messages.empty());
}

// Five steps in one dialog: accept with nothing chosen, choose a file, accept without a section,
// choose a section, accept. Both refusals leave the dialog open, which is why the later steps
// still run.
TEST_F(GEditPickTest, OpenSectionNeedsAFileAndASection) {
    std::vector<std::string> sections;
    steps = {
        [&](GDialog* d) { d->PostEvent(WEVENT_ACCEPT, 0, 0); },
        [&](GDialog* d) {
            Choose(d, "<FILELIST>", "Alpha.gui", LEVENT_SELCHANGED);
        },
        [&](GDialog* d) {
            sections = Rows(List(d, "<SECTIONLIST>"));
            d->PostEvent(WEVENT_ACCEPT, 0, 0);
        },
        [&](GDialog* d) { Choose(d, "<SECTIONLIST>", "Knob.GButton", LEVENT_SELCHANGED); },
        [&](GDialog* d) { d->PostEvent(WEVENT_ACCEPT, 0, 0); },
    };
    GUIStr file, section;
    EXPECT_TRUE(GEdit_OpenLayoutSection(file, section));
    EXPECT_EQ(messages, (std::vector<std::string>{"Must specify a file", "Must specify a section"}));
    // Sections keep the order the file holds them in; sorted by name, Knob would come before
    // Panel.
    EXPECT_EQ(sections, (std::vector<std::string>{"Panel.GWidget", "Knob.GButton"}));
    EXPECT_TRUE(file == GUIStr("Alpha.gui"));
    EXPECT_TRUE(section == GUIStr("Knob.GButton"));

    // Cancelled after choosing: false, with the choice already in the outputs.
    file = section = GUIStr();
    steps = {[&](GDialog* d) { Choose(d, "<FILELIST>", "Alpha.gui", LEVENT_SELCHANGED); },
             [&](GDialog* d) { Choose(d, "<SECTIONLIST>", "Panel.GWidget", LEVENT_SELCHANGED); },
             [&](GDialog* d) { d->Exit(GDIALOG_EXIT_CANCEL); }};
    // The outputs follow the selection while the dialog is open, unlike the output of
    // GEdit_OpenLayoutFile, which survives a cancel. A caller has to test the return value before
    // using them.
    EXPECT_FALSE(GEdit_OpenLayoutSection(file, section));
    EXPECT_TRUE(file == GUIStr("Alpha.gui"));
    EXPECT_TRUE(section == GUIStr("Panel.GWidget"));

    // Cancelled with nothing chosen in a sub-folder: the sub-folder and no section.
    steps = {[&](GDialog* d) { Choose(d, "<TWVTREE>", "Sub", WEVENT_ACCEPT); },
             [&](GDialog* d) { d->Exit(GDIALOG_EXIT_CANCEL); }};
    // Both outputs still hold the choice of the run before, so this also shows that they are
    // overwritten: file with the bare folder, section with nothing.
    EXPECT_FALSE(GEdit_OpenLayoutSection(file, section));
    EXPECT_TRUE(file == GUIStr("Sub\\"));
    EXPECT_TRUE(section.IsEmpty());
}

// root takes its children from Alpha.gui, so an object below root may not include that file. Two
// guards are checked: the list first shown omits it, and accepting it is refused with a message.
// The second is needed because a trip to Sub and back lists Alpha.gui again.
TEST_F(GEditPickTest, IncludePickerHidesAndRefusesAncestorFiles) {
    GUI* root = GUI_CreateByName("GWidget", nullptr);
    root->SetChildrenFile("Alpha.gui");
    GUI* object = GUI_CreateByName("GWidget", root);
    std::vector<std::string> first, again;
    steps = {[&](GDialog* d) {
                 first = Rows(List(d, "<FILELIST>"));
                 Choose(d, "<TWVTREE>", "Sub", WEVENT_ACCEPT);
             },
             [&](GDialog* d) { Choose(d, "<TWVTREE>", "..", WEVENT_ACCEPT); },
             [&](GDialog* d) {
                 again = Rows(List(d, "<FILELIST>"));
                 Choose(d, "<FILELIST>", "Alpha.gui", WEVENT_ACCEPT);
             }};
    GUIStr file("kept");
    EXPECT_FALSE(GEdit_SelectIncludeFile(file, object));
    EXPECT_EQ(first, (std::vector<std::string>{"beta.gui", "VSSVER.SCC"}));
    EXPECT_EQ(again, (std::vector<std::string>{"Alpha.gui", "beta.gui", "VSSVER.SCC"}));
    // Loading an ancestor's own file below it would never end.
    EXPECT_EQ(messages, std::vector<std::string>{"Invalid: ancestor contains child!"});
    EXPECT_TRUE(file == GUIStr("kept"));

    steps = {[&](GDialog* d) { Choose(d, "<FILELIST>", "beta.gui", WEVENT_ACCEPT); }};
    EXPECT_TRUE(GEdit_SelectIncludeFile(file, object));
    EXPECT_TRUE(file == GUIStr("beta.gui"));
    EXPECT_FALSE(GEdit_SelectIncludeFile(file, nullptr));
    GUI_Destroy(root);
}

// The rows are out of name order, in mixed case, and hold the value 2 twice, so sorting and
// matching by value both show in the picker. The null name ends the table.
const GIONameRow kModes[] = {
    {"mode_b", "second", 2}, {"Mode_A", "first", 1}, {"MODE_C", "also two", 2}, {nullptr, nullptr, 0}};
// GS_TABWINDOW contains the bit of GS_TAB, so a test for a shared bit would confuse them. An entry
// counts as set when all its bits are: 0x4 & 0x20004 is 0x4, not 0x20004, so GS_TABWINDOW stays
// unchecked. GS_NONE is 0 and so counts as set for any value.
const GIONameRow kStyle[] = {
    {"GS_TAB", "", 0x4}, {"GS_TABWINDOW", "", 0x20004}, {"GS_HIDE", "", 0x1}, {"GS_NONE", "", 0}, {nullptr, nullptr, 0}};

// The cases start from the current value 2. The picker answers true when OK yields a different
// value, so choosing mode_b, which is 2 as well, is no change.
TEST_F(GEditPickTest, EnumPickerChoosesByValue) {
    std::vector<std::string> rows;
    std::vector<int> selected;
    struct Case {
        const char* choose;  // null: leave the selection as it is
        uint32_t exit;
        uint32_t out;
        bool changed;
    } cases[] = {
        {"Mode_A", GDIALOG_EXIT_OK, 1, true},
        {"Mode_A", GDIALOG_EXIT_CANCEL, 2, false},
        {"mode_b", GDIALOG_EXIT_OK, 2, false},
        // Both rows of the current value start selected; the first in sorted order wins.
        {nullptr, GDIALOG_EXIT_OK, 2, false},
    };
    for (const Case& c : cases) {
        steps = {[&](GDialog* d) {
            GListBox* list = List(d, "<LIST>");
            rows = Rows(list);
            selected.clear();
            for (int row = 0; row < list->GetCount(); ++row) selected.push_back(list->IsSelected(row));
            if (c.choose) {
                // Two rows start selected; both are cleared so that the chosen one alone gives the
                // answer.
                list->DeselectAll();
                Choose(d, "<LIST>", c.choose, LEVENT_SELCHANGED);
            }
            d->Exit(c.exit);
        }};
        // 99 is no row's value, so the 2 expected after a cancel shows that out receives the
        // current value in that case too.
        uint32_t out = 99;
        EXPECT_EQ(GEdit_EditEnum(2, out, kModes, GUIStr("Mode")), c.changed) << (c.choose ? c.choose : "-");
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(rows, (std::vector<std::string>{"Mode_A", "mode_b", "MODE_C"}));
        EXPECT_EQ(selected, (std::vector<int>{0, 1, 1}));
    }
    // Nothing selected at all: the current value stands.
    steps = {[&](GDialog* d) {
        List(d, "<LIST>")->DeselectAll();
        d->Exit(GDIALOG_EXIT_OK);
    }};
    uint32_t out = 0;
    EXPECT_FALSE(GEdit_EditEnum(2, out, kModes, GUIStr("Mode")));
    EXPECT_EQ(out, 2u);
    EXPECT_FALSE(GEdit_EditEnum(2, out, nullptr, GUIStr("Mode")));
    EXPECT_EQ(out, 2u);
}

// The result is the OR of the checked entries. In the second case GS_HIDE, GS_NONE and GS_TAB
// remain: 0x1 | 0 | 0x4 = 0x5, so the bit shared with the unchecked GS_TABWINDOW stays.
TEST_F(GEditPickTest, FlagsPickerChecksWholeEntriesAndOrsTheChecked) {
    std::vector<std::string> checked;
    struct Case {
        uint32_t current;
        std::vector<std::string> startChecked;  // sorted rows
        std::vector<std::pair<std::string, bool>> toggles;
        uint32_t out;
        bool changed;
    } cases[] = {
        // Only GS_TAB: GS_TABWINDOW is not checked; checking it sets both bits.
        {0x4, {"GS_NONE", "GS_TAB"}, {{"GS_TABWINDOW", true}}, 0x20004, true},
        // Both bits: unchecking GS_TABWINDOW while GS_TAB stays keeps bit 4.
        {0x20005, {"GS_HIDE", "GS_NONE", "GS_TAB", "GS_TABWINDOW"}, {{"GS_TABWINDOW", false}}, 0x5, true},
        // None checked: 0.
        {0x5, {"GS_HIDE", "GS_NONE", "GS_TAB"}, {{"GS_HIDE", false}, {"GS_TAB", false}, {"GS_NONE", false}}, 0, true},
        {0x1, {"GS_HIDE", "GS_NONE"}, {}, 0x1, false},
    };
    for (const Case& c : cases) {
        steps = {[&](GDialog* d) {
            GListBox* list = List(d, "<LIST>");
            checked.clear();
            for (int row = 0; row < list->GetCount(); ++row) {
                GListItem* item = list->GetItem(row, 0);
                if (item->mFlags & GLI_CHECKED) checked.push_back(item->mText.GetAnsi());
            }
            // Rows are found by name because the picker sorts them; an index into kStyle would hit
            // another entry.
            for (const auto& [name, on] : c.toggles)
                for (int row = 0; row < list->GetCount(); ++row) {
                    GListItem* item = list->GetItem(row, 0);
                    if (name == item->mText.GetAnsi()) item->mFlags = on ? item->mFlags | GLI_CHECKED : item->mFlags & ~GLI_CHECKED;
                }
            d->Exit(GDIALOG_EXIT_OK);
        }};
        uint32_t out = 0xDEAD;
        EXPECT_EQ(GEdit_EditFlags(c.current, out, kStyle, GUIStr("GUI.mStyle")), c.changed) << c.current;
        EXPECT_EQ(out, c.out) << c.current;
        EXPECT_EQ(checked, c.startChecked) << c.current;
    }
}

// The flags list as the editor's layouts give it: a column for the names and a check box, which
// Space on the chosen row checks or clears.
constexpr int kScanSpace = 57;

// GS_TAB starts checked through 0x4; Space adds GS_HIDE, 0x1, which gives 0x5.
TEST_F(GEditPickTest, FlagsListShowsItsNamesAndChecksBySpace) {
    bool parts = false;
    steps = {[&](GDialog* d) {
        GListBox* list = List(d, "<LIST>");
        parts = list->GetColumn(0) && list->GetCheck(0) && list->GetUncheck(0) && list->HasCheckSelect();
        int row = 0;
        while (row < list->GetCount() && std::string(list->GetItem(row, 0)->mText.GetAnsi()) != "GS_HIDE") ++row;
        // A failed ASSERT returns from the lambda alone, before a row past the end is selected.
        ASSERT_LT(row, list->GetCount());
        list->SetSel(row, true);
        list->OnKeyDown(kScanSpace, 0);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    uint32_t out = 0;
    EXPECT_TRUE(GEdit_EditFlags(0x4, out, kStyle, GUIStr("GUI.mStyle")));
    EXPECT_TRUE(parts);
    EXPECT_EQ(out, 0x5u);
}

TEST_F(GEditPickTest, EventAndCommandPickersAnswerNamesNotRows) {
    // Registered in reverse name order, so the sorting shows. The registrations go in by address
    // and have to live until they are unregistered. The checks between are EXPECTs, which carry on
    // after a failure, so the unregister calls at the end are still reached.
    static GCommandReg zeta, alpha;
    GUI_RegisterCommand(&zeta, "zeta_cmd");
    GUI_RegisterCommand(&alpha, "Alpha_Cmd");
    std::vector<std::string> rows;
    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        Choose(d, "<LIST>", "BEVENT_PRESSED", LEVENT_SELCHANGED);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    GUIStr name;
    // The list is sorted by name, so a row number is no event number; the picker has to turn the
    // chosen row back into the event's value.
    EXPECT_EQ(GEdit_SelectEvent(name), uint32_t(BEVENT_PRESSED));
    EXPECT_TRUE(name == GUIStr("BEVENT_PRESSED"));
    EXPECT_EQ(rows.size(), size_t(GEVENT_COUNT));
    // Folding to upper case matters for underscores: '_' (0x5F) lies after 'Z' and before 'a', so
    // folding to lower case would expect another order. The lambda takes its strings by value
    // because it changes them.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](std::string a, std::string b) {
        for (char& c : a) c = char(std::toupper(c));
        for (char& c : b) c = char(std::toupper(c));
        return a < b;
    }));

    steps = {[&](GDialog* d) {
        rows = Rows(List(d, "<LIST>"));
        Choose(d, "<LIST>", "zeta_cmd", LEVENT_SELCHANGED);
        d->Exit(GDIALOG_EXIT_OK);
    }};
    EXPECT_TRUE(GEdit_SelectCommand() == GUIStr("zeta_cmd"));
    const auto a = std::find(rows.begin(), rows.end(), "Alpha_Cmd"), z = std::find(rows.begin(), rows.end(), "zeta_cmd");
    EXPECT_TRUE(a != rows.end() && z != rows.end() && a < z);
    // Nothing chosen: no name, and the event picker leaves its name output alone.
    EXPECT_TRUE(GEdit_SelectCommand().IsEmpty());
    EXPECT_EQ(GEdit_SelectEvent(name), 0u);
    EXPECT_TRUE(name == GUIStr("BEVENT_PRESSED"));
    GUI_UnregisterCommand(&zeta);
    GUI_UnregisterCommand(&alpha);
}

}  // namespace geditpick_test
