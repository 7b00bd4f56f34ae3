// The lane profile: the road ahead cut into lanes, each weighed by what is seen in it (walls,
// road edges, other cars, spike strips), from which a car picks its aim point and speed.
#pragma once

namespace AI {

class CarBase;
class Entity;
class PathFinder;

// Until the lanes are weighed every update fails, so a car keeps its own aim and speed.
class AILaneProfile {
public:
    bool Update(CarBase* car, float horizonTime, const PathFinder& finder, const float aim[3], float speed,
                float bestWeight) {
        (void)car, (void)horizonTime, (void)finder, (void)aim, (void)speed, (void)bestWeight;
        return false;
    }
    void ObserveWalls(float weight) { (void)weight; }
    void ObserveRoadEdges(float weight) { (void)weight; }
    void ObserveOncomingCar(Entity* other, float weight, CarBase* self) { (void)other, (void)weight, (void)self; }
    void ObserveFollowingCar(Entity* other, float weight, float range, CarBase* self) {
        (void)other, (void)weight, (void)range, (void)self;
    }
    void ObserveSideCar(Entity* other, float weight, float margin, float sideMargin) {
        (void)other, (void)weight, (void)margin, (void)sideMargin;
    }
    void ObserveSpikestrip(Entity* strip, float weight) { (void)strip, (void)weight; }
    void ObserveDriveSide(int side, float weight) { (void)side, (void)weight; }
    bool GetResult(float outAim[3], float* outSpeed) {
        (void)outAim, (void)outSpeed;
        return false;
    }
};

}  // namespace AI
