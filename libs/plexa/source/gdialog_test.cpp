/*
 * Runs real dialogs from layout files written into a fresh folder and checks how they end: 2 for
 * accept, 3 for cancel, 8 for the time-out. While RunModal blocks, ScriptTask is called once per
 * frame, counts it, runs the test's step for that number and moves the clock on. Steps mostly post
 * input in one frame and look at its effect some frames later. The file dialog tests add a small
 * tree of folders and files on disk, and the comparison tests call the sort functions without a
 * dialog.
 */
#include <filesystem>
#include <functional>
#include <string>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/guilayout.h"

namespace gdialog_test {

// Runs once per frame: the script's step for the frame, then one tick of the clock.
int gFrame = 0;
// The steps capture locals of the test by reference, so TearDown clears this before the next test.
// An empty function is skipped.
std::function<void(int)> gScript;
void ScriptTask(uint32_t) {
    // Counted before the call, so the first step sees frame 1.
    ++gFrame;
    if (gScript) gScript(gFrame);
    GuiFrameTest::Tick(1);
}

class GDialogTest : public GuiFrameTest {
protected:
    std::string host;
    void SetUp() override {
        GuiFrameTest::SetUp();
        host = Fs_Root() + "/c/dialogtest/";
        // Leftovers of an earlier run would show up in the file lists, so the folder is emptied
        // first.
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        // Set before FILESYS_init, so the file system takes its memory from the test kit from the
        // start.
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        // The same folder as host, as the program names it: the "c" folder below Fs_Root() serves
        // as drive c.
        GIO_SetDataPath("c:\\dialogtest\\");
        gFrame = 0;
        gScript = nullptr;
        GUI_AddTask(ScriptTask);
        // The layouts must be on disk before a test calls Make; a failed write stops the test with
        // its message.
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Dialogs.gui", Layouts(), &error)) << error;
    }
    void TearDown() override {
        // The task goes first, so no script step can run while the rest is being taken down.
        GUI_RemoveTask(ScriptTask);
        gScript = nullptr;
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiFrameTest::TearDown();
    }
    // One object per kind of test. Rectangles are x, y, width and height, so (100, 100, 200, 100)
    // spans 100 to 300 across and 100 to 200 down. Children go into a file of their own, named by
    // childrenFile.
    static std::vector<datakit::GuiObject> Layouts() {
        // The buttons of "Ask" are plain widgets that send no press by themselves; the tests send
        // BEVENT_PRESSED for them. "Real" has true GButton children for the click test.
        const datakit::GuiKeys button = {{"GUI.mStyle", "GS_NOTIFY|GS_TAB"}, {"GUI.mBounds", datakit::GuiRect(0, 0, 20, 10)}};
        datakit::GuiObject withButtons{"Ask", "GDialog", {{"GUI.mBounds", datakit::GuiRect(100, 100, 200, 100)}}};
        withButtons.childrenFile = "AskKids.gui";
        withButtons.children = {{"<OK>", "GWidget", button}, {"<CANCEL>", "GWidget", button}};
        datakit::GuiObject bare{"Bare", "GDialog", {{"GUI.mBounds", datakit::GuiRect(100, 100, 200, 100)}}};
        // No other key is set, so the dialog keeps the default styles and ends by itself after 2.5
        // seconds.
        datakit::GuiObject timed{"Timed", "GDialog", {{"GDialog.mTimeOut", "2.50"}}};
        datakit::GuiObject box{"Box", "GMsgBox", {}};
        box.childrenFile = "BoxKids.gui";
        box.children = {{"<TITLE>", "GWidget", {}}, {"<TEXT>", "GWidget", {}}};
        datakit::GuiObject real{"Real", "GDialog", {{"GUI.mBounds", datakit::GuiRect(0, 0, 200, 100)}}};
        real.childrenFile = "RealKids.gui";
        real.children = {
            {"<OK>", "GButton", {{"GUI.mStyle", "GS_NOTIFY|GS_TAB"}, {"GUI.mBounds", datakit::GuiRect(10, 10, 40, 20)}}},
            {"<CANCEL>", "GButton",
             {{"GUI.mStyle", "GS_NOTIFY|GS_TAB"}, {"GUI.mBounds", datakit::GuiRect(60, 10, 40, 20)}}}};
        datakit::GuiObject files{"Files", "GFileDialog", {{"GUI.mBounds", datakit::GuiRect(0, 0, 200, 200)}}};
        files.childrenFile = "FilesKids.gui";
        files.children = {{"<FILELIST>", "GListBox",
                           {{"GListBox.mRowHeight", "15"},
                            {"GUI.mStyle", "GS_NOTIFY|GS_TAB"},
                            {"GUI.mBounds", datakit::GuiRect(0, 0, 200, 150)}}}};
        return {withButtons, bare, timed, box, real, files};
    }
    static GDialog* Make(const char* instance) {
        // The cast is unchecked: use it only for layouts of GDialog or a class derived from it.
        // The caller destroys the result.
        return static_cast<GDialog*>(GUI_Create("Dialogs.gui", instance, "GDialog", nullptr));
    }
};

TEST_F(GDialogTest, ButtonsAndKeysEndTheRun) {
    struct Case {
        const char* dialog;
        // Done in frame 2, when the run has already begun.
        std::function<void(GDialog*)> action;
        uint32_t exit;
    } cases[] = {
        {"Ask", [](GDialog* d) { d->FindChild("<OK>")->SendEvent(BEVENT_PRESSED, 0, 0); }, 2},
        {"Ask", [](GDialog* d) { d->FindChild("<CANCEL>")->SendEvent(BEVENT_PRESSED, 0, 0); }, 3},
        {"Ask", [](GDialog* d) { d->PostEvent(GEVENT_KEYDOWN, 1, 0); }, 3},
        {"Bare", [](GDialog* d) { d->PostEvent(GEVENT_KEYDOWN, 28, 0); }, 2},
        {"Bare", [](GDialog* d) { d->PostEvent(GEVENT_BUTTONDOWN, 8, 0); }, 3},
        {"Bare", [](GDialog* d) { d->PostEvent(GEVENT_BUTTONDOWN, 7, 0); }, 2},
    };
    for (const Case& c : cases) {
        GDialog* dialog = Make(c.dialog);
        ASSERT_NE(dialog, nullptr) << c.dialog;
        // The layouts set no dialog style, so this is the default that LoadMembers fills in.
        EXPECT_EQ(dialog->mDialogStyle, uint32_t(DS_KEYOK | DS_KEYCANCEL));
        // Each case is a run of its own, and its action waits for frame 2 counted from here.
        gFrame = 0;
        // Holds references to the loop's variables, which is enough because RunModal returns
        // before the round ends.
        gScript = [&](int frame) {
            if (frame == 2) c.action(dialog);
        };
        EXPECT_EQ(dialog->RunModal(nullptr), c.exit) << c.dialog << " " << c.exit;
        // Ending the run sends the deinit event, which hides the dialog.
        EXPECT_FALSE(dialog->IsVisible());
        GUI_Destroy(dialog);
    }
}

TEST_F(GDialogTest, EnterHeldDownAcceptsOnce) {
    GDialog* dialog = Make("Bare");
    ASSERT_NE(dialog, nullptr);
    // No modal run here: the handler is called directly, so a posted accept stays in the queue
    // where PeekEvent can find it.
    int id = 0, p1 = 0, p2 = 0;
    EXPECT_FALSE(dialog->OnKeyDown(28, 1));  // a repeat: not the dialog's
    EXPECT_FALSE(dialog->PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_CANCEL, true));
    EXPECT_TRUE(dialog->OnKeyDown(28, 0));
    EXPECT_TRUE(dialog->PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_CANCEL, true));
    EXPECT_EQ(id, int(WEVENT_ACCEPT));
    GUI_Destroy(dialog);
}

