/*
 * Runs the real editor on small layout files written for each test and checks three things: the
 * live objects, the text on disk and the dialogs shown. Commands block in modal dialogs, so the
 * fixture hooks gScript, whose calls answer the dialog on top from a queue of replies and log its
 * text in asked. Tests that need the file dialog put their own script in front and pass other
 * dialogs on to Answer. The menu tests build the object menu for a selection, read its rows and
 * run commands by item id.
 */
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/gedit/geditree.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtree.h"

namespace geditfile_test {

using namespace gedittest;

// One answer to the next dialog of the name: the text typed into its edit box (or the class
// chosen in the class picker) and its exit code.
struct Reply {
    // Compared with the name of the modal dialog object, such as "KeyEdit_STR" for the edit box or
    // "Message" for a notice or question.
    std::string dialog;
    std::string text;
    // Defaults to accepting, so a reply with two values presses OK and only a cancel has to be
    // spelled out.
    uint32_t exit = GDIALOG_EXIT_OK;
};

// A hook that does nothing; attaching it is enough for HasHooks to report one.
uint32_t NoOp(GUI*, int, int, int) { return 0; }

// "Screen.gui" holds Left and Right, which both load their children from "Shared.gui" (Knob
// and Lamp), and Plain without children; "Locked.gui" is write-protected.
class GEditFileTest : public GEditTest {
protected:
    // Used strictly from the front. A reply for a dialog that has not appeared yet stays queued
    // while other dialogs are cancelled.
    std::deque<Reply> replies;
    std::vector<std::string> asked;  // "dialog: prompt [edit box text]" per dialog shown

    void SetUp() override {
        GEditTest::SetUp();
        // Left and Right get the same file and the same children on purpose: each section of
        // Shared.gui then has two live copies, which the save, add and delete tests rely on.
        datakit::GuiObject left = Named("Left", "GWidget"), right = Named("Right", "GWidget");
        left.childrenFile = right.childrenFile = "Shared.gui";
        left.children = right.children = {Named("Knob", "GButton"), Named("Lamp", "GText")};
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {left, right, Named("Plain", "GWidget")}, &error))
            << error;
        datakit::GuiObject box = Named("Box", "GWidget");
        box.childrenFile = "LockedKids.gui";
        box.children = {Named("Inner", "GText")};
        // Box has a children file and A has none, so the two reach the two different branches of
        // CanAddChildren.
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Locked.gui", {box, Named("A", "GButton")}, &error)) << error;
        ASSERT_EQ(chmod((host + "Locked.gui").c_str(), 0444), 0);
        ASSERT_EQ(chmod((host + "LockedKids.gui").c_str(), 0444), 0);
        // The default script; a test may assign another one after SetUp.
        gScript = [this](int) { Answer(); };
    }
    void TearDown() override {
        chmod((host + "Locked.gui").c_str(), 0644);
        chmod((host + "LockedKids.gui").c_str(), 0644);
        GEditTest::TearDown();
    }

    // Does nothing unless a GDialog is modal. Otherwise it logs the dialog first and then answers
    // it, so even an unexpected one leaves a line in asked.
    void Answer() {
        GUI* modal = GUI_GetModal();
        if (!modal || !modal->IsKindOfClass(&GDialog::ClassName)) return;
        auto* box = static_cast<GDialog*>(modal);
        std::string line = std::string(box->GetName().GetAnsi()) + ": " + Text(box->FindChild("<TEXT>"));
        GUI* edit = box->FindChild("<EDIT>");
        if (edit) line += " [" + Text(edit) + "]";
        asked.push_back(line);
        // A dialog nobody planned for is cancelled instead of left open, which lets the command
        // return and the test fail on its expectations rather than hang.
        if (replies.empty() || replies.front().dialog != box->GetName().GetAnsi()) {
            box->Exit(GDIALOG_EXIT_CANCEL);
            return;
        }
        // A copy, because pop_front destroys the queue's front element.
        const Reply reply = replies.front();
        replies.pop_front();
        if (edit) edit->SetText(GUIStr(reply.text.c_str()));
        // Only a dialog with a tree named "<LIST>", such as the class picker, gets a row chosen;
        // for others the cast gives null.
        if (auto* tree = static_cast<GTree*>(GUI_DynamicCast(&GTree::ClassName, box->FindChild("<LIST>"))))
            ChooseRow(tree, reply.text);
        box->Exit(reply.exit);
    }
    // Searches depth first and returns the first item with this text, the start item included. A
    // null text counts as empty.
    static GTreeItem* FindText(GTreeItem* item, const std::string& text) {
        if (text == (item->GetText().GetAnsi() ? item->GetText().GetAnsi() : "")) return item;
        for (int i = 0; i < item->GetChildCount(); ++i)
            if (GTreeItem* found = FindText(item->GetChild(i), text)) return found;
        return nullptr;
    }
    static void ChooseRow(GTree* tree, const std::string& text) {
        GTreeItem* item = FindText(tree->GetItemRoot(), text);
        // An unknown text leaves the tree's selection as it was.
        if (!item) return;
        // An item under a collapsed parent has no visible row, so all its ancestors are expanded
        // and the layout is updated before the row is looked up by id.
        for (GTreeItem* up = item->GetParent(); up; up = up->GetParent()) up->Expand(true);
        tree->UpdateLayout();
        tree->SetCurSel(tree->GetRowOfID(item->GetID()), false);
    }

    // The path is taken relative to the test's data folder, so "../x" looks beside it.
    bool Exists(const std::string& file) {
        struct stat st;
        return stat((host + file).c_str(), &st) == 0;
    }

    // The editor started and the layout opened.
    GUI* Open(const char* file) {
        // The gtest ASSERT macros leave the function with a plain return, which does not compile
        // in one that returns a pointer; the lambda gives them a void function. A failure is
        // recorded, but Open itself goes on.
        [&] { ASSERT_NO_FATAL_FAILURE(Create()); }();
        gEditor->OpenFile(GUIStr(file));
        return gEditor->GetScreen();
    }
    // Follows the names one level at a time and returns null from the first missing one on, so a
    // test can check a whole path with one comparison.
    static GUI* At(GUI* from, std::initializer_list<const char*> path) {
        for (const char* name : path) from = from ? from->FindChild(name) : nullptr;
        return from;
    }
    static std::string File(const GUIStr& name) { return name.GetAnsi() ? name.GetAnsi() : ""; }
};

