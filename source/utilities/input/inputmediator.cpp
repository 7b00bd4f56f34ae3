/*
 * Turns cabinet controls or bound PC devices into one DriverInput per player, and that into car
 * input events. ResetBindings fills the binding table from the profile, PollPlayer reads steering,
 * pedals and buttons from the cabinet or through ReadBinding, and PostDriverInput sends one event
 * for each control code. Buttons pass through OneShot, whose latch per player is also used by
 * PollCameraButtons and emptied by LevelReset. The device slots are a separate table in which raw
 * device states are published for readers.
 */
#include "source/utilities/input/inputmediator.h"

#include <cstdlib>
#include <cstring>

#include "port/fs/path.h"
#include "source/game_objects/cameras/debugkeys.h"
#include "source/game_objects/track/surface.h"
#include "source/sim/event/ceventmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/controllers.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

RumbleValues gRumbleValues;

namespace {

// Per scan code: non-zero once a one-shot query has reported the key, until it goes up.
uint8_t gKeyLatches[256];

// The slot borrows the state pointer and never frees it, so the buffer must stay alive while the
// slot can be read. Disabling a slot hides the pointer but keeps it, so enabling it again brings
// the old state back unless ResetDeviceSlots ran in between.
struct DeviceSlot {
    uint8_t enabled = 0;
    const uint8_t* state = nullptr;
};
DeviceSlot gDeviceSlots[CInputMediator::kMaxDevices];

enum : uint32_t { kPaddleUp = QXM_BUTTON_SHIFTUP, kPaddleDown = QXM_BUTTON_SHIFTDOWN, kUntestedButtons = 0xF0710 };
enum : uint32_t { kAbortCombination = 0x10610, kImmersionCombination = 0x20110 };

enum { kTracksFolder = 2 };

// Without a net game, or with an inactive one, input is never blocked.
bool NetworkBlocksInput() {
    NetGame* net = netgame();
    return net && net->IsActive() && net->IsInputBlocked();
}

}  // namespace

// Returns null while there is no system manager, so callers have to check the result.
CInputMediator* inputSystem() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetInputSystem() : nullptr;
}

// ---- the system ----------------------------------------------------------------------------------

void CInputMediator::SystemInit() {
    LoadRumbleValues();
    minimc::discoverControllers(-1);
    ResetBindings();
}

void CInputMediator::SystemDeInit() { Controllers_Shutdown(); }

// The bindings are rebuilt for each level, so changes to the profile since the last one take
// effect here. LevelDeInit undoes the registration and has to be paired with this call.
void CInputMediator::LevelInit() {
    ResetBindings();
    carInputEventHandler()->RegisterForInput();
}

void CInputMediator::LevelDeInit() {
    printf_Link("CInputMediator(): LEVEL DEINIT!!!!!!\n");
    carInputEventHandler()->UnregisterForInput();
}

// With the latches empty, a button still held across the reset counts as a new press on the next
// poll.
void CInputMediator::LevelReset() {
    m_latched[0] = 0;
    m_latched[1] = 0;
}

void CInputMediator::LoadRumbleValues() {
    char name[PathSystem::kPathSize + 32];
    std::snprintf(name, sizeof(name), "%sRumbleValues.ini", GamePath(kTracksFolder));
    // The file is opened once just to see whether it exists. If it does not, both gRumbleValues
    // and the surface data keep what they had, and Surface_Init is not called.
    FILE* probe = Fs_fopen(name, "rb");
    if (!probe) return;
    std::fclose(probe);
    IniLoadFile ini(name);
    Surface_Init(&ini);
    RumbleValues& r = gRumbleValues;
    ini.GetFloat("TireRumbleOnSpeed", "fRumbleStartSpeed", &r.rumbleStartSpeed);
    ini.GetFloat("TireRumbleOnSpeed", "fSpeedFactor", &r.speedFactor);
    ini.GetFloat("TireRumbleOnSpeed", "fSpeedFactorSkid", &r.speedFactorSkid);
    ini.GetInt("TireRumbleOnSpeed", "nFeedback_TireBlown", &r.tireBlown);
    ini.GetInt("TireRumbleOnSpeed", "nFeedback_TireSkids", &r.tireSkids);
    ini.GetInt("Collision_Feedback", "nFeedback_CarHitsCar_Hard", &r.carHitsCarHard);
    ini.GetInt("Collision_Feedback", "nFeedback_CarHitsCar_Light", &r.carHitsCarLight);
    ini.GetInt("Collision_Feedback", "nFeedback_CarRampCollision", &r.carRampCollision);
    ini.GetInt("Collision_Feedback", "nFeedback_CarLightCollision", &r.carLightCollision);
    ini.GetInt("Collision_Feedback", "nFeedback_BottomOutHeavy", &r.bottomOutHeavy);
    ini.GetInt("Collision_Feedback", "nFeedback_BottomOutMedium", &r.bottomOutMedium);
    ini.GetInt("Collision_Feedback", "nFeedback_BottomOutLight", &r.bottomOutLight);
}

