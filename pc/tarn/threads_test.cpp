/*
 * Tests threads, signals and the mutex on top of the port's Windows layer, using its hooks for
 * message boxes and failing thread starts. The thread bodies are plain functions that talk to the
 * tests through globals, which a test sets before it starts a thread; gQuit ends the looping
 * bodies. Some checks compare clock times exactly and need a clock that moves by just the time
 * waited.
 */
#include "pc/tarn/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/mutex2.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/signals.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/sync.h"

namespace threads_test {

// Answers every platform assert with Ignore and keeps its text.
struct AssertTrap {
    std::vector<std::string> texts;
    AssertTrap() {
        // The hook holds this object's address, so the destructor has to take it out before the
        // object goes.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& b) {
            texts.push_back(b.text);
            return IDIGNORE;
        });
    }
    ~AssertTrap() { Win_SetMessageBoxHook(nullptr); }
    bool Saw(const char* expression) const {
        for (auto& t : texts)
            if (t.find(expression) != std::string::npos) return true;
        return false;
    }
};

class Threads : public testing::Test {
protected:
    // Harmless to repeat for each test: THREAD_init returns at once when it has already run.
    void SetUp() override { THREAD_init(); }
};

std::vector<int> gHookCalls;
void RecordHook(int v) { gHookCalls.push_back(v); }

// One counter for each thread number, so a lost or doubled parameter shows as 0 or 2.
std::atomic<int> gSeen[16];
void Remember(void* p) { gSeen[reinterpret_cast<uintptr_t>(p)].fetch_add(1); }

TEST_F(Threads, StartHandsEachThreadItsOwnValuesAndBalancesTheHook) {
    THREAD_HOOK old = THREAD_sethook(RecordHook);
    gHookCalls.clear();
    for (auto& s : gSeen) s = 0;
    THREAD t[16];
    std::memset(t, 0, sizeof(t));
    // The index itself travels as the pointer value; nothing is dereferenced.
    for (uintptr_t i = 0; i < 16; ++i) ASSERT_TRUE(THREAD_createparam(&t[i], Remember, reinterpret_cast<void*>(i), nullptr, 0, 0));
    for (auto& th : t) {
        EXPECT_TRUE(THREAD_wait(&th, 0));
        THREAD_close(&th);
        EXPECT_EQ(th.signature, uint32_t(THREAD_FREED));
    }
    for (auto& s : gSeen) EXPECT_EQ(s.load(), 1);  // the start record was read before it went away
    // The hook runs on the creating thread, so the calls come in strict 1, 0 pairs and the vector
    // needs no lock.
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) expected.insert(expected.end(), {1, 0});
    EXPECT_EQ(gHookCalls, expected);

    gHookCalls.clear();
    THREAD f{};
    // With the start made to fail, the hook must still get its closing 0 and the record must not
    // be marked as allocated.
    Win_FailThreadStarts(1);
    EXPECT_FALSE(THREAD_createparam(&f, Remember, nullptr, nullptr, 0, 0));
    EXPECT_EQ(gHookCalls, (std::vector<int>{1, 0}));
    EXPECT_NE(f.signature, uint32_t(THREAD_ALLOCATED));
    THREAD_sethook(old);
}

std::atomic<bool> gQuit;
void RunsUntilQuit() {
    while (!gQuit.load()) THREAD_sleep(1);
}

TEST_F(Threads, CreatingOverALiveRecordAssertsAndStartsNothing) {
    gQuit = false;
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, RunsUntilQuit, nullptr, 0, 0));
    // Kept to prove that the refused call leaves the first thread's handle in place.
    HANDLE first = t.handle;
    {
        AssertTrap trap;
        EXPECT_FALSE(THREAD_create(&t, RunsUntilQuit, nullptr, 0, 0));
        EXPECT_TRUE(trap.Saw("winthread->signature != THREAD_ALLOCATED"));
    }
    EXPECT_EQ(t.handle, first);
    gQuit = true;
    THREAD_kill(&t);
    EXPECT_EQ(t.signature, uint32_t(THREAD_FREED));
}

void Forever() {
    while (!gQuit.load()) THREAD_sleep(5);
}

