// The input-device interface in the shape the game calls it: an interface object that
// enumerates devices and creates them, devices with data formats, cooperative levels,
// acquisition, polling, immediate state, capabilities, object look-ups and properties, the
// device-wide force-feedback commands and force-feedback effects (played through SDL2's haptic
// devices where there is one). The numbers the game stores or compares (type words,
// flags, offsets, property values, result codes) are the platform's published values.
//
// Devices come from a device set made when the interface is created: the system keyboard and
// mouse (from the window layer's events) and every SDL2 joystick, or, when a test or a headless
// run has set one, a scripted set. Scripted devices take their state from the script; every
// call can be made to fail per device, and every call is recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "port/win/hresult.h"
#include "port/win/win.h"

typedef uint32_t ULONG;

// ---- result codes ---------------------------------------------------------------------------
enum : HRESULT {
    DI_OK = 0,
    DI_NOEFFECT = 1,  // S_FALSE: already acquired / not acquired / nothing to poll
    S_FALSE = 1,
    DI_EFFECTRESTARTED = 4,
    DI_TRUNCATED = 8,
    DI_TRUNCATEDANDRESTARTED = 0xC,
    DIERR_NOTACQUIRED = (HRESULT)0x8007000Cu,
    DIERR_INPUTLOST = (HRESULT)0x8007001Eu,
    DIERR_NOTEXCLUSIVEACQUIRED = (HRESULT)0x80040205u,
    DIERR_ACQUIRED = (HRESULT)0x800700AAu,
    DIERR_INVALIDPARAM = (HRESULT)0x80070057u,
    DIERR_UNSUPPORTED = (HRESULT)0x80004001u,
    DIERR_NOTINITIALIZED = (HRESULT)0x80070015u,
    DIERR_DEVICENOTREG = (HRESULT)0x80040154u,
    DIERR_NOINTERFACE = (HRESULT)0x80004002u,
    DIERR_OBJECTNOTFOUND = (HRESULT)0x80070002u,
    DIERR_DEVICEFULL = (HRESULT)0x80040201u,
    DIERR_INCOMPLETEEFFECT = (HRESULT)0x80040206u,
    DIERR_EFFECTPLAYING = (HRESULT)0x80040208u,
    DIERR_OLDDIRECTINPUTVERSION = (HRESULT)0x8007047Eu,
    DIERR_OTHERAPPHASPRIO = (HRESULT)0x80070005u,  // E_ACCESSDENIED
    DIERR_GENERIC = (HRESULT)0x80004005u,
};

enum : DWORD { DIRECTINPUT_VERSION_7 = 0x0700 };

// ---- device types and enumeration ---------------------------------------------------------------
enum : DWORD {
    DIDEVTYPE_DEVICE = 1, DIDEVTYPE_MOUSE = 2, DIDEVTYPE_KEYBOARD = 3, DIDEVTYPE_JOYSTICK = 4,
    DIDEVTYPE_HID = 0x10000,
    DIDEVTYPEJOYSTICK_TRADITIONAL = 2, DIDEVTYPEJOYSTICK_GAMEPAD = 4, DIDEVTYPEJOYSTICK_WHEEL = 6,
};
enum : DWORD { DIEDFL_ALLDEVICES = 0, DIEDFL_ATTACHEDONLY = 1, DIEDFL_FORCEFEEDBACK = 0x100 };
enum : BOOL { DIENUM_STOP = 0, DIENUM_CONTINUE = 1 };

struct DIGUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
inline bool operator==(const DIGUID& a, const DIGUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
// The system devices' instances, and the version-2 device interface's identifier.
extern const DIGUID GUID_SysKeyboard;
extern const DIGUID GUID_SysMouse;
extern const DIGUID IID_IDirectInputDevice2A;

struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    DIGUID guidInstance;
    DIGUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
    DIGUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
typedef BOOL (*LPDIENUMDEVICESCALLBACKA)(const DIDEVICEINSTANCEA* instance, void* ref);

// ---- data formats -------------------------------------------------------------------------------
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;  // 16 mouse, 256 keyboard, 80 joystick
    DWORD dwNumObjs;
    const void* rgodf;
};
extern const DIDATAFORMAT c_dfDIMouse;
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIJoystick;

