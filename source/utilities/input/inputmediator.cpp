#include "source/utilities/input/inputmediator.h"

namespace {
bool gKeyDown[256];
// Set once an edge query has reported the key; cleared when it goes up.
bool gKeyReported[256];
}  // namespace

// No device is opened yet, so there is nothing to release.
void CInputMediator::Release() {}

bool CInputMediator::IsKeyDown(int scanCode, bool edgeOnly) {
    if (scanCode < 0 || scanCode > 255 || !gKeyDown[scanCode]) return false;
    if (!edgeOnly) return true;
    if (gKeyReported[scanCode]) return false;
    gKeyReported[scanCode] = true;
    return true;
}

void CInputMediator::SetKeyState(int scanCode, bool down) {
    if (scanCode < 0 || scanCode > 255) return;
    gKeyDown[scanCode] = down;
    if (!down) gKeyReported[scanCode] = false;
}
