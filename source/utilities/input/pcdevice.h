// The PC input devices: keyboard, mouse, joysticks and wheels; the readers that turn a control
// binding into a value 0..255; and the wheel's force feedback.
#pragma once

#include <cstdint>

#include "pc/tarn/inputforce.h"
#include "source/utilities/input/controlbinding.h"

// Refreshes the keyboard table and the state of every enabled device; once per simulation step
// while no cabinet is in use.
void PCDevice_Poll();

// Set while a text entry or a message box has the keyboard: every key reads as released.
extern bool PCDevice_TextEntryActive;

// The keyboard table byte of a scan code (non-zero while down); 0 while a network dialog or a
// text entry holds the keyboard. Keys pressed by scripts and tests count as well.
int PCDevice_IsKeyDown(int scanCode);
// Polls, then: any key down, or any mouse button pressed.
bool PCDevice_AnyInputDown();
// Presses or releases a key for scripts and tests.
void PCDevice_SetKeyState(int scanCode, bool down);

// The device number of a binding: bits 28-31 for axes, buttons and hats, 0 for keys, -1 for none.
int PCDevice_GetBindingDevice(ControlBinding binding);

// The readers by kind; an axis sets the analog flag, the others clear it.
int PCDevice_ReadNone(ControlBinding binding, uint8_t* analog);
int PCDevice_ReadAxis(ControlBinding binding, uint8_t* analog);
int PCDevice_ReadButton(ControlBinding binding, uint8_t* analog);
int PCDevice_ReadPov(ControlBinding binding, uint8_t* analog);
int PCDevice_ReadKey(ControlBinding binding, uint8_t* analog);
// Through the table of readers indexed by the kind byte; 0 for an unknown kind.
int PCDevice_ReadBinding(ControlBinding binding, uint8_t* analog);

// ---- force feedback -------------------------------------------------------------------------

// Tuning of the wheel's forces ([FFWHEEL] of CarAdjust.ini; "ffadjust" replaces the maximum).
extern float gFFGainAdjust;
extern float gFFMinGainAdjust;
extern float gFFSlipAdjust;
extern float gFFTireForceAdjust;

// One cabinet force record in the cabinet state block: spring, second spring value, rumble, bump.
struct CabinetForceRecord {
    uint8_t mOn;
    uint8_t mPad[3];
    int32_t mFirst;
    int32_t mSecond;
};
static_assert(sizeof(CabinetForceRecord) == 12);
enum { kCabinetForceSpring = 0, kCabinetForceSpring2 = 1, kCabinetForceRumble = 2, kCabinetForceBump = 3 };
CabinetForceRecord* PCDevice_CabinetForce(int record);

// Spring, rumble and bump of the first local player's wheel from the car's values: centring
// factor 0..1, surface type, speed in mph, bump strength 0..65535. The player and the last value
// are not used.
void PCDevice_ForceFeedback(int player, float factor, int surface, float speed, float bump, float unused);
// Test seam: sees every force-feedback call with its arguments; null removes it.
typedef void (*PCDeviceForceHook)(int player, float factor, int surface, float speed, float bump, float unused);
void PCDevice_SetForceFeedbackHook(PCDeviceForceHook hook);
// Neutral forces (full spring, no rumble or bump) when the game rules have force feedback on.
void PCDevice_ResetForceFeedback();
// The first enabled joystick that reports force feedback, or -1.
int PCDevice_FindForceDevice();
// Forgets the initialised effects and the tuning (tests and restarts).
void PCDevice_ForgetForceFeedback();

// ---- single platform effects ------------------------------------------------------------------

// The record an effect is sent from: the platform block plus its envelope.
struct FFEffectRecord {
    INPUTEFFECT mBlock;
    INPUTENVELOPE mEnvelope;
};

class ForceEffect {
public:
    ForceEffect();
    // Stops, then unloads.
    virtual ~ForceEffect();
    // Creates the effect on first use, then plays it.
    virtual void Play();
    virtual void Stop();
    virtual bool Create();
    virtual void Load();
    virtual void Unload();
    // Sends type data, duration, gain, trigger, direction and envelope.
    virtual bool Modify(int flags);
    void SetDuration(int32_t duration) { mRecord.mBlock.duration = duration; }
    void SetGain(int32_t gain) { mRecord.mBlock.gain = gain; }
    void SetDirection(int32_t direction) { mRecord.mBlock.direction = direction; }
    void SetEnvelope(const INPUTENVELOPE& envelope) { mRecord.mEnvelope = envelope; }
    void SetDevice(int device) { mDevice = device; }
    int GetHandle() const { return mHandle; }
    const FFEffectRecord& GetRecord() const { return mRecord; }

protected:
    FFEffectRecord mRecord;
    int mDevice = -1;
    int mHandle = -1;
};

class ForceConstant : public ForceEffect {
public:
    ForceConstant() { mRecord.mBlock.kind = INPUT_EFFECT_CONSTANT; }
};
class ForceSine : public ForceEffect {
public:
    ForceSine() { mRecord.mBlock.kind = INPUT_EFFECT_SINE; }
};
class ForceSpring : public ForceEffect {
public:
    ForceSpring() { mRecord.mBlock.kind = INPUT_EFFECT_SPRING2; }
};
class ForceDamper : public ForceEffect {
public:
    ForceDamper() { mRecord.mBlock.kind = INPUT_EFFECT_DAMPER; }
};
class ForceFriction : public ForceEffect {
public:
    ForceFriction() {
        mRecord.mBlock.kind = INPUT_EFFECT_FRICTION;
        SetDuration(0);
        SetGain(10000);
        SetDirection(0);
    }
};

// One effect of each kind.
struct ForceEffectGroup {
    ForceConstant mConstant;
    ForceSine mSine;
    ForceSpring mSpring;
    ForceDamper mDamper;
    ForceFriction mFriction;
};
