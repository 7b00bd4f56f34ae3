/*
 * Carries out the desktop's window, message, input and cursor calls on top of SDL2. Events from
 * SDL2, from input scripts and from tests all pass through Translate, which updates the key,
 * button and pointer state and posts messages into one queue per thread. PeekMessageA pumps those
 * sources on the main thread, takes from the caller's own queue and runs the message hooks;
 * DispatchMessageA then calls the window's procedure. Windows, classes, queues and hooks are
 * looked up under gLock, while the window thread holds gVideoMutex for as long as a job runs. Code
 * here that needs both locks takes gLock first.
 */
#include "port/win/window.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "port/shell/shell.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/sync.h"
#include "port/win/win.h"

namespace {

// One entry of gWindows. The class name is kept in lower case, since gClassStyles is looked up by
// it, and the procedure is a copy, so the window goes on working after its class is unregistered.
struct Window {
    std::string cls;
    WNDPROC proc;
    DWORD style;
    DWORD owner;  // thread id
    // The last size and place asked for or reported by SDL2, in window pixels. They are all there
    // is to go by when the window has no SDL2 window.
    int x, y, w, h;
    // Null when running without video or when SDL2 could not create the window, so test it before
    // use. Destroyed in DestroyWindow.
    SDL_Window* sdl;
    std::string text;
    int viewW = 0, viewH = 0;  // the picture's own size, stretched over the client area; 0 while unknown
};

struct Hook {
    int id;
    HOOKPROC proc;
    DWORD thread;  // WH_GETMESSAGE: the thread whose queue it watches, 0 for every one
};

// These tables are allocated and never freed, so code that still runs while the process exits
// finds them alive. The lock is recursive because holders call functions that take it again:
// Translate's move and resize cases hold it around Post.
std::recursive_mutex& gLock = *new std::recursive_mutex;
std::map<std::string, WNDPROC>& gClasses = *new std::map<std::string, WNDPROC>;
std::map<std::string, DWORD>& gClassStyles = *new std::map<std::string, DWORD>;
// Keyed by handle number. A handle is never a pointer to the entry, so a stale one is simply not
// found.
std::map<uintptr_t, Window>& gWindows = *new std::map<uintptr_t, Window>;
// By thread id. A thread's queue comes into being on its first post or peek.
std::map<DWORD, std::deque<MSG>>& gQueues = *new std::map<DWORD, std::deque<MSG>>;
std::map<uintptr_t, Hook>& gHooks = *new std::map<uintptr_t, Hook>;
// Handles count up by 0x10 and are not used again: the first window is 0x10010, the second
// 0x10020, and none equals kDesktop.
uintptr_t gNextWindow = 0x10010;
uintptr_t gNextHook = 0x20010;
uintptr_t gFocus;
int gCursorCount;
// In desktop coordinates: Translate adds the window's origin to SDL2's window-relative point
// before storing it.
POINT gCursor;
bool gClipped;
RECT gClip;
// Set once SDL2's video has started and left set. While it is false, PumpVideo and the cursor
// calls leave SDL2 alone.
bool gVideoUp;
BYTE gKeyDown[256];  // by virtual key, for the Alt and Ctrl bits
BYTE gDikDown[256];  // by input-device scan code (extended keys | 0x80), for raw keyboard reads
int64_t gRawX, gRawY, gRawWheel;  // running totals of mouse motion and wheel, for raw mouse reads

// Has no entry in gWindows, so window calls fail on it as on an unknown handle; GetDC accepts it
// by name.
const uintptr_t kDesktop = 0x10000;

// The window thread's one job at a time. The thread holds gVideoMutex while a job runs.
std::mutex& gVideoMutex = *new std::mutex;
// Serves both directions: the window thread waits for a job to be pending, everyone else for none
// to be. That is why each change wakes all waiters.
std::condition_variable& gVideoChange = *new std::condition_variable;
std::function<void()>& gWindowJob = *new std::function<void()>;
// True from the handing over of a job until it has returned; read and written under gVideoMutex.
bool gWindowJobPending;
bool gWindowThreadUp;

// Held around every SDL2 video call outside the window thread: taken once no job is left.
class VideoLock {
public:
    VideoLock() : m_lock(gVideoMutex) {
        // Owning the mutex is not enough: between the handing over of a job and the window
        // thread's waking, the mutex is free though the job is still to run. The wait lets the
        // mutex go meanwhile, so the job can get it. The mutex is not recursive, so a thread must
        // not hold two of these at once.
        gVideoChange.wait(m_lock, [] { return !gWindowJobPending; });
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

// A forked child (a crash report, a test's child) has no window thread and starts none: under
// the user-mode emulator a thread started in the child of a process with threads brings the
// emulator down. It runs its window jobs itself, with the lock and the job made anew: the
// parent's window thread may have held them (SDL2's start-up forks too, and its child goes on
// to start another program at once).
bool gJobsInline;
void ForgetWindowThread() {
    // Built anew in the same storage, so the references stay good. The old objects are not
    // destroyed first, because destroying a mutex that may be locked, or a condition that had
    // waiters, is undefined.
    new (&gVideoMutex) std::mutex;
    new (&gVideoChange) std::condition_variable;
    new (&gWindowJob) std::function<void()>;
    gWindowJobPending = false;
    gWindowThreadUp = false;
    gJobsInline = true;
}
struct ForkHandler {
    // Only the third handler is given: it runs in the child, before fork returns there. Being a
    // global's constructor, this registers it before main.
    ForkHandler() { pthread_atfork(nullptr, nullptr, ForgetWindowThread); }
} gForkHandler;

void WindowThread() {
    Clock::TakeAllProcessors();
    // Held all the time except inside the wait below, so a job runs with the lock taken and must
    // not ask for a VideoLock itself.
    std::unique_lock<std::mutex> lock(gVideoMutex);
    for (;;) {
        gVideoChange.wait(lock, [] { return gWindowJobPending; });
        gWindowJob();
        // Drops what the job captured before the waiters hear that it is done, so no capture
        // outlives the wait that covers it.
        gWindowJob = nullptr;
        gWindowJobPending = false;
        gVideoChange.notify_all();
    }
}

// The pointer is good only while gLock is held and the window is not destroyed. Adding other
// windows does not move it, as map entries stay in place.
Window* Find(HWND h) {
    auto it = gWindows.find(reinterpret_cast<uintptr_t>(h));
    return it == gWindows.end() ? nullptr : &it->second;
}

void ClientSize(const Window& w, int* cw, int* ch) {
    *cw = w.w, *ch = w.h;
    // SDL2 is asked because the size may have changed on the desktop while its event still sits in
    // the queue. This waits for a running window job.
    if (w.sdl) {
        VideoLock video;
        SDL_GetWindowSize(w.sdl, cw, ch);
    }
}

// Whether the window's client area shows a picture of another size (then its points are the picture's).
bool Scaled(const Window& w, int* cw, int* ch) {
    ClientSize(w, cw, ch);
    // The client size is filled in even when the answer is false. An 800 x 600 picture in a 1024 x
    // 768 window is scaled; in an 800 x 600 window, or with its size unknown (0), it is not and
    // points pass through unchanged.
    return w.viewW > 0 && w.viewH > 0 && *cw > 0 && *ch > 0 && (*cw != w.viewW || *ch != w.viewH);
}

void Origin(const Window& w, int* x, int* y) {
    *x = w.x, *y = w.y;
    if (w.sdl) {
        VideoLock video;
        SDL_GetWindowPosition(w.sdl, x, y);
    }
}

// A mouse point in the window's pixels as the handle's client point (the picture's pixels).
POINT PointerToClient(HWND h, int x, int y) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(h);
    int cw, ch;
    // An unknown window or an unscaled one gives the point back as it came. With an 800 x 600
    // picture in a 1024 x 768 window, (1000, 700) becomes (781, 546).
    if (!w || !Scaled(*w, &cw, &ch)) return POINT{x, y};
    return Win_WindowToView(cw, ch, w->viewW, w->viewH, POINT{x, y});
}

// Starts SDL2's video at the first need. A failed start is not remembered, so the next call tries
// again. It takes the VideoLock itself, so callers must not hold one.
bool VideoUp() {
    if (gVideoUp) return true;
    if (!Win_UsesVideo()) return false;
    VideoLock video;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "window: no video (%s); running without windows\n", SDL_GetError());
        return false;
    }
    gVideoUp = true;
    return true;
}