TEST_F(GEditFileTest, LayoutFileNamesStayInTheDataFolder) {
    // The pairs probe the border of the data folder: one ".." after Sub comes back to it and may
    // go on to New.gui, a second one leaves it. Drive letters and leading separators are refused
    // whatever follows.
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"Screen.gui", true},       {"Sub\\New.gui", true},   {"Sub\\..\\New.gui", true}, {"..\\New.gui", false},
        {"Sub\\..\\..\\x.gui", false}, {"c:\\x.gui", false},  {"\\x.gui", false},         {"/etc/x", false},
        {"", false},                {"Sub\\..", false},
    };
    for (const Case& c : cases) EXPECT_EQ(GEdit_IsLayoutFileName(GUIStr(c.name)), c.ok) << c.name;
}

TEST_F(GEditFileTest, BrowseOpensOnlyAnExistingLayout) {
    ASSERT_NO_FATAL_FAILURE(Create());
    int accepts = 0;
    // Handles the file dialog itself and hands anything else to Answer. With no replies queued,
    // Answer logs the notice and cancels it, after which the file dialog is on top again.
    gScript = [&](int) {
        GDialog* box = ModalDialog("OpenGUI");
        if (!box) return Answer();
        auto* list = static_cast<GListBox*>(box->FindChild("<FILELIST>"));
        // First an accept with no file chosen, then Screen.gui.
        if (accepts++ == 0) {
            box->PostEvent(WEVENT_ACCEPT, 0, 0);
            return;
        }
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals("Screen.gui")) list->SetSel(row, true);
        list->PostEvent(WEVENT_ACCEPT, 0, 0);
    };
    gEditor->BrowseFile();
    // A single entry: the file dialog is not logged, since it never reaches Answer, and the second
    // accept brought no further notice.
    EXPECT_EQ(asked, std::vector<std::string>{"Message: Must specify a file"});
    EXPECT_EQ(File(gEditor->mFileName), "Screen.gui");
    EXPECT_NE(At(gEditor->GetScreen(), {"Left", "Knob"}), nullptr);
    // The root item's text carries the name of the open file, so this also shows that the tree was
    // rebuilt for it.
    EXPECT_EQ(gEditor->mTree->GetItemRoot()->GetText(), GUIStr("----------The Screen----------(Screen.gui)"));
}

