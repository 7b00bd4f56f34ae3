/*
 * Checks how events are sent, filtered, passed on, queued and hooked, and how focus, mouse capture
 * and handler bindings behave, by comparing text traces. Node adds "name.step" entries to the
 * shared string trace from its overrides, and the hook functions add theirs to the same string, so
 * one comparison shows the order across several objects. The numbers after filter, proc, notify
 * and hook are event ids. Posted events leave entries only once gEventQ->Process() has run, and
 * tests clear the trace between steps.
 */
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"
#include "port/win/win.h"

namespace guievent_test {

std::string trace;  // what the objects and hooks of a test saw, in order

// Traces its filter, handler, key handler, notifications and commands as "name.step id".
class Node : public GUI {
public:
    GUI_DECLARE_CLASS(Node, GUI)
    Node(GUI* parent, const char* name, uint32_t style = 0, int32_t tab = 0) : GUI(nullptr) {
        SetName(GUIStr(name));
        mStyle = style;
        mTabOrder = tab;
        SetParent(parent);
    }
    // Set by a test to make the node handle the event itself, so that it goes no further.
    bool consumeKeys = false;
    bool consumeMouse = false;
    std::string Who() const { return GetName().GetAnsi(); }
    // Every note ends in a space, and so does an expected trace.
    void Note(const std::string& what) { trace += Who() + "." + what + " "; }

    bool FilterEvent(int id, int p1, int p2) override {
        // The base class decides first and tells the audio child, so the child's entries stand
        // ahead of this one. An x marks a dropped event.
        bool drop = GUI::FilterEvent(id, p1, p2);
        if (id != GEVENT_IDLE) Note("filter" + std::to_string(id) + (drop ? "x" : ""));
        return drop;
    }
    bool OnKeyDown(int key, uint32_t modifiers) override {
        Note("key");
        return consumeKeys || GUI::OnKeyDown(key, modifiers);
    }
    bool OnMouseDown(int button, uint32_t modifiers) override {
        Note("mouse");
        return consumeMouse || GUI::OnMouseDown(button, modifiers);
    }
    void OnNotify(GUI* child, int id, int, int) override {
        // The cast holds only while every child in these tests is a Node.
        Note("notify" + std::to_string(id) + "<" + static_cast<Node*>(child)->Who());
    }
    void OnCommand(GUI* sender, uint32_t command) override {
        Note("command" + std::to_string(command) + "<" + static_cast<Node*>(sender)->Who());
    }
    void OnFocusSet(GUI* old) override {
        Note("focusset");
        GUI::OnFocusSet(old);
    }
    void OnFocusLost(GUI* now) override {
        Note("focuslost");
        GUI::OnFocusLost(now);
    }
    // 1 means another object took the capture, 0 that it was just given up.
    void OnCaptureChanged(GUI* other) override { Note("capture" + std::to_string(other ? 1 : 0)); }
    bool OnExit(uint32_t code, GUI* who) override {
        Note("exit" + std::to_string(code));
        return GUI::OnExit(code, who);
    }
    void OnTimer(uint32_t id) override { Note("timer" + std::to_string(id)); }

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id != GEVENT_IDLE) Note("proc" + std::to_string(id));
        if (id == WEVENT_AUDIOEFFECT && p1) {
            // The sender's filter is still running here, so the record behind the pointer still
            // exists.
            auto* r = reinterpret_cast<const GAudioEventRecord*>(uintptr_t(uint32_t(p1)));
            Note("audio" + std::to_string(r->id) + "<" + static_cast<Node*>(r->sender)->Who());
        }
        return GUI::EventProc(id, p1, p2);
    }
};

uint32_t GlobalHook(GUI*, int id, int, int) {
    if (id != GEVENT_IDLE) trace += "global" + std::to_string(id) + " ";
    return 0;
}
uint32_t OwnHook(GUI*, int id, int, int) {
    trace += "hook" + std::to_string(id) + " ";
    return 0;
}
// Any answer but 0 ends the event, and the 7 comes back from SendEvent; the two hooks above return
// 0 and only watch.
uint32_t EatingHook(GUI*, int id, int, int) {
    trace += "eat" + std::to_string(id) + " ";
    return 7;
}

class GuiEventTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        trace.clear();
    }
    // Ends the objects a test began, so they may be destroyed.
    static void End(GUI& root) { root.BroadcastEvent(GEVENT_END, 0, 0, 1); }
};

