#include "source/utilities/input/inputmediator.h"

#include "source/sim/event/ceventmanager.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/system_init/systemmanager.h"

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

void CInputMediator::PostDriverInput(const DriverInput& input) {
    CEventManager* events = eventManager();
    PostInputEvent(events, kControlSteer, input.steer, (input.buttons & kInputSteerAnalog) ? 1 : 0);
    PostInputEvent(events, kControlGas, input.gas, (input.buttons & kInputGasAnalog) ? 1 : 0);
    PostInputEvent(events, kControlBrake, input.brake, (input.buttons & kInputBrakeAnalog) ? 1 : 0);
    PostButtonEvents(input);
}

void CInputMediator::PostButtonEvents(const DriverInput& input) {
    // The bit of each button code, 3 to 23.
    static const uint32_t kBits[kNumControlCodes] = {
        0, 0, 0, kInputCycleCamera, kInputHandBrake, kInputReset, kInputShiftUp, kInputShiftDown,
        kInputLookBehind, kInputLookLeft, kInputLookRight, kInputHorn, kInputMusic, kInputCallBackUp,
        kInputCallRoadBlock, kInputCallCopter};
    CEventManager* events = eventManager();
    for (int code = kControlCamera; code < kNumControlCodes; ++code) {
        const uint32_t bit = code >= kControlGear0 ? 1u << (kInputGearFirstBit + code - kControlGear0) : kBits[code];
        PostInputEvent(events, code, (input.buttons & bit) ? 1 : 0, 0);
    }
}

void CInputMediator::PostInputEvent(CEventManager* events, int code, int value, int analog) {
    if (!events) return;
    EventData event(EVENT_CARINPUT);
    const InputEventData data = {uint32_t(code), value, uint8_t(analog)};
    data.To(&event);
    events->SendMessage(event);
}