TEST_F(GEditFileTest, NewFileMakesABlankLayoutAndNeverReplacesOne) {
    GUI* screen = Open("Screen.gui");
    const std::string before = Read("Screen.gui");

    // The second reply acknowledges the notice; its text is unused because that dialog has no edit
    // box.
    replies = {{"KeyEdit_STR", "Screen.gui"}, {"Message", ""}};
    gEditor->NewFile();
    EXPECT_EQ(asked.back(), "Message: File Already Exists");
    // The refusal has to come before OpenFile, or the open layout would already be closed here.
    EXPECT_EQ(File(gEditor->mFileName), "Screen.gui");
    EXPECT_NE(screen->FindChild("Left"), nullptr);
    EXPECT_EQ(Read("Screen.gui"), before);

    // One name climbs out of the data folder, the other names a drive; both are stopped by the
    // name check before the disk is touched.
    for (const char* bad : {"..\\..\\Escaped.gui", "c:\\Escaped.gui"}) {
        replies = {{"KeyEdit_STR", bad}, {"Message", ""}};
        gEditor->NewFile();
        EXPECT_EQ(asked.back(), "Message: Invalid File Name") << bad;
    }
    EXPECT_FALSE(Exists("../Escaped.gui"));

    // Cancelled or empty: unchanged.
    asked.clear();
    // A valid name is typed but the box is cancelled, so this shows that the exit code decides and
    // not the text.
    replies = {{"KeyEdit_STR", "Fresh.gui", GDIALOG_EXIT_CANCEL}};
    gEditor->NewFile();
    replies = {{"KeyEdit_STR", ""}};
    gEditor->NewFile();
    // One dialog per call: neither a cancel nor an empty name brings up a notice.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(Exists("Fresh.gui"));

    replies = {{"KeyEdit_STR", "Fresh.gui"}};
    gEditor->NewFile();
    // Entries 0 and 1 belong to the two calls above, so this is the third dialog since asked was
    // cleared.
    EXPECT_EQ(asked[2], "KeyEdit_STR: New File: []");
    EXPECT_EQ(Read("Fresh.gui"), " ");
    EXPECT_EQ(File(gEditor->mFileName), "Fresh.gui");
    // The screen object outlives closing and opening a layout, so the pointer from Open still
    // holds; only its children are gone.
    EXPECT_EQ(screen->GetChildCount(), 0u);
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());
    // A file without any section is reported by the loader in these words, yet it counts as open.
    EXPECT_NE(printed.find("Missing resource file: Fresh.gui\n"), std::string::npos) << printed;
}

TEST_F(GEditFileTest, SaveChildrenAsWritesANewFileOnly) {
    GUI* screen = Open("Screen.gui");
    const std::string screenText = Read("Screen.gui");

    // Plain has no children, so the command stops before it asks for a name; the one reply is for
    // the notice.
    gEditor->Select(At(screen, {"Plain"})->GetHandle());
    replies = {{"Message", ""}};
    gEditor->SaveChildrenAs();
    EXPECT_EQ(asked.back(), "Message: GUI has no children");

    gEditor->Select(screen->GetHandle());
    replies = {{"KeyEdit_STR", "Shared.gui"}, {"Message", ""}};
    gEditor->SaveChildrenAs();
    // The box starts with the file the children come from now. Accepting it unchanged is refused
    // as well, since that file exists.
    EXPECT_EQ(asked[asked.size() - 2], "KeyEdit_STR: Save children to file: [Screen.gui]");
    EXPECT_EQ(asked.back(), "Message: File Already Exists");
    EXPECT_EQ(File(gEditor->mFileName), "Screen.gui");

    replies = {{"KeyEdit_STR", "Copy.gui"}};
    gEditor->SaveChildrenAs();
    // With the screen selected, the editor moves over to the new file, and later saves go to
    // Copy.gui.
    EXPECT_EQ(File(gEditor->mFileName), "Copy.gui");
    const std::string copy = Read("Copy.gui");
    for (const char* section : {"[Left.GWidget]", "[Right.GWidget]", "[Plain.GWidget]"})
        EXPECT_NE(copy.find(section), std::string::npos) << section << copy;
    // The file saved from stays as it was, byte for byte.
    EXPECT_EQ(Read("Screen.gui"), screenText);
    // Copy.gui still names Shared.gui for Right, so the grandchildren come back with the Reload at
    // the end of the command.
    EXPECT_NE(At(gEditor->GetScreen(), {"Right", "Lamp"}), nullptr);

    // Below the screen: the object's own section records its new file.
    gEditor->Select(At(screen, {"Left"})->GetHandle());
    replies = {{"KeyEdit_STR", "LeftKids.gui"}};
    gEditor->SaveChildrenAs();
    // Left's section is looked for in Copy.gui, because the screen's children have been loaded
    // from there since the previous step.
    EXPECT_NE(Read("Copy.gui").find("CHILDREN=LeftKids.gui"), std::string::npos) << Read("Copy.gui");
    EXPECT_NE(Read("LeftKids.gui").find("[Knob.GButton]"), std::string::npos);
}

