// Test support: a racing car's driver that drives nothing of its own, for tests of the code around it.
#pragma once

#include "source/game_objects/ai/airacerbase.h"

namespace aitest {

struct IdleDriver : AI::RacerBase {
    IdleDriver() : RacerBase(nullptr) {}
    void setDistanceLeft(float d) { m_distanceLeft = d; }
    // Before the first lap the race distance is minus the distance to go.
    void setRaceDistance(float d) {
        m_lapsCompleted = -1;
        m_distanceLeft = -d;
    }
    // A route of its own; below 0 the network's.
    float getRouteLength() const override { return routeLength >= 0.0f ? routeLength : RacerBase::getRouteLength(); }
    float routeLength = -1.0f;
    int getType() const override { return type; }
    void update() override {}
    void Control(DriverInput&) override {}
    int type = AI::kRacer;
};

}  // namespace aitest
