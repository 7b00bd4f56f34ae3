// THREAD: an operating-system thread in a record the caller owns, with a portable priority
// scale (-3 idle ... 0 normal ... 3 time critical) and a start handshake.
#pragma once

#include <cstdint>

#include "cmn/tarn/sys.h"

struct THREAD {
    uint32_t signature;  // THREAD_ALLOCATED while the record holds a thread
    HANDLE handle;
    uint32_t id;
};
static_assert(sizeof(THREAD) == 12);

// Threads without a record: the program's main thread and the calling thread.
#define MAIN_THREAD (static_cast<THREAD*>(nullptr))
#define THIS_THREAD (reinterpret_cast<THREAD*>(~uintptr_t(0)))

typedef void (*THREAD_FUNC)(void);
typedef void (*THREAD_PARAMFUNC)(void* parameter);
// Called with 1 just before a thread starts and with 0 right after.
typedef void (*THREAD_HOOK)(int starting);

// Records the calling thread as the main thread (once).
void THREAD_init(void);
void THREAD_restore(void);

// The record must be cleared (or freed) first. Returns once the new thread has taken its
// start values; false when it could not start.
bool THREAD_create(THREAD* thread, THREAD_FUNC function, void* reserved, uint32_t stacksize, int priority);
bool THREAD_createparam(THREAD* thread, THREAD_PARAMFUNC function, void* parameter, void* reserved,
                        uint32_t stacksize, int priority);

// Stops a thread: the thread is given a while to end by itself (a library thread has been told
// to quit before this), then the record is freed. A thread that does not end is left running
// and reported; it is never cut off, as it may hold a lock. THIS_THREAD ends the caller.
void THREAD_kill(THREAD* thread);
void THREAD_destroy(THREAD* thread);
// Frees the record without touching the thread (once it has finished).
void THREAD_close(THREAD* thread);
[[noreturn]] void THREAD_exit(void);

void THREAD_sleep(uint32_t milliseconds);
// Sleeps ticks of the running timer (100 Hz while it is stopped).
void THREAD_sleepticks(uint32_t ticks);

bool THREAD_iscurrent(THREAD* thread);
int THREAD_getpriority(THREAD* thread);
// Levels outside -3..3 mean normal. False when no handle is there to set.
bool THREAD_setpriority(THREAD* thread, int level);
bool THREAD_isfinished(THREAD* thread);
// Waits for the thread to end: true when it did, false once more than timeout timer ticks
// passed (0: no limit).
bool THREAD_wait(THREAD* thread, uint32_t timeout);
THREAD_HOOK THREAD_sethook(THREAD_HOOK hook);
// Calls the installed hook (the main window does so around painting).
void THREAD_callhook(int starting);

// How long THREAD_kill gives a thread to end, in milliseconds.
enum { THREAD_KILL_WAIT_MS = 2000 };