TEST_F(GDialogTest, TimeOutExitsWith8UnlessAlreadyAccepted) {
    GDialog* dialog = Make("Timed");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mTimeOut, 2.5f);
    EXPECT_EQ(dialog->RunModal(nullptr), 8u);
    EXPECT_GE(dialog->GetElapsed(), 2.5f);
    // The time-out fires in the first idle round at or past 2.5 seconds, so the time may overshoot
    // a little. The limit allows one and a half steps of 1/120 second, which is 0.0125.
    EXPECT_LT(dialog->GetElapsed(), 2.5f + 1.5f / 120.0f);
    GUI_Destroy(dialog);

    dialog = Make("Timed");
    dialog->mTimeOut = 0.001f;  // due in the first idle round
    // The exit code 2 is set before the time-out is looked at, so OnIdle holds back its own exit.
    EXPECT_EQ(dialog->RunModal([](GUI* d) { d->Exit(2); }), 2u);
    GUI_Destroy(dialog);
}

TEST_F(GDialogTest, ClickOutsideCancelsAtOnceWithThatStyle) {
    GDialog* dialog = Make("Bare");
    ASSERT_NE(dialog, nullptr);
    dialog->mDialogStyle |= DS_CANCELONNCHIT;
    // "Bare" covers 100 to 300 across and 100 to 200 down, so 150, 150 is inside and 10, 10
    // further below is outside.
    GUI_SetMousePos(GPoint(150, 150));
    dialog->OnMouseDown(0, 0);
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    GUI_SetMousePos(GPoint(10, 10));
    EXPECT_TRUE(dialog->OnMouseDown(0, 0));
    // Readable right after the call, without a run, because this cancel is sent and not posted.
    EXPECT_EQ(dialog->GetExitCode(), 3u);
    GUI_Destroy(dialog);
}

