// Turns the messages of the program's main window into state that other code polls: buffered keys,
// mouse position, activity and close requests. The window is either handed in through
// setmainwindow or made by openmainwindow, which gives it a thread with its own message loop.
// WINDOW_dispatch looks a message up in a sorted handler table; a handler returning 1 finishes it,
// otherwise the window procedure applies the Windows default. gMsgMutex guards the table and the
// mouse, gKeyMutex the key ring. Both are set up when the first main window is opened or handed
// in, and iswinmsgmutex_allocated makes the public calls hold back until then.
#define TARN_ASSERT_FILE "pc\\winmain"
#include "pc/tarn/winmain.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/mutex2.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "cmn/tarn/window.h"
#include "pc/tarn/desktop.h"
#include "pc/tarn/key.h"
#include "pc/tarn/threads.h"
#include "port/win/sync.h"

// Describes the current main window; WINDOW_dispatch hands it to every handler as its first
// argument.
WINDISPLAY windisplay;
// Indexed by the 7-bit scan code from ScanOf, 1 while the key is down.
uint8_t WINDOW_keystate[128];

namespace {

struct Entry {
    UINT message;
    WINDOW_HANDLER handler;
};
// Kept in ascending order of message without duplicates, because Find searches it by halving.
Entry gHandlers[WINDOW_MAX_HANDLERS];
int gHandlerCount;
MUTEX gMsgMutex;
// True from the creation of gMsgMutex to its destruction; code that would lock tests it first.
bool iswinmsgmutex_allocated;
bool gDispatch = true;
bool gActive;
// Set when WINDOW_CLOSE_MESSAGE arrives; the loop of TARN's own window ends on it.
bool gCloseRequested;
HINSTANCE gModule;

// A code of 0 means that the scan code is translated when the key is read.
struct Key {
    uint8_t scan;
    uint16_t code;
};
MUTEX gKeyMutex;
Key gKeys[WINDOW_MAX_KEYS];
int gKeySize = WINDOW_MAX_KEYS;
// The keys form a ring: the oldest is at gKeyRead and the next one goes to (gKeyRead + gKeyCount)
// % gKeySize.
int gKeyRead, gKeyCount;

// Positions are in client coordinates and both ends of the clip belong to it. In buttons, 1 is
// left, 2 is right and 4 is middle.
struct Mouse {
    int minx, miny, maxx, maxy;
    int x, y;
    int buttons;
} gMouse;

HHOOK gThreadHook, gLowLevelHook;
KEY_SYSTEMFILTER gFilter;
int gAltFilter = 1;
int gRepaints;

void Repaint() { ++gRepaints; }

// Adds the key once per repeat, pushing out the oldest keys when the ring is full. With size 4 and
// a b c d stored, a key e with repeat 2 leaves c d e e.
void PutKey(uint8_t scan, uint16_t code, int repeat) {
    if (!iswinmsgmutex_allocated) return;
    MUTEX_lock(&gKeyMutex);
    // More copies than the ring holds would only overwrite each other.
    if (repeat > gKeySize) repeat = gKeySize;
    for (int i = 0; i < repeat; ++i) {
        if (gKeyCount == gKeySize) {  // full: the oldest goes
            gKeyRead = (gKeyRead + 1) % gKeySize;
            --gKeyCount;
        }
        gKeys[(gKeyRead + gKeyCount) % gKeySize] = Key{scan, code};
        ++gKeyCount;
    }
    MUTEX_unlock(&gKeyMutex);
}

// Returns the scan code in the high word and the character code in the low word, or 0 when no key
// is left. Scan 0x48 with code 0x4800 gives 0x00484800. A key that translates to nothing is
// dropped even when only peeking, so a peek and the following read agree.
uint32_t NextKey(bool remove) {
    MUTEX_lock(&gKeyMutex);
    uint32_t result = 0;
    while (gKeyCount > 0) {
        Key k = gKeys[gKeyRead];
        uint16_t code = k.code ? k.code : KEY_translate(k.scan);
        if (code && !remove) {
            result = (uint32_t(k.scan) << 16) | code;
            break;
        }
        gKeyRead = (gKeyRead + 1) % gKeySize;
        --gKeyCount;
        if (code) {
            result = (uint32_t(k.scan) << 16) | code;
            break;
        }
    }
    MUTEX_unlock(&gKeyMutex);
    return result;
}

// ShowCursor keeps a counter and the cursor is visible while it is 0 or more. Looping takes it
// below 0 whatever it was before.
void HideCursor() {
    while (ShowCursor(FALSE) >= 0) {
    }
}
// HideCursor may have lowered the counter many times, so one call might not bring the cursor back.
void RevealCursor() {
    while (ShowCursor(TRUE) < 0) {
    }
}

// SetCursorPos takes screen coordinates, while the stored position is relative to the client area.
void MoveSystemCursor(int x, int y) {
    POINT p{x, y};
    ClientToScreen(windisplay.hWin, &p);
    SetCursorPos(p.x, p.y);
    HideCursor();
}

// Clamps into the clip rectangle; true when that changed the point.
bool Clamp(int* x, int* y) {
    // With limits of 0 and 639 an x of 700 becomes 639, while 639 itself stays and counts as
    // unchanged.
    int cx = *x < gMouse.minx ? gMouse.minx : *x > gMouse.maxx ? gMouse.maxx : *x;
    int cy = *y < gMouse.miny ? gMouse.miny : *y > gMouse.maxy ? gMouse.maxy : *y;
    bool changed = cx != *x || cy != *y;
    *x = cx;
    *y = cy;
    return changed;
}

// ---- keyboard hooks ---------------------------------------------------------------------------
// The key as the filter sees it, or false when the key passes unfiltered.
bool SystemKey(UINT vk, bool alt, int* modifier, int* key) {
    // Ctrl comes from the recorded key state (scan code 0x1D), whereas Alt is passed in from the
    // hook's own flags.
    bool ctrl = WINDOW_keystate[0x1D] != 0;
    // With gAltFilter at 0, an Alt combination is judged by the tests below as if Alt were not
    // held.
    if (gAltFilter && alt) {
        // The comma expression fills both outputs and then returns true. Here modifier and key are
        // scan codes: 0x38 for Alt, 0x0F for Tab.
        if (vk == VK_TAB) return *modifier = 0x38, *key = 0x0F, true;
        if (vk == VK_ESCAPE) return *modifier = 0x38, *key = 1, true;
        if (vk == VK_SPACE && ctrl) return *modifier = 0x38, *key = 0x39, true;
        return false;
    }
    if (ctrl) {
        if (vk == VK_ESCAPE) return *modifier = 0x1D, *key = 1, true;
        return false;
    }
    // These keys count without a modifier, and key then holds the virtual-key code, not a scan
    // code.
    if (vk == VK_LWIN || vk == VK_RWIN || vk == VK_APPS || vk == VK_SNAPSHOT) return *modifier = 0, *key = int(vk), true;
    return false;
}

// True when the key is to be swallowed. The filter pointer is copied once, so clearing it between
// the test and the call cannot lead to a call through null. The gActive test matters because the
// low-level hook also sees keys meant for other programs.
bool Filtered(UINT vk, bool alt) {
    KEY_SYSTEMFILTER filter = gFilter;
    if (!filter || !gActive) return false;
    int modifier, key;
    return SystemKey(vk, alt, &modifier, &key) && filter(modifier, key) != 0;
}

// Returning 1 keeps the keystroke from the window; everything else must go on to the next hook in
// the chain.
LRESULT KeyboardProc(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION && Filtered(UINT(wparam), (lparam & KF_ALTDOWN_BIT) != 0)) return 1;
    return CallNextHookEx(gThreadHook, code, wparam, lparam);
}