// The table is emptied first because LoadBindingsFromProfile returns early when there is no
// profile, and old bindings would then survive.
void CInputMediator::ResetBindings() {
    for (ControlBinding& b : m_bindings) b = ControlBinding{};
    for (int lamp = 0; lamp < QXM_LAMP_COUNT; ++lamp) Cabinet_SetLamp(lamp, 0);
    // Must follow the loop, which has just set this lamp to 0 with the others.
    Cabinet_SetLamp(0, 128);
    gUntestedButtonsMask = kUntestedButtons;
    // With the argument equal to 1 the two paddles are taken out of the untested mask, so they are
    // not left waiting for a first press. A value that is not a number reads as 0 and changes
    // nothing.
    if (ArgManager::IsSet(ARG_TRANS) && std::atoi(ArgManager::GetValue(ARG_TRANS)) == 1)
        gUntestedButtonsMask &= ~(kPaddleUp | kPaddleDown);
    LoadBindingsFromProfile();
}

// Both players are filled from the profile of player 0, each in its own block of kBindsPerPlayer
// entries, so player 1's first word lands at index kBindsPerPlayer.
void CInputMediator::LoadBindingsFromProfile() {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(0) : nullptr;
    if (!setup) return;
    const ControlBinding* words = setup->GetControllerSettings()->mBindings;
    for (int player = 0; player < 2; ++player) {
        const int base = player * kBindsPerPlayer;
        // The profile keeps the two steering words the other way round.
        SetBinding(base + 0, words[1]);
        SetBinding(base + 1, words[0]);
        for (int k = 2; k < kBindsPerPlayer; ++k) SetBinding(base + k, words[k]);
    }
}

void CInputMediator::SetBinding(int id, ControlBinding binding) {
    if (id >= 0 && id < kNumBindings) m_bindings[id] = binding;
}

// For an id out of range or an empty binding the result is 0 and *analog is not written, so
// callers must give it a starting value.
int CInputMediator::ReadBinding(int id, uint8_t* analog) const {
    if (id < 0 || id >= kNumBindings || m_bindings[id].GetKind() == ControlBinding::KIND_NONE) return 0;
    return PCDevice_ReadBinding(m_bindings[id], analog);
}

// ---- the poll --------------------------------------------------------------------------------------

