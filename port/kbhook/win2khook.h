// The keyboard-hook library: a low-level keyboard procedure that notes the keys that take a
// full-screen program out of focus (Alt-Tab, Ctrl-Esc, the Windows keys), a setter for the
// hook handle, and a query of the last noted key. It is part of this program: the window
// layer's keys reach the procedure once it is installed as a low-level hook, and every key goes
// on to the game as before (the library only tells; it does not swallow).
//
// Loaded by name as "Win2kHook.dll" (port/win/module.h); its exports are
// "_LowLevelKeyboardProc@12", "SetHookHandle" and "GetValues".
#pragma once

#include "port/win/window.h"

LRESULT Win2kHook_LowLevelKeyboardProc(int code, WPARAM message, LPARAM record);
void Win2kHook_SetHookHandle(HHOOK hook);
// The last noted key: intercepted 1 (then 0 until the next one), unused 0, its virtual key and
// its message (key-down 0x100 or system key-down 0x104).
void Win2kHook_GetValues(DWORD* intercepted, DWORD* unused, DWORD* virtualKey, DWORD* message);

// Test seam: forget the noted key, the Ctrl state and the hook handle.
void Win2kHook_Reset();
