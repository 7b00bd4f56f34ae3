/*
 * Keeps a mutex-guarded set of the live WinObjects, which the constructor adds to and the
 * destructor removes from, so a handle's address is looked up before anything reads through it.
 */
#include "port/win/handle.h"

#include <mutex>
#include <set>

namespace {
std::mutex& liveLock() {
    static std::mutex m;
    return m;
}
std::set<const WinObject*>& live() {
    static std::set<const WinObject*> s;
    return s;
}
}  // namespace

WinObject::WinObject() {
    std::lock_guard<std::mutex> l(liveLock());
    live().insert(this);
}

WinObject::~WinObject() {
    std::lock_guard<std::mutex> l(liveLock());
    live().erase(this);
}

WinObject* Win_Object(HANDLE h) {
    if (!h) return nullptr;
    std::lock_guard<std::mutex> l(liveLock());
    auto* o = static_cast<WinObject*>(h);
    return live().count(o) ? o : nullptr;
}

BOOL CloseHandle(HANDLE h) {
    WinObject* o = Win_Object(h);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // fetch_sub returns the count before the drop, so 1 means this was the last reference.
    if (o->refs.fetch_sub(1) == 1) delete o;
    return TRUE;
}