struct DIMOUSESTATE {
    LONG lX, lY, lZ;
    BYTE rgbButtons[4];
};
// Axes 0..65535 with the centre at 32767, POVs in hundredths of a degree (0xFFFFFFFF centred),
// buttons 0x80 while down.
struct DIJOYSTATE {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
static_assert(sizeof(DIMOUSESTATE) == 16 && sizeof(DIJOYSTATE) == 80);

// Object offsets within the formats.
enum : DWORD {
    DIJOFS_X = 0, DIJOFS_Y = 4, DIJOFS_Z = 8, DIJOFS_RX = 12, DIJOFS_RY = 16, DIJOFS_RZ = 20,
    DIJOFS_SLIDER0 = 24, DIJOFS_SLIDER1 = 28, DIJOFS_POV0 = 32, DIJOFS_BUTTON0 = 48,
    DIMOFS_X = 0, DIMOFS_Y = 4, DIMOFS_Z = 8, DIMOFS_BUTTON0 = 12,
};

// ---- cooperative levels, capabilities, objects, properties ------------------------------------------
enum : DWORD { DISCL_EXCLUSIVE = 1, DISCL_NONEXCLUSIVE = 2, DISCL_FOREGROUND = 4, DISCL_BACKGROUND = 8 };
enum : DWORD { DIDC_ATTACHED = 1, DIDC_POLLEDDEVICE = 2, DIDC_FORCEFEEDBACK = 0x100 };

struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};

enum : DWORD { DIPH_DEVICE = 0, DIPH_BYOFFSET = 1 };
enum : DWORD { DIDFT_ABSAXIS = 2, DIDFT_RELAXIS = 1, DIDFT_PSHBUTTON = 4, DIDFT_TGLBUTTON = 8, DIDFT_POV = 0x10 };
struct DIDEVICEOBJECTINSTANCEA {
    DWORD dwSize;
    DIGUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    char tszName[260];
};

// Properties are named by number here.
enum DIPROP : DWORD {
    DIPROP_BUFFERSIZE = 1, DIPROP_AXISMODE = 2, DIPROP_GRANULARITY = 3, DIPROP_RANGE = 4,
    DIPROP_DEADZONE = 5, DIPROP_SATURATION = 6, DIPROP_FFGAIN = 7, DIPROP_FFLOAD = 8, DIPROP_AUTOCENTER = 9,
};
enum : DWORD { DIPROPAXISMODE_ABS = 0, DIPROPAXISMODE_REL = 1, DIPROPAUTOCENTER_OFF = 0, DIPROPAUTOCENTER_ON = 1 };
struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};

// Device-wide force-feedback commands.
enum : DWORD {
    DISFFC_RESET = 1, DISFFC_STOPALL = 2, DISFFC_PAUSE = 4, DISFFC_CONTINUE = 8,
    DISFFC_SETACTUATORSON = 0x10, DISFFC_SETACTUATORSOFF = 0x20,
};

// ---- force-feedback effects ---------------------------------------------------------------------
// The published effect kinds.
extern const DIGUID GUID_ConstantForce;
extern const DIGUID GUID_RampForce;
extern const DIGUID GUID_Square;
extern const DIGUID GUID_Sine;
extern const DIGUID GUID_Triangle;
extern const DIGUID GUID_SawtoothUp;
extern const DIGUID GUID_SawtoothDown;
extern const DIGUID GUID_Spring;
extern const DIGUID GUID_Damper;
extern const DIGUID GUID_Inertia;
extern const DIGUID GUID_Friction;
extern const DIGUID GUID_CustomForce;

enum : HRESULT { DI_DOWNLOADSKIPPED = 3 };
enum : DWORD { DIEFF_OBJECTIDS = 1, DIEFF_OBJECTOFFSETS = 2, DIEFF_CARTESIAN = 0x10, DIEFF_POLAR = 0x20, DIEFF_SPHERICAL = 0x40 };
// Which parts of an effect description a call takes.
enum : DWORD {
    DIEP_DURATION = 1, DIEP_SAMPLEPERIOD = 2, DIEP_GAIN = 4, DIEP_TRIGGERBUTTON = 8, DIEP_TRIGGERREPEATINTERVAL = 0x10,
    DIEP_AXES = 0x20, DIEP_DIRECTION = 0x40, DIEP_ENVELOPE = 0x80, DIEP_TYPESPECIFICPARAMS = 0x100,
    DIEP_STARTDELAY = 0x200, DIEP_ALLPARAMS = 0x3FF,
    DIEP_START = 0x20000000, DIEP_NORESTART = 0x40000000, DIEP_NODOWNLOAD = 0x80000000,
};
enum : DWORD { DIEB_NOTRIGGER = 0xFFFFFFFF, DI_FFNOMINALMAX = 10000, DI_SECONDS = 1000000 };
enum : DWORD { DIES_SOLO = 1, DIES_NODOWNLOAD = 0x80000000 };
enum : DWORD { DIEGES_PLAYING = 1, DIEGES_EMULATED = 2 };

