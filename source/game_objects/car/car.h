// The physics car: one per car of the race, owned by the car manager. It carries what the vehicle
// simulation integrates; the AI entity bound to it drives it, and its presentation is a separate
// Vehicle it only points to.
#pragma once

#include <cstdint>

#include "source/game_objects/cameras/smoothfloat4.h"
#include "source/game_objects/car/carnetstatequeue.h"
#include "source/game_objects/car/carspecs.h"
#include "source/game_objects/car/carstats.h"
#include "source/game_objects/car/carwheel.h"
#include "source/sim/physics/psimdamage.h"
#include "source/game_objects/common/worldobj.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/carcontrol.h"

struct Newton;
class Vehicle;
class VehicleDamage;
namespace AI {
class Entity;
struct BustMeter;
}  // namespace AI

enum { kCarIndex_Max = 24 };

// The engine's state, written by the engine step and its reset.
struct PSimEngineState {
    float flywheelAngVel;  // rad/s
    uint32_t flags;        // 0x1 reset, 0x4 throttle fell, 0x20 drive wheels held
    float curveTorque;
    float engineRotInvInertia;
    int32_t idleRPM;
    float rpmRatio;   // rpm / rpmLimit
    int32_t rpmLimit;  // red line, at most 12000
    float engineTorque;
    int32_t spare[8];
};
static_assert(sizeof(PSimEngineState) == 16 * 4);

// Gears: 0 reverse, 1 neutral, 2 first gear and up.
struct PSimTransmissionState {
    float clutch;  // 1 fully engaged
    float clutchEngagement;
    float clutchTorque;
    float clutchSpeed;
    float driveTorque;
    float shaftSpeed;  // rad/s
    int32_t gear;
    int32_t shiftTimer;  // steps left in a gear change; drive is cut meanwhile
    int32_t spare;
};
static_assert(sizeof(PSimTransmissionState) == 9 * 4);

// The sprung body's state; the suspension step keeps it. Angles in turns.
struct PSimSprungState {
    float pitch;
    float roll;
    float heave;            // underside over the road plane, 0..travel
    float orientation[9];   // car frame to world: Rx(pitch) Rz(roll) body
    float orientationT[9];  // world to car frame
    float diveFactor;       // 1 less the anti-dive or anti-squat share
    float groundPitch;      // against the road under the body, with the pitch offset
    float groundRoll;
    float pitchRate;
    float rollRate;
    float heaveRate;
    int32_t wheelsOnGround;  // counted by the car step
};

// Air drag, downforce and lift of the last step.
struct PSimAeroState {
    float bodySlipAngle;
    float dragForce;  // along the car's forward axis, negative while moving forward
    float dragMoment;
    float frontDownforce;  // per front wheel
    float rearDownforce;   // per rear wheel
    float totalDownforce;
};

// The physical quantities the set-up derives from the handling record.
struct CarDerivedParams {
    float frontAxleOffset;
    float rearAxleOffset;
    float frontAxleDistance;
    float rearAxleDistance;
    float frontalArea;
    float maxSteerAngle;
    float inertia[3];
    float invInertia[3];
    float torqueFactors[8];
    float rpmFactors[8];
    float inertiaTerms[8];
    float finalInertiaTerm;
    float brakeBalance;
    float simValue;
    float topSpeed;
    float suspensionAngles[3];
    float speedFactors[8];
    float invGearTopSpeeds[8];
    float rollStiffness[2];
    float wheelRadii[2];
};

struct CarBodyFrame {
    int32_t words[3];
    float matrices[2][9];
    int32_t words2[7];
    void Reset();
};

struct CarParamRecord {
    CarParamRecord();

    PSimEngineState engine;
    PSimTransmissionState transmission;
    CarDerivedParams derived;
    CarBodyFrame bodyFrame;
    int32_t simWork[6];
    CCarSpecs specs;
    int32_t tail[3];
};

// Presentation animation and effect values, cleared at each start placement.
struct CarBodyAnim {
    void Reset();

    float rearWheelSpin;
    float frontWheelSpin;
    SmoothFloat4 pitch, pitchRate, roll, rollRate;
    uint8_t axleSliding[2];  // front, rear: the axle's sliding sound runs
    uint8_t spareFlag;
    int32_t skidKind[4];
    float slip[4];
    uint8_t effect[4];
    float lastSkidPoint[4][3];
    // The simulation tick each animation last advanced at: pitch, roll, wheel spin.
    int32_t animTicks[3];
};

