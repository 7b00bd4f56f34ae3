#define GUI_SOURCE "libs\\plexa\\source\\ginput"
#include "libs/plexa/include/gui/ginput.h"

#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"

namespace {
uint32_t gRepeatPeriod = 16;
uint32_t gRepeatDelay = 48;
uint32_t gDoubleClickTime = 32;
uint32_t gLastInput = 0;
uint32_t gLastMouseMove = 0;
uint32_t gMouseModifiers = 0;
GKeyboardDevice* gKeyboard = nullptr;

uint32_t Now() { return uint32_t(TIMER_ticks()); }

struct ModifierKey {
    int code;
    uint32_t bit;
};
const ModifierKey kModifierKeys[] = {
    {42, GMOD_LSHIFT}, {54, GMOD_RSHIFT}, {29, GMOD_LCTRL}, {157, GMOD_RCTRL}, {56, GMOD_LALT}, {184, GMOD_RALT},
};

// Key and pad targets: the focus holder, else the object the update was given.
GUI* KeyTarget(GUI* target) {
    GUI* focus = GUI_FromHandle(GUI_GetFocus());
    return focus ? focus : target;
}

void Post(GUI* target, int id, int p1, uint32_t p2) {
    if (target) target->PostEvent(id, p1, int(p2));
}

uint32_t NextCount(uint32_t held) { return held < 255 ? held + 1 : 255; }
}  // namespace

// ---- settings and queries ------------------------------------------------------------------

void GUI_SetKeyRepeat(uint32_t period, uint32_t delay) {
    gRepeatPeriod = period;
    gRepeatDelay = delay;
}

uint32_t GUI_GetKeyRepeatDelay() { return gRepeatDelay; }

void GUI_SetDoubleClickTime(uint32_t ticks) { gDoubleClickTime = ticks; }
uint32_t GUI_GetDoubleClickTime() { return gDoubleClickTime; }

uint32_t GUI_GetModifiers() { return (gKeyboard ? gKeyboard->GetModifiers() : 0) | gMouseModifiers; }

uint32_t GUI_GetInputIdleTime() { return gLastInput ? Now() - gLastInput : 0; }
void GUI_MarkInput() { gLastInput = Now(); }
uint32_t GUI_GetMouseIdleTime() { return Now() - gLastMouseMove; }
void GUI_InitInput() { gLastInput = 0; }

// ---- every device --------------------------------------------------------------------------

void GInputDevice::Reset() {
    mRepeatTime = Now();
    mRepeatCount = 0;
}

bool GInputDevice::RepeatDue() {
    if (!TIMERhz || !gRepeatPeriod) return false;
    uint32_t wait = mRepeatCount ? gRepeatPeriod : gRepeatDelay;
    uint32_t now = Now();
    if (now - mRepeatTime < wait) return false;
    mRepeatTime = now;
    ++mRepeatCount;
    return true;
}

// ---- keyboard ------------------------------------------------------------------------------

GKeyboardDevice::GKeyboardDevice() : GInputDevice(GINPUT_KEYBOARD) {
    std::memset(mKeys, 0, sizeof mKeys);
    std::memset(mHeld, 0, sizeof mHeld);
    gKeyboard = this;
}

GKeyboardDevice::~GKeyboardDevice() {
    if (gKeyboard == this) gKeyboard = nullptr;
}

void GKeyboardDevice::SetChar(uint8_t c) {
    if (!c) return;
    mChar = c;
    mWideChar = 0;
}

void GKeyboardDevice::SetWideChar(char16_t c) {
    if (!c) return;
    mWideChar = c;
    mChar = 0;
}

void GKeyboardDevice::Reset() {
    std::memset(mKeys, 0, sizeof mKeys);
    std::memset(mHeld, 0, sizeof mHeld);
    mChar = 0;
    mWideChar = 0;
    mModifiers = 0;
    GInputDevice::Reset();
}

void GKeyboardDevice::Deliver(GUI* target, GUI* modal, int id, int code, uint32_t modifiers) {
    if (mCallback && mCallback(target, id, code, modifiers)) return;
    if (id == GEVENT_KEYDOWN) Post(modal, GEVENT_SYSKEYDOWN, code, modifiers);
    Post(target, id, code, modifiers);
}