struct DIENVELOPE {
    DWORD dwSize;  // 20
    DWORD dwAttackLevel;
    DWORD dwAttackTime;  // microseconds
    DWORD dwFadeLevel;
    DWORD dwFadeTime;
};

// Durations and intervals in microseconds (0xFFFFFFFF endless), gains 0..10000, directions in
// hundredths of a degree for polar coordinates. The addresses are the caller's.
struct DIEFFECT {
    DWORD dwSize;  // 56
    DWORD dwFlags;
    DWORD dwDuration;
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;  // an object offset, or DIEB_NOTRIGGER
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    DIENVELOPE* lpEnvelope;
    DWORD cbTypeSpecificParams;
    void* lpvTypeSpecificParams;
    DWORD dwStartDelay;
};

struct DICONSTANTFORCE {
    LONG lMagnitude;
};
struct DIRAMPFORCE {
    LONG lStart, lEnd;
};
struct DIPERIODIC {
    DWORD dwMagnitude;
    LONG lOffset;
    DWORD dwPhase;
    DWORD dwPeriod;
};
struct DICONDITION {
    LONG lOffset;
    LONG lPositiveCoefficient, lNegativeCoefficient;
    DWORD dwPositiveSaturation, dwNegativeSaturation;
    LONG lDeadBand;
};
struct DICUSTOMFORCE {
    DWORD cChannels;
    DWORD dwSamplePeriod;
    DWORD cSamples;
    LONG* rglForceData;
};
static_assert(sizeof(DIENVELOPE) == 20 && sizeof(DICONSTANTFORCE) == 4 && sizeof(DIRAMPFORCE) == 8 &&
              sizeof(DIPERIODIC) == 16 && sizeof(DICONDITION) == 24);
static_assert(sizeof(void*) != 4 || (sizeof(DIEFFECT) == 56 && sizeof(DICUSTOMFORCE) == 16));

// ---- objects --------------------------------------------------------------------------------------
struct DinputDeviceData;
struct DinputEffectData;

// An effect made on a device. A created effect holds its device until it is released.
// Download puts it on the device; Start downloads it first when needed. Unacquiring the
// device, or a reset, stops and unloads it; a stop-all stops it.
class IDirectInputEffect {
public:
    ULONG AddRef();
    ULONG Release();
    HRESULT GetEffectGuid(DIGUID* guid);
    // Fills the parts named by flags; the caller's description supplies the buffers.
    HRESULT GetParameters(DIEFFECT* effect, DWORD flags);
    HRESULT SetParameters(const DIEFFECT* effect, DWORD flags);
    HRESULT Start(DWORD iterations, DWORD flags);
    HRESULT Stop();
    HRESULT GetEffectStatus(DWORD* status);
    HRESULT Download();
    HRESULT Unload();

    DinputEffectData* e;
};

// A device. Release returns the references left; the object goes with the last.
class IDirectInputDevice2A {
public:
    ULONG AddRef();
    ULONG Release();
    // Only the version-2 device interface is known; it is this object with one more reference.
    HRESULT QueryInterface(const DIGUID& iid, void** out);
    HRESULT GetCapabilities(DIDEVCAPS* caps);
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance);
    HRESULT GetObjectInfo(DIDEVICEOBJECTINSTANCEA* object, DWORD obj, DWORD how);
    HRESULT SetDataFormat(const DIDATAFORMAT* format);
    HRESULT SetCooperativeLevel(HWND window, DWORD flags);
    HRESULT Acquire();
    HRESULT Unacquire();
    HRESULT Poll();
    HRESULT GetDeviceState(DWORD size, void* data);
    HRESULT GetProperty(DIPROP prop, DIPROPHEADER* header);
    HRESULT SetProperty(DIPROP prop, const DIPROPHEADER* header);
    HRESULT SendForceFeedbackCommand(DWORD command);
    // Every part of the description is taken. The effect is also downloaded when the device is
    // acquired exclusively, otherwise the result is DI_DOWNLOADSKIPPED.
    HRESULT CreateEffect(const DIGUID& kind, const DIEFFECT* effect, IDirectInputEffect** out, void* outer);

    DinputDeviceData* d;
};

