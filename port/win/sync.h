// Threads, critical sections, events and alertable sleeps in the shape the game calls them,
// over POSIX threads. Timed waits follow port/win/clock.h, so virtual time reaches them too.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/win/handle.h"
#include "port/win/win.h"

// ---- handles --------------------------------------------------------------------------------
// WinObject, Win_Object and CloseHandle: port/win/handle.h (defined here, with the registry of
// live objects and the pseudo handles).
HANDLE GetCurrentProcess();  // pseudo handles, valid only in the calling thread
HANDLE GetCurrentThread();
enum : DWORD { DUPLICATE_CLOSE_SOURCE = 1, DUPLICATE_SAME_ACCESS = 2 };
// Turns a pseudo handle (or any handle) into a handle of its own.
BOOL DuplicateHandle(HANDLE srcProcess, HANDLE src, HANDLE dstProcess, HANDLE* dst, DWORD access,
                     BOOL inherit, DWORD options);

// ---- waits ----------------------------------------------------------------------------------
enum : DWORD {
    INFINITE = 0xFFFFFFFFu,
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 0x102,
    WAIT_FAILED = 0xFFFFFFFFu,
    WAIT_IO_COMPLETION = 0xC0,
    STILL_ACTIVE = 259,
    CREATE_SUSPENDED = 4,
};
// Waits for an event to be set or a thread to end. Under virtual time (port/win/clock.h) the
// wait ends at the signal or at the limit, whichever comes first in virtual time; the wait
// itself never moves the clock.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
DWORD WaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL alertable);
// A wait on the deadline now + ms (port/win/clock.h); SleepEx(0) yields and takes no time.
DWORD SleepEx(DWORD ms, BOOL alertable);

// ---- threads --------------------------------------------------------------------------------
// The runtime's thread start: returns the handle (0 on failure) and the thread's identifier.
// The thread is registered with the virtual clock from this moment until it returns.
typedef unsigned (*THREAD_START_ROUTINE)(void*);
uintptr_t _beginthreadex(void* security, unsigned stackSize, THREAD_START_ROUTINE start, void* arg,
                         unsigned flags, unsigned* threadId);
// The kernel's thread start, the same start under another shape.
typedef DWORD (*LPTHREAD_START_ROUTINE)(void*);
HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* arg, DWORD flags,
                    DWORD* threadId);
DWORD ResumeThread(HANDLE thread);  // the previous suspend count, 0xFFFFFFFF on a bad handle
[[noreturn]] void ExitThread(DWORD code);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* code);
DWORD GetCurrentThreadId();

enum : int {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
    THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF,
};
// Priorities are recorded and read back, not applied: the scheduler here needs no help.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Test switch: the next thread starts fail (as when the system is out of threads).
void Win_FailThreadStarts(int count);

// ---- events ---------------------------------------------------------------------------------
// An auto-reset event releases one waiter per set (or remembers one set while nobody waits);
// a manual-reset one stays set until reset. Names are not supported.
HANDLE CreateEventA(void* security, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// ---- critical sections ----------------------------------------------------------------------
// Recursive for the owner. The record holds a pointer to the lock, so a copy of an initialised
// record is the same lock. A thread blocked on one waits on an object, as far as the clock goes.
struct CRITICAL_SECTION {
    void* impl;
    DWORD reserved[5];
};
static_assert(sizeof(CRITICAL_SECTION) == 24);
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
