// The police helicopter: sent after a chase's perp, it flies the helicopter route network to get
// ahead of the perp, turns to fly with it and drops barrels in its way; when the chase lets it go
// it flies off, away from the players, and vanishes out of their sight.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aiflyingvehicle.h"
#include "source/utilities/ai_path/weightedgraph.h"
#include "source/utilities/input/carinput.h"

class Boom;

namespace AI {

class Chase;
class HelicopterProto;

enum HeliState { kHeliStateIdle = 0, kHeliStatePursuit = 1, kHeliStateReturn = 2 };

class Helicopter : public FlyingVehicle {
public:
    // The flight model's fixed values.
    static constexpr float kLeastHeight = 5.5f;       // above the ground, m
    static constexpr float kAcceleration = 26.8218f;  // thrust and drag scale, m/s^2
    static constexpr float kClimbGain = 2.0f;
    static constexpr float kPitchRollFactor = 0.0024855403f;
    static constexpr float kPitchLimit = 1.0f / 24.0f;
    static constexpr float kRollLimit = 1.0f / 18.0f;
    static constexpr float kHeadingRate = 0.25f;
    static constexpr float kCentreLinePull = 4.0f;
    static constexpr float kThrottleStep = 0.06f;
    static constexpr float kSpeedBand = 4.4703f;
    static constexpr float kSteeringGain = 60.0f;
    static constexpr float kDustHeight = 20.0f;
    static const float kMainRotorOffset[3];
    static const float kTailRotorOffset[3];
    // Pursuit.
    static constexpr float kPlacementDistance = 250.0f;
    static constexpr float kStartSpeed = 44.703f;
    static constexpr float kBrakeSpeed = 13.4109f;
    static constexpr float kHoverPerpSpeed = 2.23515f;
    static constexpr float kCloseDistance = 100.0f;
    static constexpr float kVanishDistance = 300.0f;
    // Drops.
    static constexpr float kDropReferenceTime = 1.0f;
    static constexpr float kMaxFallSpeed = 8.9406f;
    static constexpr float kLeadMargin = 5.0f;
    static constexpr float kLateralSpread = 0.7f;

    // A null prototype gives the default maximum speed.
    explicit Helicopter(const HelicopterProto* prototype);
    int getType() const override { return kHelicopter; }

    void update() override;
    void doTick(bool skipVehicleStep) override;
    // The bodies are never active: the physics never moves them.
    void setEnabled(bool enabled) override;
    void reset() override;

    // The helicopter network, or the cars' with "-helipaths 0".
    int getNetworkIndex() const override;
    float getGasInput() const override { return float(m_controls.gas); }
    float getBrakeInput() const override { return float(m_controls.brake); }
    float getSteerInput() const override { return float(m_controls.steer); }
    const float* getLocalVelocity() const override { return m_localVelocity; }
    float* getLocalVelocity() override { return m_localVelocity; }
    using Vehicle::setLocalVelocity;
    void setLocalVelocity(float x, float y, float z) override {
        m_localVelocity[0] = x;
        m_localVelocity[1] = y;
        m_localVelocity[2] = z;
    }
    const float* getInverseOrientation() const override;
    float* getInverseOrientation() override;
    void driveAtSpeed(float speed, DriverInput& controls) override { setSpeed(speed, controls); }
    // In pursuit the first path of the route to the perp, else the vehicle's choice.
    Path* pickNextPath(const PathList& candidates) override;
    // From the heading alone, whatever the body's attitude.
    void getForward(float out[3]) const override;

    // ---- the chase ----
    bool isPursuing() const { return m_pursuing; }
    void startPursuit(Chase* chase);
    void endPursuit();
    Chase* getChase() const { return m_chase; }
    void clearChase() { m_chase = nullptr; }
    bool isInUse() const { return m_inUse; }
    void setInUse(bool inUse) { m_inUse = inUse; }
    int getState() const { return m_state; }

    // ---- the model ----
    void setBodyBoom(Boom* boom) { m_body = boom; }
    void setMainRotor(Boom* boom) { m_mainRotor = boom; }
    void setTailRotor(Boom* boom) { m_tailRotor = boom; }
    Boom* getBodyBoom() const { return m_body; }
    Boom* getMainRotor() const { return m_mainRotor; }
    Boom* getTailRotor() const { return m_tailRotor; }

    // ---- flight ----
    // The speed controller: the throttle toward the wanted speed, into the gas or brake byte.
    void setSpeed(float wanted, DriverInput& controls);
    // The turn byte toward the point; returns the heading error in revolutions.
    float steerTowards(const float point[3], DriverInput& controls);
    // Once per AI tick: speeds and attitude rates from the controls.
    void fly(float wanted, const float target[3]);
    // Once per simulation step: attitude, orientation, motion, rotors, sound and ground height.
    void simulate();
    void doRotor(bool tail);
    void doDownwash();
    void placeAt(const float point[3]);
    // The boom's body, made when it has none; inactive and invisible. Null for no boom.
    static Newton* getOrCreateNewton(Boom* boom);

