// The "Input System": the game's view of every input device.
#pragma once

#include <cstdint>

class CInputMediator {
public:
    // The final release of the input devices, last thing before the program ends.
    static void Release();
    // True while the key (a keyboard scan code) is down; with edgeOnly, true only on the first
    // poll it is down.
    static bool IsKeyDown(int scanCode, bool edgeOnly);
    // The keyboard state as the last device poll left it. Until the keyboard device is read,
    // only scripts and tests press keys.
    static void SetKeyState(int scanCode, bool down);
};