// Offers presses to the filter, but passes releases on untouched.
LRESULT LowLevelKeyboardProc(int code, WPARAM wparam, LPARAM lparam) {
    auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
    if (code == HC_ACTION && k && !(k->flags & LLKHF_UP) && Filtered(k->vkCode, (k->flags & LLKHF_ALTDOWN) != 0))
        return 1;
    return CallNextHookEx(gLowLevelHook, code, wparam, lparam);
}

// Installs whichever hook is missing, so it can be called again at every activation. The first
// hook covers only the calling thread, so the call has to come from the thread that receives the
// window's keys, as it does from the message handlers. The second covers the whole desktop. A
// failure is printed, and the next call tries again.
void InstallHooks() {
    if (!gThreadHook) {
        gThreadHook = SetWindowsHookExA(WH_KEYBOARD, KeyboardProc, nullptr, GetCurrentThreadId());
        if (!gThreadHook) PRINT_printf(PRINT_SYSTEM, "SetWindowsHookEx(WH_KEYBOARD, ...) failed with %d\n", int(GetLastError()));
    }
    if (!gLowLevelHook) {
        gLowLevelHook = SetWindowsHookExA(WH_KEYBOARD_LL, LowLevelKeyboardProc, gModule, 0);
        if (!gLowLevelHook)
            PRINT_printf(PRINT_SYSTEM, "SetWindowsHookEx(WH_KEYBOARD_LL, ...) failed with %d\n", int(GetLastError()));
    }
}

