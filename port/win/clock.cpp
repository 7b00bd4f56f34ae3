#include "port/win/clock.h"

#include <sched.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Clock {
namespace {

std::atomic<int> gVirtual{-1};  // -1: not decided yet
std::atomic<uint64_t> gVirtualNow{0};
// Never destroyed: other threads may still wait on them while the process ends.
std::mutex& gLock = *new std::mutex;
std::condition_variable& gWake = *new std::condition_variable;
AdvanceHook gHook = nullptr;
void* gHookUser = nullptr;

uint64_t RealNs() {
    static const uint64_t start = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
    }();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec) - start;
}

}  // namespace

bool IsVirtual() {
    int v = gVirtual.load(std::memory_order_relaxed);
    if (v < 0) {
        const char* e = std::getenv("TZ2_VIRTUAL_TIME");
        v = (e && std::strcmp(e, "0") != 0 && *e) ? 1 : 0;
        int expected = -1;
        gVirtual.compare_exchange_strong(expected, v);
        v = gVirtual.load();
    }
    return v == 1;
}

void SetVirtual(bool on) { gVirtual.store(on ? 1 : 0); }

uint64_t NowNs() { return IsVirtual() ? gVirtualNow.load() : RealNs(); }

bool IsMainThread() { return syscall(SYS_gettid) == getpid(); }

namespace {

Stepper gStepper;
bool gHasStepper;
thread_local bool tStepping;  // runDue may not move time again

void MoveTo(uint64_t now) {
    {
        std::lock_guard<std::mutex> l(gLock);
        if (gVirtualNow.load() < now) gVirtualNow.store(now);
    }
    gWake.notify_all();
}

bool CurrentStepper(Stepper* s) {
    std::lock_guard<std::mutex> l(gLock);
    if (!gHasStepper) return false;
    *s = gStepper;
    return true;
}

// Runs the stepper's work that is due at the present time, until none is left.
void RunDueNow() {
    Stepper s;
    if (tStepping || !CurrentStepper(&s)) return;
    tStepping = true;
    uint64_t last = UINT64_MAX;
    for (;;) {
        uint64_t d = s.nextDue(s.user);
        uint64_t now = gVirtualNow.load();
        if (d > now || d == last) break;  // the same deadline twice: the work did not move on
        last = d;
        s.runDue(now, s.user);
    }
    tStepping = false;
}

}  // namespace

void AdvanceNs(uint64_t ns) {
    if (!IsVirtual() || ns == 0) return;
    uint64_t target;
    Stepper s;
    bool step;
    {
        std::lock_guard<std::mutex> l(gLock);
        target = gVirtualNow.load() + ns;
        step = gHasStepper && !tStepping;
        if (step) s = gStepper;
    }
    if (step) {
        tStepping = true;
        uint64_t last = UINT64_MAX;
        for (;;) {
            uint64_t d = s.nextDue(s.user);
            if (d > target || d == last) break;
            last = d;
            MoveTo(d);
            s.runDue(gVirtualNow.load(), s.user);
        }
        tStepping = false;
    }
    AdvanceHook hook;
    void* user;
    {
        std::lock_guard<std::mutex> l(gLock);
        if (gVirtualNow.load() < target) gVirtualNow.store(target);
        hook = gHook;
        user = gHookUser;
    }
    gWake.notify_all();
    if (hook) hook(target, user);
}

void SetStepper(const Stepper* stepper) {
    std::lock_guard<std::mutex> l(gLock);
    gHasStepper = stepper != nullptr;
    if (stepper) gStepper = *stepper;
}

void StallNs(uint64_t ns) {
    if (!IsVirtual() || ns == 0) return;
    MoveTo(gVirtualNow.load() + ns);
    RunDueNow();
}

void Idle() {
    if (!IsVirtual() || !IsMainThread()) {
        if (IsVirtual())
            sched_yield();
        else
            __builtin_ia32_pause();
        return;
    }
    uint64_t step = 1000000ull;
    Stepper s;
    if (CurrentStepper(&s)) {
        uint64_t d = s.nextDue(s.user), now = gVirtualNow.load();
        if (d > now && d - now < step) step = d - now;
    }
    AdvanceNs(step);
}

void WaitUntilNs(uint64_t deadline) {
    if (!IsVirtual()) {
        for (;;) {
            uint64_t now = RealNs();
            if (now >= deadline) return;
            uint64_t left = deadline - now;
            timespec ts{time_t(left / 1000000000ull), long(left % 1000000000ull)};
            nanosleep(&ts, nullptr);
        }
    }
    if (IsMainThread()) {
        uint64_t now = gVirtualNow.load();
        if (deadline > now) AdvanceNs(deadline - now);
        return;
    }
    std::unique_lock<std::mutex> l(gLock);
    gWake.wait(l, [&] { return gVirtualNow.load() >= deadline || !IsVirtual(); });
}

void SleepMs(uint32_t ms) {
    if (!IsVirtual()) {
        if (ms == 0) {
            sched_yield();
            return;
        }
        WaitUntilNs(RealNs() + uint64_t(ms) * 1000000ull);
        return;
    }
    if (ms == 0) {
        if (!IsMainThread()) sched_yield();
        return;
    }
    WaitUntilNs(gVirtualNow.load() + uint64_t(ms) * 1000000ull);
}

void Spin() {
    if (IsVirtual()) {
        if (IsMainThread())
            AdvanceNs(1000);
        else
            sched_yield();
        return;
    }
    __builtin_ia32_pause();
}

void SetAdvanceHook(AdvanceHook hook, void* user) {
    std::lock_guard<std::mutex> l(gLock);
    gHook = hook;
    gHookUser = user;
}

uint64_t ReadTsc() {
    if (IsVirtual()) return gVirtualNow.load();
    return __builtin_ia32_rdtsc();
}

uint64_t PerfFrequency() { return 1000000000ull; }
uint64_t PerfCounter() { return NowNs(); }

}  // namespace Clock
