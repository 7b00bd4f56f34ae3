/*
 * Plays the library loader for a fixed set of module names without opening any file. Loading
 * returns the address of the name's table entry as the handle; the other calls check that a handle
 * points into that table, and procedure lookup uses the name found there to search the exports.
 * Failures are reported through the last error.
 */
#include "port/win/module.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/kbhook/win2khook.h"
#include "port/win/crt.h"

namespace {

// The modules this program stands in for.
const char* const kKnown[] = {"D3D8.DLL", "Win2kHook.dll", "QXMInputRaw.dll"};

// Matches whole names without regard to case, and spaces count as part of a name. The variable is
// read on each call, so a change affects later loads.
bool listedMissing(const char* name) {
    const char* list = std::getenv("TZ2_MISSING_MODULES");
    if (!list) return false;
    std::string item;
    for (const char* p = list;; ++p) {
        // The end of the string counts as a separator too, so the last name is compared before the
        // loop returns.
        if (*p == ';' || *p == ',' || *p == 0) {
            if (!item.empty() && _stricmp(item.c_str(), name) == 0) return true;
            item.clear();
            if (*p == 0) return false;
        } else {
            item += *p;
        }
    }
}

// Any function as the untyped procedure the loader hands out.
template <class F>
FARPROC exported(F* f) {
    // The signature is lost here; callers must cast back to the function's real type before
    // calling it.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

struct Export {
    const char* module;
    const char* name;
    FARPROC proc;
};

// Exports reached through GetProcAddress; names compare exactly, as the loader does.
const Export kExports[] = {
    {"Win2kHook.dll", "_LowLevelKeyboardProc@12", exported(Win2kHook_LowLevelKeyboardProc)},
    {"Win2kHook.dll", "SetHookHandle", exported(Win2kHook_SetHookHandle)},
    {"Win2kHook.dll", "GetValues", exported(Win2kHook_GetValues)},
};

// Only compares addresses and never reads through the handle, so null or a foreign value gives
// null.
const char* const* knownEntry(HMODULE module) {
    auto p = reinterpret_cast<const char* const*>(module);
    return p >= kKnown && p < kKnown + sizeof(kKnown) / sizeof(kKnown[0]) ? p : nullptr;
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (size_t i = 0; i < sizeof(kKnown) / sizeof(kKnown[0]); ++i) {
        if (_stricmp(kKnown[i], name) != 0) continue;
        // Leaves the loop for the same error as an unknown name.
        if (listedMissing(name)) break;
        // The handle is the table entry: stable and distinct per module.
        return reinterpret_cast<HMODULE>(const_cast<char**>(&kKnown[i]));
    }
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    // Nothing is counted or unloaded, so the handle stays valid afterwards.
    if (knownEntry(module)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    const char* const* entry = knownEntry(module);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A null name, or a module without rows in kExports such as D3D8.DLL, ends in error 127.
    if (name)
        for (const Export& e : kExports)
            if (_stricmp(e.module, *entry) == 0 && std::strcmp(e.name, name) == 0) return e.proc;
    SetLastError(127);  // ERROR_PROC_NOT_FOUND
    return nullptr;
}
