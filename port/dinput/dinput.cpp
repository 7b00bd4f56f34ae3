/*
 * Implements the DirectInput interfaces on top of SDL2 joysticks and haptics and the window
 * layer's raw mouse and keyboard, or on a scripted device list. DirectInputCreateA builds a shared
 * device set, which EnumDevices lists and CreateDevice copies entries from. A device needs a data
 * format before Acquire, and must be acquired before its state can be read. Effects belong to a
 * device, keep it alive by a reference, and can be downloaded or started only while it is held
 * exclusively. Apart from reference counting, the interface calls consult a list of injected
 * failures and report their outcome to an optional watcher.
 */
#include "port/dinput/dinput.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/win/clock.h"
#include "port/win/window.h"

const DIGUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIGUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};
const DIGUID IID_IDirectInputDevice2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0, 0}};

// The effect GUIDs differ only in their first field, which counts up from a common base.
#define DI_EFFECT_GUID(n) {0x13541C20u + (n), 0x8E33, 0x11D0, {0x9A, 0xD0, 0x00, 0xA0, 0xC9, 0xA0, 0x6E, 0x35}}
const DIGUID GUID_ConstantForce = DI_EFFECT_GUID(0);
const DIGUID GUID_RampForce = DI_EFFECT_GUID(1);
const DIGUID GUID_Square = DI_EFFECT_GUID(2);
const DIGUID GUID_Sine = DI_EFFECT_GUID(3);
const DIGUID GUID_Triangle = DI_EFFECT_GUID(4);
const DIGUID GUID_SawtoothUp = DI_EFFECT_GUID(5);
const DIGUID GUID_SawtoothDown = DI_EFFECT_GUID(6);
const DIGUID GUID_Spring = DI_EFFECT_GUID(7);
const DIGUID GUID_Damper = DI_EFFECT_GUID(8);
const DIGUID GUID_Inertia = DI_EFFECT_GUID(9);
const DIGUID GUID_Friction = DI_EFFECT_GUID(10);
const DIGUID GUID_CustomForce = DI_EFFECT_GUID(11);
#undef DI_EFFECT_GUID

// The object tables are null because SetDataFormat looks only at the data size, the fourth field.
// 16, 256 and 80 bytes therefore stand for the mouse, keyboard and joystick layouts throughout
// this code.
const DIDATAFORMAT c_dfDIMouse = {24, 16, 2, 16, 7, nullptr};
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 2, 256, 256, nullptr};
const DIDATAFORMAT c_dfDIJoystick = {24, 16, 1, 80, 44, nullptr};

