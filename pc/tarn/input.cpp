/*
 * Opens the attached DirectInput devices into a table and reads their state, description and axis
 * mode by index. INPUT_init creates the DirectInput object and enumerates, OpenDevice fills the
 * slots from 0 without gaps, and INPUTmaxdevices is set once that has worked; INPUT_restore undoes
 * it all in any state. INPUT_getstate and INPUT_setstate check the index and pass the slot's
 * handle to the functions that talk to the device. A device is acquired lazily, by the read that
 * finds it is not.
 */
#include "pc/tarn/input.h"

#include <cstdio>
#include <cstring>

#define TARN_ASSERT_FILE "pc\\input"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/inputforce.h"

INPUTDEVICE INPUTdata[INPUT_MAX_DEVICES];
int INPUTmaxdevices;
IDirectInputA* INPUTdinputhandle;

namespace {

// One record for all devices: the address given for INPUT_STATE_ABOUT shows the latest device
// asked about, so copy what must outlast the next request.
INPUTINFO gInfo;

// The two failures that acquiring the device again can cure.
bool Retryable(HRESULT hr) { return hr == DIERR_NOTACQUIRED || hr == DIERR_INPUTLOST; }

// Data format, state size and cooperative level by kind.
const DIDATAFORMAT* FormatOf(uint32_t type, int* size, DWORD* coop) {
    // Just the low byte is the kind: 0x0604, a wheel, has kind 4. The sizes must match the
    // formats, since GetDeviceState is asked for exactly that many bytes.
    switch (type & 0xFF) {
        case DIDEVTYPE_MOUSE:
            *size = 16, *coop = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
            return &c_dfDIMouse;
        case DIDEVTYPE_KEYBOARD:
            *size = 256, *coop = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
            return &c_dfDIKeyboard;
        // Exclusive, because DirectInput plays force feedback effects only on a device held
        // exclusively.
        case DIDEVTYPE_JOYSTICK:
            *size = 80, *coop = DISCL_EXCLUSIVE | DISCL_FOREGROUND;
            return &c_dfDIJoystick;
        default:
            *size = 80, *coop = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND;
            return &c_dfDIJoystick;
    }
}

// The enumeration callback. ref points to the count of open devices, which is also the next free
// slot; it moves on after full success, so a device that fails has its slot taken by the next one.
BOOL OpenDevice(const DIDEVICEINSTANCEA* inst, void* ref) {
    int& count = *static_cast<int*>(ref);
    INPUTDEVICE& slot = INPUTdata[count];
    slot.handle = nullptr;
    slot.flags &= ~uint32_t(INPUT_FLAG_FORCEINIT);
    IDirectInputDevice2A* first = nullptr;
    if (INPUTdinputhandle->CreateDevice(inst->guidInstance, &first, nullptr) >= 0) {
        void* second = nullptr;
        HRESULT hr = first->QueryInterface(IID_IDirectInputDevice2A, &second);
        // The second interface holds its own reference, so the first is released whether or not
        // the query worked.
        first->Release();
        if (hr >= 0) {
            slot.handle = static_cast<IDirectInputDevice2A*>(second);
            slot.type = inst->dwDevType;
            int size;
            DWORD coop;
            const DIDATAFORMAT* format = FormatOf(slot.type, &size, &coop);
            if (slot.handle->SetDataFormat(format) >= 0 &&
                slot.handle->SetCooperativeLevel(getrootwindowhandle(), coop) >= 0) {
                ++count;
            } else {
                // The slot goes to the next device: let this one go rather than leak it.
                slot.handle->Release();
                slot.handle = nullptr;
            }
        }
    }
    // Stopping at 32 keeps the next call from indexing past the table.
    return count < INPUT_MAX_DEVICES ? DIENUM_CONTINUE : DIENUM_STOP;
}

bool ValidDevice(int device) {
    return device >= 0 && device < INPUTmaxdevices && device < INPUT_MAX_DEVICES && INPUTdata[device].handle;
}

}  // namespace