void RemoveHooks() {
    if (gThreadHook) UnhookWindowsHookEx(gThreadHook);
    if (gLowLevelHook) UnhookWindowsHookEx(gLowLevelHook);
    // Null handles let InstallHooks set the hooks anew and make a second removal do nothing.
    gThreadHook = gLowLevelHook = nullptr;
}

// ---- default handlers -------------------------------------------------------------------------
#define FOR_MAIN_WINDOW \
    if (window != d->hWin) return 0

// Handlers share one contract: 1 means finished, with *result as the answer to Windows, and 0
// leaves the message to default processing. FOR_MAIN_WINDOW returns 0 for any other window.
int OnCreate(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    if (d->fullscreen) InstallHooks();
    return 0;
}

int OnActivateApp(WINDISPLAY* d, HWND window, UINT, WPARAM wparam, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    gActive = wparam == 1;
    return 0;
}

int OnActivate(WINDISPLAY* d, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    FOR_MAIN_WINDOW;
    bool active = (wparam & 0xFFFF) != WA_INACTIVE;
    // The low word tells how the window was activated, the high word whether it is minimised. A
    // wparam of 0x00010001 is active but minimised and is treated as inactive.
    bool minimised = ((wparam >> 16) & 0xFFFF) != 0;
    if (active && !minimised) {
        gActive = true;
        *result = DefWindowProcA(window, message, wparam, lparam);
        if (gFilter) InstallHooks();
        PRINT_printf(PRINT_SYSTEM, "lib_activate (active)\n");
    } else {
        if (gActive) PRINT_printf(PRINT_SYSTEM, "lib_activate (inactive)\n");
        gActive = false;
        RemoveHooks();
        RevealCursor();
        // Once the focus is gone, key releases go to another window, so keys held at this moment
        // would otherwise stay marked as down.
        std::memset(WINDOW_keystate, 0, sizeof(WINDOW_keystate));
        *result = DefWindowProcA(window, message, wparam, lparam);
    }
    return 1;
}

int OnMoveOrSize(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    if (!d->fullscreen) {
        // Client point 0,0 converted to the screen gives the position of the client area, not of
        // the window frame.
        POINT p{0, 0};
        ClientToScreen(window, &p);
        d->x = p.x;
        d->y = p.y;
        Repaint();
    }
    return 0;
}

// Returning 1 keeps the default procedure from destroying the window. WM_QUIT goes to the thread's
// queue instead, and the own window's loop acts on it.
int OnClose(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    PostQuitMessage(0);
    return 1;
}

int OnDestroy(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    PRINT_printf(PRINT_SYSTEM, "lib_windestroyed\n");
    RemoveHooks();
    return 0;
}

int OnPaint(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT* result) {
    FOR_MAIN_WINDOW;
    if (d->fullscreen) SetForegroundWindow(window);
    THREAD_callhook(1);
    PAINTSTRUCT ps;
    // The BeginPaint and EndPaint pair marks the area as painted; without it Windows would keep
    // sending WM_PAINT.
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    THREAD_callhook(0);
    if (!d->fullscreen) Repaint();
    *result = 1;
    return 1;
}

int OnEraseBackground(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT* result) {
    FOR_MAIN_WINDOW;
    // In a window the default erase runs. Full screen reports the background as erased, so Windows
    // does not fill it.
    if (!d->fullscreen) return 0;
    *result = 1;
    return 1;
}

