#include "libs/plexa/include/gui/gevent.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/win.h"

namespace gevent_test {

// Records what reaches it as "id:p1" words; a few ids make it act.
class Rec : public GUI {
public:
    GUI_DECLARE_CLASS(Rec, GUI)
    explicit Rec(GUI* parent = nullptr, const char* name = "") : GUI(parent) { SetName(GUIStr(name)); }
    std::vector<std::string> got;
    std::vector<uint32_t> idles;
    bool postOnEvent = false;  // GEVENT_USER posts another GEVENT_USER to itself
    bool makeChild = false;    // GEVENT_USER makes a child that posts its initial update
    bool dieInIdle = false;

    static constexpr int kUser = 100;

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == GEVENT_IDLE) {
            idles.push_back(uint32_t(p1));
            if (dieInIdle) {
                delete this;
                return 0;
            }
        } else {
            got.push_back(std::to_string(id) + ":" + std::to_string(p1));
        }
        if (id == kUser && postOnEvent) PostEvent(kUser, p1 + 1, 0);
        if (id == kUser && makeChild) {
            makeChild = false;
            Rec* child = new Rec(this, "child");
            child->PostEvent(GEVENT_INITIALUPDATE, 0, 0);
        }
        return GUI::EventProc(id, p1, p2);
    }
};

class GEventQTest : public GuiClockTest {
protected:
    static void Ticks(uint32_t n) { Clock::AdvanceNs(uint64_t(n) * 10000000ull); }
};

TEST_F(GEventQTest, HandlesGrowByFourAndAreNeverReused) {
    Rec a;
    Rec* b = new Rec;
    Rec c;
    uint32_t first = a.GetHandle();
    EXPECT_EQ(first % 4, 1u);
    EXPECT_EQ(b->GetHandle(), first + 4);
    EXPECT_EQ(c.GetHandle(), first + 8);
    uint32_t gone = b->GetHandle();
    delete b;
    Rec d;
    EXPECT_EQ(d.GetHandle(), first + 12);
    EXPECT_EQ(GUI_FromHandle(gone), nullptr);
    EXPECT_EQ(GUI_FromHandle(c.GetHandle()), &c);
    EXPECT_EQ(GUI_GetObjectCount(), 3u);
    EXPECT_FALSE(GUI_IsHandleValid(gone));
    EXPECT_TRUE(GUI_IsHandleValid(d.GetHandle()));
}

TEST_F(GEventQTest, AnEventForADestroyedObjectIsFreedUndelivered) {
    int32_t live = GUI_GetNewCount();
    Rec* r = new Rec;
    EXPECT_EQ(r->PostEvent(Rec::kUser, 1, 0), GUI_OK);
    delete r;
    gEventQ->Process();
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);
    EXPECT_EQ(GUI_GetNewCount(), live);
    EXPECT_EQ(printed, "");
}

TEST_F(GEventQTest, APassDeliversWhatWasQueuedAndStretchesForNewObjects) {
    Rec r;
    r.postOnEvent = true;
    r.PostEvent(Rec::kUser, 1, 0);
    gEventQ->Process();
    EXPECT_EQ(r.got, (std::vector<std::string>{"100:1"}));  // its own post waits
    gEventQ->Process();
    EXPECT_EQ(r.got, (std::vector<std::string>{"100:1", "100:2"}));
    r.postOnEvent = false;
    gEventQ->Process();  // the last post

    // A handler that makes an object: the new object's first event comes in the same pass.
    r.got.clear();
    r.makeChild = true;
    r.PostEvent(Rec::kUser, 7, 0);
    gEventQ->Process();
    ASSERT_EQ(r.GetChildCount(), 1u);
    auto* child = static_cast<Rec*>(r.GetChild(0, GUI_ORDER_CREATION));
    EXPECT_EQ(child->got, (std::vector<std::string>{"19:0"}));
}

