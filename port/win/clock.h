// The one clock source of the game. Every time read (millisecond clock, performance counter,
// time-stamp counter, date) and every wait goes through here, so that TZ2_VIRTUAL_TIME=1 turns
// the whole game onto a virtual clock whose course depends only on the inputs.
//
// Under virtual time every thread the port starts is registered, and is at any moment running,
// in line for its turn, or waiting (on an object, a deadline, or both). Registered threads take
// turns: one runs at a time, and a woken one waits in line until the one running waits (or
// spins), so that what they share changes in one order at any load. The clock moves only when
// every registered thread waits and at least one waits on a deadline: it then jumps to the
// earliest deadline and wakes the threads due there in the order they were made, the timer's
// thread first. No wait, sleep or spin moves it by itself, so a thread busy in real work holds
// it still however long that takes.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>

namespace Clock {

// Virtual time is chosen by TZ2_VIRTUAL_TIME=1 at the first use; tests may switch it.
bool IsVirtual();
void SetVirtual(bool on);

// Nanoseconds since the clock started (monotonic).
uint64_t NowNs();

// True on the process's main thread (looked up once per thread).
bool IsMainThread();

// Waits ms milliseconds: a wait on the deadline now + ms. 0 is a Spin().
void SleepMs(uint32_t ms);

// Waits until NowNs() >= deadline.
void WaitUntilNs(uint64_t deadline);

// Work the main thread hands on before it waits in real time (the draw queue gives its drawing
// to the tile threads, which go on while it sleeps); none by default.
void SetBeforeWait(void (*work)());

// Tests: the calling thread sleeps ns of virtual time (nothing in real time); everything due on
// the way runs at its own time.
void AdvanceNs(uint64_t ns);

// One pass of a busy-wait loop: gives up the processor (under virtual time, to the registered
// threads in line, which run first); never moves the clock.
void Spin();

// One pass of a loop that spins until the clock reaches deadline (a measurement): a pause in
// real time, a wait on the deadline under virtual time, so such a loop costs nothing.
void SpinUntilNs(uint64_t deadline);

// Moves virtual time at once, as if the process had been stopped (a debugger): work that fell
// due meanwhile runs late, the timer's first, before the caller goes on. Tests use it for stalls.
void StallNs(uint64_t ns);

// One pass of a loop that waits for the timer to tick: a pause in real time, a wait of 1 ms
// under virtual time.
void Idle();

// The processor's time-stamp counter; under virtual time one count per nanosecond.
uint64_t ReadTsc();

// Performance counter in ticks of PerfFrequency() per second.
uint64_t PerfCounter();
uint64_t PerfFrequency();

// The local date and time of day. Under virtual time the date starts at a fixed moment,
// TZ2_VIRTUAL_DATE ("YYYY-MM-DD hh:mm:ss", default 2003-01-01 12:00:00), and moves with the
// clock, so that logs and audits repeat.
void LocalTime(struct tm* out, int* ms);

// ---- threads and waits under virtual time ------------------------------------------------------
// A thread's place in the clock. Threads the port does not start get one (unregistered) on
// their first wait: they never hold the clock.
struct Thread;

// Registers a thread about to start, from the thread that starts it, so that it counts from
// this moment (in line for its turn). The timer's thread is 'first': it runs what falls due
// before anyone else.
Thread* Register(const char* name, bool first = false);
// The new thread takes its record, and waits for its turn, before it does anything else.
void Adopt(Thread* thread);
// Under virtual time the threads taking turns are kept to one processor, and a thread started
// by one of them inherits that: a thread that does not take turns (a worker) calls this first,
// to run on the processors the process started with.
void TakeAllProcessors();
// The calling thread's deadlines never move the clock by themselves: the clock stops at them
// only on its way to another thread's deadline, and a follower alone waits for the others. At
// its deadline it runs before the others, as the timer's thread does. A service that keeps pace
// with the game without driving its time waits so.
void Follow();
// A thread ends (null: the caller), or never started: it no longer counts.
void Unregister(Thread* thread = nullptr);

// The calling thread waits on object (null: none; what names its kind in reports) until
// Signal(object) or until the clock reaches deadline (UINT64_MAX: none). The caller holds the
// object's lock l, under which ready() is checked (and consumed); l is held again on return.
// True when ready, false at the deadline. Only under virtual time.
void BeginWait(const void* object, const char* what, uint64_t deadline);
void Block();
template <typename Lock, typename Ready>
bool WaitVirtual(Lock& l, const void* object, const char* what, uint64_t deadline, Ready ready) {
    for (;;) {
        if (ready()) return true;
        if (NowNs() >= deadline) return false;
        BeginWait(object, what, deadline);
        l.unlock();
        Block();
        l.lock();
    }
}

// The object changed: every thread waiting on it runs again (and looks). Call it after the
// change, before the signalling thread can wait, so no time passes in between.
void Signal(const void* object);

// Names the calling thread in the clock's reports.
void SetThreadName(const char* name);

// Processes on virtual time that talk to each other keep their clocks together through a file
// they share (TZ2_VIRTUAL_PACE names it, read at the first jump): none moves its clock more than
// 20 ms past the slowest other one still running, but waits in real time for it. Tests may name
// the file (null: the clock goes alone again).
void KeepPace(const char* path);

// A clock held by a running thread while the main thread waits, or a deadlock of registered
// threads, is reported once through the debug channel after it lasted ms of real time
// (default 3 s). Tests may catch the reports instead (null: back to the debug channel).
using ReportHook = void (*)(const char* text);
void SetReports(uint32_t ms, ReportHook hook);

}  // namespace Clock