int OnSettingChange(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT* result) {
    FOR_MAIN_WINDOW;
    if (d->fullscreen) SYS_screensaver(0);
    *result = 0;
    return 0;
}

int OnSysCommand(WINDISPLAY* d, HWND window, UINT, WPARAM wparam, LPARAM, LRESULT* result) {
    FOR_MAIN_WINDOW;
    // Windows uses the low four bits itself, so they are masked off before comparing: 0xF062
    // becomes 0xF060, which is SC_CLOSE. In full screen the commands not listed below are
    // swallowed.
    WPARAM cmd = wparam & 0xFFF0;
    if (cmd == SC_CLOSE || cmd == SC_MINIMIZE || cmd == SC_MAXIMIZE || cmd == SC_RESTORE) return 0;
    if (!d->fullscreen) return 0;
    *result = 0;
    return 1;
}

int OnCloseRequest(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT*) {
    FOR_MAIN_WINDOW;
    gCloseRequested = true;
    return 1;
}

// Seven bits keep the result inside WINDOW_keystate. The extended-key bit is lost, so left and
// right Ctrl share a code: an lparam of 0x011D0001 gives 0x1D.
uint8_t ScanOf(LPARAM lparam) { return uint8_t((lparam >> 16) & 0x7F); }
int RepeatOf(LPARAM lparam) { return int(lparam & 0xFFFF); }

int OnChar(WINDISPLAY* d, HWND window, UINT, WPARAM wparam, LPARAM lparam, LRESULT*) {
    FOR_MAIN_WINDOW;
    PutKey(ScanOf(lparam), uint16_t(wparam), RepeatOf(lparam));
    return 1;
}

// Gives the code for keys that are stored on key-down, or 0 for those left to WM_CHAR. Numpad
// digits share the code of the matching navigation key. F1 to F10 are computed, from 0x3B00 for F1
// to 0x4400 for F10, while F11 and F12 lie outside that run.
uint16_t SpecialCode(WPARAM vk) {
    switch (vk) {
        case VK_PRIOR: case VK_NUMPAD0 + 9: return 0x4900;
        case VK_NEXT: case VK_NUMPAD0 + 3: return 0x5100;
        case VK_END: case VK_NUMPAD0 + 1: return 0x4F00;
        case VK_HOME: case VK_NUMPAD0 + 7: return 0x4700;
        case VK_LEFT: case VK_NUMPAD0 + 4: return 0x4B00;
        case VK_UP: case VK_NUMPAD0 + 8: return 0x4800;
        case VK_RIGHT: case VK_NUMPAD0 + 6: return 0x4D00;
        case VK_DOWN: case VK_NUMPAD0 + 2: return 0x5000;
        case VK_INSERT: case VK_NUMPAD0: return 0x5200;
        case VK_DELETE: return 0x5300;
        case VK_NUMPAD0 + 5: return 0x4C00;
        case VK_F11: return 0x8700;
        case VK_F12: return 0x8800;
        default:
            if (vk >= VK_F1 && vk <= VK_F10) return uint16_t((0x3B + (vk - VK_F1)) << 8);
            return 0;
    }
}

int OnKeyDown(WINDISPLAY* d, HWND window, UINT, WPARAM wparam, LPARAM lparam, LRESULT*) {
    FOR_MAIN_WINDOW;
    uint8_t scan = ScanOf(lparam);
    // Marked before the code is looked up, so ordinary keys are recorded too, although they reach
    // the ring through OnChar.
    WINDOW_keystate[scan] = 1;
    if (SYS_debugswitch && scan == 0x45 && WINDOW_keystate[0x38]) {
        OutputDebugStringA("User break key\n");
        DebugBreak();
    }
    uint16_t code = SpecialCode(wparam);
    if (!code) return 0;
    PutKey(scan, code, RepeatOf(lparam));
    return 1;
}

int OnKeyUp(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM lparam, LRESULT*) {
    FOR_MAIN_WINDOW;
    uint8_t scan = ScanOf(lparam);
    WINDOW_keystate[scan] = 0;
    // Either Shift going up clears both, so neither stays marked if the other's release is not
    // reported. A second Shift still held then reads as up.
    if (scan == 0x2A || scan == 0x36) WINDOW_keystate[0x2A] = WINDOW_keystate[0x36] = 0;
    return 0;
}

