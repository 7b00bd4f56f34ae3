#include "source/utilities/input/pcdevice.h"

#include "pc/tarn/mouse.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/inputmediator.h"

namespace {

bool gKeyDown[256];

int ReadNone(ControlBinding, uint8_t* analog) {
    *analog = 0;
    return 0;
}

// The raw axis byte from the device slot's state, scaled from min..max onto 0..255.
int ReadAxis(ControlBinding b, uint8_t* analog) {
    *analog = 1;
    const uint8_t* state = CInputMediator::GetDeviceState(int(b.mWord >> 28));
    if (!state) return 0;
    const int raw = state[(b.mWord >> 24) & 0xF];
    const int lo = int((b.mWord >> 16) & 0xFF), hi = int((b.mWord >> 8) & 0xFF);
    if (lo == hi) return 0;
    int v = (raw - lo) * 255 / (hi - lo);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Buttons are the state's bytes from 32 on.
int ReadButton(ControlBinding b, uint8_t* analog) {
    *analog = 0;
    const uint8_t* state = CInputMediator::GetDeviceState(int(b.mWord >> 28));
    const uint32_t n = (b.mWord >> 8) & 0xFFFFF;
    return state && n < 32 && state[32 + n] ? 255 : 0;
}

// Without a device the hat reads as centred: no direction.
int ReadPov(ControlBinding, uint8_t* analog) {
    *analog = 0;
    return 0;
}

int ReadKey(ControlBinding b, uint8_t* analog) {
    *analog = 0;
    return PCDevice_IsKeyDown(int((b.mWord >> 8) & 0xFF)) > 0 ? 255 : 0;
}

int (*const kReaders[])(ControlBinding, uint8_t*) = {ReadNone, ReadAxis, ReadButton, ReadPov, ReadKey};

}  // namespace

// No device is read yet.
void PCDevice_Poll() { CallTrace_Note("PCDevice_Poll"); }
void PCDevice_ResetForceFeedback() { CallTrace_Note("PCDevice_ResetForceFeedback"); }

int PCDevice_IsKeyDown(int scanCode) { return scanCode >= 0 && scanCode < 256 && gKeyDown[scanCode] ? 1 : 0; }

bool PCDevice_AnyInputDown() {
    PCDevice_Poll();
    for (bool down : gKeyDown)
        if (down) return true;
    if (MOUSEinitialized)
        if (const auto* mouse = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA)))
            for (uint8_t b : mouse->buttons)
                if (b) return true;
    return false;
}

void PCDevice_SetKeyState(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < 256) gKeyDown[scanCode] = down;
}

int PCDevice_ReadBinding(ControlBinding binding, uint8_t* analog) {
    const uint32_t kind = binding.GetKind();
    return kind < sizeof(kReaders) / sizeof(kReaders[0]) ? kReaders[kind](binding, analog) : 0;
}