void CInputMediator::PollPlayer(int p, DriverInput* out) {
    if (p != 0 && p != 1) return;
    // Only the buttons and their latch are cleared while the network blocks input. Steering, gas
    // and brake in *out keep the values the caller passed in.
    if (NetworkBlocksInput()) {
        m_latched[p] = 0;
        out->buttons = 0;
        return;
    }
    gCabinetFaultMask = 0;
    if (gCabinetInputActive) {
        // A failing cabinet hands the rest of the run to the PC bindings.
        if (QXMInputRawUpdate(&gCabinetInputState) != 0) gCabinetInputActive = 0;
        else if (Cabinet_GetFaultMask()) gCabinetFaultMask = 1;
    }
    const bool cabinet = gCabinetInputActive != 0;
    GameRules* rules = gameRules();
    const bool mirror = rules && rules->IsMirrorMode();
    const int b = kBindsPerPlayer * p;
    // F is carried from one axis to the next. On the cabinet it is set to 1 with the steering and
    // so marks gas and brake as analog too, unless a fallback binding is read and overwrites it.
    uint8_t F = 0, G = 0;
    uint32_t bits = 0;

    int steer;
    if (cabinet) {
        steer = Cabinet_GetSteer();
        F = 1;
        G = 1;
    } else {
        const int right = ReadBinding(b + kBindRight, &F);
        const int left = ReadBinding(b + kBindLeft, &G);
        // Left is positive. A full left reading of 255 gives 127 and a full right one gives -127,
        // so the value still fits int8_t when mirror mode flips its sign.
        steer = (left - right) / 2;
        // Steering counts as analog if both sides are, or if the only side being moved is. With an
        // analog right at 120 and a left key at 0 the bit is set; with a right key pressed and an
        // analog left at rest it is not.
        if ((F && G) || (right && !left && F) || (!right && left && G)) bits |= kInputSteerAnalog;
    }
    if (mirror) steer = -steer;
    out->steer = int8_t(steer);

    int gas;
    if (cabinet) {
        gas = Cabinet_GetGas();
        if (gas) {
            if (gGasAxisFaultState > 1) QXMInputRawClearAxisFault(QXM_AXIS_GAS);
            gGasAxisFaultState = 0;
        }
        // State 1 can reach the second test only if the pedal reads 0 now, as a non-zero reading
        // has just reset it. Once the clock is past 900 ticks that counts as an axis fault and the
        // state moves to 2, which the next non-zero reading clears together with the fault.
        if (QXMInputRawGetAxisFault(QXM_AXIS_GAS) > 3) {
            gGasAxisFaultState = 2;
        } else if (gGasAxisFaultState == 1 && SimClock::Get().GetTicks() > 900) {
            QXMInputRawIncAxisFault(QXM_AXIS_GAS);
            gGasAxisFaultState = 2;
        }
    } else {
        gas = ReadBinding(b + kBindGas, &F);
    }
    // The second gas binding is tried whenever the first source reads 0, on the cabinet as well,
    // so a PC device can stand in for a dead pedal.
    if (!gas) gas = ReadBinding(b + kBindGas2, &F);
    if (F) bits |= kInputGasAnalog;
    out->gas = uint8_t(gas);

    int brake;
    if (cabinet) {
        brake = Cabinet_GetBrake() & 0xFF;
        // A stuck brake is read as 0 so that it does not hold the car, and the fault goes away
        // only when the pedal itself returns to 0. The second binding below can still brake in the
        // meantime.
        if (QXMInputRawGetStuckAxis(QXM_AXIS_BRAKE)) {
            if (!brake) QXMInputRawClearAxisFault(QXM_AXIS_BRAKE);
            else brake = 0;
        }
        if (QXMInputRawGetUncalibratedAxis(QXM_AXIS_BRAKE)) brake = 0;
    } else {
        brake = ReadBinding(b + kBindBrake, &F);
    }
    if (!brake) brake = ReadBinding(b + kBindBrake2, &F);
    if (F) bits |= kInputBrakeAnalog;
    out->brake = uint8_t(brake);

    if (cabinet) {
        const uint32_t held = Cabinet_GetButtons();
        // Comparing with the whole mask requires every button of the combination to be held, not
        // just one. The abort is ignored in a network game, while the immersion reset below is
        // not.
        if ((held & kAbortCombination) == kAbortCombination && !InNetworkGame()) {
            gOperatorAbort = 1;
            if (Race* race = CurrentRace()) race->SetEndCountdown(0);
        }
        if ((held & kImmersionCombination) == kImmersionCombination) QXMInputRawResetImmersion();
    }
    bits |= PollButtons(b, cabinet, mirror);
    // OneShot replaces the player's latch, so it must run once per poll and only after all the
    // bits have been gathered.
    out->buttons = OneShot(p, bits);
}

