// Runs operating-system threads behind caller-owned records. THREAD_init stores the main thread
// and has to come before threads are started or priorities used. Both create functions go through
// Start, which passes the values to ThreadStart in a record on its own stack and returns once they
// are copied. A thread is then ended with THREAD_kill or THREAD_destroy, or watched with
// THREAD_wait and given up with THREAD_close. MAIN_THREAD is the null pointer, so it has to be
// tested for before a record is touched.
#define TARN_ASSERT_FILE "pc\\threads"
#include "pc/tarn/threads.h"

#include <atomic>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/timer.h"
#include "port/win/sync.h"

namespace {

int threadsflag;  // THREAD_init has run

struct MainThread {
    DWORD id;
    HANDLE handle;
} gMain;

void NoHook(int) {}
std::atomic<THREAD_HOOK> gHook{NoHook};

// Indexed by level + 3, so level -3 picks entry 0 and level 3 entry 6; THREAD_getpriority searches
// it the other way.
const int kOsPriority[7] = {THREAD_PRIORITY_IDLE,   THREAD_PRIORITY_LOWEST,        THREAD_PRIORITY_BELOW_NORMAL,
                            THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                            THREAD_PRIORITY_TIME_CRITICAL};

// Lives on the creator's stack until the new thread has copied it.
struct StartRecord {
    // Non-zero while the creator must keep the record alive; ThreadStart sets it to 0.
    std::atomic<uintptr_t> busy;
    THREAD_FUNC function;
    THREAD_PARAMFUNC paramfunction;
    void* parameter;
};

unsigned ThreadStart(void* p) {
    auto* record = static_cast<StartRecord*>(p);
    // Everything is copied out before busy is cleared, since Start may return and its stack frame
    // vanish the moment it reads 0.
    THREAD_FUNC function = record->function;
    THREAD_PARAMFUNC paramfunction = record->paramfunction;
    void* parameter = record->parameter;
    record->busy.store(0, std::memory_order_release);  // the record is gone from here on
    if (function)
        function();
    else if (paramfunction)
        paramfunction(parameter);
    return 0;
}

bool Start(THREAD* thread, THREAD_FUNC function, THREAD_PARAMFUNC paramfunction, void* parameter,
           uint32_t stacksize, int priority) {
    TARN_ASSERT(threadsflag == 1);
    TARN_ASSERT(thread != MAIN_THREAD && thread != THIS_THREAD);
    if (thread == MAIN_THREAD || thread == THIS_THREAD) return false;
    THREAD* winthread = thread;
    TARN_ASSERT(winthread->signature != THREAD_ALLOCATED);
    if (winthread->signature == THREAD_ALLOCATED) return false;  // it still holds a thread
    // Loaded once, so the same hook gets both the 1 and the 0 even if THREAD_sethook runs in
    // between.
    THREAD_HOOK hook = gHook.load();
    hook(1);
    StartRecord record;
    record.busy.store(1);
    record.function = function;
    record.paramfunction = paramfunction;
    record.parameter = parameter;
    unsigned id = 0;
    // Created suspended, so that the record is filled and the priority set before ThreadStart
    // begins to run.
    uintptr_t handle = _beginthreadex(nullptr, stacksize, ThreadStart, &record, CREATE_SUSPENDED, &id);
    if (!handle) {
        hook(0);
        return false;
    }
    record.busy.store(handle);
    thread->id = id;
    thread->handle = reinterpret_cast<HANDLE>(handle);
    thread->signature = THREAD_ALLOCATED;
    THREAD_setpriority(thread, priority);
    ResumeThread(thread->handle);
    // Yields rather than sleeps: a thread start takes no (virtual) time.
    while (record.busy.load(std::memory_order_acquire) != 0) SleepEx(0, TRUE);
    hook(0);
    return true;
}

HANDLE HandleOf(THREAD* thread) {
    if (thread == MAIN_THREAD) return gMain.handle;
    if (thread == THIS_THREAD) return GetCurrentThread();
    THREAD* winthread = thread;
    TARN_ASSERT(winthread->signature == THREAD_ALLOCATED);
    return winthread->handle;
}

void Stop(THREAD* thread) {
    TARN_ASSERT(thread != MAIN_THREAD);
    if (thread == MAIN_THREAD) return;
    // ExitThread does not return, so nothing below runs with the THIS_THREAD marker as a pointer.
    if (thread == THIS_THREAD) ExitThread(0);
    THREAD* winthread = thread;
    TARN_ASSERT(winthread->signature == THREAD_ALLOCATED);
    // Stop does not ask the thread to quit: the caller has to do that first, or this waits out the
    // full 2000 ms. Closing the handle does not end the thread, and the record is freed in both
    // cases.
    if (thread->handle) {
        if (WaitForSingleObject(thread->handle, THREAD_KILL_WAIT_MS) != WAIT_OBJECT_0)
            PRINT_alert("THREAD_kill - thread %u did not stop in time; left running\n", unsigned(thread->id));
        CloseHandle(thread->handle);
        thread->handle = nullptr;
    }
    thread->signature = THREAD_FREED;
}

}  // namespace

