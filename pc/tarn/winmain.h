// The link to the program's main window: a sorted table of message handlers that the window
// procedure offers every message to first, default handlers for activation, painting, closing,
// power and settings, the key ring buffer and key-state table fed by key messages, the mouse
// position and buttons with a clip rectangle, and the system-key filter of the keyboard hooks.
#pragma once

#include <cstdint>

#include "port/win/window.h"

struct WINDISPLAY {
    int32_t width;   // client size, for a window TARN sizes itself
    int32_t height;
    int32_t reserved;
    HWND hWin;      // the main window
    HWND inputWin;  // handed to the input devices
    int32_t fullscreen;
    int32_t x;  // client area's screen position
    int32_t y;
    int32_t ownwindow;
};
extern WINDISPLAY windisplay;

// Returns 1 when it handled the message; the window procedure then returns *result.
typedef int (*WINDOW_HANDLER)(WINDISPLAY* display, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                              LRESULT* result);
// Called with (modifier scan code, key) for Alt-Tab, Alt-Esc, Ctrl-Alt-Space, Ctrl-Esc and the
// Windows keys; non-zero swallows the key.
typedef int (*KEY_SYSTEMFILTER)(int modifier, int key);

enum { WINDOW_MAX_HANDLERS = 128, WINDOW_MAX_KEYS = 32, WINDOW_CLOSE_MESSAGE = 0x466 };

// 1 while the key of that scan code is down.
extern uint8_t WINDOW_keystate[128];

void setmainwindow(HWND window, HWND inputwindow, int fullscreen);
// TARN's own main window, made on a thread of its own with its own message loop; a quit message
// ends the program (SYS_exit from a sync task). 1 on success.
int openmainwindow(int width, int height, int fullscreen);
// Takes down TARN's own window (and with its last use the class and the message MUTEX); the
// window of setmainwindow is left to its maker.
void closemainwindow(void);
// Replaces, adds (up to 128) or with a null handler removes the handler of a message.
int WINDOW_sethandler(UINT message, WINDOW_HANDLER handler);
WINDOW_HANDLER WINDOW_gethandler(UINT message);
bool WINDOW_dispatch(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
void WINDOW_enabledispatch(void);
void WINDOW_disabledispatch(void);
bool WINDOW_isactive(void);
bool iswinprocess(void);
// Posts (or with send, hands over without waiting) a message to the main window.
int WINDOW_postmessage(UINT message, LPARAM lparam, WPARAM wparam, int send);
// Set when the private close message arrived.
bool WINDOW_closerequested(void);

void WINDOW_setkeybuffer(int size);
// (scan code << 16) | key code of the next key, 0 when none is waiting.
uint32_t KEY_getkey(void);
uint32_t KEY_peekkey(void);

void MOUSE_setclip(int minx, int miny, int maxx, int maxy);
void MOUSE_setpos(int x, int y);
void WINDOW_getmousestate(int* buttons, int* x, int* y);

void KEY_setsystemkeyfilter(int altfilter, KEY_SYSTEMFILTER filter);
void KEY_clearsystemkeyfilter(void);
