#include "port/win/clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/win/datetime.h"
#include "port/win/mmtimer.h"
#include "port/win/sync.h"

namespace clock_test {

constexpr uint64_t kMs = 1000000ull;

// A registered thread running f.
HANDLE Start(std::function<void()> f) {
    auto* p = new std::function<void()>(std::move(f));
    return reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0,
        [](void* a) -> unsigned {
            auto* fn = static_cast<std::function<void()>*>(a);
            (*fn)();
            delete fn;
            return 0;
        },
        p, 0, nullptr));
}

void Join(HANDLE h) {
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);
}

// Real work of about ms milliseconds, with no wait in it.
void Work(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
    }
}

TEST(Clock, EveryThreadWakesAtItsOwnDeadlineAndTheEarliestFirst) {
    const std::vector<std::vector<uint32_t>> cases = {{5, 9}, {9, 5}, {5, 5, 9}, {3, 3}};
    for (const auto& sleeps : cases) {
        std::vector<uint64_t> woke(sleeps.size(), 0);
        std::vector<HANDLE> threads;
        const uint64_t t0 = Clock::NowNs();
        for (size_t i = 0; i < sleeps.size(); ++i)
            threads.push_back(Start([&, i] {
                Sleep(sleeps[i]);
                woke[i] = Clock::NowNs() - t0;
            }));
        for (HANDLE h : threads) Join(h);
        for (size_t i = 0; i < sleeps.size(); ++i) EXPECT_EQ(woke[i], sleeps[i] * kMs) << "thread " << i;
    }

    // The clock stops at the earlier deadline and wakes only its thread.
    std::atomic<bool> lateWoke{false};
    const uint64_t t0 = Clock::NowNs();
    HANDLE early = Start([] { Sleep(5); });
    HANDLE late = Start([&] {
        Sleep(9);
        lateWoke = true;
    });
    Join(early);
    EXPECT_EQ(Clock::NowNs() - t0, 5 * kMs);
    EXPECT_FALSE(lateWoke.load());
    Join(late);
    EXPECT_EQ(Clock::NowNs() - t0, 9 * kMs);
}

TEST(Clock, ARunningThreadHoldsTheClock) {
    // The main thread waits for a request with 1 ms sleeps while a worker takes 50 ms of real
    // time on it: the clock moves once, when the worker waits again.
    HANDLE request = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> done{0};
    std::atomic<bool> quit{false};
    HANDLE worker = Start([&] {
        for (;;) {
            WaitForSingleObject(request, INFINITE);
            if (quit) return;
            Work(50);
            ++done;
        }
    });
    for (int rep = 1; rep <= 3; ++rep) {
        DWORD before = timeGetTime();
        SetEvent(request);
        while (done.load() < rep) Sleep(1);
        EXPECT_EQ(timeGetTime() - before, 1u) << "repetition " << rep;
    }
    quit = true;
    SetEvent(request);
    Join(worker);
    CloseHandle(request);
}

TEST(Clock, ASignalEndsATimedWaitWithNoTimePassed) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const struct {
        bool signal;
        DWORD result;
        uint64_t elapsed;
    } cases[] = {{true, WAIT_OBJECT_0, 0}, {false, WAIT_TIMEOUT, 10 * kMs}};
    for (const auto& c : cases) {
        DWORD result = 0;
        uint64_t elapsed = 0;
        HANDLE waiter = Start([&] {
            uint64_t t0 = Clock::NowNs();
            result = WaitForSingleObject(e, 10);
            elapsed = Clock::NowNs() - t0;
        });
        if (c.signal) SetEvent(e);
        Join(waiter);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(elapsed, c.elapsed);
    }
    CloseHandle(e);
}

TEST(Clock, ThreadsDueAtOneTickTakeTurnsFollowerFirstThenInTheOrderTheyWereMade) {
    // Each records twice around real work; sharing the processor would interleave the records.
    std::vector<int> order;
    auto turn = [&](int who) {
        order.push_back(who);
        Work(20);
        order.push_back(who);
    };
    HANDLE a = Start([&] {
        Sleep(5);
        turn(1);
    });
    HANDLE b = Start([&] {
        Sleep(5);
        turn(2);
    });
    HANDLE follower = Start([&] {
        Clock::Follow();
        Sleep(5);
        turn(3);
    });
    Join(a);
    Join(b);
    Join(follower);
    EXPECT_EQ(order, (std::vector<int>{3, 3, 1, 1, 2, 2}));
}

