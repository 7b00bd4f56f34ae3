/*
 * Keeps a fixed table of DirectInput force feedback effects and drives them through the device
 * interfaces held in INPUTdata. Callers hold an index into the table as their effect handle, with
 * -1 for none. The table has to be prepared and the device passed through INPUT_forceinit before
 * INPUT_effectcreate can succeed. Later effect calls look the record up by its index, edit the
 * stored description where needed and hand it to DirectInput. Resetting a device frees its
 * records, so handles made before the reset stop naming an effect.
 */
#include "pc/tarn/inputforce.h"

#include <cstring>

#include "pc/tarn/input.h"
#define TARN_ASSERT_FILE "pc\\inputforce"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace {

// The description points at params, envelope and direction in the same record, so a record must
// stay at its address while its effect exists. A copied record would still describe the original's
// data.
struct EffectRecord {
    DIEFFECT desc;
    uint8_t params[48];
    DIENVELOPE envelope;
    // The first element is a polar angle in hundredths of a degree, so 90 degrees is stored as
    // 9000. The second stays 0.
    LONG direction[2];
    // Set by a start, cleared by a stop or by freeing the record. Nothing here clears it when an
    // effect runs out by itself.
    int32_t playing;
    int32_t kind;
    IDirectInputEffect* effect;
    int32_t device;  // -1 while free
};

// Until the table is prepared no record counts as free.
EffectRecord gEffects[INPUT_MAX_EFFECTS];

// These offsets follow the DIJOYSTATE layout, which is why the description carries
// DIEFF_OBJECTOFFSETS. The arrays are shared by the records and are not const because DIEFFECT
// takes a plain DWORD pointer.
DWORD gAxisX[1] = {DIJOFS_X};
DWORD gAxisY[1] = {DIJOFS_Y};
DWORD gAxesXY[2] = {DIJOFS_X, DIJOFS_Y};

// Indexed by effect kind, in step with kKindSize: a new kind needs an entry at the same place in
// both. Kinds 8 and 9 are both springs, the first with one 24-byte condition and the second with
// two, 48 bytes.
const DIGUID* const kKindGuid[] = {
    &GUID_ConstantForce, &GUID_RampForce, &GUID_CustomForce, &GUID_Square, &GUID_Sine,
    &GUID_Triangle, &GUID_SawtoothUp, &GUID_SawtoothDown, &GUID_Spring, &GUID_Spring,
    &GUID_Damper, &GUID_Inertia, &GUID_Friction,
};
// Bytes of type-specific parameters for each kind. No entry may exceed the 48 bytes of
// EffectRecord::params, because INPUT_effectmodify copies this many into it.
const DWORD kKindSize[] = {4, 8, 16, 16, 16, 16, 16, 16, 24, 48, 24, 24, 24};
const int kKinds = int(sizeof(kKindSize) / sizeof(kKindSize[0]));

// DirectInput counts durations in microseconds, so this is 1.5 seconds.
const DWORD kMaxModifyDuration = 1500000;

// These errors mean the device is not held, or not held exclusively, so acquiring it can cure
// them. Other errors go straight back to the caller.
bool Reacquirable(HRESULT hr) {
    return hr == DIERR_NOTACQUIRED || hr == DIERR_INPUTLOST || hr == DIERR_NOTEXCLUSIVEACQUIRED;
}

// The device calls that need the device held get one more try after acquiring it again.
HRESULT SendCommand(int device, DWORD command) {
    IDirectInputDevice2A* d = INPUTdata[device].handle;
    HRESULT hr = d->SendForceFeedbackCommand(command);
    // Acquire returns the success code S_FALSE when the device is already held, hence the test for
    // >= 0 rather than for DI_OK. If acquiring fails, the first error is the one returned.
    if (Reacquirable(hr) && d->Acquire() >= 0) hr = d->SendForceFeedbackCommand(command);
    return hr;
}