// Stores a position from a message or a call: clamped, and the system cursor follows a clamp.
void StorePosition(int x, int y, bool moveAlways) {
    // The caller must hold gMsgMutex. A mouse message inside the clip does not move the system
    // cursor, which is already there; moveAlways is for positions set by a call.
    bool changed = Clamp(&x, &y);
    if (changed || moveAlways) MoveSystemCursor(x, y);
    gMouse.x = x;
    gMouse.y = y;
}

int OnMouse(WINDISPLAY* d, HWND window, UINT, WPARAM wparam, LPARAM lparam, LRESULT*) {
    FOR_MAIN_WINDOW;
    // The mask 3 keeps left and right as they are, and the middle button becomes 4: left plus
    // middle gives 5.
    int buttons = int(wparam & 3) | ((wparam & MK_MBUTTON) ? 4 : 0);
    // The 16-bit casts keep the sign, since a position left of or above the client area is
    // negative: 0xFFFF is -1.
    int x = int16_t(lparam & 0xFFFF), y = int16_t((lparam >> 16) & 0xFFFF);
    MUTEX_lock(&gMsgMutex);
    gMouse.buttons = buttons;
    StorePosition(x, y, false);
    MUTEX_unlock(&gMsgMutex);
    return 0;
}

int OnPower(WINDISPLAY* d, HWND window, UINT, WPARAM, LPARAM, LRESULT* result) {
    FOR_MAIN_WINDOW;
    *result = BROADCAST_QUERY_DENY;
    return 1;
}

// Needs iswinmsgmutex_allocated to be true already, as WINDOW_sethandler stores nothing without
// it. When the layer starts again after a close, this puts the defaults back over handlers set for
// these messages; entries for other messages stay.
void InstallDefaults() {
    WINDOW_sethandler(WM_CREATE, OnCreate);
    WINDOW_sethandler(WM_ACTIVATEAPP, OnActivateApp);
    WINDOW_sethandler(WM_ACTIVATE, OnActivate);
    WINDOW_sethandler(WM_SIZE, OnMoveOrSize);
    WINDOW_sethandler(WM_MOVE, OnMoveOrSize);
    WINDOW_sethandler(WM_CLOSE, OnClose);
    WINDOW_sethandler(WM_DESTROY, OnDestroy);
    WINDOW_sethandler(WM_PAINT, OnPaint);
    WINDOW_sethandler(WM_ERASEBKGND, OnEraseBackground);
    WINDOW_sethandler(WM_SETTINGCHANGE, OnSettingChange);
    WINDOW_sethandler(WM_SYSCOMMAND, OnSysCommand);
    WINDOW_sethandler(WINDOW_CLOSE_MESSAGE, OnCloseRequest);
    WINDOW_sethandler(WM_CHAR, OnChar);
    WINDOW_sethandler(WM_KEYDOWN, OnKeyDown);
    WINDOW_sethandler(WM_SYSKEYDOWN, OnKeyDown);
    WINDOW_sethandler(WM_KEYUP, OnKeyUp);
    WINDOW_sethandler(WM_SYSKEYUP, OnKeyUp);
    for (UINT m : {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK,
                   WM_MBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_MOUSEMOVE})
        WINDOW_sethandler(m, OnMouse);
    WINDOW_sethandler(WM_POWERBROADCAST, OnPower);
}

// The caller must hold gMsgMutex, so that the table does not shift during the search.
int Find(UINT message) {  // index of the entry, or -1
    int lo = 0, hi = gHandlerCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (gHandlers[mid].message == message) return mid;
        if (gHandlers[mid].message < message)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

}  // namespace