void Post(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(h);
    // A null or unknown window puts the message in the calling thread's own queue. The time and
    // the pointer's place are those of the posting, not of the later peek.
    DWORD owner = w ? w->owner : GetCurrentThreadId();
    POINT pt = gCursor;
    gQueues[owner].push_back(MSG{h, msg, wp, lp, timeGetTime(), pt});
}

HWND FocusWindow() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (gFocus && gWindows.count(gFocus)) return reinterpret_cast<HWND>(gFocus);
    // With no focus recorded, the lowest handle, which is the oldest window, takes the input, so
    // keys have a receiver even when no window was created visible. Null when there are no
    // windows.
    return gWindows.empty() ? nullptr : reinterpret_cast<HWND>(gWindows.begin()->first);
}

HWND WindowOfSdl(uint32_t id) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    for (auto& [h, w] : gWindows)
        if (w.sdl && SDL_GetWindowID(w.sdl) == id) return reinterpret_cast<HWND>(h);
    // Scripted events carry window id 0, and windows without video have no SDL2 window to match;
    // both end at the focus window.
    return FocusWindow();
}

// ---- keys -------------------------------------------------------------------------------------
struct KeyRow {
    SDL_Scancode sc;
    // The scan code without its extended mark. Enter and keypad Enter share 0x1C and differ only
    // in the next field.
    BYTE scan;
    bool ext;
    BYTE vk;
};

// Left and right Shift, Ctrl and Alt share one virtual key and are told apart by scan code or
// extended mark: both Shifts are 0x10, with scan codes 0x2A and 0x36. A key that is not listed
// here produces no key message and no raw state.
const KeyRow kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, false, 0x1B}, {SDL_SCANCODE_1, 0x02, false, '1'}, {SDL_SCANCODE_2, 0x03, false, '2'},
    {SDL_SCANCODE_3, 0x04, false, '3'}, {SDL_SCANCODE_4, 0x05, false, '4'}, {SDL_SCANCODE_5, 0x06, false, '5'},
    {SDL_SCANCODE_6, 0x07, false, '6'}, {SDL_SCANCODE_7, 0x08, false, '7'}, {SDL_SCANCODE_8, 0x09, false, '8'},
    {SDL_SCANCODE_9, 0x0A, false, '9'}, {SDL_SCANCODE_0, 0x0B, false, '0'}, {SDL_SCANCODE_MINUS, 0x0C, false, 0xBD},
    {SDL_SCANCODE_EQUALS, 0x0D, false, 0xBB}, {SDL_SCANCODE_BACKSPACE, 0x0E, false, 0x08},
    {SDL_SCANCODE_TAB, 0x0F, false, 0x09}, {SDL_SCANCODE_Q, 0x10, false, 'Q'}, {SDL_SCANCODE_W, 0x11, false, 'W'},
    {SDL_SCANCODE_E, 0x12, false, 'E'}, {SDL_SCANCODE_R, 0x13, false, 'R'}, {SDL_SCANCODE_T, 0x14, false, 'T'},
    {SDL_SCANCODE_Y, 0x15, false, 'Y'}, {SDL_SCANCODE_U, 0x16, false, 'U'}, {SDL_SCANCODE_I, 0x17, false, 'I'},
    {SDL_SCANCODE_O, 0x18, false, 'O'}, {SDL_SCANCODE_P, 0x19, false, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, false, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, false, 0xDD},
    {SDL_SCANCODE_RETURN, 0x1C, false, 0x0D}, {SDL_SCANCODE_LCTRL, 0x1D, false, 0x11},
    {SDL_SCANCODE_A, 0x1E, false, 'A'}, {SDL_SCANCODE_S, 0x1F, false, 'S'}, {SDL_SCANCODE_D, 0x20, false, 'D'},
    {SDL_SCANCODE_F, 0x21, false, 'F'}, {SDL_SCANCODE_G, 0x22, false, 'G'}, {SDL_SCANCODE_H, 0x23, false, 'H'},
    {SDL_SCANCODE_J, 0x24, false, 'J'}, {SDL_SCANCODE_K, 0x25, false, 'K'}, {SDL_SCANCODE_L, 0x26, false, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, false, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0x28, false, 0xDE},
    {SDL_SCANCODE_GRAVE, 0x29, false, 0xC0}, {SDL_SCANCODE_LSHIFT, 0x2A, false, 0x10},
    {SDL_SCANCODE_BACKSLASH, 0x2B, false, 0xDC}, {SDL_SCANCODE_Z, 0x2C, false, 'Z'}, {SDL_SCANCODE_X, 0x2D, false, 'X'},
    {SDL_SCANCODE_C, 0x2E, false, 'C'}, {SDL_SCANCODE_V, 0x2F, false, 'V'}, {SDL_SCANCODE_B, 0x30, false, 'B'},
    {SDL_SCANCODE_N, 0x31, false, 'N'}, {SDL_SCANCODE_M, 0x32, false, 'M'}, {SDL_SCANCODE_COMMA, 0x33, false, 0xBC},
    {SDL_SCANCODE_PERIOD, 0x34, false, 0xBE}, {SDL_SCANCODE_SLASH, 0x35, false, 0xBF},
    {SDL_SCANCODE_RSHIFT, 0x36, false, 0x10}, {SDL_SCANCODE_KP_MULTIPLY, 0x37, false, 0x6A},
    {SDL_SCANCODE_LALT, 0x38, false, 0x12}, {SDL_SCANCODE_SPACE, 0x39, false, 0x20},
    {SDL_SCANCODE_CAPSLOCK, 0x3A, false, 0x14}, {SDL_SCANCODE_F1, 0x3B, false, 0x70},
    {SDL_SCANCODE_F2, 0x3C, false, 0x71}, {SDL_SCANCODE_F3, 0x3D, false, 0x72}, {SDL_SCANCODE_F4, 0x3E, false, 0x73},
    {SDL_SCANCODE_F5, 0x3F, false, 0x74}, {SDL_SCANCODE_F6, 0x40, false, 0x75}, {SDL_SCANCODE_F7, 0x41, false, 0x76},
    {SDL_SCANCODE_F8, 0x42, false, 0x77}, {SDL_SCANCODE_F9, 0x43, false, 0x78}, {SDL_SCANCODE_F10, 0x44, false, 0x79},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, false, 0x90}, {SDL_SCANCODE_SCROLLLOCK, 0x46, false, 0x91},
    {SDL_SCANCODE_KP_7, 0x47, false, 0x67}, {SDL_SCANCODE_KP_8, 0x48, false, 0x68}, {SDL_SCANCODE_KP_9, 0x49, false, 0x69},
    {SDL_SCANCODE_KP_MINUS, 0x4A, false, 0x6D}, {SDL_SCANCODE_KP_4, 0x4B, false, 0x64},
    {SDL_SCANCODE_KP_5, 0x4C, false, 0x65}, {SDL_SCANCODE_KP_6, 0x4D, false, 0x66}, {SDL_SCANCODE_KP_PLUS, 0x4E, false, 0x6B},
    {SDL_SCANCODE_KP_1, 0x4F, false, 0x61}, {SDL_SCANCODE_KP_2, 0x50, false, 0x62}, {SDL_SCANCODE_KP_3, 0x51, false, 0x63},
    {SDL_SCANCODE_KP_0, 0x52, false, 0x60}, {SDL_SCANCODE_KP_PERIOD, 0x53, false, 0x6E},
    {SDL_SCANCODE_F11, 0x57, false, 0x7A}, {SDL_SCANCODE_F12, 0x58, false, 0x7B},
    {SDL_SCANCODE_KP_ENTER, 0x1C, true, 0x0D}, {SDL_SCANCODE_RCTRL, 0x1D, true, 0x11},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, true, 0x6F}, {SDL_SCANCODE_PRINTSCREEN, 0x37, true, 0x2C},
    {SDL_SCANCODE_RALT, 0x38, true, 0x12}, {SDL_SCANCODE_PAUSE, 0x45, true, 0x13}, {SDL_SCANCODE_HOME, 0x47, true, 0x24},
    {SDL_SCANCODE_UP, 0x48, true, 0x26}, {SDL_SCANCODE_PAGEUP, 0x49, true, 0x21}, {SDL_SCANCODE_LEFT, 0x4B, true, 0x25},
    {SDL_SCANCODE_RIGHT, 0x4D, true, 0x27}, {SDL_SCANCODE_END, 0x4F, true, 0x23}, {SDL_SCANCODE_DOWN, 0x50, true, 0x28},
    {SDL_SCANCODE_PAGEDOWN, 0x51, true, 0x22}, {SDL_SCANCODE_INSERT, 0x52, true, 0x2D},
    {SDL_SCANCODE_DELETE, 0x53, true, 0x2E}, {SDL_SCANCODE_LGUI, 0x5B, true, 0x5B}, {SDL_SCANCODE_RGUI, 0x5C, true, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D, true, 0x5D},
};