TEST_F(GuiEventTest, SendingRunsHooksFilterHandlerCommandAndNotification) {
    Node dialog(nullptr, "D", GS_MODAL);
    Node* button = new Node(&dialog, "B", GS_NOTIFY);
    // Commands go to the modal root, so the dialog has to be on the modal stack for the posted
    // command to reach it.
    ASSERT_EQ(gEventQ->PushModal(&dialog), GUI_OK);
    dialog.RegisterCommandListener(true);
    ASSERT_EQ(GUI_AddGlobalHook(GEVENT_KEYDOWN, GlobalHook), GUI_OK);
    ASSERT_EQ(button->AddHook(GEVENT_KEYDOWN, OwnHook), GUI_OK);
    ASSERT_EQ(button->AddCommandHook(GEVENT_KEYDOWN, "Go"), GUI_OK);
    EXPECT_EQ(button->GetCommandHook(GEVENT_KEYDOWN), GNameHash("Go"));
    EXPECT_TRUE(button->HasHook(GEVENT_KEYDOWN, OwnHook));
    // Keeps the key from climbing, so the parent's entry in the trace can only come from
    // GS_NOTIFY.
    button->consumeKeys = true;

    EXPECT_EQ(button->SendEvent(GEVENT_KEYDOWN, 30, 0), 1);
    EXPECT_EQ(trace, "global6 B.filter6 hook6 B.proc6 B.key D.notify6<B ");
    trace.clear();
    gEventQ->Process();  // the hooked command was posted to the modal root
    EXPECT_EQ(trace, "D.filter35 D.proc35 D.command" + std::to_string(GNameHash("Go")) + "<B ");

    // A hook that answers for the event ends it: no handler, no command, no notification.
    trace.clear();
    // Takes the place of OwnHook for this id: the trace below has no hook6.
    button->AddHook(GEVENT_KEYDOWN, EatingHook);
    EXPECT_EQ(button->SendEvent(GEVENT_KEYDOWN, 30, 0), 7);
    EXPECT_EQ(trace, "global6 B.filter6 eat6 ");
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);

    // In edit mode the object's hooks are passed over; its hooked command still goes out.
    trace.clear();
    button->SetEditMode(true);
    button->SendEvent(GEVENT_KEYDOWN, 30, 0);
    EXPECT_EQ(trace, "global6 B.filter6 B.proc6 B.key D.notify6<B ");
    EXPECT_EQ(gEventQ->GetQueuedCount(), 1u);
    // Removed, so the command from this step is not left waiting in the queue.
    gEventQ->Purge(GEVENT_COMMAND);

    // Idle and set-cursor events are not passed on to the parent.
    trace.clear();
    button->SendEvent(GEVENT_IDLE, 1, 0);
    button->SendEvent(GEVENT_SETCURSOR, 0, 0);
    EXPECT_EQ(trace.find("notify"), std::string::npos) << trace;

    // The hook and the modal entry live in the queue, not in the nodes, so they are taken out
    // before the dialog is destroyed.
    GUI_AddGlobalHook(GEVENT_KEYDOWN, nullptr);
    gEventQ->PopModal(&dialog);
}

