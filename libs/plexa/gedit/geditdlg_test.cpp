/*
 * Checks the shared prompts and the scoped class registration by answering real dialogs from a
 * script. Answer installs a script that waits for a named modal dialog, notes its edit text and
 * performs one action on it; the prompt under test then runs and returns. Object counts taken
 * before and after show that a prompt leaves nothing behind.
 */
#include <string>

#include "libs/plexa/gedit/geditdlg.h"
#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gedittext.h"

namespace geditdlg_test {

using namespace gedittest;

class GEditDialogTest : public GEditTest {
protected:
    // Answers the first dialog of that name by pressing the child (or a key) and records what
    // its edit box showed.
    void Answer(const char* dialog, std::function<void(GDialog*)> action) {
        // Clearing the handle makes the script ready for a new dialog, so Answer has to be called
        // before each prompt that is to be answered.
        answered = 0;
        gScript = [=, this](int) {
            GDialog* box = ModalDialog(dialog);
            // The script can be called again while the same box is still open. The remembered
            // handle keeps the action from being done twice.
            if (!box || box->GetHandle() == answered) return;
            answered = box->GetHandle();
            // The text is noted before the action runs, so shown holds the starting text and not
            // what the action types. A box without an edit leaves the earlier value in shown.
            if (GUI* edit = box->FindChild("<EDIT>")) shown = Text(edit);
            action(box);
        };
    }
    // Sends the press straight to the child, which must exist in the dialog.
    static void Press(GDialog* box, const char* child) { box->FindChild(child)->SendEvent(BEVENT_PRESSED, 0, 0); }
    std::string shown;
    uint32_t answered = 0;
};

TEST_F(GEditDialogTest, ConfirmIsTrueOnlyForOk) {
    struct Case {
        std::function<void(GDialog*)> action;
        bool result;
    } cases[] = {
        {[](GDialog* d) { Press(d, "<OK>"); }, true},
        {[](GDialog* d) { Press(d, "<CANCEL>"); }, false},
        {[](GDialog* d) { d->PostEvent(GEVENT_KEYDOWN, 1, 0); }, false},
    };
    for (const Case& c : cases) {
        // Counted before the prompt opens, so an equal count afterwards means the box and its
        // children were destroyed, whichever way it was answered.
        const uint32_t objects = GUI_GetObjectCount();
        Answer("Message", c.action);
        EXPECT_EQ(GEdit_Confirm(GUIStr("Sure?")), c.result);
        EXPECT_EQ(GUI_GetObjectCount(), objects);
    }
    std::string helpText;
    Answer("Help", [&](GDialog* d) {
        helpText = Text(d->FindChild("<TEXT>"));
        Press(d, "<OK>");
    });
    GEdit_Help(GUIStr("Read me"));
    EXPECT_EQ(helpText, "Read me");
}

TEST_F(GEditDialogTest, EditStringKeepsTheValueUnlessAccepted) {
    GUIStr value("old");
    Answer("KeyEdit_STR", [](GDialog* d) { Press(d, "<CANCEL>"); });
    EXPECT_FALSE(GEdit_EditString(GUIStr("Name"), value, 0));
    EXPECT_EQ(shown, "old");
    EXPECT_TRUE(value == GUIStr("old"));

    Answer("KeyEdit_STR", [](GDialog* d) {
        d->FindChild("<EDIT>")->SetText(GUIStr(""));
        Press(d, "<OK>");
    });
    // An emptied edit that is accepted is a real answer: value goes from "old" to empty and the
    // call still returns true.
    EXPECT_TRUE(GEdit_EditString(GUIStr("Name"), value, 0));
    EXPECT_TRUE(value.IsEmpty());
}

TEST_F(GEditDialogTest, EditStringFiltersOnlyWhatIsTyped) {
    GUIStr value("[ 8, 8 ]");
    Answer("KeyEdit_STR", [](GDialog* d) {
        auto* edit = static_cast<GEditText*>(d->FindChild("<EDIT>"));
        EXPECT_EQ(edit->GetFilter(), uint32_t(FILTER_FORNUMBER));
        edit->SetFocus();
        for (char c : std::string("a7-x,"))
            edit->SendEvent(GEVENT_CHAR, c, 0);
        Press(d, "<OK>");
    });
    EXPECT_TRUE(GEdit_EditString(GUIStr("Grid Settings"), value, FILTER_FORNUMBER));
    EXPECT_EQ(shown, "[ 8, 8 ]");
    const std::string typed = value.GetAnsi();
    // The starting text has 8 characters and 5 are typed, but the result must have 10, so two get
    // through. The checks below require 7 to be one of them and rule out a and x. The brackets and
    // spaces of the starting text are kept.
    EXPECT_EQ(typed.size(), std::string("[ 8, 8 ]").size() + 2) << typed;
    EXPECT_NE(typed.find('7'), std::string::npos) << typed;
    EXPECT_EQ(typed.find_first_of("ax"), std::string::npos) << typed;
}

TEST_F(GEditDialogTest, EditStringWithoutAnEditBoxLeavesNothing) {
    // Builds a KeyEdit_STR box with a title and a text but no "<EDIT>", and writes it as the
    // dialog file. The box therefore opens, but the lookup of its edit fails.
    datakit::GuiObject box, title, text;
    box.instance = "KeyEdit_STR";
    box.className = "GMsgBox";
    box.childrenFile = "Edit\\BareKids.gui";
    title.instance = "<TITLE>";
    title.className = "GText";
    text.instance = "<TEXT>";
    text.className = "GText";
    box.children = {title, text};
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, datakit::kGuiEditorDialogFile, {box}, &error)) << error;
    const uint32_t objects = GUI_GetObjectCount();
    GUIStr value("kept");
    EXPECT_FALSE(GEdit_EditString(GUIStr("Name"), value, 0));
    EXPECT_TRUE(value == GUIStr("kept"));
    // The box that had opened must be destroyed again on this failure path.
    EXPECT_EQ(GUI_GetObjectCount(), objects);
    // No frame has run, which shows that the prompt gave up before its modal loop.
    EXPECT_EQ(gFrame, 0);
}

TEST_F(GEditDialogTest, OwnClassesLiveOnlyDuringTheirOperation) {
    GColor out(0u);
    Answer("KeyEdit_COLOR", [](GDialog* d) { Press(d, "<CANCEL>"); });
    EXPECT_FALSE(GEdit_EditColor(GUIStr("Colour"), GColor(0xFF102030u), out));
    // The operation is over and its registration has gone with it, so creating the dialog by class
    // name gives null.
    EXPECT_EQ(GUI_Create(GEdit_DialogFile, "KeyEdit_COLOR", "_GEditorCD", nullptr), nullptr);
    {
        GEditScopedClass registration("_GEditorCD", &_GEditorCD::Create, "GMsgBox");
        GUI* dialog = GUI_Create(GEdit_DialogFile, "KeyEdit_COLOR", "_GEditorCD", nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->IsKindOf("_GEditorCD"));
        EXPECT_NE(dialog->FindChild("SWATCHES")->FindChild("B15")->FindChild("SWATCH"), nullptr);
        // The dialog is destroyed inside the scope, while its class is still registered; the
        // registration ends at the closing brace.
        GUI_Destroy(dialog);
    }
    // Leaving the scope must take the class out again, just as the end of GEdit_EditColor did
    // above.
    EXPECT_EQ(GUI_Create(GEdit_DialogFile, "KeyEdit_COLOR", "_GEditorCD", nullptr), nullptr);
}

}  // namespace geditdlg_test