// Runs the installed hooks over a key; true when one swallows it.
bool Hooked(const WinKey& k, bool down, LPARAM lp, UINT msg) {
    // The hooks are copied under the lock and called without it, so a hook may install or remove
    // hooks. One removed during this key can still be called for it from the copy. They run in
    // order of installation, as handles only grow.
    std::vector<Hook> hooks;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        for (auto& [h, hook] : gHooks) hooks.push_back(hook);
    }
    for (auto& hook : hooks) {
        if (hook.id == WH_KEYBOARD) {
            if (hook.proc(HC_ACTION, k.vk, lp)) return true;
        } else if (hook.id == WH_KEYBOARD_LL) {
            // The low-level hook gets a pointer to this local record, which is good only during
            // the call.
            KBDLLHOOKSTRUCT ll{k.vk, k.scan, DWORD((k.extended ? DWORD(LLKHF_EXTENDED) : 0u) |
                                                   ((lp & KF_ALTDOWN_BIT) ? DWORD(LLKHF_ALTDOWN) : 0u) | (down ? 0u : DWORD(LLKHF_UP))),
                               timeGetTime(), 0};
            if (hook.proc(HC_ACTION, msg, reinterpret_cast<LPARAM>(&ll))) return true;
        }
    }
    return false;
}

void KeyEvent(SDL_Scancode sc, bool down, int repeat, bool isRepeat) {
    WinKey k;
    if (!Win_TranslateScancode(sc, &k)) return;
    // The key tables change before the hooks run, so a key that a hook swallows still shows in raw
    // keyboard reads.
    gDikDown[k.dik] = down ? 0x80 : 0;
    bool prev = gKeyDown[k.vk] != 0;
    gKeyDown[k.vk] = down ? 1 : 0;
    // Read after the update above: a press of Alt already counts as Alt held, while its release no
    // longer does. The choice of message below therefore tests for the Alt key by name as well.
    bool alt = gKeyDown[VK_MENU] != 0;
    bool ctrl = gKeyDown[VK_CONTROL] != 0;
    // Keys with Alt held are system keys unless Ctrl is held too; F10 and Alt itself are always
    // system keys. So Alt+Enter gives WM_SYSKEYDOWN, and Ctrl+Alt+A gives WM_KEYDOWN.
    UINT msg;
    if (down)
        msg = (alt && !ctrl) || k.vk == VK_F10 || k.vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
        msg = (alt && !ctrl) || k.vk == VK_F10 || k.vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP;
    if (repeat < 1) repeat = 1;
    // The count fills the low 16 bits and the scan code the next 8. A first press of the Up arrow
    // gives 1 | 0x48 << 16 | KF_EXTENDED_BIT.
    LPARAM lp = LPARAM(repeat & 0xFFFF) | (LPARAM(k.scan) << 16) | (k.extended ? KF_EXTENDED_BIT : 0) |
                (alt ? KF_ALTDOWN_BIT : 0);
    // A release always says that the key was down before and sets the top bit. A press says so
    // only when the key was already held or SDL2 marked it a repeat.
    if (!down)
        lp |= KF_REPEAT_BIT | LPARAM(0x80000000u);
    else if (prev || isRepeat)
        lp |= KF_REPEAT_BIT;
    if (Hooked(k, down, lp, msg)) return;
    Post(FocusWindow(), msg, k.vk, lp);
}

void TextEvent(const char* utf8) {
    std::u16string wide = Text_Utf8ToUtf16(utf8);
    // One message for each 16-bit unit, so a character outside the basic plane, which takes two
    // units, arrives as two question marks.
    for (char16_t c : wide) {
        // The game's narrow text is Windows-1252: characters outside it arrive as '?'.
        unsigned ch = c < 0x100 ? c : '?';
        Post(FocusWindow(), WM_CHAR, ch, 1);
    }
}

WPARAM ButtonState(uint32_t sdlState) {
    WPARAM w = 0;
    if (sdlState & SDL_BUTTON_LMASK) w |= MK_LBUTTON;
    if (sdlState & SDL_BUTTON_RMASK) w |= MK_RBUTTON;
    if (sdlState & SDL_BUTTON_MMASK) w |= MK_MBUTTON;
    if (gKeyDown[VK_SHIFT]) w |= MK_SHIFT;
    if (gKeyDown[VK_CONTROL]) w |= MK_CONTROL;
    return w;
}

// Each coordinate is cut to 16 bits, x in the low half: (-1, 2) becomes 0x0002FFFF. Going through
// uint16_t keeps a negative x from spilling into y.
LPARAM XY(int x, int y) { return LPARAM((uint32_t(uint16_t(x))) | (uint32_t(uint16_t(y)) << 16)); }

