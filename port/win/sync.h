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
// Waits for an event to be set or a thread to end. Under virtual time a limited wait on the main
// thread moves the clock in steps of at most 1 ms (running the timer in lockstep) until the
// object comes or the limit passes; elsewhere it ends when the clock passes the limit. An
// unlimited wait on the main thread is real, but moves virtual time by 1 ms for every 10 ms of
// real time it lasts, so a wait for timer work cannot hang.
DWORD WaitForSingleObject(HANDLE h, DWORD ms);
DWORD WaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL alertable);
// Sleeps through port/win/clock.h; SleepEx(0) yields.
DWORD SleepEx(DWORD ms, BOOL alertable);

// ---- threads --------------------------------------------------------------------------------
// The runtime's thread start: returns the handle (0 on failure) and the thread's identifier.
typedef unsigned (*THREAD_START_ROUTINE)(void*);
uintptr_t _beginthreadex(void* security, unsigned stackSize, THREAD_START_ROUTINE start, void* arg,
                         unsigned flags, unsigned* threadId);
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
// record is the same lock.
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

// ---- lockstep -------------------------------------------------------------------------------
// A thread in lockstep (the platform timer thread) counts as busy from the moment an event
// releases it until it waits again; Win_WaitLockstepIdle returns once no such thread is busy,
// so the main thread can let timer work finish before it goes on. A lockstep thread blocked
// on a critical section or in a sleep counts as idle, so a lock held by the main thread cannot
// deadlock the two.
void Win_SetLockstep(HANDLE thread, bool on);
void Win_WaitLockstepIdle();