// Wheel-contact materials (the surface table's material ids) that throw sparks, and those whose
// rolling makes a noise of its own.
bool Material_MakesSparks(int material);
bool Material_MakesRollNoise(int material);

class Car_tObj final : public WorldObj {
public:
    // Role bits.
    enum : uint32_t { kRoleSetUp = 1, kRoleAISlot = 2, kRoleHumanSlot = 4, kRoleRemote = 8 };

    Car_tObj();
    Car_tObj(const Car_tObj&) = delete;
    Car_tObj& operator=(const Car_tObj&) = delete;

    void GetPosition(float* out) const override;

    // The handling role 0..4 picks the handling file.
    void Init(const char* carName, int role, uint8_t automatic);
    void SetupDriverRole();
    void InitWheels();
    void SetupPhysics();
    void ResetToStart();

    bool IsHuman() const;
    bool IsAI() const { return !IsHuman(); }
    bool IsCop() const;
    bool IsTraffic() const;
    bool IsNetRacer() const;
    bool IsAutomatic() const { return m_params.specs.getTransmission().automatic != 0; }
    void SetAutomatic(bool on) { m_params.specs.getTransmission().automatic = on ? 1 : 0; }
    // Resets: whether one may happen now; a requested one, rolling at the speed (m/s), false when
    // refused; the rolling start in a matching gear; the drop on the path near the car.
    bool CanReset();
    bool ManualReset(float speed);
    void DoRollingReset(float speed);
    void DropOnPath();
    // Gear and engine speed for the current forward speed.
    void MatchGearToSpeed();
    void ClearMotion();
    // After the car's step: its statistics record, the highest speed, the distance to the nearest
    // human car and the automatic reset watch.
    void UpdateStats();
    // The player's car's watch for being stuck, inside UpdateStats; R is the race tick.
    void WatchStuck(int32_t R);
    AI::BustMeter* GetBustMeter() const;
    // Engine speed in rpm (rounded), the red line in rpm, and the engine speed as a fraction
    // of the red line.
    int GetRPM() const { return int(m_params.engine.flywheelAngVel * 0.15915494f * 60.0f + 0.5f); }
    int GetRedLineRPM() const { return m_params.engine.rpmLimit; }
    float GetSpeedFraction() const { return m_params.engine.rpmRatio; }
    // The road speed (m/s) of a gear at the red line; 0 for a gear the car does not have.
    float GetGearTopSpeed(int gear) const {
        if (gear < 0 || gear >= 8 || m_params.derived.invGearTopSpeeds[gear] == 0.0f) return 0.0f;
        return 1.0f / m_params.derived.invGearTopSpeeds[gear];
    }
    // True when the body lies inside its four wheel contacts and the wheels touch.
    bool CheckWheelContact() const;

    Vehicle* GetVehicle() const { return m_vehicle; }
    void SetVehicle(Vehicle* vehicle) { m_vehicle = vehicle; }
    AI::Entity* GetAIVehicle() const { return m_aiEntity; }
    void SetAIEntity(AI::Entity* entity) { m_aiEntity = entity; }

    // The upright watch, resets and effects of each collision pass.
    void WatchUpright();
    // Counts a reset and drops the car unless it stands upright and still on the world.
    void ResetIfNeeded();
    void ClearSkids();

    // ---- effects: what the car shows, sounds and makes felt each collision pass ----
    void UpdateEffects();
    void UpdateImpactEffects();
    void UpdateWheelEffects();
    void UpdateDamageSmoke();
    void UpdateForceFeedback();
    // The suspension hit its stop; strength is the downward speed (m/s).
    void BottomOut(float strength);
    // The front (true) or rear axle's rolling, sliding and rim sounds.
    void PostAxleSounds(bool front);
    // Dropped when the pass already holds 8 events; strength is clamped to 0..10.
    void PostSoundEvent(int kind, int subKind, int value, float strength, int extra);
    void RecordImpulse(int32_t a, int32_t b);
    void UpdateSkid(int tire);
    void LaySkid(int tire, int kind, float intensity);
    // Closes the wheel's skid mark and forgets it.
    void EndSkid(int tire);
    float GetSkidWidth(int tire) const;
    // How hard the tyre slides, 0..1; 0 off the ground.
    float GetWheelSlip(int tire) const;
    // The ground normal, contact point (on the ground) and body velocity at a wheel.
    void GetWheelContact(int tire, float* direction, float* position, float* vector) const;
    // Presentation, once a frame.
    void AnimateBodyPitch(float limit);
    void AnimateBodyRoll(float limit);
    void AnimateWheelSpin(float limit);
    static float ClampWheelSpinStep(float step);
    // A remote car's gear and engine speed from its road speed; until the network cars drive,
    // the request is only noted.
    void EstimateNetGear() { CallTrace_Note("Car_tObj::EstimateNetGear", m_carIndex); }
    float getSteerOutput() const { return m_steerOutput; }
    void setSteerOutput(float s) { m_steerOutput = s; }
    // The AI driver's step: the simulation step time (at most 1/15 s) scaled by the catch-up.
    float GetScaledFrameTime(float stepTime = 1.0f / 60.0f);

