// The GUI's input devices: raw key, button and mouse states turned into events (the modifier
// word and the mouse position are the GUI object's, in gui.h). The library keeps the logic; the
// platform layer derives the devices and fills their new states in Poll. Times are platform
// timer ticks.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"

class GUI;

enum { GINPUT_MOUSE = 2, GINPUT_KEYBOARD = 3, GINPUT_PAD = 4 };

// Sees each key, character or pad event before it is posted; true consumes it.
typedef bool (*GInputCallback)(GUI* target, int id, int code, uint32_t modifiers);

// A user object that feeds input: updated once per GUI frame against the object that should
// receive it.
class GInputDevice : public GObject {
public:
    explicit GInputDevice(uint32_t kind) : mKind(kind) {}
    // The object that received the events, or null when there was no target or no input.
    virtual GUI* Update(GUI* target) = 0;
    // Restarts the repeat timing.
    virtual void Reset();
    uint32_t GetKind() const { return mKind; }

protected:
    // One repeat step when due: first after the initial delay, then every period.
    bool RepeatDue();

    uint32_t mKind;
    uint32_t mRepeatTime = 0;
    uint32_t mRepeatCount = 0;
};

class GKeyboardDevice : public GInputDevice {
public:
    GKeyboardDevice();
    ~GKeyboardDevice() override;
    GUI* Update(GUI* target) override;
    void Reset() override;
    // Fills the new key states and characters; false when the device gave nothing.
    virtual bool Poll() = 0;

    void SetKeyState(int code, bool down) { mKeys[code & 255] = down; }
    void SetChar(uint8_t c);
    void SetWideChar(char16_t c);
    uint32_t GetModifiers() const { return mModifiers; }
    void SetCallback(GInputCallback callback) { mCallback = callback; }
    void SetIndex(uint32_t index) { mIndex = index & 15; }

private:
    void SendChar(GUI* target);
    // Asks the callback, else posts; the modal object also gets the system copy of a key-down.
    void Deliver(GUI* target, GUI* modal, int id, int code, uint32_t modifiers);

    GInputCallback mCallback = nullptr;
    uint8_t mChar = 0;
    char16_t mWideChar = 0;
    uint32_t mModifiers = 0;
    uint32_t mKeys[256];
    uint32_t mHeld[256];  // 0 up, else 1 + repeats sent
    uint32_t mIndex = 0;
};

class GMouseDevice : public GInputDevice {
public:
    struct State {
        int32_t x, y, wheel;
        int32_t buttons[4];  // the previous state's: held counts
    };
    GMouseDevice() : GInputDevice(GINPUT_MOUSE) {}
    GUI* Update(GUI* target) override;
    void Reset() override;
    // Fills the new state (screen coordinates); false when the device gave nothing.
    virtual bool Poll() = 0;
    // Puts the device's wheel back to its rest value.
    virtual void ResetWheel() = 0;

    void SetButton(int button, bool down) {
        if (button >= 0 && button < 4) mNew.buttons[button] = down;
    }
    void SetPosition(int32_t x, int32_t y, int32_t wheel) {
        mNew.x = x;
        mNew.y = y;
        mNew.wheel = wheel;
    }
    void EnableWheel(bool on) { mWheelEnabled = on; }

private:
    void Move(GUI* target, uint32_t now);
    void Wheel(GUI* target);
    void Buttons(GUI* target, uint32_t now);

    uint32_t mPressTime[4] = {};
    State mNew = {};
    State mOld = {};
    bool mWheelEnabled = true;
};

class GPadDevice : public GInputDevice {
public:
    GPadDevice();
    GUI* Update(GUI* target) override;
    void Reset() override;
    virtual bool Poll() = 0;

    void SetButton(int button, uint32_t state) {
        if (button >= 1 && button <= 16) mButtons[button] = state;
    }
    void SetCallback(GInputCallback callback) { mCallback = callback; }
    void SetIndex(uint32_t index) { mIndex = index & 15; }

private:
    uint32_t mButtons[17];
    uint32_t mHeld[17];
    GInputCallback mCallback = nullptr;
    uint32_t mIndex = 0;
};

void GUI_SetKeyRepeat(uint32_t period, uint32_t delay);
// Ticks a held key waits before its first repeat.
uint32_t GUI_GetKeyRepeatDelay();
void GUI_SetDoubleClickTime(uint32_t ticks);
uint32_t GUI_GetDoubleClickTime();
// The keyboard's modifiers with the mouse button bits.
uint32_t GUI_GetModifiers();
// Ticks since the last input of any device; 0 before the first.
uint32_t GUI_GetInputIdleTime();
void GUI_MarkInput();
uint32_t GUI_GetMouseIdleTime();
// Start-up: no input seen yet.
void GUI_InitInput();