TEST_F(GEditFileTest, SavingOneCopyUpdatesEveryCopy) {
    GUI* screen = Open("Screen.gui");
    GUI* left = At(screen, {"Left", "Knob"});
    GUI* right = At(screen, {"Right", "Knob"});
    ASSERT_TRUE(left && right);
    // Different parents, but the same name, class and parent file.
    EXPECT_TRUE(GEdit_IsSameLayoutObject(left, right));
    EXPECT_TRUE(GEdit_IsSameLayoutObject(left, left));
    EXPECT_FALSE(GEdit_IsSameLayoutObject(left, At(screen, {"Right", "Lamp"})));
    EXPECT_FALSE(GEdit_IsSameLayoutObject(left, At(screen, {"Left"})));
    // Holder is created without a children file, so the Knob in it has no parent file and fails
    // the match even against itself.
    GUI* loose = GUI_Create("", "Knob", "GButton", GUI_Create("", "Holder", "GWidget", screen));
    EXPECT_FALSE(GEdit_IsSameLayoutObject(loose, loose));  // its parent has no file

    // Only the left copy is changed in memory. The right one can get the new bounds only through
    // the save and the reload of copies that follows.
    left->SetBounds(GRect(70, 80, 90, 100));
    gEditor->SaveObject(left->GetHandle());
    EXPECT_EQ(right->GetBounds(), GRect(70, 80, 90, 100));
    EXPECT_NE(Read("Shared.gui").find("[70, 80] 90, 100"), std::string::npos);
}

TEST_F(GEditFileTest, RenumberingKeepsTheOrderAndWritesIt) {
    std::string error;
    // The numbers 5, 9 and 9 have a gap and a tie, so the test covers both closing gaps and
    // separating equal numbers.
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Stack.gui",
                                       {Named("Five", "GWidget", 5), Named("NineA", "GWidget", 9),
                                        Named("NineB", "GWidget", 9)},
                                       &error))
        << error;
    GUI* screen = Open("Stack.gui");
    // The sequence is taken from the screen rather than assumed, because the files do not settle
    // which of the two nines comes first.
    std::vector<std::string> before;
    for (int i = 0; i < 3; ++i) before.push_back(screen->GetChild(i, GUI_ORDER_Z)->GetName().GetAnsi());
    gEditor->RenumberChildren(screen);
    for (int i = 0; i < 3; ++i) {
        GUI* child = screen->GetChild(i, GUI_ORDER_Z);
        EXPECT_EQ(std::string(child->GetName().GetAnsi()), before[size_t(i)]);
        EXPECT_EQ(child->GetZOrder(), i);
    }
    // Reading the layout back proves that 0, 1 and 2 reached the file and not just the objects.
    gEditor->Reload();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(gEditor->GetScreen()->GetChild(i, GUI_ORDER_Z)->GetZOrder(), i);
}

TEST_F(GEditFileTest, AddAsksForAFreeNameAndAChildFile) {
    GUI* screen = Open("Screen.gui");
    gEditor->Select(At(screen, {"Left"})->GetHandle());
    ASSERT_TRUE(gEditor->CanAddChildren());
    // The name Knob is taken in Left. The OK on the notice asks again with an empty box, and "
    // Dial " is trimmed to Dial before it is used.
    replies = {{"AddClass", "GWidget"}, {"KeyEdit_STR", "Knob"}, {"Message", ""}, {"KeyEdit_STR", "  Dial "}};
    gEditor->AddChild();
    // Guards the indexes below; with fewer dialogs the test stops here instead of reading past the
    // end.
    ASSERT_GE(asked.size(), 4u);
    EXPECT_EQ(asked[0], "AddClass: Add To Left");
    EXPECT_EQ(asked[2], "Message: Knob already found in Left");
    EXPECT_EQ(asked[3], "KeyEdit_STR: Instance Name []");
    EXPECT_NE(Read("Shared.gui").find("[Dial.GWidget]"), std::string::npos);
    // Both places load the file.
    screen = gEditor->GetScreen();
    EXPECT_NE(At(screen, {"Left", "Dial"}), nullptr);
    EXPECT_NE(At(screen, {"Right", "Dial"}), nullptr);
    // The new child was brought to the top before the renumbering, so it gets the first number, 0.
    EXPECT_EQ(At(screen, {"Left", "Dial"})->GetZOrder(), 0);

    // No child file: one is asked for, and an ancestor's is refused.
    asked.clear();
    // The child pointers from before the command are stale after its Reload, so Knob is looked up
    // again from the current screen.
    gEditor->Select(At(screen, {"Left", "Knob"})->GetHandle());
    // The lower-case "shared.gui" must still match Left's "Shared.gui", as the comparison ignores
    // case; "Screen.gui" is the file of the screen further up. The replies end there, so the
    // second refusal is cancelled by Answer and AskFileName gives up.
    replies = {{"AddClass", "GWidget"}, {"KeyEdit_STR", "Cap"}, {"KeyEdit_STR", "shared.gui"}, {"Message", ""},
               {"KeyEdit_STR", "Screen.gui"}};
    gEditor->AddChild();
    ASSERT_GE(asked.size(), 6u);
    EXPECT_EQ(asked[2], "KeyEdit_STR: File Name []");
    EXPECT_EQ(asked[3], "Message: Invalid: ancestor contains child!");
    EXPECT_EQ(asked[5], "Message: Invalid: ancestor contains child!");  // declined: given up
    EXPECT_EQ(At(gEditor->GetScreen(), {"Left", "Knob", "Cap"}), nullptr);
    // Knob's section must not have gained a children file, which would have been written if the
    // command had gone on.
    EXPECT_EQ(Read("Shared.gui").find("CHILDREN="), std::string::npos);

    // A cancelled class picker ends it unchanged.
    const std::string shared = Read("Shared.gui");
    // Knob is still selected, and cancelling the first dialog has to end the command before any
    // file is written.
    replies = {{"AddClass", "GWidget", GDIALOG_EXIT_CANCEL}};
    gEditor->AddChild();
    EXPECT_EQ(Read("Shared.gui"), shared);
}

