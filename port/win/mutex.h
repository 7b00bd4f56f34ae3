// Named mutexes between processes. A name is a lock file under $TZ2_ROOT/locks; holding the
// mutex is holding an exclusive lock on that file, which the system drops when the holder's
// handle closes or the process ends, so a crashed holder never blocks the next start.
#pragma once

#include "port/win/handle.h"
#include "port/win/win.h"

enum : DWORD { SYNCHRONIZE = 0x00100000, MUTEX_ALL_ACCESS = 0x001F0001 };

// Succeeds only while another handle holds the mutex (the returned handle does not hold it);
// otherwise null with error 2.
HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);
// Returns a handle in every case but a failure of the lock file. When the mutex was free the
// handle holds it and the last error is 0; when it is held elsewhere the last error is 183
// (ERROR_ALREADY_EXISTS) and the handle does not hold it. initialOwner is ignored: ownership
// by thread is not modelled, only holding by a handle.
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
// Handles are closed with CloseHandle (port/win/handle.h).
