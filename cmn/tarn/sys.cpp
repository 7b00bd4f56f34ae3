/*
 * Keeps a fixed table of exit callbacks, which SYS_exit runs before it ends the process, beside
 * the library's switches, version record and window handles.
 */
#include "cmn/tarn/sys.h"

#include <cstdio>
#include <cstdlib>

int SYS_reporterrors = 1;
int SYS_debugswitch = 1;
SYS_VERSION SYS_version = {513, 3, __DATE__ " " __TIME__, ""};

namespace {
SYS_EXITFUNC gExitFuncs[SYS_MAX_EXITFUNCS];
HWND gMainWindow;
HWND gRootWindow;
}  // namespace

void SYS_addexitfunc(SYS_EXITFUNC func) {
    for (auto f : gExitFuncs)
        if (f == func) return;
    // The first free slot is taken, so with A and B in slots 0 and 1, removing A and adding C
    // makes C run after B.
    for (auto& f : gExitFuncs)
        if (!f) {
            f = func;
            return;
        }
}

void SYS_removeexitfunc(SYS_EXITFUNC func) {
    for (auto& f : gExitFuncs)
        if (f == func) {
            f = nullptr;
            return;
        }
}

void SYS_runexitfuncs(void) {
    for (int i = SYS_MAX_EXITFUNCS - 1; i >= 0; --i) {
        SYS_EXITFUNC f = gExitFuncs[i];
        if (f) {
            // Cleared before the call, so a callback that itself reaches SYS_exit is not entered
            // again.
            gExitFuncs[i] = nullptr;
            f();
        }
    }
}

void SYS_exit(void) {
    SYS_runexitfuncs();
    std::fflush(nullptr);
    std::exit(0);
}

void SYS_debugbreak(void) {
    if (SYS_debugswitch) DebugBreak();
}

HWND getmainwindow(void) { return gMainWindow; }
HWND getrootwindowhandle(void) { return gRootWindow; }

void SYS_setwindowhandles(HWND mainWindow, HWND rootWindow) {
    gMainWindow = mainWindow;
    gRootWindow = rootWindow;
}
