// A computer-driven racer: a small state machine (waiting at the start, racing, wrong way,
// before the start line, stuck, out of the race) steering and driving along the racing line.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class AIRacer : public RacerBase {
public:
    enum ControlState {
        kRacerStateStart = 0,
        kRacerStateRace = 1,
        kRacerStateWrongWay = 2,
        kRacerStateBeforeLine = 3,
        kRacerStateStuck = 4,
        kRacerStateOut = 5,
    };

    explicit AIRacer(const AIRacerProto* prototype);
    int getType() const override { return kRacer; }

    // Finished-racer removal, then the racer's update.
    void update() override;
    void reset() override;
    // In race type 1 a finished racer leaves play instead of going back on the road.
    bool respawnOnPath() override;
    void parkedControl(DriverInput& controls) override;
    bool isChaseable() const override;
    int getPreferredDirection() const override { return 1; }
    // The freeze control: coast, pull a finished racer to its road side, or stop.
    void stop(DriverInput& controls) override;
    void onCollision(const NewtonContact& contact) override;
    void onOncoming(Entity* other, float closing, float distance) override;
    bool onBlocked(Entity* other, float distance) override;
    void Control(DriverInput& controls) override;
    // Its debug marker: by chase and stun.
    void debugColour(SSCameraDirector* view, bool flag) override;
    void addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) override;
    // At a fork: the most demanding forward path whose difficulty and traffic stay within the
    // limit, else the least loaded one; then the tracks' fixed choices.
    Path* pickNextPath(const PathList& candidates) override;
    // The path's difficulty plus the racers, chasing cops, spike strips and on-coming traffic on
    // it; -1 for no path.
    float pathCost(const Path* path);
    // The line speed bent by the car's catch-up job, or scaled for its class and grip.
    float desiredSpeed(float lineSpeed) const;
    // The speed for the car's class and its grip, never above its governed top speed.
    float scaleSpeed(float speed) const;
    // 1.0 for the fastest class (or without a car) down to 1 - Racer.ClassFactor.
    float classFactor() const;
    // True: the racing state leaves the tick's driving to the override.
    virtual bool overrideDrive(DriverInput& controls) {
        (void)controls;
        return false;
    }
    virtual float glueFactor() const { return 1.0f; }

    const RacerPersonality& getPersonality() const { return m_personality; }
    void setAttitude(int attitude) { m_personality.attitude = attitude; }
    int getControlState() const { return m_controlState; }
    void setControlState(int state);
    float getSecondsInState() const;
    bool isBeforeLine() const { return m_controlState == kRacerStateBeforeLine; }
    float getDesiredSpeed() const { return m_desiredSpeed; }
    // Ticks of the stunned racer's hesitation cycle, by attitude; a perp's is 4 longer.
    int hesitationPeriod() const;

protected:
    void chooseControlState();
    // The handler of the control state; an unknown state logs and races.
    void runStateHandler(DriverInput& controls);
    void startControl(DriverInput& controls);
    void raceControl(DriverInput& controls);
    void driveBlind(DriverInput& controls);
    void wrongWayControl(DriverInput& controls);
    void beforeLineControl(DriverInput& controls);
    void resetCheck();
    // Race type 1 outside network games: a finished racer far from every human, or out of the
    // simulation, leaves play.
    void removeIfFinished();
    static bool FinishedLeavePlay();
    bool wrongWayTest() const;
    bool slowTest() const;

    RacerPersonality m_personality;
    int32_t m_controlState = kRacerStateRace;
    int32_t m_stateEnterTick = 0;
    float m_desiredSpeed = 0.0f;
};

}  // namespace AI