TEST_F(GuiEventTest, FilterDropsByStateAndTellsTheAudioChild) {
    Node panel(nullptr, "P");
    Node* audio = new Node(&panel, "A");
    panel.mAudioEffectChild = audio->GetHandle();
    panel.AddHook(GEVENT_SETVISIBLE, OwnHook);

    // Neither hook26 nor an entry of A follows: a dropped event reaches neither the object's hooks
    // nor the audio child.
    panel.SendEvent(GEVENT_SETVISIBLE, 1, 0);  // already visible: nobody hears it
    EXPECT_EQ(trace, "P.filter26x ");
    trace.clear();
    panel.SendEvent(GEVENT_LAYOUT, 3, 0);
    // The audio child hears it inside the filter, before the handler.
    EXPECT_EQ(trace, "A.filter36 A.proc36 A.audio33<P P.filter33 P.proc33 ");
    trace.clear();
    panel.ModifyStyle(0, GS_SILENT);
    panel.SendEvent(GEVENT_LAYOUT, 3, 0);
    EXPECT_EQ(trace, "P.filter33 P.proc33 ");

    // Input by the object's own state: disabled hears nothing, hidden hears keys only.
    const struct {
        uint32_t style;
        int id;
        bool heard;
    } cases[] = {
        {GS_DISABLE, GEVENT_KEYDOWN, false},      {GS_DISABLE, GEVENT_CHAR, false},
        {GS_DISABLE, GEVENT_BUTTONDOWN, false},   {GS_DISABLE, GEVENT_MOUSEDOWN, false},
        {GS_HIDE, GEVENT_KEYDOWN, true},          {GS_HIDE, GEVENT_BUTTONUP, true},
        {GS_HIDE, GEVENT_MOUSEMOVE, false},       {GS_HIDE, GEVENT_MOUSEIDLE, false},
        {0, GEVENT_MOUSEUP, true},                {0, GEVENT_TIMER, false},  // not begun
        {GS_DISABLE, GEVENT_SETENABLE, true},     {0, GEVENT_SETENABLE, false},
    };
    for (const auto& c : cases) {
        Node n(nullptr, "N", c.style | GS_SILENT);
        trace.clear();
        // p1 is 1 for each case: that is a change for the disabled object, which hears
        // GEVENT_SETENABLE, and none for the enabled one.
        n.SendEvent(c.id, 1, 0);
        EXPECT_EQ(trace.find("proc") != std::string::npos, c.heard) << c.style << " " << c.id << " " << trace;
    }
}

TEST_F(GuiEventTest, UnhandledKeysClimbOneParentAtATime) {
    Node root(nullptr, "R");
    Node* panel = new Node(&root, "P");
    Node* edit = new Node(panel, "E");
    root.consumeKeys = true;
    // 0 although the root handles the key: a node answers for itself only, not for its ancestors.
    EXPECT_EQ(edit->SendEvent(GEVENT_KEYDOWN, 1, 0), 0);
    EXPECT_EQ(trace, "E.filter6 E.proc6 E.key P.filter6 P.proc6 P.key R.filter6 R.proc6 R.key ");
    trace.clear();
    EXPECT_EQ(edit->SendEvent(GEVENT_SYSKEYDOWN, 1, 0), 0);
    EXPECT_EQ(edit->SendEvent(GEVENT_SYSBUTTONDOWN, 1, 0), 0);
    EXPECT_EQ(trace, "E.filter7 E.proc7 E.filter2 E.proc2 ");
    // A modal or pop-up object keeps what it does not handle.
    trace.clear();
    panel->ModifyStyle(0, GS_POPUP);
    EXPECT_EQ(edit->SendEvent(GEVENT_CHAR, 'a', 0), 0);
    EXPECT_EQ(trace, "E.filter5 E.proc5 P.filter5 P.proc5 ");
}