class IDirectInputA {
public:
    ULONG AddRef();
    ULONG Release();
    // type 0 enumerates every kind; a callback returning DIENUM_STOP ends the walk.
    HRESULT EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, void* ref, DWORD flags);
    HRESULT CreateDevice(const DIGUID& instance, IDirectInputDevice2A** device, void* outer);

    ULONG refs;
};

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInputA** out, void* outer);

// ---- device sets, tests and headless runs ---------------------------------------------------------
// One scripted device. The kind is the low byte of devType (subtype in bits 8-15). Axes, in
// the order X, Y, Z, Rx, Ry, Rz, slider 0, slider 1, are a mask; state is the raw state in the
// kind's format (16, 256 or 80 bytes), used as given; for an empty state a keyboard or mouse
// reads the window layer's events, a joystick reads centred.
struct DinputScriptDevice {
    std::string instanceName;
    std::string productName;
    DWORD devType = DIDEVTYPE_JOYSTICK;
    DWORD axisMask = 0;
    int buttons = 0;
    int povs = 0;
    bool forceFeedback = false;
    std::vector<uint8_t> state;
};

// Replaces the devices that interfaces created from now on see; an empty list with scripted
// set means no devices at all. Dinput_UseSystemDevices goes back to the keyboard, the mouse
// and SDL2's joysticks.
void Dinput_SetScriptedDevices(const std::vector<DinputScriptDevice>& devices);
void Dinput_UseSystemDevices();
// Changes a scripted device's state (index in the scripted list) for the next read.
void Dinput_SetScriptedState(int device, const void* data, size_t size);

// Makes the next `count` calls named `call` ("DirectInputCreate", "EnumDevices",
// "CreateDevice", "QueryInterface", "SetDataFormat", "SetCooperativeLevel", "Acquire",
// "Unacquire", "Poll", "GetDeviceState", "GetCapabilities", "GetDeviceInfo", "GetObjectInfo",
// "GetProperty", "SetProperty", "SendForceFeedbackCommand", and of effects "CreateEffect",
// "GetParameters", "SetParameters", "Start", "Stop", "GetEffectStatus", "Download", "Unload")
// on `device` (index in the device set, -1 any; an effect's calls count as its device's)
// return `result`. count -1 fails every such call.
void Dinput_InjectError(const char* call, int device, HRESULT result, int count = 1);
void Dinput_ClearErrors();

// The parts of an effect description a call was given (the others stay empty).
struct DinputEffectParams {
    DWORD flags = 0;  // DIEFF_ coordinate and object flags
    DWORD duration = 0, samplePeriod = 0, gain = 0, triggerButton = 0, triggerRepeatInterval = 0, startDelay = 0;
    std::vector<DWORD> axes;
    std::vector<LONG> direction;
    bool hasEnvelope = false;  // an envelope was named and given
    DIENVELOPE envelope{};
    std::vector<uint8_t> typeSpecific;
};

struct DinputCall {
    std::string name;
    int device = -1;  // index in the device set, -1 for interface calls
    DWORD arg = 0;    // the call's main argument (flags, size, property, command, iterations), 0 if none
    HRESULT result = DI_OK;
    DWORD value = 0;  // the second argument: a property's value, Start's flags
    int effect = -1;  // the effect's number (counted from 0 in order of creation) for effect calls
    DIGUID kind{};    // CreateEffect's kind
    DinputEffectParams params;  // CreateEffect and SetParameters: what was given (arg names the parts)
};
// Where a test sees every call made (tests/support keeps them): the game sets no watcher, so a
// call pays one check. The watcher runs on the calling thread.
using DinputCallWatcher = void (*)(const DinputCall& call);
void Dinput_SetCallWatcher(DinputCallWatcher watcher);
// Interfaces and devices alive, for leak checks.
int Dinput_LiveObjects();