    void FindPathSlice();
    void UpdatePathSlice();
    void CreateBody();
    void ReleaseBody();

    // The set-up steps of the physical parameters: the body at every start placement, then once
    // per car the derived values, wheels, shift points and drive train. False when the handling's
    // wheelbase does not fit the car.
    void SetupBodyShape();
    void SetupBodyGeometry();
    bool DeriveParams();
    void SetupWheels();
    void SetupShiftPoints();
    void SetupDriveTrain();
    void SetupInertia();
    void SetupFrontalArea();
    void SetupGearFactors();
    void SetupBrakeBalance();
    void EstimateTopSpeed();
    // Turns (revolutions) of the steering lock for a wheelbase and turning radius.
    float GetMaxSteerAngle(float wheelBase, float turnRadius) const;
    enum { kSpeedTableSize = 135 };  // whole m/s 0..134
    // Drive force (N) at each whole speed in gear g; 0 outside the engine's rpm range.
    void BuildThrustTable(int gear, float* table) const;
    // Rolling resistance and air drag (N) at each whole speed.
    void BuildDragTable(float* table, float mass, float dragCoefficient, float frontalArea) const;
    // The road speed (m/s) to shift up from gear g; -1 for neutral, reverse and the top gear.
    float GetShiftUpSpeed(int gear) const;

    CCarSpecs& GetSpecs() { return m_params.specs; }
    const CCarSpecs& GetSpecs() const { return m_params.specs; }
    CarParamRecord& GetParams() { return m_params; }
    CarControl& GetControl() { return m_control; }
    CCarWheel& GetWheel(int i) { return m_wheels[i & 3]; }
    const CCarWheel& GetWheel(int i) const { return m_wheels[i & 3]; }
    CCarStats* GetStats() { return &m_stats; }
    CarNetStateQueue& GetNetQueue() { return m_netQueue; }
    PsimDamage& GetDamage() { return m_damage; }
    // The damage state's disabled flag: a car too wrecked to drive; speed traps and chases
    // count it as caught.
    bool IsDamageDisabled() const { return m_damageDisabled != 0; }
    int32_t GetDamageDisabledTick() const { return m_damageDisabledTick; }
    void SetDamageDisabled(bool on, int32_t tick) {
        m_damageDisabled = on ? 1 : 0;
        m_damageDisabledTick = on ? tick : 0;
    }
    Newton* GetBody() const { return m_body; }
    int GetCarIndex() const { return m_carIndex; }
    void SetCarIndex(int index) { m_carIndex = index; }
    int GetHumanIndex() const { return m_humanIndex; }
    uint32_t GetRoleFlags() const { return m_roleFlags; }
    const char* GetModelName() const { return m_modelName; }
    int GetPathSlice() const { return m_pathSlice; }
    // The smoothed bounce of the hood and trunk lids (turns): the springs that AnimateBodyPitch and
    // AnimateBodyRoll swing for a damaged car's vehicle.
    float GetHoodBounce() const { return m_anim.pitch.GetValue(); }
    float GetTrunkBounce() const { return m_anim.roll.GetValue(); }