uint32_t gButtons;  // SDL button mask as this layer saw it

// Call it without a VideoLock: the handlers ask for window positions and sizes, which take that
// lock themselves.
void Translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            KeyEvent(e.key.keysym.scancode, e.type == SDL_KEYDOWN, e.key.repeat > 1 ? e.key.repeat : 1,
                     e.key.repeat != 0);
            break;
        case SDL_TEXTINPUT:
            TextEvent(e.text.text);
            break;
        case SDL_MOUSEMOTION: {
            HWND h = WindowOfSdl(e.motion.windowID);
            // Kept to work out how far the pointer moved when the event brings no relative motion,
            // as scripted moves do not.
            POINT before = gCursor;
            gCursor = POINT{e.motion.x, e.motion.y};
            {
                std::lock_guard<std::recursive_mutex> l(gLock);
                int ox = 0, oy = 0;
                if (Window* w = Find(h)) Origin(*w, &ox, &oy);
                gCursor.x += ox, gCursor.y += oy;
            }
            // Relative motion when SDL2 gives it (it goes on at the screen's edge), else the move.
            if (e.motion.xrel || e.motion.yrel)
                gRawX += e.motion.xrel, gRawY += e.motion.yrel;
            else
                gRawX += gCursor.x - before.x, gRawY += gCursor.y - before.y;
            POINT at = PointerToClient(h, e.motion.x, e.motion.y);
            Post(h, WM_MOUSEMOVE, ButtonState(gButtons), XY(at.x, at.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            UINT base;
            uint32_t mask;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: base = WM_LBUTTONDOWN, mask = SDL_BUTTON_LMASK; break;
                case SDL_BUTTON_RIGHT: base = WM_RBUTTONDOWN, mask = SDL_BUTTON_RMASK; break;
                case SDL_BUTTON_MIDDLE: base = WM_MBUTTONDOWN, mask = SDL_BUTTON_MMASK; break;
                // Other buttons are dropped before any state changes.
                default: return;
            }
            // The mask changes before the message is built, so a press carries its own button's
            // flag and a release does not.
            if (down)
                gButtons |= mask;
            else
                gButtons &= ~mask;
            // The three messages of a button follow one another: down, up, double click. With
            // WM_LBUTTONDOWN at 0x201, a release is 0x202 and a second click 0x203. Only a count
            // of exactly 2 is a double click; a third click is a plain press again.
            UINT msg = down ? (e.button.clicks == 2 ? base + 2 : base) : base + 1;
            HWND h = WindowOfSdl(e.button.windowID);
            POINT at = PointerToClient(h, e.button.x, e.button.y);
            Post(h, msg, ButtonState(gButtons), XY(at.x, at.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            // One notch is 120, as a signed 16-bit number in the high word: one notch down is
            // -120, stored as 0xFF88.
            WPARAM wp = (WPARAM(uint16_t(int16_t(e.wheel.y * 120))) << 16) | ButtonState(gButtons);
            gRawWheel += e.wheel.y * 120;
            // The wheel message carries the desktop position, unlike the other mouse messages,
            // whose points are relative to the client area.
            POINT p = gCursor;
            Post(WindowOfSdl(e.wheel.windowID), WM_MOUSEWHEEL, wp, XY(p.x, p.y));
            break;
        }
        case SDL_WINDOWEVENT: {
            HWND h = WindowOfSdl(e.window.windowID);
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    gFocus = reinterpret_cast<uintptr_t>(h);
                    Post(h, WM_ACTIVATEAPP, 1, 0);
                    Post(h, WM_ACTIVATE, WA_ACTIVE, 0);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Releases made while another window has the focus do not come here, so all
                    // keys are taken as up; otherwise Alt held during a switch away would turn
                    // later keys into system keys. No key-up messages are posted for them.
                    std::memset(gKeyDown, 0, sizeof(gKeyDown));
                    std::memset(gDikDown, 0, sizeof(gDikDown));
                    Post(h, WM_ACTIVATE, WA_INACTIVE, 0);
                    Post(h, WM_ACTIVATEAPP, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    Post(h, WM_ACTIVATE, WA_INACTIVE | (1 << 16), 0);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    // Both ways of closing are served: the quit request for a loop that asks
                    // Win_QuitRequested, and the message for the window's procedure.
                    Win_RequestQuit();
                    Post(h, WM_CLOSE, 0, 0);
                    break;
                case SDL_WINDOWEVENT_MOVED: {
                    std::lock_guard<std::recursive_mutex> l(gLock);
                    if (Window* w = Find(h)) w->x = e.window.data1, w->y = e.window.data2;
                    Post(h, WM_MOVE, 0, XY(e.window.data1, e.window.data2));
                    break;
                }
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    std::lock_guard<std::recursive_mutex> l(gLock);
                    if (Window* w = Find(h)) w->w = e.window.data1, w->h = e.window.data2;
                    Post(h, WM_SIZE, 0, XY(e.window.data1, e.window.data2));
                    break;
                }
                case SDL_WINDOWEVENT_EXPOSED:
                    Post(h, WM_PAINT, 0, 0);
                    break;
                default:
                    break;
            }
            break;
        }
        case SDL_QUIT:
            Win_RequestQuit();
            Post(FocusWindow(), WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
}

// ---- scripted input -------------------------------------------------------------------------------
struct ScriptLine {
    // Milliseconds since the script's start, not since the line before.
    uint32_t ms;
    SDL_Event event;
};
std::deque<ScriptLine>& gScript = *new std::deque<ScriptLine>;
bool gScriptLoaded;
bool gScriptStarted;
DWORD gScriptStart;

void FeedScript() {
    if (!gScriptLoaded) {
        // Set before loading, so the variable is looked at once and a script that failed to load
        // is not tried again.
        gScriptLoaded = true;
        const char* path = std::getenv("TZ2_INPUT_SCRIPT");
        if (path && *path) Win_LoadInputScript(path);
    }
    if (gScript.empty()) return;
    if (!gScriptStarted) {
        gScriptStarted = true;
        // The clock starts at the first pump that finds lines waiting, so time spent before the
        // message loop runs does not count.
        gScriptStart = timeGetTime();
    }
    // Unsigned subtraction stays right when the millisecond counter wraps around.
    DWORD now = timeGetTime() - gScriptStart;
    // Only the front line is looked at, so lines play in file order: a line for 10 ms that stands
    // after one for 50 ms plays at 50 ms, right behind it.
    while (!gScript.empty() && gScript.front().ms <= now) {
        SDL_Event e = gScript.front().event;
        // Removed before it is played, because a key hook run by the event may peek for messages
        // and come back here; the line would then play twice.
        gScript.pop_front();
        // Scripts point in the picture's pixels, as a frame dump shows them: send the window's pixel.
        if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
            std::lock_guard<std::recursive_mutex> l(gLock);
            Sint32& x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            Sint32& y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            // The event names no window, so Translate will give it to the focus window; that
            // window's scale is the one to undo here.
            Window* w = Find(FocusWindow());
            int cw, ch;
            if (w && Scaled(*w, &cw, &ch)) {
                // Translate maps the point back. With 800 x 600 shown in 1024 x 768, (781, 546) is
                // sent as (1000, 699) and arrives as (781, 546) again.
                POINT p = Win_ViewToWindow(cw, ch, w->viewW, w->viewH, POINT{x, y});
                x = p.x, y = p.y;
            }
        }
        Win_InjectEvent(e);
    }
}

// Takes the window's events from SDL2 into the message queues, unless the window thread is busy
// with a job (showing a frame, which first waits for the frame's drawing): then the events are
// left for the next look, at the latest the device's wait for the frame to be shown, and the
// game goes on with its next frame meanwhile. They are handled with the lock let go, since their
// handling asks the window layer again.
void PumpVideo() {
    if (!gVideoUp) return;
    for (;;) {
        SDL_Event e;
        {
            std::unique_lock<std::mutex> video(gVideoMutex, std::try_to_lock);
            // The flag is tested as well as the lock: a job just handed over may not have taken
            // the mutex yet.
            if (!video.owns_lock() || gWindowJobPending) return;
            if (!SDL_PollEvent(&e)) return;
        }
        Translate(e);
    }
}

void Pump() {
    // Scripted lines come first and need no video, so scripts also play headless.
    FeedScript();
    PumpVideo();
}

bool Matches(const MSG& m, HWND h, UINT first, UINT last) {
    if (h && m.hwnd != h) return false;
    // A range of 0 to 0 means every message, and a null handle means every window.
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

}  // namespace

bool Win_UsesVideo() {
    const char* h = std::getenv("TZ2_HEADLESS");
    // Unset, empty and "0" leave video allowed; any other value turns it off, whatever the
    // display.
    if (h && *h && std::strcmp(h, "0") != 0) return false;
    const char* d = std::getenv("SDL_VIDEODRIVER");
    // A named SDL2 driver counts as a display, so the "dummy" driver gives real SDL2 windows on a
    // machine without a screen.
    return Win_HasDisplay() || (d && *d);
}

void Win_RunWindowJob(std::function<void()> job) {
    // Waits for the job before, so the single slot is never overwritten and jobs run in the order
    // given. After that the call returns without waiting for the new job.
    VideoLock video;
    if (gJobsInline) {
        // Runs under the lock, as it would on the window thread, so the same rule holds: the job
        // must not take a VideoLock or hand over another job.
        job();
        return;
    }
    if (!gWindowThreadUp) {
        // Never joined: the thread waits for jobs until the process ends.
        std::thread(WindowThread).detach();
        gWindowThreadUp = true;
    }
    gWindowJob = std::move(job);
    gWindowJobPending = true;
    gVideoChange.notify_all();
}

// Taking the lock is the whole wait, since VideoLock returns only when no job is pending. It is
// let go before PumpVideo, which tries the same non-recursive mutex.
void Win_WaitWindowJobs() {
    { VideoLock video; }
    // Only the main thread starts jobs: the window thread is idle now, and the events it kept
    // back are taken.
    if (Clock::IsMainThread()) PumpVideo();
}

bool Win_WindowJobsInline() { return gJobsInline; }

// The window layer keeps ownership: the pointer ends with DestroyWindow. Null for an unknown
// handle or a window without video.
SDL_Window* Win_SdlWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    return w ? w->sdl : nullptr;
}

