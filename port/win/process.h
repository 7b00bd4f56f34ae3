// Ending the process at once with an exit code, as the game ends after a failed cabinet join.
#pragma once

#include <functional>

#include "port/win/win.h"

// Flushes the standard streams and ends the process without running static destructors (other
// threads may still be running).
void ExitProcess(UINT code);
// Tests: the hook runs instead of ending the process, and ExitProcess returns.
void Win_SetExitProcessHook(std::function<void(UINT)> hook);
