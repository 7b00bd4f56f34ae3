#include "port/dinput/dinput.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/win/window.h"

const DIGUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIGUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIGUID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};

const DIDATAFORMAT c_dfDIMouse = {24, 16, 2, 16, 7, nullptr};
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {24, 16, 1, 80, 44, nullptr};

namespace {

enum Source { kScripted, kSysKeyboard, kSysMouse, kSdlJoystick };

struct SetDevice {
    DIGUID guid;
    std::string instanceName, productName;
    DWORD devType;
    DWORD axisMask;
    int buttons, povs;
    bool forceFeedback;
    Source source;
    int index;  // scripted list index or SDL2 device index
};

struct Injection {
    std::string call;
    int device;
    HRESULT result;
    int count;
};

bool gScripted;
std::vector<DinputScriptDevice>& gScript = *new std::vector<DinputScriptDevice>;
std::vector<Injection>& gInjections = *new std::vector<Injection>;
std::vector<DinputCall>& gCalls = *new std::vector<DinputCall>;
std::vector<SetDevice>& gSet = *new std::vector<SetDevice>;
int gLive;

DIGUID InstanceGuid(int i) { return DIGUID{0x7A320100u + uint32_t(i), 0x7A32, 0x11D2, {0, 0, 0, 0, 0, 0, 0, 1}}; }

int Popcount(DWORD v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

bool Headless() {
    const char* h = std::getenv("TZ2_HEADLESS");
    return h && std::strcmp(h, "1") == 0;
}

void BuildSet() {
    gSet.clear();
    if (gScripted) {
        for (size_t i = 0; i < gScript.size(); ++i) {
            const DinputScriptDevice& s = gScript[i];
            gSet.push_back(SetDevice{InstanceGuid(int(i)), s.instanceName, s.productName, s.devType, s.axisMask & 0xFF,
                                     s.buttons < 0 ? 0 : s.buttons > 32 ? 32 : s.buttons,
                                     s.povs < 0 ? 0 : s.povs > 4 ? 4 : s.povs, s.forceFeedback, kScripted, int(i)});
        }
        return;
    }
    gSet.push_back(SetDevice{GUID_SysKeyboard, "Keyboard", "Keyboard", DIDEVTYPE_KEYBOARD, 0, 0, 0, false,
                             kSysKeyboard, 0});
    gSet.push_back(SetDevice{GUID_SysMouse, "Mouse", "Mouse", DIDEVTYPE_MOUSE, 0x7, 3, 0, false, kSysMouse, 0});
    // A controller appears through SDL2 with its own name; headless runs see none.
    if (Headless() || SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    int n = SDL_NumJoysticks();
    for (int j = 0; j < n; ++j) {
        SDL_Joystick* joy = SDL_JoystickOpen(j);
        if (!joy) continue;
        const char* name = SDL_JoystickName(joy);
        DWORD sub = DIDEVTYPEJOYSTICK_TRADITIONAL;
        SDL_JoystickType t = SDL_JoystickGetType(joy);
        if (t == SDL_JOYSTICK_TYPE_WHEEL)
            sub = DIDEVTYPEJOYSTICK_WHEEL;
        else if (t == SDL_JOYSTICK_TYPE_GAMECONTROLLER)
            sub = DIDEVTYPEJOYSTICK_GAMEPAD;
        int axes = std::min(SDL_JoystickNumAxes(joy), 8);
        SetDevice d{InstanceGuid(int(gSet.size())), name ? name : "Joystick", name ? name : "Joystick",
                    DIDEVTYPE_JOYSTICK | (sub << 8), axes > 0 ? (1u << axes) - 1 : 0,
                    std::clamp(SDL_JoystickNumButtons(joy), 0, 32), std::clamp(SDL_JoystickNumHats(joy), 0, 4),
                    SDL_JoystickIsHaptic(joy) == 1, kSdlJoystick, j};
        SDL_JoystickClose(joy);
        gSet.push_back(d);
    }
}

HRESULT Record(const char* name, int device, DWORD arg, HRESULT result) {
    gCalls.push_back(DinputCall{name, device, arg, result});
    return result;
}

// An injected failure for this call, if one is due.
bool Injected(const char* call, int device, HRESULT* result) {
    for (size_t i = 0; i < gInjections.size(); ++i) {
        Injection& j = gInjections[i];
        if (j.call != call || (j.device != -1 && j.device != device)) continue;
        *result = j.result;
        if (j.count > 0 && --j.count == 0) gInjections.erase(gInjections.begin() + long(i));
        return true;
    }
    return false;
}

}  // namespace

struct DinputDeviceData {
    ULONG refs;
    int index;  // in the device set
    SetDevice dev;
    DWORD formatSize;  // 0 until a format is set
    DWORD coop;
    bool acquired;
    DWORD axisMode = DIPROPAXISMODE_ABS;
    DWORD autocenter = DIPROPAUTOCENTER_ON;
    DWORD gain = 10000;
    int64_t baseX, baseY, baseZ;  // mouse totals at the last read (relative) or at acquisition (absolute)
    SDL_Joystick* joy;
    SDL_Haptic* haptic;
};

#define DEVICE_CALL(name, arg)                                                  \
    do {                                                                        \
        HRESULT injected_;                                                      \
        if (Injected(name, d->index, &injected_)) return Record(name, d->index, arg, injected_); \
    } while (0)

// ---- interface --------------------------------------------------------------------------------
HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** out, void* outer) {
    if (!out) return Record("DirectInputCreate", -1, version, DIERR_INVALIDPARAM);
    *out = nullptr;
    HRESULT hr;
    if (Injected("DirectInputCreate", -1, &hr)) return Record("DirectInputCreate", -1, version, hr);
    if (outer) return Record("DirectInputCreate", -1, version, DIERR_NOINTERFACE);
    if (version < 0x0300 || version > 0x0700) return Record("DirectInputCreate", -1, version, DIERR_OLDDIRECTINPUTVERSION);
    BuildSet();
    *out = new IDirectInputA{1};
    ++gLive;
    return Record("DirectInputCreate", -1, version, DI_OK);
}

ULONG IDirectInputA::AddRef() { return ++refs; }

ULONG IDirectInputA::Release() {
    ULONG left = --refs;
    if (left == 0) {
        --gLive;
        delete this;
    }
    return left;
}

HRESULT IDirectInputA::EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags) {
    HRESULT hr;
    if (Injected("EnumDevices", -1, &hr)) return Record("EnumDevices", -1, type, hr);
    if (!callback || type > DIDEVTYPE_JOYSTICK) return Record("EnumDevices", -1, type, DIERR_INVALIDPARAM);
    for (size_t i = 0; i < gSet.size(); ++i) {
        const SetDevice& s = gSet[i];
        if (type != 0 && (s.devType & 0xFF) != type) continue;
        if ((flags & DIEDFL_FORCEFEEDBACK) && !s.forceFeedback) continue;
        DIDEVICEINSTANCEA inst{};
        inst.dwSize = sizeof(inst);
        inst.guidInstance = s.guid;
        inst.guidProduct = s.guid;
        inst.dwDevType = s.devType;
        std::snprintf(inst.tszInstanceName, sizeof(inst.tszInstanceName), "%s", s.instanceName.c_str());
        std::snprintf(inst.tszProductName, sizeof(inst.tszProductName), "%s", s.productName.c_str());
        if (callback(&inst, ref) == DIENUM_STOP) break;
    }
    return Record("EnumDevices", -1, type, DI_OK);
}

