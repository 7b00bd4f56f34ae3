/*
 * Exercises the timer and the sync tasks in virtual time: a test starts the timer, moves the clock
 * by hand and compares the ticks counted with the time that passed. The fixture sends printed
 * reports to gReports, so a test can check exact wording, and undoes the timer, the injected
 * failures and the hook afterwards. Timer and secondary tasks run off the main thread and count in
 * atomics, while sync tasks run inside SYNCTASK_update or a wait called by the test itself. Most
 * tests therefore need TIMER_init to succeed first.
 */
#include "pc/tarn/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/threads.h"
#include "port/win/clock.h"
#include "port/win/mmtimer.h"
#include "port/win/sync.h"

namespace timer_test {

// Filled by the print hook; tests clear it before a step whose exact output they compare.
std::vector<std::string> gReports;
void CaptureTimerReport(const char*, const char* text) { gReports.push_back(text); }

class Timer : public testing::Test {
protected:
    void SetUp() override {
        THREAD_init();
        gReports.clear();
        saved_ = SYS_printhook;
        SYS_printhook = CaptureTimerReport;
    }
    // SYNCTASK_clear is called only while the timer runs, so it has to come before TIMER_restore,
    // which sets TIMERhz to 0. Failures injected by a test are withdrawn here, or they would hit
    // the next one.
    void TearDown() override {
        if (TIMERhz) SYNCTASK_clear();
        TIMER_restore();
        MmTimer_FailCalls(0, 0, 0);
        SYS_printhook = saved_;
    }
    static void AdvanceMs(uint64_t ms) { Clock::AdvanceNs(ms * 1000000ull); }
    SYS_PRINTHOOK saved_;
};

// Atomic because the timer thread writes them while the test thread reads them.
std::atomic<int> gTaskRuns, gTaskOnMain;
void CountingTask() {
    ++gTaskRuns;
    if (THREAD_iscurrent(MAIN_THREAD)) ++gTaskOnMain;
}

TEST_F(Timer, RunsItsRateInVirtualTimeWithTasksOnTheTimerThread) {
    ASSERT_EQ(TIMER_init(120), 120);
    EXPECT_EQ(TIMER_gethz(), 120);
    gTaskRuns = 0;
    gTaskOnMain = 0;
    TIMER_addtask(CountingTask);
    int32_t start = TIMER_ticks();
    int resyncs = TIMER_resyncs();
    // Each pass compares with the first tick, not with the pass before, so drift would add up and
    // show: after 3 s the count must be 360, give or take 1.
    for (int s = 1; s <= 3; ++s) {
        AdvanceMs(1000);
        EXPECT_NEAR(TIMER_ticks() - start, 120 * s, 1);
    }
    EXPECT_EQ(gTaskRuns.load(), TIMER_ticks() - start);
    EXPECT_EQ(gTaskOnMain.load(), 0);
    TIMER_removetask(CountingTask);
    AdvanceMs(100);
    // The 100 ms after the removal hold 12 ticks at 120 a second, which are counted without a run
    // of the task.
    EXPECT_EQ(gTaskRuns.load(), TIMER_ticks() - start - 12);
    EXPECT_EQ(TIMER_resyncs(), resyncs);
}

TEST_F(Timer, RatesOutOfRange) {
    struct {
        int rate, result;
        const char* report;
    } cases[] = {
        {0, 100, nullptr},
        {20000, 100, "TIMER_init - BAD TIMER FREQUENCY SPECIFIED 20000\n"},
        {-3, 100, "TIMER_init - BAD TIMER FREQUENCY SPECIFIED -3\n"},
        {1000, 1000, nullptr},
        {1001, 0, "TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"},
        {10000, 0, "TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n"},
    };
    // 1000 and 1001 lie on either side of the highest supported rate. 10000 passes the range check
    // but not that limit, so it is refused with 0 and not replaced by 100.
    for (auto c : cases) {
        gReports.clear();
        EXPECT_EQ(TIMER_init(c.rate), c.result) << c.rate;
        EXPECT_EQ(TIMERhz, c.result) << c.rate;
        if (c.report)
            EXPECT_EQ(gReports, std::vector<std::string>{c.report}) << c.rate;
        else
            EXPECT_TRUE(gReports.empty()) << c.rate;
        if (c.result) {
            int32_t start = TIMER_ticks();
            AdvanceMs(1000);
            EXPECT_NEAR(TIMER_ticks() - start, c.result, 1) << c.rate;
        }
        // Stopping after each row lets the next TIMER_init start from a stopped timer.
        TIMER_restore();
        EXPECT_EQ(TIMERhz, 0);
    }
}

TEST_F(Timer, PlatformFailuresAreReportedAsRateZero) {
    struct {
        int caps, period, threads;
        const char* report;
    } cases[] = {
        {1, 0, 0, "TIMER_init - MULTIMEDIA TIMER NOT FOUND.\n"},
        {0, 1, 0, "TIMER_init - FAILED TO INITIALIZE MULTIMEDIA TIMER : 0x61.\n"},
        {0, 0, 1, "TIMER_init - FAILED TO CREATE TIMER THREAD.\n"},
    };
    for (auto c : cases) {
        gReports.clear();
        // A row sets all the failure values, zeros included, so nothing carries over from the row
        // before.
        MmTimer_FailCalls(c.caps, c.period, 0);
        Win_FailThreadStarts(c.threads);
        EXPECT_EQ(TIMER_init(120), 0);
        EXPECT_EQ(TIMERhz, 0);
        EXPECT_EQ(gReports, std::vector<std::string>{c.report});
        TIMER_restore();
    }
    // A re-arm that fails stops the timer.
    ASSERT_EQ(TIMER_init(120), 120);
    // The third value makes the re-arm fail. A tick at 120 a second takes about 8.3 ms, so 20 ms
    // is long enough to reach one.
    MmTimer_FailCalls(0, 0, 1);
    AdvanceMs(20);
    EXPECT_EQ(TIMERhz, 0);
    int32_t ticks = TIMER_ticks();
    AdvanceMs(100);
    EXPECT_EQ(TIMER_ticks(), ticks);
}

TEST_F(Timer, AStallRestartsTheScheduleInsteadOfCatchingUp) {
    ASSERT_EQ(TIMER_init(120), 120);
    AdvanceMs(100);
    int32_t before = TIMER_ticks();
    int resyncs = TIMER_resyncs();
    // Two seconds would owe 240 ticks at this rate. Being more than a second behind, the timer
    // must drop them and count one resync.
    Clock::StallNs(2000000000ull);
    AdvanceMs(1);
    EXPECT_LE(TIMER_ticks() - before, 2);
    EXPECT_EQ(TIMER_resyncs(), resyncs + 1);
    before = TIMER_ticks();
    AdvanceMs(1000);
    EXPECT_NEAR(TIMER_ticks() - before, 120, 1);
}

TEST_F(Timer, PauseStopsTicksAndTasks) {
    ASSERT_EQ(TIMER_init(120), 120);
    gTaskRuns = 0;
    TIMER_addtask(CountingTask);
    TIMER_pause();
    TIMER_pause();
    int32_t ticks = TIMER_ticks();
    AdvanceMs(500);
    // Two pauses need two resumes, so the 500 ms after this first one must still count nothing.
    TIMER_resume();
    AdvanceMs(500);
    EXPECT_EQ(TIMER_ticks(), ticks);
    EXPECT_EQ(gTaskRuns.load(), 0);
    TIMER_resume();
    TIMER_resume();  // not below zero: one more pause stops it again
    AdvanceMs(100);
    EXPECT_NEAR(TIMER_ticks() - ticks, 12, 1);
    TIMER_pause();
    ticks = TIMER_ticks();
    AdvanceMs(100);
    EXPECT_EQ(TIMER_ticks(), ticks);
    TIMER_resume();
    TIMER_removetask(CountingTask);
}

// Each N is a function of its own with its own address, which the task list sees as a different
// task.
template <int N>
void Numbered() {}
// The fold calls TIMER_addtask for 0, 1, 2 and so on, in that order.
template <int... I>
void AddTasks(std::integer_sequence<int, I...>) {
    (TIMER_addtask(Numbered<I>), ...);
}
template <int... I>
void RemoveTasks(std::integer_sequence<int, I...>) {
    (TIMER_removetask(Numbered<I>), ...);
}

TEST_F(Timer, NinthTimerTaskIsRefused) {
    ASSERT_EQ(TIMER_init(120), 120);
    AddTasks(std::make_integer_sequence<int, 8>{});
    TIMER_addtask(Numbered<0>);  // already there: takes no slot
    EXPECT_TRUE(gReports.empty());
    gTaskRuns = 0;
    TIMER_addtask(CountingTask);
    EXPECT_EQ(gReports, std::vector<std::string>{"TIMER_addtask - LIST FULL\n"});
    // A refused task must not run either, so time has to pass before its counter is checked.
    AdvanceMs(100);
    EXPECT_EQ(gTaskRuns.load(), 0);
    RemoveTasks(std::make_integer_sequence<int, 8>{});
}

TEST_F(Timer, WaitsAlarmAndElapsed) {
    ASSERT_EQ(TIMER_init(120), 120);
    TIMER_reset();
    EXPECT_EQ(TIMER_ticks(), 0);
    EXPECT_EQ(TIMER_wait(10), 0);
    EXPECT_EQ(TIMER_ticks(), 10);
    EXPECT_EQ(TIMER_elapsed(), 10);
    // Reading the elapsed ticks restarts their count, so a second call at the same tick gives 0.
    EXPECT_EQ(TIMER_elapsed(), 0);
    // Set at tick 10 for 5 ticks, the alarm is due at tick 15.
    TIMER_setalarm(5);
    EXPECT_FALSE(TIMER_alarm());
    TIMER_waitalarm();
    EXPECT_TRUE(TIMER_alarm());
    EXPECT_EQ(TIMER_ticks(), 15);
}

// ---- sync tasks --------------------------------------------------------------------------------
std::vector<std::pair<int32_t, int>> gRuns;  // (tick, late)
// Returns 0 so that it adds nothing to the result of SYNCTASK_update.
int Every(int, int late) {
    gRuns.push_back({TIMER_ticks(), late});
    return 0;
}

// Steps of 1 ms are shorter than a tick of about 8.3 ms, so the loop stops just after the count
// changes. It never ends unless the timer is running.
void NextTick() {
    int32_t t = TIMER_ticks();
    while (TIMER_ticks() == t) Clock::AdvanceNs(1000000ull);
}

TEST_F(Timer, SyncTaskPeriods) {
    ASSERT_EQ(TIMER_init(120), 120);
    SYNCTASK_clear();
    struct {
        int period, delay, updatesPerTick, ticks;
        size_t runs;
    } cases[] = {
        {-1, 0, 3, 4, 12},    // every update
        {0, 0, 3, 4, 4},      // once a tick
        {5, 100, 1, 120, 5},  // first after 100 ticks, then every 5: 100, 105, 110, 115, 120
    };
    for (auto c : cases) {
        gRuns.clear();
        SYNCTASK_add(Every, c.period, c.delay);
        for (int t = 0; t < c.ticks; ++t) {
            NextTick();
            // Several updates within one tick tell period -1 from period 0: 4 ticks of 3 updates
            // give 12 runs for the first and 4 for the second.
            for (int u = 0; u < c.updatesPerTick; ++u) SYNCTASK_update(0);
        }
        EXPECT_EQ(gRuns.size(), c.runs) << c.period;
        SYNCTASK_remove(Every);
    }
    gRuns.clear();
    SYNCTASK_add(Every, 5, 2);
    // The task is due after 2 ticks, but the first update comes after 5, hence one run that is 3
    // late.
    for (int t = 0; t < 5; ++t) NextTick();  // nobody updates meanwhile
    SYNCTASK_update(0);
    ASSERT_EQ(gRuns.size(), 1u);
    EXPECT_EQ(gRuns[0].second, 3);  // ran 3 ticks after it was due
    SYNCTASK_remove(Every);
}

int gDepth, gMaxDepth, gNestedRuns;
// TIMER_wait runs the sync tasks while it waits, so this task would be entered again from within
// itself if nothing prevented it. gMaxDepth records the deepest nesting reached.
int WaitsInside(int, int) {
    ++gNestedRuns;
    gMaxDepth = std::max(gMaxDepth, ++gDepth);
    TIMER_wait(3);
    --gDepth;
    return 0;
}

TEST_F(Timer, SyncTaskWaitingInsideItselfIsNotReentered) {
    ASSERT_EQ(TIMER_init(120), 120);
    SYNCTASK_clear();
    gDepth = gMaxDepth = gNestedRuns = 0;
    // With period 0 the task would be due again on each of the 3 ticks it waits, yet it must run
    // once.
    SYNCTASK_add(WaitsInside, 0, 0);
    SYNCTASK_update(0);
    EXPECT_EQ(gNestedRuns, 1);
    EXPECT_EQ(gMaxDepth, 1);
    SYNCTASK_remove(WaitsInside);
}

template <int N>
int NumberedSync(int, int) {
    return 0;
}
template <int... I>
void AddSync(std::integer_sequence<int, I...>) {
    (SYNCTASK_add(NumberedSync<I>, 0, 0), ...);
}

int ReturnsFour(int, int) { return 4; }
// The 8 exposes a wrong argument: SYNCTASK_update(0) must pass 0 on to the task.
int ReturnsOne(int arg, int) { return arg == 0 ? 1 : 8; }

TEST_F(Timer, SyncTableFullAndResults) {
    ASSERT_EQ(TIMER_init(120), 120);
    SYNCTASK_clear();
    // Sixteen distinct tasks fill the table, so the next new one is refused while a known one can
    // still be changed.
    AddSync(std::make_integer_sequence<int, 16>{});
    SYNCTASK_add(NumberedSync<3>, 5, 0);  // re-adding rewrites its entry
    EXPECT_TRUE(gReports.empty());
    SYNCTASK_add(ReturnsFour, 0, 0);
    EXPECT_EQ(gReports, std::vector<std::string>{"SYNCTASK_add - LIST FULL\n"});
    EXPECT_EQ(SYNCTASK_update(0), 0);
    SYNCTASK_clear();
    SYNCTASK_add(ReturnsFour, 0, 0);
    SYNCTASK_add(ReturnsOne, 0, 0);
    // The results 4 and 1 combine to 5.
    EXPECT_EQ(SYNCTASK_update(0), 5);
    SYNCTASK_clear();
    SYNCTASK_add(ReturnsOne, 0, 10);
    int32_t start = TIMER_ticks();
    // A nonzero result ends the run early: the task is due at tick 10, so the remaining 10 ticks
    // are not waited for.
    EXPECT_EQ(SYNCTASK_runfor(20), 1);
    EXPECT_EQ(TIMER_ticks() - start, 10);
    SYNCTASK_clear();
    start = TIMER_ticks();
    EXPECT_EQ(SYNCTASK_runfor(20), 0);
    EXPECT_EQ(TIMER_ticks() - start, 20);
}

// Starts at -1 so that an update returning 0 can be told from one that never ran.
std::atomic<int> gOffMainResult{-1};
void UpdatesOffMain() { gOffMainResult = SYNCTASK_update(0); }

TEST_F(Timer, SyncUpdateOffTheMainThreadAssertsAndRunsNothing) {
    ASSERT_EQ(TIMER_init(120), 120);
    SYNCTASK_clear();
    // Period -1 makes the task due at every update, so a result of 0 shows that it was not run.
    SYNCTASK_add(ReturnsFour, -1, 0);
    std::vector<std::string> boxes;
    // Answering IDIGNORE lets the thread go on past the assertion. The hook refers to boxes, so it
    // is taken out before that vector goes away.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        boxes.push_back(b.text);
        return IDIGNORE;
    });
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, UpdatesOffMain, nullptr, 0, 0));
    THREAD_wait(&t, 0);
    THREAD_close(&t);
    Win_SetMessageBoxHook(nullptr);
    EXPECT_EQ(gOffMainResult.load(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("THREAD_iscurrent(MAIN_THREAD) == true"), std::string::npos);
}

std::atomic<int> gSecondaryRuns, gSecondaryOnMain;
void SecondaryTask() {
    ++gSecondaryRuns;
    if (THREAD_iscurrent(MAIN_THREAD)) ++gSecondaryOnMain;
}

TEST_F(Timer, SecondaryTimerRunsWithTheTimerAndStopsWhenEmpty) {
    ASSERT_EQ(TIMER_init(120), 120);
    gSecondaryRuns = 0;
    TIMER_addsecondary(SecondaryTask);
    AdvanceMs(100);
    // The secondary task keeps the timer's rate: 100 ms at 120 a second is 12 runs, give or take
    // 1.
    EXPECT_NEAR(gSecondaryRuns.load(), 12, 1);
    EXPECT_EQ(gSecondaryOnMain.load(), 0);
    TIMER_removesecondary(SecondaryTask);  // the last one: the thread goes
    int runs = gSecondaryRuns.load();
    AdvanceMs(100);
    EXPECT_EQ(gSecondaryRuns.load(), runs);
}

}  // namespace timer_test
