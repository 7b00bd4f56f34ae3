#include <functional>
#include <string>

#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/guilayout.h"

namespace {

// Runs once per frame: the script's step for the frame, then one tick of the clock.
int gFrame = 0;
std::function<void(int)> gScript;
void ScriptTask(uint32_t) {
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
        (void)!std::system(("rm -rf '" + host + "'").c_str());
        Fs_MakeDirs(host);
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        GIO_SetDataPath("c:\\dialogtest\\");
        gFrame = 0;
        gScript = nullptr;
        GUI_AddTask(ScriptTask);
        std::string error;
        ASSERT_TRUE(datakit::GuiWriteLoose(host, "Dialogs.gui", Layouts(), &error)) << error;
    }
    void TearDown() override {
        GUI_RemoveTask(ScriptTask);
        gScript = nullptr;
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiFrameTest::TearDown();
    }
    static std::vector<datakit::GuiObject> Layouts() {
        const datakit::GuiKeys button = {{"GUI.mStyle", "GS_NOTIFY|GS_TAB"}, {"GUI.mBounds", datakit::GuiRect(0, 0, 20, 10)}};
        datakit::GuiObject withButtons{"Ask", "GDialog", {{"GUI.mBounds", datakit::GuiRect(100, 100, 200, 100)}}};
        withButtons.childrenFile = "AskKids.gui";
        withButtons.children = {{"<OK>", "GWidget", button}, {"<CANCEL>", "GWidget", button}};
        datakit::GuiObject bare{"Bare", "GDialog", {{"GUI.mBounds", datakit::GuiRect(100, 100, 200, 100)}}};
        datakit::GuiObject timed{"Timed", "GDialog", {{"GDialog.mTimeOut", "2.50"}}};
        datakit::GuiObject box{"Box", "GMsgBox", {}};
        box.childrenFile = "BoxKids.gui";
        box.children = {{"<TITLE>", "GWidget", {}}, {"<TEXT>", "GWidget", {}}};
        return {withButtons, bare, timed, box};
    }
    static GDialog* Make(const char* instance) {
        return static_cast<GDialog*>(GUI_Create("Dialogs.gui", instance, "GDialog", nullptr));
    }
};

TEST_F(GDialogTest, ButtonsAndKeysEndTheRun) {
    struct Case {
        const char* dialog;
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
        EXPECT_EQ(dialog->mDialogStyle, uint32_t(DS_KEYOK | DS_KEYCANCEL));
        gFrame = 0;
        gScript = [&](int frame) {
            if (frame == 2) c.action(dialog);
        };
        EXPECT_EQ(dialog->RunModal(nullptr), c.exit) << c.dialog << " " << c.exit;
        EXPECT_FALSE(dialog->IsVisible());
        GUI_Destroy(dialog);
    }
}

TEST_F(GDialogTest, EnterHeldDownAcceptsOnce) {
    GDialog* dialog = Make("Bare");
    ASSERT_NE(dialog, nullptr);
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
    EXPECT_LT(dialog->GetElapsed(), 2.5f + 1.5f / 120.0f);
    GUI_Destroy(dialog);

    dialog = Make("Timed");
    dialog->mTimeOut = 0.001f;  // due in the first idle round
    EXPECT_EQ(dialog->RunModal([](GUI* d) { d->Exit(2); }), 2u);
    GUI_Destroy(dialog);
}

TEST_F(GDialogTest, ClickOutsideCancelsAtOnceWithThatStyle) {
    GDialog* dialog = Make("Bare");
    ASSERT_NE(dialog, nullptr);
    dialog->mDialogStyle |= DS_CANCELONNCHIT;
    GUI_SetMousePos(GPoint(150, 150));
    dialog->OnMouseDown(0, 0);
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    GUI_SetMousePos(GPoint(10, 10));
    EXPECT_TRUE(dialog->OnMouseDown(0, 0));
    EXPECT_EQ(dialog->GetExitCode(), 3u);
    GUI_Destroy(dialog);
}

TEST_F(GDialogTest, TheFocusComesBackAfterTheRun) {
    GWidget* before = new GWidget;
    before->Begin();
    before->SetFocus();
    GDialog* dialog = Make("Ask");
    ASSERT_NE(dialog, nullptr);
    gScript = [&](int frame) {
        if (frame == 1) EXPECT_TRUE(dialog->IsDescendant(GUI_GetFocus()));  // a tab stop inside
        if (frame == 2) dialog->PostEvent(GEVENT_KEYDOWN, 1, 0);
    };
    EXPECT_EQ(dialog->RunModal(nullptr), 3u);
    EXPECT_EQ(GUI_GetFocus(), before->GetHandle());
    GUI_Destroy(dialog);
    GUI_Destroy(before);
}

TEST_F(GDialogTest, MessageBoxesGetTheirTextsAndOthersAreRefused) {
    const uint32_t objects = GUI_GetObjectCount();
    EXPECT_EQ(GUI_CreateMsgBox("Dialogs.gui", "Bare", "GDialog", nullptr, GUIStr("t"), GUIStr("T")), nullptr);
    EXPECT_NE(printed.find("dlg"), std::string::npos) << printed;
    EXPECT_EQ(GUI_GetObjectCount(), objects);

    GMsgBox* box = GUI_CreateMsgBox("Dialogs.gui", "Box", "GMsgBox", nullptr, GUIStr("Really?"), GUIStr("Quit"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->FindChild("<TEXT>")->GetText().Equals("Really?"));
    EXPECT_TRUE(box->FindChild("<TITLE>")->GetText().Equals("Quit"));
    GUI_Destroy(box);
}

}  // namespace