uint32_t CInputMediator::PollButtons(int b, bool cabinet, bool mirror) {
    struct Row {
        uint32_t bit;
        uint32_t cabinetButton;  // 0: the binding on a cabinet too
        int binding;
    };
    static const Row kRows[] = {
        {kInputHandBrake, QXM_BUTTON_HANDBRAKE, kBindHandBrake},
        {kInputHorn, QXM_BUTTON_HORN, kBindHorn},
        {kInputMusic, QXM_BUTTON_MUSIC, kBindMusic},
        {kInputLookBehind, QXM_BUTTON_LOOKBEHIND, kBindLookBehind},
        {kInputLookLeft, 0, kBindLookLeft},
        {kInputLookRight, 0, kBindLookRight},
        {kInputCallBackUp, 0, kBindCallBackUp},
        {kInputCallRoadBlock, 0, kBindCallRoadBlock},
        {kInputCallCopter, 0, kBindCallCopter},
        {kInputCycleCamera, QXM_BUTTON_CAMERA, kBindCycleCamera},
        {kInputReset, QXM_BUTTON_RESET, kBindReset},
    };
    uint32_t bits = 0;
    uint8_t analog = 0;
    for (const Row& row : kRows) {
        int binding = row.binding;
        // Mirror mode swaps the two look sides, as it flips the steering. The swap is made on a
        // local copy because the table is static and shared by all calls.
        if (mirror && binding == kBindLookLeft) binding = kBindLookRight;
        else if (mirror && binding == kBindLookRight) binding = kBindLookLeft;
        const bool down = cabinet && row.cabinetButton ? Cabinet_ReadButton(row.cabinetButton)
                                                       : ReadBinding(b + binding, &analog) != 0;
        if (down) bits |= row.bit;
    }
    if (cabinet) {
        bits |= PollPaddles();
    } else {
        if (ReadBinding(b + kBindShiftUp, &analog)) bits |= kInputShiftUp;
        if (ReadBinding(b + kBindShiftDown, &analog)) bits |= kInputShiftDown;
    }
    // The eight gear bindings lie in a row from kBindGearReverse and their bits from
    // kInputGearFirstBit, so n = 2 reads the third binding and sets the third gear bit. They are
    // read on a cabinet too.
    for (int n = 0; n < 8; ++n)
        if (ReadBinding(b + kBindGearReverse + n, &analog)) bits |= 1u << (kInputGearFirstBit + n);
    return bits;
}

// The shift paddles, with the AI's stuck-shifter flag cleared once the paddles behave again.
uint32_t CInputMediator::PollPaddles() {
    uint32_t bits = 0;
    const uint32_t held = Cabinet_GetButtons();
    // Both stuck faults are read before anything is changed, since the up branch may clear its own
    // fault and the down branch still has to judge by the state at the start of the poll.
    const bool upStuck = QXMInputRawGetStuckButtonFault(kPaddleUp) != 0;
    const bool downStuck = QXMInputRawGetStuckButtonFault(kPaddleDown) != 0;
    if (held & kPaddleUp) {
        gUntestedButtonsMask &= ~kPaddleUp;
        // gShiftUpHeld still holds the previous poll's value here, so this is true only for a
        // fresh press. Setting it earlier would keep the flag from ever being cleared on this
        // path.
        if (gStuckShifterFlag && !gShiftUpHeld && !upStuck && !downStuck) {
            QXMInputRawClearButtonFault(kPaddleUp);
            gStuckShifterFlag = 0;
        }
        gShiftUpHeld = 1;
        bits |= kInputShiftUp;
    } else {
        gShiftUpHeld = 0;
        // Letting go of the only paddle that was stuck shows that the shifter works again. If the
        // other one is stuck as well, the flag stays.
        if (gStuckShifterFlag && upStuck && !downStuck) gStuckShifterFlag = 0;
        QXMInputRawClearStuckButtonFault(kPaddleUp);
    }
    if (held & kPaddleDown) {
        gUntestedButtonsMask &= ~kPaddleDown;
        if (gStuckShifterFlag && !gShiftDownHeld && !upStuck && !downStuck) gStuckShifterFlag = 0;
        // A down shift is reported only on the poll in which the paddle goes down, so this test
        // has to come before gShiftDownHeld is set. The up paddle above sets its bit on every poll
        // while it is held.
        if (!downStuck && !gShiftDownHeld) bits |= kInputShiftDown;
        gShiftDownHeld = 1;
    } else {
        gShiftDownHeld = 0;
        if (gStuckShifterFlag && !upStuck && downStuck) gStuckShifterFlag = 0;
        QXMInputRawClearStuckButtonFault(kPaddleDown);
    }
    return bits;
}

// A held button in kOneShotMask is reported once. If its bit is 4, the first poll returns 4 and
// latches it, the next returns 4 & ~4 = 0, and a poll without it empties the latch for a new
// press. Bits outside the mask are never latched and pass through on every poll.
uint32_t CInputMediator::OneShot(int player, uint32_t bits) {
    const uint32_t previous = m_latched[player];
    m_latched[player] = bits & kOneShotMask;
    return bits & ~previous;
}

// Works on the same latch as PollPlayer and replaces it with these two buttons at most. Another
// one-shot button held while switching between the two polls is therefore reported as a new press.
void CInputMediator::PollCameraButtons(int p, uint32_t* buttons) {
    if (p != 0 && p != 1) return;
    if (NetworkBlocksInput()) {
        m_latched[p] = 0;
        *buttons = 0;
        return;
    }
    uint8_t analog = 0;
    uint32_t bits = 0;
    if (ReadBinding(kBindsPerPlayer * p + kBindLookBehind, &analog)) bits |= kInputLookBehind;
    if (ReadBinding(kBindsPerPlayer * p + kBindCycleCamera, &analog)) bits |= kInputCycleCamera;
    *buttons = OneShot(p, bits);
}