namespace {

// Where a device's state comes from. SDL joysticks are the kind that CreateDevice must open and
// Poll must refresh.
enum Source { kScripted, kSysKeyboard, kSysMouse, kSdlJoystick };

// One entry of the device set. An opened device keeps its own copy, so rebuilding the set does not
// change devices already in use.
struct SetDevice {
    DIGUID guid;
    std::string instanceName, productName;
    DWORD devType;
    // Bit n stands for the axis at byte offset 4 * n of the state, so 0x7 means the axes at
    // offsets 0, 4 and 8.
    DWORD axisMask;
    int buttons, povs;
    bool forceFeedback;
    Source source;
    int index;  // scripted list index or SDL2 device index
};

// A failure to hand out instead of running a call. A device of -1 matches any device; a positive
// count is used up one call at a time, and a negative one lasts until the list is cleared.
struct Injection {
    std::string call;
    int device;
    HRESULT result;
    int count;
};

bool gScripted;
// The containers are allocated and never freed, so they are still usable while other static
// objects are being destroyed at exit.
std::vector<DinputScriptDevice>& gScript = *new std::vector<DinputScriptDevice>;
std::vector<Injection>& gInjections = *new std::vector<Injection>;
// Atomic so that it can be replaced while another thread is reporting. The reporters load it once
// into a local, so the null check and the call see the same pointer.
std::atomic<DinputCallWatcher> gWatcher{nullptr};
// Positions in this list are the device indexes reported to the watcher and matched by injected
// failures.
std::vector<SetDevice>& gSet = *new std::vector<SetDevice>;
// Counts the DirectInput, device and effect objects not yet released.
int gLive;


// Makes a distinct GUID for each place in the set, so the same order of devices gives the same
// GUIDs on each run.
DIGUID InstanceGuid(int i) { return DIGUID{0x7A320100u + uint32_t(i), 0x7A32, 0x11D2, {0, 0, 0, 0, 0, 0, 0, 1}}; }

// Each step clears the lowest set bit, so the loop runs once per set bit: three times for binary
// 1011.
int Popcount(DWORD v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

bool Headless() {
    const char* h = std::getenv("TZ2_HEADLESS");
    return h && std::strcmp(h, "1") == 0;
}

// Rebuilds the set from scratch. A scripted list replaces the system's devices completely, so even
// the keyboard and mouse are present only if the script names them.
void BuildSet() {
    gSet.clear();
    if (gScripted) {
        for (size_t i = 0; i < gScript.size(); ++i) {
            const DinputScriptDevice& s = gScript[i];
            // The limits are those of the joystick state: eight axes, 32 buttons and four hats.
            // The readers loop up to these counts without checking again.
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
    // The result is not checked because joysticks can be used without haptics; force feedback is
    // then simply not found on them.
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    int n = SDL_NumJoysticks();
    for (int j = 0; j < n; ++j) {
        // Opened only to ask what it has, and closed again below; CreateDevice opens it for use.
        SDL_Joystick* joy = SDL_JoystickOpen(j);
        if (!joy) continue;
        const char* name = SDL_JoystickName(joy);
        DWORD sub = DIDEVTYPEJOYSTICK_TRADITIONAL;
        SDL_JoystickType t = SDL_JoystickGetType(joy);
        if (t == SDL_JOYSTICK_TYPE_WHEEL)
            sub = DIDEVTYPEJOYSTICK_WHEEL;
        else if (t == SDL_JOYSTICK_TYPE_GAMECONTROLLER)
            sub = DIDEVTYPEJOYSTICK_GAMEPAD;
        // Axes past the eighth have no place in the joystick state. Six axes give the mask (1 <<
        // 6) - 1 = 0x3F, so the set bits start at 0 without gaps, which ReadJoystick relies on.
        int axes = std::min(SDL_JoystickNumAxes(joy), 8);
        // The name is copied into strings here, before the close, because the pointer belongs to
        // SDL. The joystick subtype goes in the second byte of the type, and j is kept separately
        // because the place in the set differs from SDL's index.
        SetDevice d{InstanceGuid(int(gSet.size())), name ? name : "Joystick", name ? name : "Joystick",
                    DIDEVTYPE_JOYSTICK | (sub << 8), axes > 0 ? (1u << axes) - 1 : 0,
                    std::clamp(SDL_JoystickNumButtons(joy), 0, 32), std::clamp(SDL_JoystickNumHats(joy), 0, 4),
                    SDL_JoystickIsHaptic(joy) == 1, kSdlJoystick, j};
        SDL_JoystickClose(joy);
        gSet.push_back(d);
    }
}

// Hands the result back so that a method can report and return in one statement. Without a watcher
// nothing is built.
HRESULT Record(const char* name, int device, DWORD arg, HRESULT result, DWORD value = 0) {
    DinputCallWatcher watcher = gWatcher.load();
    if (!watcher) return result;
    DinputCall c;
    c.name = name;
    c.device = device;
    c.arg = arg;
    c.result = result;
    c.value = value;
    watcher(c);
    return result;
}

// An injected failure for this call, if one is due.
bool Injected(const char* call, int device, HRESULT* result) {
    // The earliest matching entry wins, so failures for the same call are handed out in the order
    // they were added.
    for (size_t i = 0; i < gInjections.size(); ++i) {
        Injection& j = gInjections[i];
        if (j.call != call || (j.device != -1 && j.device != device)) continue;
        *result = j.result;
        // The reference j is dead after the erase, so the result must be read before this line.
        // Negative counts skip the decrement and stay in the list.
        if (j.count > 0 && --j.count == 0) gInjections.erase(gInjections.begin() + long(i));
        return true;
    }
    return false;
}

}  // namespace

// The state behind one device interface. CreateDevice value-initialises it, so fields without a
// default here start as zero or null.
struct DinputDeviceData {
    ULONG refs;
    int index;  // in the device set
    SetDevice dev;
    DWORD formatSize;  // 0 until a format is set
    // The flags of the last successful SetCooperativeLevel; 0 means not exclusive, so effects
    // cannot be downloaded.
    DWORD coop;
    bool acquired;
    DWORD axisMode = DIPROPAXISMODE_ABS;
    DWORD autocenter = DIPROPAUTOCENTER_ON;
    DWORD gain = 10000;
    int64_t baseX, baseY, baseZ;  // mouse totals at the last read (relative) or at acquisition (absolute)
    SDL_Joystick* joy;
    SDL_Haptic* haptic;
    std::vector<DinputEffectData*> effects;  // alive, in order of creation
};

// The state behind one effect interface. `downloaded` and `playing` follow the DirectInput rules
// even without a haptic device, so callers see the same results with or without real hardware.
struct DinputEffectData {
    ULONG refs;
    int id;
    IDirectInputDevice2A* owner;  // held until the effect goes
    DIGUID guid;
    int kind;  // in kKinds
    DinputEffectParams p;  // the effect's whole description
    bool downloaded;
    bool playing;
    // Together with iterations, the duration and the start delay, this lets GetEffectStatus work
    // out the end of the effect by the clock.
    uint64_t startNs;
    DWORD iterations;
    int sdlId;  // the haptic device's effect, -1 when none
};

namespace {

// Effect ids only count up, so a watcher can tell a new effect from a released one.
int gEffectCount;

// The class decides which structure the type-specific bytes hold, and so which size TakeParams
// accepts and how ToHaptic reads them.
enum EffectClass { kConstant, kRamp, kPeriodic, kCondition, kCustom };
struct EffectKind {
    const DIGUID* guid;
    EffectClass cls;
    Uint16 sdlType;
};
// SDL2 has no square wave; the sine is the nearest it plays.
const EffectKind kKinds[] = {
    {&GUID_ConstantForce, kConstant, SDL_HAPTIC_CONSTANT}, {&GUID_RampForce, kRamp, SDL_HAPTIC_RAMP},
    {&GUID_Square, kPeriodic, SDL_HAPTIC_SINE},            {&GUID_Sine, kPeriodic, SDL_HAPTIC_SINE},
    {&GUID_Triangle, kPeriodic, SDL_HAPTIC_TRIANGLE},      {&GUID_SawtoothUp, kPeriodic, SDL_HAPTIC_SAWTOOTHUP},
    {&GUID_SawtoothDown, kPeriodic, SDL_HAPTIC_SAWTOOTHDOWN}, {&GUID_Spring, kCondition, SDL_HAPTIC_SPRING},
    {&GUID_Damper, kCondition, SDL_HAPTIC_DAMPER},         {&GUID_Inertia, kCondition, SDL_HAPTIC_INERTIA},
    {&GUID_Friction, kCondition, SDL_HAPTIC_FRICTION},     {&GUID_CustomForce, kCustom, SDL_HAPTIC_CUSTOM},
};

// The returned index is stored in the effect and used for later look-ups in kKinds. -1 means the
// GUID is not a known effect.
int KindOf(const DIGUID& guid) {
    for (int k = 0; k < int(sizeof(kKinds) / sizeof(kKinds[0])); ++k)
        if (*kKinds[k].guid == guid) return k;
    return -1;
}

// The cooperative level alone is not enough: a device set to exclusive but not acquired does not
// count.
bool HeldExclusively(const DinputDeviceData* d) { return d->acquired && (d->coop & DISCL_EXCLUSIVE); }

// Copies the parts of `in` that `flags` names into `out`, checking each against the device and
// the kind. `out` keeps its other parts; on a failure it may be partly written.
HRESULT TakeParams(const DinputDeviceData* d, EffectClass cls, const DIEFFECT* in, DWORD flags,
                   DinputEffectParams* out) {
    // The size field is how the caller proves which structure it passes, so it is checked before
    // any other field is read.
    if (!in || in->dwSize != sizeof(DIEFFECT)) return DIERR_INVALIDPARAM;
    if (flags & (DIEP_AXES | DIEP_DIRECTION | DIEP_TRIGGERBUTTON)) {
        // Objects are named by their offsets in the data format only.
        if ((in->dwFlags & (DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS)) != DIEFF_OBJECTOFFSETS) return DIERR_INVALIDPARAM;
        out->flags = (out->flags & ~DWORD(DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS)) | DIEFF_OBJECTOFFSETS;
    }
    if (flags & DIEP_AXES) {
        // The order of the blocks matters: the direction and condition checks below use out->axes,
        // so new axes must be stored first.
        if (in->cAxes < 1 || in->cAxes > 8 || !in->rgdwAxes) return DIERR_INVALIDPARAM;
        for (DWORD a = 0; a < in->cAxes; ++a) {
            DWORD o = in->rgdwAxes[a];
            // Axes are LONGs in the first 32 bytes, so offset 8 means bit 2 of the mask. The range
            // test comes first and keeps the shift small.
            if (o >= 32 || o % 4 || !(d->dev.axisMask >> (o / 4) & 1)) return DIERR_INVALIDPARAM;
        }
        out->axes.assign(in->rgdwAxes, in->rgdwAxes + in->cAxes);
    }
    if (flags & DIEP_DIRECTION) {
        DWORD coords = in->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL);
        // Exactly one coordinate system must be named. None, or two together, equals none of the
        // three values.
        if (coords != DIEFF_CARTESIAN && coords != DIEFF_POLAR && coords != DIEFF_SPHERICAL) return DIERR_INVALIDPARAM;
        // Without axes the number of direction values is unknown, so a direction alone is refused
        // until the effect has axes.
        if (!in->rglDirection || out->axes.empty()) return DIERR_INVALIDPARAM;
        // Polar reads two values, cartesian one per axis and spherical one fewer, but at least
        // one. For three axes that is 2, 3 and 2, and the caller's array must be that long.
        size_t n = coords == DIEFF_POLAR ? 2 : coords == DIEFF_CARTESIAN ? out->axes.size()
                                                                         : std::max<size_t>(out->axes.size() - 1, 1);
        out->direction.assign(in->rglDirection, in->rglDirection + n);
        out->flags = (out->flags & ~DWORD(DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL)) | coords;
    }
    if (flags & DIEP_TRIGGERBUTTON) {
        DWORD t = in->dwTriggerButton;
        // A trigger is named by the byte offset of a button in the joystick state, and the device
        // must have that button.
        if (t != DIEB_NOTRIGGER && (t < DIJOFS_BUTTON0 || t >= DIJOFS_BUTTON0 + DWORD(d->dev.buttons)))
            return DIERR_INVALIDPARAM;
        out->triggerButton = t;
    }
    if (flags & DIEP_ENVELOPE) {
        if (in->lpEnvelope && in->lpEnvelope->dwSize != sizeof(DIENVELOPE)) return DIERR_INVALIDPARAM;
        // A null envelope is valid input and means none, so it also removes one set earlier.
        out->hasEnvelope = in->lpEnvelope != nullptr;
        out->envelope = in->lpEnvelope ? *in->lpEnvelope : DIENVELOPE{};
    }
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        // The size must fit the class exactly, because ToHaptic later copies whole structures out
        // of these bytes without checking again.
        DWORD size = in->cbTypeSpecificParams;
        bool ok = false;
        switch (cls) {
            case kConstant: ok = size == sizeof(DICONSTANTFORCE); break;
            case kRamp: ok = size == sizeof(DIRAMPFORCE); break;
            case kPeriodic: ok = size == sizeof(DIPERIODIC); break;
            case kCustom: ok = size == sizeof(DICUSTOMFORCE); break;
            // One condition for every axis, or one per axis.
            case kCondition: ok = size == sizeof(DICONDITION) || size == sizeof(DICONDITION) * out->axes.size(); break;
        }
        if (!ok || !in->lpvTypeSpecificParams) return DIERR_INVALIDPARAM;
        const auto* b = static_cast<const uint8_t*>(in->lpvTypeSpecificParams);
        // The bytes are copied, so the caller may reuse its structure after the call.
        out->typeSpecific.assign(b, b + size);
    }
    // The plain numbers are taken as given; ToHaptic brings them into SDL's ranges when the effect
    // is uploaded.
    if (flags & DIEP_DURATION) out->duration = in->dwDuration;
    if (flags & DIEP_SAMPLEPERIOD) out->samplePeriod = in->dwSamplePeriod;
    if (flags & DIEP_GAIN) out->gain = in->dwGain;
    if (flags & DIEP_TRIGGERREPEATINTERVAL) out->triggerRepeatInterval = in->dwTriggerRepeatInterval;
    if (flags & DIEP_STARTDELAY) out->startDelay = in->dwStartDelay;
    return DI_OK;
}

// ---- the haptic device behind an SDL2 joystick -------------------------------------------------------
Sint16 Level(int64_t v, DWORD gain) {
    // Scales a force of -10000 to 10000 and a gain of 0 to 10000 to SDL's signed 16 bits. A force
    // of 5000 at full gain gives 16383, and at half gain 8191. The 64-bit product keeps large
    // inputs from overflowing before the clamp.
    int64_t g = std::min<DWORD>(gain, DI_FFNOMINALMAX);
    return Sint16(std::clamp<int64_t>(v * 32767 * g / (int64_t(DI_FFNOMINALMAX) * DI_FFNOMINALMAX), -32767, 32767));
}
// Maps 0 to 10000 onto the full unsigned 16 bits: 5000 gives 32767, and anything above 10000 stays
// at 65535.
Uint16 Fraction(DWORD v) { return Uint16(std::min<uint64_t>(uint64_t(v) * 65535 / DI_FFNOMINALMAX, 65535)); }
// DirectInput times are in microseconds and SDL's in milliseconds. The all-ones value means
// endless and must not be divided, or it would become a long but finite time.
Uint32 Ms(DWORD us) { return us == 0xFFFFFFFFu ? SDL_HAPTIC_INFINITY : Uint32(us / 1000); }
// SDL keeps delays, intervals and periods in 16 bits, so longer times stop at 65535 ms instead of
// wrapping round to short ones.
Uint16 Ms16(DWORD us) { return Uint16(std::min<DWORD>(us / 1000, 65535)); }

// The effect in SDL2's terms; false when SDL2 cannot play its kind.
bool ToHaptic(const DinputEffectData* e, SDL_HapticEffect* h) {
    const DinputEffectParams& p = e->p;
    // SDL_HapticEffect is a union, and fields not set below must read as zero.
    std::memset(h, 0, sizeof(*h));
    SDL_HapticDirection dir{};
    dir.type = (p.flags & DIEFF_CARTESIAN) ? SDL_HAPTIC_CARTESIAN
               : (p.flags & DIEFF_SPHERICAL) ? SDL_HAPTIC_SPHERICAL : SDL_HAPTIC_POLAR;
    // SDL holds three direction values, so further ones are dropped and missing ones stay zero.
    for (size_t i = 0; i < p.direction.size() && i < 3; ++i) dir.dir[i] = Sint32(p.direction[i]);
    Uint32 length = Ms(p.duration);
    Uint16 delay = Ms16(p.startDelay);
    // SDL numbers trigger buttons from 1 and uses 0 for none, so the first button's offset becomes
    // 1.
    Uint16 button = p.triggerButton == DIEB_NOTRIGGER ? 0 : Uint16(p.triggerButton - DIJOFS_BUTTON0 + 1);
    Uint16 interval = Ms16(p.triggerRepeatInterval);
    // An effect without an envelope leaves these fields at zero, as cleared above. The levels
    // carry the gain like the force itself, so both shrink together.
    auto envelope = [&](Uint16* attackLength, Uint16* attackLevel, Uint16* fadeLength, Uint16* fadeLevel) {
        if (!p.hasEnvelope) return;
        *attackLength = Ms16(p.envelope.dwAttackTime);
        *attackLevel = Uint16(Level(p.envelope.dwAttackLevel, p.gain) < 0 ? 0 : Level(p.envelope.dwAttackLevel, p.gain));
        *fadeLength = Ms16(p.envelope.dwFadeTime);
        *fadeLevel = Uint16(Level(p.envelope.dwFadeLevel, p.gain) < 0 ? 0 : Level(p.envelope.dwFadeLevel, p.gain));
    };
    const EffectKind& k = kKinds[e->kind];
    h->type = k.sdlType;
    switch (k.cls) {
        case kConstant: {
            DICONSTANTFORCE c;
            // TakeParams stored exactly this many bytes for the class. Copying them out avoids any
            // question of alignment in the byte vector.
            std::memcpy(&c, p.typeSpecific.data(), sizeof(c));
            auto& x = h->constant;
            x.type = k.sdlType, x.direction = dir, x.length = length, x.delay = delay, x.button = button, x.interval = interval;
            x.level = Level(c.lMagnitude, p.gain);
            envelope(&x.attack_length, &x.attack_level, &x.fade_length, &x.fade_level);
            return true;
        }
        case kRamp: {
            DIRAMPFORCE r;
            std::memcpy(&r, p.typeSpecific.data(), sizeof(r));
            auto& x = h->ramp;
            x.type = k.sdlType, x.direction = dir, x.length = length, x.delay = delay, x.button = button, x.interval = interval;
            x.start = Level(r.lStart, p.gain), x.end = Level(r.lEnd, p.gain);
            envelope(&x.attack_length, &x.attack_level, &x.fade_length, &x.fade_level);
            return true;
        }
        case kPeriodic: {
            DIPERIODIC w;
            std::memcpy(&w, p.typeSpecific.data(), sizeof(w));
            auto& x = h->periodic;
            x.type = k.sdlType, x.direction = dir, x.length = length, x.delay = delay, x.button = button, x.interval = interval;
            // A period under a millisecond would round down to 0, so the shortest is 1 ms.
            x.period = std::max<Uint16>(Ms16(w.dwPeriod), 1);
            x.magnitude = Level(std::min<DWORD>(w.dwMagnitude, DI_FFNOMINALMAX), p.gain);
            x.offset = Level(w.lOffset, p.gain);
            // The phase is in hundredths of a degree, so a whole turn is 36000 and 45000 becomes
            // 9000.
            x.phase = Uint16(w.dwPhase % 36000);
            envelope(&x.attack_length, &x.attack_level, &x.fade_length, &x.fade_level);
            return true;
        }
        case kCondition: {
            auto& x = h->condition;
            x.type = k.sdlType, x.direction = dir, x.length = length, x.delay = delay, x.button = button, x.interval = interval;
            // Either 1 or the number of axes. With a single condition, min(a, count - 1) stays 0
            // and that condition serves each axis.
            size_t count = p.typeSpecific.size() / sizeof(DICONDITION);
            for (size_t a = 0; a < 3 && a < p.axes.size(); ++a) {
                DICONDITION c;
                std::memcpy(&c, p.typeSpecific.data() + sizeof(DICONDITION) * std::min(a, count - 1), sizeof(c));
                // The centre is a position and not a force, so it is converted at full gain while
                // the coefficients follow the effect's gain.
                x.center[a] = Level(c.lOffset, DI_FFNOMINALMAX);
                x.right_coeff[a] = Level(c.lPositiveCoefficient, p.gain);
                x.left_coeff[a] = Level(c.lNegativeCoefficient, p.gain);
                x.right_sat[a] = Fraction(c.dwPositiveSaturation);
                x.left_sat[a] = Fraction(c.dwNegativeSaturation);
                // A negative dead band is cut to 0 before the cast; as an unsigned number it would
                // be huge and come out as the full range.
                x.deadband[a] = Fraction(DWORD(std::max<LONG>(c.lDeadBand, 0)));
            }
            return true;
        }
        case kCustom:
            break;  // the samples live in the caller's memory; not played
    }
    return false;
}

// Puts the effect's current parameters on the haptic device. Having no such device, or one that
// cannot play the kind, is not an error: sdlId stays -1 and the start and stop code then skips
// SDL.
void HapticUpload(DinputEffectData* e, DinputDeviceData* d) {
    if (!d->haptic) return;
    SDL_HapticEffect h;
    if (!ToHaptic(e, &h) || !(SDL_HapticQuery(d->haptic) & h.type)) return;
    // An existing effect is updated in place if SDL accepts that. Otherwise it is destroyed first
    // and made anew, so its slot on the device is free again.
    if (e->sdlId >= 0 && SDL_HapticUpdateEffect(d->haptic, e->sdlId, &h) == 0) return;
    if (e->sdlId >= 0) SDL_HapticDestroyEffect(d->haptic, e->sdlId);
    e->sdlId = SDL_HapticNewEffect(d->haptic, &h);
}

// Stops the effect and, when told, takes it off the device.
void StopEffect(DinputEffectData* e, bool unload) {
    DinputDeviceData* d = e->owner->d;
    if (d->haptic && e->sdlId >= 0) {
        SDL_HapticStopEffect(d->haptic, e->sdlId);
        // The id is reset at once, because an SDL id must not be used after its effect is
        // destroyed.
        if (unload) SDL_HapticDestroyEffect(d->haptic, e->sdlId), e->sdlId = -1;
    }
    // The flags change whether or not there is hardware, so the reported status stays right in
    // both cases.
    e->playing = false;
    if (unload) e->downloaded = false;
}

// A second download returns DI_NOEFFECT, which is a success code, and uploads nothing; changed
// parameters reach the device through SetParameters.
HRESULT DownloadEffect(DinputEffectData* e) {
    DinputDeviceData* d = e->owner->d;
    if (!HeldExclusively(d)) return DIERR_NOTEXCLUSIVEACQUIRED;
    if (e->downloaded) return DI_NOEFFECT;
    HapticUpload(e, d);
    e->downloaded = true;
    return DI_OK;
}

HRESULT StartEffect(DinputEffectData* e, DWORD iterations, DWORD flags) {
    DinputDeviceData* d = e->owner->d;
    if (iterations == 0) return DIERR_INVALIDPARAM;
    if (!HeldExclusively(d)) return DIERR_NOTEXCLUSIVEACQUIRED;
    if (!e->downloaded) {
        // The caller forbids an implicit download, so an effect that is not on the device cannot
        // be started.
        if (flags & DIES_NODOWNLOAD) return DIERR_INVALIDPARAM;
        // The result can be ignored: exclusive access and the missing download, the two things it
        // tests, have just been checked.
        DownloadEffect(e);
    }
    // Solo stops the other effects but leaves them downloaded, so they can start again without
    // another upload.
    if (flags & DIES_SOLO)
        for (DinputEffectData* other : d->effects)
            if (other != e) StopEffect(other, false);
    e->playing = true;
    // Starting a playing effect again restarts its clock, and GetEffectStatus then counts from
    // here.
    e->startNs = Clock::NowNs();
    e->iterations = iterations;
    if (d->haptic && e->sdlId >= 0)
        SDL_HapticRunEffect(d->haptic, e->sdlId, iterations == 0xFFFFFFFFu ? SDL_HAPTIC_INFINITY : iterations);
    return DI_OK;
}

// The counterpart of Record for effects, adding the effect's id and kind. It reads the device
// index through the owner, so it must run while the effect still holds its device.
HRESULT RecordEffect(const char* name, const DinputEffectData* e, DWORD arg, HRESULT result, DWORD value = 0,
                     const DinputEffectParams* params = nullptr) {
    DinputCallWatcher watcher = gWatcher.load();
    if (!watcher) return result;
    DinputCall c;
    c.name = name;
    c.device = e->owner->d->index;
    c.arg = arg;
    c.result = result;
    c.value = value;
    c.effect = e->id;
    c.kind = e->guid;
    if (params) c.params = *params;
    watcher(c);
    return result;
}

}  // namespace

// Returns from the enclosing method when a failure is due, so it belongs before any change of
// state. It uses the method's `d`, and the do-while wrapper makes it behave as one statement.
#define DEVICE_CALL(name, arg) DEVICE_CALL_VALUE(name, arg, 0)
#define DEVICE_CALL_VALUE(name, arg, value)                                                \
    do {                                                                                   \
        HRESULT injected_;                                                                 \
        if (Injected(name, d->index, &injected_)) return Record(name, d->index, arg, injected_, value); \
    } while (0)

// ---- interface --------------------------------------------------------------------------------
HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** out, void* outer) {
    // Errors before a device exists are reported with index -1.
    if (!out) return Record("DirectInputCreate", -1, version, DIERR_INVALIDPARAM);
    *out = nullptr;
    HRESULT hr;
    if (Injected("DirectInputCreate", -1, &hr)) return Record("DirectInputCreate", -1, version, hr);
    if (outer) return Record("DirectInputCreate", -1, version, DIERR_NOINTERFACE);
    // Version numbers hold the major version in the high byte, so this accepts 3.0 to 7.0.
    if (version < 0x0300 || version > 0x0700) return Record("DirectInputCreate", -1, version, DIERR_OLDDIRECTINPUTVERSION);
    // Each creation rebuilds the one shared set, so interfaces created earlier also list and open
    // devices from the new one.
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
    // A type of 0 asks for all devices; larger values must be one of the basic device types.
    if (!callback || type > DIDEVTYPE_JOYSTICK) return Record("EnumDevices", -1, type, DIERR_INVALIDPARAM);
    for (size_t i = 0; i < gSet.size(); ++i) {
        const SetDevice& s = gSet[i];
        // Only the low byte is the basic type. The next byte holds the joystick subtype and must
        // not take part in the comparison.
        if (type != 0 && (s.devType & 0xFF) != type) continue;
        if ((flags & DIEDFL_FORCEFEEDBACK) && !s.forceFeedback) continue;
        // The record lives on the stack for one callback, so a callback must copy what it wants to
        // keep. Names that are too long are cut and still terminated.
        DIDEVICEINSTANCEA inst{};
        inst.dwSize = sizeof(inst);
        inst.guidInstance = s.guid;
        inst.guidProduct = s.guid;
        inst.dwDevType = s.devType;
        std::snprintf(inst.tszInstanceName, sizeof(inst.tszInstanceName), "%s", s.instanceName.c_str());
        std::snprintf(inst.tszProductName, sizeof(inst.tszProductName), "%s", s.productName.c_str());
        // Stopping early is the callback's choice and not a failure, so the call still returns
        // DI_OK.
        if (callback(&inst, ref) == DIENUM_STOP) break;
    }
    return Record("EnumDevices", -1, type, DI_OK);
}