HRESULT Download(const EffectRecord& r) {
    HRESULT hr = r.effect->Download();
    if (Reacquirable(hr) && INPUTdata[r.device].handle->Acquire() >= 0) hr = r.effect->Download();
    return hr;
}

HRESULT Start(const EffectRecord& r) {
    HRESULT hr = r.effect->Start(1, 0);
    if (Reacquirable(hr) && INPUTdata[r.device].handle->Acquire() >= 0) hr = r.effect->Start(1, 0);
    return hr;
}

// The autocentre property cannot change while the device is held: let go and try once more.
HRESULT SetAutocenter(int device, DWORD value) {
    IDirectInputDevice2A* d = INPUTdata[device].handle;
    // Zero initialisation also leaves dwObj at 0, which DIPH_DEVICE requires.
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = value;
    HRESULT hr = d->SetProperty(DIPROP_AUTOCENTER, &p.diph);
    // After this retry the device stays released. SendCommand, Download and Start acquire it again
    // when DirectInput refuses them for that reason.
    if (hr == DIERR_ACQUIRED && d->Unacquire() >= 0) hr = d->SetProperty(DIPROP_AUTOCENTER, &p.diph);
    return hr;
}

// The validity test has to come first because it guards the index into INPUTdata.
bool ForceDevice(int device, const char* name) {
    if (!INPUT_isvaliddevice(device)) {
        SYS_printf("%s - Invalid device\n", name);
        return false;
    }
    if (!(INPUTdata[device].flags & INPUT_FLAG_FORCEINIT)) {
        SYS_printf("%s - Device not initialized with INPUT_forceinit\n", name);
        return false;
    }
    return true;
}

// A taken record always holds its effect object; one without it (the table not yet prepared)
// is no effect either.
EffectRecord* Effect(int effect, const char* name) {
    if (effect < 0 || effect >= INPUT_MAX_EFFECTS || gEffects[effect].device == -1 || !gEffects[effect].effect) {
        SYS_printf("%s - Invalid effect handle.", name);
        return nullptr;
    }
    return &gEffects[effect];
}

// The same test as in Effect but silent and without a range check, so the index must already lie
// within the table.
bool InUse(int effect) { return gEffects[effect].device != -1 && gEffects[effect].effect; }

// Accepts a record without an effect object, as left by a failed creation or by
// INPUT_forcerestoreall. playing must be cleared too, since INPUT_effectisplaying does not look at
// device.
void Free(EffectRecord& r) {
    if (r.effect) r.effect->Release();
    r.effect = nullptr;
    r.playing = 0;
    r.device = -1;
}

// failure is used as the format string and must take exactly one string argument, the error text.
void Command(int device, DWORD command, const char* name, const char* failure) {
    if (!ForceDevice(device, name)) return;
    HRESULT hr = SendCommand(device, command);
    if (hr != DI_OK) SYS_printf(failure, INPUT_errorstring(hr));
}

// Does not check the device number or the init flag; INPUT_forceinit relies on that, as it resets
// before the flag is set.
HRESULT Reset(int device) {
    PRINT_printf(PRINT_INPUT, "INPUT_forcereset - Resetting device %d\n", device);
    // The reset takes the effects off the device; their objects go with their records.
    for (EffectRecord& r : gEffects)
        if (r.device == device) Free(r);
    return SendCommand(device, DISFFC_RESET);
}

bool BadGain(int32_t gain) { return gain > 100 || gain < 0; }
bool BadDirection(int32_t direction) { return direction < 0 || direction > 360; }
bool BadTrigger(int32_t trigger) { return trigger < -1 || trigger > 30; }
// Maps -1 to no trigger and other numbers to an object offset: trigger 3 gives DIJOFS_BUTTON0 + 3,
// the fourth button.
DWORD TriggerOffset(int32_t trigger) { return trigger == -1 ? DIEB_NOTRIGGER : DWORD(DIJOFS_BUTTON0 + trigger); }

}  // namespace

