#include "port/win/module.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/win/crt.h"

namespace {

// The modules this program stands in for.
const char* const kKnown[] = {"D3D8.DLL", "Win2kHook.dll", "QXMInputRaw.dll"};

bool listedMissing(const char* name) {
    const char* list = std::getenv("TZ2_MISSING_MODULES");
    if (!list) return false;
    std::string item;
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == ',' || *p == 0) {
            if (!item.empty() && _stricmp(item.c_str(), name) == 0) return true;
            item.clear();
            if (*p == 0) return false;
        } else {
            item += *p;
        }
    }
}

}  // namespace

HMODULE LoadLibraryA(const char* name) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    for (size_t i = 0; i < sizeof(kKnown) / sizeof(kKnown[0]); ++i) {
        if (_stricmp(kKnown[i], name) != 0) continue;
        if (listedMissing(name)) break;
        // The handle is the table entry: stable and distinct per module.
        return reinterpret_cast<HMODULE>(const_cast<char**>(&kKnown[i]));
    }
    SetLastError(126);  // ERROR_MOD_NOT_FOUND
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    auto p = reinterpret_cast<const char* const*>(module);
    if (p >= kKnown && p < kKnown + sizeof(kKnown) / sizeof(kKnown[0])) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}