TEST_F(GDialogTest, TheFocusComesBackAfterTheRun) {
    GWidget* before = new GWidget;
    before->Begin();
    // Gives the dialog a widget to remember: this is what SetFocus returns when the run starts.
    before->SetFocus();
    GDialog* dialog = Make("Ask");
    ASSERT_NE(dialog, nullptr);
    gScript = [&](int frame) {
        if (frame == 1) {
            EXPECT_TRUE(dialog->IsDescendant(GUI_GetFocus()));
        }  // a tab stop inside
        if (frame == 2) dialog->PostEvent(GEVENT_KEYDOWN, 1, 0);
    };
    EXPECT_EQ(dialog->RunModal(nullptr), 3u);
    // Compared by handle, the same form in which the dialog keeps it.
    EXPECT_EQ(GUI_GetFocus(), before->GetHandle());
    GUI_Destroy(dialog);
    GUI_Destroy(before);
}

TEST_F(GDialogTest, MessageBoxesGetTheirTextsAndOthersAreRefused) {
    const uint32_t objects = GUI_GetObjectCount();
    // The layout exists but is no GMsgBox, so creation itself succeeds and the class check refuses
    // it.
    EXPECT_EQ(GUI_CreateMsgBox("Dialogs.gui", "Bare", "GDialog", nullptr, GUIStr("t"), GUIStr("T")), nullptr);
    EXPECT_NE(printed.find("dlg"), std::string::npos) << printed;
    // An unchanged count shows that the refused dialog was destroyed and not left behind.
    EXPECT_EQ(GUI_GetObjectCount(), objects);

    GMsgBox* box = GUI_CreateMsgBox("Dialogs.gui", "Box", "GMsgBox", nullptr, GUIStr("Really?"), GUIStr("Quit"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->FindChild("<TEXT>")->GetText().Equals("Really?"));
    EXPECT_TRUE(box->FindChild("<TITLE>")->GetText().Equals("Quit"));
    GUI_Destroy(box);
}

TEST_F(GDialogTest, AClickReleasedOverTheRealOKButtonAccepts) {
    GDialog* dialog = Make("Real");
    ASSERT_NE(dialog, nullptr);
    GUI* ok = dialog->FindChild("<OK>");
    ASSERT_TRUE(ok && ok->IsKindOfClass(&GButton::ClassName));
    // Worked out in screen coordinates each time it is needed, because the dialog is centred only
    // when the run starts and the button moves with it.
    auto over = [](GUI* object) {
        const GRect r = object->ClientToScreen(object->GetClientRect());
        return GPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    // Pressed over OK but released outside: nothing is sent, the capture goes; then a real click.
    gScript = [&](int frame) {
        if (frame == 2) {
            GUI_SetMousePos(over(ok));
            ok->PostEvent(GEVENT_MOUSEDOWN, 0, 0);
        }
        if (frame == 3) {
            EXPECT_TRUE(ok->HasCapture());
            GUI_SetMousePos(GPoint(0, 0));
            ok->PostEvent(GEVENT_MOUSEUP, 0, 0);
        }
        // Two frames after the release, so it has been handled: the capture is gone and no exit
        // was asked for.
        if (frame == 5) {
            EXPECT_FALSE(ok->HasCapture());
            EXPECT_EQ(dialog->GetExitCode(), 0u);
            GUI_SetMousePos(over(ok));
            ok->PostEvent(GEVENT_MOUSEDOWN, 0, 0);
        }
        if (frame == 6) ok->PostEvent(GEVENT_MOUSEUP, 0, 0);
        if (frame == 20) dialog->PostEvent(GEVENT_KEYDOWN, 1, 0);  // a stop should the click fail
    };
    EXPECT_EQ(dialog->RunModal(nullptr), 2u);
    // The real click ends in frame 6. A low count proves that the click ended the run and not the
    // ESC of frame 20.
    EXPECT_LE(gFrame, 8);
    GUI_Destroy(dialog);
}

class GFileDialogTest : public GDialogTest {
protected:
    void SetUp() override {
        // Comes first, as it empties and creates the folder the files go into.
        GDialogTest::SetUp();
        for (const char* folder : {"files/zeta", "files/Alpha"}) Fs_MakeDirs(host + folder);
        // "secret.txt" lies one level above the folder the dialog opens on, so it must not be
        // reachable from the list.
        for (const char* name : {"files/b.txt", "files/A.gui", "files/readme", "files/Alpha/inner.txt", "secret.txt"})
            std::fclose(std::fopen((host + name).c_str(), "w"));
    }
    // Joins the rows with blanks, so a whole list can be compared with one string.
    static std::string Rows(GListBox* list) {
        std::string out;
        for (int row = 0; row < list->GetCount(); ++row) {
            GUIStr text(list->GetItemText(row, 0));
            out += std::string(out.empty() ? "" : " ") + (text.IsEmpty() ? "" : text.GetAnsi());
        }
        return out;
    }
    static GListBox* ListOf(GFileDialog* dialog) { return static_cast<GListBox*>(dialog->FindChild("<FILELIST>")); }
    // Selects the row with that text and presses Enter in the list, as a player would.
    static void Choose(GListBox* list, const char* text) {
        for (int row = 0; row < list->GetCount(); ++row)
            if (list->GetItemText(row, 0).Equals(text)) list->SetSel(row, true);
        // Only posted: the list handles the key later and notifies the dialog then. Scripts look
        // at the result two frames after the choice.
        list->PostEvent(GEVENT_KEYDOWN, 28, 0);
    }
    static GFileDialog* Open(uint32_t sortMode) {
        return GUI_CreateFileDialog("Dialogs.gui", "Files", "GFileDialog", nullptr, GUIStr("c:\\dialogtest\\files"),
                                    GUIStr("*.*"), GUIStr(""), 0xB0, sortMode);
    }
};

TEST_F(GFileDialogTest, ListsFoldersFirstSortedByNameOrExtension) {
    GFileDialog* dialog = Open(FDSORT_NAME);
    ASSERT_NE(dialog, nullptr);
    // In upper case, ALPHA comes before ZETA among the folders, then A.GUI, B.TXT and README among
    // the files.
    EXPECT_EQ(Rows(ListOf(dialog)), "Alpha zeta A.gui b.txt readme");  // no way up at the top
    EXPECT_EQ(ListOf(dialog)->GetItemData(0, 0) & LISTFILES_DIRECTORY, uint32_t(LISTFILES_DIRECTORY));
    EXPECT_EQ(ListOf(dialog)->mRowHeight, 15);  // from the layout
    dialog->mSortMode = FDSORT_EXTENSION;
    // A new sort mode shows only after the list is filled again.
    dialog->FillList();
    // Folder names without "." have neither name nor extension to tell them apart.
    const std::string rows = Rows(ListOf(dialog));
    // Both folders compare as equal, so either order is right. "readme" leads the files because
    // its extension is empty.
    EXPECT_TRUE(rows == "Alpha zeta readme A.gui b.txt" || rows == "zeta Alpha readme A.gui b.txt") << rows;
    GUI_Destroy(dialog);

    const uint32_t objects = GUI_GetObjectCount();
    EXPECT_EQ(GUI_CreateFileDialog("Dialogs.gui", "Bare", "GDialog", nullptr, GUIStr("c:\\"), GUIStr("*.*"),
                                   GUIStr(""), 0xB0, 0),
              nullptr);
    EXPECT_EQ(GUI_GetObjectCount(), objects);
}

TEST_F(GFileDialogTest, FoldersAreEnteredAndAFileAccepts) {
    GFileDialog* dialog = Open(FDSORT_NAME);
    ASSERT_NE(dialog, nullptr);
    GListBox* list = ListOf(dialog);
    gScript = [&](int frame) {
        if (frame == 2) Choose(list, "Alpha");
        if (frame == 4) {
            EXPECT_EQ(dialog->GetExitCode(), 0u);
            EXPECT_TRUE(dialog->GetPath().Equals("c:\\dialogtest\\files\\Alpha"));
            // Below the starting folder the way up is listed. It counts as a folder, and "." sorts
            // before letters, so it comes first.
            EXPECT_EQ(Rows(list), ".. inner.txt");
            Choose(list, "..");
        }
        if (frame == 6) {
            EXPECT_TRUE(dialog->GetPath().Equals("c:\\dialogtest\\files"));
            EXPECT_EQ(Rows(list), "Alpha zeta A.gui b.txt readme");
            Choose(list, "Alpha");
        }
        if (frame == 8) Choose(list, "inner.txt");
        // Stops a run that got stuck; it would then return 3, and the check below fails instead of
        // waiting forever.
        if (frame == 20) dialog->PostEvent(GEVENT_KEYDOWN, 1, 0);
    };
    EXPECT_EQ(dialog->RunModal(nullptr), 2u);
    // The name holds no folder; the folder is found in the path.
    EXPECT_TRUE(dialog->GetFileName().Equals("inner.txt"));
    EXPECT_TRUE(dialog->GetPath().Equals("c:\\dialogtest\\files\\Alpha"));
    GUI_Destroy(dialog);
}

// Rows put in the list by other code may name anything; only a plain name is taken, and ".."
// never leads above the folder the dialog was opened on.
TEST_F(GFileDialogTest, NamesThatLeaveTheFolderAreRefused) {
    GFileDialog* dialog = Open(0);
    ASSERT_NE(dialog, nullptr);
    GListBox* list = ListOf(dialog);
    struct Case {
        const char* text;
        uint32_t data;
    } cases[] = {{"..", LISTFILES_DIRECTORY}, {"..\\secret.txt", 0}, {"..\\..", LISTFILES_DIRECTORY},
                 {"c:\\dialogtest", LISTFILES_DIRECTORY}, {"/etc", LISTFILES_DIRECTORY}, {"..", 0}, {"", 0}};
    for (const Case& c : cases) {
        list->ResetContent();
        list->AddItem(GListItem(c.text, c.data));
        list->SetSel(0, true);
        // Called directly, without a run, so path, name and queue can be checked at once.
        dialog->OnNotify(list, WEVENT_ACCEPT, 0, 0);
        int id = 0, p1 = 0, p2 = 0;
        EXPECT_FALSE(dialog->PeekEvent(&id, &p1, &p2, WEVENT_ACCEPT, WEVENT_ACCEPT, true)) << c.text;
        EXPECT_TRUE(dialog->GetPath().Equals("c:\\dialogtest\\files")) << c.text;
        EXPECT_TRUE(dialog->GetFileName().IsEmpty()) << c.text;
    }
    GUI_Destroy(dialog);
}

// The comparisons are static and use only their two items, so no dialog, layout or file is set up.
class GFileDialogCompare : public GuiTest {};

TEST_F(GFileDialogCompare, FoldersFirstThenNamesOrExtensions) {
    // "A.gui" and "a.TXT" differ in case, so the cases below also show that case does not count.
    const GListItem dir("zz", LISTFILES_DIRECTORY), plain("readme"), gui("A.gui"), txt("a.TXT"), txt2("B.txt"),
        empty("");
    struct Case {
        const GListItem* a;
        const GListItem* b;
        // The two orders part where the extension is empty: "readme" against "A.gui" gives 1 by
        // name but -1 by extension. The empty text against "readme" gives -1 and 1.
        int byName, byExtension;  // sign of the result
    } cases[] = {
        {nullptr, &plain, 1, 1},  {nullptr, nullptr, 0, 0}, {&dir, &plain, -1, -1}, {&plain, &dir, 1, 1},
        {&plain, &gui, 1, -1},    {&gui, &txt, -1, -1},     {&txt, &txt2, -1, -1},  {&txt, &gui, 1, 1},
        {&empty, &plain, -1, 1},  {&txt, &txt, 0, 0},
    };
    // The comparisons fix only the sign of their result, so the size is dropped before comparing.
    auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    for (const Case& c : cases) {
        const std::string what = std::string(c.a ? c.a->mText.IsEmpty() ? "''" : c.a->mText.GetAnsi() : "null") +
                                 " / " + (c.b ? c.b->mText.IsEmpty() ? "''" : c.b->mText.GetAnsi() : "null");
        EXPECT_EQ(sign(GFileDialog::CompareName(c.a, c.b, nullptr)), c.byName) << what;
        EXPECT_EQ(sign(GFileDialog::CompareExtension(c.a, c.b, nullptr)), c.byExtension) << what;
    }
}

}  // namespace gdialog_test
