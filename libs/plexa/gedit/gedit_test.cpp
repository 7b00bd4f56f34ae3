/*
 * Runs the editor through its public entry points and its event handlers, and checks what a user
 * would see: returned codes, printed text, list rows, button states. A test either calls
 * GEDIT_Open, which runs until the editor quits, or calls Create and then sends events straight to
 * single objects. Modal boxes are answered by gScript, which is called with a frame number while
 * such a loop runs. The checks share the globals gEditor, gIEditor, gErrorListHandle, gFrame and
 * the captured output in printed.
 */
#include <string>

#include "libs/plexa/gedit/gedittestkit_test.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gmarquee.h"

namespace gedit_test {

using namespace gedittest;

// The context is made current again at the end, so that whatever runs after the body finds it as
// it was before.
TEST_F(GEditTest, WithoutADrawingContextNothingIsCreated) {
    dc->ReleaseCurrent();
    EXPECT_EQ(GEDIT_Open(), GUI_NODRAWCONTEXT);
    EXPECT_NE(printed.find("GUI Error: GUI_NODRAWCONTEXT at libs\\plexa\\gedit\\gedit.cpp"), std::string::npos) << printed;
    EXPECT_EQ(gIEditor, nullptr);
    dc->MakeCurrent();
}

// The script presses the quit button on frame 3 and answers the box that follows: the first answer
// is Cancel, the second OK. GEDIT_Open can only return after the second, so asked must end at 2.
TEST_F(GEditTest, QuitAsksAndOnlyOkEndsTheRun) {
    int asked = 0;
    uint32_t answered = 0;
    gScript = [&](int frame) {
        if (frame == 3) Find("<QUIT>")->PostEvent(BEVENT_PRESSED, 0, 0);
        GDialog* box = ModalDialog("Message");
        // The same box can still be up when the script is called again. Remembering its handle
        // means each box is answered and counted once.
        if (!box || box->GetHandle() == answered) return;
        answered = box->GetHandle();
        EXPECT_EQ(Text(box->FindChild("<TEXT>")), "Quit GEDIT?");
        // Declined first: the editor keeps running and is asked again.
        ++asked;
        box->FindChild(asked == 1 ? "<CANCEL>" : "<OK>")->SendEvent(BEVENT_PRESSED, 0, 0);
        // Winding the frame number back lets frame 3 come round again, which presses the quit
        // button a second time.
        if (asked == 1) gFrame = 0;
    };
    EXPECT_EQ(GEDIT_Open(), GUI_OK);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(gIEditor, nullptr);
    EXPECT_EQ(gEditor, nullptr);
    EXPECT_EQ(gErrorListHandle, 0u);
}

TEST_F(GEditTest, HandlersAreBoundOnlyWhileTheInterfaceLoads) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* quit = Find("<QUIT>");
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->HasHook(BEVENT_PRESSED, &GEdit_PRESSED_QuitButton));
    EXPECT_TRUE(gIEditor->HasHook(GEVENT_SYSKEYDOWN, &GEdit_SYSKEYDOWN_IEditor));
    // The hook stays on the button although the binding it was made from can no longer be found by
    // name.
    EXPECT_EQ(GUI_FindBinding(quit, "BEVENT_PRESSED", "GEdit_PRESSED_QuitButton"), nullptr);

    // A layout loaded now names the same handler and gets nothing.
    std::string error;
    datakit::GuiObject button;
    button.instance = "<B>";
    button.className = "GButton";
    button.handlers = {{"BEVENT_PRESSED", "GEdit_PRESSED_QuitButton"}};
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Later.gui", {button}, &error)) << error;
    GUI* later = GUI_Create("Later.gui", "<B>", "GButton", nullptr);
    ASSERT_NE(later, nullptr);
    // The object itself is created without trouble; only the named handler is left out.
    EXPECT_FALSE(later->HasHook(BEVENT_PRESSED, &GEdit_PRESSED_QuitButton));
    GUI_Destroy(later);
}