    // ---- drops ----
    // The time a barrel let go at the height above the perp takes to reach it, with the downward
    // speed it is given (capped at 20 mph).
    static float FallTime(float height, float* fallSpeed);
    // The gap to hold in front of a perp at that speed along its path.
    static float Lead(float fallTime, float perpSpeed);
    // A drop now lands in front of the perp.
    static bool InDropWindow(float lead, float perpSpeed, float distance, bool ahead);
    // The dust under a helicopter at that height above the ground; false for none.
    static bool DownwashDust(float height, float* intensity, float* size0, float* size1);
    void dropProjectiles();
    void computeDropVelocity(float out[3]);

    const float* getAttitude() const { return m_attitude; }
    float* getAttitude() { return m_attitude; }
    float getThrottle() const { return m_throttle; }
    float getWantedSpeed() const { return m_wantedSpeed; }
    float getMaxSpeed() const { return m_maxSpeed; }
    const DriverInput& getControls() const { return m_controls; }
    DriverInput& getControls() { return m_controls; }
    float getRotorAngle() const { return m_rotorAngle; }
    void setRotorAngle(float angle) { m_rotorAngle = angle; }
    float getFallTime() const { return m_fallTime; }
    // As the pursuit leaves them for the drop logic.
    void setDropTiming(bool window, float fallTime, float fallSpeed) {
        m_dropWindow = window;
        m_fallTime = fallTime;
        m_fallSpeed = fallSpeed;
    }
    float getFallSpeed() const { return m_fallSpeed; }
    bool isDropWindowOpen() const { return m_dropWindow; }
    int getTravelDirection() const { return m_travelDirection; }
    int getPayload() const { return m_payload; }
    void setPayload(int payload) { m_payload = payload; }
    int getDropsInPattern() const { return m_dropsInPattern; }
    int getDropKind() const { return m_dropKind; }
    int getDropSide() const { return m_dropSide; }
    void setDropPattern(int kind, int side, int dropsInPattern) {
        m_dropKind = kind;
        m_dropSide = side;
        m_dropsInPattern = dropsInPattern;
    }
    int32_t getNextDropTick() const { return m_nextDropTick; }
    int32_t getFlightDeadline() const { return m_flightDeadline; }
    bool isClose() const { return m_close; }
    const float* getHomePoint() const { return m_homePoint; }
    // The point it is after: the perp's position while pursuing, the home point while returning,
    // null when idle. Read afresh each time.
    const float* getTargetPos() const;
    const Path* getTargetPath() const { return m_targetPath; }
    int getTargetSegment() const { return m_targetSegment; }

private:
    void updateTarget();
    bool findRoute(int* direction, float* distance, Path** firstPath);
    void doPursuit();
    void doReturn();
    // The steering target on the path ahead, 3 m below the path.
    void aimAlongPath();
    // The wanted speed held down in a turn, then handed to the speed controller.
    void steerAndSetSpeed(float wanted);
    // |along the current path's ground direction|, and its sign, of the body's velocity.
    float speedAlongCurrentPath(int* sign) const;
    bool bodyReady(const char** failed) const;
    void refreshGroundHeight(Newton* body);

    int32_t m_travelDirection = 1;
    int32_t m_dropKind = 0;
    int32_t m_dropSide = 1;
    int32_t m_dropsInPattern = 0;
    bool m_inUse = false;
    bool m_pursuing = false;
    int32_t m_payload = 0;
    float m_localVelocity[3] = {};
    Boom* m_body = nullptr;
    Boom* m_mainRotor = nullptr;
    Boom* m_tailRotor = nullptr;
    int32_t m_state = kHeliStateIdle;
    float m_attitude[3] = {};  // pitch, heading, roll
    float m_wantedSpeed = 0.0f;
    float m_maxSpeed;
    Chase* m_chase = nullptr;
    float m_throttle = 0.0f;
    DriverInput m_controls;
    float m_homePoint[3] = {};
    // What m_targetPos designates: the chase's perp, the home point, or nothing.
    enum TargetKind { kTargetNone, kTargetPerp, kTargetHome };
    TargetKind m_target = kTargetNone;
    const Entity* m_targetPerp = nullptr;
    Path* m_targetPath = nullptr;
    int32_t m_targetSegment = -1;
    PathSequence m_route;
    int32_t m_routeExitNode = -1;
    int32_t m_flightDeadline = 0;
    float m_rotorAngle = 0.0f;
    bool m_close = false;
    int32_t m_nextDropTick = 0;
    bool m_dropWindow = false;
    float m_fallTime = -1.0f;
    float m_fallSpeed = 0.0f;
    bool m_noMaxSpeedSaid = false;
    mutable float m_inverseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

}  // namespace AI