void GKeyboardDevice::SendChar(GUI* target) {
    if (mChar) {
        GUI_MarkInput();
        int c = int(int8_t(mChar));
        if (!mCallback || !mCallback(target, GEVENT_CHAR, c, mModifiers)) Post(target, GEVENT_CHAR, c, mModifiers);
    } else if (mWideChar) {
        // Every non-zero character goes through, also those whose low byte is 0 (many Korean
        // syllables among them).
        GUI_MarkInput();
        uint32_t modifiers = mModifiers + GMOD_BUTTON0;  // marks a wide character
        if (!mCallback || !mCallback(target, GEVENT_CHAR, mWideChar, modifiers))
            Post(target, GEVENT_CHAR, mWideChar, modifiers);
    }
}

GUI* GKeyboardDevice::Update(GUI* target) {
    if (!target) return nullptr;
    GUI* modal = GUI_GetModal();
    GUI* keyTarget = KeyTarget(target);
    std::memset(mKeys, 0, sizeof mKeys);
    mChar = 0;
    mWideChar = 0;
    if (!Poll()) return nullptr;

    mModifiers = mIndex << 28;
    for (const ModifierKey& k : kModifierKeys)
        if (mKeys[k.code]) mModifiers += k.bit;
    SendChar(keyTarget);

    bool newPress = false, heldDown = false;
    for (int code = 1; code < 256; ++code) {
        if (mKeys[code] && !mHeld[code]) newPress = true;
        if (mKeys[code] && mHeld[code]) heldDown = true;
    }
    bool repeat = false;
    if (newPress)
        GInputDevice::Reset();
    else if (heldDown)
        repeat = RepeatDue();

    for (int code = 1; code < 256; ++code) {
        if (mKeys[code] && !mHeld[code]) {
            Deliver(keyTarget, modal, GEVENT_KEYDOWN, code, mModifiers);
            mHeld[code] = 1;
            GUI_MarkInput();
        } else if (mKeys[code] && repeat) {
            Deliver(keyTarget, modal, GEVENT_KEYDOWN, code, mModifiers + mHeld[code]);
            mHeld[code] = NextCount(mHeld[code]);
            GUI_MarkInput();
        } else if (!mKeys[code] && mHeld[code]) {
            Deliver(keyTarget, modal, GEVENT_KEYUP, code, mModifiers);
            mHeld[code] = 0;
            GUI_MarkInput();
        }
    }
    return keyTarget;
}

// ---- mouse ---------------------------------------------------------------------------------

void GMouseDevice::Reset() {
    mNew = State{};
    mOld = State{};
    if (Poll()) mOld = mNew;
    ResetWheel();
    gMouseModifiers = 0;
    gLastMouseMove = Now();
    for (uint32_t& t : mPressTime) t = 0;
    GInputDevice::Reset();
}

void GMouseDevice::Move(GUI* target, uint32_t now) {
    if (mNew.x != mOld.x || mNew.y != mOld.y) {
        uint32_t dx = uint32_t(mNew.x - mOld.x) & 0xFFFF;
        uint32_t dy = uint32_t(mNew.y - mOld.y) << 16;
        Post(target, GEVENT_MOUSEMOVE, int(dx | dy), GUI_GetModifiers());
        mOld.x = mNew.x;
        mOld.y = mNew.y;
        gLastMouseMove = now;
        GUI_MarkInput();
    } else {
        Post(target, GEVENT_MOUSEIDLE, int(now - gLastMouseMove), GUI_GetModifiers());
    }
}

void GMouseDevice::Wheel(GUI* target) {
    if (!mWheelEnabled || mNew.wheel == mOld.wheel) return;
    GUI* focus = KeyTarget(target);
    int direction = mNew.wheel <= mOld.wheel ? 1 : 0;
    for (int i = 0; i < 3; ++i) Post(focus, WEVENT_VSCROLL, direction, 0);
    ResetWheel();
    mNew.wheel = 127;
    mOld.wheel = 127;
    GUI_MarkInput();
}