// Works only once. A second pass would mark live records as free and lose their effect objects
// without releasing them.
void INPUT_forcepreparetable(void) {
    static bool prepared;
    if (prepared) return;
    prepared = true;
    for (EffectRecord& r : gEffects) r.device = -1;
}

// Returns false for a device that is already initialised as well as for a failure, so false alone
// does not mean that force feedback is unusable.
bool INPUT_forceinit(int device) {
    TARN_ASSERT(INPUTdinputhandle != 0);
    TARN_ASSERT(INPUT_isvaliddevice(device) != 0);
    if (!INPUTdinputhandle || !INPUT_isvaliddevice(device)) return false;
    // A device whose description cannot be read is taken as one without force feedback.
    const auto* about = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(device, INPUT_STATE_ABOUT));
    if (!about || !(about->flags & INPUT_INFO_FORCEFEEDBACK)) return false;
    if (INPUTdata[device].flags & INPUT_FLAG_FORCEINIT) return false;
    HRESULT hr = Reset(device);
    if (hr != DI_OK) {
        PRINT_printf(PRINT_INPUT, "INPUT_forceinit - SendForceFeedbackCommand failed, %s\n", INPUT_errorstring(hr));
        return false;
    }
    // Set only after the reset has succeeded, because this flag is what lets the other calls use
    // the device.
    INPUTdata[device].flags |= INPUT_FLAG_FORCEINIT;
    return true;
}

// Leaves the init flag as it was, so new effects can be created straight afterwards, but the
// device's old handles are gone.
bool INPUT_forcereset(int device) {
    if (!INPUT_isvaliddevice(device)) return false;
    return Reset(device) == DI_OK;
}

void INPUT_forcerestore(int device) {
    if (!INPUTdinputhandle) {
        SYS_printf("INPUT_forcerestore - INPUT library not initialized, call INPUT_init.\n");
        return;
    }
    if (!INPUT_isvaliddevice(device)) {
        SYS_printf("INPUT_forcerestore - Invalid device\n");
        return;
    }
    if (!(INPUTdata[device].flags & INPUT_FLAG_FORCEINIT)) return;
    INPUT_forcereset(device);
    // Cleared whatever the reset returned, so INPUT_forceinit can be tried again later.
    INPUTdata[device].flags &= ~uint32_t(INPUT_FLAG_FORCEINIT);
}

// Releases the effect objects first and then restores each open device. The records keep their
// device number in between; the reset inside INPUT_forcerestore frees them, and the null effect
// pointer prevents a second release.
void INPUT_forcerestoreall(void) {
    for (EffectRecord& r : gEffects) {
        if (r.device == -1 || !r.effect) continue;
        ULONG left = r.effect->Release();
        r.effect = nullptr;
        if (left > 0)
            PRINT_printf(PRINT_INPUT, "INPUT_forcerestoreall - Effect release returned a reference count of %d.\n",
                         int(left));
    }
    for (int device = 0; device < INPUTmaxdevices && device < INPUT_MAX_DEVICES; ++device)
        if (INPUTdata[device].handle) INPUT_forcerestore(device);
}

void INPUT_forcepause(int device) {
    Command(device, DISFFC_PAUSE, "INPUT_forcepause", "INPUT_forcepause - SendForceFeedbackCommand failed %s\n");
}

void INPUT_forceunpause(int device) {
    Command(device, DISFFC_CONTINUE, "INPUT_forceunpause",
            "INPUT_forceunpause - SendForceFeedbackCommand failed, %s\n");
}

void INPUT_forceenable(int device) {
    Command(device, DISFFC_SETACTUATORSON, "INPUT_forceenable",
            "INPUT_forceenable - SendForceFeedbackCommand failed, %s\n");
}

void INPUT_forcedisable(int device) {
    Command(device, DISFFC_SETACTUATORSOFF, "INPUT_forcedisable",
            "INPUT_forcedisable - SendForceFeedbackCommand failed, %s\n");
}

// Unlike a reset, this keeps the records and their effect objects, so the handles can be played
// again.
void INPUT_forcestopalleffects(int device) {
    if (!ForceDevice(device, "INPUT_forcestopalleffects")) return;
    HRESULT hr = SendCommand(device, DISFFC_STOPALL);
    if (hr != DI_OK)
        PRINT_printf(PRINT_INPUT, "INPUT_forcestopalleffects - Error sending forcefeedback command, %s\n",
                     INPUT_errorstring(hr));
    for (EffectRecord& r : gEffects) r.playing = 0;
}

void INPUT_forceautocenter(int device, int on) {
    if (!ForceDevice(device, "INPUT_forceautocenter")) return;
    HRESULT hr = SetAutocenter(device, on ? DIPROPAUTOCENTER_ON : DIPROPAUTOCENTER_OFF);
    if (hr < 0) SYS_printf("INPUT_forceautocenter - SetProperty failed, %s\n", INPUT_errorstring(hr));
}

// Takes the effects off, changes the device gain and downloads them again, even if the property
// call failed. The loops cover the records in use on every device, not just this one.
void INPUT_forcesetgain(int device, int percent) {
    if (!ForceDevice(device, "INPUT_forcesetgain")) return;
    // DirectInput's full gain is 10000, so 75 percent becomes 7500, while 130 is held to 10000 and
    // -5 to 0.
    int gain = percent > 100 ? 10000 : percent < 0 ? 0 : percent * 100;
    for (int e = 0; e < INPUT_MAX_EFFECTS; ++e)
        if (InUse(e)) INPUT_effectunload(e);
    DIPROPDWORD p{};
    p.diph.dwSize = sizeof(p);
    p.diph.dwHeaderSize = sizeof(p.diph);
    p.diph.dwHow = DIPH_DEVICE;
    p.dwData = DWORD(gain);
    HRESULT hr = INPUTdata[device].handle->SetProperty(DIPROP_FFGAIN, &p.diph);
    for (int e = 0; e < INPUT_MAX_EFFECTS; ++e)
        if (InUse(e)) INPUT_effectload(e);
    if (hr >= 0)
        PRINT_printf(PRINT_INPUT, "gain reset to %d\n", gain);
    else
        SYS_printf("BUG: Couldn't set GAIN on device %d, %s", device, INPUT_errorstring(hr));
}

// Takes the first free record, fills in its description and creates the effect object from it.
// Returns the record's index, or -1 on failure. The block is only read during the call, since its
// values are copied into the record.
int INPUT_effectcreate(int device, const INPUTEFFECT* block) {
    int handle = -1;
    for (int e = 0; e < INPUT_MAX_EFFECTS && handle < 0; ++e)
        if (gEffects[e].device == -1) handle = e;
    if (handle < 0) {
        SYS_printf("INPUT_effectcreate - Reached hardcoded limit of %d effects.", int(INPUT_MAX_EFFECTS));
        return -1;
    }
    if (!INPUT_isvaliddevice(device)) {
        SYS_printf("INPUT_effectcreate - Invalid device\n");
        return -1;
    }
    if (!(INPUTdata[device].flags & INPUT_FLAG_FORCEINIT)) {
        SYS_printf("INPUT_effectcreate - Device not initialized with INPUT_forceinit\n");
        return -1;
    }
    // This check and the two after it only report; creation goes on with the values as given.
    if (BadGain(block->gain))
        SYS_printf("INPUT_effectcreate - Invalid gain, %d, must be between 0 and 100 percent\n", int(block->gain));
    if (BadDirection(block->direction))
        SYS_printf("INPUT_effectcreate - Invalid direction, %d, must be between 0 and 360 degrees\n",
                   int(block->direction));
    if (BadTrigger(block->trigger))
        SYS_printf("INPUT_effectcreate - Invalid trigger button, %d, must be between 0 and 31\n", int(block->trigger));

    EffectRecord& r = gEffects[handle];
    std::memset(&r.desc, 0, sizeof(r.desc));
    r.desc.dwSize = sizeof(DIEFFECT);
    r.desc.dwFlags = DIEFF_POLAR | DIEFF_OBJECTOFFSETS;
    r.desc.dwDuration = DWORD(block->duration);
    // Also in microseconds, so one sample every 2 milliseconds.
    r.desc.dwSamplePeriod = 2000;
    r.desc.dwGain = DWORD(block->gain) * 100;
    r.desc.dwTriggerButton = TriggerOffset(block->trigger);
    r.desc.dwTriggerRepeatInterval = DWORD(block->repeat);
    r.direction[0] = LONG(DWORD(block->direction) * 100);
    r.direction[1] = 0;
    switch (block->axes) {
        case INPUT_EFFECT_AXIS_X: r.desc.cAxes = 1, r.desc.rgdwAxes = gAxisX; break;
        case INPUT_EFFECT_AXIS_Y: r.desc.cAxes = 1, r.desc.rgdwAxes = gAxisY; break;
        default:
            if (block->axes != INPUT_EFFECT_AXIS_XY)
                SYS_printf("INPUT_effectcreate - Invalid axis %#x\n", unsigned(block->axes));
            r.desc.cAxes = 2, r.desc.rgdwAxes = gAxesXY;
            break;
    }
    r.desc.rglDirection = r.direction;
    // A new effect starts without an envelope; INPUT_effectmodify attaches one once it is given
    // values that differ from the zeroed copy below.
    r.desc.lpEnvelope = nullptr;
    // Copies the full 48 bytes whatever the kind; cbTypeSpecificParams later tells DirectInput how
    // many of them count.
    std::memcpy(r.params, block->params, sizeof(r.params));
    r.desc.lpvTypeSpecificParams = r.params;
    std::memset(&r.envelope, 0, sizeof(r.envelope));
    r.envelope.dwSize = sizeof(DIENVELOPE);
    r.playing = 0;
    r.kind = block->kind;
    r.effect = nullptr;
    // Marks the record as taken before the object exists. INPUT_effectunload below needs this to
    // accept the handle, and the failure paths undo it through Free.
    r.device = device;

    // A failed creation gives its record back.
    if (block->kind < 0 || block->kind >= kKinds) {
        SYS_printf("INPUT_effectcreate - bad effect type\n");
        Free(r);
        return -1;
    }
    r.desc.cbTypeSpecificParams = kKindSize[block->kind];
    // Replaces the caller's direction with 90 degrees for this kind.
    if (block->kind == INPUT_EFFECT_SPRING2) r.direction[0] = 9000;

    HRESULT hr = INPUTdata[device].handle->CreateEffect(*kKindGuid[block->kind], &r.desc, &r.effect, nullptr);
    // Only plain DI_OK yields a handle. DI_NOEFFECT is a success code in COM terms, but it ends in
    // Free like the errors do.
    switch (hr) {
        case DI_OK:
            PRINT_printf(PRINT_INPUT, "INPUT_effectcreate - effect created\n");
            // The new effect does not stay on the device. INPUT_effectload downloads it, and so
            // does Start when it is not there yet.
            INPUT_effectunload(handle);
            return handle;
        case DI_NOEFFECT:
            SYS_printf("INPUT_effectcreate - effect not created, device not acquired in exclusive mode.\n");
            break;
        case DIERR_INVALIDPARAM:
            SYS_printf("INPUT_effectcreate - effect not created, DIERR_INVALIDPARAM\n");
            break;
        case DIERR_DEVICENOTREG:
            SYS_printf("INPUT_effectcreate - effect not created, DIERR_DEVICENOTREG\n");
            break;
        case DIERR_DEVICEFULL:
            SYS_printf("INPUT_effectcreate - effect not created, DIERR_DEVICEFULL\n");
            break;
        default:
            SYS_printf("INPUT_effectcreate - error: %s\n", INPUT_errorstring(hr));
            break;
    }
    Free(r);
    return -1;
}

void INPUT_effectload(int effect) {
    EffectRecord* r = Effect(effect, "INPUT_effectload");
    if (!r) return;
    HRESULT hr = Download(*r);
    // DI_NOEFFECT has the value of S_FALSE, so the test for hr < 0 would not catch it.
    if (hr == DI_NOEFFECT)
        PRINT_printf(PRINT_INPUT, "INPUT_effectload - already loaded\n");
    else if (hr < 0)
        PRINT_printf(PRINT_INPUT, "INPUT_effectload - not loaded, %s\n", INPUT_errorstring(hr));
}

void INPUT_effectunload(int effect) {
    EffectRecord* r = Effect(effect, "INPUT_effectunload");
    if (!r) return;
    HRESULT hr = r->effect->Unload();
    if (hr < 0) PRINT_printf(PRINT_INPUT, "INPUT_effectunload - Error %s\n", INPUT_errorstring(hr));
}

void INPUT_effectplay(int effect) {
    EffectRecord* r = Effect(effect, "INPUT_effectplay");
    if (!r) return;
    // Plays one iteration with no flags set, so an effect that is already running starts again
    // from the beginning.
    HRESULT hr = Start(*r);
    if (hr == DI_OK || hr == DI_NOEFFECT) {
        r->playing = 1;
    } else if (hr < 0) {
        PRINT_printf(PRINT_INPUT, "INPUT_effectplay - Error %s\n", INPUT_errorstring(hr));
        r->playing = 0;
    }
}

void INPUT_effectstop(int effect) {
    EffectRecord* r = Effect(effect, "INPUT_effectstop");
    if (!r) return;
    HRESULT hr = r->effect->Stop();
    // Cleared even when Stop fails, so a later INPUT_MODIFY_PLAY will start the effect again.
    r->playing = 0;
    if (hr < 0) PRINT_printf(PRINT_INPUT, "INPUT_effectstop - Error stopping effect %s\n", INPUT_errorstring(hr));
}

int INPUT_effectisplaying(int effect) {
    if (effect < 0 || effect >= INPUT_MAX_EFFECTS) return 0;
    const EffectRecord& r = gEffects[effect];
    // A duration of -1 is stored as 0xFFFFFFFF, DirectInput's endless duration. An effect with a
    // finite duration always reports 0, even just after a start, because its end is not tracked.
    if (r.desc.dwDuration != 0xFFFFFFFFu) return 0;
    return r.playing;
}

// Null pointers leave their parameter alone. Each given value is compared with the stored
// description, and only the flagged parts go to DirectInput. Returns true when something was sent,
// whether or not DirectInput accepted it, and false for a bad handle or when nothing changed.
bool INPUT_effectmodify(int effect, int mode, const void* params, int32_t* duration, const int32_t* gain,
                        const int32_t* trigger, const int32_t* direction, const INPUTENVELOPE* envelope) {
    EffectRecord* r = Effect(effect, "INPUT_effectmodify");
    if (!r) return false;
    DWORD changed = 0;
    if (direction) {
        if (BadDirection(*direction))
            SYS_printf("INPUT_effectcreate - Invalid direction, %d, must be between 0 and 360 degrees\n", int(*direction));
        LONG value = LONG(DWORD(*direction) * 100);
        if (value != r->direction[0]) r->direction[0] = value, changed |= DIEP_DIRECTION;
    }
    if (duration) {
        // The cap is written back to the caller's variable: 2000000 comes back as 1500000, while
        // -1 passes through as endless. INPUT_effectcreate applies no such cap.
        if (*duration != -1 && *duration > int32_t(kMaxModifyDuration)) *duration = int32_t(kMaxModifyDuration);
        if (DWORD(*duration) != r->desc.dwDuration) r->desc.dwDuration = DWORD(*duration), changed |= DIEP_DURATION;
    }
    if (gain) {
        if (BadGain(*gain))
            SYS_printf("INPUT_effectcreate - Invalid gain, %d, must be between 0 and 100 percent\n", int(*gain));
        DWORD value = DWORD(*gain) * 100;
        if (value != r->desc.dwGain) r->desc.dwGain = value, changed |= DIEP_GAIN;
    }
    // Reads only as many bytes as the effect's kind uses, for example 16 for a sine, so params may
    // point at just that structure.
    if (params && std::memcmp(params, r->params, r->desc.cbTypeSpecificParams) != 0) {
        std::memcpy(r->params, params, r->desc.cbTypeSpecificParams);
        changed |= DIEP_TYPESPECIFICPARAMS;
    }
    if (trigger) {
        if (BadTrigger(*trigger))
            SYS_printf("INPUT_effectcreate - Invalid trigger button, %d, must be between %d and %d\n", int(*trigger), -1,
                       30);
        r->desc.dwTriggerButton = TriggerOffset(*trigger);
        // Not compared with the old value, so passing a trigger always causes an update and a
        // result of true.
        changed |= DIEP_TRIGGERBUTTON;
    }
    if (envelope) {
        DIENVELOPE e{sizeof(DIENVELOPE), DWORD(envelope->attacklevel), DWORD(envelope->attacktime),
                     DWORD(envelope->fadelevel), DWORD(envelope->fadetime)};
        // The structure is five DWORDs without padding, so comparing bytes compares values. An
        // all-zero envelope equals the one set at creation and leaves the effect without an
        // envelope.
        if (std::memcmp(&e, &r->envelope, sizeof(e)) != 0) {
            r->envelope = e;
            // The effect takes the envelope it was given, not none.
            r->desc.lpEnvelope = &r->envelope;
            changed |= DIEP_ENVELOPE;
        }
    }

    // INPUT_MODIFY_PLAYCHANGED does nothing here, which is what sets it apart from
    // INPUT_MODIFY_PLAY.
    if (!changed) {
        if (mode == INPUT_MODIFY_PLAY && !INPUT_effectisplaying(effect)) INPUT_effectplay(effect);
        if (mode == INPUT_MODIFY_STOP) INPUT_effectstop(effect);
        return false;
    }
    // The stored description already holds the new values, so a failure here does not roll them
    // back, and repeating the same values later counts as no change.
    HRESULT hr = r->effect->SetParameters(&r->desc, changed);
    if (hr < 0) {
        switch (hr) {
            case DIERR_INPUTLOST: SYS_printf("INPUT_effectmodify - DIERR_INPUTLOST"); break;
            case DIERR_INCOMPLETEEFFECT:
                SYS_printf("INPUT_effectmodify - DIERR_INCOMPLETEEFFECT effect(%d)\n", effect);
                break;
            case DIERR_EFFECTPLAYING:
                PRINT_printf(PRINT_INPUT, "INPUT_effectmodify - DIERR_EFFECTPLAYING effect(%d)\n", effect);
                break;
            case DIERR_NOTINITIALIZED:
                SYS_printf("INPUT_effectmodify - DIERR_NOTINITIALIZED effect(%d)\n", effect);
                break;
            case DIERR_INVALIDPARAM: SYS_printf("INPUT_effectmodify - DIERR_INVALIDPARAM effect(%d)\n", effect); break;
            default:
                PRINT_printf(PRINT_INPUT, "INPUT_effectmodify - Problem modifying parameters of effect(%d) : %s\n",
                             effect, INPUT_errorstring(hr));
                break;
        }
    }
    // Carried out even after a failed update. An endless effect that is already playing is not
    // restarted, but a finite one is started again on each such call.
    if (mode == INPUT_MODIFY_STOP)
        INPUT_effectstop(effect);
    else if ((mode == INPUT_MODIFY_PLAY || mode == INPUT_MODIFY_PLAYCHANGED) && !INPUT_effectisplaying(effect))
        INPUT_effectplay(effect);
    return true;
}
