// The base of every car that races: the computer racers, the perp, the remote players' cars and
// the local players' cars. It keeps the racer's progress along the route (distance to go, laps),
// reports laps, and holds the race position, the finished flag, the grace period after a chase
// and the last spike-strip hit.
#pragma once

#include <algorithm>
#include <cstdint>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class RacerBase : public CarBase, public virtual Chaser {
public:
    enum { kHumanGraceTicks = 300 };
    explicit RacerBase(const RacerBaseProto* prototype) : CarBase(prototype) {}
    RacerBase* asRacerBase() override { return this; }
    Chaser* asChaser() override { return this; }

    // The racer's side of a chase.
    void join(Chase* chase) override;
    // The cops won: the car pulls over.
    void result(int winner) override;
    void leave(Chase* chase) override;

    // The lap update, then the car base's tick.
    void doTick(bool skipVehicleStep) override;
    // A car whose body is out of the simulation is never hidden.
    bool isHidden(const SSCameraDirector* director) const override;
    // Also the chase record's reset.
    void reset() override;
    // A roadblock cop's touch marks the hit; only a human's car sets off the horn.
    void onCollision(const NewtonContact& contact) override;

    // kNoRaceDistance while the route has no length; else (laps + 1) x route length - distance to
    // go, negative before the first lap's start on a point-to-point course.
    static constexpr float kNoRaceDistance = -1000000.0f;
    float getRaceDistance() const;
    // The route length of the racer's network.
    virtual float getRouteLength() const;
    float getDistanceLeft() const { return m_distanceLeft; }
    float getPrevDistanceLeft() const { return m_prevDistanceLeft; }
    int getLapsCompleted() const { return m_lapsCompleted; }
    // The host's count for a game that loaded after the start: the laps it missed count toward
    // the race distance, which ranks the racers. A count below this game's own changes nothing.
    void takeLapsCompleted(int laps) { m_lapsCompleted = std::max(m_lapsCompleted, laps); }
    int getRacePosition() const { return m_racePosition; }
    void setRacePosition(int position) { m_racePosition = position; }
    bool hasFinished() const { return m_finished != 0; }
    void setFinished(bool finished) { m_finished = finished ? 1 : 0; }
    int getSpikeHitTick() const { return m_spikeHitTick; }
    int getSpikeHitKind() const { return m_spikeHitKind; }
    bool getRoadblockHit() const { return m_roadblockHit != 0; }
    void setGraceStart(int tick) { m_graceStart = tick; }
    // The grace after a chase: 5 s for a human with the short grace, else Perp.gracePeriod.
    // The debug marker of a racer in a view; the racers that show one draw it.
    virtual void debugColour(SSCameraDirector* view, bool flag) {
        (void)view;
        (void)flag;
    }
    bool isInGracePeriod(bool humanShortGrace);
    // Spike strips under the car: records the hit and punctures the tyres over them.
    bool checkSpikeStrips();
    // 1 while the cop is within the threat radius (smaller for trailing racers), else 4.
    int getThreatClass(const Entity* cop) const;
    void recordSpikeHit(int kind);
    // 1 (weakest) .. 10.
    int getSkill() const { return m_skill; }
    void setSkill(int skill) { m_skill = skill; }
    // The grid place its catch-up job was chosen for.
    int getJobPosition() const { return m_jobPosition; }
    void setJobPosition(int position) { m_jobPosition = position; }

protected:
    // Laps and distance to go along the route.
    void updateLaps();

    float m_prevDistanceLeft = -1.0f;
    float m_distanceLeft = -1.0f;
    int32_t m_lapsCompleted = -1;
    int32_t m_racePosition = 0;
    uint8_t m_roadblockHit = 0;
    int32_t m_graceStart = 0;
    int32_t m_spikeHitKind = 0;
    int32_t m_spikeHitTick = 0;
    uint8_t m_finished = 0;
    int32_t m_skill = 1;
    int32_t m_jobPosition = 0;
};

}  // namespace AI