TEST_F(GEditTest, StatusTexts) {
    ASSERT_NO_FATAL_FAILURE(Create());
    EXPECT_EQ(Text(Find("<TITLE>")), "PLEXA: 1.32.20-D");

    GUI* handles = Find("<HANDLES>");
    GUI* fps = Find("<FPS>");
    GUI* type = Find("<DATATYPE>");
    ASSERT_TRUE(handles && fps && type);
    // Rewritten only when the count changes.
    handles->SendEvent(GEVENT_IDLE, 0, 0);
    // Blanking the text makes a rewrite visible: if the next idle event wrote the same count
    // again, the text would no longer be empty.
    handles->SetText(GUIStr(""));
    handles->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(Text(handles), "");
    // One more object raises the count, so this idle event has to write. The expected number is
    // read while the object still exists.
    GUI* extra = GUI_Create("", "<EXTRA>", "GWidget", nullptr);
    handles->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(Text(handles), "Handles: " + std::to_string(GUI_GetObjectCount()));
    GUI_Destroy(extra);

    // 0.1 s is 12 ticks here: the text changes only once more than that has gathered.
    fps->SetText(GUIStr(""));
    gFrameTicks = 0;
    // Fifty idle events with a first argument of 0 gather no ticks. The next brings 12, which is
    // exactly the limit and still changes nothing; one more makes 13, the text is written and
    // gFrameTicks starts again from 0.
    for (int i = 0; i < 50; ++i) fps->SendEvent(GEVENT_IDLE, 0, 0);
    fps->SendEvent(GEVENT_IDLE, 12, 0);
    EXPECT_EQ(Text(fps), "");
    fps->SendEvent(GEVENT_IDLE, 1, 0);
    EXPECT_EQ(Text(fps), "FPS: 60");
    EXPECT_EQ(gFrameTicks, 0);

    type->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(Text(type), "");
    auto* properties = static_cast<GListBox*>(Find("<EditProperties>"));
    // The row is filled in stages: column 0 holds the member's name, column 1 its value and column
    // 2 its type. The status text reads the type from the selected row, so without a selection it
    // stays empty.
    const int row = properties->AddRow();
    properties->SetItem(GListItem("GUI.mZOrder"), row, 0);
    properties->SetItem(GListItem("0"), row, 1);
    properties->SetSel(row, true);
    type->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(Text(type), "Data Type:  ");  // a row without its type still shows the label
    properties->SetItem(GListItem("LONG"), row, 2);
    type->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_EQ(Text(type), "Data Type:  LONG");
}

// The button sits in the panel it folds, so the height is read from its parent. Two presses, 45 to
// 140 and back to 45, show that the height is swapped and not merely set.
TEST_F(GEditTest, FoldButtonSwapsThePanelHeight) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* fold = Find("<FOLD>");
    ASSERT_NE(fold, nullptr);
    GUI* panel = fold->GetParent();
    EXPECT_EQ(panel->GetBounds().height, 45);
    EXPECT_TRUE(static_cast<GButton*>(fold)->mButtonStyle & BS_CHECK);
    fold->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(panel->GetBounds().height, 140);
    fold->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(panel->GetBounds().height, 45);
}

TEST_F(GEditTest, ErrorListTakesLinesAndKeeps101) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GListBox* list = ErrorList();
    ASSERT_NE(list, nullptr);
    list->ResetContent();
    // Empty lines make no rows, so this gives two rows, a text of nothing but line breaks gives
    // none, and a null message is accepted.
    GEDIT_ErrorList("a\n\nb");
    GEDIT_ErrorList("\n\n");
    GEDIT_ErrorList(nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(std::string(list->GetItemText(0, 0).GetAnsi()), "a");
    EXPECT_EQ(std::string(list->GetItemText(1, 0).GetAnsi()), "b");

    for (int i = 0; i < 103; ++i) GUI_Print(("line " + std::to_string(i) + "\n").c_str());
    ASSERT_EQ(list->GetCount(), 101);
    EXPECT_EQ(std::string(list->GetItemText(0, 0).GetAnsi()), "line 2");
    EXPECT_EQ(std::string(list->GetItemText(100, 0).GetAnsi()), "line 102");

    // A message past the working buffer is cut, not overrun.
    GEDIT_ErrorList(std::string(2000, 'x').c_str());
    // The list was full, so the new message pushes out the oldest row and is again at row 100. Of
    // its 2000 characters 1023 are kept.
    EXPECT_EQ(list->GetItemText(100, 0).GetLength(), 1023);

    // Once the list has ended, messages go only to the print routine.
    GEDIT_Close();
    EXPECT_EQ(gErrorListHandle, 0u);
    printed.clear();
    GUI_Print("after\n");
    EXPECT_EQ(printed, "after\n");
}

TEST_F(GEditTest, AFullHeapReportsOnceInsteadOfRecursing) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GListBox* list = ErrorList();
    ASSERT_NE(list, nullptr);
    list->ResetContent();
    // Every block the GUI heap still has, largest first.
    std::vector<void*> blocks;
    // Halving from 64 KB down to a single byte, and taking each size until it fails, leaves no gap
    // that a list row could use.
    for (uint32_t size = 64 * 1024; size; size /= 2)
        while (void* block = GUI_MemAlloc("fill", size, 0)) blocks.push_back(block);
    printed.clear();
    const int32_t live = GUI_GetNewCount();
    GUI_Print("first\nsecond\n");
    // The row "first" cannot be made: its failure is printed, once, and "second" is not tried.
    EXPECT_EQ(list->GetCount(), 0);
    ASSERT_NE(printed.find("ASSERT: mem\n"), std::string::npos) << printed;
    // The first and the last occurrence being the same place proves that the failure was printed
    // exactly once.
    EXPECT_EQ(printed.find("ASSERT: mem\n"), printed.rfind("ASSERT: mem\n")) << printed.substr(0, 400);
    // 13 is the length of "first\nsecond\n". The size is checked first because the subtraction
    // below is unsigned and would wrap on shorter output. The message being last shows that it is
    // still printed after the failure.
    ASSERT_GE(printed.size(), 13u);
    EXPECT_EQ(printed.substr(printed.size() - 13), "first\nsecond\n") << printed.substr(0, 400);
    for (void* block : blocks) GUI_MemFree(block);
    __mGUINewCount = live;  // a failed allocation is counted
    GUI_Print("room again\n");
    EXPECT_EQ(std::string(list->GetItemText(list->GetCount() - 1, 0).GetAnsi()), "room again");
}

