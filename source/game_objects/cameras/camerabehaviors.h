// The camera behaviours: each writes one part of its camera every step. Angles in revolutions,
// distances in metres, one step is 1/60 s.
#pragma once

#include <cstdint>

#include "cmn/tarn/vec3.h"
#include "source/game_objects/cameras/cameracontroller.h"
#include "source/game_objects/cameras/smoothfloat4.h"
#include "source/game_objects/track/bworldsim.h"

class Car_tObj;
class CharacterActor;
struct Newton;

// The chase camera: an arm behind the car whose yaw and pitch swing on damped springs, whose
// length breathes with acceleration, kept clear of walls, the ground and other cars.
class CamBehaviorPositionFollowCar : public CameraBehavior {
public:
    // In the order of the stored sets.
    struct Tuning {
        float armHeight, armLength;
        float yawSpring, yawDamper;
        float pitchSpring, pitchDamper;
        float accSpring, accDamper;
        float deAccSpring, deAccDamper;
    };

    explicit CamBehaviorPositionFollowCar(Car_tObj* car = nullptr);
    void Update(camera& cam) override;
    void Activate(camera& cam) override;

    void SetAnchor(Car_tObj* car) { m_anchor = car; }
    Car_tObj* GetAnchor() const { return m_anchor; }
    Tuning& GetTuning() { return m_tuning; }
    const Tuning& GetStoredSet(int set) const { return m_sets[set]; }
    void SetArmHeight(float v) { m_tuning.armHeight = v; }
    void SetArmLength(float v) { m_tuning.armLength = v; }
    void SetYawSpring(float v) { m_tuning.yawSpring = v; }
    void SetYawDamper(float v) { m_tuning.yawDamper = v; }
    void SetPitchSpring(float v) { m_tuning.pitchSpring = v; }
    void SetPitchDamper(float v) { m_tuning.pitchDamper = v; }
    void SetAccSpring(float v) { m_tuning.accSpring = v; }
    void SetAccDamper(float v) { m_tuning.accDamper = v; }
    void SetDeAccSpring(float v) { m_tuning.deAccSpring = v; }
    void SetDeAccDamper(float v) { m_tuning.deAccDamper = v; }
    void SetAccelerationEffect(bool on) { m_accelerationEffect = on; }
    bool GetAccelerationEffect() const { return m_accelerationEffect; }
    // A collision shake's size and length factors.
    float GetCollisionMagnitude() const { return m_shakeAmplitudeFactor; }
    void SetCollisionMagnitude(float v) { m_shakeAmplitudeFactor = v; }
    float GetCollisionDuration() const { return m_shakeDurationFactor; }
    void SetCollisionDuration(float v) { m_shakeDurationFactor = v; }
    // Collision shakes of type 1 (smooth) while set, else of type 2 (rough).
    void SetCollisionEffectType(bool smooth) { m_shakeSmooth = smooth; }
    bool GetCollisionEffectType() const { return m_shakeSmooth; }
    void StoreSet(int set);
    // Only the arm's height and length into set 0 (a car's own arm).
    void StoreArmSet0();
    void RestoreSet(int set);

    // Starts a shake unless one runs: strength 1 lasts 15 ticks.
    void Shake(const Vec3& direction, float strength);
    bool IsShaking() const { return m_shakeTicks > 0; }
    const char* GetDebugText();

    float GetArmOffset() const { return m_armOffset; }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    int GetTumbleCountdown() const { return m_tumbleCountdown; }
    bool GetWallContact() const { return m_wallContact; }

private:
    bool HoldWhileTumbling(camera& cam, const Newton* body);
    void UpdateArmOffset(Vec3& arm, int id);
    void SwingFreeArm(const Vec3& carPos, const Newton* body, const Vec3& arm, Vec3& p);
    void PlaceRigidArm(const Vec3& carPos, const Newton* body, const Vec3& arm, float clearance, Vec3& p);
    void ResetFilters();

    Car_tObj* m_anchor;
    SimPos m_trackPos;
    float m_unused = 50.0f;
    bool m_looking = false;
    bool m_accelerationEffect = false;
    Tuning m_tuning;
    Tuning m_sets[3];
    float m_armOffset = 0.0f;
    float m_shakeAmplitudeFactor = 10.0f;
    float m_shakeDurationFactor = 15.0f;
    bool m_shakeSmooth = true;
    char m_debugText[100] = {};
    Vec3 m_cameraOffset;
    float m_yaw = 0.0f;
    float m_pitch = 0.0f;
    SmoothFloat4 m_armVelocity, m_yawVelocity, m_pitchVelocity;
    int32_t m_tumbleCountdown = 0;
    Vec3 m_lastCameraPos;
    Vec3 m_lastCarPos;
    int32_t m_shakeTicks = 0;
    float m_shakeAmplitude = 0.0f;
    Vec3 m_shakeDirection;
    bool m_wallContact = false;
};