HRESULT IDirectInputA::CreateDevice(const DIGUID& instance, IDirectInputDevice2A** device, void* outer) {
    // An unknown GUID leaves -1, which is what the watcher sees for the refused call.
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
        // A haptic device that does not open leaves a null pointer, while the device still reports
        // force feedback; effects then keep their state without being played.
        if (data->joy && data->dev.forceFeedback) data->haptic = SDL_HapticOpenFromJoystick(data->joy);
    }
    *device = new IDirectInputDevice2A{data};
    ++gLive;
    return Record("CreateDevice", index, 0, DI_OK);
}

// ---- device -------------------------------------------------------------------------------------
ULONG IDirectInputDevice2A::AddRef() { return ++d->refs; }

// The count reaches zero only after the effects are gone, since each holds a reference.
ULONG IDirectInputDevice2A::Release() {
    ULONG left = --d->refs;
    if (left == 0) {
        // The haptic device was opened from the joystick, so it is closed first.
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
    // The device answers to this one interface id and refuses others.
    if (!(iid == IID_IDirectInputDevice2A)) return Record("QueryInterface", d->index, 0, DIERR_NOINTERFACE);
    // The caller gets the same object, so the extra reference must be matched by its own Release.
    AddRef();
    *out = this;
    return Record("QueryInterface", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::GetCapabilities(DIDEVCAPS* caps) {
    DEVICE_CALL("GetCapabilities", 0);
    if (!caps || caps->dwSize != sizeof(DIDEVCAPS)) return Record("GetCapabilities", d->index, 0, DIERR_INVALIDPARAM);
    // Clears everything after dwSize, the first field, which is the caller's and must survive.
    std::memset(&caps->dwFlags, 0, sizeof(DIDEVCAPS) - sizeof(DWORD));
    caps->dwFlags = DIDC_ATTACHED | (d->dev.forceFeedback ? DWORD(DIDC_FORCEFEEDBACK) : 0u) |
                    (d->dev.source == kSdlJoystick ? DWORD(DIDC_POLLEDDEVICE) : 0u);
    caps->dwDevType = d->dev.devType;
    caps->dwAxes = DWORD(Popcount(d->dev.axisMask));
    caps->dwButtons = DWORD(d->dev.buttons);
    caps->dwPOVs = DWORD(d->dev.povs);
    // Both values are in microseconds, so this reports a resolution of one millisecond.
    if (d->dev.forceFeedback) caps->dwFFSamplePeriod = caps->dwFFMinTimeResolution = 1000;
    return Record("GetCapabilities", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::GetDeviceInfo(DIDEVICEINSTANCEA* inst) {
    DEVICE_CALL("GetDeviceInfo", 0);
    if (!inst || inst->dwSize != sizeof(DIDEVICEINSTANCEA)) return Record("GetDeviceInfo", d->index, 0, DIERR_INVALIDPARAM);
    // Starts past the leading size field so that the caller's value is kept.
    std::memset(reinterpret_cast<char*>(inst) + sizeof(DWORD), 0, sizeof(DIDEVICEINSTANCEA) - sizeof(DWORD));
    inst->guidInstance = inst->guidProduct = d->dev.guid;
    inst->dwDevType = d->dev.devType;
    std::snprintf(inst->tszInstanceName, sizeof(inst->tszInstanceName), "%s", d->dev.instanceName.c_str());
    std::snprintf(inst->tszProductName, sizeof(inst->tszProductName), "%s", d->dev.productName.c_str());
    return Record("GetDeviceInfo", d->index, 0, DI_OK);
}

// Describes the object at a byte offset of the current data format. In the joystick layout axes
// fill bytes 0 to 31, hats 32 to 47 and buttons 48 to 79, so offset 36 is hat switch 1 and offset
// 52 is button 4.
HRESULT IDirectInputDevice2A::GetObjectInfo(DIDEVICEOBJECTINSTANCEA* object, DWORD obj, DWORD how) {
    DEVICE_CALL("GetObjectInfo", obj);
    if (!object || object->dwSize != sizeof(DIDEVICEOBJECTINSTANCEA) || how != DIPH_BYOFFSET)
        return Record("GetObjectInfo", d->index, obj, DIERR_INVALIDPARAM);
    DWORD type = 0;
    const char* name = nullptr;
    // Declared out here because `name` may point into it until the text is copied at the end.
    char text[32];
    static const char* const kAxes[8] = {"X Axis", "Y Axis", "Z Axis", "X Rotation", "Y Rotation", "Z Rotation",
                                         "Slider", "Slider"};
    // The same offset means different things in each format, so the format chosen earlier decides.
    // With none set, nothing matches and the object is not found.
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
    // The output is written only once the object is known, so a failed look-up leaves the caller's
    // structure as it was.
    std::memset(reinterpret_cast<char*>(object) + sizeof(DWORD), 0, sizeof(DIDEVICEOBJECTINSTANCEA) - sizeof(DWORD));
    object->dwOfs = obj;
    object->dwType = type;
    std::snprintf(object->tszName, sizeof(object->tszName), "%s", name);
    return Record("GetObjectInfo", d->index, obj, DI_OK);
}

HRESULT IDirectInputDevice2A::SetDataFormat(const DIDATAFORMAT* format) {
    // Worked out before the injection check so that the watcher gets the size even for a refused
    // call; a null format counts as 0.
    DWORD size = format ? format->dwDataSize : 0;
    DEVICE_CALL("SetDataFormat", size);
    // The size passed to GetDeviceState must match the format, so it cannot change while the
    // device is in use.
    if (d->acquired) return Record("SetDataFormat", d->index, size, DIERR_ACQUIRED);
    if (size != 16 && size != 256 && size != 80) return Record("SetDataFormat", d->index, size, DIERR_INVALIDPARAM);
    d->formatSize = size;
    return Record("SetDataFormat", d->index, size, DI_OK);
}

HRESULT IDirectInputDevice2A::SetCooperativeLevel(HWND window, DWORD flags) {
    DEVICE_CALL("SetCooperativeLevel", flags);
    bool excl = flags & DISCL_EXCLUSIVE, nonexcl = flags & DISCL_NONEXCLUSIVE;
    bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
    // Each pair needs exactly one flag, and the equality test catches both none and two. Only
    // foreground access needs a real window.
    if (excl == nonexcl || fore == back || (fore && !IsWindow(window)))
        return Record("SetCooperativeLevel", d->index, flags, DIERR_INVALIDPARAM);
    if (d->acquired) return Record("SetCooperativeLevel", d->index, flags, DIERR_ACQUIRED);
    d->coop = flags;
    return Record("SetCooperativeLevel", d->index, flags, DI_OK);
}

HRESULT IDirectInputDevice2A::Acquire() {
    DEVICE_CALL("Acquire", 0);
    if (!d->formatSize) return Record("Acquire", d->index, 0, DIERR_INVALIDPARAM);
    // Returning before the mouse totals are read keeps a repeated Acquire from losing movement not
    // yet reported.
    if (d->acquired) return Record("Acquire", d->index, 0, DI_NOEFFECT);
    d->acquired = true;
    // Movement from before this moment must not show up in the first read. The totals are taken
    // for any device, but only ReadMouse uses them.
    Win_GetRawMouse(&d->baseX, &d->baseY, &d->baseZ, nullptr);
    return Record("Acquire", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::Unacquire() {
    DEVICE_CALL("Unacquire", 0);
    if (!d->acquired) return Record("Unacquire", d->index, 0, DI_NOEFFECT);
    d->acquired = false;
    // Effects live on the device only while it is held.
    for (DinputEffectData* e : d->effects) StopEffect(e, true);
    return Record("Unacquire", d->index, 0, DI_OK);
}

HRESULT IDirectInputDevice2A::Poll() {
    DEVICE_CALL("Poll", 0);
    if (!d->acquired) return Record("Poll", d->index, 0, DIERR_NOTACQUIRED);
    if (d->dev.source != kSdlJoystick) return Record("Poll", d->index, 0, DI_NOEFFECT);
    // ReadJoystick returns the values SDL holds from its last update, so this is what brings in
    // fresh ones.
    SDL_JoystickUpdate();
    return Record("Poll", d->index, 0, DI_OK);
}

namespace {

// DirectInput gives hats in hundredths of a degree clockwise from up, and all ones for centred;
// unlisted combinations also count as centred.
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
    // Treats the eight axis fields from lX on as one array, which relies on DIJOYSTATE keeping
    // them as adjacent LONGs.
    LONG* axes = &s->lX;
    // Present axes start in the middle and missing ones at 0. A joystick that is not open
    // therefore reads as one at rest.
    for (int a = 0; a < 8; ++a) axes[a] = (d->dev.axisMask >> a & 1) ? 32767 : 0;
    for (auto& p : s->rgdwPOV) p = 0xFFFFFFFFu;
    if (!d->joy) return;
    // SDL's range of -32768 to 32767 is moved to 0 to 65535, so its centre 0 becomes 32768. The
    // value is widened first because the sum does not fit 16 bits.
    for (int a = 0; a < 8 && (d->dev.axisMask >> a & 1); ++a) axes[a] = LONG(SDL_JoystickGetAxis(d->joy, a)) + 32768;
    for (int p = 0; p < d->dev.povs; ++p) s->rgdwPOV[p] = HatToPov(SDL_JoystickGetHat(d->joy, p));
    for (int b = 0; b < d->dev.buttons; ++b) s->rgbButtons[b] = SDL_JoystickGetButton(d->joy, b) ? 0x80 : 0;
}

// Reports movement as the difference from a stored total. With a base of 100 and a total of 130 it
// gives 30; without further movement the next read gives 0 in relative mode and 30 again in
// absolute mode, where the base stays as Acquire set it.
void ReadMouse(DinputDeviceData* d, DIMOUSESTATE* s) {
    int64_t x, y, z;
    uint32_t buttons;
    Win_GetRawMouse(&x, &y, &z, &buttons);
    s->lX = LONG(x - d->baseX);
    s->lY = LONG(y - d->baseY);
    s->lZ = LONG(z - d->baseZ);
    if (d->axisMode == DIPROPAXISMODE_REL) d->baseX = x, d->baseY = y, d->baseZ = z;
    // DirectInput marks a pressed button by the top bit of its byte.
    for (int b = 0; b < 4; ++b) s->rgbButtons[b] = (buttons >> b & 1) ? 0x80 : 0;
}

}  // namespace

HRESULT IDirectInputDevice2A::GetDeviceState(DWORD size, void* data) {
    DEVICE_CALL("GetDeviceState", size);
    // The size must equal the chosen format's, since the readers below write that whole structure
    // into the caller's buffer.
    if (!data || size != d->formatSize) return Record("GetDeviceState", d->index, size, DIERR_INVALIDPARAM);
    if (!d->acquired) return Record("GetDeviceState", d->index, size, DIERR_NOTACQUIRED);
    // Clearing first means a device whose kind does not fit the format reads as all zeros, not as
    // stale memory.
    std::memset(data, 0, size);
    // The index is checked again because the script may have been replaced by a shorter one since
    // the device was opened.
    if (d->dev.source == kScripted && size_t(d->dev.index) < gScript.size() &&
        !gScript[size_t(d->dev.index)].state.empty()) {
        const std::vector<uint8_t>& st = gScript[size_t(d->dev.index)].state;
        // A shorter scripted state leaves the rest zero, and a longer one is cut to the caller's
        // buffer.
        std::memcpy(data, st.data(), std::min(st.size(), size_t(size)));
        return Record("GetDeviceState", d->index, size, DI_OK);
    }
    // A scripted device without a state also comes here: as a keyboard or mouse it reads the real
    // input, and as a joystick, having none open, it reads as centred.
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
    // Only whole-device properties with a single DWORD are handled, so both sizes must match
    // before the header can be treated as a DIPROPDWORD.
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
    if (!h || h->dwSize != sizeof(DIPROPDWORD) || h->dwHeaderSize != sizeof(DIPROPHEADER) || h->dwHow != DIPH_DEVICE) {
        // The value can be read only from a well-formed header. The injection check therefore
        // appears twice, here without a value and below with it.
        DEVICE_CALL("SetProperty", prop);
        return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM);
    }
    DWORD value = reinterpret_cast<const DIPROPDWORD*>(h)->dwData;
    DEVICE_CALL_VALUE("SetProperty", prop, value);
    switch (prop) {
        case DIPROP_AXISMODE:
            if (value > DIPROPAXISMODE_REL) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM, value);
            // The two axis modes use the stored mouse totals differently, so the mode may change
            // only between acquisitions.
            if (d->acquired) return Record("SetProperty", d->index, prop, DIERR_ACQUIRED, value);
            d->axisMode = value;
            break;
        case DIPROP_AUTOCENTER:
            if (value > DIPROPAUTOCENTER_ON) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM, value);
            if (!d->dev.forceFeedback) return Record("SetProperty", d->index, prop, DIERR_UNSUPPORTED, value);
            d->autocenter = value;
            // SDL takes a strength in percent, so on and off become 100 and 0.
            if (d->haptic) SDL_HapticSetAutocenter(d->haptic, value ? 100 : 0);
            break;
        case DIPROP_FFGAIN:
            if (value > 10000) return Record("SetProperty", d->index, prop, DIERR_INVALIDPARAM, value);
            d->gain = value;
            // The DirectInput gain of 0 to 10000 becomes SDL's 0 to 100: 7550 gives 75.
            if (d->haptic) SDL_HapticSetGain(d->haptic, int(value / 100));
            break;
        default:
            return Record("SetProperty", d->index, prop, DIERR_UNSUPPORTED, value);
    }
    return Record("SetProperty", d->index, prop, DI_OK, value);
}

HRESULT IDirectInputDevice2A::SendForceFeedbackCommand(DWORD command) {
    DEVICE_CALL("SendForceFeedbackCommand", command);
    // A command must be exactly one bit. The count rejects 0 and combinations, and the comparison
    // rejects bits above the last command.
    if (Popcount(command) != 1 || command > DISFFC_SETACTUATORSOFF)
        return Record("SendForceFeedbackCommand", d->index, command, DIERR_INVALIDPARAM);
    if (!d->dev.forceFeedback) return Record("SendForceFeedbackCommand", d->index, command, DIERR_UNSUPPORTED);
    if (!d->acquired || !(d->coop & DISCL_EXCLUSIVE))
        return Record("SendForceFeedbackCommand", d->index, command, DIERR_NOTEXCLUSIVEACQUIRED);
    // A reset leaves the device as it started: every effect stopped and off it.
    if (command == DISFFC_RESET || command == DISFFC_STOPALL)
        for (DinputEffectData* e : d->effects) StopEffect(e, command == DISFFC_RESET);
    if (d->haptic) {
        // The loop above has already updated each effect's own flags; this tells the device as a
        // whole.
        if (command == DISFFC_RESET || command == DISFFC_STOPALL) SDL_HapticStopAll(d->haptic);
        if (command == DISFFC_PAUSE) SDL_HapticPause(d->haptic);
        if (command == DISFFC_CONTINUE) SDL_HapticUnpause(d->haptic);
    }
    return Record("SendForceFeedbackCommand", d->index, command, DI_OK);
}

HRESULT IDirectInputDevice2A::CreateEffect(const DIGUID& kind, const DIEFFECT* effect, IDirectInputEffect** out,
                                           void* outer) {
    DinputEffectParams given;
    // Captures `given` by reference, so each exit reports whatever had been read by then.
    auto record = [&](HRESULT hr, int id) {
        DinputCallWatcher watcher = gWatcher.load();
        if (!watcher) return hr;
        DinputCall c;
        c.name = "CreateEffect";
        c.device = d->index;
        c.arg = DIEP_ALLPARAMS;
        c.result = hr;
        c.effect = id;
        c.kind = kind;
        c.params = given;
        watcher(c);
        return hr;
    };
    int k = KindOf(kind);
    // What the caller gave, as far as it can be read, so a refused call shows it too.
    if (effect && effect->dwSize == sizeof(DIEFFECT) && k >= 0) {
        // Taking one part at a time keeps a bad part from hiding the rest. Rising bit order also
        // puts the axes before the direction and the type-specific data that depend on them.
        for (DWORD part = 1; part <= DIEP_STARTDELAY; part <<= 1) TakeParams(d, kKinds[k].cls, effect, part, &given);
    }
    HRESULT hr;
    if (!out) return record(DIERR_INVALIDPARAM, -1);
    *out = nullptr;
    if (Injected("CreateEffect", d->index, &hr)) return record(hr, -1);
    if (outer) return record(DIERR_NOINTERFACE, -1);
    if (!d->dev.forceFeedback) return record(DIERR_UNSUPPORTED, -1);
    if (k < 0) return record(DIERR_DEVICENOTREG, -1);
    DinputEffectParams p;
    // The real check takes all the parts together into a local and runs before anything is
    // allocated, so a refusal leaves nothing to undo.
    hr = TakeParams(d, kKinds[k].cls, effect, DIEP_ALLPARAMS, &p);
    if (hr < 0) return record(hr, -1);
    auto* data = new DinputEffectData{};
    data->refs = 1;
    data->id = gEffectCount++;
    data->owner = this;
    data->guid = kind;
    data->kind = k;
    data->p = std::move(p);
    data->sdlId = -1;
    // This reference is the effect's hold on its device, given back in the effect's Release. A
    // caller may therefore release the device first.
    AddRef();
    // The device's list holds plain pointers without references; the effect takes itself off it
    // when it goes.
    d->effects.push_back(data);
    *out = new IDirectInputEffect{data};
    ++gLive;
    // Creation succeeds even when the device is not held. The skipped download is a success code,
    // and a later Start or Download makes up for it.
    hr = HeldExclusively(d) ? DownloadEffect(data) : DI_DOWNLOADSKIPPED;
    return record(hr, data->id);
}

// ---- effects ----------------------------------------------------------------------------------------
#define EFFECT_CALL(name, arg, value)                                                       \
    do {                                                                                    \
        HRESULT injected_;                                                                  \
        if (Injected(name, e->owner->d->index, &injected_)) return RecordEffect(name, e, arg, injected_, value); \
    } while (0)

ULONG IDirectInputEffect::AddRef() { return ++e->refs; }

ULONG IDirectInputEffect::Release() {
    ULONG left = --e->refs;
    if (left == 0) {
        // The order matters: stopping and leaving the list both go through the owner, and
        // releasing the owner may destroy the device.
        StopEffect(e, true);
        auto& list = e->owner->d->effects;
        list.erase(std::find(list.begin(), list.end(), e));
        e->owner->Release();
        delete e;
        --gLive;
        delete this;
    }
    return left;
}

HRESULT IDirectInputEffect::GetEffectGuid(DIGUID* guid) {
    EFFECT_CALL("GetEffectGuid", 0, 0);
    if (!guid) return RecordEffect("GetEffectGuid", e, 0, DIERR_INVALIDPARAM);
    *guid = e->guid;
    return RecordEffect("GetEffectGuid", e, 0, DI_OK);
}

HRESULT IDirectInputEffect::GetParameters(DIEFFECT* out, DWORD flags) {
    EFFECT_CALL("GetParameters", flags, 0);
    if (!out || out->dwSize != sizeof(DIEFFECT)) return RecordEffect("GetParameters", e, flags, DIERR_INVALIDPARAM);
    const DinputEffectParams& p = e->p;
    if (flags & (DIEP_AXES | DIEP_DIRECTION)) {
        // The caller says how much room it has; too little is refused with the count needed.
        if (out->cAxes < p.axes.size()) {
            out->cAxes = DWORD(p.axes.size());
            return RecordEffect("GetParameters", e, flags, DIERR_INVALIDPARAM);
        }
        if ((flags & DIEP_AXES) && !out->rgdwAxes) return RecordEffect("GetParameters", e, flags, DIERR_INVALIDPARAM);
        if ((flags & DIEP_DIRECTION) && !out->rglDirection)
            return RecordEffect("GetParameters", e, flags, DIERR_INVALIDPARAM);
        // Tells the caller how many entries were really written, as its arrays may be larger.
        out->cAxes = DWORD(p.axes.size());
        if (flags & DIEP_AXES) std::copy(p.axes.begin(), p.axes.end(), out->rgdwAxes);
        if (flags & DIEP_DIRECTION) {
            // The stored direction can be shorter than the axis list: three axes with spherical
            // coordinates have two values, and the third is returned as 0. It can also be longer,
            // as polar with one axis, and is then cut to the count.
            std::fill(out->rglDirection, out->rglDirection + out->cAxes, 0);
            std::copy(p.direction.begin(), p.direction.begin() + std::min<size_t>(p.direction.size(), out->cAxes),
                      out->rglDirection);
        }
        out->dwFlags = p.flags;
    }
    if (flags & DIEP_TYPESPECIFICPARAMS) {
        // A missing or too small buffer is refused with the needed size filled in, so the caller
        // can allocate and ask again.
        if (!out->lpvTypeSpecificParams || out->cbTypeSpecificParams < p.typeSpecific.size()) {
            out->cbTypeSpecificParams = DWORD(p.typeSpecific.size());
            return RecordEffect("GetParameters", e, flags, DIERR_INVALIDPARAM);
        }
        std::memcpy(out->lpvTypeSpecificParams, p.typeSpecific.data(), p.typeSpecific.size());
        out->cbTypeSpecificParams = DWORD(p.typeSpecific.size());
    }
    if (flags & DIEP_ENVELOPE) {
        // A null pointer tells the caller there is no envelope. Otherwise it is copied only if the
        // caller supplied room for it.
        if (!p.hasEnvelope)
            out->lpEnvelope = nullptr;
        else if (out->lpEnvelope)
            *out->lpEnvelope = p.envelope;
    }
    if (flags & DIEP_DURATION) out->dwDuration = p.duration;
    if (flags & DIEP_SAMPLEPERIOD) out->dwSamplePeriod = p.samplePeriod;
    if (flags & DIEP_GAIN) out->dwGain = p.gain;
    if (flags & DIEP_TRIGGERBUTTON) out->dwTriggerButton = p.triggerButton;
    if (flags & DIEP_TRIGGERREPEATINTERVAL) out->dwTriggerRepeatInterval = p.triggerRepeatInterval;
    if (flags & DIEP_STARTDELAY) out->dwStartDelay = p.startDelay;
    return RecordEffect("GetParameters", e, flags, DI_OK);
}

HRESULT IDirectInputEffect::SetParameters(const DIEFFECT* in, DWORD flags) {
    // Filled only for the watcher; the effect itself is changed further down from a separate copy.
    DinputEffectParams given;
    const DWORD parts = flags & DIEP_ALLPARAMS;
    if (in && in->dwSize == sizeof(DIEFFECT)) {
        given.axes = e->p.axes;  // a direction is read against the effect's axes unless new ones come
        for (DWORD part = 1; part <= DIEP_STARTDELAY; part <<= 1)
            if (parts & part) TakeParams(e->owner->d, kKinds[e->kind].cls, in, part, &given);
        // The borrowed axes are taken out again so that the report shows only what the caller
        // passed.
        if (!(parts & DIEP_AXES)) given.axes.clear();
    }
    HRESULT hr;
    if (Injected("SetParameters", e->owner->d->index, &hr)) return RecordEffect("SetParameters", e, flags, hr, 0, &given);
    // TakeParams may leave its output half written on failure, so it works on a copy and the
    // effect keeps its old parameters unless all parts are accepted.
    DinputEffectParams p = e->p;
    hr = TakeParams(e->owner->d, kKinds[e->kind].cls, in, parts, &p);
    if (hr < 0) return RecordEffect("SetParameters", e, flags, hr, 0, &given);
    e->p = std::move(p);
    DinputDeviceData* d = e->owner->d;
    // The new parameters are stored in either case; this only decides whether they also go to the
    // device now.
    if ((flags & DIEP_NODOWNLOAD) || !e->downloaded || !HeldExclusively(d)) {
        hr = DI_DOWNLOADSKIPPED;
    } else {
        HapticUpload(e, d);
        hr = DI_OK;
    }
    if ((flags & DIEP_START) && !(flags & DIEP_NODOWNLOAD)) {
        // StartEffect downloads the effect if it is not there yet, so this can start one whose
        // upload was skipped above.
        HRESULT started = StartEffect(e, 1, 0);
        // A failed start replaces the result, but the new parameters stay. A successful one leaves
        // the earlier code, which may still be DI_DOWNLOADSKIPPED.
        if (started < 0) hr = started;
    }
    return RecordEffect("SetParameters", e, flags, hr, 0, &given);
}

HRESULT IDirectInputEffect::Start(DWORD iterations, DWORD flags) {
    EFFECT_CALL("Start", iterations, flags);
    return RecordEffect("Start", e, iterations, StartEffect(e, iterations, flags), flags);
}

HRESULT IDirectInputEffect::Stop() {
    EFFECT_CALL("Stop", 0, 0);
    if (!HeldExclusively(e->owner->d)) return RecordEffect("Stop", e, 0, DIERR_NOTEXCLUSIVEACQUIRED);
    // The effect stays on the device, so it can be started again without a download.
    StopEffect(e, false);
    return RecordEffect("Stop", e, 0, DI_OK);
}

HRESULT IDirectInputEffect::GetEffectStatus(DWORD* status) {
    EFFECT_CALL("GetEffectStatus", 0, 0);
    if (!status) return RecordEffect("GetEffectStatus", e, 0, DIERR_INVALIDPARAM);
    // Only this local copy changes; the effect's own flag stays set until it is stopped or
    // unloaded.
    bool playing = e->playing;
    // A finite effect ends by itself once its iterations have run.
    if (playing && e->p.duration != 0xFFFFFFFFu && e->iterations != 0xFFFFFFFFu) {
        // The delay counts once and the duration per iteration, both in microseconds. With no
        // delay, 500000 and 3 iterations end after 1500000, or 1.5 seconds. Widening to 64 bits
        // comes before the multiplication.
        uint64_t us = uint64_t(e->p.startDelay) + uint64_t(e->p.duration) * e->iterations;
        if (Clock::NowNs() >= e->startNs + us * 1000) playing = false;
    }
    *status = playing ? DWORD(DIEGES_PLAYING) : 0u;
    return RecordEffect("GetEffectStatus", e, 0, DI_OK, *status);
}

HRESULT IDirectInputEffect::Download() {
    EFFECT_CALL("Download", 0, 0);
    return RecordEffect("Download", e, 0, DownloadEffect(e));
}

HRESULT IDirectInputEffect::Unload() {
    EFFECT_CALL("Unload", 0, 0);
    // Nothing to take off counts as success, even when the device is not held.
    if (!e->downloaded) return RecordEffect("Unload", e, 0, DI_OK);
    if (!HeldExclusively(e->owner->d)) return RecordEffect("Unload", e, 0, DIERR_NOTEXCLUSIVEACQUIRED);
    StopEffect(e, true);
    return RecordEffect("Unload", e, 0, DI_OK);
}

// ---- test and headless control ----------------------------------------------------------------------
void Dinput_SetScriptedDevices(const std::vector<DinputScriptDevice>& devices) {
    // Takes effect at the next DirectInputCreateA, since the device set is built only there.
    gScripted = true;
    gScript = devices;
}

void Dinput_UseSystemDevices() {
    gScripted = false;
    // Scripted devices that are still open find no entry here any more, and GetDeviceState's range
    // check sends them on to the other sources.
    gScript.clear();
}

// Unlike the device list, a new state is seen by the very next GetDeviceState of an open device.
// The bytes are copied, and they should be in the layout of the format the device uses.
void Dinput_SetScriptedState(int device, const void* data, size_t size) {
    if (device < 0 || size_t(device) >= gScript.size()) return;
    const auto* p = static_cast<const uint8_t*>(data);
    gScript[size_t(device)].state.assign(p, p + size);
}

void Dinput_InjectError(const char* call, int device, HRESULT result, int count) {
    // A count of 0 would never be used up, because Injected removes an entry only when a positive
    // count reaches zero.
    if (!call || count == 0) return;
    gInjections.push_back(Injection{call, device, result, count});
}

void Dinput_ClearErrors() { gInjections.clear(); }

// Passing null turns reporting off. The watcher runs inside the reported call, before that call
// returns to its caller.
void Dinput_SetCallWatcher(DinputCallWatcher watcher) { gWatcher.store(watcher); }
// Returns to zero once all interfaces have been released, so a caller can use it to find leaked
// references.
int Dinput_LiveObjects() { return gLive; }
