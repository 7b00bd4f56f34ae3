/*
 * Tests the editor window against real layout files written to a test folder and an archive. One
 * fixture supplies a writable, a write-protected and an archived layout for the tests of
 * selection, tree, menus and drawing; the other imitates a marquee drag and checks what quitting
 * writes to disk. Create must run before gEditor is used, and layouts the editor is to read are
 * written before they are loaded. Modal dialogs would wait for a user, so the tests set gScript
 * beforehand to answer or close them from inside the run.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/gedit/geditree.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gmarquee.h"
#include "libs/plexa/include/gui/gmenu.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtree.h"

namespace geditor_test {

using namespace gedittest;

// Edited layouts: "Screen.gui" loose and writable, "Locked.gui" write-protected, "Packed.gui"
// only inside the archive.
class GEditorTest : public GEditTest {
protected:
    // GIO_SetArchive gets a bare pointer into these bytes, so they are a member and outlive SetUp.
    datakit::Bytes archive;
    void SetUp() override {
        GEditTest::SetUp();
        datakit::GuiObject panel = Named("Panel", "GWidget");
        panel.childrenFile = "Sub.gui";
        panel.children = {Named("Inner", "GText")};
        datakit::GuiObject unnamed = Named("", "GWidget");
        unnamed.instance = "";
        std::string error;
        // The order b, A, Panel is deliberately unsorted, so the tree test can tell sorting from
        // file order.
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {Named("b", "GText"), Named("A", "GButton"), panel}, &error))
            << error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Locked.gui", {Named("A", "GButton")}, &error)) << error;
        // The protection comes after the write, since the file could not be written once it is
        // set.
        ASSERT_EQ(chmod((host + "Locked.gui").c_str(), 0444), 0);
        std::vector<datakit::BigEntry> packed;
        ASSERT_TRUE(datakit::GuiLayoutFiles("Packed.gui", {Named("A", "GButton")}, &packed, &error)) << error;
        ASSERT_TRUE(datakit::BigBuild(packed, datakit::BigOptions(), &archive, &error)) << error;
        GIO_SetArchive(archive.data());
    }
    void TearDown() override {
        // The archive is detached while its bytes still exist, and the protection is lifted before
        // the base class tears down.
        GIO_SetArchive(nullptr);
        chmod((host + "Locked.gui").c_str(), 0644);
        GEditTest::TearDown();
    }
    // The screen loaded from the file, the tree built, and the object of the name selected.
    GUI* Load(const char* file) {
        GUI* screen = gEditor->GetScreen();
        // The old children go first, so the screen holds just this file's objects. The caller
        // picks one and selects it.
        screen->ClearChildLists();
        screen->LoadChildrenFrom(file);
        gEditor->BuildTree(screen);
        return screen;
    }
    // Flattens the tree depth first. Each level of recursion puts two more spaces before a row, so
    // a grandchild of the item starts with four.
    static std::vector<std::string> Rows(GTreeItem* item) {
        std::vector<std::string> rows;
        for (int i = 0; i < item->GetChildCount(); ++i) {
            GTreeItem* child = item->GetChild(i);
            rows.push_back(child->GetText().GetAnsi());
            for (const std::string& r : Rows(child)) rows.push_back("  " + r);
        }
        return rows;
    }
};

TEST_F(GEditorTest, ReadOnlyRuleByTheFileThatHoldsTheSection) {
    ASSERT_NO_FATAL_FAILURE(Create());
    EXPECT_TRUE(gEditor->IsReadOnly());  // nothing selected
    // Clearing the flag has no effect yet: without a selection IsReadOnly answers true whatever
    // the flag says.
    gEditor->SetReadOnly(false);
    EXPECT_TRUE(gEditor->IsReadOnly());

    // The screen flag chooses between the two ways Select finds the file: the screen's own
    // children file, or the parent's file for the object A.
    struct Case {
        const char* file;
        bool screen;
        bool readOnly;
        const char* label;
    } cases[] = {
        {"Screen.gui", true, false, "ROOT..."},
        {"Screen.gui", false, false, "A.GButton"},
        {"Locked.gui", false, true, "A.GButton"},
        {"Packed.gui", false, true, "A.GButton"},
        {"Packed.gui", true, true, "ROOT..."},
    };
    // The brightness of 0xC0C0C0 is 192, at or above the limit of 128, so the dark label colours
    // are expected.
    gEditor->mBackground = GColor(0xFFC0C0C0u);  // a light backdrop
    for (const Case& c : cases) {
        GUI* screen = Load(c.file);
        GUI* target = c.screen ? screen : screen->FindChild("A");
        ASSERT_NE(target, nullptr) << c.file;
        gEditor->Select(target->GetHandle());
        EXPECT_EQ(gEditor->GetSelection(), target->GetHandle());
        EXPECT_EQ(gEditor->IsReadOnly(), c.readOnly) << c.file << " " << c.screen;
        EXPECT_EQ(Text(gEditor->mSelectionLabel), c.label);
        EXPECT_EQ(gEditor->mSelectionLabel->GetColor().mValue, c.readOnly ? 0xFF8F0000u : 0xFF000000u);
    }
    // On the unpainted, black desktop the label is light, so it can be read.
    gEditor->mBackground = GColor(0u);
    for (const char* file : {"Screen.gui", "Locked.gui"}) {
        gEditor->Select(Load(file)->FindChild("A")->GetHandle());
        // Black has brightness 0. Screen.gui gives a white label, and the protected Locked.gui the
        // light red one.
        EXPECT_EQ(gEditor->mSelectionLabel->GetColor().mValue, gEditor->IsReadOnly() ? 0xFFFF8F8Fu : 0xFFFFFFFFu);
    }
    // A handle of no object changes nothing.
    const uint32_t before = gEditor->GetSelection();
    // Select returns on an unknown handle before it touches any state.
    gEditor->Select(0x7FFFFFF0u);
    EXPECT_EQ(gEditor->GetSelection(), before);
}

TEST_F(GEditorTest, ObjectTreeRowsOrderAndSelection) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* screen = Load("Screen.gui");
    // An object without a name gets no row and hides what lies below it: UnderUnnamed has a name
    // but is missing from the expected rows as well.
    GUI* hidden = GUI_Create("", "", "GWidget", screen);
    GUI_Create("", "UnderUnnamed", "GWidget", hidden);
    gEditor->BuildTree(screen);
    GTreeItem* root = gEditor->mTree->GetItemRoot();
    EXPECT_EQ(std::string(root->GetText().GetAnsi()), "----------The Screen----------(Screen.gui)");
    EXPECT_EQ(root->GetData(), screen->GetHandle());
    const std::vector<std::string> rows = Rows(root);
    // The sort ignores case. By character code "Panel" would come before "b", as P is 80 and b is
    // 98. An object with its own children file shows it in brackets.
    EXPECT_EQ(rows, (std::vector<std::string>{"A.GButton", "b.GText", "Panel.GWidget (Sub.gui)", "  Inner.GText"}));

    std::vector<uint32_t> first;
    for (int i = 0; i < root->GetChildCount(); ++i) first.push_back(root->GetChild(i)->GetID());
    gEditor->BuildTree(screen);
    EXPECT_EQ(Rows(root), rows);
    std::vector<uint32_t> second;
    for (int i = 0; i < root->GetChildCount(); ++i) second.push_back(root->GetChild(i)->GetID());
    // The same rows come back as new items, with ids above every id of the first build. An id kept
    // from before therefore cannot match a new row by accident.
    EXPECT_GT(*std::min_element(second.begin(), second.end()), *std::max_element(first.begin(), first.end()));
    // Ids of the new rows differ from the first old one by a multiple of 4, so the remainder stays
    // the same across rebuilds.
    for (uint32_t id : second) EXPECT_EQ(id % 4, first[0] % 4);

    // Choosing a row selects its object; the root row selects the screen.
    GTree* tree = gEditor->mTree;
    // BuildTree leaves the root closed, so it is opened and laid out before b can have a row
    // number.
    root->Expand(true);
    tree->UpdateLayout();
    GUI* b = screen->FindChild("b");
    const int32_t row = tree->GetRowOfID(GEdit_FindTreeItem(root, b->GetHandle())->GetID());
    tree->DeselectAll();
    tree->SelectRow(row, true);
    // The test sends the event itself; the editor's selection is expected to follow from it.
    tree->SendEvent(TEVENT_SELCHANGED, 0, 0);
    EXPECT_EQ(gEditor->GetSelection(), b->GetHandle());
    tree->DeselectAll();
    tree->SelectRow(0, true);
    tree->SendEvent(TEVENT_SELCHANGED, 0, 0);
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());

    // Shown from elsewhere: the ancestors open, the row is current, the object selected.
    GUI* inner = screen->FindChild("Panel")->FindChild("Inner");
    // Inner lies under the closed Panel, so this passes only if the ancestors are opened before
    // the row is looked up.
    gEditor->SelectInTree(inner->GetHandle());
    EXPECT_EQ(gEditor->GetSelection(), inner->GetHandle());
    EXPECT_EQ(tree->GetItem(tree->GetCurSel())->GetData(), inner->GetHandle());
    // SelectInTree finds no item for the unnamed object and returns before it calls Select.
    gEditor->SelectInTree(hidden->GetHandle());  // no row: unchanged
    EXPECT_EQ(gEditor->GetSelection(), inner->GetHandle());

    // Without a children file the brackets in the root row stay empty.
    screen->SetChildrenFile(nullptr);
    gEditor->BuildTree(screen);
    EXPECT_EQ(std::string(root->GetText().GetAnsi()), "----------The Screen----------()");
}

TEST_F(GEditorTest, FindTreeItemIsDepthFirst) {
    GTreeItem root(GUIStr("root"), 0);
    auto* a = new GTreeItem(GUIStr("a"), 1);
    auto* deep = new GTreeItem(GUIStr("deep"), 7);
    auto* b = new GTreeItem(GUIStr("b"), 7);
    root.AddChild(a);
    a->AddChild(deep);
    root.AddChild(b);
    // Two items hold 7. The one below a is found before its uncle b, so the search finishes a
    // subtree before moving to the next sibling.
    EXPECT_EQ(GEdit_FindTreeItem(&root, 7), deep);
    // The root itself was made with 0, yet a search for 0 finds nothing, so zero does not count as
    // a handle to look for.
    EXPECT_EQ(GEdit_FindTreeItem(&root, 0), nullptr);
    EXPECT_EQ(GEdit_FindTreeItem(nullptr, 7), nullptr);
}

TEST_F(GEditorTest, TreeMenuFollowsTheReadOnlyRule) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GMenu* menu = gEditor->mTreeMenu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetItemCount(), 7);
    EXPECT_EQ(menu->mMenuStyle, uint32_t(MS_ITEMTOOLTIPS));
    // Before the tree has a current row a right click shows nothing.
    GUI* screen = gEditor->GetScreen();
    // The layout is loaded without BuildTree, which would make row 0 current and let the menu
    // open.
    screen->LoadChildrenFrom("Locked.gui");
    gEditor->Select(screen->FindChild("A")->GetHandle());
    ASSERT_TRUE(gEditor->IsReadOnly());
    ASSERT_LT(gEditor->mTree->GetCurSel(), 0);
    bool popped = false;
    // If the menu did open, the script would record it and close it, so the test fails instead of
    // waiting for input.
    gScript = [&](int) {
        if (GUI_GetModal() == menu) {
            popped = true;
            menu->Exit(GDIALOG_EXIT_CANCEL);
        }
    };
    // Button 1 is answered with 1 even though no menu opens; button 0 is passed over with 0.
    EXPECT_EQ(GEdit_RightClickTree(gEditor->mTree, GEVENT_MOUSEUP, 1, 0), 1u);
    EXPECT_FALSE(popped);
    EXPECT_EQ(GEdit_RightClickTree(gEditor->mTree, GEVENT_MOUSEUP, 0, 0), 0u);

    // On a read-only selection the changing entries are off; "Make root" is left alone.
    for (int i = 0; i < menu->GetItemCount(); ++i)
        GEdit_UPDATEMENUITEM_TreeMenu(menu, MEVENT_UPDATEMENUITEM, int(menu->GetItemId(i)), 0);
    // Entries are counted from 1, as in the editor's switch: Delete, Rename, Save As and Copy. The
    // list does not cover Add (2) or Copy from file (6), so this test says nothing about them.
    for (int entry : {1, 3, 4, 5}) EXPECT_FALSE(menu->IsItemEnabled(menu->GetItemId(entry - 1))) << entry;
    EXPECT_TRUE(menu->IsItemEnabled(menu->GetItemId(6)));
    EXPECT_EQ(menu->GetItemText(menu->GetItemId(6)), GUIStr("Make root"));
}

TEST_F(GEditorTest, ClassTreeLeavesOutTheEditorsOwnAndOrphans) {
    // One class names a base that is not registered, the other names itself. Neither leads up to
    // the root, so both have to be left out without the build looping. The records are registered
    // by address and are static for that reason.
    static GClassReg orphan, selfish;
    GUI_RegisterClass(&orphan, "OrphanClass", &GEditText::Create, "NoSuchBase");
    GUI_RegisterClass(&selfish, "SelfishClass", &GEditText::Create, "SelfishClass");
    GTreeItem root(GUIStr("GUI"), 0);
    GEdit_BuildClassTree(&root, nullptr);
    std::vector<std::string> rows = Rows(&root);
    auto has = [&](const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
    EXPECT_TRUE(has("GWidget"));
    EXPECT_TRUE(has("  GButton"));
    // Either depth is accepted, so the test does not depend on which class GDialog derives from.
    EXPECT_TRUE(has("    GDialog") || has("  GDialog"));
    for (const char* gone : {"_GEditor", "_GEditorDT", "_GEditorCD", "OrphanClass", "SelfishClass"})
        for (const std::string& r : rows) EXPECT_EQ(r.find(gone), std::string::npos) << r;
    // Both are removed again so that the rest of the run does not see them.
    GUI_UnregisterClass(&orphan);
    GUI_UnregisterClass(&selfish);

    {
        // The class is listed while this registration exists, so the tree reads the registered
        // classes at each build. It also shows that a leading "_G" alone does not keep a class
        // out.
        GEditScopedClass registration("_GTabOrderBox", &_GTabOrderBox::Create, "GMsgBox");
        GTreeItem during(GUIStr("GUI"), 0);
        GEdit_BuildClassTree(&during, nullptr);
        rows = Rows(&during);
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.find("_GTabOrderBox") != std::string::npos; }));
    }
}

TEST_F(GEditorTest, WindowStartsWithoutItsTreePanel) {
    datakit::GuiObject editor = datakit::GuiEditorInterface();
    // A reference, so the erase below changes the editor layout that is written out. The assertion
    // on the name guards the fixed position in the tree.
    datakit::GuiObject& window = editor.children[0].children[1];
    ASSERT_EQ(window.instance, "<Editor>");
    window.children.erase(std::remove_if(window.children.begin(), window.children.end(),
                                         [](const datakit::GuiObject& o) { return o.instance == "<TreePanel>"; }),
                          window.children.end());
    std::string error;
    // The changed interface has to be on disk before Create, which builds the editor from it.
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "System\\GInterface.gui", {editor}, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Create());
    // These controls live inside the missing panel and stay null. The screen is the window's
    // sibling, so it is still found, sized to the view and marked as begun.
    EXPECT_EQ(gEditor->mTree, nullptr);
    EXPECT_EQ(gEditor->mPropertyList, nullptr);
    EXPECT_EQ(gEditor->mMarqueeButton, nullptr);
    ASSERT_NE(gEditor->GetScreen(), nullptr);
    EXPECT_EQ(gEditor->GetScreen()->GetBounds(), GUI_GetViewRect());
    EXPECT_TRUE(gEditor->GetScreen()->GetState() & GUI_STATE_BEGUN);
}

TEST_F(GEditorTest, EscapeOnTheDesktopEndsOnlyARunBelowIt) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* desktop = gEditor->GetParent();
    GUI* screen = gEditor->GetScreen();
    // Key 1 is Escape. With no modal run it is reported as not handled and leaves the exit code at
    // 0.
    EXPECT_FALSE(desktop->OnSysKeyDown(1, 0));
    EXPECT_EQ(desktop->GetExitCode(), 0u);
    int frames = 0;
    gScript = [&](int) {
        // Frames are counted only while the screen is modal. Escape comes in the second one, and a
        // final count of 2 shows that the run ended there.
        if (GUI_GetModal() == screen && ++frames == 2) desktop->OnSysKeyDown(1, 0);
    };
    gEditor->TestScreen();
    EXPECT_EQ(frames, 2);
    // TestScreen hides the editor during the run, so this checks that it comes back usable and
    // that the screen has lost its modal style.
    EXPECT_TRUE(gEditor->IsVisible() && gEditor->IsEnabled());
    EXPECT_FALSE(screen->IsModal());
}

TEST_F(GEditorTest, DesktopAndRubberBandDrawing) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* desktop = gEditor->GetParent();
    // A value of 0 paints nothing. Otherwise alpha is forced to ff: 0x00123456 becomes ff123456
    // and 0x80FF0000 becomes ffff0000. The last number in a call is the third argument of
    // DrawRect.
    struct Case {
        uint32_t background;
        std::vector<std::string> calls;
    } cases[] = {
        {0x00000000u, {}},
        {0x00123456u, {"DrawRect 0,0,640,480 ff123456 1"}},
        {0x80FF0000u, {"DrawRect 0,0,640,480 ffff0000 1"}},
    };
    for (const Case& c : cases) {
        gEditor->mBackground = GColor(c.background);
        dc->calls.clear();
        desktop->OnDraw(dc);
        EXPECT_EQ(dc->calls, c.calls) << std::hex << c.background;
    }
    // Dragged up and left or down and right over one area: one frame.
    for (GRect band : {GRect(100, 100, -50, -30), GRect(50, 70, 50, 30)}) {
        gEditor->mDragging = 1;
        gEditor->mDragRect = band;
        dc->calls.clear();
        gEditor->OnDraw(dc);
        // The first band starts at 100,100 and runs 50 left and 30 up, so its corner is 100-50,
        // 100-30 = 50,70, the same as the second band.
        EXPECT_EQ(dc->calls, std::vector<std::string>{"DrawRect 50,70,50,30 7f00ff00 0"});
    }
    gEditor->mDragging = 0;
}

using namespace gedittest;

// A start-up hook of the kind the game's layouts have: it writes the version into its text.
uint32_t StampVersion(GUI* object, int, int, int) {
    object->SetText(GUIStr("v 1.0.240"));
    return 0;
}
// The name given here is what a layout writes as the value of "*GEVENT_BEGIN" to get this handler,
// as the Version object does further down.
GEventBinding gStampVersion(&GText::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Test_StampVersion", &StampVersion, 0);

class GEditorFileTest : public GEditTest {
protected:
    // The object dragged by its marquee to x, y in its parent, the button not yet up: it has
    // moved, and its file is written on release or at quit.
    void DragTo(GUI* object, int x, int y) {
        // CanUseMarquee judges the current selection, so the object is selected first. That needs
        // a row for it in the tree, built by an earlier Reload or OpenFile.
        gEditor->SelectInTree(object->GetHandle());
        ASSERT_TRUE(gEditor->CanUseMarquee());
        const GPoint at = object->GetParent()->ClientToScreen(GPoint(x, y));
        // The marquee works in screen coordinates, so the target point is converted from the
        // parent's. The size stays that of the object.
        gEditor->mMarquee->SetRect(GRect(at.x, at.y, object->GetBounds().width, object->GetBounds().height));
        GEdit_MarqueeEvents(gEditor->mMarquee, MQEVENT_MOVED, 0, 0);
    }
};

TEST_F(GEditorFileTest, ReloadSelectsTheScreenAndQuitSavesOnlyWithAFile) {
    datakit::GuiObject a = Named("A", "GButton");
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {a}, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Create());
    // Quit asks for confirmation and blocks on it; the script answers OK whenever a box named
    // "Message" is modal.
    gScript = [](int) {
        if (GDialog* box = ModalDialog("Message")) box->Exit(GDIALOG_EXIT_OK);
    };
    GUI* screen = gEditor->GetScreen();

    // No file: nothing reloads, nothing is saved.
    gEditor->Reload();
    // With an empty file name Reload returns before it selects anything, so the selection stays 0.
    EXPECT_EQ(gEditor->GetSelection(), 0u);
    EXPECT_TRUE(gEditor->Quit());

    gEditor->mFileName = GUIStr("Screen.gui");
    gEditor->Reload();
    EXPECT_EQ(gEditor->GetSelection(), screen->GetHandle());
    ASSERT_NE(screen->FindChild("A"), nullptr);
    ASSERT_NO_FATAL_FAILURE(DragTo(screen->FindChild("A"), 1, 2));
    EXPECT_TRUE(gEditor->Quit());
    // The reload discards the live objects, so the bounds checked next come from the file Quit
    // wrote. 1, 2 is the drag target and 40, 20 the size A already had.
    gEditor->Reload();
    EXPECT_EQ(screen->FindChild("A")->GetBounds(), GRect(1, 2, 40, 20));
}

// Quitting writes a file again only when an edit wrote one of its objects: what the objects
// did to themselves while running (a start-up hook's text, a moved object with no edit) stays
// out of the files.
TEST_F(GEditorFileTest, QuitWritesOnlyTheFilesAnEditChanged) {
    datakit::GuiObject panel = Named("Panel", "GWidget");
    panel.childrenFile = "Sub.gui";
    panel.children = {Named("Inner", "GText")};
    datakit::GuiObject version = Named("Version", "GText");
    // The file says "Sample" and binds the hook that overwrites it at start-up, so the running
    // text differs from the stored one without any edit.
    version.members.push_back({"GUI.mText", "Sample"});
    version.members.push_back({"*GEVENT_BEGIN", "Test_StampVersion"});
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Screen.gui", {Named("A", "GButton"), version, panel}, &error)) << error;
    ASSERT_NO_FATAL_FAILURE(Create());
    gScript = [](int) {
        if (GDialog* box = ModalDialog("Message")) box->Exit(GDIALOG_EXIT_OK);
    };
    // Both files are read before the editor opens them, as the reference for the byte comparisons
    // below.
    const std::string screenFile = Read("Screen.gui"), subFile = Read("Sub.gui");
    ASSERT_NE(screenFile.find("GUI.mText=Sample"), std::string::npos) << screenFile;
    gEditor->OpenFile(GUIStr("Screen.gui"));
    // The text is checked after the pending events have run, and by then the hook must have
    // stamped it.
    GUI_ProcessEvents();
    GUI* screen = gEditor->GetScreen();
    ASSERT_NE(subFile, "<missing>");
    ASSERT_NE(screen->FindChild("Version"), nullptr);
    EXPECT_EQ(Text(screen->FindChild("Version")), "v 1.0.240");
    GUI* inner = screen->FindChild("Panel") ? screen->FindChild("Panel")->FindChild("Inner") : nullptr;
    ASSERT_NE(inner, nullptr);
    // The object is moved directly, past the editor's commands, so NoteEdited is not called and
    // the file must stay as it was.
    screen->FindChild("A")->SetBounds(GRect(1, 2, 3, 4));
    EXPECT_TRUE(gEditor->Quit());
    EXPECT_EQ(Read("Screen.gui"), screenFile);
    EXPECT_EQ(Read("Sub.gui"), subFile);

    // An edit below writes its own file; the one above stays as it was.
    ASSERT_NO_FATAL_FAILURE(DragTo(inner, 5, 6));
    EXPECT_TRUE(gEditor->Quit());
    EXPECT_EQ(Read("Screen.gui"), screenFile);
    EXPECT_NE(Read("Sub.gui"), subFile);
    // Bounds are stored as the position in brackets followed by width and height.
    EXPECT_NE(Read("Sub.gui").find("GUI.mBounds=[5, 6] 40, 20"), std::string::npos) << Read("Sub.gui");
}

using namespace gedittest;

TEST_F(GEditorFileTest, ClassPickerAnswersOnlyAClass) {
    struct Case {
        int row;
        int exit;
        std::string answer;
    } cases[] = {{1, GDIALOG_EXIT_OK, "GInterface"}, {0, GDIALOG_EXIT_OK, ""}, {1, GDIALOG_EXIT_CANCEL, ""}};
    for (const Case& c : cases) {
        std::string shown;
        // The picker blocks inside GEdit_SelectClass, so the row is set and the box closed from
        // the script. The row's text is kept to name the case if it fails.
        gScript = [&](int) {
            GDialog* box = ModalDialog("AddClass");
            if (!box) return;
            auto* tree = static_cast<GTree*>(box->FindChild("<LIST>"));
            shown = tree->GetItem(c.row)->GetText().GetAnsi();
            tree->SetCurSel(c.row, false);
            box->Exit(uint32_t(c.exit));
        };
        const GUIStr answer = GEdit_SelectClass(GUIStr("New Type"));
        // An empty answer may come back with a null text pointer, which std::string must not be
        // given.
        EXPECT_EQ(std::string(answer.GetAnsi() ? answer.GetAnsi() : ""), c.answer) << shown;
    }
}

}  // namespace geditor_test