namespace {

// The message MUTEX, the default handlers and the key buffer, on first use.
void StartWindowLayer() {
    // gKeyMutex is created once and kept, unlike gMsgMutex, which closemainwindow can destroy and
    // a later start creates again.
    static bool keysReady;
    bool first = !iswinmsgmutex_allocated;
    if (first) {
        MUTEX_create(&gMsgMutex);
        iswinmsgmutex_allocated = true;
    }
    PRINT_printf(PRINT_SYSTEM, "setmainwindow\n");
    if (!first) return;
    InstallDefaults();
    if (!keysReady) {
        MUTEX_create(&gKeyMutex);
        keysReady = true;
    }
    WINDOW_setkeybuffer(WINDOW_MAX_KEYS);
}

void StoreMainWindow(HWND window, HWND inputwindow, int fullscreen, int own) {
    // The window counts as active until an activation message says otherwise.
    gActive = true;
    // A close asked of the last main window (closing TARN's own sends one) is not this one's.
    gCloseRequested = false;
    windisplay.fullscreen = fullscreen;
    windisplay.ownwindow = own;
    windisplay.hWin = window;
    windisplay.inputWin = inputwindow;
    SYS_setwindowhandles(window, inputwindow);
    gModule = GetModuleHandleA(nullptr);
}

// TARN's own window: its class, the thread that owns it and runs its message loop.
char gOwnClass[260];
// The class and both events are made when openmainwindow finds this at 0, and released when
// closemainwindow brings it back to 0.
int gOwnClassUses;
THREAD gOwnThread;
HANDLE gOwnReady;
HANDLE gOwnWake;  // set when a message for the own window has been posted from outside

LRESULT OwnWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (WINDOW_dispatch(window, message, wparam, lparam, &result)) return result;
    return DefWindowProcA(window, message, wparam, lparam);
}

// Run as a sync task, so that SYS_exit is called on the main thread. It has no return value
// because SYS_exit is not expected to come back.
int ExitTask(int, int) { SYS_exit(); }

const char* OwnClassName() {
    char path[260];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    const char* name = "TARN application";
    // A length equal to the buffer size means that the path was cut off, so the fixed name is
    // used. Otherwise the part after the last slash is taken: C:\games\tarn.exe gives tarn.exe.
    if (n > 0 && n < sizeof(path)) {
        const char* base = path;
        for (const char* p = path; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        if (*base) name = base;
    }
    std::snprintf(gOwnClass, sizeof(gOwnClass), "%s", name);
    return gOwnClass;
}

// Creates the window on the thread that will read its messages, because Windows delivers them to
// the creating thread. The size and the full-screen flag were put in windisplay before the thread
// started.
void OwnWindowThread(void*) {
    DWORD style = windisplay.fullscreen ? WS_POPUP | WS_VISIBLE : WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
    HWND window = CreateWindowExA(0, gOwnClass, gOwnClass, style, 0, 0, windisplay.width, windisplay.height, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) StoreMainWindow(window, window, windisplay.fullscreen, 1);
    // Signalled after the handle is stored, so openmainwindow finds it on waking, and also on
    // failure, since that wait has no time limit.
    SetEvent(gOwnReady);
    if (!window) return;
    for (;;) {
        MSG msg;
        bool quit = false;
        while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The program ends on the main thread, where exit functions may run.
                SYNCTASK_add(ExitTask, -1, 0);
                quit = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (quit || gCloseRequested) break;
        // Messages posted through WINDOW_postmessage set the event and are taken at once. Ordinary
        // input does not set it, so the 10 ms limit bounds how long such input waits.
        WaitForSingleObject(gOwnWake, 10);
    }
    // Only the thread that created a window can destroy it, so closemainwindow asks for this with
    // a message.
    DestroyWindow(window);
}

}  // namespace

void setmainwindow(HWND window, HWND inputwindow, int fullscreen) {
    StartWindowLayer();
    if (windisplay.hWin) closemainwindow();
    // The final 0 marks the window as the caller's, which makes closemainwindow leave it alone.
    StoreMainWindow(window, inputwindow, fullscreen, 0);
}

