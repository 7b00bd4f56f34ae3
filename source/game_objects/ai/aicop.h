// A computer-driven cop car: it waits at a speed trap, stands at a roadblock, chases a perp with
// up to two other cops and pulls over when the chase ends. A small state machine driven by cop
// events says what it does; the dispatcher, the roadblock code and the cop itself raise them.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"

class SSCameraDirector;

namespace AI {

class Path;

enum CopState {
    kCopStateInactivated = 0,
    kCopStateEnterSpeedTrap = 1,
    kCopStateSpeedTrap = 2,
    kCopStateRoadblock = 3,
    kCopStatePursuitAcceleration = 4,
    kCopStatePursuit = 5,
    kCopStateTicket = 6,
    kCopStatePulloverAndWait = 7,
    kCopStateAwaitingReassignment = 8,
};

enum CopEvent {
    kCopEventNOP = 0,
    kCopEvent = 1,
    kCopEventGetReassignment = 2,
    kCopEventDeactivate = 3,
    kCopEventSpeederDetected = 5,
    kCopEventPursuitStarted = 6,
    kCopEventSpeederEscaped = 7,
    kCopEventSpeederStopped = 8,
    kCopEventRoadblock = 9,
    kCopEventSpeedTrap = 10,
    kCopEventArrivedAtSpeedTrap = 11,
    kCopEventPulloverAndWait = 12,
};

class AICop : public CopBase {
public:
    enum { kMaxRoute = 300 };
    // The speed trap's limits (mph) and radar.
    static constexpr float kSpeedLimitMph = 60.0f;
    static constexpr float kReverseLimitMph = -15.0f;
    static constexpr float kMinRadarRange = 40.0f;
    static constexpr float kMphPerMs = 2.23699f;
    // Pulling in to the kerb after a chase.
    static constexpr float kKerbSpeed = 20.0f;
    static constexpr float kKerbLateral = 0.75f;

    // From AIChaseDefs.ini: "SecondsImmunityBeforeFinish", "minAICopStunPeriod" (ticks, at
    // least 1), "copCanBeStunned".
    static int32_t ms_secondsImmunityBeforeFinish;
    static int32_t ms_minAICopStunPeriod;
    static bool ms_copCanBeStunned;

    explicit AICop(const AICopProto* prototype);
    int getType() const override { return kCop; }
    AICop* asAICop() override { return this; }

    void update() override;
    bool isHidden(const SSCameraDirector* director) const override {
        (void)director;
        return false;
    }
    void reset() override;
    void pullOver(int ticks) override;
    Path* pickNextPath(const PathList& candidates) override;
    int getPreferredDirection() const override { return m_pursuitDirection; }
    bool respawnOnPath() override;
    void onCollision(const NewtonContact& contact) override;
    // The cop never honks.
    void onOncoming(Entity* other, float a, float b) override {
        (void)other;
        (void)a;
        (void)b;
    }
    bool onBlocked(Entity* other, float distance) override {
        (void)other;
        (void)distance;
        return false;
    }
    void Control(DriverInput& controls) override;
    void parkedControl(DriverInput& controls) override;
    int getMinStunTicks() const override { return ms_minAICopStunPeriod; }
    int getMaxStunTicks() const override;
    // The cop's own perp stays out of its lane choice.
    void addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) override;
    void initiateChase(RacerBase* racer, int flag) override;
    void joinChase(Chase* chase) override;
    void leaveChase(Chase* chase) override;

    void handleEvent(int event);
    // True when the cop now has a chase.
    bool checkForSpeeder();
    void doSpeedTrap(DriverInput& controls);
    // A local human within copSpawnDistanceThreshold; never while the cops are frozen.
    bool isNearHuman() const;
    static const char* stateName(int state);
    static const char* eventName(int event);
    // The marker colour of the state, as red, green, blue.
    void stateColour(int rgb[3]) const;
    void debugColour(SSCameraDirector* view) const;
    // The race is over for the cop's car: it flags nobody.
    void setFinished(bool finished) { m_finished = finished ? 1 : 0; }
    bool isFinished() const { return m_finished != 0; }

    // The dispatcher's target for the speed trap.
    void assignTarget(Entity* target);
    void clearTarget();
    Entity* getTarget() const { return m_target; }
    int getTargetCount() const { return m_targetCount; }
    int getTargetGap() const { return m_targetGap; }

    int getState() const { return m_state; }
    int getSpeedTrapStart() const { return m_speedTrapStart; }
    int getPursuitTactic() const { return m_pursuitTactic; }
    void setPursuitTactic(int tactic) { m_pursuitTactic = tactic; }
    int getPursuitDirection() const { return m_pursuitDirection; }
    void setPursuitDirection(int direction) { m_pursuitDirection = direction; }
    const float* getSmoothedPerp() const { return m_smoothedPerp; }
    bool getRamPhase() const { return m_ramPhase != 0; }
    int getNextTacticTick() const { return m_nextTacticTick; }
    int getNextRamTick() const { return m_nextRamTick; }

    // The pursuit: the driver update of state pursuit.
    void pursuitControl(DriverInput& controls);
    // The way to the perp over the route network: the direction to drive the cop's path, the
    // distance along the route and the first path after the cop's own (the perp's path when the
    // route is empty). False without a pursuit, a perp, or a place on the network for either car.
    bool routeToPerp(int* direction, float* distance, const Path** firstPath);
    // A cop far behind a human perp, out of every human's sight, is moved up behind the perp.
    bool teleportTowardPerp();
    // The chase driving, keeping lag metres back; true when it drove normally.
    bool pursue(DriverInput& controls, float lag);

    // The drive-path slice of a car and the number of slices (test seam: the world's by default).
    static int (*ms_sliceOf)(const CarBase* car);
    static int (*ms_numSlices)();
    // Whether a world point lies on the track: over a quad of the world, else inside local
    // player 0's compartment (test seam).
    static bool (*ms_onTrack)(const float position[3]);

private:
    // The steps of the chase driving.
    struct PursuitPlan;
    void choosePursuitDirection(const Chase& chase, int routeDirection, PursuitPlan& plan);
    void chooseNextTactic();
    void chooseFormation(Chase& chase, PursuitPlan& plan);
    bool pursuitAim(const PursuitPlan& plan, float aim[3], float* pathSpeed);
    float pursuitSpeed(const PursuitPlan& plan, float pathSpeed, float lag) const;
    void driveCloseQuarters(const PursuitPlan& plan, float wanted, DriverInput& controls);

    int32_t m_speedTrapStart = 0;
    int32_t m_state = kCopStateInactivated;
    int32_t m_pursuitTactic = 0;
    uint8_t m_ramPhase = 0;
    int32_t m_nextTacticTick = 0;
    int32_t m_nextRamTick = 0;
    const Path* m_route[kMaxRoute] = {};
    uint16_t m_routeCount = 0;
    uint8_t m_finished = 0;
    int32_t m_pursuitDirection = 1;
    Entity* m_target = nullptr;
    int32_t m_targetCount = 0;
    int32_t m_targetGap = -1;
    float m_smoothedPerp[2] = {};
};

}  // namespace AI