TEST_F(GEditFileTest, WriteProtectedFilesRefuseAddAndDelete) {
    GUI* screen = Open("Locked.gui");
    const std::string locked = Read("Locked.gui"), kids = Read("LockedKids.gui");
    // Deleting is refused for both because Locked.gui holds their sections. Adding is refused for
    // A because it has no children file and is read-only itself, and for Box because
    // LockedKids.gui is write-protected.
    for (const char* name : {"A", "Box"}) {
        gEditor->Select(At(screen, {name})->GetHandle());
        replies = {{"Message", ""}};
        gEditor->DeleteSelection();
        EXPECT_EQ(asked.back(), "Message: Access Denied: Selected Node Is Read Only");
        replies = {{"Message", ""}};
        gEditor->AddChild();
        EXPECT_EQ(asked.back(), "Message: Access Denied: Selected Node Is Read Only");
    }
    // Reloaded before the comparison, so the last check sees what the files hold and not what was
    // left in memory.
    gEditor->Reload();
    EXPECT_EQ(Read("Locked.gui"), locked);
    EXPECT_EQ(Read("LockedKids.gui"), kids);
    EXPECT_NE(At(gEditor->GetScreen(), {"Box", "Inner"}), nullptr);
}

TEST_F(GEditFileTest, DeleteRemovesEveryCopyAndTheSectionOnce) {
    GUI* screen = Open("Screen.gui");
    // The screen, or nothing selected: no question.
    gEditor->DeleteSelection();
    EXPECT_TRUE(asked.empty());

    GUI* knob = At(screen, {"Left", "Knob"});
    // The hook sits on the left copy only, which is the selected one; it changes the question from
    // the plain "Delete Knob?" to the warning.
    knob->AddHook(GEVENT_IDLE, &NoOp);
    gEditor->Select(knob->GetHandle());
    replies = {{"Message", ""}};
    gEditor->DeleteSelection();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Message: This object has event\n hooks, deleting may cause game\n instability, Delete?");
    EXPECT_EQ(At(screen, {"Left", "Knob"}), nullptr);
    // The right copy was never selected. It goes because it shares name, class and parent file
    // with the left one.
    EXPECT_EQ(At(screen, {"Right", "Knob"}), nullptr);
    EXPECT_EQ(Read("Shared.gui").find("Knob"), std::string::npos);
    // Only Knob's section is cut out; its neighbour in the same file stays.
    EXPECT_NE(Read("Shared.gui").find("[Lamp.GText]"), std::string::npos);
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());

    // Declined: unchanged.
    asked.clear();
    gEditor->Select(At(screen, {"Plain"})->GetHandle());
    // Cancelling is the refusal here, and Plain has no hook, so the question names the object.
    replies = {{"Message", "", GDIALOG_EXIT_CANCEL}};
    gEditor->DeleteSelection();
    EXPECT_EQ(asked, std::vector<std::string>{"Message: Delete Plain?"});
    EXPECT_NE(At(screen, {"Plain"}), nullptr);
}