HRESULT IDirectInputA::CreateDevice(const DIGUID& instance, IDirectInputDevice2A** device, void* outer) {
    int index = -1;
    for (size_t i = 0; i < gSet.size(); ++i)
        if (gSet[i].guid == instance) index = int(i);
    HRESULT hr;
    if (!device) return Record("CreateDevice", index, 0, DIERR_INVALIDPARAM);
    *device = nullptr;
    if (Injected("CreateDevice", index, &hr)) return Record("CreateDevice", index, 0, hr);
    if (outer) return Record("CreateDevice", index, 0, DIERR_NOINTERFACE);
    if (index < 0) return Record("CreateDevice", index, 0, DIERR_DEVICENOTREG);
    auto* data = new DinputDeviceData{};
    data->refs = 1;
    data->index = index;
    data->dev = gSet[size_t(index)];
    if (data->dev.source == kSdlJoystick) {
        data->joy = SDL_JoystickOpen(data->dev.index);
        if (data->joy && data->dev.forceFeedback) data->haptic = SDL_HapticOpenFromJoystick(data->joy);
    }
    *device = new IDirectInputDevice2A{data};
    ++gLive;
    return Record("CreateDevice", index, 0, DI_OK);
}

// ---- device -------------------------------------------------------------------------------------
ULONG IDirectInputDevice2A::AddRef() { return ++d->refs; }