// ---- keys and devices ------------------------------------------------------------------------------

bool CInputMediator::IsKeyDown(int k, bool edgeOnly) {
    // The latch is shared by all callers, so the first one-shot query takes the press and later
    // ones get false until the key goes up. The release is noticed only when some call finds the
    // key up, and a plain query does that too, though it never sets the latch.
    if (k < 0 || k > 255) return false;
    const bool down = DebugKeys::IsKeyDown(k);
    if (!down) gKeyLatches[k] = 0;
    if (!edgeOnly) return down;
    if (!down || gKeyLatches[k]) return false;
    gKeyLatches[k] = 255;
    return true;
}

// No device is opened yet, so there is nothing to release.
void CInputMediator::Release() {}

void CInputMediator::ResetDeviceSlots() {
    for (DeviceSlot& slot : gDeviceSlots) slot = DeviceSlot{};
}

void CInputMediator::EnableDeviceSlot(int device, bool enabled) {
    if (device >= 0 && device < kMaxDevices) gDeviceSlots[device].enabled = enabled ? 1 : 0;
}

bool CInputMediator::IsDeviceSlotEnabled(int device) {
    return device >= 0 && device < kMaxDevices && gDeviceSlots[device].enabled;
}

// Stores the pointer, not a copy of the bytes, and returns false without storing anything if the
// slot is disabled or out of range.
bool CInputMediator::SetDeviceState(int device, const uint8_t* state) {
    if (!IsDeviceSlotEnabled(device)) return false;
    gDeviceSlots[device].state = state;
    return true;
}

const uint8_t* CInputMediator::GetDeviceState(int device) {
    return IsDeviceSlotEnabled(device) ? gDeviceSlots[device].state : nullptr;
}

// ---- events ------------------------------------------------------------------------------------------

void CInputMediator::PostDriverInput(const DriverInput& input) {
    CEventManager* events = eventManager();
    InputEventData list[kNumControlCodes];
    GetDriverInputEvents(input, list);
    for (const InputEventData& data : list) PostInputEvent(events, int(data.code), data.value, data.analog);
}

void CInputMediator::GetDriverInputEvents(const DriverInput& input, InputEventData events[kNumControlCodes]) {
    // The bit of each button code, 3 to 15; codes 16 to 23 are the gear selections.
    static const uint32_t kBits[kControlGear0] = {
        0, 0, 0, kInputCycleCamera, kInputHandBrake, kInputReset, kInputShiftUp, kInputShiftDown,
        kInputLookBehind, kInputLookLeft, kInputLookRight, kInputHorn, kInputMusic, kInputCallBackUp,
        kInputCallRoadBlock, kInputCallCopter};
    events[0] = {uint32_t(kControlSteer), input.steer, uint8_t((input.buttons & kInputSteerAnalog) ? 1 : 0)};
    events[1] = {uint32_t(kControlGas), input.gas, uint8_t((input.buttons & kInputGasAnalog) ? 1 : 0)};
    events[2] = {uint32_t(kControlBrake), input.brake, uint8_t((input.buttons & kInputBrakeAnalog) ? 1 : 0)};
    // The loop starts after the three axes, whose places in kBits are 0 and only keep the index
    // equal to the code. Gears have no table entry: code kControlGear0 + 2 is tested against bit
    // kInputGearFirstBit + 2.
    for (int code = kControlCamera; code < kNumControlCodes; ++code) {
        const uint32_t bit = code >= kControlGear0 ? 1u << (kInputGearFirstBit + code - kControlGear0) : kBits[code];
        events[code] = {uint32_t(code), (input.buttons & bit) ? 1 : 0, 0};
    }
}

void CInputMediator::PostInputEvent(CEventManager* events, int code, int value, int analog) {
    // Without an event manager the input is dropped silently, which is why PostDriverInput can
    // pass its pointer on unchecked.
    if (!events) return;
    EventData event(EVENT_CARINPUT);
    const InputEventData data = {uint32_t(code), value, uint8_t(analog)};
    data.To(&event);
    events->SendMessage(event);
}