TEST_F(GuiEventTest, EventProcCases) {
    Node root(nullptr, "R");
    Node* child = new Node(&root, "C");
    Node* grandchild = new Node(child, "G");

    root.mColor = GColor(0x80112233u);
    EXPECT_EQ(root.SendEvent(GEVENT_SETRGB, 0xAABBCC, 0), 1);
    EXPECT_EQ(uint32_t(root.SendEvent(GEVENT_GETCOLOR, 0, 0)), 0x80AABBCCu);
    EXPECT_EQ(root.SendEvent(GEVENT_SETCOLOR, 0x01020304, 0), 1);
    EXPECT_EQ(root.GetColor().mValue, 0x01020304u);
    // The answer is the style before the change, so GS_TAB shows up only in the answer to the
    // second call.
    EXPECT_EQ(root.SendEvent(GEVENT_MODIFYSTYLE, 0, GS_TAB), 0);
    EXPECT_EQ(uint32_t(root.SendEvent(GEVENT_MODIFYSTYLE, GS_TAB, 0)), uint32_t(GS_TAB));
    EXPECT_EQ(root.SendEvent(GEVENT_SETENABLE, 0, 0), 1);  // was enabled
    EXPECT_FALSE(root.IsEnabled());
    root.SendEvent(GEVENT_SETENABLE, 1, 0);
    root.SendEvent(GEVENT_SETSCROLLPOS, 3, 4);
    EXPECT_EQ(root.GetScrollPos(), GPoint(3, 4));

    root.SendEvent(GEVENT_SETTEXT, int(reinterpret_cast<uintptr_t>("Hello")), 0);
    EXPECT_TRUE(root.GetText().Equals("Hello"));
    root.SendEvent(GEVENT_SETTEXT, 0, 12345);  // no such text: kept
    EXPECT_TRUE(root.GetText().Equals("Hello"));
    root.SendEvent(GEVENT_SETTEXT, 0, 0);
    EXPECT_TRUE(root.GetText().IsEmpty());

    printed.clear();
    root.SendEvent(GEVENT_IDLE, -1, 0);
    EXPECT_EQ(printed.rfind("ASSERT: lParam1>=0\n", 0), 0u);

    // A command whose sender is gone reaches nobody.
    trace.clear();
    root.SendEvent(GEVENT_COMMAND, int(child->GetHandle()), 9);
    // Both commands reach EventProc; without a living sender only OnCommand is left out.
    root.SendEvent(GEVENT_COMMAND, 0x7FFFFFF1, 9);
    EXPECT_EQ(trace, "R.filter35 R.proc35 R.command9<C R.filter35 R.proc35 ");

    // Exit spreads code 13 down the whole subtree, naming the object that exited.
    trace.clear();
    // The child spreads the code from its own exit, which is how the grandchild gets it too; only
    // the root keeps the 2.
    root.Exit(2);
    EXPECT_EQ(root.GetExitCode(), 2u);
    EXPECT_EQ(child->GetExitCode(), 13u);
    EXPECT_EQ(grandchild->GetExitCode(), 13u);

    // Begin and end run once; a class that skips the base's begin is reported.
    EXPECT_EQ(root.SendEvent(GEVENT_BEGIN, 0, 0), 0);
    EXPECT_TRUE(root.GetState() & GUI_STATE_BEGUN);
    trace.clear();
    root.SendEvent(GEVENT_BEGIN, 0, 0);
    EXPECT_EQ(trace, "R.filter18x ");
    // Has to come before GEVENT_END, because timers pass only while the object is begun.
    root.SendEvent(GEVENT_TIMER, 5, 0);
    EXPECT_NE(trace.find("R.timer5"), std::string::npos);
    root.SendEvent(GEVENT_END, 0, 0);
    EXPECT_FALSE(root.GetState() & GUI_STATE_BEGUN);

    // A direct child is destroyed at once; a stranger's handle does nothing.
    root.SendEvent(GEVENT_DESTROYCHILD, int(grandchild->GetHandle()), 0);
    EXPECT_EQ(child->GetChildCount(), 1u);
    root.SendEvent(GEVENT_DESTROYCHILD, int(child->GetHandle()), 0);
    EXPECT_EQ(root.GetChildCount(), 0u);
}

class Lazy : public Node {
public:
    GUI_DECLARE_CLASS(Lazy, Node)
    using Node::Node;
    // Leaves GUI_STATE_BEGUN clear, which is what the check after OnBegin looks for.
    void OnBegin() override {}
};

TEST_F(GuiEventTest, ForgettingTheBaseBeginIsReported) {
    std::string boxes;
    // Answers the assertion's message box, so that the run goes on without a user, and keeps its
    // text.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        boxes += box.text;
        return IDIGNORE;
    });
    Lazy lazy(nullptr, "L");
    lazy.SendEvent(GEVENT_BEGIN, 0, 0);
    // The hook refers to the local string boxes and must not outlive it.
    Win_SetMessageBoxHook(nullptr);
    EXPECT_NE(boxes.find("Lazy: Must call base class OnBegin()"), std::string::npos) << boxes;
}

TEST_F(GuiEventTest, BroadcastOrdersAndReach) {
    Node root(nullptr, "R");
    Node* a = new Node(&root, "A");
    new Node(a, "a");
    new Node(&root, "B");
    root.BroadcastEvent(GEVENT_LAYOUT, 0, 0, 0);
    EXPECT_EQ(trace, "R.filter33 R.proc33 A.filter33 A.proc33 a.filter33 a.proc33 B.filter33 B.proc33 ");
    trace.clear();
    root.BroadcastEvent(GEVENT_LAYOUT, 0, 0, 1);
    EXPECT_EQ(trace, "a.filter33 a.proc33 A.filter33 A.proc33 B.filter33 B.proc33 R.filter33 R.proc33 ");
    trace.clear();
    root.BroadcastEvent(GEVENT_LAYOUT, 0, 0, 4);
    EXPECT_EQ(trace, "A.filter33 A.proc33 B.filter33 B.proc33 ");
    trace.clear();
    // Posting to the direct children only: nothing is traced until Process runs, and two events
    // wait, one for A and one for B.
    root.BroadcastEvent(GEVENT_LAYOUT, 0, 0, 2 | 4);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(gEventQ->GetQueuedCount(), 2u);
    gEventQ->Process();
    EXPECT_EQ(trace, "A.filter33 A.proc33 B.filter33 B.proc33 ");
}

