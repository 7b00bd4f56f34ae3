/*
 * Checks events, threads, critical sections and the multimedia timer through their Windows-shaped
 * calls. Helper routines run on the started threads or as timer callbacks and pass their results
 * back through an event, an exit code, an atomic or a vector, which the test body reads after a
 * wait or a sleep. The timing tests compare for equality, so they need the virtual clock, where
 * running the code itself takes no time.
 */
#include "port/win/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "port/win/clock.h"
#include "port/win/mmtimer.h"

namespace sync_test {

// The two sets collapse into one remembered signal: the first wait consumes it and the second
// finds nothing. A limit of 0 makes each wait a plain poll.
TEST(Event, AutoResetRemembersOneSetAndReleasesOneWaiter) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    SetEvent(e);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    CloseHandle(e);

    HANDLE m = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SetEvent(m);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // manual: stays set
    ResetEvent(m);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_TIMEOUT);
    CloseHandle(m);
    // The second close must be refused and leave its reason in the last error, which is read
    // straight after it.
    EXPECT_FALSE(CloseHandle(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Event, LimitedWaitWithNothingElseToDoEndsAtItsLimit) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    uint64_t before = Clock::NowNs();
    EXPECT_EQ(WaitForSingleObject(e, 25), WAIT_TIMEOUT);
    // 25 ms is 25 * 1,000,000 ns. Virtual time stops exactly at the deadline, so there is no
    // tolerance.
    EXPECT_EQ(Clock::NowNs() - before, 25000000ull);
    CloseHandle(e);
}

// The 7 differs from both 0, the value the caller's variable starts with, and STILL_ACTIVE, so
// reading it back proves the code came from here.
unsigned SetsAndEnds(void* p) {
    SetEvent(static_cast<HANDLE>(p));
    return 7;
}

// No return statement is needed because ExitThread never returns; its 42 must arrive as the
// thread's exit code.
unsigned EndsEarly(void*) { ExitThread(42); }

TEST(Thread, SuspendedStartExitCodesAndPriority) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    unsigned id = 0;
    // Starting suspended keeps the checks below free of a race: the routine cannot set the event
    // or end before ResumeThread.
    HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, SetsAndEnds, e, CREATE_SUSPENDED, &id));
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // still suspended
    EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
    // 7 is none of the listed priorities. The refused call must leave the earlier value recorded,
    // which the next line reads back.
    EXPECT_FALSE(SetThreadPriority(t, 7));
    EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // The routine sets the event before it returns, so once the thread has ended a poll is enough.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(t);

    t = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, EndsEarly, nullptr, 0, nullptr));
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    CloseHandle(t);
    CloseHandle(e);

    // The count of 1 is used up by the next start, which must return 0 rather than a handle.
    Win_FailThreadStarts(1);
    EXPECT_EQ(_beginthreadex(nullptr, 0, SetsAndEnds, nullptr, 0, nullptr), 0u);
}

TEST(Thread, PseudoHandleDuplicatesToTheCallingThread) {
    HANDLE self = nullptr;
    // The pseudo handle means whichever thread uses it; the duplicate is a separate handle bound
    // to this thread. Priorities set through one must therefore show through the other.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    EXPECT_NE(self, GetCurrentThread());
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_ABOVE_NORMAL);
    SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(WaitForSingleObject(self, 0), WAIT_TIMEOUT);  // a thread never ends while it waits for itself
    CloseHandle(self);
}

TEST(CriticalSection, RecursiveAndACopyIsTheSameLock) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EnterCriticalSection(&cs);
    // Copied while the lock is held twice. The copy carries the same impl pointer, so it must be
    // seen as held too.
    CRITICAL_SECTION copy = cs;
    std::atomic<int> got{-1};
    // The try needs another thread, since the owner would simply enter again. The thread uses copy
    // and got on this stack, so the wait below must finish before they go away.
    HANDLE t = reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* p) -> unsigned {
            auto* args = static_cast<std::pair<CRITICAL_SECTION*, std::atomic<int>*>*>(p);
            args->second->store(TryEnterCriticalSection(args->first));
            return 0;
        },
        new std::pair<CRITICAL_SECTION*, std::atomic<int>*>(&copy, &got), 0, nullptr));
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    EXPECT_EQ(got.load(), FALSE);
    // One leave for each enter; the lock is free only after the second.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&copy));
    LeaveCriticalSection(&copy);
    DeleteCriticalSection(&cs);
}

// ---- multimedia timer under virtual time ----------------------------------------------------------
struct Fired {
    std::vector<DWORD> at;
};

// The user value carries the address of a Fired, and the time noted is the clock's reading while
// the callback runs.
void Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<Fired*>(user)->at.push_back(timeGetTime());
}

TEST(MmTimer, EventsRunAtTheirDeadlinesAsTheMainThreadMovesTime) {
    TIMECAPS caps;
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    Fired once, every;
    DWORD t0 = timeGetTime();
    UINT a = timeSetEvent(5, 1, Record, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
    UINT b = timeSetEvent(3, 1, Record, reinterpret_cast<DWORD_PTR>(&every), TIME_PERIODIC);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    Sleep(10);  // one move of 10 ms stops at every deadline on the way
    EXPECT_EQ(once.at, (std::vector<DWORD>{t0 + 5}));
    // The periods end at 3, 6 and 9 ms; the next, at 12, lies beyond the 10 ms slept.
    EXPECT_EQ(every.at, (std::vector<DWORD>{t0 + 3, t0 + 6, t0 + 9}));
    EXPECT_EQ(timeKillEvent(b), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(a), MMSYSERR_INVALPARAM);  // a one-shot is gone once it ran
    Sleep(10);
    // Had the kill not worked, this sleep would have added the runs at 12, 15 and 18 ms.
    EXPECT_EQ(every.at.size(), 3u);

    // A stall runs the due work once, late.
    Fired late;
    timeSetEvent(2, 1, Record, reinterpret_cast<DWORD_PTR>(&late), TIME_ONESHOT);
    DWORD t1 = timeGetTime();
    Clock::StallNs(50000000ull);
    // The stall jumps 50 ms in one step, past the deadline at t1 + 2, so the callback reads t1 +
    // 50.
    EXPECT_EQ(late.at, (std::vector<DWORD>{t1 + 50}));
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
}

}  // namespace sync_test