    // Members, in their order.
    CarParamRecord m_params;
    CarControl m_control;
    CarBodyAnim m_anim;
    Newton* m_body = nullptr;
    int32_t m_carIndex = 0;
    float m_highestSpeed = 0.0f;
    int32_t m_humanIndex = 0;
    int32_t m_humanIndexCopies[2] = {};
    uint32_t m_roleFlags = 0;
    int32_t m_simWork = 0;
    int32_t m_resetCountdown = 0;
    int32_t m_resetGraceTicks = 0;
    // Set to 100000 when the motion is cleared after a reset; above 400 an AI car gets the
    // milder spin rules of the collision.
    float m_motionValues[3] = {};
    uint8_t m_spareByte = 0;
    float m_nearestHumanDistance = 0.0f;  // metres; 80000 when no human car is nearer
    int32_t m_spareWords[2] = {};
    CCarStats m_stats;
    CCarWheel m_wheels[4];
    float m_catchUpFactor = 1.0f;
    float m_simRate = 15.0f;
    float m_simStep = 1.0f / 15.0f;
    float m_lastCycleCount = 0.0f;
    float m_lastFrameTime = 0.0f;
    float m_catchUpDistMin = 0.0f;
    float m_catchUpDistMax = 1.0f;
    float m_timeScale = 0.0f;
    int32_t m_lastStepTick = 0;  // the simulation tick of the car's last step, 0 before the first
    float m_speed = 0.0f;
    float m_bumpStrength = 0.0f;
    int32_t m_bumpWord = 0;
    float m_vectors[6][3] = {};
    int32_t m_numSoundEvents = 0;
    int32_t m_soundEvents[8][5] = {};
    Vehicle* m_vehicle = nullptr;
    CarNetStateQueue m_netQueue;
    PsimDamage m_damage;
    int32_t m_pathSlice = 0;
    AI::Entity* m_aiEntity = nullptr;
    int32_t m_simWork24 = 0;
    int32_t m_impulseMax[2] = {};

    // What the handling reader fills beside the handling record.
    int32_t m_handlingWord = 0;
    char m_modelName[32] = {};
    float m_cameraArmLength = 0.0f;
    float m_cameraArmHeight = 0.0f;
    float m_damageScale = 0.0f;
    int32_t m_damageLimit = 0;
    // Set when a reset was asked for while the pursuit forbids it.
    uint8_t m_resetPending = 0;

    // Car-frame kinematics of the last step (x lateral, y up, z forward); angular values in turns.
    float m_linearVelCh[3] = {};
    float m_linearAccCh[3] = {};
    float m_angularVelCh[3] = {};
    float m_angularAccCh[3] = {};
    // The car-frame accelerations turned into the world; the linear one is also the previous
    // step's acceleration at the start of the next grounded step.
    float m_linearAccWorld[3] = {};
    float m_angularAccWorld[3] = {};
    float m_signedSpeed = 0.0f;  // negative while rolling backwards
    // The velocity corrections (x, y, z) of the network positioner's last dead-reckoning step.
    float m_netCorrection[3] = {};
    float m_yawTurnRadius = 0.0f;
    float m_pitchTurnRadius = 0.0f;
    float m_steerOutput = 0.0f;  // the steering every wheel gets, -1..1
    // 0x1000: an upshift into gear 3 or higher was engaged.
    uint32_t m_eventFlags = 0;
    // The sounds the vehicle code asks for this frame; the car manager clears them every frame.
    struct SoundRequest {
        int32_t slot;       // sound slot
        int32_t soundClass;
        int32_t code;       // surface code; 0x104 the tick
        int32_t magnitude;  // 16.16, 10.0 full
    };
    enum { kMaxSoundRequests = 8 };
    int32_t m_numSoundRequests = 0;
    SoundRequest m_soundRequests[kMaxSoundRequests] = {};
    int32_t m_environmentCode = 0;  // where the body is: 4 and 6 have surface tones, 4 reverb
    int32_t m_tickGate = 0;         // the tick sound is heard while 0
    float m_soundRPM = 0.0f;  // the engine sound's smoothed rpm, 0..127
    VehicleDamage* m_vehicleDamage = nullptr;
    uint8_t m_damageDisabled = 0;
    int32_t m_damageDisabledTick = 0;
    PSimSprungState m_sprung = {};
    PSimAeroState m_aero = {};
};

// The speed where the straight pieces of tables a and b between v - 1 and v meet.
float Math_SegmentCrossing(int v, const float* a, const float* b);

// The car object of local human player 0 or 1: the race's car set up with that human index,
// null when there is none.
Car_tObj* getHumanCarObj(int player);
// The first player, 0 or 1, whose car getHumanCarObj gives is this car; -1 for none.
int Car_HumanSlotOf(const Car_tObj* car);
inline bool Car_IsHumanCarObj(const Car_tObj* car) { return Car_HumanSlotOf(car) >= 0; }
// Test seam: the car getHumanCarObj gives for the player in place of the race's; null removes it.
void Car_SetHumanCarObj(int player, Car_tObj* car);