bool INPUT_isvaliddevice(int device) { return ValidDevice(device); }

// Needs the main window, which SetCooperativeLevel is given. A second call while open changes
// nothing and returns true.
bool INPUT_init(void) {
    TARN_ASSERT(getrootwindowhandle() != 0);
    if (INPUTdinputhandle) return true;
    std::memset(INPUTdata, 0, sizeof(INPUTdata));
    INPUTmaxdevices = 0;
    HRESULT hr = DirectInputCreateA(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION_7, &INPUTdinputhandle, nullptr);
    if (hr < 0) {
        PRINT_printf(PRINT_INPUT, "INPUT_init - Error in DirectInputCreate : %s\n", INPUT_errorstring(hr));
        INPUT_restore();
        SYS_printf("INPUT_init - Error initializing\n");
        return false;
    }
    int count = 0;
    hr = INPUTdinputhandle->EnumDevices(0, OpenDevice, &count, DIEDFL_ATTACHEDONLY);
    if (hr < 0) {
        PRINT_printf(PRINT_INPUT, "INPUT_init - Error in EnumDevices : %s\n", INPUT_errorstring(hr));
        // Devices may already be open when the enumeration fails; INPUT_restore lets them go too,
        // and the next INPUT_init starts afresh.
        INPUT_restore();
        SYS_printf("INPUT_init - Error initializing\n");
        return false;
    }
    INPUTmaxdevices = count;
    INPUT_forcepreparetable();
    SYS_addexitfunc(INPUT_restore);
    return true;
}

// Force feedback goes first, while the devices are still there, then the devices, then DirectInput
// itself. Handles are nulled on the way, so a repeated call finds nothing left to release.
void INPUT_restore(void) {
    INPUT_forcerestoreall();
    // Walks the whole table and not INPUTmaxdevices, which is still 0 when INPUT_init fails
    // halfway.
    for (auto& d : INPUTdata) {
        if (!d.handle) continue;
        d.handle->Unacquire();
        d.handle->Release();
        d.handle = nullptr;
    }
    INPUTmaxdevices = 0;
    if (INPUTdinputhandle) {
        INPUTdinputhandle->Release();
        INPUTdinputhandle = nullptr;
    }
}

// The index is checked for every selector, so even INPUT_STATE_NUMDEVICES gives 0 when asked
// through an index that is not open.
intptr_t INPUT_getstate(int device, int selector) {
    if (!ValidDevice(device)) return 0;
    INPUTDEVICE& d = INPUTdata[device];
    switch (selector) {
        case INPUT_STATE_NUMDEVICES:
            return INPUTmaxdevices;
        case INPUT_STATE_ABOUT:
            return INPUT_getdeviceinfo(d.handle, &gInfo) >= 0 ? reinterpret_cast<intptr_t>(&gInfo) : 0;
        case INPUT_STATE_DATA: {
            uint32_t kind = d.type & 0xFF;
            bool known = kind >= DIDEVTYPE_DEVICE && kind <= DIDEVTYPE_JOYSTICK;
            void* datapointer = known ? &d.type : nullptr;
            TARN_ASSERT(datapointer != 0);
            if (!datapointer) return 0;
            int size;
            DWORD coop;
            FormatOf(d.type, &size, &coop);
            // The result is not needed: after a failure d.state holds the previous state, and the
            // caller gets that.
            INPUT_getdevicedata(d.handle, d.state, size);
            // The address is that of the type word; the state bytes start 4 bytes on, so a caller
            // can tell the kind before reading them.
            return reinterpret_cast<intptr_t>(datapointer);
        }
        case INPUT_STATE_AXISMODE:
            return INPUT_getaxismode(d.handle);
        default:
            SYS_printf("[INPUT] - Invalid getstate (%d)\n", selector);
            return 0;
    }
}