TEST_F(GEventQTest, IdleRoundsPerObjectAndTask) {
    static std::vector<uint32_t> taskRuns;
    taskRuns.clear();
    GUITaskFunc task = [](uint32_t elapsed) { taskRuns.push_back(elapsed); };
    EXPECT_EQ(GUI_AddTask(task), GUI_OK);
    EXPECT_NE(GUI_AddTask(task), GUI_OK);  // held once
    GUITaskFunc absent = [](uint32_t) {};
    EXPECT_EQ(GUI_RemoveTask(absent), GUI_OK);
    EXPECT_TRUE(GUI_HasTask(task));

    Ticks(5);
    Rec a;
    gEventQ->Process();
    gEventQ->Process();  // the same tick: no second round
    EXPECT_EQ(a.idles, std::vector<uint32_t>{1});
    EXPECT_EQ(taskRuns, std::vector<uint32_t>{1});
    Ticks(3);
    gEventQ->Process();
    EXPECT_EQ(a.idles, (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(taskRuns, (std::vector<uint32_t>{1, 3}));

    // A wider idle period holds rounds back until it has passed.
    GUI_SetIdleRate(4);
    EXPECT_EQ(GUI_GetIdleRate(), 4u);
    Ticks(2);
    gEventQ->Process();
    EXPECT_EQ(a.idles.size(), 2u);
    Ticks(2);
    gEventQ->Process();
    EXPECT_EQ(a.idles.back(), 4u);
    GUI_SetIdleRate(1);

    // A stored time not below now gives the idle period; across the counter's wrap the
    // difference still counts.
    uint32_t now = uint32_t(TIMER_ticks());
    a.mLastIdleTime = now + 10;
    Ticks(1);
    gEventQ->Process();
    EXPECT_EQ(a.idles.back(), 1u);
    a.mLastIdleTime = uint32_t(TIMER_ticks()) - 0x7FFF0000u;
    Ticks(1);
    gEventQ->Process();
    EXPECT_EQ(a.idles.back(), 0x7FFF0001u);

    GUI_RemoveTask(task);
    EXPECT_FALSE(GUI_HasTask(task));
}

TEST_F(GEventQTest, AnObjectMayDestroyItselfInItsIdleHandler) {
    Ticks(1);
    Rec a;
    Rec* b = new Rec;
    Rec c;
    b->dieInIdle = true;
    gEventQ->Process();
    EXPECT_EQ(GUI_GetObjectCount(), 2u);
    EXPECT_EQ(a.idles.size(), 1u);
    Ticks(1);
    gEventQ->Process();
    // The round re-counts after the death, so the object behind it waits for the next round.
    EXPECT_EQ(c.idles.size(), 1u);
}

uint32_t Consume(GUI*, int, int, int) { return 1; }
uint32_t Pass(GUI*, int, int, int) { return 0; }

TEST_F(GEventQTest, HooksOnePerEventAndKind) {
    GHookContainer hooks;
    EXPECT_EQ(hooks.SetHook(GEVENT_KEYDOWN, Pass), GUI_OK);
    EXPECT_EQ(hooks.SetHook(GEVENT_KEYDOWN, Consume), GUI_OK);  // replaces
    EXPECT_EQ(hooks.GetCount(), 1u);
    EXPECT_EQ(hooks.GetHook(GEVENT_KEYDOWN), Consume);
    EXPECT_EQ(hooks.SetCommandHook(GEVENT_KEYDOWN, 77), GUI_OK);  // a record of its own
    EXPECT_EQ(hooks.GetCount(), 2u);
    EXPECT_EQ(hooks.GetCommandHook(GEVENT_KEYDOWN), 77u);
    Rec r;
    EXPECT_EQ(hooks.CallHook(&r, GEVENT_KEYDOWN, 0, 0), 1u);
    EXPECT_EQ(hooks.CallHook(nullptr, GEVENT_KEYDOWN, 0, 0), 0u);
    EXPECT_EQ(hooks.CallHook(&r, GEVENT_KEYUP, 0, 0), 0u);
    EXPECT_EQ(hooks.SetHook(GEVENT_KEYDOWN, nullptr), GUI_OK);  // removes
    EXPECT_EQ(hooks.GetHook(GEVENT_KEYDOWN), nullptr);
    EXPECT_EQ(hooks.GetCommandHook(GEVENT_KEYDOWN), 77u);
    EXPECT_EQ(hooks.SetCommandHook(GEVENT_COMMAND, 5), GUI_INTERNAL_ERROR);
    EXPECT_EQ(hooks.GetCount(), 1u);

    // The hooked command goes out as the object's command: a listener in its modal tree hears it.
    Rec dialog(nullptr, "D");
    Rec* sender = new Rec(&dialog, "S");
    ASSERT_EQ(gEventQ->PushModal(&dialog), GUI_OK);
    hooks.PostCommandHook(sender, GEVENT_KEYDOWN);
    hooks.PostCommandHook(sender, GEVENT_KEYUP);  // nothing hooked
    gEventQ->Process();
    EXPECT_EQ(dialog.got, std::vector<std::string>{"35:" + std::to_string(sender->GetHandle())});
    EXPECT_EQ(gEventQ->PopModal(&dialog), GUI_OK);
}

TEST_F(GEventQTest, CommandsStayInsideTheInnermostModalTree) {
    Rec root(nullptr, "R");
    Rec* outside = new Rec(&root, "B");
    Rec* dialog = new Rec(&root, "D");
    Rec* inside = new Rec(dialog, "A");
    Rec* sender = new Rec(dialog, "S");
    for (GUI* o : {static_cast<GUI*>(outside), static_cast<GUI*>(dialog), static_cast<GUI*>(inside),
                   static_cast<GUI*>(sender)})
        o->RegisterCommandListener(true);
    inside->RegisterCommandListener(true);  // once only
    ASSERT_EQ(gEventQ->PushModal(dialog), GUI_OK);

    sender->Command(42);
    gEventQ->Process();
    std::string heard = "35:" + std::to_string(sender->GetHandle());
    EXPECT_EQ(inside->got, std::vector<std::string>{heard});
    EXPECT_EQ(dialog->got, std::vector<std::string>{heard});  // once, though a listener too
    EXPECT_TRUE(outside->got.empty());
    EXPECT_TRUE(sender->got.empty());

    inside->got.clear();
    dialog->got.clear();
    outside->Command(42);  // outside the innermost modal tree: nobody
    root.Command(42);
    sender->Command(0);    // no command
    gEventQ->Process();
    EXPECT_TRUE(inside->got.empty());
    EXPECT_TRUE(dialog->got.empty());

    EXPECT_EQ(gEventQ->PopModal(dialog), GUI_OK);
    sender->Command(42);  // nothing modal: nothing goes out
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);
}

TEST_F(GEventQTest, ModalStackInnermostFirst) {
    Rec a, b;
    EXPECT_EQ(GUI_GetModal(), nullptr);
    gEventQ->PushModal(&a);
    gEventQ->PushModal(&b);
    EXPECT_EQ(GUI_GetModal(), &b);
    EXPECT_TRUE(gEventQ->IsModal(&a));
    static std::string walk;
    walk.clear();
    auto visit = [](GUI* o, void*, void*) {
        walk += o->GetHandle() ? "x" : "?";
        return 1;
    };
    EXPECT_EQ(GUI_ForEachModal(visit, nullptr, nullptr), 2);
    EXPECT_EQ(GUI_ForEachModal([](GUI*, void*, void*) { return 0; }, nullptr, nullptr), 0);
    EXPECT_EQ(gEventQ->PopModal(&a), GUI_OK);  // wherever it stands
    EXPECT_EQ(GUI_GetModal(), &b);
    EXPECT_EQ(gEventQ->PopModal(&a), GUI_NOT_FOUND);
    EXPECT_EQ(gEventQ->PopModal(&b), GUI_OK);
    printed.clear();
    EXPECT_EQ(gEventQ->PopModal(&b), GUI_NOT_FOUND);
    EXPECT_NE(printed.find("ASSERT: mQ.Count()"), std::string::npos);
}

TEST_F(GEventQTest, FlushInputKeepsTheCursorAndPeekLeavesAMiss) {
    Rec r;
    for (int id = GEVENT_SETCURSOR; id <= GEVENT_MOUSEUP; ++id) r.PostEvent(id, id, 0);
    r.PostEvent(GEVENT_TIMER, 1, 0);
    int id = -1, p1 = -1, p2 = -1;
    EXPECT_EQ(gEventQ->Peek(r.GetHandle(), &id, &p1, &p2, 50, 60, 1), 0);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 13u);
    EXPECT_TRUE(r.PeekEvent(&id, &p1, &p2, GEVENT_KEYDOWN, GEVENT_KEYUP, false));
    EXPECT_EQ(id, GEVENT_KEYDOWN);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 13u);
    EXPECT_TRUE(r.PeekEvent(&id, &p1, &p2, GEVENT_KEYUP, GEVENT_KEYUP, true));
    EXPECT_EQ(p1, GEVENT_KEYUP);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 12u);
    GUI_FlushInput();
    gEventQ->Process();
    EXPECT_EQ(r.got, (std::vector<std::string>{"1:1"}));  // the timer event: not begun
}

