// The "Input System": between the local players' drivers and the input hardware. On a cabinet
// it reads the cabinet input library, on a PC the devices and the keyboard through the player's
// bindings; either way each poll gives one DriverInput record per player.
#pragma once

#include <cstdint>

#include "source/utilities/input/controlbinding.h"
#include "source/utilities/system_init/gamesystem.h"

class CEventManager;
struct DriverInput;
struct InputEventData;

// Control ids of the binding table (27 per player).
enum {
    kBindRight = 0, kBindLeft = 1, kBindGas = 2, kBindGas2 = 3, kBindBrake = 4, kBindBrake2 = 5,
    kBindHandBrake = 6, kBindCycleCamera = 7, kBindShiftUp = 8, kBindShiftDown = 9, kBindReset = 10,
    kBindLookBehind = 11, kBindLookLeft = 12, kBindLookRight = 13, kBindHorn = 14, kBindMusic = 15,
    kBindCallBackUp = 16, kBindCallRoadBlock = 17, kBindCallCopter = 18, kBindGearReverse = 19,
    kBindsPerPlayer = 27,
};

// Rumble tuning of the tyres and the collision feedback (RumbleValues.ini).
struct RumbleValues {
    float rumbleStartSpeed = 7.5f;
    float speedFactor = 0.006f;
    float speedFactorSkid = 0.006f;
    int32_t tireBlown = 32767;
    int32_t tireSkids = 3250;
    int32_t carHitsCarHard = 65535;
    int32_t carHitsCarLight = 40000;
    int32_t carRampCollision = 50000;
    int32_t carLightCollision = 40000;
    int32_t bottomOutHeavy = 65535;
    int32_t bottomOutMedium = 50000;
    int32_t bottomOutLight = 40000;
};
extern RumbleValues gRumbleValues;

class CInputMediator : public GameSystem {
public:
    enum { kNumBindings = 54, kMaxDevices = 32, kOneShotMask = 0x1FE3838 };

    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    // The record of local player 0 or 1, on a record the driver has zeroed.
    void GetPlayerInput(int player, DriverInput* out) { PollPlayer(player, out); }
    void PollPlayer(int player, DriverInput* out);
    // The look-behind and camera buttons alone, for the network racer.
    void PollCameraButtons(int player, uint32_t* buttons);

    void LoadRumbleValues();
    void ResetBindings();
    void LoadBindingsFromProfile();
    void SetBinding(int id, ControlBinding binding);
    ControlBinding GetBinding(int id) const { return id >= 0 && id < kNumBindings ? m_bindings[id] : ControlBinding{}; }
    // The control's value 0..255; an axis sets the analog flag, keys, buttons and hats clear it.
    int ReadBinding(int id, uint8_t* analog) const;
    uint32_t GetLatchedButtons(int player) const { return player == 0 || player == 1 ? m_latched[player] : 0; }

    // True while the key is down; with edgeOnly only on the first query of a press.
    static bool IsKeyDown(int scanCode, bool edgeOnly);
    // The final release of the input devices, last thing before the program ends.
    static void Release();

    // The device slots the PC poll fills, by device index.
    static void ResetDeviceSlots();
    static void EnableDeviceSlot(int device, bool enabled);
    static bool IsDeviceSlotEnabled(int device);
    // False when the slot is not enabled.
    static bool SetDeviceState(int device, const uint8_t* state);
    static const uint8_t* GetDeviceState(int device);

    // The record as input events: steering, gas, brake, then the button codes 3..23.
    static void PostDriverInput(const DriverInput& input);
    // The record's 24 events in that order, as PostDriverInput posts them.
    static void GetDriverInputEvents(const DriverInput& input, InputEventData events[24]);
    // One event of type 4 to every object registered for it.
    static void PostInputEvent(CEventManager* events, int code, int value, int analog);

private:
    // The buttons of step 7 and the shift paddles of a poll.
    uint32_t PollButtons(int base, bool cabinet, bool mirror);
    uint32_t PollPaddles();
    // Ends a poll: the one-shot bits appear only on the poll they go down.
    uint32_t OneShot(int player, uint32_t bits);

    uint32_t m_latched[2] = {};
    ControlBinding m_bindings[kNumBindings];
};

// The Input System, null before the systems exist.
CInputMediator* inputSystem();
