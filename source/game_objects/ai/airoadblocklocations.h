// Roadblock places: the level's roadblock locators (list 3), where one or two roadblock cops
// park across the road, with a spike strip continuing their line when the roadblock has one.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aicoplocations.h"

struct LevelLocator;

namespace AI {

class AINetwork;
class Path;
class Spikestrip;

// The placement matrix of a locator's quaternion (the elements that mix z with x and y flip).
void LocatorPlacementMatrix(const float quaternion[4], float m[9]);

class RoadblockLocation : public Location {
public:
    enum { kMaxCops = 2 };
    void set(int index, const float* locatorPosition) {
        Location::set(index, locatorPosition);
        m_path = nullptr;
        m_segment = -1;
        m_onRoadway = false;
        reset();
    }
    // Placing a location by hand: its locator and drive-path slice.
    void place(int index, const LevelLocator* locator, int slice);

    // The nearest car path and segment, and whether the place lies within the road there.
    void findRoad(AINetwork* network);
    // Free again: no cops, no strip, not passed (the road stays).
    void reset();
    // Stands the cop at the locator (two back to back); the location's index.
    int assignCopToRoadblock(CopBase& cop);
    // Lays the strip across the road, continuing the line of the cops.
    void assignSpikestripToRoadblock(Spikestrip& strip);
    // The perp is more than half the drive path beyond the place.
    bool perpHasPassed(const Entity* perp) const;
    // The chase ended: the cops told, the strip taken back, the place free.
    void release();
    // False for a third cop.
    bool addCop(CopBase* cop);

    CopBase* getCop(int index) const;
    int getNumCops() const { return m_numCops; }
    const LevelLocator* getStartLocator() const { return reinterpret_cast<const LevelLocator*>(m_locator); }
    bool isInUse() const { return m_inUse; }
    void setInUse(bool on) { m_inUse = on; }
    bool isOnRoadway() const { return m_onRoadway; }
    Spikestrip* getSpikestrip() const { return m_spikestrip; }
    bool getPerpPassed() const { return m_perpPassed; }
    void setPerpPassed(bool on) { m_perpPassed = on; }
    const Path* getPath() const { return m_path; }
    int getSegment() const { return m_segment; }

private:
    bool m_inUse = false;
    int32_t m_numCops = 0;
    CopBase* m_cops[kMaxCops] = {};
    Spikestrip* m_spikestrip = nullptr;
    bool m_perpPassed = false;
    const Path* m_path = nullptr;
    int32_t m_segment = -1;
    bool m_onRoadway = false;
};

class RoadblockLocationManager : public LocationManager<RoadblockLocation> {
public:
    RoadblockLocationManager() : LocationManager<RoadblockLocation>(kLocatorListRoadblock) {}
    const char* getName() const override { return "copRoadblockLocationManager"; }
    // The level's list built again, every place free.
    void LevelInit();
    // Once the route networks exist: every place finds its road on the car network.
    void findRoads();
    void resetAll();
    // The place for a roadblock ahead of the perp: unseen first, then fewest slices ahead;
    // null when none.
    virtual RoadblockLocation* allocateLocation(Entity* perp);
    // The location with the id, null when there is none.
    RoadblockLocation* find(int id);

    // What the choice reads of the world; a test replaces them.
    virtual int numSlices() const;
    virtual bool isLooped() const;
    virtual int sliceOf(const CarBase* car) const;
    // A local human car within Roadblock.playerDistance of the place.
    virtual bool isSeen(const RoadblockLocation& location) const;
};

}  // namespace AI
