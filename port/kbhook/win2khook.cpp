/*
 * Watches low-level keyboard events for Alt+Tab, Ctrl+Esc and the Windows keys and remembers the
 * latest one for a caller that polls. The hook procedure writes the record, Win2kHook_GetValues
 * reads it and clears its flag, and one lock guards all of the state. Keys are noted but not
 * swallowed: every event goes on to the next hook.
 */
#include "port/kbhook/win2khook.h"

#include <mutex>

namespace {

std::mutex gLock;
HHOOK gHook = nullptr;
bool gCtrlDown = false;
DWORD gIntercepted = 0;
DWORD gVirtualKey = 0;
DWORD gMessage = 0;

bool isKeyDown(WPARAM message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

}  // namespace

LRESULT Win2kHook_LowLevelKeyboardProc(int code, WPARAM message, LPARAM record) {
    HHOOK hook;
    {
        std::lock_guard<std::mutex> l(gLock);
        hook = gHook;
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(record);
        if (code == HC_ACTION && key) {
            // The event record has a flag for Alt but none for Ctrl, so the state of Ctrl is
            // carried from one call to the next.
            if (key->vkCode == VK_CONTROL) gCtrlDown = !(key->flags & LLKHF_UP);
            bool altTab = message == WM_SYSKEYDOWN && key->vkCode == VK_TAB && (key->flags & LLKHF_ALTDOWN);
            bool ctrlEsc = message == WM_KEYDOWN && key->vkCode == VK_ESCAPE && gCtrlDown;
            bool windowsKey = isKeyDown(message) && (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN);
            if (altTab || ctrlEsc || windowsKey) {
                // There is one slot, so a second key before the next poll replaces the first.
                gIntercepted = 1;
                gVirtualKey = key->vkCode;
                gMessage = DWORD(message);
            }
        }
    }
    // Called after the lock is released, since a hook that came back into this module would
    // otherwise deadlock.
    return CallNextHookEx(hook, code, message, record);
}

void Win2kHook_SetHookHandle(HHOOK hook) {
    std::lock_guard<std::mutex> l(gLock);
    gHook = hook;
}

// Any pointer may be null. Only the flag is cleared, so the key and message of an earlier event
// remain and mean something new only when intercepted is 1.
void Win2kHook_GetValues(DWORD* intercepted, DWORD* unused, DWORD* virtualKey, DWORD* message) {
    std::lock_guard<std::mutex> l(gLock);
    if (intercepted) *intercepted = gIntercepted;
    if (unused) *unused = 0;
    if (virtualKey) *virtualKey = gVirtualKey;
    if (message) *message = gMessage;
    // Each key is told once.
    gIntercepted = 0;
}

void Win2kHook_Reset() {
    std::lock_guard<std::mutex> l(gLock);
    gHook = nullptr;
    gCtrlDown = false;
    gIntercepted = gVirtualKey = gMessage = 0;
}