TEST_F(Threads, KillStopsCooperativelyAndLeavesAStuckThreadRunning) {
    gQuit = false;
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, Forever, nullptr, 0, 0));
    // THREAD_kill closes the record's handle, so a duplicate is needed to look at the thread
    // afterwards.
    HANDLE h = nullptr;
    DuplicateHandle(GetCurrentProcess(), t.handle, GetCurrentProcess(), &h, 0, FALSE, DUPLICATE_SAME_ACCESS);
    uint64_t before = Clock::NowNs();
    THREAD_kill(&t);  // nobody told it to quit: it is waited for, then left alone
    EXPECT_GE(Clock::NowNs() - before, uint64_t(THREAD_KILL_WAIT_MS) * 1000000ull);
    EXPECT_EQ(t.signature, uint32_t(THREAD_FREED));
    DWORD code = 0;
    GetExitCodeThread(h, &code);
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));  // not cut off
    // Lets the thread end before the test does, since later tests set gQuit back to false.
    gQuit = true;
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
}

TEST_F(Threads, PriorityScaleAndCurrentThread) {
    EXPECT_TRUE(THREAD_iscurrent(THIS_THREAD));
    EXPECT_TRUE(THREAD_iscurrent(MAIN_THREAD));
    gQuit = false;
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, RunsUntilQuit, nullptr, 0, 3));
    EXPECT_EQ(THREAD_getpriority(&t), 3);
    EXPECT_EQ(GetThreadPriority(t.handle), THREAD_PRIORITY_TIME_CRITICAL);
    // Level set, system value expected, level read back. Levels 7 and -4 lie outside the scale and
    // fall back to 0.
    struct {
        int level, os, back;
    } cases[] = {{-3, -15, -3}, {-1, -1, -1}, {2, 2, 2}, {7, 0, 0}, {-4, 0, 0}};
    for (auto c : cases) {
        EXPECT_TRUE(THREAD_setpriority(&t, c.level));
        EXPECT_EQ(GetThreadPriority(t.handle), c.os) << c.level;
        EXPECT_EQ(THREAD_getpriority(&t), c.back) << c.level;
    }
    EXPECT_FALSE(THREAD_iscurrent(&t));
    gQuit = true;
    THREAD_kill(&t);

    THREAD_setpriority(MAIN_THREAD, 1);
    EXPECT_EQ(THREAD_getpriority(MAIN_THREAD), 1);
    // Both markers lead to the same thread here, one through the stored duplicate and one through
    // the pseudo handle.
    EXPECT_EQ(THREAD_getpriority(THIS_THREAD), 1);
    // The priority belongs to the thread and would outlast the test.
    THREAD_setpriority(MAIN_THREAD, 0);
}

// Starts at -1, so a body that did not run cannot pass the check for 0.
std::atomic<int> gOffMain{-1};
void ChecksMain() { gOffMain = THREAD_iscurrent(MAIN_THREAD) ? 1 : 0; }

TEST_F(Threads, MainThreadIsOnlyTheOneThatRanInit) {
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, ChecksMain, nullptr, 0, 0));
    THREAD_wait(&t, 0);
    THREAD_close(&t);
    EXPECT_EQ(gOffMain.load(), 0);
}

void SleepsTenTicks() { THREAD_sleepticks(10); }

TEST_F(Threads, WaitWithALimitCountsTimerTicks) {
    ASSERT_EQ(TIMER_init(120), 120);
    gQuit = false;
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, SleepsTenTicks, nullptr, 0, 0));
    int32_t start = TIMER_ticks();
    EXPECT_TRUE(THREAD_wait(&t, 4000));
    int32_t took = TIMER_ticks() - start;
    // 10 ticks at 120 Hz round down to 83 ms, a little under 10 full ticks, so 9 is allowed.
    EXPECT_GE(took, 9);
    EXPECT_LT(took, 4000);
    THREAD_close(&t);

    ASSERT_TRUE(THREAD_create(&t, RunsUntilQuit, nullptr, 0, 0));
    start = TIMER_ticks();
    EXPECT_FALSE(THREAD_wait(&t, 240));
    // The wait gives up only once more than 240 ticks have passed.
    EXPECT_EQ(TIMER_ticks() - start, 241);
    gQuit = true;
    THREAD_kill(&t);
    TIMER_restore();
}