// The raw index is the scan code with 0x80 added for extended keys: Up is 0x48 and becomes 0xC8,
// apart from keypad 8 at 0x48. For an unlisted key the output is left untouched.
bool Win_TranslateScancode(SDL_Scancode sc, WinKey* key) {
    for (const KeyRow& r : kKeys)
        if (r.sc == sc) {
            *key = WinKey{r.scan, r.ext, BYTE(r.ext ? r.scan | 0x80 : r.scan), r.vk};
            return true;
        }
    return false;
}

void Win_InjectEvent(const SDL_Event& event) { Translate(event); }

// Indexed by that raw code; 0x80 means held and 0 means up.
void Win_GetRawKeyboard(BYTE table[256]) { std::memcpy(table, gDikDown, 256); }

// Motion and wheel are totals that are never reset here, so a reader takes the difference from its
// last call. Each pointer may be null. The button bits are 1 left, 2 right and 4 middle, which is
// not SDL2's order.
void Win_GetRawMouse(int64_t* x, int64_t* y, int64_t* wheel, uint32_t* buttons) {
    if (x) *x = gRawX;
    if (y) *y = gRawY;
    if (wheel) *wheel = gRawWheel;
    if (buttons)
        *buttons = ((gButtons & SDL_BUTTON_LMASK) ? 1u : 0u) | ((gButtons & SDL_BUTTON_RMASK) ? 2u : 0u) |
                   ((gButtons & SDL_BUTTON_MMASK) ? 4u : 0u);
}

void Win_InjectKey(SDL_Scancode sc, bool down, int repeat) { KeyEvent(sc, down, repeat, false); }

bool Win_LoadInputScript(const char* path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "input script: cannot open %s\n", path);
        return false;
    }
    // Collected apart and handed over only when the whole file has been understood, so a bad line
    // leaves nothing of the script behind.
    std::deque<ScriptLine> lines;
    std::string line;
    int n = 0;
    // A button is pressed where the script's last move left the pointer.
    POINT pointer = gCursor;
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        long ms;
        std::string kind;
        SDL_Event e{};
        bool ok = bool(s >> ms >> kind) && ms >= 0;
        if (ok && kind == "key") {
            std::string name, dir;
            int repeat = 0;
            ok = bool(s >> name >> dir) && (dir == "down" || dir == "up");
            // Key names with spaces ("Left Shift") are written with underscores.
            std::replace(name.begin(), name.end(), '_', ' ');
            // The count is optional: when no number follows, the line is still good and the count
            // is 0.
            if (s >> repeat) ok = ok && repeat >= 1 && repeat <= 0xFFFF;
            SDL_Scancode sc = ok ? SDL_GetScancodeFromName(name.c_str()) : SDL_SCANCODE_UNKNOWN;
            WinKey k;
            ok = ok && sc != SDL_SCANCODE_UNKNOWN && Win_TranslateScancode(sc, &k);
            e.type = dir == "down" ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = sc;
            // SDL2's field holds 8 bits, so 300 becomes 255. A count of 0 or 1 is stored as 0,
            // which marks a first press and not a repeat.
            e.key.repeat = uint8_t(repeat > 1 ? (repeat > 255 ? 255 : repeat) : 0);
        } else if (ok && kind == "text") {
            std::string rest;
            std::getline(s >> std::ws, rest);
            // One byte must stay free for the closing NUL, which is copied with the text.
            ok = !rest.empty() && rest.size() < sizeof(e.text.text);
            e.type = SDL_TEXTINPUT;
            if (ok) std::memcpy(e.text.text, rest.c_str(), rest.size() + 1);
        } else if (ok && kind == "move") {
            e.type = SDL_MOUSEMOTION;
            ok = bool(s >> e.motion.x >> e.motion.y);
            if (ok) pointer = POINT{e.motion.x, e.motion.y};
        } else if (ok && kind == "button") {
            std::string which, dir;
            ok = bool(s >> which >> dir) && (dir == "down" || dir == "up");
            e.type = dir == "down" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            // An unknown button name gives 0, which is refused below.
            e.button.button = which == "left" ? SDL_BUTTON_LEFT : which == "right" ? SDL_BUTTON_RIGHT
                              : which == "middle" ? SDL_BUTTON_MIDDLE : 0;
            // A scripted press is always a single click, even when two follow closely.
            e.button.clicks = 1;
            e.button.x = pointer.x;
            e.button.y = pointer.y;
            ok = ok && e.button.button != 0;
        } else if (ok && kind == "wheel") {
            e.type = SDL_MOUSEWHEEL;
            // Keeps the wheel distance within a signed 16-bit number: 255 notches make 30600.
            ok = bool(s >> e.wheel.y) && e.wheel.y > -256 && e.wheel.y < 256;
        } else if (ok && kind == "focus") {
            int on = -1;
            ok = bool(s >> on) && (on == 0 || on == 1);
            e.type = SDL_WINDOWEVENT;
            e.window.event = on == 1 ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        } else if (ok && kind == "quit") {
            e.type = SDL_QUIT;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "input script %s line %d: not understood: %s; the script is refused\n", path, n,
                         line.c_str());
            return false;
        }
        lines.push_back(ScriptLine{uint32_t(ms), e});
    }
    // Added behind any lines still waiting, which play first. Restarting the clock sets those back
    // to count from the next peek too.
    gScript.insert(gScript.end(), lines.begin(), lines.end());
    gScriptStarted = false;  // its times count from the next peek
    return true;
}

