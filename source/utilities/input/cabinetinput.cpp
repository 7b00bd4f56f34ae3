#include "source/utilities/input/cabinetinput.h"

uint8_t gCabinetInputActive = 0;
QXMINPUTRAWSTATE gCabinetInputState;
uint32_t gUntestedButtonsMask = 0;
uint32_t gCabinetFaults = 0;

// The audit record belongs to the input code still to come; nothing to prepare yet.
void CabinetAudit_Prepare() {}

namespace {
uint32_t gButtonsSeen = 0;
}

bool Cabinet_CheckButton(uint32_t mask, const QXMINPUTRAWSTATE* block) {
    if (!block) return false;
    uint32_t buttons = 0;
    for (int i = 0; i < 4; ++i) buttons |= uint32_t(block->bytes[QXM_BUTTONS_OFFSET + i]) << (8 * i);
    const bool pressed = (buttons & mask) != 0;
    const bool wasPressed = (gButtonsSeen & mask) != 0;
    gButtonsSeen = (gButtonsSeen & ~mask) | (buttons & mask);
    if (pressed) gUntestedButtonsMask &= ~mask;
    return pressed && !wasPressed;
}
