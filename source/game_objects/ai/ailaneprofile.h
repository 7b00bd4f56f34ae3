// The lane profile: the road ahead cut into lanes, each weighed by what is seen in it (walls,
// road edges, other cars, spike strips), from which a car picks its aim point and speed.
#pragma once

#include <cstdint>

#include "source/utilities/ai_path/pathfinder.h"

struct Newton;
class Car_tObj;

namespace AI {

class CarBase;
class Entity;

enum { AILP_MAXLANES = 40 };

class AILaneProfile {
public:
    enum { kCarLane = 20, kMaxHorizonSegments = 20 };

    // Fails for a car at rest, without a horizon time or without a path.
    bool Update(CarBase* car, float horizonTime, const PathFinder& finder, const float aim[3], float speed,
                float bestWeight);
    bool CalculateHorizon();
    void ObserveBest(const float point[3], float weight);
    // The walls, growing outward, then the level's static objects on the road ahead.
    bool ObserveWalls(float weight);
    // The level's static objects near the car that stand on the road within the horizon: their
    // lanes, widened by 3, weigh less the further they are; one over the racing line is ignored.
    void ObserveObjects(float weight);
    bool ObserveRoadEdges(float weight);
    // Side 1 raises the lanes right of the road's centre, side 0 those left of it.
    void ObserveDriveSide(int side, float weight);
    bool ObserveOncomingCar(Entity* other, float weight, CarBase* observer);
    bool ObserveFollowingCar(Entity* other, float weight, float range, CarBase* observer);
    bool ObserveSideCar(Entity* other, float weight, float sideMargin, float lengthMargin);
    bool ObserveCarBehind(Entity* other, float weight, float sideLimit, float backLimit);
    bool ObserveSpikestrip(Entity* strip, float weight);
    bool GetResult(float outAim[3], float* outSpeed);
    // A lane outside 0..39 is refused.
    void AddToLane(int lane, float weight);

    float getScore(int lane) const { return lane >= 0 && lane < AILP_MAXLANES ? m_score[lane] : 0.0f; }
    float getFreeDistance(int lane) const { return lane >= 0 && lane < AILP_MAXLANES ? m_freeDistance[lane] : 0.0f; }
    float getFreeTime(int lane) const { return lane >= 0 && lane < AILP_MAXLANES ? m_freeTime[lane] : 0.0f; }
    float getClosingSpeed(int lane) const { return lane >= 0 && lane < AILP_MAXLANES ? m_closingSpeed[lane] : 0.0f; }
    int getHorizonSegment() const { return m_horizonSegment; }
    int getBestLane() const { return m_bestLane; }
    float getWantedSpeed() const { return m_wantedSpeed; }
    // The lane of a point, 0..39.
    int LaneOf(const float point[3]) const;

private:
    struct Geometry {
        float leftWall[3];
        float rightWall[3];
        float line[3];
        float direction[3];
    };
    bool SegmentGeometry(int offset, Geometry* out) const;
    // The finder's frame at an offset; those from one behind to the horizon's end are kept.
    void FrameAhead(int offset, SegmentFrame* frame) const;
    int NearestSegment(const float point[3]) const;
    // The path's points within the search reach, in the simulation frame, once per update.
    void KeepSearchPoints() const;
    void ComputeRoadAxes();
    // The lanes over a body's position and its four corners, widened on each side.
    void BodyLanes(const Newton* body, int widen, int* lo, int* hi) const;
    // A footprint of four (x, z) corners in the simulation frame.
    void ObserveObject(const float corners[4][2], float weight);
    // Between the walls of the road's segment nearest the point.
    bool OnRoad(const float point[3]) const;
    // Sets or adds the weight as an obstacle at distance d in the lanes.
    void ScoreObstacle(int lane, float weight, float d);
    // The body of another car, its offset from this car and its distance along the road: the
    // observations of one neighbour (oncoming, following, beside, behind) all start from them,
    // so they are worked out once for the neighbour last seen.
    const Newton* See(Entity* other);
    // The lanes of the body last seen, before widening.
    void SeenLanes(int widen, int* lo, int* hi);

    float m_score[AILP_MAXLANES] = {};
    float m_freeDistance[AILP_MAXLANES] = {};
    float m_freeTime[AILP_MAXLANES] = {};
    float m_closingSpeed[AILP_MAXLANES] = {};
    CarBase* m_car = nullptr;
    float m_carPosition[3] = {};
    float m_carVelocity[3] = {};
    float m_roadDirection[3] = {0, 0, 1};
    float m_lateral[3] = {1, 0, 0};
    float m_speed = 0.0f;
    float m_horizonTime = 0.0f;
    float m_bestDistance = 0.0f;
    int32_t m_bestLane = kCarLane;
    PathFinder m_finder;
    int32_t m_carLane = kCarLane;
    int32_t m_horizonSegment = 0;
    float m_horizonDistance = 0.0f;
    float m_carBehindSegmentPoint = 0.0f;
    float m_wantedSpeed = 0.0f;
    const Newton* m_ownBody = nullptr;
    Entity* m_seen = nullptr;
    const Newton* m_seenBody = nullptr;
    float m_seenOffset[3] = {};
    float m_seenAlong = 0.0f;
    int32_t m_seenLanes[2] = {};
    bool m_seenLanesKept = false;
    // The frames and geometries of the offsets kFirstKept onward, worked out once per update:
    // the horizon, the walls and the road's axes ask for the same few segments again and again.
    enum { kFirstKept = -1, kKeptFrames = kMaxHorizonSegments + 3, kKeptGeometries = kKeptFrames - 1 };
    mutable SegmentFrame m_frames[kKeptFrames];
    mutable bool m_frameKept[kKeptFrames] = {};
    mutable Geometry m_geometries[kKeptGeometries];
    mutable bool m_geometryKept[kKeptGeometries] = {};
    // The nearest-segment search asks for every point from kSearchSegments behind to as many ahead,
    // once for the aim and once for each object near the road: the points are worked out once.
    enum { kSearchSegments = 100 };
    mutable float m_searchPoints[2 * kSearchSegments + 1][3];
    mutable int32_t m_searchFirst = 0;
    mutable int32_t m_searchLast = -1;
    mutable bool m_searchKept = false;
};

// The base of the cop and roadblock locations: where a locator of the level stands.
class Location {
public:
    Location() {}
    // Without a locator the position is zero and the slice -1.
    void set(int index, const float* locatorPosition);
    int getIndex() const { return m_index; }
    int getSlice() const { return m_slice; }
    const float* getLocator() const { return m_locator; }
    const float* getPosition() const { return m_position; }

protected:
    int32_t m_index = 0;
    int32_t m_slice = -1;
    const float* m_locator = nullptr;
    float m_position[3] = {};
};

}  // namespace AI
