// The civilian cars of a race. Each waits off the road, without a body in the world, until the
// traffic manager drops it onto the route ahead of a local player's car, coming toward the
// player or going the same way. It then keeps one direction of travel, cruises in the middle of
// its side of the road, pulls over for chasing cops and after being hit, and goes back to
// waiting when its body leaves the simulation.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/track/bworldsim.h"

namespace AI {

class AITraffic : public CarBase {
public:
    enum { kWrongWayUnsettledTicks = 32 };
    explicit AITraffic(const TrafficCarProto* prototype);
    int getType() const override { return kTraffic; }

    void update() override;
    bool isHidden(const SSCameraDirector* director) const override {
        (void)director;
        return false;
    }
    void reset() override;
    // Keeps the car's direction of travel: each next path is entered at the end that matches it.
    Path* pickNextPath(const PathList& candidates) override;
    int getPreferredDirection() const override { return m_trafficDir; }
    void onCollision(const NewtonContact& contact) override;
    void onOncoming(Entity* other, float a, float b) override;
    bool onBlocked(Entity* other, float distance) override;
    void Control(DriverInput& controls) override;
    void addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) override;

    bool isWaiting() const { return m_active == 0; }
    // Takes the car off the road (when it is on it, or with tick 0) and stamps the tick.
    using CarBase::park;
    void park(int32_t tick);
    // Drops the car onto the route ahead of the player's car; false when there is no place.
    bool trySpawn(Vehicle* player);

    int32_t getParkTick() const { return m_parkTick; }
    int32_t getWaitUntilTick() const { return m_waitUntilTick; }
    int getTrafficDir() const { return m_trafficDir; }
    float getCruiseSpeed() const { return m_cruiseSpeed; }
    // While hit recently, or while a chasing cop is near on its route.
    bool mustPullOver() const;
    bool facesWrongWay() const;
    bool carCloseAhead() const;

private:
    void assertDirection() const;
    void takeOffRoad();

    int32_t m_parkTick = 0;
    int32_t m_active = 0;
    float m_startDelay = 0.0f;
    float m_cruiseSpeed = 0.0f;
    int32_t m_trafficDir = -1;
    int32_t m_waitUntilTick = 0;
    SimPos m_quadCache = {};
};

// Holds a race's traffic cars and places the waiting ones, one per interval.
class TrafficManager {
public:
    // The most traffic cars a race makes; the manager holds the first kMaxHeld of them.
    enum { kMaxTraffic = 16, kMaxHeld = 8 };
    void levelInit();
    // False when the manager already holds kMaxHeld cars.
    bool add(AITraffic* car);
    int getCount() const { return m_count; }
    AITraffic* getCar(int i) const { return i >= 0 && i < m_count ? m_cars[i] : nullptr; }
    void clear();
    void resetSpawnClock() { m_lastPlacement = 0; }
    void update();
    float getInterval() const { return m_interval; }
    int32_t getLastPlacement() const { return m_lastPlacement; }

private:
    int32_t m_count = 0;
    AITraffic* m_cars[kMaxHeld] = {};
    int32_t m_lastPlacement = 0;
    float m_interval = 5.0f;
};

}  // namespace AI
