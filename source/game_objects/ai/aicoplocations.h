// The places where idle cops wait: the generic location list built from one of the level's
// locator lists, the cop location record, the counting of cops at locations, and the speed-trap
// spawn locations handed out ahead of a racer that may be chased.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/ailaneprofile.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

namespace AI {

class CarBase;
class CopBase;
class Entity;

// The level manager's locator lists the locations come from.
enum LocatorList { kLocatorListCopSpawn = 1, kLocatorListArrest = 2, kLocatorListRoadblock = 3 };

// Builds the records from the level's locator list; the list's name goes to the log.
int LocationManager_CountLocators(int list);
const float* LocationManager_LocatorPosition(int list, int index);

template <class T>
class LocationManager {
public:
    explicit LocationManager(int locatorList) : m_locatorList(locatorList) {}
    virtual ~LocationManager() { releaseArray(); }
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    virtual const char* getName() const = 0;
    // Releases the records; no locations are left.
    virtual void clear() { releaseArray(); }

    int getLocatorList() const { return m_locatorList; }
    int getNumLocations() const { return int(m_numLocations); }
    T& getLocation(uint32_t index) {
        SSASSERT(index < m_numLocations, "index < m_numLocations");
        return m_locations[index < m_numLocations ? index : 0];
    }
    const T& getLocation(uint32_t index) const {
        SSASSERT(index < m_numLocations, "index < m_numLocations");
        return m_locations[index < m_numLocations ? index : 0];
    }

    // One record per locator of the level's list.
    void allocateList() {
        const int count = LocationManager_CountLocators(m_locatorList);
        allocate(count);
        AIPrintf("AI::LocationManager::allocateList(%s): got %d locations\n", getName(), int(m_numLocations));
        for (uint32_t i = 0; i < m_numLocations; ++i)
            m_locations[i].set(int(i), LocationManager_LocatorPosition(m_locatorList, int(i)));
    }
    // Records without locators (filled by hand where no level is loaded).
    void allocate(int count) {
        releaseArray();
        if (count <= 0) return;
        m_locations = new ("AI::LocationManager::m_locations", CLASS_LEVEL) T[count];
        m_numLocations = m_locations ? uint32_t(count) : 0;
    }

protected:
    void releaseArray() {
        delete[] m_locations;
        m_locations = nullptr;
        m_numLocations = 0;
    }

    int32_t m_locatorList;
    uint32_t m_numLocations = 0;
    T* m_locations = nullptr;
};

// A speed-trap place: the cop standing there, when it was last released and the racer it was
// last chosen for.
class CopLocation : public Location {
public:
    void set(int index, const float* locatorPosition) {
        m_initialTarget = nullptr;
        Location::set(index, locatorPosition);
    }
    // Placing a location by hand: its position and drive-path slice.
    void place(int index, const float position[3], int slice) {
        m_initialTarget = nullptr;
        m_index = index;
        m_locator = nullptr;
        for (int k = 0; k < 3; ++k) m_position[k] = position[k];
        m_slice = slice;
    }
    CopBase* getCop() const { return m_cop; }
    void setCop(CopBase* cop) { m_cop = cop; }
    int32_t getReleaseTick() const { return m_releaseTick; }
    void setReleaseTick(int32_t tick) { m_releaseTick = tick; }
    Entity* getInitialTarget() const { return m_initialTarget; }
    void setInitialTarget(Entity* target) { m_initialTarget = target; }

private:
    CopBase* m_cop = nullptr;
    int32_t m_releaseTick = 0;
    Entity* m_initialTarget = nullptr;
};

class CopLocationManager : public LocationManager<CopLocation> {
public:
    enum { kCoolDownTicks = 300 };
    explicit CopLocationManager(int locatorList) : LocationManager<CopLocation>(locatorList) {}
    const char* getName() const override { return "copLocation"; }
    virtual void LevelInit() = 0;
    virtual CopLocation* allocateLocation(CopBase* cop) = 0;

    void setMaxCopsAllowed(int count);
    uint32_t getMaxCopsAllowed() const { return m_maxCopsAllowed; }
    uint32_t getNumFree() const { return m_numFree; }
    uint32_t getNumAllocated() const { return m_numAllocated; }
    // The cops that may still be placed: none once the maximum is reached.
    uint32_t getNumAllocatable() const;
    // False (with a warning) when the cop holds no location.
    bool releaseLocation(const CopBase* cop);
    void releaseLocation(uint32_t index);
    void resetAll();
    void clear() override;
    // Holds no cop and is not cooling down.
    bool isFree(const CopLocation& location) const;

protected:
    uint32_t m_numFree = 0;
    uint32_t m_maxCopsAllowed = 0;
    uint32_t m_numAllocated = 0;
};

// The speed-trap spawn locations (locator list 1).
class CopSpawnLocationManager : public CopLocationManager {
public:
    CopSpawnLocationManager() : CopLocationManager(kLocatorListCopSpawn) {}
    const char* getName() const override { return "copSpawnLocationManager"; }
    void LevelInit() override;
    // An unseen place ahead of a chaseable racer not yet in a chase, fewest slices ahead first;
    // null when none or when the allowed cops are placed.
    CopLocation* allocateLocation(CopBase* cop) override;
    // The place without a cop fewest slices ahead of the cop, cooling down or not.
    virtual CopLocation* allocateNearestLocation(CopBase* cop);

    // What the choice reads of the world; a test replaces them.
    virtual int numSlices() const;
    virtual bool isLooped() const;
    // The car's drive-path slice.
    virtual int sliceOf(const CarBase* car) const;
    // The points of the car's current and next path segments; false without a path.
    virtual bool segmentPoints(const CarBase* car, float current[3], float next[3]) const;
    // A local human car within copSpawnDistanceThreshold of the place.
    virtual bool isSeen(const CopLocation& location) const;

private:
    int32_t m_allocationNumber = 0;
};

}  // namespace AI
