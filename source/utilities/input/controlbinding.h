// The packed binding of one control to one physical input: a key, an axis range, a button or
// a direction of a hat. Kind in bits 0-7; the device number in bits 28-31 for axis, button
// and hat bindings.
#pragma once

#include <cstdint>

struct ControlBinding {
    enum { KIND_NONE = 0, KIND_AXIS = 1, KIND_BUTTON = 2, KIND_POV = 3, KIND_KEY = 4 };

    uint32_t mWord = 0;

    uint32_t GetKind() const { return mWord & 0xFF; }
    // Each setter copies only its kind's fields into a cleared word.
    void SetKey(uint32_t scanCode) { mWord = KIND_KEY | (scanCode & 0xFF) << 8; }
    void SetAxis(uint32_t minimum, uint32_t maximum, uint32_t axis, uint32_t device) {
        mWord = KIND_AXIS | (maximum & 0xFF) << 8 | (minimum & 0xFF) << 16 | (axis & 0xF) << 24 | (device & 0xF) << 28;
    }
    void SetButton(uint32_t button, uint32_t device) {
        mWord = KIND_BUTTON | (button & 0xFFFFF) << 8 | (device & 0xF) << 28;
    }
    void SetHat(uint32_t direction, uint32_t hat, uint32_t device) {
        mWord = KIND_POV | (direction & 0xFFFF) << 8 | (hat & 0xF) << 24 | (device & 0xF) << 28;
    }
};
static_assert(sizeof(ControlBinding) == 4);