// ---- classes and windows ------------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* cls) {
    if (!cls || !cls->lpszClassName || !cls->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> l(gLock);
    std::string name = cls->lpszClassName;
    // Class names compare without regard to case, so registering, looking up and removing all go
    // by the lower-case form.
    for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (gClasses.count(name)) {
        SetLastError(1410);  // class already exists
        return 0;
    }
    gClasses[name] = cls->lpfnWndProc;
    gClassStyles[name] = cls->style;
    return ATOM(0xC000 + gClasses.size());
}

BOOL UnregisterClassA(const char* name, HINSTANCE) {
    if (!name) return FALSE;
    std::lock_guard<std::recursive_mutex> l(gLock);
    std::string n = name;
    for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Windows already made keep their own copy of the procedure; only their class style is gone.
    gClassStyles.erase(n);
    return gClasses.erase(n) ? TRUE : FALSE;
}

HWND CreateWindowExA(DWORD, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND, HMENU, HINSTANCE, void*) {
    HWND h;
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        std::string n = className ? className : "";
        for (auto& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto it = gClasses.find(n);
        if (it == gClasses.end()) {
            SetLastError(1407);  // class does not exist
            return nullptr;
        }
        proc = it->second;
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = 0;
        // A size left to the system, or one that is not positive, becomes 640 x 480, each side on
        // its own.
        if (width == CW_USEDEFAULT || width <= 0) width = 640;
        if (height == CW_USEDEFAULT || height <= 0) height = 480;
        SDL_Window* sdl = nullptr;
        if (VideoUp()) {
            Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
            if (style & WS_CAPTION) flags |= 0;
            else flags |= SDL_WINDOW_BORDERLESS;
            std::string title = Text_Cp1252ToUtf8(windowName ? windowName : "");
            // Taken only now: VideoUp above takes the same non-recursive lock.
            VideoLock video;
            sdl = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
            // Not fatal: the window still gets a handle and its messages and works from its
            // recorded size and place.
            if (!sdl) std::fprintf(stderr, "window: SDL_CreateWindow failed (%s)\n", SDL_GetError());
        }
        uintptr_t id = gNextWindow;
        gNextWindow += 0x10;
        gWindows[id] = Window{n, proc, style, GetCurrentThreadId(), x, y, width, height, sdl, windowName ? windowName : ""};
        // The first visible window takes the focus without any activation message; a later one
        // gets it from SetFocus or from SDL2.
        if (!gFocus && (style & WS_VISIBLE)) gFocus = id;
        h = reinterpret_cast<HWND>(id);
    }
    // Called with the lock let go and the window already in the table, so the procedure can use
    // its new handle and other threads are not held up. Its answer is not looked at.
    proc(h, WM_CREATE, 0, 0);
    return h;
}

BOOL DestroyWindow(HWND hwnd) {
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        Window* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        proc = w->proc;
    }
    // The window still exists during this message, so its procedure can ask about it.
    proc(hwnd, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Looked up again, because the procedure ran without the lock and may have destroyed the
    // window itself. The steps below do no harm then.
    Window* w = Find(hwnd);
    if (w && w->sdl) {
        VideoLock video;
        SDL_DestroyWindow(w->sdl);
    }
    gWindows.erase(reinterpret_cast<uintptr_t>(hwnd));
    if (gFocus == reinterpret_cast<uintptr_t>(hwnd)) gFocus = 0;
    // Messages for the window are dropped from every thread's queue, so none is handed out with a
    // dead handle.
    for (auto& [t, q] : gQueues)
        for (auto it = q.begin(); it != q.end();) it = it->hwnd == hwnd ? q.erase(it) : it + 1;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return Find(hwnd) ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
    // Closing is the one message with a default effect; WM_DESTROY posts no quit message, so that
    // is up to the window's own procedure.
    if (msg == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The answer is whether the window was visible before the call, not whether the call worked.
    // Every command but SW_HIDE, minimizing included, marks it visible.
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    if (cmd == SW_HIDE)
        w->style &= ~WS_VISIBLE;
    else
        w->style |= WS_VISIBLE;
    if (w->sdl) {
        VideoLock video;
        if (cmd == SW_HIDE) SDL_HideWindow(w->sdl);
        else if (cmd == SW_MINIMIZE) SDL_MinimizeWindow(w->sdl);
        else if (cmd == SW_RESTORE) SDL_RestoreWindow(w->sdl);
        else SDL_ShowWindow(w->sdl);
    }
    return was;
}

BOOL UpdateWindow(HWND hwnd) { return IsWindow(hwnd); }

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The flags say what to leave alone. The recorded place and size are then both sent to SDL2,
    // so a left-out half is set to its old value.
    if (!(flags & 0x2)) w->x = x, w->y = y;        // SWP_NOMOVE
    if (!(flags & 0x1) && cx > 0 && cy > 0) w->w = cx, w->h = cy;  // SWP_NOSIZE
    if (w->sdl) {
        VideoLock video;
        SDL_SetWindowPosition(w->sdl, w->x, w->y);
        SDL_SetWindowSize(w->sdl, w->w, w->h);
        if (flags & 0x40) SDL_ShowWindow(w->sdl);  // SWP_SHOWWINDOW
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, 0);
}

HWND SetFocus(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    HWND old = reinterpret_cast<HWND>(gFocus);
    // An unknown or null handle leaves the focus where it was. No focus messages are posted.
    if (Find(hwnd)) gFocus = reinterpret_cast<uintptr_t>(hwnd);
    return old;
}

HWND SetActiveWindow(HWND hwnd) { return SetFocus(hwnd); }

BOOL SetForegroundWindow(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (w->sdl) {
        VideoLock video;
        SDL_RaiseWindow(w->sdl);
    }
    return TRUE;
}

HWND GetDesktopWindow() { return reinterpret_cast<HWND>(kDesktop); }

HWND GetForegroundWindow() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Unlike FocusWindow this does not fall back on another window: null means that none has the
    // focus.
    return gFocus && gWindows.count(gFocus) ? reinterpret_cast<HWND>(gFocus) : nullptr;
}

BOOL IsIconic(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    return w && w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

// Answers from the recorded size in window pixels without asking SDL2, so it does not wait for a
// window job.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->w, w->h};
    return TRUE;
}