int openmainwindow(int width, int height, int fullscreen) {
    StartWindowLayer();
    if (windisplay.hWin) closemainwindow();
    if (gOwnClassUses == 0) {
        WNDCLASSA wc{};
        wc.style = CS_CLASSDC;
        wc.lpfnWndProc = OwnWindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = OwnClassName();
        if (!RegisterClassA(&wc)) {
            SYS_printf("openmainwindow - FAILED WINDOWS CALL REGISTERCLASS (%d)", int(GetLastError()));
            return 0;
        }
        // Both events reset themselves, so one signal releases one wait.
        gOwnReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        gOwnWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ++gOwnClassUses;
    windisplay.width = width;
    windisplay.height = height;
    windisplay.fullscreen = fullscreen;
    gCloseRequested = false;
    std::memset(&gOwnThread, 0, sizeof(gOwnThread));
    if (THREAD_createparam(&gOwnThread, OwnWindowThread, nullptr, nullptr, 0, 0))
        WaitForSingleObject(gOwnReady, INFINITE);
    // The thread fills in these two only if the window was created, so they show whether it
    // succeeded.
    if (windisplay.ownwindow && windisplay.hWin) return 1;
    SYS_printf("openmainwindow - FAILED TO CREATE THE WINDOW");
    return 0;
}

void closemainwindow(void) {
    TARN_ASSERT(iswinmsgmutex_allocated == true);
    TARN_ASSERT(windisplay.hWin != 0);
    // The game's own window is its maker's to take down; only TARN's own goes here.
    if (!windisplay.ownwindow || !windisplay.hWin) return;
    SYS_restorescreensaver();
    HWND own = windisplay.hWin;
    WINDOW_postmessage(WINDOW_CLOSE_MESSAGE, 0, 0, 0);
    while (IsWindow(own)) {
        Sleep(0);
        // Sync tasks keep running while the window goes away. They run only on the main thread, so
        // TARN's own window has to be closed from there.
        SYNCTASK_update(0);
    }
    // The thread must have ended before the events and gMsgMutex are released, since its loop and
    // its handlers use them.
    THREAD_wait(&gOwnThread, 0);
    THREAD_close(&gOwnThread);
    StoreMainWindow(nullptr, nullptr, windisplay.fullscreen, 0);
    // StoreMainWindow has just set this to true, although there is no window now.
    gActive = false;
    if (--gOwnClassUses > 0) return;
    UnregisterClassA(gOwnClass, GetModuleHandleA(nullptr));
    CloseHandle(gOwnReady);
    CloseHandle(gOwnWake);
    MUTEX_destroy(&gMsgMutex);
    iswinmsgmutex_allocated = false;
}

// A handler replaces the entry for its message or adds one, and null removes it. When the table is
// full a new message is dropped silently; the result is 1 in every case.
int WINDOW_sethandler(UINT message, WINDOW_HANDLER handler) {
    TARN_ASSERT(iswinmsgmutex_allocated == true);
    if (!iswinmsgmutex_allocated) return 1;
    MUTEX_lock(&gMsgMutex);
    int i = Find(message);
    if (i >= 0) {
        if (handler) {
            gHandlers[i].handler = handler;
        } else {
            std::memmove(&gHandlers[i], &gHandlers[i + 1], sizeof(Entry) * size_t(gHandlerCount - i - 1));
            --gHandlerCount;
        }
    } else if (handler && gHandlerCount < WINDOW_MAX_HANDLERS) {
        int at = gHandlerCount;
        // Larger messages move up one place to keep the order: adding 6 to 1, 5, 16 moves 16 up
        // and puts 6 at index 2.
        while (at > 0 && gHandlers[at - 1].message > message) {
            gHandlers[at] = gHandlers[at - 1];
            --at;
        }
        gHandlers[at] = Entry{message, handler};
        ++gHandlerCount;
    }
    MUTEX_unlock(&gMsgMutex);
    return 1;
}

// Hands out the pointer after unlocking, so the handler itself runs without gMsgMutex held.
WINDOW_HANDLER WINDOW_gethandler(UINT message) {
    if (!iswinmsgmutex_allocated) return nullptr;
    MUTEX_lock(&gMsgMutex);
    int i = Find(message);
    WINDOW_HANDLER h = i >= 0 ? gHandlers[i].handler : nullptr;
    MUTEX_unlock(&gMsgMutex);
    return h;
}

// False tells the window procedure to do the default processing. A null result is allowed; the
// handler then writes to a local.
bool WINDOW_dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    if (!gDispatch || !iswinmsgmutex_allocated) return false;
    WINDOW_HANDLER h = WINDOW_gethandler(message);
    LRESULT local = 0;
    if (!result) result = &local;
    return h && h(&windisplay, window, message, wparam, lparam, result) == 1;
}

