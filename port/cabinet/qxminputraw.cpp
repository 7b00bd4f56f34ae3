/*
 * Fills a game's raw cabinet input record from one of three feeds: scripted values, the raw
 * keyboard or the first SDL joystick. QXMInputRawInit settles the feed and marks the record as a
 * cabinet; each QXMInputRawUpdate then reads the feed into an Inputs and writeInputs stores it,
 * clamped, at fixed byte offsets. Fault counters are kept separately and do not influence the
 * inputs. Apart from the atomic watcher the state is plain globals without a lock, so calls must
 * not overlap.
 */
#include "port/cabinet/qxminputraw.h"

#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/win/crt.h"
#include "port/win/window.h"

namespace {

QXMSource gSource = QXM_SOURCE_NONE;
// True once a feed was set, by a caller or by the first Init, which keeps later Inits from reading
// the environment again.
bool gSourceChosen = false;
bool gAsleep = false;
std::atomic<QXMCallWatcher> gWatcher{nullptr};

// One reading in common units: steer -127 to 127, pedals 0 to 255. The defaults are the neutral
// position, used whenever a feed has nothing to give.
struct Inputs {
    int steer = 0;
    int gas = 0;
    int brake = 0;
    uint32_t buttons = 0;
};
Inputs gScript;
bool gFailUpdates = false;
// Kept per axis and per button bit; nothing sets the uncalibrated count of a button.
struct Counters {
    int fault = 0, stuck = 0, uncalibrated = 0;
};
Counters gAxes[QXM_NUM_AXES];
Counters gButtons[32];
int gFFFault = 0;

// Guards every axis call: for an index out of range getters return 0 and changes are ignored.
bool validAxis(int axis) { return axis >= 0 && axis < QXM_NUM_AXES; }

// Calls f for the counters of each set bit: mask 0x5 visits buttons 0 and 2, mask 0 none.
template <class F>
void eachBit(uint32_t mask, F f) {
    for (int i = 0; i < 32; ++i)
        if (mask >> i & 1u) f(gButtons[i]);
}
SDL_Joystick* gJoystick = nullptr;

// The call's text is made only while a test watches.
__attribute__((format(printf, 1, 2))) void record(const char* format, ...) {
    // Loaded once, so clearing the watcher on another thread between the test and the call cannot
    // lead to a null call.
    QXMCallWatcher watcher = gWatcher.load();
    if (!watcher) return;
    // Longer text is cut to 63 characters. The buffer is gone on return, so a watcher must copy
    // what it wants to keep.
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    watcher(text);
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Case does not matter. An unset variable quietly means no cabinet; an unknown name means the same
// but is reported.
QXMSource sourceFromEnvironment() {
    const char* name = std::getenv("TZ2_CABINET");
    if (!name) return QXM_SOURCE_NONE;
    if (_stricmp(name, "script") == 0) return QXM_SOURCE_SCRIPT;
    if (_stricmp(name, "keyboard") == 0) return QXM_SOURCE_KEYBOARD;
    if (_stricmp(name, "joystick") == 0) return QXM_SOURCE_JOYSTICK;
    std::fprintf(stderr, "TZ2_CABINET: unknown feed '%s' (script, keyboard or joystick); no cabinet\n", name);
    return QXM_SOURCE_NONE;
}

// Input-device scan codes of the keys the keyboard feed reads.
enum { DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_UP = 0xC8, DIK_DOWN = 0xD0 };
// The order matters too: readJoystick maps joystick button i to entry i, so moving a row changes
// the joystick layout.
const struct {
    uint8_t dik;
    uint32_t button;
} kKeyButtons[] = {
    {0x13, QXM_BUTTON_RESET},      // R
    {0x32, QXM_BUTTON_MUSIC},      // M
    {0x30, QXM_BUTTON_LOOKBEHIND}, // B
    {0x23, QXM_BUTTON_HORN},       // H
    {0x2E, QXM_BUTTON_CAMERA},     // C
    {0x39, QXM_BUTTON_HANDBRAKE},  // Space
    {0x1E, QXM_BUTTON_SHIFTDOWN},  // A
    {0x2C, QXM_BUTTON_SHIFTUP},    // Z
};

Inputs readKeyboard() {
    BYTE keys[256];
    Win_GetRawKeyboard(keys);
    Inputs in;
    // Left and right held together cancel out to 0.
    in.steer = (keys[DIK_RIGHT] ? 127 : 0) - (keys[DIK_LEFT] ? 127 : 0);
    in.gas = keys[DIK_UP] ? 255 : 0;
    in.brake = keys[DIK_DOWN] ? 255 : 0;
    for (auto& k : kKeyButtons)
        if (keys[k.dik]) in.buttons |= k.button;
    return in;
}

// Axis 0 steers; axis 1 forward accelerates, back brakes; buttons 0-7 are the cabinet's eight.
Inputs readJoystick() {
    Inputs in;
    if (!gJoystick) {
        // The joystick is opened on first use. A failure here yields neutral inputs and is tried
        // again at the next update.
        if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return in;
        if (SDL_NumJoysticks() < 1) return in;
        gJoystick = SDL_JoystickOpen(0);
        if (!gJoystick) return in;
    }
    SDL_JoystickUpdate();
    // The full left value -32768 / 256 is -128, which the clamp brings to -127.
    in.steer = clampTo(SDL_JoystickGetAxis(gJoystick, 0) / 256, -127, 127);
    // Forward is negative: -32768 / 128 = -256 gives gas 255 after clamping and brake 0. One axis
    // feeds both pedals, so they are never pressed together.
    int pedal = SDL_JoystickGetAxis(gJoystick, 1) / 128;
    in.gas = clampTo(-pedal, 0, 255);
    in.brake = clampTo(pedal, 0, 255);
    for (int i = 0; i < 8 && i < SDL_JoystickNumButtons(gJoystick); ++i)
        if (SDL_JoystickGetButton(gJoystick, i)) in.buttons |= kKeyButtons[i].button;
    return in;
}

// Clamps again because scripted values arrive unchecked: a steer of -300 is stored as -127, byte
// 0x81. The wider fields are copied bytewise, so their offsets need no alignment.
void writeInputs(QXMINPUTRAWSTATE* state, const Inputs& in) {
    state->bytes[QXM_STEER_OFFSET] = uint8_t(int8_t(clampTo(in.steer, -127, 127)));
    state->bytes[QXM_GAS_OFFSET] = uint8_t(clampTo(in.gas, 0, 255));
    int16_t brake = int16_t(clampTo(in.brake, 0, 255));
    std::memcpy(state->bytes + QXM_BRAKE_OFFSET, &brake, 2);
    std::memcpy(state->bytes + QXM_BUTTONS_OFFSET, &in.buttons, 4);
}

}  // namespace

// Returns 0 when there is a cabinet and 1 when there is none; in the latter case the record is
// left untouched. The call is recorded either way.
int QXMInputRawInit(HWND, QXMINPUTRAWSTATE* state, const char* gameId) {
    record("Init %s", gameId ? gameId : "");
    if (!gSourceChosen) QXMInputRaw_SetSource(sourceFromEnvironment());
    if (!state || gSource == QXM_SOURCE_NONE) return 1;
    std::memset(state, 0, sizeof(*state));
    uint32_t kind = QXM_KIND_CABINET;
    std::memcpy(state->bytes + QXM_KIND_OFFSET, &kind, 4);
    gAsleep = false;
    return 0;
}

// Returns 0 after writing inputs, or 1 with the record unchanged. The lamp bytes, which come from
// the caller, are recorded before the feed is checked, so a watcher sees them even when the update
// fails.
int QXMInputRawUpdate(QXMINPUTRAWSTATE* state) {
    if (!state) return 1;
    record("Update lamps %u %u %u", state->bytes[QXM_LAMP_OFFSET], state->bytes[QXM_LAMP_OFFSET + QXM_LAMP_SIZE],
           state->bytes[QXM_LAMP_OFFSET + 2 * QXM_LAMP_SIZE]);
    if (gSource == QXM_SOURCE_NONE || gFailUpdates) return 1;
    Inputs in;
    // Asleep, the update still succeeds but writes neutral inputs.
    if (!gAsleep) {
        switch (gSource) {
            case QXM_SOURCE_SCRIPT: in = gScript; break;
            case QXM_SOURCE_KEYBOARD: in = readKeyboard(); break;
            case QXM_SOURCE_JOYSTICK: in = readJoystick(); break;
            default: break;
        }
    }
    writeInputs(state, in);
    return 0;
}

void QXMInputRawSleep(QXMINPUTRAWSTATE*) {
    record("Sleep");
    gAsleep = true;
}

void QXMInputRawWake() {
    record("Wake");
    gAsleep = false;
}

void QXMInputRawIncButtonFault(uint32_t buttonMask) {
    record("IncButtonFault 0x%08X", buttonMask);
    eachBit(buttonMask, [](Counters& c) { ++c.fault; });
}

// Closes the joystick only; feed and counters stay. With the pointer null, the next joystick
// reading opens it anew.
void QXMInputRawCleanup() {
    record("Cleanup");
    if (gJoystick) SDL_JoystickClose(gJoystick);
    gJoystick = nullptr;
}

void QXMInputRaw_SetSource(QXMSource source) {
    gSource = source;
    gSourceChosen = true;
    gAsleep = false;
}

QXMSource QXMInputRaw_GetSource() { return gSource; }

// Until the next Init reads the environment there is no feed, so updates return 1.
void QXMInputRaw_UseEnvironment() {
    gSource = QXM_SOURCE_NONE;
    gSourceChosen = false;
}

// Switching off counts as choosing no cabinet, so a later Init does not turn to the environment.
void QXMInputRaw_SetSimulated(bool on) { QXMInputRaw_SetSource(on ? QXM_SOURCE_SCRIPT : QXM_SOURCE_NONE); }

// Held until replaced; every update on the script feed repeats these values.
void QXMInputRaw_SetScriptInput(int steer, int gas, int brake, uint32_t buttons) {
    gScript = Inputs{steer, gas, brake, buttons};
}

bool QXMInputRaw_IsAsleep() { return gAsleep; }

void QXMInputRaw_SetCallWatcher(QXMCallWatcher watcher) { gWatcher.store(watcher); }

int QXMInputRawGetAxisFault(int axis) { return validAxis(axis) ? gAxes[axis].fault : 0; }
void QXMInputRawIncAxisFault(int axis) {
    if (validAxis(axis)) ++gAxes[axis].fault;
}
void QXMInputRawClearAxisFault(int axis) {
    if (validAxis(axis)) gAxes[axis].fault = 0;
}
int QXMInputRawGetStuckAxis(int axis) { return validAxis(axis) ? gAxes[axis].stuck : 0; }
void QXMInputRawClearStuckAxis(int axis) {
    if (validAxis(axis)) gAxes[axis].stuck = 0;
}
int QXMInputRawGetUncalibratedAxis(int axis) { return validAxis(axis) ? gAxes[axis].uncalibrated : 0; }

// The highest count among the chosen buttons, not the sum: 2 and 5 give 5. An empty mask gives 0.
int QXMInputRawGetButtonFault(uint32_t buttonMask) {
    int most = 0;
    eachBit(buttonMask, [&](Counters& c) { most = c.fault > most ? c.fault : most; });
    return most;
}
void QXMInputRawClearButtonFault(uint32_t buttonMask) {
    eachBit(buttonMask, [](Counters& c) { c.fault = 0; });
}
// Combines the counts bitwise, so 1 and 2 give 3; what can be relied on is that non-zero means
// some chosen button was stuck.
int QXMInputRawGetStuckButtonFault(uint32_t buttonMask) {
    int stuck = 0;
    eachBit(buttonMask, [&](Counters& c) { stuck |= c.stuck; });
    return stuck;
}
void QXMInputRawClearStuckButtonFault(uint32_t buttonMask) {
    eachBit(buttonMask, [](Counters& c) { c.stuck = 0; });
}
int QXMInputRawGetFFFault() { return gFFFault; }
void QXMInputRawResetImmersion() { record("ResetImmersion"); }

void QXMInputRaw_SetAxisCounters(int axis, int fault, int stuck, int uncalibrated) {
    if (validAxis(axis)) gAxes[axis] = Counters{fault, stuck, uncalibrated};
}
void QXMInputRaw_SetButtonCounters(uint32_t buttonMask, int fault, int stuck) {
    eachBit(buttonMask, [&](Counters& c) {
        c.fault = fault;
        c.stuck = stuck;
    });
}
void QXMInputRaw_SetFFFault(int fault) { gFFFault = fault; }
// Leaves the QXMInputRaw_FailUpdates switch as it is; that has to be turned off separately.
void QXMInputRaw_ClearCounters() {
    for (Counters& c : gAxes) c = Counters{};
    for (Counters& c : gButtons) c = Counters{};
    gFFFault = 0;
}
void QXMInputRaw_FailUpdates(bool on) { gFailUpdates = on; }
