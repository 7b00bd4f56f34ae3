// KEY: the keyboard, its key source (the main window's key queue, or the console without a
// window) and scan codes turned into key codes with five tables (plain, shift, caps lock,
// ctrl, alt).
#pragma once

#include <cstdint>

#include "port/dinput/dinput.h"

typedef uint32_t (*KEY_SOURCE)(void);

extern int KEYinitialized;
extern IDirectInputA* KEYdinputhandle;

void KEY_init(void);
void KEY_restore(void);
// INPUT_STATE_ABOUT: the keyboard's information record; INPUT_STATE_DATA: the 256-byte key
// table by scan code, high bit set while down.
intptr_t KEY_getstate(int selector);
// The next key code, 0 when none.
uint32_t KEY_get(void);
uint32_t KEY_getwinkey(void);
uint32_t KEY_getconsolekey(void);
uint32_t KEY_peek(void);
// Timeout in timer ticks; 0 waits for a key however long it takes. 0 when the time ran out.
uint32_t KEY_wait(int timeout);
void KEY_flush(void);

// The key code for a scan code; 0 for caps lock (which it toggles) and keys without one.
uint16_t KEY_translate(int scancode);
uint16_t KEY_scantokey(const uint8_t* keytable, int capslock, int scancode);
// The scan code that gives a key code, 0 when none does.
int KEY_keytoscan(int keycode);
