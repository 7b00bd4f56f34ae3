// The driver's controls of a car and their way to it: the 8-byte record a driver fills each odd
// step, the 24 input events it becomes, and the one handler that applies them to the car.
#pragma once

#include <cstdint>

#include "source/sim/event/ceventmanager.h"

class Car_tObj;
class SSCameraDirector;
namespace AI {
class CarBase;
}

struct DriverInput {
    uint32_t buttons = 0;
    int8_t steer = 0;  // -127..127
    uint8_t gas = 0;
    uint8_t brake = 0;
    uint8_t pad = 0;
};
static_assert(sizeof(DriverInput) == 8);

// Bits of the button word.
enum : uint32_t {
    kInputReplayDirection = 0x1,
    kInputHandBrake = 0x2,
    kInputCycleCamera = 0x4,
    kInputShiftUp = 0x8,
    kInputShiftDown = 0x10,
    kInputReset = 0x20,
    kInputLookBehind = 0x40,
    kInputLookLeft = 0x80,
    kInputLookRight = 0x100,
    kInputHorn = 0x200,
    kInputMusic = 0x400,
    kInputCallBackUp = 0x800,
    kInputCallRoadBlock = 0x1000,
    kInputCallCopter = 0x2000,
    kInputGasAnalog = 0x4000,
    kInputBrakeAnalog = 0x8000,
    kInputSteerAnalog = 0x10000,
    kInputGearFirstBit = 17,  // bit 17 + n selects gear n
};

// Control codes of the input events.
enum {
    kControlGas = 0,
    kControlBrake = 1,
    kControlSteer = 2,
    kControlCamera = 3,
    kControlHandBrake = 4,
    kControlReset = 5,
    kControlShiftUp = 6,
    kControlShiftDown = 7,
    kControlLookBehind = 8,
    kControlLookLeft = 9,
    kControlLookRight = 10,
    kControlHorn = 11,
    kControlMusic = 12,
    kControlCallBackUp = 13,
    kControlCallRoadBlock = 14,
    kControlCallCopter = 15,
    kControlGear0 = 16,
    kNumControlCodes = 24,
};

// The payload of an input event (type 4).
struct InputEventData {
    uint32_t code;
    int32_t value;
    uint8_t analog;

    static InputEventData From(const EventData& event);
    void To(EventData* event) const;
};

class CarInputEventHandler : public CEventObject {
public:
    // The program may end inside a level; the registration ends with it.
    ~CarInputEventHandler() override { CEventObject::Reset(); }
    void RegisterForInput();
    void UnregisterForInput();
    void SetCar(Car_tObj* car);
    // Posts the record's 24 events and applies them to the driver's car.
    void ApplyInput(AI::CarBase* driver, const DriverInput& input);
    void HandleMessage(EventMessage* message) override;

    // Music presses: a short one skips the track, a long one (above this count) the volume.
    enum { kMusicLongPress = 10, kMusicCounterTicks = 30 };

    uint8_t m_cameraLatch = 0;
    int32_t m_musicState = 0;
    int32_t m_musicHoldCount = 0;
    Car_tObj* m_car = nullptr;
    uint8_t m_automatic = 1;
    int32_t m_hornLatch = 0;

private:
    // Every input message first sets the sound volumes while the music plays at full volume.
    void CheckMusicVolume();
    // One event to the car being driven; codes past the last are ignored.
    void Apply(const InputEventData& data);
    SSCameraDirector* DirectorOf(Car_tObj* car, bool* local) const;
    void Reset(int value);
    void Horn(int value);
    void Music(int value);
};

// The one handler of the program.
CarInputEventHandler* carInputEventHandler();
