// The cabinet input library: wheel, pedals, buttons, lamps and forces of the arcade cabinet,
// all exchanged through one state block. No real cabinet can be reached here. By default the
// start reports none, so the game takes its PC input path. A virtual cabinet answers instead
// when a test switches it on or TZ2_CABINET names its feed: "script" (values set through
// QXMInputRaw_SetScriptInput), "keyboard" (arrows steer, accelerate and brake; keys for the
// buttons) or "joystick" (the first SDL2 joystick). Every call is recorded.
#pragma once

#include <cstdint>

#include "port/win/win.h"

enum {
    QXM_STATE_SIZE = 192,
    QXM_STEER_OFFSET = 0,    // i8, -127 left .. 127 right
    QXM_GAS_OFFSET = 1,      // u8, 0 released
    QXM_BRAKE_OFFSET = 2,    // i16, low byte 0..255
    QXM_BUTTONS_OFFSET = 4,  // u32, QXM_BUTTON_ masks
    QXM_KIND_OFFSET = 48,    // 32-bit hardware kind
    QXM_LAMP_OFFSET = 88,    // three 16-bit-spaced lamp records follow
    QXM_LAMP_SIZE = 16,
    QXM_LAMP_COUNT = 3,
    QXM_FORCE_OFFSET = 136,  // four force records (the input code's)
    QXM_KIND_CABINET = 6,    // the kind this game drives
};

enum : uint32_t {
    QXM_BUTTON_RESET = 0x10,
    QXM_BUTTON_MUSIC = 0x100,
    QXM_BUTTON_LOOKBEHIND = 0x200,
    QXM_BUTTON_HORN = 0x400,
    QXM_BUTTON_CAMERA = 0x10000,
    QXM_BUTTON_HANDBRAKE = 0x20000,
    QXM_BUTTON_SHIFTDOWN = 0x40000,
    QXM_BUTTON_SHIFTUP = 0x80000,
};

// Layout beyond the words above belongs to the input code.
struct QXMINPUTRAWSTATE {
    uint8_t bytes[QXM_STATE_SIZE];
};
static_assert(sizeof(QXMINPUTRAWSTATE) == QXM_STATE_SIZE);

// 0 on success (then the kind word tells which hardware answered).
int QXMInputRawInit(HWND window, QXMINPUTRAWSTATE* state, const char* gameId);
// Reads inputs and sends lamps and forces; non-zero on failure.
int QXMInputRawUpdate(QXMINPUTRAWSTATE* state);
// While asleep the inputs read released and centred.
void QXMInputRawSleep(QXMINPUTRAWSTATE* state);
void QXMInputRawWake();
void QXMInputRawIncButtonFault(uint32_t buttonMask);
void QXMInputRawCleanup();

// Fault bookkeeping of the three axes (0 wheel, 1 gas, 2 brake) and of each button bit.
enum { QXM_AXIS_WHEEL = 0, QXM_AXIS_GAS = 1, QXM_AXIS_BRAKE = 2, QXM_NUM_AXES = 3 };
int QXMInputRawGetAxisFault(int axis);
void QXMInputRawIncAxisFault(int axis);
void QXMInputRawClearAxisFault(int axis);
int QXMInputRawGetStuckAxis(int axis);
void QXMInputRawClearStuckAxis(int axis);
int QXMInputRawGetUncalibratedAxis(int axis);
// The largest count of the mask's bits.
int QXMInputRawGetButtonFault(uint32_t buttonMask);
void QXMInputRawClearButtonFault(uint32_t buttonMask);
int QXMInputRawGetStuckButtonFault(uint32_t buttonMask);
void QXMInputRawClearStuckButtonFault(uint32_t buttonMask);
int QXMInputRawGetFFFault();
// Restarts the wheel's force feedback.
void QXMInputRawResetImmersion();

// ---- the virtual cabinet ---------------------------------------------------------------------
enum QXMSource { QXM_SOURCE_NONE, QXM_SOURCE_SCRIPT, QXM_SOURCE_KEYBOARD, QXM_SOURCE_JOYSTICK };

// The feed of the virtual cabinet; QXM_SOURCE_NONE means no cabinet. Until one is set, the
// first Init takes it from TZ2_CABINET.
void QXMInputRaw_SetSource(QXMSource source);
QXMSource QXMInputRaw_GetSource();
// Forgets the chosen feed: the next Init reads TZ2_CABINET again.
void QXMInputRaw_UseEnvironment();
// The same as the script feed (on) or no cabinet (off).
void QXMInputRaw_SetSimulated(bool on);
// The inputs the script feed gives from the next Update on.
void QXMInputRaw_SetScriptInput(int steer, int gas, int brake, uint32_t buttons);
bool QXMInputRaw_IsAsleep();
// Counters as the cabinet would report them; out-of-range axes and empty masks are ignored.
void QXMInputRaw_SetAxisCounters(int axis, int fault, int stuck, int uncalibrated);
void QXMInputRaw_SetButtonCounters(uint32_t buttonMask, int fault, int stuck);
void QXMInputRaw_SetFFFault(int fault);
// Every counter back to 0.
void QXMInputRaw_ClearCounters();
// From the next Update on, updates fail (non-zero) while on.
void QXMInputRaw_FailUpdates(bool on);

// Where a test sees every call made, as one text per call ("Init KRVTZ2", "Update lamps 0 0 0",
// "Sleep", "Wake", "IncButtonFault 0x00000010", "ResetImmersion", "Cleanup"; tests/support keeps
// them). The game sets no watcher, so a call pays one check.
using QXMCallWatcher = void (*)(const char* call);
void QXMInputRaw_SetCallWatcher(QXMCallWatcher watcher);