void THREAD_init(void) {
    if (threadsflag) return;
    gMain.id = GetCurrentThreadId();
    // GetCurrentThread returns a pseudo handle that means whichever thread uses it, so a real
    // duplicate is stored for other threads to use.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &gMain.handle, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    SYS_addexitfunc(THREAD_restore);
    threadsflag = 1;
}

void THREAD_restore(void) {
    if (!threadsflag) return;
    threadsflag = 0;
    if (gMain.handle) CloseHandle(gMain.handle);
    gMain.handle = nullptr;
    gMain.id = 0;
}

bool THREAD_create(THREAD* thread, THREAD_FUNC function, void*, uint32_t stacksize, int priority) {
    return Start(thread, function, nullptr, nullptr, stacksize, priority);
}

bool THREAD_createparam(THREAD* thread, THREAD_PARAMFUNC function, void* parameter, void*, uint32_t stacksize,
                        int priority) {
    return Start(thread, nullptr, function, parameter, stacksize, priority);
}

void THREAD_kill(THREAD* thread) { Stop(thread); }
void THREAD_destroy(THREAD* thread) { Stop(thread); }

void THREAD_close(THREAD* thread) {
    TARN_ASSERT(thread != MAIN_THREAD && thread != THIS_THREAD);
    if (thread == MAIN_THREAD || thread == THIS_THREAD) return;
    THREAD* winthread = thread;
    TARN_ASSERT(winthread->signature == THREAD_ALLOCATED);
    if (thread->handle) CloseHandle(thread->handle);
    thread->handle = nullptr;
    thread->signature = THREAD_FREED;
}

void THREAD_exit(void) { ExitThread(0); }

void THREAD_sleep(uint32_t milliseconds) { SleepEx(milliseconds, TRUE); }

void THREAD_sleepticks(uint32_t ticks) {
    int hz = TIMERhz;
    if (hz == 0) hz = 100;
    // The product is 64-bit and the result rounded down: 1 tick at 120 Hz sleeps 8 ms.
    THREAD_sleep(uint32_t(uint64_t(ticks) * 1000 / uint32_t(hz)));
}

bool THREAD_iscurrent(THREAD* thread) {
    TARN_ASSERT(threadsflag == 1);
    if (thread == MAIN_THREAD) return GetCurrentThreadId() == gMain.id;
    if (thread == THIS_THREAD) return true;
    THREAD* winthread = thread;
    TARN_ASSERT(winthread->signature == THREAD_ALLOCATED);
    return thread->id == GetCurrentThreadId();
}

int THREAD_getpriority(THREAD* thread) {
    TARN_ASSERT(threadsflag == 1);
    HANDLE h = HandleOf(thread);
    if (!h) return 0;
    int os = GetThreadPriority(h);
    for (int level = -3; level <= 3; ++level)
        if (kOsPriority[level + 3] == os) return level;
    // A system priority outside the table reads as normal.
    return 0;
}

bool THREAD_setpriority(THREAD* thread, int level) {
    TARN_ASSERT(threadsflag == 1);
    HANDLE h = HandleOf(thread);
    if (!h) return false;
    if (level < -3 || level > 3) level = 0;
    SetThreadPriority(h, kOsPriority[level + 3]);
    return true;
}

bool THREAD_isfinished(THREAD* thread) {
    TARN_ASSERT(thread != MAIN_THREAD);
    TARN_ASSERT(thread != THIS_THREAD);
    if (thread == MAIN_THREAD || thread == THIS_THREAD) return false;
    DWORD code;
    // A failed query counts as not finished. STILL_ACTIVE is an ordinary number to the system, so
    // a thread must not use it as its exit code; ThreadStart and THREAD_exit use 0.
    return GetExitCodeThread(thread->handle, &code) && code != STILL_ACTIVE;
}

bool THREAD_wait(THREAD* thread, uint32_t timeout) {
    TARN_ASSERT(thread != MAIN_THREAD && thread != THIS_THREAD);
    if (thread == MAIN_THREAD || thread == THIS_THREAD) return false;
    int32_t start = TIMER_ticks();
    for (;;) {
        if (THREAD_isfinished(thread)) return true;
        // The wait gives up only beyond the limit: with 240 it ends at tick 241. Ticks stand still
        // while the timer is stopped or paused, and then the limit is not reached.
        if (timeout && TIMER_ticks() - start > int32_t(timeout)) return false;
        // Waits a millisecond on the thread instead of spinning: ends at once when it ends.
        if (!thread->handle || WaitForSingleObject(thread->handle, 1) == WAIT_FAILED) SleepEx(1, TRUE);
    }
}

THREAD_HOOK THREAD_sethook(THREAD_HOOK hook) {
    // gHook is never null, so that callers can use it unchecked.
    if (!hook) hook = NoHook;
    return gHook.exchange(hook);
}

void THREAD_callhook(int starting) { gHook.load()(starting); }
