// MOUSE: one mouse position with optional clamping, read from the input device or from the main
// window's messages (access mode INPUT_ACCESS_WINDOW), and the wheel.
#pragma once

#include <cstdint>

#include "pc/tarn/input.h"
#include "pc/tarn/winmain.h"

struct MOUSESTATE {
    int32_t x, y, z;
    uint8_t buttons[4];  // non-zero while pressed
};

extern int MOUSEinitialized;
extern IDirectInputA* MOUSEdinputhandle;

void MOUSE_init(void);
void MOUSE_restore(void);
intptr_t MOUSE_getstate(int selector);
bool MOUSE_setstate(int selector, int value);
void MOUSE_setrange(int minx, int miny, int minz, int maxx, int maxy, int maxz);
void MOUSE_getrange(int* minx, int* miny, int* minz, int* maxx, int* maxy, int* maxz);
// The wheel message handler: sums the wheel deltas of the input window.
int MOUSE_wheelproc(WINDISPLAY* display, HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
