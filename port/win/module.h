// Loadable modules. The libraries the game loads by name are parts of this program; a name
// counts as loadable unless TZ2_MISSING_MODULES (names separated by ';' or ',', any case)
// lists it, so the "library missing" paths can be run.
#pragma once

#include "port/win/win.h"

typedef struct HINSTANCE__* HMODULE;

// Null with error 126 (module not found) for a name that is listed as missing or unknown.
HMODULE LoadLibraryA(const char* name);
BOOL FreeLibrary(HMODULE module);
typedef intptr_t (*FARPROC)();
// An export of a loaded module by its exported name; null with error 127 (procedure not
// found) when the module has no such export.
FARPROC GetProcAddress(HMODULE module, const char* name);