TEST_F(GEditFileTest, CopyFromAnotherFileImportsTheChosenSection) {
    GUI* screen = Open("Screen.gui");
    gEditor->Select(At(screen, {"Plain"})->GetHandle());
    // The file dialog: Locked.gui, then its section A.GButton, then accept; the rest by reply.
    int step = 0;
    gScript = [&](int) {
        GDialog* box = ModalDialog("OpenGUI");
        if (!box) return Answer();
        auto choose = [&](const char* list, const char* text) {
            auto* l = static_cast<GListBox*>(box->FindChild(list));
            for (int row = 0; row < l->GetCount(); ++row)
                if (l->GetItemText(row, 0).Equals(text)) l->SetSel(row, true);
            // Selecting the row from code is followed by the list's own change event, so the
            // dialog reacts as it would to a click and can offer the sections of the chosen file.
            l->PostEvent(LEVENT_SELCHANGED, 0, 0);
        };
        switch (step++) {
            case 0: choose("<FILELIST>", "Locked.gui"); break;
            case 1: choose("<SECTIONLIST>", "A.GButton"); break;
            case 2: box->PostEvent(WEVENT_ACCEPT, 0, 0); break;
            default: break;
        }
    };
    // The first reply is the name of the new object, the second the children file for Plain, which
    // has none yet.
    replies = {{"KeyEdit_STR", "Copy"}, {"KeyEdit_STR", "PlainKids.gui"}};
    gEditor->CopyFromFile();
    EXPECT_EQ(asked, (std::vector<std::string>{"KeyEdit_STR: Instance Name []", "KeyEdit_STR: File Name []"}));
    // The section carries the new name with the class of the source: A.GButton has become
    // Copy.GButton.
    EXPECT_NE(Read("PlainKids.gui").find("[Copy.GButton]"), std::string::npos);
    // Found again after the Reload, so Plain's section must have recorded PlainKids.gui too.
    GUI* copy = At(gEditor->GetScreen(), {"Plain", "Copy"});
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsKindOf("GButton"));
}

TEST_F(GEditFileTest, ALayoutThatIncludesAnAncestorsFileStopsThere) {
    // Outer.gui holds Loop, whose children come from Inner.gui, whose Back names Outer.gui again.
    std::ofstream(host + "Outer.gui") << "[Loop.GWidget]\r\nCHILDREN=Inner.gui\r\n";
    // The files are written by hand, since the editor's own commands refuse such a loop. The
    // capitals in OUTER.gui check that the loader ignores case as well.
    std::ofstream(host + "Inner.gui") << "[Back.GWidget]\r\nCHILDREN=OUTER.gui\r\n";
    GUI* screen = Open("Outer.gui");
    GUI* back = At(screen, {"Loop", "Back"});
    ASSERT_NE(back, nullptr);
    // Back itself is created; only its children are left out, which ends the chain Outer, Inner,
    // Outer.
    EXPECT_EQ(back->GetChildCount(), 0u);
    EXPECT_NE(printed.find("Layout file includes itself: OUTER.gui"), std::string::npos) << printed;
}

// ---- object menu ---------------------------------------------------------------------------

class GEditMenuTest : public GEditFileTest {
protected:
    // What the tests compare of one menu item; a separator has an empty text.
    struct Row {
        std::string text;
        uint32_t flags, command;
    };
    // A null menu gives an empty list, so the result of Sub can be passed straight in.
    static std::vector<Row> Rows(const GMenu* menu) {
        std::vector<Row> rows;
        for (int i = 0; menu && i < menu->GetItemCount(); ++i) {
            const GMenuItem* item = GMenu_FindItem(menu->GetItemId(i));
            rows.push_back({item->mText.GetAnsi() ? item->mText.GetAnsi() : "", item->mFlags, item->mData});
        }
        return rows;
    }
    // nth counts only the rows with this text, from 0, because several groups can share a title:
    // nth 2 finds the third "GUI". The count drops only on a text match, as the second condition
    // is not evaluated otherwise.
    static GMenu* Sub(GMenu* menu, const std::string& text, int nth = 0) {
        for (int i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItemTextAt(i) == GUIStr(text.c_str()) && nth-- == 0) return menu->GetSubmenu(i);
        return nullptr;
    }
    // Returns 0 when no row has the text, which the tests take as not found.
    static uint32_t IdOf(GMenu* menu, const std::string& text) {
        for (int i = 0; i < menu->GetItemCount(); ++i)
            if (menu->GetItemTextAt(i) == GUIStr(text.c_str())) return menu->GetItemId(i);
        return 0;
    }
};