TEST(Clock, TurnsKeepTheirThreadsToOneProcessorAndAWorkerTakesThemAllBack) {
    // A thread takes its turns on the processor they were handed over from, and so does the main
    // thread; a thread the kept main thread starts inherits its one processor, and a worker that
    // takes no turns asks for all the process's back.
    cpu_set_t all;
    std::thread([&] {
        Clock::TakeAllProcessors();
        ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    }).join();
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor";
    // The thread's first turn may come before it has run far enough to be known to the system,
    // and then nothing can be kept: its second turn, handed over by the main thread at 10 ms once
    // it has run, is the one looked at.
    int kept = 0;
    HANDLE t = Start([&] {
        Sleep(10);
        cpu_set_t mine;
        if (sched_getaffinity(0, sizeof mine, &mine) == 0) kept = CPU_COUNT(&mine);
        Sleep(10);
    });
    Sleep(15);  // handed back at 10 ms by the thread's wait
    cpu_set_t main;
    ASSERT_EQ(sched_getaffinity(0, sizeof main, &main), 0);
    EXPECT_EQ(CPU_COUNT(&main), 1);
    cpu_set_t inherited, worker;
    std::thread([&] {
        sched_getaffinity(0, sizeof inherited, &inherited);
        Clock::TakeAllProcessors();
        sched_getaffinity(0, sizeof worker, &worker);
    }).join();
    EXPECT_TRUE(CPU_EQUAL(&inherited, &main));
    EXPECT_TRUE(CPU_EQUAL(&worker, &all));
    Join(t);
    EXPECT_EQ(kept, 1);
}

TEST(Clock, ANewThreadCountsFromItsStartAndAPollLetsItGoFirst) {
    // The main thread polls at once: the new thread, in line since it was made, runs its work to
    // the end before the poll looks again, and no time passes.
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const uint64_t t0 = Clock::NowNs();
    uint64_t setAt = 1;
    HANDLE setter = Start([&] {
        Work(20);
        setAt = Clock::NowNs();
        SetEvent(e);
    });
    int polls = 0;
    while (WaitForSingleObject(e, 0) == WAIT_TIMEOUT) ++polls;
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(setAt, t0);
    EXPECT_EQ(Clock::NowNs(), t0);
    Join(setter);
    CloseHandle(e);
}

TEST(Clock, YieldsAndSpinsNeverMoveTheClock) {
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const std::vector<std::function<void()>> passes = {
        [] { Sleep(0); }, [] { SleepEx(0, TRUE); }, [] { Clock::Spin(); }, [&] { WaitForSingleObject(e, 0); }};
    HANDLE sleeper = Start([] { Sleep(1); });  // a deadline is there to move to
    for (size_t i = 0; i < passes.size(); ++i) {
        uint64_t t0 = Clock::NowNs();
        for (int n = 0; n < 200; ++n) passes[i]();
        EXPECT_EQ(Clock::NowNs(), t0) << "pass " << i;
    }
    Join(sleeper);
    CloseHandle(e);
}

void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    reinterpret_cast<std::vector<DWORD>*>(user)->push_back(timeGetTime());
}