ULONG IDirectInputDevice2A::Release() {
    ULONG left = --d->refs;
    if (left == 0) {
        if (d->haptic) SDL_HapticClose(d->haptic);
        if (d->joy) SDL_JoystickClose(d->joy);
        delete d;
        --gLive;
        delete this;
    }
    return left;
}

HRESULT IDirectInputDevice2A::QueryInterface(const DIGUID& iid, void** out) {
    DEVICE_CALL("QueryInterface", 0);
    if (!out) return Record("QueryInterface", d->index, 0, DIERR_INVALIDPARAM);
    *out = nullptr;
    if (!(iid == IID_IDirectInputDevice2A)) return Record("QueryInterface", d->index, 0, DIERR_NOINTERFACE);
    AddRef();
    *out = this;
    return Record("QueryInterface", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::GetCapabilities(DIDEVCAPS* caps) {
    DEVICE_CALL("GetCapabilities", 0);
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return Record("GetCapabilities", d->index, 0, DIERR_INVALIDPARAM);
    std::memset(&caps->dwFlags, 0, sizeof(DIDEVCAPS) - sizeof(DWORD));
    caps->dwFlags = DIDC_ATTACHED | (d->dev.forceFeedback ? DWORD(DIDC_FORCEFEEDBACK) : 0u) |
                    (d->dev.source == kSdlJoystick ? DWORD(DIDC_POLLEDDEVICE) : 0u);
    caps->dwDevType = d->dev.devType;
    caps->dwAxes = DWORD(Popcount(d->dev.axisMask));
    caps->dwButtons = DWORD(d->dev.buttons);
    caps->dwPOVs = DWORD(d->dev.povs);
    if (d->dev.forceFeedback) caps->dwFFSamplePeriod = caps->dwFFMinTimeResolution = 1000;
    return Record("GetCapabilities", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::GetDeviceInfo(DIDEVICEINSTANCEA* inst) {
    DEVICE_CALL("GetDeviceInfo", 0);
    if (!inst || inst->dwSize != sizeof(DIDEVICEINSTANCEA)) return Record("GetDeviceInfo", d->index, 0, DIERR_INVALIDPARAM);
    std::memset(reinterpret_cast<char*>(inst) + sizeof(DWORD), 0, sizeof(DIDEVICEINSTANCEA) - sizeof(DWORD));
    inst->guidInstance = inst->guidProduct = d->dev.guid;
    inst->dwDevType = d->dev.devType;
    std::snprintf(inst->tszInstanceName, sizeof(inst->tszInstanceName), "%s", d->dev.instanceName.c_str());
    std::snprintf(inst->tszProductName, sizeof(inst->tszProductName), "%s", d->dev.productName.c_str());
    return Record("GetDeviceInfo", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::GetObjectInfo(DIDEVICEOBJECTINSTANCEA* object, DWORD obj, DWORD how) {
    DEVICE_CALL("GetObjectInfo", obj);
    if (!object || object->dwSize != sizeof(DIDEVICEOBJECTINSTANCEA) || how != DIPH_BYOFFSET)
        return Record("GetObjectInfo", d->index, obj, DIERR_INVALIDPARAM);
    DWORD type = 0;
    const char* name = nullptr;
    char text[32];
    static const char* const kAxes[8] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation",
                                         "Slider", "Slider"};
    bool mouse = d->formatSize == 16, joystick = d->formatSize == 80;
    if (mouse && obj < 12 && obj % 4 == 0 && (d->dev.axisMask >> (obj / 4) & 1)) {
        type = DIDFT_RELAXIS, name = kAxes[obj / 4];
    } else if (mouse && obj >= 12 && obj < 16 && int(obj - 12) < d->dev.buttons) {
        std::snprintf(text, sizeof(text), "Button %u", unsigned(obj - 12));
        type = DIDFT_PSHBUTTON, name = text;
    } else if (joystick && obj < 32 && obj % 4 == 0 && (d->dev.axisMask >> (obj / 4) & 1)) {
        type = DIDFT_ABSAXIS, name = kAxes[obj / 4];
    } else if (joystick && obj >= 32 && obj < 48 && obj % 4 == 0 && int(obj - 32) / 4 < d->dev.povs) {
        std::snprintf(text, sizeof(text), "Hat Switch %u", unsigned(obj - 32) / 4);
        type = DIDFT_POV, name = text;
    } else if (joystick && obj >= 48 && obj < 80 && int(obj - 48) < d->dev.buttons) {
        std::snprintf(text, sizeof(text), "Button %u", unsigned(obj - 48));
        type = DIDFT_PSHBUTTON, name = text;
    } else if (d->formatSize == 256 && obj < 256) {
        std::snprintf(text, sizeof(text), "Key %u", unsigned(obj));
        type = DIDFT_PSHBUTTON, name = text;
    } else {
        return Record("GetObjectInfo", d->index, obj, DIERR_OBJECTNOTFOUND);
    }
    std::memset(reinterpret_cast<char*>(object) + sizeof(DWORD), 0, sizeof(DIDEVICEOBJECTINSTANCEA) - sizeof(DWORD));
    object->dwOfs = obj;
    object->dwType = type;
    std::snprintf(object->tszName, sizeof(object->tszName), "%s", name);
    return Record("GetObjectInfo", d->index, obj, DI_OK);
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT* format) {
    DWORD size = format ? format->dwDataSize : 0;
    DEVICE_CALL("SetDataFormat", size);
    if (d->acquired) return Record("SetDataFormat", d->index, size, DIERR_ACQUIRED);
    if (size != 16 && size != 256 && size != 80) return Record("SetDataFormat", d->index, size, DIERR_INVALIDPARAM);
    d->formatSize = size;
    return Record("SetDataFormat", d->index, size, DI_OK);
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND window, DWORD flags) {
    DEVICE_CALL("SetCooperativeLevel", flags);
    bool excl = flags & DISCL_EXCLUSIVE, nonexcl = flags & DISCL_NONEXCLUSIVE;
    bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
    if (excl == nonexcl || fore == back || (fore && !IsWindow(window)))
        return Record("SetCooperativeLevel", d->index, flags, DIERR_INVALIDPARAM);
    if (d->acquired) return Record("SetCooperativeLevel", d->index, flags, DIERR_ACQUIRED);
    d->coop = flags;
    return Record("SetCooperativeLevel", d->index, flags, DI_OK);
}

HRESULT IDirectInputDevice2A::Acquire() {
    DEVICE_CALL("Acquire", 0);
    if (!d->formatSize) return Record("Acquire", d->index, 0, DIERR_INVALIDPARAM);
    if (d->acquired) return Record("Acquire", d->index, 0, DI_NOEFFECT);
    d->acquired = true;
    Win_GetRawMouse(&d->baseX, &d->baseY, &d->baseZ, nullptr);
    return Record("Acquire", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::Unacquire() {
    DEVICE_CALL("Unacquire", 0);
    if (!d->acquired) return Record("Unacquire", d->index, 0, DI_NOEFFECT);
    d->acquired = false;
    return Record("Unacquire", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::Poll() {
    DEVICE_CALL("Poll", 0);
    if (!d->acquired) return Record("Poll", d->index, 0, DIERR_NOTACQUIRED);
    if (d->dev.source != kSdlJoystick) return Record("Poll", d->index, 0, DI_NOEFFECT);
    SDL_JoystickUpdate();
    return Record("Poll", d->index, 0, DI_OK);
}

namespace {

DWORD HatToPov(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFFu;
    }
}

void ReadJoystick(DinputDeviceData* d, DIJOYSTATE* s) {
    std::memset(s, 0, sizeof(*s));
    LONG* axes = &s->lX;
    for (int a = 0; a < 8; ++a) axes[a] = (d->dev.axisMask >> a & 1) ? 32767 : 0;
    for (auto& p : s->rgdwPOV) p = 0xFFFFFFFFu;
    if (!d->joy) return;
    for (int a = 0; a < 8 && (d->dev.axisMask >> a & 1); ++a) axes[a] = LONG(SDL_JoystickGetAxis(d->joy, a)) + 32768;
    for (int p = 0; p < d->dev.povs; ++p) s->rgdwPOV[p] = HatToPov(SDL_JoystickGetHat(d->joy, p));
    for (int b = 0; b < d->dev.buttons; ++b) s->rgbButtons[b] = SDL_JoystickGetButton(d->joy, b) ? 0x80 : 0;
}

void ReadMouse(DinputDeviceData* d, DIMOUSESTATE* s) {
    int64_t x, y, z;
    uint32_t buttons;
    Win_GetRawMouse(&x, &y, &z, &buttons);
    s->lX = LONG(x - d->baseX);
    s->lY = LONG(y - d->baseY);
    s->lZ = LONG(z - d->baseZ);
    if (d->axisMode == DIPROPAXISMODE_REL) d->baseX = x, d->baseY = y, d->baseZ = z;
    for (int b = 0; b < 4; ++b) s->rgbButtons[b] = (buttons >> b & 1) ? 0x80 : 0;
}

}  // namespace

HRESULT IDirectInputDevice2A::GetDeviceState(DWORD size, void* data) {
    DEVICE_CALL("GetDeviceState", size);
    if (!data || size != d->formatSize) return Record("GetDeviceState", d->index, size, DIERR_INVALIDPARAM);
    if (!d->acquired) return Record("GetDeviceState", d->index, size, DIERR_NOTACQUIRED);
    std::memset(data, 0, size);
    if (d->dev.source == kScripted && size_t(d->dev.index) < gScript.size() &&
        !gScript[size_t(d->dev.index)].state.empty()) {
        const std::vector<uint8_t>& st = gScript[size_t(d->dev.index)].state;
        std::memcpy(data, st.data(), std::min(st.size(), size_t(size)));
        return Record("GetDeviceState", d->index, size, DI_OK);
    }
    DWORD kind = d->dev.devType & 0xFF;
    if (size == 256 && kind == DIDEVTYPE_KEYBOARD)
        Win_GetRawKeyboard(static_cast<BYTE*>(data));
    else if (size == 16 && kind == DIDEVTYPE_MOUSE)
        ReadMouse(d, static_cast<DIMOUSESTATE*>(data));
    else if (size == 80)
        ReadJoystick(d, static_cast<DIJOYSTATE*>(data));
    return Record("GetDeviceState", d->index, size, DI_OK);
}

HRESULT IDirectInputDevice2A::GetProperty(DIPROP prop, DIPROPHEADER* h) {
    DEVICE_CALL("GetProperty", prop);
    if (!h || h->dwSize != sizeof(DIPROPDWORD) || h->dwHeaderSize != sizeof(DIPROPHEADER) || h->dwHow != DIPH_DEVICE)
        return Record("GetProperty", d->index, prop, DIERR_INVALIDPARAM);
    DWORD* value = &reinterpret_cast<DIPROPDWORD*>(h)->dwData;
    switch (prop) {
        case DIPROP_AXISMODE: *value = d->axisMode; break;
        case DIPROP_AUTOCENTER: *value = d->autocenter; break;
        case DIPROP_FFGAIN: *value = d->gain; break;
        default: return Record("GetProperty", d->index, prop, DIERR_UNSUPPORTED);
    }
    return Record("GetProperty", d->index, prop, DI_OK);
}

HRESULT IDirectInputDevice2A::SetProperty(DIPROP prop, const DIPROPHEADER* h) {
    DEVICE_CALL("SetProperty", prop);
    if (!h || h->dwSize != sizeof(DIPROPDWORD) || h->dwHeaderSize != sizeof(DIPROPHEADER) || h->dwHow != DIPH_DEVICE)
        return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM);
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(h)->dwData;
    switch (prop) {
        case DIPROP_AXISMODE:
            if (value > DIPROPAXISMODE_REL) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM);
            if (d->acquired) return Record("SetProperty", d->index, prop, DIERR_ACQUIRED);
            d->axisMode = value;
            break;
        case DIPROP_AUTOCENTER:
            if (value > DIPROPAUTOCENTER_ON) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM);
            if (!d->dev.forceFeedback) return Record("SetProperty", d->index, prop, DIERR_UNSUPPORTED);
            d->autocenter = value;
            if (d->haptic) SDL_HapticSetAutocenter(d->haptic, value ? 100 : 0);
            break;
        case DIPROP_FFGAIN:
            if (value > 10000) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM);
            d->gain = value;
            if (d->haptic) SDL_HapticSetGain(d->haptic, int(value / 100));
            break;
        default:
            return Record("SetProperty", d->index, prop, DIERR_UNSUPPORTED);
    }
    return Record("SetProperty", d->index, prop, DI_OK);
}

HRESULT IDirectInputDevice2A::SendForceFeedbackCommand(DWORD command) {
    DEVICE_CALL("SendForceFeedbackCommand", command);
    if (Popcount(command) != 1 || command > DISFFC_SETACTUATORSOFF)
        return Record("SendForceFeedbackCommand", d->index, command, DIERR_INVALIDPARAM);
    if (!d->dev.forceFeedback) return Record("SendForceFeedbackCommand", d->index, command, DIERR_UNSUPPORTED);
    if (!d->acquired || !(d->coop & DISCL_EXCLUSIVE))
        return Record("SendForceFeedbackCommand", d->index, command, DIERR_NOTEXCLUSIVEACQUIRED);
    if (d->haptic) {
        if (command == DISFFC_RESET || command == DISFFC_STOPALL) SDL_HapticStopAll(d->haptic);
        if (command == DISFFC_PAUSE) SDL_HapticPause(d->haptic);
        if (command == DISFFC_CONTINUE) SDL_HapticUnpause(d->haptic);
    }
    return Record("SendForceFeedbackCommand", d->index, command, DI_OK);
}

// ---- test and headless control ----------------------------------------------------------------------
void Dinput_SetScriptedDevices(const std::vector<DinputScriptDevice>& devices) {
    gScripted = true;
    gScript = devices;
}

void Dinput_UseSystemDevices() {
    gScripted = false;
    gScript.clear();
}

void Dinput_SetScriptedState(int device, const void* data, size_t size) {
    if (device < 0 || size_t(device) >= gScript.size()) return;
    const auto* p = static_cast<const uint8_t*>(data);
    gScript[size_t(device)].state.assign(p, p + size);
}

void Dinput_InjectError(const char* call, int device, HRESULT result, int count) {
    if (!call || count == 0) return;
    gInjections.push_back(Injection{call, device, result, count});
}

void Dinput_ClearErrors() { gInjections.clear(); }

const std::vector<DinputCall>& Dinput_Calls() { return gCalls; }
void Dinput_ClearCalls() { gCalls.clear(); }
int Dinput_LiveObjects() { return gLive; }