TEST_F(GuiEventTest, FocusMovesAndItsEvents) {
    Node root(nullptr, "R");
    Node* a = new Node(&root, "A", GS_TAB, 1);
    Node* b = new Node(&root, "B", GS_TAB, 2);
    Node* off = new Node(&root, "X", GS_TAB | GS_NOFOCUS, 3);
    Node* dead = new Node(&root, "Z", GS_TAB | GS_DISABLE, 4);

    EXPECT_EQ(a->SetFocus(), nullptr);
    trace.clear();
    // SetFocus returns the holder before the call. The new holder and its parent are told before
    // the old holder and its parent.
    EXPECT_EQ(b->SetFocus(), a);
    EXPECT_EQ(trace, "B.filter14 B.proc14 B.focusset R.filter17 R.proc17 A.filter15 A.proc15 A.focuslost "
                     "R.filter16 R.proc16 ");
    trace.clear();
    EXPECT_EQ(b->SetFocus(), b);  // the holder: nothing sent
    // Refused requests return the unchanged holder: X has GS_NOFOCUS and Z is disabled.
    EXPECT_EQ(off->SetFocus(), b);
    EXPECT_EQ(dead->SetFocus(), b);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(GUI_GetFocus(), b->GetHandle());
    // The root has no GS_TAB; a direct request does not need it.
    EXPECT_EQ(root.SendEvent(GEVENT_SETFOCUS, 0, 0), 1);
    EXPECT_TRUE(root.HasFocus());
    root.KillFocus();
    EXPECT_EQ(GUI_GetFocus(), 0u);

    // Outside the modal object the focus cannot go; inside it, tabbing wraps.
    Node* dialog = new Node(&root, "D", GS_MODAL | GS_TAB, 5);
    Node* d1 = new Node(dialog, "d1", GS_TAB, 1);
    Node* d2 = new Node(dialog, "d2", GS_TAB, 2);
    ASSERT_EQ(gEventQ->PushModal(dialog), GUI_OK);
    EXPECT_FALSE(a->CanTakeFocus());
    a->SetFocus();
    EXPECT_EQ(GUI_GetFocus(), 0u);
    EXPECT_EQ(dialog->FocusFirstChild(), d1->GetHandle());
    EXPECT_TRUE(d1->FocusNext());
    EXPECT_TRUE(d2->HasFocus());
    // d2 is the last stop in the dialog, so the next one is d1 again, not something in the root.
    EXPECT_TRUE(d2->FocusNext());
    EXPECT_TRUE(d1->HasFocus());
    EXPECT_TRUE(d1->FocusPrev());
    EXPECT_TRUE(d2->HasFocus());
    gEventQ->PopModal(dialog);

    // Without a modal object tabbing runs on through the tree and wraps at the root.
    a->SetFocus();
    EXPECT_TRUE(a->FocusNext());
    EXPECT_TRUE(b->HasFocus());
    EXPECT_TRUE(b->FocusNext());  // X and Z cannot: into the dialog's first child
    EXPECT_TRUE(d1->HasFocus());
    // The root's last child is the dialog, with tab order 5, and its last stop is d2.
    EXPECT_EQ(root.FocusLastChild(), d2->GetHandle());
}

TEST_F(GuiEventTest, ATabWindowTakesTheFocusBeforeHandingItOn) {
    Node root(nullptr, "R");
    Node* window = new Node(&root, "W", GS_TABWINDOW, 1);
    Node* inner = new Node(window, "I", GS_TAB, 1);
    Node* plain = new Node(&root, "P", GS_TAB, 2);
    Node* deep = new Node(plain, "p", GS_TAB, 1);
    EXPECT_EQ(root.FocusFirstChild(), window->GetHandle());
    // W holds the focus itself, so it takes this extra step to reach I. P has a child too but only
    // GS_TAB, and the next step lands on p.
    EXPECT_TRUE(window->FocusNext());
    EXPECT_TRUE(inner->HasFocus());
    EXPECT_TRUE(inner->FocusNext());  // a plain container hands the focus straight on
    EXPECT_TRUE(deep->HasFocus());
}

