// Turns one-shot multimedia timer expiries into ticks and periodic tasks. mmtimer_callback works
// out the next due time, arms the next expiry and sets gWake; TimerThread then counts the tick and
// runs the tasks. A second thread, started on demand, runs secondary tasks from the same expiries
// through gSecSignal. TIMER_init starts the timer and tries again when no tick arrives;
// TIMER_restore stops the expiries and waits for the timer thread. Tick counts therefore advance
// only while the timer runs and is not paused.
#define TARN_ASSERT_FILE "pc\\timer"
#include "pc/tarn/timer.h"

#include <atomic>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/mutex2.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/signals.h"
#include "pc/tarn/threads.h"
#include "port/win/clock.h"
#include "port/win/mmtimer.h"
#include "port/win/sync.h"

int TIMERhz;

namespace {

std::atomic<int32_t> gTicks;
std::atomic<int32_t> gSyncTicks;
// At 120 Hz this is 0x85555, 8 ms and a third; the whole part moves gDue and the rest stays in
// gAccumulator.
uint32_t gStep;         // milliseconds per tick, 16.16
uint32_t gDue;          // system milliseconds of the next expiry
uint32_t gAccumulator;  // fraction of a millisecond carried over
std::atomic<int> gPause;
std::atomic<int> gResyncs;
// Holds the rate while the timer runs and 0 to stop it; both the callback and the timer thread
// test it.
std::atomic<int> gRunning;
std::atomic<UINT> gEventId;
bool gPeriodHeld;
bool gFirstInit = true;

THREAD gThread;
SIGNAL gWake;
std::atomic<int> gAlive;

std::atomic<TIMER_TASK> gTasks[TIMER_MAX_TASKS];

int32_t gElapsedMark;
int32_t gAlarm;

// Secondary timer.
TIMER_TASK gSecondary[TIMER_MAX_SECONDARY];
MUTEX gSecMutex;
SIGNAL gSecSignal;
THREAD gSecThread;
std::atomic<int> gSecQuit, gSecStarted, gSecAlive;

void SetHz(int hz) { __atomic_store_n(&TIMERhz, hz, __ATOMIC_SEQ_CST); }

void mmtimer_callback(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    // Carrying the fraction keeps the rate true over time: at 120 Hz the first steps are 8, 8, 8
    // and 9 ms, where 8 alone would run at 125 Hz.
    gAccumulator += gStep;
    gDue += gAccumulator >> 16;
    gAccumulator &= 0xFFFF;
    if (gRunning.load()) {
        // Measured from the planned time, not from now, so a late expiry is made up by shorter
        // delays after it. The difference is taken unsigned and read as signed, which keeps it
        // right when the millisecond clock wraps.
        int32_t delay = int32_t(gDue - timeGetTime() - 1);
        if (delay < 1) {
            if (delay < -1000) {  // more than a second behind: start again from now
                gDue = timeGetTime() + 1;
                ++gResyncs;
            }
            delay = 1;
        }
        UINT id = timeSetEvent(UINT(delay), 1, mmtimer_callback, 0, TIME_ONESHOT);
        gEventId.store(id);
        if (!id) {
            PRINT_alert("mmtimer_callback - timeSetEvent failed, shutting down timer\n");
            SetHz(0);
            gRunning.store(0);
            if (gPeriodHeld) timeEndPeriod(1);
            gPeriodHeld = false;
        }
    }
    // A pause holds back ticks and primary tasks; secondary tasks go on.
    if (gAlive.load() && gPause.load() == 0) SIGNAL_set(&gWake);
    if (gSecAlive.load()) SIGNAL_set(&gSecSignal);
}

void TimerThread(void) {
    SIGNAL_create(&gWake);
    gAlive.store(1);
    SIGNAL_wait(&gWake);
    // Tested after each wake, so setting gWake with gRunning at 0 ends the thread. Expiries that
    // arrive while the tasks run merge into one wake, as the event remembers one set.
    while (gRunning.load()) {
        ++gTicks;
        ++gSyncTicks;
        for (auto& slot : gTasks) {
            TIMER_TASK task = slot.load();
            if (task) task();
        }
        SIGNAL_wait(&gWake);
    }
    gAlive.store(0);  // before the signal goes, so no expiry sets a dead signal
    SIGNAL_destroy(&gWake);
    SetHz(0);
}

void SecondaryThread(void) {
    gSecAlive.store(1);
    for (;;) {
        SIGNAL_wait(&gSecSignal);
        if (gSecQuit.load()) break;
        // Held while the tasks run, so other threads cannot change the list under them.
        MUTEX_lock(&gSecMutex);
        for (TIMER_TASK task : gSecondary) {
            // The list has no gaps, since TIMER_removesecondary closes them, so the first empty
            // slot ends it.
            if (!task) break;
            task();
        }
        MUTEX_unlock(&gSecMutex);
    }
    gSecAlive.store(0);
}

void SecondaryShutdown(void) {
    if (!gSecStarted.load()) return;
    // The quit flag comes before the signal, or the thread could wake, miss it and wait again. The
    // wait below has no limit, so this must not run on the secondary thread itself.
    gSecQuit.store(1);
    SIGNAL_set(&gSecSignal);
    THREAD_wait(&gSecThread, 0);
    THREAD_destroy(&gSecThread);
    SIGNAL_destroy(&gSecSignal);
    MUTEX_destroy(&gSecMutex);
    gSecStarted.store(0);
    SYS_removeexitfunc(SecondaryShutdown);
}

}  // namespace