TEST_F(GEditMenuTest, ScreenGetsOnlyChildren) {
    GUI* screen = Open("Screen.gui");
    gEditor->Select(screen->GetHandle());
    ASSERT_TRUE(gEditor->BuildObjectMenu());
    GMenu* menu = gEditor->mObjectMenu;
    const std::vector<Row> rows = Rows(menu);
    // The screen gets no Style, Position or Properties entry, just the submenu and a separator.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, "Children");
    EXPECT_EQ(rows[1].flags, uint32_t(MF_SEPARATOR));
    EXPECT_EQ(menu->GetItemTip(menu->GetItemId(0)), GUIStr("Screen.gui"));
    std::vector<std::string> children;
    for (const Row& r : Rows(Sub(menu, "Children"))) children.push_back(r.text);
    // Five commands, a separator, then the children by name: Plain comes before Right although the
    // file was written with it last.
    EXPECT_EQ(children, (std::vector<std::string>{"Add...", "Copy From...", "Save As...", "Z Order...", "Tab Order...",
                                                  "", "Left", "Plain", "Right"}));
    // Choosing a child selects it; one gone since changes nothing.
    GMenu* sub = Sub(menu, "Children");
    gEditor->ObjectMenuCommand(IdOf(sub, "Right"), GPoint(0, 0));
    EXPECT_EQ(gEditor->GetSelection(), At(screen, {"Right"})->GetHandle());
    gEditor->Select(screen->GetHandle());
    gEditor->BuildObjectMenu();
    sub = Sub(gEditor->mObjectMenu, "Children");
    // The menu still lists Plain when the object goes. Its item then leads to nothing, and the
    // command must leave the selection alone.
    GUI_Destroy(At(screen, {"Plain"}));
    gEditor->ObjectMenuCommand(IdOf(sub, "Plain"), GPoint(0, 0));
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());
}

TEST_F(GEditMenuTest, PropertiesGroupByClassInSixteens) {
    GUI* screen = Open("Screen.gui");
    gEditor->Select(At(screen, {"Plain"})->GetHandle());
    GList* list = gEditor->mPropertyList;
    // The list is filled by hand to control the count: row 0 is CHILDREN, and rows 1 to 40 are
    // GUI.m0 to GUI.m39.
    list->ResetContent();
    list->AddItem(GListItem("CHILDREN"));
    for (int i = 0; i < 40; ++i) list->AddItem(GListItem(("GUI.m" + std::to_string(i)).c_str()));
    ASSERT_TRUE(gEditor->BuildObjectMenu());
    GMenu* properties = Sub(gEditor->mObjectMenu, "Properties");
    ASSERT_NE(properties, nullptr);
    std::vector<std::string> groups;
    for (const Row& r : Rows(properties)) groups.push_back(r.text);
    // The part before the dot names the group, and a property without a dot goes to "Members".
    // Forty GUI rows at sixteen a group make 16, 16 and 8, hence three groups with the same title.
    EXPECT_EQ(groups, (std::vector<std::string>{"Members", "GUI", "GUI", "GUI", "Hooks...", "Commands..."}));
    EXPECT_EQ(Rows(Sub(properties, "Members"))[0].text, "CHILDREN");
    for (int g = 0; g < 3; ++g) EXPECT_EQ(Rows(Sub(properties, "GUI", g)).size(), g < 2 ? 16u : 8u) << g;
    // The last row, GUI.m39, is list row 40 because CHILDREN takes row 0.
    EXPECT_EQ(Rows(Sub(properties, "GUI", 2)).back().command, 40u);  // the row index

    list->ResetContent();
    gEditor->BuildObjectMenu();
    groups.clear();
    for (const Row& r : Rows(Sub(gEditor->mObjectMenu, "Properties"))) groups.push_back(r.text);
    // With no properties there are no groups, while the two fixed entries remain.
    EXPECT_EQ(groups, (std::vector<std::string>{"Hooks...", "Commands..."}));
}