bool INPUT_setstate(int device, int selector, int value) {
    TARN_ASSERT(device < INPUTmaxdevices);
    // An index outside the table would reach past it whatever the assert answered.
    if (device < 0 || device >= INPUT_MAX_DEVICES) return false;
    TARN_ASSERT(INPUTdata[device].handle != NULL);
    if (!INPUTdata[device].handle) return false;
    // Success here means exactly 0; a positive success code also gives false.
    if (selector == INPUT_STATE_AXISMODE) return INPUT_setaxismode(INPUTdata[device].handle, value) == 0;
    SYS_printf("[INPUT] - Invalid setstate (%d)\n", selector);
    return false;
}

HRESULT INPUT_getdevicedata(IDirectInputDevice2A* device, void* buffer, int size) {
    if (!device || !buffer || size <= 0) return DIERR_INVALIDPARAM;
    // Some devices deliver new data only when polled. If the device is not acquired, it is
    // acquired and polled once more.
    HRESULT hr = device->Poll();
    if (Retryable(hr) && device->Acquire() >= 0) device->Poll();
    uint8_t tempBuffer[INPUT_SAVE_SIZE];
    if (size > INPUT_SAVE_SIZE) {
        TARN_ASSERT(sizeof(tempBuffer) >= size_t(size));
        return DIERR_INVALIDPARAM;  // the previous state could not be kept
    }
    // A failing GetDeviceState may have touched the buffer, so the old contents are kept aside and
    // put back below.
    std::memcpy(tempBuffer, buffer, size_t(size));
    hr = device->GetDeviceState(DWORD(size), buffer);
    // One more try; a second failure is handled like any other.
    if (Retryable(hr)) {
        device->Acquire();
        hr = device->GetDeviceState(DWORD(size), buffer);
    }
    if (hr >= 0) return 0;
    // Another program having priority is an ordinary condition and is not printed.
    if (hr != DIERR_OTHERAPPHASPRIO) PRINT_printf(PRINT_INPUT, "INPUT_getdevicedata - Error retrieving data %#x\n", unsigned(hr));
    std::memcpy(buffer, tempBuffer, size_t(size));
    return hr;
}

// The record is cleared first, so after a failure the fields not reached are 0. If the
// capabilities fail, type and names are already filled in.
HRESULT INPUT_getdeviceinfo(IDirectInputDevice2A* device, INPUTINFO* record) {
    std::memset(record, 0, sizeof(*record));
    if (!device) return DIERR_INVALIDPARAM;
    DIDEVICEINSTANCEA inst{};
    inst.dwSize = sizeof(inst);
    HRESULT hr = device->GetDeviceInfo(&inst);
    if (hr < 0) return hr;
    record->type = inst.dwDevType;
    // At most 259 characters plus the terminator fill the 260 bytes.
    std::snprintf(record->instancename, sizeof(record->instancename), "%.259s", inst.tszInstanceName);
    std::snprintf(record->productname, sizeof(record->productname), "%.259s", inst.tszProductName);
    DIDEVCAPS caps{};
    caps.dwSize = sizeof(caps);
    hr = device->GetCapabilities(&caps);
    if (hr < 0) return hr;
    if (caps.dwFlags & DIDC_ATTACHED) record->flags |= INPUT_INFO_ATTACHED;
    if (caps.dwFlags & DIDC_FORCEFEEDBACK) record->flags |= INPUT_INFO_FORCEFEEDBACK;

    // Tells whether the device's data format has an object at this byte offset.
    auto exists = [&](DWORD offset) {
        DIDEVICEOBJECTINSTANCEA obj{};
        obj.dwSize = sizeof(obj);
        return device->GetObjectInfo(&obj, offset, DIPH_BYOFFSET) >= 0;
    };
    uint32_t kind = inst.dwDevType & 0xFF;
    // Buttons start at different offsets in the two formats; -1 skips the button loop for other
    // kinds.
    int base = kind == DIDEVTYPE_MOUSE ? int(DIMOFS_BUTTON0) : kind == DIDEVTYPE_JOYSTICK ? int(DIJOFS_BUTTON0) : -1;
    DWORD found = 0;
    // Probes positions until as many are found as the device reports, so gaps are kept: two
    // buttons at 0 and 3 give 0x9. Counting also stops the axis loop before it runs into a mouse's
    // buttons.
    for (int n = 0; base >= 0 && n < 32 && found < caps.dwButtons; ++n)
        if (exists(DWORD(base + n))) record->buttons |= 1u << n, ++found;
    found = 0;
    for (int k = 0; k < 8 && found < caps.dwAxes; ++k)
        if (exists(DWORD(4 * k))) record->axes |= 1u << k, ++found;
    found = 0;
    for (int k = 0; k < 4 && found < caps.dwPOVs; ++k)
        if (exists(DWORD(DIJOFS_POV0 + 4 * k))) record->povs |= 1u << k, ++found;
    return hr;
}