TEST_F(GEventQTest, PostingEdgesAndRegistryAsserts) {
    EXPECT_EQ(gEventQ->PostToHandle(0, Rec::kUser, 0, 0), GUI_NOT_FOUND);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);
    printed.clear();
    EXPECT_EQ(gEventQ->Post(0, Rec::kUser, 0, 0, false), GUI_OK);  // asserts, still queued
    EXPECT_EQ(printed.rfind("ASSERT: hGui\n", 0), 0u);
    EXPECT_EQ(gEventQ->GetQueuedCount(), 1u);
    Rec r;
    r.PostEvent(Rec::kUser, 1, 0);
    r.PostEventFront(Rec::kUser, 2, 0);
    gEventQ->Process();
    EXPECT_EQ(r.got, (std::vector<std::string>{"100:2", "100:1"}));
    EXPECT_EQ(GUI_PostEventLocked(0, Rec::kUser, 0, 0), GUI_OK);  // ignored
    EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);

    // An object the manager never knew.
    GEventQ other;
    ASSERT_EQ(other.Init(), GUI_OK);
    printed.clear();
    EXPECT_EQ(other.Unregister(&r), GUI_NOT_FOUND);
    EXPECT_EQ(printed.rfind("ASSERT: index>=0\n", 0), 0u);
}

