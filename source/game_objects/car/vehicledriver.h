// The figure behind the wheel of a drawn car: a character of the Character System sitting at the
// car's "PLAYER" bone, turning the wheel with the car's steering, reaching for the gear lever at
// each gear change and flinching at a hit. Made, updated, drawn and released by its vehicle.
// Main thread only.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"

class Car_tObj;
class CharacterActor;
class SSCameraDirector;
class VehicleHierachy;

class VehicleDriver {
public:
    enum { kDriverTypeNum = 2 };
    enum DriverType { kDriver = 0, kCopDriver = 1 };
    // The driver characters' animations.
    enum {
        kAnimSteer = 90902,
        kAnimGearChange = 90903,
        kAnimHitSide3 = 90904,
        kAnimHitSide1 = 90905,
        kAnimHitSide2 = 90906,
        kAnimGearChangeLeft = 90907,  // left-hand drive, or a mirrored track
    };
    static constexpr float kAnimRate = 0.333333f;
    static constexpr float kRange = 1000.0f;
    static constexpr float kSteerStep = 0.1f;
    enum { kSteerTicks = 3 };  // the pose moves when more ticks than this have passed

    VehicleDriver();
    ~VehicleDriver() = default;
    VehicleDriver(const VehicleDriver&) = delete;
    VehicleDriver& operator=(const VehicleDriver&) = delete;

    // Takes the seat from the skeleton's "PLAYER" bone and makes the figure; without the bone
    // there is none.
    void Init(int driverType, bool leftSideDrive, VehicleHierachy* skeleton);
    void SetCarObj(Car_tObj* car);
    // impactSide: the damage model's side code of this frame's hit (0 none, 1..4).
    void Update(int impactSide);
    // At the seat of a car with this orientation (3x3, rows) and position.
    void Draw(SSCameraDirector* camDir, const float* orientation, const float* position);
    void Reset();
    void Release();
    bool HasActor() const { return m_actorMade; }

    const Vec3& GetSeat() const { return m_seat; }
    float GetSteeringPose() const { return m_steeringPose; }
    bool IsReacting() const { return m_reacting; }
    int GetDriverType() const { return m_driverType; }
    CharacterActor* GetActor() const { return m_actor; }

private:
    void InitActor();
    void StartAnimation(int32_t id, float time);
    // True once the reaction playing has reached its end.
    bool ReactionFinished();

    Vec3 m_seat;
    bool m_actorMade = false;
    int32_t m_lastUpdateTick = 0;
    VehicleHierachy* m_skeleton = nullptr;
    Car_tObj* m_car = nullptr;
    int32_t m_lastGear = 1;
    float m_steeringPose = 0.5f;
    float m_steerAnimLength = 0.0f;
    bool m_reacting = false;
    int32_t m_currentAnim = -1;
    bool m_leftSideDrive = false;
    CharacterActor* m_actor = nullptr;
    int32_t m_driverType = kDriver;
    // The reaction's start tick and the furthest time it was seen at: a reaction that wrapped
    // between two updates shows an earlier time.
    int32_t m_reactionTick = 0;
    float m_reactionTime = 0.0f;
};
