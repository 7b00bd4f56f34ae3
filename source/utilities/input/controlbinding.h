// The packed binding of one control to one physical input: a key, an axis range, a button or
// a direction of a hat. Kind in bits 0-7; the device number in bits 28-31 for axis, button
// and hat bindings.
#pragma once

#include <cstdint>

struct ControlBinding {
    enum { KIND_NONE = 0, KIND_AXIS = 1, KIND_BUTTON = 2, KIND_POV = 3, KIND_KEY = 4 };

    uint32_t mWord = 0;

    uint32_t GetKind() const { return mWord & 0xFF; }
    // Each setter writes the kind and its fields; a key keeps bits 16-31 (further key data).
    void SetKey(uint32_t scanCode) { mWord = (mWord & 0xFFFF0000u) | KIND_KEY | (scanCode & 0xFF) << 8; }
    void SetAxis(uint32_t minimum, uint32_t maximum, uint32_t axis, uint32_t device) {
        mWord = KIND_AXIS | (maximum & 0xFF) << 8 | (minimum & 0xFF) << 16 | (axis & 0xF) << 24 | (device & 0xF) << 28;
    }
    void SetButton(uint32_t button, uint32_t device) {
        mWord = KIND_BUTTON | (button & 0xFFFFF) << 8 | (device & 0xF) << 28;
    }
    void SetHat(uint32_t direction, uint32_t hat, uint32_t device) {
        mWord = KIND_POV | (direction & 0xFFFF) << 8 | (hat & 0xF) << 24 | (device & 0xF) << 28;
    }
    // Takes another binding's kind and fields: nothing from an unknown kind, a cleared word from
    // an empty one.
    void CopyFrom(ControlBinding other) {
        switch (other.GetKind()) {
            case KIND_NONE: mWord = 0; break;
            case KIND_KEY: SetKey((other.mWord >> 8) & 0xFF); break;
            case KIND_AXIS: case KIND_BUTTON: case KIND_POV: mWord = other.mWord; break;
            default: break;
        }
    }
    // Same kind and same input: keys compare by scan code only, the other kinds by bits 8-31.
    bool SameInput(ControlBinding other) const {
        if (GetKind() != other.GetKind()) return false;
        switch (GetKind()) {
            case KIND_NONE: return true;
            case KIND_KEY: return ((mWord ^ other.mWord) & 0xFF00u) == 0;
            default: return (mWord >> 8) == (other.mWord >> 8);
        }
    }
};
static_assert(sizeof(ControlBinding) == 4);