void WINDOW_enabledispatch(void) { gDispatch = true; }
void WINDOW_disabledispatch(void) { gDispatch = false; }
bool WINDOW_isactive(void) { return gActive && windisplay.hWin != nullptr; }
bool iswinprocess(void) { return gModule != nullptr; }
bool WINDOW_closerequested(void) { return gCloseRequested; }

// Takes lparam before wparam, the reverse of the Windows calls below. Returns 0 when there is no
// main window.
int WINDOW_postmessage(UINT message, LPARAM lparam, WPARAM wparam, int send) {
    if (!windisplay.hWin) return 0;
    // Cleared so that an error left by an earlier call is not taken for a failure of this one.
    SetLastError(0);
    BOOL ok = send ? SendNotifyMessageA(windisplay.hWin, message, wparam, lparam)
                   : PostMessageA(windisplay.hWin, message, wparam, lparam);
    if (windisplay.ownwindow && gOwnWake) SetEvent(gOwnWake);  // TARN's own loop takes it at once
    return ok || GetLastError() == 0;
}

void WINDOW_setkeybuffer(int size) {
    TARN_ASSERT(1 <= size && size <= 32);
    if (size < 1) size = 1;
    if (size > WINDOW_MAX_KEYS) size = WINDOW_MAX_KEYS;
    if (!iswinmsgmutex_allocated) {  // no key lock before the first main window
        gKeySize = size;
        return;
    }
    MUTEX_lock(&gKeyMutex);
    gKeySize = size;
    // Ring positions depend on the size, so a change of size also empties the ring.
    gKeyRead = gKeyCount = 0;
    MUTEX_unlock(&gKeyMutex);
}

uint32_t KEY_getkey(void) { return iswinmsgmutex_allocated ? NextKey(true) : 0; }
uint32_t KEY_peekkey(void) { return iswinmsgmutex_allocated ? NextKey(false) : 0; }

void MOUSE_setclip(int minx, int miny, int maxx, int maxy) {
    if (!iswinmsgmutex_allocated) return;
    MUTEX_lock(&gMsgMutex);
    gMouse.minx = minx;
    gMouse.miny = miny;
    gMouse.maxx = maxx;
    gMouse.maxy = maxy;
    // Applies the new clip at once: a stored x of 500 under a clip of 0 to 319 becomes 319 and the
    // cursor moves there.
    StorePosition(gMouse.x, gMouse.y, false);
    MUTEX_unlock(&gMsgMutex);
}

void MOUSE_setpos(int x, int y) {
    if (!iswinmsgmutex_allocated) return;
    // Decided once, so that the preparation and its undoing below take the same branch.
    bool main = THREAD_iscurrent(MAIN_THREAD);
    uint8_t saved[WINDOW_SAVE_SIZE];
    if (main) {
        WINDOW_save(saved);
        WINDOW_setnone();
    } else {
        THREAD_callhook(1);
    }
    MUTEX_lock(&gMsgMutex);
    // The cursor is not at the requested point yet, so it is moved even if nothing was clamped.
    StorePosition(x, y, true);
    MUTEX_unlock(&gMsgMutex);
    if (main)
        WINDOW_restore(saved);
    else
        THREAD_callhook(0);
}

// One lock covers all the reads, so buttons and position belong together. Null pointers are
// skipped.
void WINDOW_getmousestate(int* buttons, int* x, int* y) {
    if (iswinmsgmutex_allocated) MUTEX_lock(&gMsgMutex);
    if (buttons) *buttons = gMouse.buttons;
    if (x) *x = gMouse.x;
    if (y) *y = gMouse.y;
    if (iswinmsgmutex_allocated) MUTEX_unlock(&gMsgMutex);
}

// Installs no hooks itself: OnActivate does so at the next activation when a filter is set, and
// OnCreate does for a full-screen window.
void KEY_setsystemkeyfilter(int altfilter, KEY_SYSTEMFILTER filter) {
    gAltFilter = altfilter;
    gFilter = filter;
}

// Hooks may stay installed; without a filter they pass every key on.
void KEY_clearsystemkeyfilter(void) { gFilter = nullptr; }
