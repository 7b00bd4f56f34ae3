// The one clock source of the game. Every time read (millisecond clock, performance counter,
// time-stamp counter) and every wait goes through here, so that TZ2_VIRTUAL_TIME=1 turns the
// whole game onto a virtual clock: it moves only when the main thread waits, so a run depends
// only on its inputs.
#pragma once

#include <cstdint>

namespace Clock {

// Virtual time is chosen by TZ2_VIRTUAL_TIME=1 at the first use; tests may switch it.
bool IsVirtual();
void SetVirtual(bool on);

// Nanoseconds since the clock started (monotonic).
uint64_t NowNs();

// True on the process's main thread (the one whose waits move virtual time).
bool IsMainThread();

// Waits ms milliseconds. On the main thread under virtual time the clock moves forward by
// that much at once; elsewhere under virtual time the caller blocks until the clock passes
// its deadline (it never moves the clock itself).
void SleepMs(uint32_t ms);

// Blocks until NowNs() >= deadline (same rules as SleepMs).
void WaitUntilNs(uint64_t deadline);

// Moves virtual time forward (no-op in real time); wakes threads whose deadlines pass.
void AdvanceNs(uint64_t ns);

// One pass of a busy-wait loop: a pause in real time, a 1 microsecond step in virtual time
// (on the main thread), so polling loops end under both clocks.
void Spin();

// Hook run by the main thread whenever it moves virtual time, before it goes on: the timer
// thread uses it to run the ticks that fell due (lockstep). Pass null to remove.
using AdvanceHook = void (*)(uint64_t nowNs, void* user);
void SetAdvanceHook(AdvanceHook hook, void* user);

// Lockstep with timed work (the multimedia timer): the stepper names its next deadline, and
// when the main thread moves virtual time past it, the clock stops there first and has the
// stepper run what fell due (runDue returns once that work is done), so the work sees the time
// it was due at and finishes before the main thread goes on. Pass null to remove.
struct Stepper {
    uint64_t (*nextDue)(void* user);  // UINT64_MAX when nothing is pending
    void (*runDue)(uint64_t nowNs, void* user);
    void* user;
};
void SetStepper(const Stepper* stepper);

// Moves virtual time at once, as if the process had been stopped (a debugger): work that fell
// due meanwhile runs late and sees the new time. Tests use it for stalls.
void StallNs(uint64_t ns);

// One pass of a loop that waits for the timer to tick: a pause in real time; on the main thread
// in virtual time, time moves on to the next deadline, at most 1 ms.
void Idle();

// The processor's time-stamp counter; under virtual time one count per nanosecond.
uint64_t ReadTsc();

// Performance counter in ticks of PerfFrequency() per second.
uint64_t PerfCounter();
uint64_t PerfFrequency();

}  // namespace Clock