int TIMER_init(int rate) {
    if (gFirstInit) {
        for (auto& t : gTasks) t.store(nullptr);
        gFirstInit = false;
    }
    for (int attempt = 5;; --attempt) {
        TIMER_restore();
        if (rate == 0) {
            rate = 100;
        } else if (rate < 1 || rate > 10000) {
            SYS_printf("TIMER_init - BAD TIMER FREQUENCY SPECIFIED %d\n", rate);
            rate = 100;
        }
        gStep = 0x3E80000u / uint32_t(rate);
        gAccumulator = 0;
        gTicks.store(0);

        TIMECAPS caps;
        if (timeGetDevCaps(&caps, sizeof(caps)) != TIMERR_NOERROR) {
            SYS_printf("TIMER_init - MULTIMEDIA TIMER NOT FOUND.\n");
            return 0;
        }
        // Less than a millisecond per tick: 1000 Hz gives 0x10000 and passes, 1001 Hz is refused
        // here though the range test lets it through.
        if (gStep < 0x10000) {
            SYS_printf("TIMER_init - MULTIMEDIA TIMER CANNOT SUPPORT THIS FREQUENCY.\n");
            return 0;
        }
        std::memset(&gThread, 0, sizeof(gThread));
        gRunning.store(rate);  // the thread must see it running when it first wakes
        if (!THREAD_create(&gThread, TimerThread, nullptr, 0, 2)) {
            gRunning.store(0);
            SYS_printf("TIMER_init - FAILED TO CREATE TIMER THREAD.\n");
            return 0;
        }
        // The thread is up before the first expiry, so no tick is lost to the start.
        while (!gAlive.load() && !THREAD_isfinished(&gThread)) SleepEx(0, TRUE);
        UINT err = timeBeginPeriod(1);
        if (err != TIMERR_NOERROR) {
            SetHz(0);
            gRunning.store(0);
            if (gAlive.load()) SIGNAL_set(&gWake);
            SYS_printf("TIMER_init - FAILED TO INITIALIZE MULTIMEDIA TIMER : 0x%x.\n", err);
            return 0;
        }
        gPeriodHeld = true;
        SYS_addexitfunc(TIMER_restore);
        SetHz(rate);
        if (!gEventId.load()) {
            // The first call arms the timer by hand under a pause, so it does not count as a tick.
            int pause = gPause.exchange(1);
            gDue = timeGetTime();
            mmtimer_callback(0, 0, 0, 0, 0);
            gPause.store(pause);
        }
        // A trial run: waits for the first tick up to 5 * rate milliseconds, 600 at 120 Hz, and
        // otherwise starts over, with five attempts in all.
        DWORD start = timeGetTime();
        while (gTicks.load() == 0 && timeGetTime() - start < DWORD(5 * rate)) Sleep(1);
        if (gTicks.load() == 0) {
            PRINT_alert("TIMER_init - Timer not running correctly\n");
            TIMER_restore();
        }
        if (TIMERhz != 0) return TIMERhz;
        PRINT_alert("TIMER_init - Failed to initialize multimedia timer : %d\n", attempt);
        if (attempt <= 1) {
            SYS_printf("TIMER_init - FAILED TO INITIALIZE WINDOWS MULTIMEDIA TIMER, TRY RE-RUNNING.\n");
            return 0;
        }
    }
}

// Must not be called by a primary task: it would wait at least ten seconds for its own thread.
void TIMER_restore(void) {
    SetHz(0);
    // Cleared before the event is killed and the thread woken, so the callback stops arming and
    // the thread leaves its loop.
    gRunning.store(0);
    if (UINT id = gEventId.load()) timeKillEvent(id);
    if (gPeriodHeld) timeEndPeriod(1);
    gPeriodHeld = false;
    if (gAlive.load()) SIGNAL_set(&gWake);
    // Waits for the thread to end, so that it cannot clear a rate set after this.
    for (int i = 0; gAlive.load() && i < 10000; ++i) Sleep(1);
    if (gThread.signature == THREAD_ALLOCATED) {
        if (gAlive.load())
            PRINT_alert("TIMER_restore - timer thread did not end\n");
        else
            THREAD_close(&gThread);
    }
    if (UINT id = gEventId.load()) timeKillEvent(id);  // re-armed by an expiry that was running
    gAccumulator = 0;
    gPause.store(0);
    gEventId.store(0);
}

