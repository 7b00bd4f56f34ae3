#include "source/utilities/input/inputmediator.h"

#include "source/utilities/input/controllers.h"

namespace {
bool gKeyDown[256];
// Set once an edge query has reported the key; cleared when it goes up.
bool gKeyReported[256];
bool gDeviceEnabled[CInputMediator::kMaxDevices];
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

void CInputMediator::ClearDevices() {
    for (bool& d : gDeviceEnabled) d = false;
}

void CInputMediator::EnableDevice(int device) {
    if (device >= 0 && device < kMaxDevices) gDeviceEnabled[device] = true;
}

bool CInputMediator::IsDeviceEnabled(int device) {
    return device >= 0 && device < kMaxDevices && gDeviceEnabled[device];
}

const char* CInputMediator::GetControlName(int controlId) {
    const char* name = ControlIdToName(controlId);
    return name ? name : "";
}

const char* CInputMediator::GetKeyName(int scanCode) { return ScanCodeToKeyName(scanCode); }