TEST_F(Threads, SleepTicksFollowsTheTimerRate) {
    // 12 ticks take 120 ms at the fallback of 100 Hz and 100 ms at 120 Hz.
    struct {
        int rate;
        uint64_t ms;
    } cases[] = {{0, 120}, {120, 100}};
    for (auto c : cases) {
        if (c.rate) {
            ASSERT_EQ(TIMER_init(c.rate), c.rate);
        }
        uint64_t before = Clock::NowNs();
        THREAD_sleepticks(12);
        EXPECT_EQ(Clock::NowNs() - before, c.ms * 1000000ull) << c.rate;
        TIMER_restore();
    }
}

TEST(Signal, SetIsRememberedOnceAndTestConsumesIt) {
    SIGNAL s{};
    ASSERT_TRUE(SIGNAL_create(&s));
    EXPECT_FALSE(SIGNAL_test(&s));
    SIGNAL_set(&s);
    // The second set adds nothing, as an event is either set or not and keeps no count.
    SIGNAL_set(&s);
    EXPECT_TRUE(SIGNAL_test(&s));
    EXPECT_FALSE(SIGNAL_test(&s));
    SIGNAL_set(&s);
    SIGNAL_set(&s);
    SIGNAL_wait(&s);  // the first wait takes the one set...
    ASSERT_EQ(TIMER_init(120), 120);
    uint64_t before = Clock::NowNs();
    EXPECT_FALSE(SIGNAL_waittimeout(&s, 12));  // ...and the second finds nothing
    EXPECT_EQ(Clock::NowNs() - before, 100000000ull);
    TIMER_restore();
    SIGNAL_destroy(&s);
    EXPECT_EQ(s.signature, uint32_t(SIG_FREED));
    AssertTrap trap;
    SIGNAL_set(&s);
    EXPECT_TRUE(trap.Saw("s->signature == SIG_ALLOCATED"));
}

SIGNAL gPing;
std::atomic<int> gPinged;
void WaitsForPing() {
    SIGNAL_wait(&gPing);
    gPinged = 1;
}

TEST(Signal, SetReleasesAWaitingThread) {
    THREAD_init();
    gPing = SIGNAL{};
    ASSERT_TRUE(SIGNAL_create(&gPing));
    gPinged = 0;
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, WaitsForPing, nullptr, 0, 0));
    // May come before or after the thread begins to wait; the event remembers it, so both orders
    // pass.
    SIGNAL_set(&gPing);
    EXPECT_TRUE(THREAD_wait(&t, 0));
    EXPECT_EQ(gPinged.load(), 1);
    THREAD_close(&t);
    SIGNAL_destroy(&gPing);
}

MUTEX gMutex;
// Not atomic, so lost updates could show if the mutex failed to keep the threads apart.
int gCounter;
void CountsUnderTheLock() {
    for (int i = 0; i < 2000; ++i) {
        MUTEX_lock(&gMutex);
        MUTEX_lock(&gMutex);  // recursive for its owner
        ++gCounter;
        MUTEX_unlock(&gMutex);
        MUTEX_unlock(&gMutex);
    }
}

TEST(Mutex, GuardsACounterAcrossThreadsAndChecksItsSignature) {
    THREAD_init();
    EXPECT_EQ(MUTEX_create(&gMutex), 0);
    gCounter = 0;
    THREAD t[4] = {};
    for (auto& th : t) ASSERT_TRUE(THREAD_create(&th, CountsUnderTheLock, nullptr, 0, 0));
    for (auto& th : t) {
        THREAD_wait(&th, 0);
        THREAD_close(&th);
    }
    // 4 threads times 2000 rounds.
    EXPECT_EQ(gCounter, 8000);
    MUTEX_destroy(&gMutex);
    EXPECT_EQ(gMutex.signature, uint32_t(MUTEX_FREED));
    AssertTrap trap;
    MUTEX_lock(&gMutex);  // survives after the assert
    EXPECT_TRUE(trap.Saw("m->signature == MUTEX_ALLOCATED"));
}

}  // namespace threads_test
