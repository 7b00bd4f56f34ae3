// The pursuit helicopters of a level and their barrels.
#pragma once

#include "source/utilities/debug/calltrace.h"

namespace AI {

class Helicopter;

class HelicopterManager {
public:
    static HelicopterManager* instance();
    // The level's helicopters, by the number of human racers.
    void levelInit(int humanRacers) { m_humanRacers = humanRacers; }
    int getHumanRacers() const { return m_humanRacers; }
    void update() {}
    // Every simulation step: the flight of the enabled helicopters.
    void simulate() {}
    void clear() {}
    // A free helicopter for a chase; null when the level has none left.
    Helicopter* acquireHelicopter() { return nullptr; }
    // A helicopter that never flew goes back to the pool.
    void releaseHelicopter(Helicopter* helicopter) {
        (void)helicopter;
        CallTrace_Note("AI::HelicopterManager::releaseHelicopter");
    }

    // The [helicopter] values of AIChaseDefs.ini that are no times.
    static float ms_bladeRotationIncrement;
    static float ms_projectileDropHeight;
    static float ms_projectileMass;
    static float ms_projectileElasticity;

private:
    int m_humanRacers = 0;
};

}  // namespace AI
