// The PC front end's input devices: the platform keyboard and mouse read once per GUI frame
// into the GUI's devices, with the front end's language keys, and their start-up.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/ginput.h"

class GUI;

class PC_Keyboard : public GKeyboardDevice {
public:
    PC_Keyboard();
    // Also drops the characters typed before the reset.
    void Reset() override;
    bool Poll() override;

    // Ctrl+L: the next text language; Alt+L: the speech restarted for it. Neither while a race
    // is being played. Never consumes the key.
    static bool KeyHook(GUI* target, int id, int code, uint32_t modifiers);
};

class PC_Mouse : public GMouseDevice {
public:
    bool Poll() override;
    // The platform wheel back at its rest value.
    void ResetWheel() override;
};

// The keypad keys as the arrows and digits they stand for: {keypad code, with Num Lock, without}.
struct NumPadRow {
    uint8_t key, numLockOn, numLockOff;
};
extern const NumPadRow kNumPadMap[];

// Both file roots of the GUI: the layout editor's folder with "gedit", else the front end's.
void FE_SetGUIPaths();
// The GUI's input: debugger flag, file roots, the text bridge, keyboard, mouse, double clicks.
void FE_InitPCInput();

// Before the main menu: the debug tools the command line asks for. None exists on this platform
// yet, so the menus go on.
void FE_StartDebugTools();
