/*
 * Decodes the cabinet's shared state block into steering, pedals and buttons, and gathers the
 * input library's fault counts into one mask. Cabinet_ReadButton reports a press and raises
 * gCabinetButtonFaults on the way; Cabinet_GetFaultMask zeroes that count before each button, so
 * it can tell which one failed. Cabinet_CheckButton stands apart: it reads the block its caller
 * passes in and remembers earlier presses to find the moment a button goes down.
 */
#include "source/utilities/input/cabinetinput.h"

#include <cstring>

const char* const kCabinetGameId = "KRVTZ2";

uint8_t gCabinetInputActive = 0;
QXMINPUTRAWSTATE gCabinetInputState;
uint32_t gCabinetFaultMask = 0;
uint32_t gUntestedButtonsMask = 0;
uint8_t gStuckShifterFlag = 0;
uint32_t gOperatorAbort = 0;
int32_t gGasAxisFaultState = 1;
int32_t gCabinetButtonFaults = 0;
uint8_t gShiftUpHeld = 0, gShiftDownHeld = 0;

// The byte is taken as signed, so 0xFF reads as -1; the gas byte below stays 0 to 255.
int Cabinet_GetSteer() { return int8_t(gCabinetInputState.bytes[QXM_STEER_OFFSET]); }
int Cabinet_GetGas() { return gCabinetInputState.bytes[QXM_GAS_OFFSET]; }

int Cabinet_GetBrake() {
    int16_t brake;
    std::memcpy(&brake, gCabinetInputState.bytes + QXM_BRAKE_OFFSET, 2);
    return brake;
}

uint32_t Cabinet_GetButtons() {
    uint32_t buttons;
    std::memcpy(&buttons, gCabinetInputState.bytes + QXM_BUTTONS_OFFSET, 4);
    return buttons;
}

void Cabinet_SetLamp(int lamp, uint8_t value) {
    // A lamp number out of range is ignored, which keeps the write inside the lamp records.
    if (lamp >= 0 && lamp < QXM_LAMP_COUNT) gCabinetInputState.bytes[QXM_LAMP_OFFSET + lamp * QXM_LAMP_SIZE] = value;
}

bool Cabinet_ReadButton(uint32_t mask) {
    if ((mask == QXM_BUTTON_SHIFTDOWN || mask == QXM_BUTTON_SHIFTUP) && QXMInputRawGetButtonFault(mask) > 3)
        ++gCabinetButtonFaults;
    if (QXMInputRawGetButtonFault(mask) > 25 && (mask & QXM_BUTTON_RESET)) ++gCabinetButtonFaults;
    if (Cabinet_GetButtons() & mask) {
        // The press counts as tested even if the button is then reported stuck.
        gUntestedButtonsMask &= ~mask;
        if (QXMInputRawGetStuckButtonFault(mask) == 0) {
            QXMInputRawClearButtonFault(mask);
            // A good press also drops what the checks above counted: a shift button with 5 faults
            // goes to 1, then back to 0.
            gCabinetButtonFaults = 0;
            return true;
        }
        ++gCabinetButtonFaults;
        return false;
    }
    // A button seen up cannot be stuck, so its stuck record ends here.
    if (QXMInputRawGetStuckButtonFault(mask)) QXMInputRawClearStuckButtonFault(mask);
    return false;
}

uint32_t Cabinet_GetFaultMask() {
    static const uint32_t kButtons[8] = {0x10, 0x10000, 0x400, 0x200, 0x100, 0x20000, 0x40000, 0x80000};
    uint32_t faults = 0;
    for (uint32_t mask : kButtons) {
        gCabinetButtonFaults = 0;
        Cabinet_ReadButton(mask);
        if (gCabinetButtonFaults) faults |= mask;
    }
    if (QXMInputRawGetAxisFault(QXM_AXIS_GAS) > 3 || QXMInputRawGetUncalibratedAxis(QXM_AXIS_GAS)) faults |= 0x2000000;
    if (QXMInputRawGetFFFault() || QXMInputRawGetUncalibratedAxis(QXM_AXIS_WHEEL)) faults |= 0x1000000;
    if (QXMInputRawGetUncalibratedAxis(QXM_AXIS_BRAKE)) faults |= 0x4000000;
    if (QXMInputRawGetStuckAxis(QXM_AXIS_BRAKE)) {
        // The unsigned cast turns a negative reading into a large one, -1 into 65535, so only 0 to
        // 49 clears the stuck axis.
        if (uint16_t(Cabinet_GetBrake()) < 50) QXMInputRawClearStuckAxis(QXM_AXIS_BRAKE);
        else faults |= 0x4000000;
    }
    return faults;
}

namespace {
uint32_t gButtonsSeen = 0;
}

bool Cabinet_CheckButton(uint32_t mask, const QXMINPUTRAWSTATE* block) {
    if (!block) return false;
    uint32_t buttons = 0;
    for (int i = 0; i < 4; ++i) buttons |= uint32_t(block->bytes[QXM_BUTTONS_OFFSET + i]) << (8 * i);
    const bool pressed = (buttons & mask) != 0;
    const bool wasPressed = (gButtonsSeen & mask) != 0;
    // Only the bits of this mask are updated, so buttons polled with other masks keep their own
    // edges.
    gButtonsSeen = (gButtonsSeen & ~mask) | (buttons & mask);
    if (pressed) gUntestedButtonsMask &= ~mask;
    return pressed && !wasPressed;
}