int32_t TIMER_ticks(void) { return gTicks.load(); }
int TIMER_gethz(void) { return TIMERhz; }
int32_t TIMER_syncticks(void) { return gSyncTicks.load(); }
int TIMER_resyncs(void) { return gResyncs.load(); }

void TIMER_pause(void) { ++gPause; }

void TIMER_resume(void) {
    // A resume does not take the count below zero, so a surplus one does nothing; after two pauses
    // two resumes are needed.
    int p = gPause.load();
    while (p > 0 && !gPause.compare_exchange_weak(p, p - 1)) {
    }
}

void TIMER_addtask(TIMER_TASK task) {
    for (auto& slot : gTasks)
        if (slot.load() == task) return;
    for (auto& slot : gTasks) {
        TIMER_TASK empty = nullptr;
        if (slot.compare_exchange_strong(empty, task)) return;
    }
    SYS_printf("TIMER_addtask - LIST FULL\n");
}

void TIMER_removetask(TIMER_TASK task) {
    for (auto& slot : gTasks) {
        TIMER_TASK t = task;
        // The slot is emptied without waiting: the timer thread may already have loaded the task
        // and still be running it.
        if (slot.compare_exchange_strong(t, nullptr)) return;
    }
}

void TIMER_reset(void) {
    gTicks.store(0);
    gElapsedMark = 0;
    gAlarm = 0;
}

int32_t TIMER_elapsed(void) {
    int32_t now = gTicks.load();
    int32_t r = now - gElapsedMark;
    gElapsedMark = now;
    return r;
}

void TIMER_setalarm(int32_t ticks) { gAlarm = gTicks.load() + ticks; }
bool TIMER_alarm(void) { return gTicks.load() - gAlarm >= 0; }

void TIMER_waitalarm(void) {
    while (!TIMER_alarm()) {
        SYNCTASK_update(0);
        Clock::Idle();
    }
}

int32_t TIMER_wait(int32_t ticks) {
    int32_t end = gTicks.load() + ticks;
    // Needs a running timer when ticks is positive; the result is how many ticks it overshot.
    while (gTicks.load() - end < 0) {
        SYNCTASK_update(0);
        Clock::Idle();
    }
    return gTicks.load() - end;
}

void wininittimer(void) {
    SYS_addexitfunc(SecondaryShutdown);
    MUTEX_create(&gSecMutex);
    std::memset(&gSecSignal, 0, sizeof(gSecSignal));
    SIGNAL_create(&gSecSignal);
    gSecQuit.store(0);
    std::memset(&gSecThread, 0, sizeof(gSecThread));
    MUTEX_lock(&gSecMutex);
    bool ok = THREAD_create(&gSecThread, SecondaryThread, nullptr, 0, 1);
    MUTEX_unlock(&gSecMutex);
    if (!ok) {
        MUTEX_destroy(&gSecMutex);
        SIGNAL_destroy(&gSecSignal);
        SYS_removeexitfunc(SecondaryShutdown);
        SYS_printf("wininittimer - FAILED TO CREATE SECONDARY TIMER: its thread could not be created\n");
        return;
    }
    while (!gSecAlive.load() && !THREAD_isfinished(&gSecThread)) SleepEx(0, TRUE);
    gSecStarted.store(1);
}

void TIMER_addsecondary(TIMER_TASK task) {
    // Started on first use; the tasks then run only when expiries of the main timer set
    // gSecSignal.
    if (!gSecStarted.load()) wininittimer();
    if (!gSecStarted.load()) return;
    MUTEX_lock(&gSecMutex);
    bool present = false;
    for (TIMER_TASK t : gSecondary) present = present || t == task;
    if (!present)
        for (auto& t : gSecondary)
            if (!t) {
                t = task;
                break;
            }
    MUTEX_unlock(&gSecMutex);
}

void TIMER_removesecondary(TIMER_TASK task) {
    if (!gSecStarted.load()) return;
    MUTEX_lock(&gSecMutex);
    for (int i = 0; i < TIMER_MAX_SECONDARY; ++i)
        if (gSecondary[i] == task) {
            for (int j = i; j + 1 < TIMER_MAX_SECONDARY; ++j) gSecondary[j] = gSecondary[j + 1];
            gSecondary[TIMER_MAX_SECONDARY - 1] = nullptr;
            break;
        }
    bool empty = gSecondary[0] == nullptr;
    MUTEX_unlock(&gSecMutex);
    // Done after the unlock, as the secondary thread may need the lock to finish its round before
    // it can quit.
    if (empty) SecondaryShutdown();
}
