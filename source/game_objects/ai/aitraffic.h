// The traffic cars of a race and when they are placed.
#pragma once

namespace AI {

class TrafficManager {
public:
    void levelInit() {}
    void clear() {}
    void resetSpawnClock() {}
    void update() {}
};

}  // namespace AI