TEST_F(GEditMenuTest, StyleTogglesAndMoveHere) {
    GUI* screen = Open("Screen.gui");
    GUI* plain = At(screen, {"Plain"});
    plain->SetStyle(GS_TAB);
    gEditor->Select(plain->GetHandle());
    ASSERT_TRUE(gEditor->BuildObjectMenu());
    GMenu* style = Sub(gEditor->mObjectMenu, "Style");
    ASSERT_NE(style, nullptr);
    // A style the object has is shown with a star in front, and others with two spaces, so the
    // mark is part of the text searched for.
    EXPECT_NE(IdOf(style, "* GS_TAB"), 0u);
    const uint32_t window = IdOf(style, "  GS_TABWINDOW");
    ASSERT_NE(window, 0u);
    gEditor->ObjectMenuCommand(window, GPoint(0, 0));
    EXPECT_EQ(plain->GetStyle() & GS_TABWINDOW, 0u);
    EXPECT_NE(Read("Screen.gui").find("[Plain.GWidget]"), std::string::npos);

    // Move Here: screen coordinates as they are for an absolute object, else the parent's.
    GUI* lamp = At(screen, {"Left", "Lamp"});
    // Gives the parent an offset that differs in x and y, so a missing or swapped subtraction
    // shows up.
    At(screen, {"Left"})->SetBounds(GRect(100, 50, 200, 200));
    // The point is (130, 70). An absolute object takes it as it is; otherwise the origins of the
    // screen and of Left are subtracted, which gives (30, 20) for a screen at 0, 0.
    for (bool absolute : {true, false}) {
        lamp->SetStyle(absolute ? uint32_t(GS_ABSOLUTE) : 0u);
        gEditor->Select(lamp->GetHandle());
        ASSERT_TRUE(gEditor->BuildObjectMenu());
        GMenu* position = Sub(gEditor->mObjectMenu, "Position");
        gEditor->ObjectMenuCommand(IdOf(position, "Move Here"), GPoint(130, 70));
        EXPECT_EQ(lamp->GetBounds().x, absolute ? 130 : 130 - screen->GetBounds().x - 100) << absolute;
        EXPECT_EQ(lamp->GetBounds().y, absolute ? 70 : 70 - screen->GetBounds().y - 50) << absolute;
    }
    // The copy in the other place follows.
    EXPECT_EQ(At(screen, {"Right", "Lamp"})->GetBounds().x, lamp->GetBounds().x);
}

TEST_F(GEditMenuTest, ReadOnlySelectionGetsTheChangingItemsDisabled) {
    GUI* screen = Open("Locked.gui");
    gEditor->Select(At(screen, {"Box"})->GetHandle());
    ASSERT_TRUE(gEditor->IsReadOnly());
    ASSERT_TRUE(gEditor->BuildObjectMenu());
    GMenu* menu = gEditor->mObjectMenu;
    for (const Row& r : Rows(menu)) {
        const bool off = r.flags & MF_DISABLED;
        // The three submenus stay enabled so that they can be opened and read; separators carry
        // the disabled flag themselves.
        if (r.text == "Children" || r.text == "Properties" || r.text == "Style" || r.text.empty())
            EXPECT_EQ(r.flags & MF_DISABLED, r.text.empty() ? uint32_t(MF_DISABLED) : 0u) << r.text;
        else
            EXPECT_TRUE(off) << r.text;
    }
    // The submenu opens, but none of the styles in it can be changed.
    for (const Row& r : Rows(Sub(menu, "Style"))) EXPECT_TRUE(r.flags & MF_DISABLED) << r.text;
    for (const Row& r : Rows(Sub(menu, "Children"))) {
        const bool off = r.flags & MF_DISABLED;
        // Choosing Inner only selects it, which needs no write access. Save As stays enabled as
        // well, and SaveChildrenAs does its own check for a read-only selection.
        if (r.text == "Save As..." || r.text == "Inner" || r.text.empty())
            EXPECT_TRUE(!off || r.text.empty()) << r.text;
        else
            EXPECT_TRUE(off) << r.text;  // the child file is write-protected too
    }
}

// The game's texts: one known id.
class OneText : public GTextSource {
public:
    // Id 7, the name TXT_START and the text "Start Race" belong together, and the length given
    // below is that text's 10 characters. Any other id yields null.
    const void* GetText(uint32_t id) override { return id == 7 ? "Start Race" : nullptr; }
    bool IsTextWide(uint32_t) override { return false; }
    // 0 stands for an unknown name.
    uint32_t FindTextId(const char* name) override { return std::string(name) == "TXT_START" ? 7 : 0; }
    uint32_t GetTextLength(uint32_t id) override { return id == 7 ? 10 : 0; }
    const char* GetTextName(uint32_t id) override { return id == 7 ? "TXT_START" : nullptr; }
    int EnumTexts(GTextEnumFunc, void*) override { return 0; }
};

TEST_F(GEditMenuTest, AcceptedTextBindsToAKnownTextId) {
    OneText texts;
    // The source is a local object, so it has to be taken out again before the test ends. The
    // checks in between are EXPECTs, which do not return early and so cannot skip that step.
    GIO_SetTextSource(&texts);
    const GUIStr bound = GEdit_BindTextId(GUIStr("TXT_START"));
    EXPECT_TRUE(bound.IsBound());
    // The string keeps the name it was bound by, not the text behind it.
    EXPECT_EQ(std::string(bound.GetTextKey()), "TXT_START");
    // "Hello" is no known text name, so it stays plain text instead of being refused.
    const GUIStr literal = GEdit_BindTextId(GUIStr("Hello"));
    EXPECT_FALSE(literal.IsBound());
    EXPECT_EQ(std::string(literal.GetAnsi()), "Hello");
    GIO_SetTextSource(nullptr);
}

}  // namespace geditfile_test
