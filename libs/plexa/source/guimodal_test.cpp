/*
 * Runs modal loops, life-cycle calls, idle rounds, library start-up and small services against the
 * real event queue, and checks what they return, print and assert. Box and Screen write incoming
 * events to gSeen before passing them to their base class, so its order is the order of arrival.
 * In the modal tests a task is called during event processing; it counts frames, moves the clock
 * and posts the exit that ends a loop. Text is collected in the fixture's printed and asserts
 * strings, which tests clear before the step they check.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guser.h"
#include "libs/plexa/source/guitest.h"

namespace guimodal_test {

std::vector<std::string> gSeen;  // "name:id:p1" of key events and destroy requests

class Box : public GUI {
public:
    GUI_DECLARE_CLASS(Box, GUI)
    Box(GUI* parent, const char* name, uint32_t style = 0) : GUI(parent) {
        SetName(GUIStr(name));
        // Assigned outright, so a box has exactly the style bits the test gave it.
        mStyle = style;
        mBounds = GRect(0, 0, 100, 100);
    }

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == GEVENT_KEYDOWN || id == GEVENT_SYSKEYDOWN || id == GEVENT_DESTROYCHILD)
            gSeen.push_back(std::string(GetName().GetAnsi()) + ":" + std::to_string(id) + ":" + std::to_string(p1));
        // Handling goes on as usual after the note, so logging does not change what the event
        // does.
        return GUI::EventProc(id, p1, p2);
    }
};

class Screen : public GInterface {
public:
    GUI_DECLARE_CLASS(Screen, GInterface)
    Screen() { SetName(GUIStr("S")); }

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == GEVENT_KEYDOWN || id == GEVENT_SYSKEYDOWN)
            gSeen.push_back("S:" + std::to_string(id) + ":" + std::to_string(p1));
        return GInterface::EventProc(id, p1, p2);
    }
};

// Presses one key in the second frame of its life.
class ScriptKeys : public GKeyboardDevice {
public:
    int frame = 0;
    bool Poll() override {
        // The key is pressed once and never released, so the state changes a single time during
        // the run.
        if (++frame == 2) SetKeyState(30, true);
        return true;
    }
};

// Each frame's task moves the clock a tick (so the next idle round is due) and, on the chosen
// frame, tells the object to exit.
GUI* gExitTarget = nullptr;
int gFrames = 0;
int gExitFrame = 0;
void FrameTask(uint32_t) {
    ++gFrames;
    // The first parameter becomes the exit code, which is why the runs ended this way return 2.
    if (gExitTarget && gFrames == gExitFrame) gExitTarget->PostEvent(GEVENT_EXIT, 2, 0);
    GuiFrameTest::Tick(1);
}

class GuiModalTest : public GuiFrameTest {
public:
    void SetUp() override {
        GuiFrameTest::SetUp();
        gSeen.clear();
        gFrames = 0;
        // With no target the task just counts and ticks, so gExitFrame may keep its value from an
        // earlier test.
        gExitTarget = nullptr;
        GUI_AddTask(FrameTask);
    }
    void TearDown() override {
        // Taken off before the base class tears down what the task works with.
        GUI_RemoveTask(FrameTask);
        GuiFrameTest::TearDown();
    }
};

TEST_F(GuiModalTest, InterfaceRunsUntilATaskPostsExit) {
    Screen* screen = new Screen;
    Box* first = new Box(screen, "a", GS_TAB);
    Box* second = new Box(screen, "b", GS_TAB);
    // Siblings with equal tab order are placed newest first, so "b" needs a higher number to come
    // after "a".
    second->SetTabOrder(1);
    GUI_AddUserObject(new ScriptKeys);
    screen->Begin();
    gExitTarget = screen;
    gExitFrame = 4;
    EXPECT_EQ(screen->RunModal(nullptr), 2u);
    EXPECT_EQ(gFrames, 5);  // the exit posted in frame 4 arrives in frame 5
    // RunModal leaves the style set, although the object is off the modal stack by now.
    EXPECT_TRUE(screen->HasStyle(GS_MODAL, false));
    EXPECT_EQ(GUI_GetModal(), nullptr);
    // The key reached the interface as a system key and the focused first tab stop as a key,
    // which passed it up unhandled.
    EXPECT_EQ(gSeen, (std::vector<std::string>{"S:7:30", "a:6:30", "S:6:30"}));
    EXPECT_TRUE(dc->AreStacksEmpty());

    // Nobody holds the focus: Tab picks the first tab stop, Up the last.
    const struct {
        int key;
        GUI* focus;
    } cases[] = {{15, first}, {205, first}, {208, first}, {200, second}, {203, second}};
    for (const auto& c : cases) {
        // Each case starts without a focus holder, since the interface treats these keys specially
        // only then.
        DropFocus();
        EXPECT_TRUE(screen->OnKeyDown(c.key, 0));
        EXPECT_EQ(GUI_GetFocus(), c.focus->GetHandle()) << c.key;
    }
    DropFocus();
    EXPECT_TRUE(screen->OnButtonDown(2, 0));
    EXPECT_EQ(GUI_GetFocus(), second->GetHandle());
    EXPECT_TRUE(screen->OnKeyDown(30, 0));  // modal: consumed, the focus stays
    EXPECT_EQ(GUI_GetFocus(), second->GetHandle());

    // End comes before the delete because the destructor asserts on an object that is still begun.
    screen->End();
    delete screen;
    GUI_ShutdownUserObjects();
    GUI_InitUserObjects();
    // Both boxes went with the screen, which owns its children, so no registered object is left.
    EXPECT_EQ(GUI_GetObjectCount(), 0u);
}

// Used as the start function of a run. The inner run is refused because the object is already
// modal, giving "inner 7"; Exit(3) then ends the outer run.
void RunInside(GUI* object) {
    gSeen.push_back("inner " + std::to_string(object->RunModal(nullptr)));
    object->Exit(3);
}

TEST_F(GuiModalTest, RunsThatCannotStartOrWhoseFrameFailsReturn7) {
    // Begin is left out on purpose, and the destructor therefore has no begun state to assert on.
    Box unbegun(nullptr, "lonely");
    printed.clear();
    EXPECT_EQ(unbegun.RunModal(nullptr), 7u);
    EXPECT_EQ(printed,
              "GUIERROR: Entering modal loop when object has not been created or has been destroyed:  lonely\n");

    Box box(nullptr, "box");
    box.Begin();
    printed.clear();
    EXPECT_EQ(box.RunModal(RunInside), 3u);
    EXPECT_EQ(gSeen, std::vector<std::string>{"inner 7"});
    EXPECT_EQ(printed, "Object already in modal loop\n");

    // Without a current drawing context events are still processed, but the frame fails when it
    // comes to drawing, and the loop ends with 7.
    dc->ReleaseCurrent();
    printed.clear();
    EXPECT_EQ(box.RunModal(nullptr), 7u);
    EXPECT_NE(printed.find("GUI_NODRAWCONTEXT"), std::string::npos);
    // The one frame counted is the one that failed to draw; the two runs before it ended without a
    // frame.
    EXPECT_EQ(gFrames, 1);
    dc->MakeCurrent();
    box.End();
}

TEST_F(GuiModalTest, ChildRunningItsOwnLoopIsDestroyedWhenTheLoopEnds) {
    Box root(nullptr, "R");
    Box* dialog = new Box(&root, "d");
    root.Begin();
    gExitTarget = dialog;
    gExitFrame = 3;
    // The start function posts the request to the parent while the child is already modal, so the
    // parent has to put the deletion off.
    EXPECT_EQ(dialog->RunModal([](GUI* d) { d->GetParent()->PostEvent(GEVENT_DESTROYCHILD, int(d->GetHandle()), 0); }),
              2u);
    // The exit is posted in frame 3 and arrives in frame 4, so the parent sees the request four
    // times.
    EXPECT_EQ(gSeen.size(), 4u);  // asked again in every frame of the loop
    EXPECT_EQ(root.GetChildCount(), 1u);
    // With the loop over, this round carries the request out. The dialog pointer must not be used
    // afterwards.
    EXPECT_EQ(GUI_ProcessEvents(), GUI_OK);
    EXPECT_EQ(gSeen.size(), 5u);
    EXPECT_EQ(root.GetChildCount(), 0u);
    root.End();
}

TEST_F(GuiModalTest, LifeCycleMessages) {
    Box root(nullptr, "R");
    Box* child = new Box(&root, "c", GS_TAB);
    Box* listener = new Box(&root, "l", GS_CMDLISTENER);
    root.Begin();
    EXPECT_TRUE(child->GetState() & GUI_STATE_BEGUN);
    EXPECT_TRUE(gEventQ->IsListener(listener));
    EXPECT_FALSE(gEventQ->IsListener(child));
    // Called directly on an object that root.Begin has already begun, to provoke the report.
    child->OnBegin();
    EXPECT_NE(asserts.find("ERROR: GUI::OnBegin ALREADY called for c.Box \n"), std::string::npos) << asserts;
    asserts.clear();
    ASSERT_TRUE(child->DoModal());
    // The tree test looks downward and finds the modal child. IsInModal on the root is false
    // because the modal object is below it, not above.
    EXPECT_TRUE(root.IsInModalTree());
    EXPECT_TRUE(child->IsInModal());
    EXPECT_FALSE(root.IsInModal());
    // End asserts but goes on, so the child is ended while its modal flag is still set. That is
    // why EndModal below still succeeds.
    root.End();
    EXPECT_NE(asserts.find("Object in modal loop"), std::string::npos);
    EXPECT_NE(asserts.find("ERROR: GUI::OnEnd called while in modal loop c.Box, potential lockup!\n"),
              std::string::npos);
    EXPECT_EQ(child->EndModal(), GUI_OK);
    asserts.clear();
    child->OnEnd();
    EXPECT_NE(asserts.find("ERROR: GUI::OnBegin NOT called for c.Box \n"), std::string::npos);
    asserts.clear();
    child->EndModal();
    EXPECT_NE(asserts.find("Object not in modal loop"), std::string::npos);

    printed.clear();
    GInterface withParent(&root);
    EXPECT_EQ(printed, "ASSERT: !parent\n");
    EXPECT_EQ(withParent.GetParent(), nullptr);
    // No loop was started; the modal style set in the constructor is enough.
    EXPECT_TRUE(withParent.IsModal());
}

int Collect(GUI* object, void* a, void*) {
    static_cast<std::string*>(a)->append(object->GetName().GetAnsi());
    return 1;
}

TEST_F(GuiModalTest, ModalStackInnermostFirst) {
    Box outer(nullptr, "o");
    Box inner(nullptr, "i");
    outer.Begin();
    inner.Begin();
    ASSERT_TRUE(outer.DoModal());
    ASSERT_TRUE(inner.DoModal());
    std::string names;
    // Collect returns 1 for each of the two objects, and the newest loop is visited first.
    EXPECT_EQ(GUI_ForEachModal(Collect, &names, nullptr), 2);
    EXPECT_EQ(names, "io");
    EXPECT_EQ(GUI_GetModal(), &inner);
    // Loops are closed in the reverse of the order in which they were opened.
    inner.EndModal();
    outer.EndModal();
    outer.End();
    inner.End();
}

class Idler : public GUI {
public:
    GUI_DECLARE_CLASS(Idler, GUI)
    std::vector<uint32_t> idle;
    void OnIdle(uint32_t ticks) override { idle.push_back(ticks); }
};

TEST_F(GuiModalTest, IdleRoundOncePerPeriodWithEachObjectsOwnElapsedTime) {
    // The task would tick the clock on each processing call and make an idle round due each time.
    // Here time moves only through Tick.
    GUI_RemoveTask(FrameTask);
    // The object is never begun; being registered is enough to get idle calls.
    Idler a;
    GUI_ProcessEvents();  // the first round is due at once
    // No time has passed since the round before, so this call adds no entry.
    GUI_ProcessEvents();
    EXPECT_EQ(a.idle, std::vector<uint32_t>{1});  // never idled before: one period
    Tick(3);
    GUI_ProcessEvents();
    EXPECT_EQ(a.idle, (std::vector<uint32_t>{1, 3}));
}

// ---- start-up and the library's small services ----

using GuiStartTest = GuiTest;

TEST_F(GuiStartTest, StartAndRestoreSayWhatTheyDid) {
    EXPECT_EQ(GUI_Init(&kRoutines, 1 << 20, nullptr, GUI_VERSION), GUI_INTERNAL_ERROR);  // already
    printed.clear();
    ASSERT_EQ(GUI_Restore(), GUI_OK);
    EXPECT_EQ(printed, "GUI Restored\n");
    EXPECT_EQ(GUI_Restore(), GUI_NOTINITIALIZED);
    printed.clear();
    // The library is started again so that the fixture has something to shut down.
    ASSERT_EQ(GUI_Init(&kRoutines, 4194304, nullptr, GUI_VERSION), GUI_OK);
    EXPECT_EQ(printed, "GUI Initialized @ 4194304 bytes:  Version 1.32.20-D \n");
    EXPECT_EQ(GUI_GetMemorySize(), 4194304u);
    EXPECT_GT(GUI_GetFreeMemoryRatio(), 0.9f);
    EXPECT_EQ(GUI_GetObjectCount(), 0u);
}

// Each refusal has to leave the library stopped, otherwise the next call would fail for being a
// second start and not for its own reason.
TEST_F(GuiStartTest, StartRefusals) {
    GUI_Restore();
    EXPECT_EQ(GUI_Init(nullptr, 1 << 20, nullptr, GUI_VERSION), GUI_NULL_POINTER);
    EXPECT_NE(asserts.find("Caller must supply a vector table for system routines"), std::string::npos);
    EXPECT_EQ(GUI_Init(&kRoutines, 1 << 20, nullptr, "1.32.19"), GUI_INTERNAL_ERROR);
    EXPECT_NE(asserts.find("header version mismatch: library is 1.32.20-D"), std::string::npos);
    EXPECT_EQ(GUI_Init(&kRoutines, 0, nullptr, GUI_VERSION), GUI_NULL_POINTER);
    GUIMemorySettings own = {GUI_MEMSETTINGS_CALLERCLASS, 0, 0};
    EXPECT_EQ(GUI_Init(&kRoutines, 0, &own, GUI_VERSION), 16);
    EXPECT_FALSE(gGUIInitialized);  // free to start again
    EXPECT_EQ(GUI_Init(&kRoutines, 1 << 20, nullptr, GUI_VERSION), GUI_OK);
}

TEST_F(GuiStartTest, RestoreWithANamePooledAsserts) {
    GPoolStr* name = GUI_PoolIntern("menu.gui");
    // A refused restore leaves the library running, so the name can still be released and the
    // fixture can shut down normally.
    EXPECT_EQ(GUI_Restore(), GUI_MEM_LEAK);  // the name still holds its blocks
    EXPECT_NE(printed.find("ASSERT: !_stringpool->Count()"), std::string::npos);
    EXPECT_TRUE(gGUIInitialized);
    GUI_PoolRelease(name);
}

TEST_F(GuiStartTest, TicksViewMappingAndClipboard) {
    int saved = TIMERhz;
    TIMERhz = 120;
    // Half a second at 120 ticks a second is 60 ticks, and 30 ticks are 30 / 120 = 0.25 seconds.
    EXPECT_EQ(GUI_SecondsToTicks(0.5f), 60);
    EXPECT_EQ(GUI_TicksToSeconds(30), 0.25);
    TIMERhz = 0;
    // A zero rate yields zero instead of a division by zero.
    EXPECT_EQ(GUI_TicksToSeconds(30), 0.0);
    TIMERhz = saved;

    float sx = 0, sy = 0;
    GUI_GetViewScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0f);
    // A source of zero width would give no usable scale, so the old mapping stays.
    GUI_SetViewMapping(GRect(0, 0, 0, 480), GRect(0, 0, 1280, 960));  // ignored
    EXPECT_EQ(GUI_ViewToScreen(GPoint(10, 10)), GPoint(10, 10));
    GUI_SetViewMapping(GRect(100, 0, 640, 480), GRect(0, 0, 1280, 960));
    GUI_GetViewScale(&sx, &sy);
    // 1280 / 640 and 960 / 480 both give 2.
    EXPECT_EQ(sx, 2.0f);
    EXPECT_EQ(sy, 2.0f);
    // Scale alone would turn x 150 into 300; the view's left edge of 100 also counts, which gives
    // 200.
    EXPECT_EQ(GUI_ViewToScreen(GPoint(150, 10)), GPoint(200, 20));
    EXPECT_EQ(GUI_ScreenToView(GPoint(200, 20)), GPoint(150, 10));  // the way back lands where it began
    EXPECT_EQ(GUI_ViewToScreen(GRect(150, 10, 10, 5)), GRect(200, 20, 20, 10));
    EXPECT_EQ(GUI_ScreenToView(GRect(200, 20, 20, 10)), GRect(150, 10, 10, 5));
    // 500 thousandths of the view width of 640.
    EXPECT_EQ(GUI_PerMilleOfViewWidth(500), 320);
    // Puts back a one-to-one mapping, because the setting outlives this test.
    GUI_SetViewMapping(GRect(0, 0, 640, 480), GRect(0, 0, 640, 480));

    GUIStr out;
    EXPECT_FALSE(GUI_GetClipboard(out));
    EXPECT_TRUE(GUI_SetClipboard(GUIStr("copied")));
    EXPECT_TRUE(GUI_GetClipboard(out));
    EXPECT_STREQ(out.GetAnsi(), "copied");
    GUI_EnableClipboard(false);
    // While disabled, setting, reading and freeing all report failure.
    EXPECT_FALSE(GUI_SetClipboard(GUIStr("x")));
    EXPECT_FALSE(GUI_GetClipboard(out));
    EXPECT_FALSE(GUI_FreeClipboard());
    GUI_EnableClipboard(true);
    EXPECT_TRUE(GUI_FreeClipboard());
    EXPECT_FALSE(GUI_GetClipboard(out));
    GUI_SetClipboard(GUIStr("left for the restore"));
}

}  // namespace guimodal_test