TEST_F(GEditTest, Shortcuts) {
    ASSERT_NO_FATAL_FAILURE(Create());
    GUI* screen = gEditor->GetScreen();
    ASSERT_NE(screen, nullptr);
    GUI* target = GUI_Create("", "<TARGET>", "GWidget", screen);
    ASSERT_NE(target, nullptr);
    target->SetBounds(GRect(10, 10, 50, 50));

    int prompts = 0, runs = 0;
    bool editorShownDuringRun = true;
    // Closes whatever modal loop a key has started, so that the send can return, and counts it as
    // a prompt or as a test run.
    gScript = [&](int) {
        if (GDialog* box = ModalDialog("KeyEdit_STR")) {
            ++prompts;
            box->Exit(GDIALOG_EXIT_CANCEL);
        } else if (GUI_GetModal() == screen) {
            ++runs;
            // Turns false only if the editor is both hidden and disabled while the screen runs.
            editorShownDuringRun = gEditor->IsVisible() || gEditor->IsEnabled();
            screen->Exit(GDIALOG_EXIT_CANCEL);
        }
    };
    // Each case gives the key, its modifiers, the value the handler must return, and how many
    // prompts and runs it must cause. Tab starts a run and still returns 0, so the return value
    // alone does not tell whether a key did something.
    struct Case {
        int key;
        uint32_t modifiers;
        uint32_t result;
        int prompts, runs;
    } cases[] = {
        {0x22, 0, 1, 0, 0},          // G alone: consumed, no prompt
        {0x22, GMOD_RALT, 1, 1, 0},  // G with right Alt: the grid prompt
        {0x22, GMOD_LALT, 1, 1, 0},
        {0xD2, 0, 1, 0, 0},          // Insert
        {0xD3, 0, 1, 0, 0},          // Delete
        {0x0F, 0, 0, 0, 1},          // Tab: a test run
        {0x1E, 0, 0, 0, 0},          // anything else
    };
    for (const Case& c : cases) {
        prompts = runs = 0;
        EXPECT_EQ(GUI_SendEvent(gIEditor->GetHandle(), GEVENT_SYSKEYDOWN, c.key, int(c.modifiers)), int(c.result))
            << c.key;
        EXPECT_EQ(prompts, c.prompts) << c.key;
        EXPECT_EQ(runs, c.runs) << c.key;
    }
    EXPECT_FALSE(editorShownDuringRun);
    EXPECT_TRUE(gEditor->IsVisible() && gEditor->IsEnabled());

    // M switches the marquee for a selection it can frame.
    gEditor->mSelection = target->GetHandle();
    // The selection is set directly, without going through the tree, and read-only is cleared, so
    // that M has an object it may frame.
    gEditor->mReadOnly = 0;
    ASSERT_FALSE(gEditor->IsMarqueeOn());
    EXPECT_EQ(GUI_SendEvent(gIEditor->GetHandle(), GEVENT_SYSKEYDOWN, 0x32, 0), 0);
    EXPECT_TRUE(gEditor->IsMarqueeOn());
    // The button's check has to follow the mode when the key changes it, not only when the button
    // itself is clicked.
    EXPECT_EQ(gEditor->mMarqueeButton->GetCheck(), 1u);
    GUI_SendEvent(gIEditor->GetHandle(), GEVENT_SYSKEYDOWN, 0x32, 0);
    EXPECT_FALSE(gEditor->IsMarqueeOn());
    // Not for the screen itself.
    gEditor->mSelection = screen->GetHandle();
    GUI_SendEvent(gIEditor->GetHandle(), GEVENT_SYSKEYDOWN, 0x32, 0);
    EXPECT_FALSE(gEditor->IsMarqueeOn());
}

TEST_F(GEditTest, HandlersWithoutAnEditorDoNothing) {
    gEditor = nullptr;
    GButton button;
    for (auto handler : {&GEdit_PRESSED_SetGrid, &GEdit_PRESSED_Test, &GEdit_PRESSED_QuitButton,
                         &GEdit_PRESSED_EditorSetBackground, &GEdit_CHECKED_MarqueeButton})
        EXPECT_EQ(handler(&button, BEVENT_PRESSED, 1, 0), 0u);
    EXPECT_EQ(GEdit_SYSKEYDOWN_IEditor(&button, GEVENT_SYSKEYDOWN, 0x0F, 0), 0u);
    // G is consumed even without an editor, but no prompt opens: gFrame staying at 0 shows that no
    // frame was run.
    EXPECT_EQ(GEdit_SYSKEYDOWN_IEditor(&button, GEVENT_SYSKEYDOWN, 0x22, int(GMOD_RALT)), 1u);
    EXPECT_EQ(gFrame, 0);
}

}  // namespace gedit_test