class CamBehaviorLookAtFollowCar : public CameraBehavior {
public:
    explicit CamBehaviorLookAtFollowCar(Newton* body = nullptr) : m_anchor(body) {}
    void Update(camera& cam) override;
    void Activate(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    void SetPitch(float pitch) { m_pitch = pitch; }
    float GetPitch() const { return m_pitch; }
    void StoreSet(int set) { m_sets[set] = m_pitch; }
    void RestoreSet(int set) { m_pitch = m_sets[set]; }
    int GetAimingAt() const { return m_aimingAt; }
    float GetLookAhead() const { return m_lookAhead; }
    const char* GetDebugText();

private:
    Newton* m_anchor;
    float m_pitch = 0.0f;
    float m_sets[3] = {};
    char m_debugText[100] = {};
    int32_t m_aimingAt = 0;
    float m_dot = 0.0f;
    float m_lookAhead = 0.0f;
    Vec3 m_lastDirection{0.0f, 0.0f, 1.0f};  // kept for a camera that stands on its target
};

class CamBehaviorFOVFollowPlayerCar : public CameraBehavior {
public:
    explicit CamBehaviorFOVFollowPlayerCar(Car_tObj* car = nullptr) : m_playerCar(car) {}
    void Update(camera& cam) override;
    void Activate(camera& cam) override;
    void SetCar(Car_tObj* car) { m_playerCar = car; }
    void SetBaseFOV(float fov) { m_baseFOV = fov; }
    float GetBaseFOV() const { return m_baseFOV; }
    void SetUnusedValue(float v) { m_unused = v; }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    float GetDesiredFOV() const { return m_desiredFOV; }
    float GetCurrentFOV() const { return m_currentFOV; }
    void StoreSet(int set) { m_sets[set] = m_baseFOV; }
    // The desired and current fields of view start from the restored base.
    void RestoreSet(int set);
    const char* GetDebugText();

private:
    float m_baseFOV = 50.0f;
    float m_desiredFOV = 50.0f;
    float m_currentFOV = 50.0f;
    float m_sets[3] = {50.0f, 50.0f, 50.0f};
    float m_unused = 0.0f;
    bool m_enabled = true;
    Car_tObj* m_playerCar;
    char m_debugText[100] = {};
};

class CamBehaviorUpVectorFollowCar : public CameraBehavior {
public:
    explicit CamBehaviorUpVectorFollowCar(Car_tObj* car = nullptr) : m_anchor(car) {}
    void Update(camera& cam) override;
    void SetAnchor(Car_tObj* car) { m_anchor = car; }
    void SetBaseUpVector(const Vec3& up) { m_baseUp = up; }
    // Stored with the sets; the up vector does not depend on it.
    void SetRotationTension(float t) { m_rotationTension = t; }
    float GetRotationTension() const { return m_rotationTension; }
    void StoreSet(int set) { m_sets[set] = m_rotationTension; }
    void RestoreSet(int set) { m_rotationTension = m_sets[set]; }

private:
    Car_tObj* m_anchor;
    Vec3 m_baseUp{0.0f, 1.0f, 0.0f};
    float m_roll = 0.0f;
    float m_rotationTension = 1.0f;
    float m_sets[3] = {1.0f, 1.0f, 1.0f};
};

// The bumper camera's eye: a fixed point of the body, moved to the body's edge while looking.
class CamBehaviorPositionMountOnCar : public CameraBehavior {
public:
    explicit CamBehaviorPositionMountOnCar(Newton* body = nullptr);
    void Update(camera& cam) override;
    void Activate(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    void SetMountOffset(const Vec3& offset) { m_mountOffset = offset; }
    const Vec3& GetMountOffset() const { return m_mountOffset; }
    // Shows from the step after.
    void SetMountHeight(float h) { m_mountHeight = h; }
    float GetMountHeight() const { return m_mountHeight; }
    void StoreSet(int set) { m_sets[set] = m_mountHeight; }
    void RestoreSet(int set) { m_mountHeight = m_sets[set]; }

private:
    Newton* m_anchor;
    Vec3 m_mountOffset{0.0f, 1.0f, 0.0f};
    float m_mountHeight = 0.0f;
    float m_sets[3] = {};
    SimPos m_trackPos;
};

class CamBehaviorLookAtMountOnCar : public CameraBehavior {
public:
    explicit CamBehaviorLookAtMountOnCar(Newton* body = nullptr) : m_anchor(body) {}
    void Update(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    void SetLookDirection(const Vec3& d) { m_lookDirection = d; }
    // Stored with the sets; the view direction does not depend on it.
    void SetPitch(float pitch) { m_pitch = pitch; }
    float GetPitch() const { return m_pitch; }
    void StoreSet(int set) { m_sets[set] = m_pitch; }
    void RestoreSet(int set) { m_pitch = m_sets[set]; }

private:
    Newton* m_anchor;
    Vec3 m_lookDirection{0.0f, 1.0f, 0.0f};
    float m_pitch = 0.0f;
    float m_sets[3] = {};
};

class CamBehaviorLookAtPoint : public CameraBehavior {
public:
    explicit CamBehaviorLookAtPoint(const Vec3* point = nullptr) : m_pointOfInterest(point) {}
    void Update(camera& cam) override;
    // The point is followed, not copied.
    void SetPointOfInterest(const Vec3* point) { m_pointOfInterest = point; }

private:
    const Vec3* m_pointOfInterest;
};

// The 360 shot: a sweep around the car; the director hears of each finished sweep.
class CamBehaviorPositionMatrix : public CameraBehavior {
public:
    explicit CamBehaviorPositionMatrix(Newton* body = nullptr) : m_anchor(body) {}
    void Update(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    Newton* GetAnchor() const { return m_anchor; }
    void SetPhaseStep(float step) { m_phaseStep = step; }
    void SetRadius(float r) { m_radius = r; }
    void SetRadii(float x, float height, float z) {
        m_radiusX = x;
        m_height = height;
        m_radiusZ = z;
    }
    float GetPhase() const { return m_phase; }
    // The sweep speed as Cameras.ini gives it: ten times the phase step.
    float GetMatrixSpeed() const { return m_phaseStep * 10.0f; }
    void SetMatrixSpeed(float speed) { m_phaseStep = speed / 10.0f; }
    // The arm: sideways, height, along.
    float GetArmVector(int axis) const { return axis == 0 ? m_radiusX : axis == 1 ? m_height : m_radiusZ; }
    void SetArmVector(int axis, float v) { (axis == 0 ? m_radiusX : axis == 1 ? m_height : m_radiusZ) = v; }

private:
    float m_phase = -0.25f;
    float m_phaseStep = 0.01f;
    float m_radius = 0.0f;
    float m_radiusX = 0.0f;
    float m_height = 1.0f;
    float m_radiusZ = 0.0f;
    Newton* m_anchor;
    SimPos m_trackPos{};  // no quad yet: the first placement searches for it
};

// A slow turn around the body on the world's axes (pause menus, the front-end car).
class CamBehaviorPositionPause : public CameraBehavior {
public:
    explicit CamBehaviorPositionPause(Newton* body = nullptr) : m_anchor(body) {}
    void Update(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    void SetAngleStep(float step) { m_angleStep = step; }
    void SetRadii(float x, float height, float z) {
        m_radiusX = x;
        m_height = height;
        m_radiusZ = z;
    }
    float GetAngle() const { return m_angle; }

protected:
    void AdvanceAngle();
    void PlaceClear(camera& cam, Vec3& p);
    float m_angle = 0.0f;
    float m_angleStep = 0.0015f;
    float m_radiusX = 0.0f;
    float m_height = 1.0f;
    float m_radiusZ = 0.0f;
    Newton* m_anchor;
    SimPos m_trackPos{};  // no quad yet: the first placement searches for it
};

// Behind the car as seen from the start banner.
class CamBehaviorPositionResults : public CamBehaviorPositionPause {
public:
    explicit CamBehaviorPositionResults(Newton* body = nullptr) : CamBehaviorPositionPause(body) {}
    void Update(camera& cam) override;
};

// The front end's car display, turned with the debug stick.
class CamBehaviorPositionCarEdit : public CameraBehavior {
public:
    explicit CamBehaviorPositionCarEdit(Newton* body = nullptr, float distance = 5.0f)
        : m_distance(distance), m_anchor(body) {}
    void Update(camera& cam) override;
    void SetAnchor(Newton* body) { m_anchor = body; }
    void SetDistance(float d) { m_distance = d; }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }
    float GetDistance() const { return m_distance; }

private:
    float m_yaw = 0.0f;    // degrees
    float m_pitch = -15.0f;  // degrees
    float m_distance;
    Newton* m_anchor;
};

class CamBehaviorPositionDebug : public CameraBehavior {
public:
    void Update(camera& cam) override;

private:
    float m_speed = 0.0f;
};

class CamBehaviorLookAtDebug : public CameraBehavior {
public:
    void Update(camera& cam) override;
};

class CamBehaviorUpVectorDebug : public CameraBehavior {
public:
    void Update(camera& cam) override;
};

class CamBehaviorActorClip : public CameraBehavior {
public:
    explicit CamBehaviorActorClip(CharacterActor* actor = nullptr) : m_pActor(actor) {}
    void Update(camera& cam) override;
    void SetActor(CharacterActor* actor) { m_pActor = actor; }

private:
    CharacterActor* m_pActor;
};

class CamBehaviorActorTransformation : public CameraBehavior {
public:
    explicit CamBehaviorActorTransformation(CharacterActor* actor = nullptr) : m_pActor(actor) {}
    void Update(camera& cam) override;
    void Activate(camera& cam) override;
    void SetActor(CharacterActor* actor) { m_pActor = actor; }

private:
    CharacterActor* m_pActor;
};
