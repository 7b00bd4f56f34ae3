// Multimedia timer events in the shape the game calls them: one timer thread runs every
// callback at its deadline on port/win/clock.h's clock. Under virtual time the timer thread is
// the clock's first thread: at a deadline its callbacks run, and the threads they wake finish
// their work and wait again, before any other thread due there goes on (lockstep).
#pragma once

#include <cstdint>

#include "port/win/win.h"

typedef uintptr_t DWORD_PTR;
typedef void (*LPTIMECALLBACK)(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

enum : UINT {
    TIMERR_NOERROR = 0,
    MMSYSERR_INVALPARAM = 11,
    TIMERR_NOCANDO = 97,
    TIME_ONESHOT = 0,
    TIME_PERIODIC = 1,
};

UINT timeGetDevCaps(TIMECAPS* caps, UINT size);
UINT timeBeginPeriod(UINT period);
UINT timeEndPeriod(UINT period);
// Runs callback(id, 0, user, 0, 0) on the timer thread after delay milliseconds (at least 1),
// once or every delay; returns the event's id, 0 on failure.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Once it returns, the event's callback is not running (unless the caller is that callback).
UINT timeKillEvent(UINT id);

// Test switches: make the next calls of each kind fail.
void MmTimer_FailCalls(int devCaps, int beginPeriod, int setEvent);