// Window frames count as having no thickness, so the rectangle stays as it is.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL BringWindowToTop(HWND hwnd) { return SetForegroundWindow(hwnd); }

BOOL SetWindowTextA(HWND hwnd, const char* text) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->text = text ? text : "";
    if (w->sdl) {
        VideoLock video;
        SDL_SetWindowTitle(w->sdl, Text_Cp1252ToUtf8(w->text.c_str()).c_str());
    }
    return TRUE;
}

int GetWindowTextA(HWND hwnd, char* text, int size) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w || !text || size <= 0) return 0;
    // Cuts the text to leave room for the NUL: "Title" into 4 bytes gives "Tit" and the answer 3.
    int n = int(std::min<size_t>(w->text.size(), size_t(size - 1)));
    std::memcpy(text, w->text.data(), size_t(n));
    text[n] = 0;
    return n;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    return w && index == GWL_STYLE ? LONG(w->style) : 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w || index != GWL_STYLE) return 0;
    LONG old = LONG(w->style);
    w->style = DWORD(value);
    if (w->sdl) {
        VideoLock video;
        // Of the style's bits only the resizable frame is passed on to SDL2; the others are just
        // recorded.
        SDL_SetWindowResizable(w->sdl, (w->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    }
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w || index != GCL_STYLE) return 0;
    auto it = gClassStyles.find(w->cls);
    return it == gClassStyles.end() ? 0 : it->second;
}

DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w || index != GCL_STYLE) return 0;
    // The style belongs to the class, so the change shows for all its windows. A class without an
    // entry gets one, starting from 0.
    DWORD& style = gClassStyles[w->cls];
    DWORD old = style;
    style = DWORD(value);
    return old;
}

// ---- the desktop ----------------------------------------------------------------------------------
namespace {

struct DesktopMode {
    int w, h, bpp;
};
// While set, the modes below stand in for the real display.
bool gDesktopSet;
// The settings are what the desktop goes back to, the current mode what it shows now.
// ChangeDisplaySettingsA copies the first over the second.
DesktopMode gDesktopSettings, gDesktopCurrent;
bool gNoDesktopRamp;
bool gDesktopRampSet;
WORD gDesktopRamp[3 * 256];

DesktopMode CurrentDesktop() {
    if (gDesktopSet) return gDesktopCurrent;
    SDL_DisplayMode mode;
    // SDL2 counts only the colour bits, so a format with 24 of them stored in 32 is reported as
    // 32. Without video the desktop is 1024 x 768 at 32 bits.
    if (VideoUp() && SDL_GetDesktopDisplayMode(0, &mode) == 0)
        return DesktopMode{mode.w, mode.h, int(SDL_BITSPERPIXEL(mode.format)) == 24 ? 32 : int(SDL_BITSPERPIXEL(mode.format))};
    return DesktopMode{1024, 768, 32};
}

}  // namespace

int GetSystemMetrics(int index) {
    DesktopMode mode = CurrentDesktop();
    switch (index) {
        case SM_CXSCREEN: return mode.w;
        case SM_CYSCREEN: return mode.h;
        default: return 0;
    }
}

HDC GetDC(HWND hwnd) {
    if (hwnd && hwnd != GetDesktopWindow() && !IsWindow(hwnd)) return nullptr;
    // The device context is the window's handle under another type. Nothing is allocated, so
    // ReleaseDC has nothing to give back.
    return reinterpret_cast<HDC>(hwnd ? hwnd : GetDesktopWindow());
}

int ReleaseDC(HWND, HDC dc) { return dc ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
    if (!dc) return 0;
    std::lock_guard<std::recursive_mutex> l(gLock);
    DesktopMode mode = CurrentDesktop();
    switch (index) {
        case HORZRES: return mode.w;
        case VERTRES: return mode.h;
        case BITSPIXEL: return mode.bpp;
        default: return 0;
    }
}

BOOL GetDeviceGammaRamp(HDC dc, void* ramp) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (!dc || !ramp || gNoDesktopRamp) return FALSE;
    WORD* out = static_cast<WORD*>(ramp);
    // Three channels of 256 entries each. With no ramp stored, each is a straight line over the
    // full 16 bits: 0 gives 0, 128 gives 32896 and 255 gives 65535.
    for (int i = 0; i < 3 * 256; ++i) out[i] = gDesktopRampSet ? gDesktopRamp[i] : WORD((i % 256) * 257);
    return TRUE;
}

BOOL SetDeviceGammaRamp(HDC dc, const void* ramp) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (!dc || !ramp) return FALSE;
    // The ramp is only kept for GetDeviceGammaRamp to hand back; the caller must supply all 768
    // words.
    std::memcpy(gDesktopRamp, ramp, sizeof(gDesktopRamp));
    gDesktopRampSet = true;
    gNoDesktopRamp = false;
    return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD) {
    if (mode) return DISP_CHANGE_FAILED;  // only the way back to the settings is offered
    std::lock_guard<std::recursive_mutex> l(gLock);
    // When no mode was ever set this changes nothing that can be seen, since gDesktopSet is still
    // false and the real display is reported.
    gDesktopCurrent = gDesktopSettings;
    return DISP_CHANGE_SUCCESSFUL;
}

void Win_SetDesktopMode(int width, int height, int bitsPerPixel) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gDesktopSet = true;
    gDesktopSettings = gDesktopCurrent = DesktopMode{width, height, bitsPerPixel};
}

void Win_ChangeCurrentDesktopMode(int width, int height, int bitsPerPixel) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Only the first change saves the settings. Going from 1024 x 768 to 800 x 600 and then to 640
    // x 480 still leads back to 1024 x 768.
    if (!gDesktopSet) gDesktopSettings = CurrentDesktop();
    gDesktopSet = true;
    gDesktopCurrent = DesktopMode{width, height, bitsPerPixel};
}

void Win_SetDesktopGammaRamp(const WORD* ramp) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Null stands for a desktop that cannot report a ramp: reading then fails until a ramp is set
    // or the desktop is reset.
    gNoDesktopRamp = !ramp;
    gDesktopRampSet = ramp != nullptr;
    if (ramp) std::memcpy(gDesktopRamp, ramp, sizeof(gDesktopRamp));
}

