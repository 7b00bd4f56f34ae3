// The pursuit helicopters of a level and their barrels.
#pragma once

namespace AI {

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

private:
    int m_humanRacers = 0;
};

}  // namespace AI