void GMouseDevice::Buttons(GUI* target, uint32_t now) {
    bool held = false;
    for (int b = 0; b < 4; ++b)
        if (mNew.buttons[b] && mOld.buttons[b]) held = true;
    const bool repeat = held && RepeatDue();
    for (int b = 0; b < 4; ++b) {
        int32_t& count = mOld.buttons[b];
        if (mNew.buttons[b] && !count) {
            uint32_t modifiers = GUI_GetModifiers();
            if (mPressTime[b] && now - mPressTime[b] < gDoubleClickTime) {
                modifiers += GMOD_DOUBLECLICK;
                mPressTime[b] = now;
            }
            Post(target, GEVENT_MOUSEDOWN, b, modifiers);
            count = 1;
            GInputDevice::Reset();
            GUI_MarkInput();
        } else if (mNew.buttons[b] && repeat) {
            Post(target, GEVENT_MOUSEDOWN, b, GUI_GetModifiers() + uint32_t(count));
            count = int32_t(NextCount(uint32_t(count)));
            GUI_MarkInput();
        } else if (!mNew.buttons[b] && count) {
            Post(target, GEVENT_MOUSEUP, b, GUI_GetModifiers());
            count = 0;
            mPressTime[b] = now;  // the next press may be a double click
            GUI_MarkInput();
        }
    }
}

GUI* GMouseDevice::Update(GUI* target) {
    const uint32_t now = Now();
    mNew = State{};
    if (!Poll()) return nullptr;
    GUI_SetMousePos(GUI_ScreenToView(GPoint(mNew.x, mNew.y)));
    if (!target) return nullptr;
    GUI* mouseTarget = GUI_FromHandle(target->GetMouseTarget());
    if (!mouseTarget) mouseTarget = target;

    gMouseModifiers = (mNew.buttons[0] ? uint32_t(GMOD_BUTTON0) : 0u) | (mNew.buttons[1] ? uint32_t(GMOD_BUTTON1) : 0u) |
                      (mNew.buttons[2] ? uint32_t(GMOD_BUTTON2) : 0u);
    Move(mouseTarget, now);
    Wheel(target);
    Buttons(mouseTarget, now);

    if (GDC* dc = GUI_GetDC())
        if (!mouseTarget->SendEvent(GEVENT_SETCURSOR, int(reinterpret_cast<intptr_t>(dc)), 0))
            dc->SetCursor(GUI_CURSOR_ARROW);
    return mouseTarget;
}

// ---- pad -----------------------------------------------------------------------------------

GPadDevice::GPadDevice() : GInputDevice(GINPUT_PAD) {
    std::memset(mButtons, 0, sizeof mButtons);
    std::memset(mHeld, 0, sizeof mHeld);
}

void GPadDevice::Reset() {
    std::memset(mButtons, 0, sizeof mButtons);
    std::memset(mHeld, 0, sizeof mHeld);
    GInputDevice::Reset();
}

GUI* GPadDevice::Update(GUI* target) {
    if (!target) return nullptr;
    GUI* modal = GUI_GetModal();
    GUI* keyTarget = KeyTarget(target);
    std::memset(mButtons, 0, sizeof mButtons);
    if (!Poll()) return nullptr;
    const uint32_t modifiers = mIndex << 28;

    bool newPress = false, heldDown = false;
    for (int b = 0; b <= 16; ++b) {
        if (mButtons[b] && !mHeld[b]) newPress = true;
        if (mButtons[b] && mHeld[b]) heldDown = true;
    }
    const bool repeat = !newPress && heldDown && RepeatDue();

    for (int b = 0; b <= 16; ++b) {
        if (mButtons[b] && !mHeld[b]) {
            if (!mCallback || !mCallback(keyTarget, GEVENT_BUTTONDOWN, b, modifiers)) {
                Post(modal, GEVENT_SYSBUTTONDOWN, b, modifiers);
                Post(keyTarget, GEVENT_BUTTONDOWN, b, modifiers);
            }
            mHeld[b] = 1;
            GInputDevice::Reset();
            GUI_MarkInput();
        } else if (mButtons[b] && repeat) {
            uint32_t counted = modifiers + mHeld[b];
            if (!mCallback || !mCallback(keyTarget, GEVENT_BUTTONDOWN, b, counted)) {
                Post(modal, GEVENT_BUTTONDOWN, b, counted);
                Post(keyTarget, GEVENT_BUTTONDOWN, b, counted);
            }
            mHeld[b] = NextCount(mHeld[b]);
            GUI_MarkInput();
        } else if (!mButtons[b] && mHeld[b]) {
            if (!mCallback || !mCallback(keyTarget, GEVENT_BUTTONUP, b, modifiers))
                Post(keyTarget, GEVENT_BUTTONUP, b, modifiers);
            mHeld[b] = 0;
            GUI_MarkInput();
        }
    }
    return keyTarget;
}
