// The pursuit helicopters of a level and their barrels.
#pragma once

namespace AI {

class HelicopterManager {
public:
    static HelicopterManager* instance();
    void update() {}
    // Every simulation step: the flight of the enabled helicopters.
    void simulate() {}
    void clear() {}
};

}  // namespace AI
