// The traffic cars of a race and when they are placed.
#pragma once

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class AITraffic : public CarBase {
public:
    explicit AITraffic(const TrafficCarProto* prototype) : CarBase(prototype) {}
    int getType() const override { return kTraffic; }
    // The traffic car's own driving comes with its cruise.
    void Control(DriverInput& controls) override { (void)controls; }
};

class TrafficManager {
public:
    enum { kMaxTraffic = 16 };
    void levelInit() {}
    // The car waits, out of the world, until it is placed; false when the table is full.
    bool add(AITraffic* car) {
        if (m_count >= kMaxTraffic) return false;
        m_cars[m_count++] = car;
        return true;
    }
    int getCount() const { return m_count; }
    AITraffic* getCar(int i) const { return i >= 0 && i < m_count ? m_cars[i] : nullptr; }
    void clear() { m_count = 0; }
    void resetSpawnClock() {}
    void update() {}

private:
    AITraffic* m_cars[kMaxTraffic] = {};
    int m_count = 0;
};

}  // namespace AI