TEST_F(GuiEventTest, CaptureAndTheMouse) {
    Node root(nullptr, "R");
    Node* back = new Node(&root, "K", 0, 0);
    Node* front = new Node(&root, "F", GS_MOUSEFOCUS, 0);  // later with an equal key: in front
    back->SetZOrder(1);
    // Nothing is rendered in this test, so the rectangles that hit tests read are set by hand.
    for (Node* n : {&root, back, front}) n->mClipRect = n->mExtentRect = GRect(0, 0, 100, 100);
    GUI_SetMousePos(GPoint(10, 10));
    // At (10, 10) all three overlap; asking each for the next target walks from F through K to the
    // root.
    EXPECT_EQ(root.GetMouseTarget(), front->GetHandle());
    EXPECT_EQ(front->GetNextMouseTarget(), back->GetHandle());
    EXPECT_EQ(back->GetNextMouseTarget(), root.GetHandle());
    GUI_SetMousePos(GPoint(500, 10));
    EXPECT_EQ(root.GetMouseTarget(), 0u);

    // The holder of the capture gets every new mouse event and passes none on.
    back->SetCapture();
    // The pointer is still at (500, 10), outside every rectangle, so only the capture can make K
    // the target.
    EXPECT_EQ(root.GetMouseTarget(), back->GetHandle());
    EXPECT_EQ(back->GetNextMouseTarget(), 0u);
    trace.clear();
    // The old holder is told, with 1 because another object takes over; hiding the root below
    // gives F a 0.
    front->SetCapture();
    EXPECT_EQ(trace, "K.filter13 K.proc13 K.capture1 ");
    trace.clear();
    root.Show(false);  // hiding drops a descendant's capture, not the focus
    EXPECT_EQ(trace, "F.filter13 F.proc13 F.capture0 ");
    EXPECT_EQ(GUI_GetCapture(), 0u);
    root.Show(true);

    // Hit tests start from the innermost modal object.
    GUI_SetMousePos(GPoint(10, 10));
    Node* dialog = new Node(&root, "D", GS_MODAL, 5);
    // Away from the pointer at (10, 10): the dialog is still the target, not F, which lies under
    // it.
    dialog->mExtentRect = GRect(200, 200, 10, 10);
    ASSERT_EQ(gEventQ->PushModal(dialog), GUI_OK);
    EXPECT_EQ(root.GetMouseTarget(), dialog->GetHandle());
    gEventQ->PopModal(dialog);

    // An unhandled press goes on to the next object under the pointer; a first press focuses.
    trace.clear();
    // Packs a movement of (1, 1). GS_MOUSEFOCUS gives F the focus on a mere move.
    front->SendEvent(GEVENT_MOUSEMOVE, 0x00010001, 0);
    EXPECT_TRUE(front->HasFocus());
    front->KillFocus();
    // F and K may no longer take the focus, so the press can settle it only at the root.
    front->ModifyStyle(0, GS_NOFOCUS);
    back->ModifyStyle(0, GS_NOFOCUS);
    trace.clear();
    EXPECT_EQ(front->SendEvent(GEVENT_MOUSEDOWN, 0, 0), 0);
    std::string road = "F.filter11 F.proc11 F.mouse K.filter11 K.proc11 K.mouse R.filter11 R.proc11 R.mouse ";
    // Only the start is compared, because the focus events of the press follow in the trace.
    EXPECT_EQ(trace.substr(0, road.size()), road);
    EXPECT_TRUE(root.HasFocus());  // no tab stop under it: it takes the focus itself
    trace.clear();
    EXPECT_EQ(front->SendEvent(GEVENT_MOUSEDOWN, 0, 1), 0);  // a repeat does not move the focus
    EXPECT_TRUE(root.HasFocus());
}

// Stands for an object whose modal loop runs.
class Runner : public Node {
public:
    GUI_DECLARE_CLASS(Runner, Node)
    using Node::Node;
    void SetRunning(bool on) { mState = on ? mState | GUI_STATE_MODAL : mState & ~uint32_t(GUI_STATE_MODAL); }
};