void Win_ResetDesktop() {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gDesktopSet = gNoDesktopRamp = gDesktopRampSet = false;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    if (!ps || !IsWindow(hwnd)) return nullptr;
    std::memset(ps, 0, sizeof(*ps));
    ps->hdc = reinterpret_cast<HDC>(hwnd);
    GetClientRect(hwnd, &ps->rcPaint);
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

// ---- messages ---------------------------------------------------------------------------------------
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    // Only the main thread brings in new input; other threads just look into their own queues.
    if (Clock::IsMainThread()) Pump();
    MSG taken;
    std::vector<Hook> watchers;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        auto& q = gQueues[GetCurrentThreadId()];
        // The oldest match wins. WM_QUIT passes any filter, so a loop that asks for one window or
        // a narrow range still learns of the end.
        auto it = q.begin();
        while (it != q.end() && !Matches(*it, hwnd, first, last) && it->message != WM_QUIT) ++it;
        if (it == q.end()) return FALSE;
        taken = *it;
        // A look without removal ends here: the hooks run only when a message is really taken.
        if (!(remove & PM_REMOVE)) {
            if (msg) *msg = taken;
            return TRUE;
        }
        q.erase(it);
        for (auto& [h, hook] : gHooks)
            if (hook.id == WH_GETMESSAGE && (!hook.thread || hook.thread == GetCurrentThreadId()))
                watchers.push_back(hook);
    }
    // Outside the lock: a hook may peek again itself.
    for (auto& hook : watchers) hook.proc(HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&taken));
    // Copied out after the hooks, which were given a pointer to it and may have changed it.
    if (msg) *msg = taken;
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    // Characters come from text input as WM_CHAR already.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) return 0;
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        Window* w = Find(msg->hwnd);
        // Messages without a window, WM_QUIT among them, are dropped here; the loop has to look
        // for them itself.
        if (!w) return 0;
        proc = w->proc;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // A null handle is allowed and means the calling thread's own queue.
    if (hwnd && !IsWindow(hwnd)) {
        SetLastError(1400);  // invalid window handle
        return FALSE;
    }
    Post(hwnd, msg, wparam, lparam);
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The launcher shell is no window of ours: its records go to the sink that stands for it.
    if (Shell_IsShellWindow(hwnd)) return Shell_SendMessage(hwnd, msg, wparam, lparam);
    WNDPROC proc;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        Window* w = Find(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    // The procedure runs at once on the calling thread, even when another thread owns the window.
    return proc(hwnd, msg, wparam, lparam);
}

BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    DWORD owner;
    {
        std::lock_guard<std::recursive_mutex> l(gLock);
        Window* w = Find(hwnd);
        if (!w) {
            SetLastError(1400);
            return FALSE;
        }
        owner = w->owner;
    }
    // For a window of the caller's own thread the message is handled before this returns; for
    // another thread's window it is queued, so its procedure runs on its owner.
    if (owner == GetCurrentThreadId()) {
        SendMessageA(hwnd, msg, wparam, lparam);
        return TRUE;
    }
    return PostMessageA(hwnd, msg, wparam, lparam);
}

void PostQuitMessage(int code) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gQueues[GetCurrentThreadId()].push_back(MSG{nullptr, WM_QUIT, WPARAM(code), 0, timeGetTime(), gCursor});
}

// ---- cursor ----------------------------------------------------------------------------------------
int ShowCursor(BOOL show) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Shows and hides are counted and the cursor is visible at 0 or above, so two hides need two
    // shows. The count is kept without video too.
    gCursorCount += show ? 1 : -1;
    if (gVideoUp) {
        VideoLock video;
        SDL_ShowCursor(gCursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return gCursorCount;
}

BOOL SetCursorPos(int x, int y) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (gClipped) {
        // The right and bottom edges lie outside the clip: a clip from 0 to 800 lets x reach 799.
        x = x < gClip.left ? gClip.left : x >= gClip.right ? gClip.right - 1 : x;
        y = y < gClip.top ? gClip.top : y >= gClip.bottom ? gClip.bottom - 1 : y;
    }
    // Stored at once, so GetCursorPos gives the new place before SDL2 reports any motion.
    gCursor = POINT{x, y};
    if (gVideoUp) {
        VideoLock video;
        SDL_WarpMouseGlobal(x, y);
    }
    return TRUE;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    std::lock_guard<std::recursive_mutex> l(gLock);
    *pt = gCursor;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    if (!pt) return FALSE;
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    int cw, ch;
    // The picture's point is turned into window pixels before the origin is added. For 800 x 600
    // shown in 1024 x 768, (799, 599) becomes (1023, 767) and the window's place comes on top.
    // ScreenToClient undoes the steps in reverse order.
    if (Scaled(*w, &cw, &ch)) *pt = Win_ViewToWindow(cw, ch, w->viewW, w->viewH, *pt);
    int x, y;
    Origin(*w, &x, &y);
    pt->x += x;
    pt->y += y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    if (!pt) return FALSE;
    std::lock_guard<std::recursive_mutex> l(gLock);
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    int x, y;
    Origin(*w, &x, &y);
    pt->x -= x;
    pt->y -= y;
    int cw, ch;
    if (Scaled(*w, &cw, &ch)) *pt = Win_WindowToView(cw, ch, w->viewW, w->viewH, *pt);
    return TRUE;
}

void Win_SetViewSize(HWND hwnd, int width, int height) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // A size that is not positive is stored as 0, which turns scaling off.
    if (Window* w = Find(hwnd)) w->viewW = width > 0 ? width : 0, w->viewH = height > 0 ? height : 0;
}

namespace {
// Plain division rounds toward zero and would put points just left of the window on pixel 0. Here
// -7 * 800 / 1024 gives -6, not -5. The divisor must be positive, which both callers check first.
int64_t Scale(int64_t v, int64_t to, int64_t from) {  // floor(v * to / from), negatives too
    int64_t n = v * to;
    return n >= 0 ? n / from : -((-n + from - 1) / from);
}
int ClampTo(int64_t v, int size) { return int(v < 0 ? 0 : v >= size ? size - 1 : v); }
}  // namespace

POINT Win_WindowToView(int windowW, int windowH, int viewW, int viewH, POINT p) {
    if (windowW <= 0 || windowH <= 0 || viewW <= 0 || viewH <= 0) return p;
    // In a 1280 x 720 window, (1279, 719) lands on (799, 599) of an 800 x 600 picture; x = 1300
    // would give 812 and is held at 799.
    return POINT{ClampTo(Scale(p.x, viewW, windowW), viewW), ClampTo(Scale(p.y, viewH, windowH), viewH)};
}

// Points outside the picture are not clamped. Pixel 400 of 800 in a window 1024 wide is 801 * 1024
// / 1600 = 512, which maps back to 400.
POINT Win_ViewToWindow(int windowW, int windowH, int viewW, int viewH, POINT p) {
    if (windowW <= 0 || windowH <= 0 || viewW <= 0 || viewH <= 0) return p;
    // The centre of the view's pixel, so that mapping back lands on the same pixel.
    return POINT{int(Scale(2 * int64_t(p.x) + 1, windowW, 2 * int64_t(viewW))),
                 int(Scale(2 * int64_t(p.y) + 1, windowH, 2 * int64_t(viewH)))};
}

BOOL ClipCursor(const RECT* rect) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // The clip is only recorded here and applied by SetCursorPos; motion reported by SDL2 is
    // stored as it comes. Null lifts it.
    gClipped = rect != nullptr;
    if (rect) gClip = *rect;
    return TRUE;
}

// Without a clip the answer is the whole desktop.
BOOL GetClipCursor(RECT* rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::recursive_mutex> l(gLock);
    *rect = gClipped ? gClip : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
}

// ---- hooks -------------------------------------------------------------------------------------------
HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
    if (!proc || (id != WH_KEYBOARD && id != WH_KEYBOARD_LL && id != WH_GETMESSAGE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> l(gLock);
    uintptr_t h = gNextHook;
    gNextHook += 0x10;
    // The thread counts only for message hooks; keyboard hooks see every key whatever thread was
    // named.
    gHooks[h] = Hook{id, proc, id == WH_GETMESSAGE ? thread : 0};
    return reinterpret_cast<HHOOK>(h);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return gHooks.erase(reinterpret_cast<uintptr_t>(hook)) ? TRUE : FALSE;
}

// Hooks here are not chained: each sees every key, so the next hook's answer is "pass".
LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }
