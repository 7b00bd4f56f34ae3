/*
 * Turns bindings into values from 0 to 255 and drives the force feedback of a PC wheel or the
 * cabinet. PCDevice_Poll takes the key table and refreshes the enabled device slots in
 * CInputMediator; PCDevice_ReadBinding then works from that snapshot, so a reading is as old as
 * the last poll. PCDevice_ForceFeedback sets itself up on first use and then updates spring,
 * rumble and bump, going to platform effects or to records in the cabinet state as
 * gCabinetInputActive decides. ForceEffect stands apart and manages one platform effect through
 * its handle.
 */
#include "source/utilities/input/pcdevice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Scan codes pressed by scripts and tests.
bool gScriptedKeys[256];
// The platform's immediate key table as the last poll left it.
const uint8_t* gKeyTable = nullptr;

// A joystick state: word 0 unused, words 1-8 the axes, words 9-12 the hats, then one byte per
// button.
enum { kAxisWord = 1, kPovWord = 9, kButtonByte = 52, kDefaultDeadZone = 13 };

// Copies the four bytes out because the state is a plain byte buffer with no promise of word
// alignment.
uint32_t StateWord(const uint8_t* state, int word) {
    uint32_t w;
    std::memcpy(&w, state + word * 4, 4);
    return w;
}

// Gives the state of the binding's device, or null when its slot has none; each reader tests for
// null and then reports released.
const uint8_t* BindingState(ControlBinding b) {
    const uint8_t* state = CInputMediator::GetDeviceState(PCDevice_GetBindingDevice(b));
    SSASSERT(state, "istate");
    return state;
}

// Before the systems start (and in tools) there is no network game and no profile.
bool NetworkHoldsKeyboard() {
    NetGame* net = systemManager() ? netgame() : nullptr;
    return net && net->IsActive() && net->IsInputBlocked();
}

// The entry is found by axis and both range ends, so the two halves of a stick can have different
// dead zones. Readers are not told which player is asking, so the profile of player 0 serves for
// all.
int DeadZoneOf(uint32_t axis, uint32_t lo, uint32_t hi) {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(0) : nullptr;
    if (!setup) return kDefaultDeadZone;
    const AxisDeadZoneTable::Entry* e = setup->GetDeadZoneTable()->Find(axis, lo, hi);
    return e ? int(e->mDeadZone) : kDefaultDeadZone;
}

// Indexed by the binding kind, so the order must follow the KIND values: none, axis, button, hat,
// key.
int (*const kReaders[])(ControlBinding, uint8_t*) = {PCDevice_ReadNone, PCDevice_ReadAxis, PCDevice_ReadButton,
                                                     PCDevice_ReadPov, PCDevice_ReadKey};

}  // namespace

int PCDevice_GetBindingDevice(ControlBinding b) {
    switch (b.GetKind()) {
        case ControlBinding::KIND_AXIS:
        case ControlBinding::KIND_BUTTON:
        // The top four bits hold the device, so a binding can name devices 0 to 15 even though
        // there are 32 slots.
        case ControlBinding::KIND_POV: return int(b.mWord >> 28);
        // Keys come from the key table and not from a device slot; 0 merely marks the binding as
        // having a device.
        case ControlBinding::KIND_KEY: return 0;
        default: return -1;
    }
}

int PCDevice_ReadNone(ControlBinding, uint8_t* analog) {
    *analog = 0;
    return 0;
}

int PCDevice_ReadAxis(ControlBinding b, uint8_t* analog) {
    *analog = 1;
    const uint8_t* state = BindingState(b);
    if (!state) return 0;
    // Below the device bits the word holds the axis in bits 24 to 27, the released end in bits 16
    // to 23 and the full end in bits 8 to 15.
    const uint32_t axis = (b.mWord >> 24) & 0xF;
    // Only eight axis words exist, so a larger axis number reads raw 0 instead of running into the
    // hats.
    const int r = axis < 8 ? int((StateWord(state, kAxisWord + int(axis)) >> 8) & 0xFF) : 0;
    const int lo = int((b.mWord >> 16) & 0xFF), hi = int((b.mWord >> 8) & 0xFF);
    const int dz = DeadZoneOf(axis, uint32_t(lo), uint32_t(hi));
    // The ends are settled before any scaling, so a control at its stop gives exactly 255 or 0
    // whatever the rounding or the dead zone. Equal ends never reach a division, since both
    // branches below need them to differ.
    if (r == hi) return 255;
    if (r == lo) return 0;
    // Stays 0 for a raw value outside the range. Ends may run either way: from 127 down to 0, raw
    // 64 gives 255 / 127 * 63, cut to 126.
    int v = 0;
    if (lo < hi && lo <= r && r <= hi)
        v = int(255.0 / (hi - lo) * (r - lo));
    else if (hi < lo && hi <= r && r <= lo)
        v = int(255.0 / (lo - hi) * (lo - r));
    // The dead zone applies to the scaled value. With 13 and a range of 128 to 255, raw 134 scales
    // to 12 and reads 0, while raw 135 scales to 14 and is kept as 14, not shifted down.
    if (v >= 1 && dz >= 1 && v <= dz) v = 0;
    return v;
}

int PCDevice_ReadButton(ControlBinding b, uint8_t* analog) {
    *analog = 0;
    const uint8_t* state = BindingState(b);
    if (!state) return 0;
    const uint32_t n = (b.mWord >> 8) & 0xFFFFF;
    if (n < 32) return state[kButtonByte + n] ? 255 : 0;
    // 32..35: the first hat up, right, down, left (the low bytes of 0, 9000, 18000, 27000).
    static const uint8_t kHatLow[4] = {0, 40, 80, 120};
    // Comparing the low byte is enough: a centred hat, all bits set, has 255 there, and the
    // diagonals have 148, 188, 228 and 12, so none of them matches a direction.
    if (n < 36) return (StateWord(state, kPovWord) & 0xFF) == kHatLow[n - 32] ? 255 : 0;
    return 0;
}

// An unplugged device reads released, like its axes and buttons: a pressed answer here would
// fire reset, shift or gear on every poll.
int PCDevice_ReadPov(ControlBinding b, uint8_t* analog) {
    *analog = 0;
    const uint8_t* state = BindingState(b);
    if (!state) return 0;
    const uint32_t hat = (b.mWord >> 24) & 0xF;
    // Hats fill words 9 to 12; a fifth would already lie in the button bytes.
    if (hat >= 4) return 0;
    // The whole word must equal the 16-bit angle. A diagonal therefore does not press its
    // neighbours, and a centred hat of 0xFFFFFFFF can match no binding.
    return StateWord(state, kPovWord + int(hat)) == ((b.mWord >> 8) & 0xFFFF) ? 255 : 0;
}

int PCDevice_ReadKey(ControlBinding b, uint8_t* analog) {
    *analog = 0;
    return PCDevice_IsKeyDown(int((b.mWord >> 8) & 0xFF)) > 0 ? 255 : 0;
}

int PCDevice_ReadBinding(ControlBinding binding, uint8_t* analog) {
    const uint32_t kind = binding.GetKind();
    // The bound keeps a kind without a reader from indexing past the table; such a binding reads
    // as released.
    if (kind < sizeof(kReaders) / sizeof(kReaders[0])) return kReaders[kind](binding, analog);
    *analog = 0;
    return 0;
}

void PCDevice_Poll() {
    CallTrace_Note("PCDevice_Poll");
    // Without the platform's input handle the key table pointer and the slots stay as they were.
    if (!INPUTdinputhandle) return;
    // Null when the keyboard is not up, which leaves scripted keys as the only source.
    gKeyTable = KEYinitialized && KEYdinputhandle ? reinterpret_cast<const uint8_t*>(KEY_getstate(INPUT_STATE_DATA)) : nullptr;
    // On the cabinet the keyboard is still refreshed above, but the device slots are not.
    if (gCabinetInputActive) return;
    const int count = int(INPUT_getstate(0, INPUT_STATE_NUMDEVICES));
    // The platform may report more devices than there are slots; those past 31 are left out.
    for (int d = 0; d < count && d < CInputMediator::kMaxDevices; ++d)
        if (CInputMediator::IsDeviceSlotEnabled(d))
            CInputMediator::SetDeviceState(d, reinterpret_cast<const uint8_t*>(INPUT_getstate(d, INPUT_STATE_DATA)));
}

// While set, PCDevice_IsKeyDown reports every key as up, scripted ones included, so typing does
// not drive the car. PCDevice_AnyInputDown does not look at it.
bool PCDevice_TextEntryActive = false;

int PCDevice_IsKeyDown(int scanCode) {
    if (scanCode < 0 || scanCode > 255) return 0;
    // The raw table byte is passed on, so callers should test for non-zero and not for 1.
    int value = gKeyTable ? gKeyTable[scanCode] : 0;
    // Adds the high bit, which DirectInput uses for a key that is down, and so works with or
    // without a key table.
    if (gScriptedKeys[scanCode]) value |= 0x80;
    // A key that is up reads 0 whoever holds the keyboard: the car checks ask every step.
    if (value == 0 || PCDevice_TextEntryActive || NetworkHoldsKeyboard()) return 0;
    return value;
}

// Keys count even without a mouse, so a keyboard-only machine can skip a movie too.
bool PCDevice_AnyInputDown() {
    // Polls for itself, so the answer is current even where no game loop is running. The tables
    // are then read directly, past the text entry and network blocks.
    PCDevice_Poll();
    for (int k = 0; k < 256; ++k)
        if ((gKeyTable && gKeyTable[k]) || gScriptedKeys[k]) return true;
    if (MOUSEinitialized)
        if (const auto* mouse = reinterpret_cast<const MOUSESTATE*>(MOUSE_getstate(INPUT_STATE_DATA)))
            for (uint8_t b : mouse->buttons)
                if (b) return true;
    return false;
}

void PCDevice_SetKeyState(int scanCode, bool down) {
    if (scanCode >= 0 && scanCode < 256) gScriptedKeys[scanCode] = down;
}

// ---- force feedback -------------------------------------------------------------------------

float gFFGainAdjust = 25.0f;
// The lower limit of Clamp, with gFFGainAdjust as the upper one; both may be replaced by
// LoadTuning.
float gFFMinGainAdjust = 5.0f;
float gFFSlipAdjust = 20.0f;
float gFFTireForceAdjust = 1.0f;

namespace {

enum { kCarsFolder = 8, kSurfaceTypes = 22 };

// The device the effects were created on; another number from the controller list makes
// PCDevice_ForceFeedback set up again.
int gForceDevice = -1;
bool gForceInitialised = false;
// Effect handles, -1 where creation failed; the matching part of PCDevice_ForceFeedback is then
// skipped on a PC.
int gSpring = -1, gRumble = -1, gBump = -1;
// Magnitude, offset, phase and period, the period in microseconds. It outlives the creation
// because each rumble update changes the period and sends the whole wave again.
DIPERIODIC gRumbleWave{10000, 0, 0, 10000000};

const float kSecondSpring = 0.75f, kRumblePerMph = 0.25f, kBumpScale = 0.4f, kCabinetBump = 1.4f;

void LoadTuning() {
    SystemManager* manager = systemManager();
    GameSystem* system = manager ? manager->GetSystem(1) : nullptr;
    // The cast is unchecked, so system 1 has to be the path system. Without a manager the file is
    // looked for by its bare name.
    const char* folder = system ? static_cast<PathSystem*>(system)->GetPath(kCarsFolder) : "";
    char path[260];
    // A result of 260 or more means the path was cut off, and a cut path must not be opened.
    const bool named = std::snprintf(path, sizeof(path), "%sCarAdjust.ini", folder) < int(sizeof(path));
    if (!named || !FCache_FileExists(path)) {
        DEBUGPRINTF("unable to load ini file '%s %s'\n", "CarAdjust.ini", path);
    } else {
        IniLoadFile ini(path);
        ini.GetFloat("FFWHEEL", "FFGainAdjust", &gFFGainAdjust);
        ini.GetFloat("FFWHEEL", "FFMinGainAdjust", &gFFMinGainAdjust);
        ini.GetFloat("FFWHEEL", "FFSlipAdjust", &gFFSlipAdjust);
        ini.GetFloat("FFWHEEL", "FFTireForceAdjust", &gFFTireForceAdjust);
    }
    // Comes after the file so that the command line wins. Text that is no number makes atof return
    // 0.
    if (ArgManager::IsSet(ARG_FFADJUST))
        if (const char* value = ArgManager::GetValue(ARG_FFADJUST)) gFFGainAdjust = float(std::atof(value));
}

INPUTEFFECT EffectBlock(int32_t kind, int32_t gain, int device) {
    INPUTEFFECT block{};
    block.kind = kind;
    // For DirectInput -1 is an endless duration, and as the trigger below it means that no button
    // starts the effect.
    block.duration = -1;
    block.gain = gain;
    block.axes = INPUT_EFFECT_AXIS_XY;
    block.trigger = -1;
    block.repeat = 0;
    const uint32_t type = uint32_t(INPUT_getstate(device, INPUT_STATE_ABOUT) ? INPUTdata[device].type : 0);
    // The second byte of the type is the subtype; a wheel gets direction 90, anything else 0.
    block.direction = ((type >> 8) & 0xFF) == DIDEVTYPEJOYSTICK_WHEEL ? 90 : 0;
    return block;
}

int CreateEffect(int device, const INPUTEFFECT& block, bool play) {
    const int effect = INPUT_effectcreate(device, &block);
    if (effect < 0) return -1;
    // The effect is loaded before it may be played; a failed creation has already returned -1, so
    // no bad handle gets this far.
    INPUT_effectload(effect);
    if (play) INPUT_effectplay(effect);
    return effect;
}

void CreateEffects(int device) {
    INPUTEFFECT rumble = EffectBlock(INPUT_EFFECT_SINE, 25, device);
    gRumbleWave = DIPERIODIC{10000, 0, 0, 10000000};
    std::memcpy(rumble.params, &gRumbleWave, sizeof(gRumbleWave));
    // Created but not started: the first update on rough ground starts it through the play flag.
    gRumble = CreateEffect(device, rumble, false);

    INPUTEFFECT spring = EffectBlock(INPUT_EFFECT_SPRING2, int32_t(gFFGainAdjust), device);
    // No offset, full coefficients and saturation on both sides, no dead band. It is copied twice,
    // back to back, because the block names two axes.
    const DICONDITION axis{0, 10000, 10000, 10000, 10000, 0};
    std::memcpy(spring.params, &axis, sizeof(axis));
    std::memcpy(spring.params + sizeof(axis), &axis, sizeof(axis));
    gSpring = CreateEffect(device, spring, true);
    if (gSpring < 0) DEBUGPRINTF("Error creating left wave force\n");

    // Starts playing at once but with gain 0, so nothing is felt until a bump raises the gain.
    INPUTEFFECT bump = EffectBlock(INPUT_EFFECT_SINE, 0, device);
    const DIPERIODIC wave{15000, 0, 0, 100000};
    std::memcpy(bump.params, &wave, sizeof(wave));
    gBump = CreateEffect(device, bump, true);
    if (gBump < 0) DEBUGPRINTF("Error creating bump wave force\n");
}

bool RoughSurface(int surface) {
    switch (surface) {
        case 2: case 3: case 4: case 5: case 7: case 10: case 11: case 12: case 13: case 15: case 16: case 19: case 21:
            return true;
        default: return false;
    }
}

// Limits a gain to the tuned range: by default 40 becomes 25 and 3 becomes 5. The minimum is
// applied last, so it wins if the two limits ever cross.
int Clamp(int value) {
    if (float(value) > gFFGainAdjust) value = int(gFFGainAdjust);
    if (float(value) < gFFMinGainAdjust) value = int(gFFMinGainAdjust);
    return value;
}

}  // namespace

CabinetForceRecord* PCDevice_CabinetForce(int record) {
    if (record < 0 || record > 3) return nullptr;
    static_assert(QXM_FORCE_OFFSET + 4 * sizeof(CabinetForceRecord) <= QXM_STATE_SIZE);
    // Points into the cabinet state itself, so a write to the record changes what the state holds;
    // the assertion above keeps all four records inside it.
    return reinterpret_cast<CabinetForceRecord*>(gCabinetInputState.bytes + QXM_FORCE_OFFSET) + record;
}

static void SetCabinetForce(int record, bool on, int32_t first, int32_t second) {
    CabinetForceRecord* r = PCDevice_CabinetForce(record);
    r->mOn = on ? 1 : 0;
    r->mFirst = first;
    r->mSecond = second;
}

static int Min100(int value) { return value < 100 ? value : 100; }

static PCDeviceForceHook gForceHook = nullptr;

void PCDevice_SetForceFeedbackHook(PCDeviceForceHook hook) { gForceHook = hook; }

void PCDevice_ForceFeedback(int player, float factor, int surface, float speed, float bump, float unused) {
    // Called before any early return, so the hook sees every request even with no force device.
    if (gForceHook) gForceHook(player, factor, surface, speed, bump, unused);
    const bool cabinet = gCabinetInputActive != 0;
    if (!cabinet) {
        Controllers::ControllerList* list = Controllers::ControllerList::Get();
        bool enabled = false;
        const int device = list->GetForceDevice(&enabled);
        if (device < 0 || !enabled) return;
        if (device != gForceDevice) gForceInitialised = false;
        if (!gForceInitialised) {
            // On failure the initialised flag stays false, so the next call tries again.
            if (!INPUT_forceinit(device)) {
                DEBUGPRINTF("INPUT_forceinit failed on device %d.\n", device);
                return;
            }
            // Has to precede CreateEffects, which takes the spring's gain from the tuning.
            LoadTuning();
            gForceInitialised = true;
            gForceDevice = device;
            gSpring = gRumble = gBump = -1;
            CreateEffects(device);
        }
    } else if (!gForceInitialised) {
        SetCabinetForce(kCabinetForceSpring, true, int32_t(gFFGainAdjust), 0);
        SetCabinetForce(kCabinetForceSpring2, true, Min100(int(gFFGainAdjust * 2)), 0);
        LoadTuning();
        gForceInitialised = true;
    }

    // Stays 0 when a PC has no spring, which also keeps the rumble below from starting, as that
    // needs more than 5.
    int g = 0;
    if (cabinet || gSpring >= 0) {
        g = int(factor * gFFGainAdjust);
        // With the defaults a factor of 1 gives 25, 0.5 gives 12, and 0.1 gives 2, raised to 5.
        g = Clamp(g);
        if (cabinet) {
            SetCabinetForce(kCabinetForceSpring, true, g, 0);
            // The second spring follows at three quarters: 25 gives 18.
            SetCabinetForce(kCabinetForceSpring2, true, Min100(int(double(g) * double(kSecondSpring))), 0);
        } else {
            const int32_t gain = g;
            INPUT_effectmodify(gSpring, INPUT_MODIFY_PLAY, nullptr, nullptr, &gain, nullptr, nullptr, nullptr);
        }
    }

    if (cabinet || gRumble >= 0) {
        const float s = std::fabs(speed);
        // A surface number outside 1 to 22 leaves the rumble as it was, neither updated nor
        // stopped.
        if (surface >= 1 && surface <= kSurfaceTypes) {
            // A speed above 5 also keeps the division for the period away from 0. A spring at the
            // default minimum of 5 gives no rumble.
            if (RoughSurface(surface) && s > 5.0f && g > 5) {
                int w = int(double(s) * double(kRumblePerMph));
                if (surface == 7 || surface == 10) w += 90;
                // At speed 60 the gain is 15. On surfaces 7 and 10 it becomes 105, which the
                // default limits cut to 25.
                w = Clamp(w);
                // The wave gets shorter with speed: at 60 the period is 166666 microseconds, at
                // 120 half of that.
                const int32_t period = int32_t(10000000.0f / s);
                if (cabinet) {
                    SetCabinetForce(kCabinetForceRumble, true, w, period);
                } else {
                    gRumbleWave.dwPeriod = DWORD(period);
                    const int32_t gain = w;
                    INPUT_effectmodify(gRumble, INPUT_MODIFY_PLAY, &gRumbleWave, nullptr, &gain, nullptr, nullptr,
                                       nullptr);
                }
            } else if (cabinet) {
                PCDevice_CabinetForce(kCabinetForceRumble)->mOn = 0;
            } else {
                INPUT_effectstop(gRumble);
            }
        }
    }

    if (cabinet || gBump >= 0) {
        if (bump > 0) {
            // Scales 0 to 65535 to a percentage before the factors apply. A full bump gives 100,
            // then 40 on a PC; on the cabinet the float 1.4 lies just under its decimal value, so
            // 40 becomes 55.
            int b = int(bump / 65535.0f * 100.0f);
            b = int(double(b) * double(kBumpScale));
            if (cabinet) b = int(double(b) * double(kCabinetBump));
            // Needed for bumps above 65535, whose percentage is not limited before this point.
            b = Min100(b);
            if (cabinet) {
                SetCabinetForce(kCabinetForceBump, true, b, 80000);
            } else {
                const int32_t gain = b;
                INPUT_effectmodify(gBump, INPUT_MODIFY_PLAY, nullptr, nullptr, &gain, nullptr, nullptr, nullptr);
            }
        } else if (cabinet) {
            PCDevice_CabinetForce(kCabinetForceBump)->mOn = 0;
        } else {
            INPUT_effectstop(gBump);
        }
    }
}

void PCDevice_ResetForceFeedback() {
    CallTrace_Note("PCDevice_ResetForceFeedback");
    GameRules* rules = gameRules();
    // Surface 1 is not rough and the bump is 0, so this one call sets the spring to its full gain
    // and stops rumble and bump. Nothing happens when player 1 has vibration switched off.
    if (rules && rules->GetData(kOptionsP1Vib)) PCDevice_ForceFeedback(0, 1.0f, 1, 0.0f, 0.0f, 0.0f);
}

int PCDevice_FindForceDevice() {
    const int count = int(INPUT_getstate(0, INPUT_STATE_NUMDEVICES));
    for (int d = 0; d < count && d < CInputMediator::kMaxDevices; ++d) {
        // The low byte of the type is the device class. Only an enabled joystick slot can qualify,
        // and the lowest index with force feedback is taken.
        if (!CInputMediator::IsDeviceSlotEnabled(d) || (INPUTdata[d].type & 0xFF) != DIDEVTYPE_JOYSTICK) continue;
        const auto* info = reinterpret_cast<const INPUTINFO*>(INPUT_getstate(d, INPUT_STATE_ABOUT));
        if (info && (info->flags & INPUT_INFO_FORCEFEEDBACK)) {
            DEBUGPRINTF("force feedback is supported by device %d\n", d);
            return d;
        }
    }
    return -1;
}

// Puts the state back to its starting values, so the next PCDevice_ForceFeedback reads the tuning
// and sets up again. The four numbers repeat the initialisers further up and must change with
// them.
void PCDevice_ForgetForceFeedback() {
    gForceDevice = -1;
    gForceInitialised = false;
    gSpring = gRumble = gBump = -1;
    gFFGainAdjust = 25.0f;
    gFFMinGainAdjust = 5.0f;
    gFFSlipAdjust = 20.0f;
    gFFTireForceAdjust = 1.0f;
}

// ---- single platform effects ------------------------------------------------------------------

ForceEffect::ForceEffect() {
    // Clears the whole record byte by byte, so it has to stay plain data; the non-zero defaults
    // follow.
    std::memset(&mRecord, 0, sizeof(mRecord));
    mRecord.mBlock.gain = 10000;
    mRecord.mBlock.axes = INPUT_EFFECT_AXIS_XY;
    mRecord.mBlock.trigger = -1;
}

ForceEffect::~ForceEffect() {
    // The effect is stopped before it is unloaded; both calls do nothing without a handle.
    Stop();
    Unload();
}

void ForceEffect::Play() {
    // The effect is created on the first Play. If that fails the handle stays negative, so a later
    // Play tries again.
    if (mHandle < 0 && !Create()) return;
    INPUT_effectplay(mHandle);
}

void ForceEffect::Stop() {
    if (mHandle >= 0) INPUT_effectstop(mHandle);
}

bool ForceEffect::Create() {
    if (mDevice < 0) return false;
    mHandle = INPUT_effectcreate(mDevice, &mRecord.mBlock);
    return mHandle >= 0;
}

void ForceEffect::Load() {
    if (mHandle >= 0) INPUT_effectload(mHandle);
}

void ForceEffect::Unload() {
    if (mHandle >= 0) INPUT_effectunload(mHandle);
}

bool ForceEffect::Modify(int flags) {
    if (mHandle < 0) return false;
    // Sends all values from the object's own record, so a caller changes the record first and then
    // passes the flags for the fields concerned.
    return INPUT_effectmodify(mHandle, flags, mRecord.mBlock.params, &mRecord.mBlock.duration, &mRecord.mBlock.gain,
                              &mRecord.mBlock.trigger, &mRecord.mBlock.direction, &mRecord.mEnvelope);
}
