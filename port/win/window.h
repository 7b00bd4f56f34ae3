// Windows, window classes, the per-thread message queue, the cursor and keyboard hooks in the
// shape the game calls them. Each window is a handle token; with a display each also has an
// SDL2 window, and SDL2's events become the window messages the game expects (set-1 scan
// codes and virtual keys). Headless (no display or TZ2_HEADLESS=1) every call succeeds and
// nothing is shown. Tests and scripted runs feed the same queue through Win_InjectEvent.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>

#include "port/win/win.h"

typedef WORD ATOM;
typedef struct HDC__* HDC;
typedef struct HHOOK__* HHOOK;
typedef struct HICON__* HICON;
typedef struct HCURSOR__* HCURSOR;
typedef struct HBRUSH__* HBRUSH;
typedef struct HMENU__* HMENU;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT (*HOOKPROC)(int code, WPARAM, LPARAM);


struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct KBDLLHOOKSTRUCT {
    DWORD vkCode;
    DWORD scanCode;
    DWORD flags;  // LLKHF_EXTENDED 1, LLKHF_ALTDOWN 0x20, LLKHF_UP 0x80
    DWORD time;
    uintptr_t dwExtraInfo;
};

// ---- messages ---------------------------------------------------------------------------------
enum : UINT {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010, WM_QUIT = 0x0012, WM_ERASEBKGND = 0x0014, WM_SETTINGCHANGE = 0x001A,
    WM_ACTIVATEAPP = 0x001C, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCOMMAND = 0x0112, WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_POWERBROADCAST = 0x0218, WM_USER = 0x0400,
};
enum : UINT { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : WPARAM { SC_SIZE = 0xF000, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };
enum : WPARAM { PBT_APMQUERYSUSPEND = 0x0000 };
enum : LRESULT { BROADCAST_QUERY_DENY = 0x424D5144 };
enum : WPARAM { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
enum : UINT { PM_NOREMOVE = 0, PM_REMOVE = 1 };

// key message lparam: bits 0-15 repeat count, 16-23 scan code, 24 extended, 29 Alt down,
// 30 previous state, 31 released.
enum : LPARAM { KF_EXTENDED_BIT = 1 << 24, KF_ALTDOWN_BIT = 1 << 29, KF_REPEAT_BIT = 1 << 30 };

// ---- virtual keys -------------------------------------------------------------------------------
enum : UINT {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
    VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
    VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60,
    VK_NUMPAD9 = 0x69, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B,
};

// ---- window styles and calls -----------------------------------------------------------------------
enum : DWORD {
    WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u, WS_CAPTION = 0x00C00000u, WS_SYSMENU = 0x00080000u,
    WS_MAXIMIZEBOX = 0x00010000u, WS_THICKFRAME = 0x00040000u, WS_MINIMIZEBOX = 0x00020000u,
    WS_EX_TOPMOST = 0x00000008u,
};
enum : int { CW_USEDEFAULT = int(0x80000000u) };
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };
enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1 };
enum : UINT { CS_CLASSDC = 0x40, CS_NOCLOSE = 0x200 };
enum : int { GWL_STYLE = -16, GCL_STYLE = -26 };
enum : UINT { SWP_NOSIZE = 0x1, SWP_NOMOVE = 0x2, SWP_SHOWWINDOW = 0x40 };

ATOM RegisterClassA(const WNDCLASSA* cls);
BOOL UnregisterClassA(const char* name, HINSTANCE instance);
// Sends WM_CREATE before it returns, as the system does.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL UpdateWindow(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
HWND SetFocus(HWND hwnd);
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
HWND GetDesktopWindow();
// The window that has the focus; null when none of ours has it.
HWND GetForegroundWindow();
BOOL BringWindowToTop(HWND hwnd);
// True while the window is minimised; a window without a display never is.
BOOL IsIconic(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, const char* text);
int GetWindowTextA(HWND hwnd, char* text, int size);
// Styles are kept and handed back; the display's window manager decides how a window looks.
LONG GetWindowLongA(HWND hwnd, int index);
LONG SetWindowLongA(HWND hwnd, int index, LONG value);
DWORD GetClassLongA(HWND hwnd, int index);
DWORD SetClassLongA(HWND hwnd, int index, LONG value);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// The window rectangle for a client rectangle. A window's size here is its client size (the
// display's window manager draws frame and caption outside it), so the rectangle stays as is.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// The desktop's size; 1024 x 768 headless.
int GetSystemMetrics(int index);

// ---- the desktop's display mode and gamma ramp ------------------------------------------------
enum : int { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12 };
// The desktop window's device context answers for the desktop; other windows' contexts too.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);
// Three tables of 256 words (red, green, blue). Reading fails when no ramp can be read.
BOOL GetDeviceGammaRamp(HDC dc, void* ramp);
BOOL SetDeviceGammaRamp(HDC dc, const void* ramp);
struct DEVMODEA;
enum : LONG { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1 };
// A null mode puts the desktop back to the mode of the settings (the registry).
LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// Test seams and the display's answer: the desktop's mode (headless 1024 x 768 at 32 bits, else
// the display's), both as the settings and as the current mode; a change of the current mode
// only, as a driver may leave it; the desktop ramp (null: none can be read; the default is the
// straight ramp i x 257); back to the defaults.
void Win_SetDesktopMode(int width, int height, int bitsPerPixel);
void Win_ChangeCurrentDesktopMode(int width, int height, int bitsPerPixel);
void Win_SetDesktopGammaRamp(const WORD* ramp);
void Win_ResetDesktop();

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// The calling thread's queue. On the thread that made the windows, a peek first turns pending
// SDL2 events (and due scripted input) into messages.
BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Does not wait: on the window's own thread the procedure runs at once, otherwise the message
// is posted.
BOOL SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(int code);

