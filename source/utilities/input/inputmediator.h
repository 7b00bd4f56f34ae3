// The "Input System": the game's view of every input device.
#pragma once

#include <cstdint>

class CEventManager;
struct DriverInput;

class CInputMediator {
public:
    // The record as input events: steering, gas, brake, then the button codes 3..23.
    static void PostDriverInput(const DriverInput& input);
    static void PostButtonEvents(const DriverInput& input);
    // One event of type 4 to every object registered for it.
    static void PostInputEvent(CEventManager* events, int code, int value, int analog);

    // The final release of the input devices, last thing before the program ends.
    static void Release();
    // True while the key (a keyboard scan code) is down; with edgeOnly, true only on the first
    // poll it is down.
    static bool IsKeyDown(int scanCode, bool edgeOnly);
    // The keyboard state as the last device poll left it. Until the keyboard device is read,
    // only scripts and tests press keys.
    static void SetKeyState(int scanCode, bool down);

    enum { kMaxDevices = 32 };
    // The input devices the controllers use, by device index 0-31.
    static void ClearDevices();
    static void EnableDevice(int device);
    static bool IsDeviceEnabled(int device);

    // Texts of the log lines: a control's name ("" for an id without one) and a key's name
    // ("dunno" for a scan code without one).
    static const char* GetControlName(int controlId);
    static const char* GetKeyName(int scanCode);
};
