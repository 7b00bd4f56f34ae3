// The pursuit helicopters of a level and their barrels: built from the level's booms by name,
// lent to chases and helicopters, taken back, and flown at every simulation step.
#pragma once

#include <cstdint>

namespace AI {

class Helicopter;
class HelicopterProjectile;

class HelicopterManager {
public:
    enum { kMaxHelicopters = 2, kMaxHelicopterProjectiles = 5 };

    static HelicopterManager* instance();
    // Scans the level's booms for "helicopter", "blades_main", "blades_tail" and "Tbarrel...";
    // returns the helicopters built. The count is that of the local human cars (at most 2).
    int levelInit(int count);
    Helicopter* acquireHelicopter();
    void releaseHelicopter(Helicopter* helicopter);
    bool anyHelicopterFree() const;
    int countFreeProjectiles() const;
    HelicopterProjectile* acquireProjectile();
    int getNumProjectiles() const { return m_projectileCount; }
    int getNumHelicopters() const { return m_helicopterCount; }
    Helicopter* getHelicopter(int i) const { return i >= 0 && i < kMaxHelicopters ? m_helicopters[i] : nullptr; }
    HelicopterProjectile* getProjectile(int i) const {
        return i >= 0 && i < kMaxHelicopterProjectiles ? m_projectiles[i] : nullptr;
    }
    // Level reset: every helicopter free, every barrel back in the pool.
    void resetAll();
    // Level end: the objects go with the entity list; the manager forgets them.
    void clear();
    void update() {}
    // Every simulation step: the flight of the enabled helicopters.
    void simulate();

    // The [helicopter] values of AIChaseDefs.ini that are no times.
    static float ms_bladeRotationIncrement;
    static float ms_projectileDropHeight;
    static float ms_projectileMass;
    static float ms_projectileElasticity;

private:
    Helicopter* m_helicopters[kMaxHelicopters] = {};
    int32_t m_helicopterCount = 0;
    HelicopterProjectile* m_projectiles[kMaxHelicopterProjectiles] = {};
    int32_t m_projectileCount = 0;
};

}  // namespace AI
