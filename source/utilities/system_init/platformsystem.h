// The platform start of the game, the low-level keyboard hook, the focus switches of the
// full-screen game and the arrow-key helpers.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

// Starts and stops the platform services the other systems stand on.
class PlatformSystem : public GameSystem {
public:
    // In order, stopping at the first failing step with its init error: the timer (120 Hz),
    // the file system and asynchronous requests, the graphics (1 to 4), the keyboard hook (7),
    // the cabinet input, KEY, MOUSE and INPUT, the archive loader, args.ini, the file cache
    // (6 not installed, 5 too little free space).
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};

namespace minimc {
// True when set (or not wanted: "nowin2khook", or a system older than 2000 has no low-level
// hooks); false when the hook library or one of its entry points is missing.
bool InstallKeyboardHook();
// True when the hook was removed or none was set.
bool UnhookKeyboard();
// The system error codes kept at install and at removal.
unsigned long KeyboardHookInstallError();
unsigned long KeyboardHookRemoveError();
}  // namespace minimc

// True when a focus loss is coming (a switching key was intercepted) or has happened (the
// window was deactivated); the cabinet input sleeps while the game lacks the focus.
bool GetSawFocusSwitch();
// True when drawing must be skipped this frame: full screen only, waiting out a focus switch
// until the window is active again.
bool WaitForFocusSwitch();
// Called once at the end of each front-end frame.
void EndFrameAfterFocusSwitch();

// Bits of the arrow keys held: 1 Up, 2 Down, 4 Left, 8 Right.
unsigned PlatformInput_GetArrowKeys();
// The four pad bytes (0x80 centred). Without Alt: Up/Down set byte 3 to 0/255, Left/Right byte
// 2 to 0/255. With either Alt: Up/Down set byte 1 to 255/0, Left/Right byte 0 to 0/255. Of
// both keys of a pair the later test (Down, Right) wins.
const uint8_t* PlatformInput_GetArrowPad();
// The debug buttons held, as bits: 0x01 Minus, 0x02 Equals (the car display's distance),
// 0x10 '[', 0x40 ']' (the debug camera's roll).
unsigned Platform_GetDebugButtons();

// Test seam: forget the waiting-for-focus flag.
void PlatformSystem_ResetFocus();
