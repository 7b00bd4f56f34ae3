/*
 * Ends the process with _exit after flushing the C streams, unless a hook is set, which replaces
 * both steps.
 */
#include "port/win/process.h"

#include <cstdio>
#include <unistd.h>

namespace {
std::function<void(UINT)> gExitHook;
}

void Win_SetExitProcessHook(std::function<void(UINT)> hook) { gExitHook = std::move(hook); }

void ExitProcess(UINT code) {
    if (gExitHook) {
        gExitHook(code);
        return;
    }
    std::fflush(nullptr);
    _exit(int(code));
}