HRESULT INPUT_setaxismode(IDirectInputDevice2A* device, int mode) {
    TARN_ASSERT((mode == INPUT_VALUE_ABSOLUTE) || (mode == INPUT_VALUE_RELATIVE));
    if (!device) return DIERR_INVALIDPARAM;
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = mode == INPUT_VALUE_ABSOLUTE ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL;
    // The axis mode cannot be set on an acquired device. DI_NOEFFECT means it was not acquired,
    // which is fine. The device is left unacquired, and the next INPUT_getdevicedata acquires it.
    HRESULT hr = device->Unacquire();
    if (hr != DI_OK && hr != DI_NOEFFECT) {
        PRINT_printf(PRINT_INPUT, "INPUT_setaxismode - SetProperty failed\n");
        return hr;
    }
    hr = device->SetProperty(DIPROP_AXISMODE, &p.diph);
    if (hr < 0) PRINT_printf(PRINT_INPUT, "INPUT_setaxismode - SetProperty failed\n");
    return hr;
}

// 0 stands for a failure; it is neither of the two mode values.
int INPUT_getaxismode(IDirectInputDevice2A* device) {
    if (!device) return 0;
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    HRESULT hr = device->GetProperty(DIPROP_AXISMODE, &p.diph);
    if (hr < 0) {
        PRINT_printf(PRINT_INPUT, "INPUT_getaxismode - GetProperty failed - %d\n", int(hr));
        return 0;
    }
    if (p.dwData == DIPROPAXISMODE_ABS) return INPUT_VALUE_ABSOLUTE;
    if (p.dwData == DIPROPAXISMODE_REL) return INPUT_VALUE_RELATIVE;
    PRINT_printf(PRINT_INPUT, "INPUT_getaxismode - Invalid result from GetProperty - %d\n", int(p.dwData));
    return 0;
}

// The longest text has 30 characters, so 32 bytes hold it with its terminator. A longer one would
// be cut.
const char* INPUT_errorstring(HRESULT result) {
    static char text[32];
    const char* s = nullptr;
    // HRESULT is signed; the cast lets failure codes match the unsigned labels.
    switch (uint32_t(result)) {
        case 0x8007000Cu: s = "DIERR_NOTACQUIRED"; break;
        case 0x80040205u: s = "DIERR_NOTEXCLUSIVEACQUIRED"; break;
        case 0x80004001u: s = "DIERR_UNSUPPORTED"; break;
        case 0x80070015u: s = "DIERR_NOTINITIALIZED"; break;
        case 0x8007001Eu: s = "DIERR_INPUTLOST"; break;
        case 0x80070057u: s = "DIERR_INVALIDPARAM"; break;
        case 0x800700AAu: s = "DIERR_ACQUIRED"; break;
        case 0x8007047Eu: s = "DInput Version Mismatch"; break;
        case 1: s = "S_FALSE"; break;
        case 3: s = "effect not loaded"; break;
        case 4: s = "effect restarted"; break;
        case 8: s = "effect truncated"; break;
        case 0xC: s = "effect truncated and restarted"; break;
        default: break;
    }
    if (s)
        std::snprintf(text, sizeof(text), "%s", s);
    else
        std::snprintf(text, sizeof(text), "UNKNOWN %#x", unsigned(result));
    return text;
}