// ---- cursor -------------------------------------------------------------------------------------
// The display counter: shown while it is 0 or more.
int ShowCursor(BOOL show);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT* pt);
// A window whose picture is drawn at another size (Win_SetViewSize) has client points in the
// picture's pixels: these map through the same stretch the picture is shown with.
BOOL ClientToScreen(HWND hwnd, POINT* pt);
BOOL ScreenToClient(HWND hwnd, POINT* pt);
// The size of the picture drawn stretched over the whole client area (the back buffer): mouse
// messages then carry picture pixels, clamped to the picture. 0 x 0 forgets it.
void Win_SetViewSize(HWND hwnd, int width, int height);
// A point in a window of windowW x windowH as a pixel of the viewW x viewH picture stretched over
// it, clamped to the picture; and the reverse, to the centre of that pixel in the window.
POINT Win_WindowToView(int windowW, int windowH, int viewW, int viewH, POINT p);
POINT Win_ViewToWindow(int windowW, int windowH, int viewW, int viewH, POINT p);
// Null releases the clip.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(RECT* rect);

// ---- keyboard hooks -------------------------------------------------------------------------------
// No system-wide hooks exist: installed hooks see the keys this layer translates, and a hook
// returning non-zero swallows the key. A WH_GETMESSAGE hook sees every message that a peek of
// its thread (the thread id given, or any with 0) removes from the queue, as (HC_ACTION,
// PM_REMOVE, MSG*), before the caller gets it; it may change the message.
enum : int { WH_GETMESSAGE = 3, WH_KEYBOARD = 2, WH_KEYBOARD_LL = 13, HC_ACTION = 0 };
enum : DWORD { LLKHF_EXTENDED = 0x01, LLKHF_ALTDOWN = 0x20, LLKHF_UP = 0x80 };
HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam);

// ---- SDL2 events and scripted input -------------------------------------------------------------------
// A key as the game sees it: set-1 scan code (extended keys have the extended bit; dik is the
// 0x80 form of those), virtual key.
struct WinKey {
    BYTE scan;
    bool extended;
    BYTE dik;
    BYTE vk;
};
// False for keys the game has no code for.
bool Win_TranslateScancode(SDL_Scancode sc, WinKey* key);

// Feeds one SDL2-shaped event through the same translation as the display's events: keys
// (with repeat, taken as the repeat count), text input, mouse motion, buttons, wheel, window
// focus and close, quit. The messages go to the queue of the thread that made the window.
void Win_InjectEvent(const SDL_Event& event);
// A key press (down) or release with a repeat count, as a keyboard would send it.
void Win_InjectKey(SDL_Scancode sc, bool down, int repeat = 1);

// Raw device state for the input devices, as the events left it: keys by input-device scan code
// (0x80 while down), and running totals of mouse motion and wheel (120 a step) with the
// buttons (1 left, 2 right, 4 middle). Readers keep their own last totals to make deltas.
void Win_GetRawKeyboard(BYTE table[256]);
void Win_GetRawMouse(int64_t* x, int64_t* y, int64_t* wheel, uint32_t* buttons);

// Scripted input: TZ2_INPUT_SCRIPT names a text file of timed lines, fed when the clock
// passes their time (milliseconds since the first peek):
//   <ms> key <scancode name> down|up [repeat]   <ms> text <characters>
//   <ms> move <x> <y>   <ms> button left|right|middle down|up   <ms> wheel <steps>
//   <ms> focus 0|1   <ms> quit
// A scancode name with spaces is written with underscores ("Left_Shift"). Moves are in client
// coordinates (the picture's pixels once Win_SetViewSize knows them, whatever the window's size);
// a button line clicks where the script's last move put the pointer.
// A line it does not understand is reported on standard error with its number, and the whole
// script is refused (nothing of it plays). Win_LoadInputScript loads one directly.
bool Win_LoadInputScript(const char* path);

// Whether windows get SDL2 windows: a display, or an SDL_VIDEODRIVER chosen explicitly, and
// not TZ2_HEADLESS=1.
bool Win_UsesVideo();
// The SDL2 window behind a handle (null headless).
SDL_Window* Win_SdlWindow(HWND hwnd);

// The window thread. Bringing a window up to date waits on the display server (under X11 the
// server copies the frame before the show returns), so the graphics device hands each frame's
// way into its window to a thread of its own and goes on. Win_RunWindowJob waits for the job
// before, then starts `job` there and returns; Win_WaitWindowJobs returns once no job is left
// (on the main thread, having taken the window's events). Every other SDL2 video call of the
// window layer waits for the job first, so the window thread is the only one in SDL2's video code
// while it runs; the message functions leave the window's events for later meanwhile rather than
// wait. A forked child runs its jobs itself, at once.
void Win_RunWindowJob(std::function<void()> job);
void Win_WaitWindowJobs();
// Whether window jobs run on the thread that hands them over (a forked child).
bool Win_WindowJobsInline();