TEST_F(GuiEventTest, AChildInAModalLoopIsDestroyedAfterIt) {
    Node root(nullptr, "R");
    Node* child = new Node(&root, "C");
    Runner* inner = new Runner(child, "I");
    inner->SetRunning(true);
    EXPECT_TRUE(child->IsInModalTree());
    // An object is not its own child, so this destroys nothing.
    EXPECT_EQ(root.SendEventToChild(child->GetHandle(), GEVENT_DESTROYCHILD, int(child->GetHandle()), 0), 0);
    EXPECT_EQ(root.SendEventToChild(inner->GetHandle(), GEVENT_LAYOUT, 0, 0), 0);  // not a direct child
    root.SendEvent(GEVENT_DESTROYCHILD, int(child->GetHandle()), 0);
    EXPECT_EQ(root.GetChildCount(), 1u);  // waits, posted again
    // Each round delivers the request and queues it again; the second shows that it survives more
    // than one retry.
    gEventQ->Process();
    gEventQ->Process();
    EXPECT_EQ(root.GetChildCount(), 1u);
    inner->SetRunning(false);
    // With the bit cleared, the waiting request destroys the child, and nothing is posted again.
    gEventQ->Process();
    EXPECT_EQ(root.GetChildCount(), 0u);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);
}

// Different results, so a test can tell which of the two answered.
uint32_t HandlerA(GUI*, int, int, int) { return 1; }
uint32_t HandlerB(GUI*, int, int, int) { return 2; }

TEST_F(GuiEventTest, BindingsResolveByClassFirstMatchWinning) {
    // Made static, the two stay linked until the program ends; their order matters, because the
    // later forAll is found first.
    static GEventBinding forNodes = GUI_BindEvent(&Node::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "OnGo", HandlerA, 0);
    static GEventBinding forAll = GUI_BindEvent(&GUI::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "OnGo", HandlerB, 0);
    Node node(nullptr, "N");
    GUI plain;
    // The newest record comes first: every GUI matches it.
    EXPECT_EQ(GUI_FindBinding(&node, "GEVENT_KEYDOWN", "OnGo")->mHandler, HandlerB);
    {
        GEventBinding copy(forNodes);  // a copy links itself ahead of the others
        EXPECT_EQ(GUI_FindBinding(&node, "GEVENT_KEYDOWN", "OnGo"), &copy);
        EXPECT_EQ(GUI_FindBinding(&plain, "GEVENT_KEYDOWN", "OnGo")->mHandler, HandlerB);
        // Binds HandlerA while the copy is first. The hook keeps the function, not the record, so
        // it answers 1 at the end, after the copy is gone.
        EXPECT_EQ(node.BindHandler("GEVENT_KEYDOWN", "OnGo"), GUI_OK);
        EXPECT_TRUE(node.HasHook(GEVENT_KEYDOWN, HandlerA));
    }
    EXPECT_EQ(GUI_FindBinding(&node, "GEVENT_KEYDOWN", "OnGo"), &forAll);  // the copy unlinked
    EXPECT_EQ(GUI_FindBinding(&node, "GEVENT_KEYUP", "OnGo"), nullptr);
    EXPECT_EQ(node.BindHandler("GEVENT_KEYDOWN", "OnStop"), GUI_NOT_FOUND);
    EXPECT_EQ(node.SendEvent(GEVENT_KEYDOWN, 0, 0), 1);  // the bound hook answers first
}

TEST_F(GuiEventTest, LockedPostWithoutTheLibrary) {
    Node n(nullptr, "N");
    EXPECT_EQ(GUI_PostEventLocked(n.GetHandle(), GEVENT_LAYOUT, 0, 0), GUI_OK);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 1u);
    gEventQ->Purge(GEVENT_LAYOUT);
    // Only EXPECT checks follow until the queue is put back: a failed ASSERT would leave the test
    // with gEventQ null.
    GEventQ* saved = gEventQ;
    gEventQ = nullptr;
    EXPECT_EQ(GUI_PostEventLocked(n.GetHandle(), GEVENT_LAYOUT, 0, 0), GUI_NOTINITIALIZED);
    // Handle 0 is accepted even without a queue, so it gives no error.
    EXPECT_EQ(GUI_PostEventLocked(0, GEVENT_LAYOUT, 0, 0), GUI_OK);
    EXPECT_EQ(GUI_AddGlobalHook(GEVENT_LAYOUT, OwnHook), GUI_NOTINITIALIZED);
    EXPECT_FALSE(GUI_IsHandleValid(n.GetHandle()));
    gEventQ = saved;
}

}  // namespace guievent_test
