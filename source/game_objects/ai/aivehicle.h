// The AI entity that moves over a route network: it keeps its path finder placed as its body
// moves, answers where the road is from its point of view, and moves or stops a body.
#pragma once

#include "source/game_objects/ai/aientity.h"
#include "source/utilities/ai_path/pathfinder.h"

struct DriverInput;
struct Newton;

namespace AI {

// What an entity offers of its rigid body. Positions in world coordinates: the body's z negated.
class EntityBody {
public:
    virtual ~EntityBody() {}
    virtual const Newton* getNewton() const = 0;
    virtual Newton* getNewton() = 0;
    // The zero vector without a body.
    virtual void getForward(float out[3]) const;
    virtual void getWorldPosition(float out[3]) const;
    static bool isPhysicsActive(const EntityBody* body);
};

class Vehicle : public Entity, public virtual EntityBody {
public:
    explicit Vehicle(const AIPrototype* prototype) : Entity(prototype) {}
    Vehicle* asVehicle() override { return this; }

    const float* getPosition() const override;
    const Path* getPath() const override { return m_pathFinder.getCurrentPath(); }
    int getSegmentIndex() const override { return m_pathFinder.getSegmentIndex(); }
    void setEnabled(bool enabled) override;
    void reset() override;

    virtual void pullOver(int ticks) { (void)ticks; }
    virtual int getNetworkIndex() const = 0;
    virtual void moveKinematic(float speed, const float target[3]);
    virtual float getGasInput() const = 0;
    virtual float getBrakeInput() const = 0;
    virtual float getSteerInput() const = 0;
    virtual const float* getLocalVelocity() const = 0;
    virtual float* getLocalVelocity() = 0;
    virtual float getSpeed() const { return getLocalVelocity()[2]; }
    virtual void setLocalVelocity(const float velocity[3]) {
        float* v = getLocalVelocity();
        for (int k = 0; k < 3; ++k) v[k] = velocity[k];
    }
    virtual void setLocalVelocity(float x, float y, float z) = 0;
    virtual const float* getInverseOrientation() const = 0;
    virtual float* getInverseOrientation() = 0;
    virtual Path* pickNextPath(const PathList& candidates);
    virtual int getPreferredDirection() const { return 1; }
    virtual const float* getSteerTarget() const { return m_steerTarget; }
    virtual void setSteerTarget(const float target[3]) {
        for (int k = 0; k < 3; ++k) m_steerTarget[k] = target[k];
    }
    virtual void updateLocation();
    virtual void stop(DriverInput& controls);
    virtual void driveAtSpeed(float speed, DriverInput& controls) = 0;

    PathFinder& GetPathFinder() { return m_pathFinder; }
    const PathFinder& GetPathFinder() const { return m_pathFinder; }
    void locateOnNetwork(const float position[3]);
    void updatePathPosition() { m_pathFinder.locateSegment(getPosition()); }
    const float* getLookAheadPosition() const { return m_pathFinder.lookAheadPosition(); }
    float getSegmentSpeed() const;
    bool isOnMyRoute(const Entity* other) const;
    // True while it moves against the direction it drives its path.
    bool IsGoingBackward() const { return getSpeedAlongPath() < 0.0f; }
    float getPathHeading() const;
    float getLateralPosition() const;
    float getPathAlignment() const;
    float getSpeedAlongPath() const;
    void turnAround();
    bool findPlacement(bool backward, float distance, float radius, Path** outPath, int* outSegment);

    // The network of the AI system this vehicle drives on; null without an AI system.
    AINetwork* getNetwork() const;

protected:
    PathFinder m_pathFinder;
    float m_steerTarget[3] = {};

private:
    mutable float m_position[3] = {};
};

}  // namespace AI