TEST_F(GEventQTest, DestroyedWithObjectsInItAsserts) {
    Rec r(nullptr, "Stuck");
    std::string boxes;
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        boxes += box.text;
        return IDIGNORE;
    });
    {
        GEventQ q;
        ASSERT_EQ(q.Init(), GUI_OK);
        q.Register(&r);
        q.PushModal(&r);
        printed.clear();
    }
    Win_SetMessageBoxHook(nullptr);
    EXPECT_NE(boxes.find("GUI Error: object still in modal loop: Stuck"), std::string::npos) << boxes;
    EXPECT_NE(printed.find("ASSERT: !mHandlers.Count()"), std::string::npos);
}

// Fills the library's memory, then tries each kind of record: nothing half-made stays.
TEST_F(GEventQTest, OutOfMemoryLeavesNoHalfMadeRecord) {
    GUI_Restore();
    Start(48 * 1024);
    {
        Rec r;
        int posted = 0;
        while (posted < 100000 && r.PostEvent(Rec::kUser, posted, 0) == GUI_OK) ++posted;
        EXPECT_LT(posted, 100000);
        EXPECT_EQ(gEventQ->GetQueuedCount(), uint32_t(posted));
        EXPECT_EQ(r.AddHook(GEVENT_KEYDOWN, Consume), GUI_OUT_OF_MEMORY);
        EXPECT_FALSE(r.HasHooks());
        EXPECT_EQ(GUI_AddGlobalHook(GEVENT_KEYDOWN, Consume), GUI_OUT_OF_MEMORY);
        EXPECT_EQ(gEventQ->GetGlobalHooks().GetCount(), 0u);
        GUITaskFunc task = [](uint32_t) {};
        EXPECT_EQ(GUI_AddTask(task), GUI_OUT_OF_MEMORY);
        EXPECT_FALSE(GUI_HasTask(task));
        EXPECT_EQ(gEventQ->PushModal(&r), GUI_OUT_OF_MEMORY);
        EXPECT_EQ(GUI_GetModal(), nullptr);
        GUI_FlushInput();
        gEventQ->Purge(Rec::kUser);
        EXPECT_EQ(gEventQ->GetQueuedCount(), 0u);
    }
    __mGUINewCount = baseline;  // failed allocations count too
}

TEST_F(GEventQTest, AnotherThreadPostsWhileThePassesRun) {
    const int kEvents = 3000;
    Rec r;
    std::atomic<bool> done{false};
    std::thread poster([&] {
        for (int i = 0; i < kEvents; ++i)
            while (GUI_PostEventLocked(r.GetHandle(), Rec::kUser, i, 0) != GUI_OK) std::this_thread::yield();
        done = true;
    });
    for (int passes = 0; passes < 1000000 && (!done || gEventQ->GetQueuedCount()); ++passes) gEventQ->Process();
    poster.join();
    gEventQ->Process();
    ASSERT_EQ(r.got.size(), size_t(kEvents));
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(r.got[size_t(i)], "100:" + std::to_string(i));
}

}  // namespace gevent_test