TEST(Clock, TimerWorkDueAtADeadlineRunsBeforeTheThreadsDueThere) {
    std::vector<DWORD> ticks;
    DWORD t0 = timeGetTime();
    UINT id = timeSetEvent(4, 1, Tick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
    std::vector<size_t> seen;
    HANDLE other = Start([&] {
        Sleep(4);
        seen.push_back(ticks.size());
    });
    Join(other);
    Sleep(4);
    seen.push_back(ticks.size());
    timeKillEvent(id);
    EXPECT_EQ(seen, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(ticks, (std::vector<DWORD>{t0 + 4, t0 + 8}));
}

TEST(Clock, ThreadEndIsAnObjectAndEndedThreadsNoLongerCount) {
    // A thread that ends while the main thread sleeps does not keep the clock from moving.
    HANDLE brief = Start([] {});
    uint64_t t0 = Clock::NowNs();
    Sleep(3);
    EXPECT_EQ(Clock::NowNs() - t0, 3 * kMs);
    Join(brief);
    EXPECT_EQ(Clock::NowNs() - t0, 3 * kMs);
}

std::mutex gReportLock;
std::vector<std::string> gReports;
void Catch(const char* text) {
    std::lock_guard<std::mutex> l(gReportLock);
    gReports.push_back(text);
}
size_t ReportCount() {
    std::lock_guard<std::mutex> l(gReportLock);
    return gReports.size();
}

TEST(Clock, DeadlockAndHeldClockAreReportedOnce) {
    gReports.clear();
    Clock::SetReports(30, Catch);
    // Every registered thread waits on an object nobody sets; only a thread the port did not
    // start can end it, once the report is out.
    HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE stuck = Start([&] { WaitForSingleObject(never, INFINITE); });
    std::thread rescuer([&] {
        while (ReportCount() == 0) std::this_thread::yield();
        Work(100);  // room for a second report, which must not come
        SetEvent(never);
    });
    EXPECT_EQ(WaitForSingleObject(never, INFINITE), WAIT_OBJECT_0);
    rescuer.join();
    Join(stuck);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(gReports[0].find("deadlock"), std::string::npos) << gReports[0];
    EXPECT_NE(gReports[0].find("main on event"), std::string::npos) << gReports[0];
    EXPECT_NE(gReports[0].find(" on event"), gReports[0].rfind(" on event")) << "both threads: " << gReports[0];

    // A thread that never waits holds the clock: named once.
    gReports.clear();
    HANDLE busy = Start([&] {
        while (ReportCount() == 0) std::this_thread::yield();
        Work(100);
    });
    Sleep(1);
    Join(busy);
    Clock::SetReports(3000, nullptr);
    ASSERT_EQ(gReports.size(), 1u);
    EXPECT_NE(gReports[0].find("held by thread 0x"), std::string::npos) << gReports[0];
    CloseHandle(never);
}

TEST(Clock, AFollowerStopsTheClockOnTheWayButNeverDrivesIt) {
    const uint64_t t0 = Clock::NowNs();
    std::vector<uint64_t> woke;
    std::atomic<bool> stop{false};
    HANDLE follower = Start([&] {
        Clock::Follow();
        while (!stop.load()) {
            Sleep(10);
            woke.push_back(Clock::NowNs() - t0);
        }
    });
    Clock::AdvanceNs(30 * kMs);
    // The follower ran at 10, 20 and 30, the last before the main thread woke there.
    EXPECT_EQ(woke, (std::vector<uint64_t>{10 * kMs, 20 * kMs, 30 * kMs}));
    stop = true;
    Clock::AdvanceNs(10 * kMs);
    Join(follower);
    EXPECT_EQ(Clock::NowNs() - t0, 40 * kMs);
}

// The pace file as another process sees it: a slot a process, its pid and its clock in ms.
struct PaceSlot {
    std::atomic<int32_t> pid;
    std::atomic<uint32_t> ms;
};

TEST(Clock, AClockKeepsPaceWithTheSlowestOtherProcessStillRunning) {
    char path[] = "/tmp/tz2-pace-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 16 * sizeof(PaceSlot)), 0);
    auto* slots = static_cast<PaceSlot*>(mmap(nullptr, 16 * sizeof(PaceSlot), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    ASSERT_NE(slots, MAP_FAILED);
    // A process that has ended holds nobody, and loses its slot.
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    slots[1].pid = int32_t(gone);
    slots[1].ms = 0;
    Clock::KeepPace(path);
    ASSERT_EQ(slots[0].pid.load(), int32_t(getpid()));
    uint64_t t0 = Clock::NowNs();
    Clock::AdvanceNs(100 * kMs);
    EXPECT_EQ(Clock::NowNs() - t0, 100 * kMs);
    EXPECT_EQ(slots[1].pid.load(), 0);
    // One that takes up the pace late starts where the others are.
    Clock::KeepPace(nullptr);
    slots[1].ms = uint32_t(Clock::NowNs() / kMs) + 5000;
    slots[1].pid = int32_t(getppid());
    Clock::KeepPace(path);
    EXPECT_EQ(Clock::NowNs() / kMs, slots[1].ms.load());

    // A slower one still running (the parent) moves its clock 1 ms at a time: this one never
    // runs more than its step of 20 ms ahead, and still wakes at its own deadline.
    t0 = Clock::NowNs();
    const uint32_t start = uint32_t(t0 / kMs);
    slots[1].ms = start;
    slots[1].pid = int32_t(getppid());
    std::atomic<int32_t> lead{0};
    std::thread peer([&] {
        for (uint32_t ms = start; ms <= start + 200; ++ms) {
            slots[1].ms = ms;
            for (int i = 0; i < 20; ++i) sched_yield();
            lead = std::max(lead.load(), int32_t(slots[0].ms.load() - ms));
        }
    });
    Clock::AdvanceNs(200 * kMs);
    EXPECT_EQ(Clock::NowNs() - t0, 200 * kMs);
    peer.join();
    EXPECT_GT(lead.load(), 0);
    EXPECT_LE(lead.load(), 20);
    Clock::KeepPace(nullptr);
    EXPECT_EQ(slots[0].pid.load(), 0) << "the slot is left";
    munmap(slots, 16 * sizeof(PaceSlot));
    unlink(path);
}

TEST(Clock, DateStartsAtAFixedMomentAndMovesWithTheClock) {
    struct tm start {};
    start.tm_year = 2003 - 1900;
    start.tm_mday = 1;
    start.tm_hour = 12;
    Sleep(1500);
    SYSTEMTIME st;
    GetLocalTime(&st);
    struct tm now {};
    now.tm_year = st.wYear - 1900;
    now.tm_mon = st.wMonth - 1;
    now.tm_mday = st.wDay;
    now.tm_hour = st.wHour;
    now.tm_min = st.wMinute;
    now.tm_sec = st.wSecond;
    uint64_t ms = uint64_t(timegm(&now) - timegm(&start)) * 1000 + st.wMilliseconds;
    EXPECT_EQ(ms, Clock::NowNs() / kMs);
}

}  // namespace clock_test
