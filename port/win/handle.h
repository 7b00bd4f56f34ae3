// Handles. Every handle the substitutes give out points at a WinObject; the live ones are
// kept in a set, so a stale or foreign handle is refused instead of followed.
#pragma once

#include <atomic>

#include "port/win/win.h"

struct WinObject {
    WinObject();
    virtual ~WinObject();
    std::atomic<int> refs{1};
};

// The object behind h when h is a live handle, else null.
WinObject* Win_Object(HANDLE h);

// Drops a reference; the object goes with the last one. False (error 6) for anything that is
// not a live handle.
BOOL CloseHandle(HANDLE h);
