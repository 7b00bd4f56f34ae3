// Cop locations: counting cops at them, their cool-down, and choosing a speed-trap place.
#include "source/game_objects/ai/aicoplocations.h"

#include <cmath>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// No level manager counts as an empty list, so allocateList() then builds no records.
int LocationManager_CountLocators(int list) {
    LevelManager* level = levelManager();
    return level ? level->getNumLocators(list) : 0;
}

const float* LocationManager_LocatorPosition(int list, int index) {
    LevelManager* level = levelManager();
    LevelLocator* locator = level ? level->GetLocator(list, index) : nullptr;
    return locator ? locator->position : nullptr;
}

// ---- CopLocationManager -----------------------------------------------------------------------

void CopLocationManager::setMaxCopsAllowed(int count) {
    // Lowering the maximum evicts nobody: cops already placed keep their places, and
    // getNumAllocatable() returns 0 until enough are released.
    m_maxCopsAllowed = uint32_t(count);
    AIPrintf("AI::CopLocationManager::setMaxCopsAllowed(): max cops set to %d\n", count);
}

uint32_t CopLocationManager::getNumAllocatable() const {
    // The nearest-place booking takes no notice of the maximum, so the allocated count may pass it.
    if (m_numAllocated >= m_maxCopsAllowed) return 0;
    // The test above keeps this unsigned subtraction from wrapping. With a maximum of 4, 1
    // allocated and 2 free, room is 3 and the result 2.
    const uint32_t room = m_maxCopsAllowed - m_numAllocated;
    return m_numFree < room ? m_numFree : room;
}

bool CopLocationManager::releaseLocation(const CopBase* cop) {
    for (uint32_t i = 0; i < m_numLocations; ++i) {
        // Empty places hold a null cop, so without the null test a null argument would match the
        // first empty one.
        if (cop && m_locations[i].getCop() == cop) {
            releaseLocation(i);
            return true;
        }
    }
    AIPrintf("AI::CopLocationManager::releaseLocation(): WARNING!!! WARNING!!! WARNING!!! allocation for cop %d not "
             "found, could not release!!!!\n",
             cop ? cop->getCopNumber() : -1);
    return false;
}

// Expects a place that is held, as the free count goes up without a look at the record. An index
// out of range is ignored.
void CopLocationManager::releaseLocation(uint32_t index) {
    if (index >= m_numLocations) return;
    m_locations[index].setCop(nullptr);
    // Starts the cool-down that isFree() measures.
    m_locations[index].setReleaseTick(Now());
    ++m_numFree;
    if (m_numAllocated > 0) --m_numAllocated;
}

// Unlike a release, this starts no cool-down: the zeroed ticks let allocateLocation() use the
// places again at once.
void CopLocationManager::resetAll() {
    for (uint32_t i = 0; i < m_numLocations; ++i) {
        m_locations[i].setCop(nullptr);
        m_locations[i].setReleaseTick(0);
    }
    m_numAllocated = 0;
    m_numFree = m_numLocations;  // every place is empty again
}

// Deletes the records, so a CopLocation pointer handed out earlier is invalid from here on.
void CopLocationManager::clear() {
    releaseArray();
    m_numAllocated = 0;
}

bool CopLocationManager::isFree(const CopLocation& location) const {
    if (location.getCop()) return false;
    // Tick 0 means not released yet. The last tick still counts as cooling: a place released at
    // 1000 is busy through 1300 and free from 1301.
    if (location.getReleaseTick() != 0 && location.getReleaseTick() + kCoolDownTicks >= Now()) return false;
    return true;
}

// ---- CopSpawnLocationManager ------------------------------------------------------------------

void CopSpawnLocationManager::LevelInit() {
    m_numFree = m_numAllocated = 0;
    m_allocationNumber = 0;
    allocateList();
    for (uint32_t i = 0; i < m_numLocations; ++i) m_locations[i].setCop(nullptr);
    // The record count is known only after allocateList(). The maximum is not touched here; it
    // starts at 0, so allocateLocation() places nobody until setMaxCopsAllowed() raises it.
    m_numFree = m_numLocations;
}

int CopSpawnLocationManager::numSlices() const { return gGOBDatabase ? gGOBDatabase->GetNumSlices() : 0; }

bool CopSpawnLocationManager::isLooped() const {
    TrackManager* tracks = trackManager();
    return tracks && tracks->IsLooped();
}

int CopSpawnLocationManager::sliceOf(const CarBase* car) const {
    const Car_tObj* c = car ? car->getCar() : nullptr;
    SSASSERT(c != 0, "e_cobj != 0");
    return c ? c->GetPathSlice() : -1;
}

bool CopSpawnLocationManager::segmentPoints(const CarBase* car, float current[3], float next[3]) const {
    // The car must not be null. Both segments are needed to tell ahead from behind; when either is
    // missing the output arrays stay unwritten.
    const Segment* s0 = car->GetPathFinder().segmentAhead(0);
    const Segment* s1 = car->GetPathFinder().segmentAhead(1);
    if (!s0 || !s1) return false;
    for (int k = 0; k < 3; ++k) {
        current[k] = s0->position()[k];
        next[k] = s1->position()[k];
    }
    return true;
}

bool CopSpawnLocationManager::isSeen(const CopLocation& location) const {
    System* ai = aiSystem();
    if (!ai) return false;
    const float* p = location.getPosition();
    // Flips z to go from the place's simulation frame to the world frame.
    const float at[3] = {p[0], p[1], -p[2]};
    return ai->isHumanNear(at, CopBase::ms_copSpawnDistanceThreshold);
}

namespace {

float DistanceSquared(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// The best place found so far by allocateLocation(), carried over from one racer to the next; a
// null location means none yet.
struct Candidate {
    CopLocation* location = nullptr;
    bool seen = false;
    int slicesAhead = -1;
    // Unseen beats seen, then fewer slices ahead; the earlier keeps a tie.
    bool takes(bool isSeen, int ahead) const {
        if (!location) return true;
        // When just one of the two is seen, the newcomer wins exactly if the held one is the seen
        // one, however many slices ahead either lies.
        if (seen != isSeen) return seen;
        return ahead < slicesAhead;
    }
};

}  // namespace

// Scans the places once per chaseable racer, in list order, and books the best. The returned
// record stays owned by the manager. A null return leaves the counts as they were.
CopLocation* CopSpawnLocationManager::allocateLocation(CopBase* cop) {
    // Cooling places count as free here, so passing this test does not promise a place.
    if (m_numAllocated >= m_maxCopsAllowed || getNumAllocatable() == 0 || m_numFree == 0) return nullptr;
    Entity::List* elist = Entity::ms_list;
    SSASSERT(elist != 0, "elist != 0");
    if (!elist) return nullptr;
    ++m_allocationNumber;
    const bool looped = isLooped();
    const int slices = numSlices();
    Candidate best;
    for (int e = 0; e < elist->count(); ++e) {
        Entity* entity = elist->get(e);
        CarBase* car = entity ? entity->asCarBase() : nullptr;
        if (!car || !entity->isChaseable()) continue;
        Chaser* cp = entity->asChaser();
        SSASSERT(cp, "cp");
        if (cp && cp->getChase()) {
            AIPrintf("AI::CopSpawnLocationManager::allocateLocation(%d): %s %d is chaseable, but currently in a "
                     "chase.\n",
                     m_allocationNumber, car->getName(), entity->getId());
            continue;
        }
        const int s = sliceOf(car);
        float c0[3], c1[3];
        const bool points = segmentPoints(car, c0, c1);
        for (uint32_t i = 0; i < m_numLocations; ++i) {
            CopLocation& location = m_locations[i];
            if (!(location.getSlice() >= s || looped)) continue;
            int ahead = location.getSlice() - s;
            // Wraps round the loop: on 100 slices, a racer at 50 and a place at 40 give -10, hence
            // 90 ahead.
            if (ahead < 0) ahead += slices;
            if (!isFree(location)) continue;
            if (location.getSlice() == s) {
                // In the racer's own slice only a place nearer its next segment point is ahead. The
                // place lies in the simulation frame, the path's points in the world frame.
                if (!points) continue;
                const float* p = location.getPosition();
                const float at[3] = {p[0], p[1], -p[2]};
                // Squared distances are enough for a comparison. A place equally far from both
                // points does not count as ahead.
                if (!(DistanceSquared(at, c1) < DistanceSquared(at, c0))) continue;
            }
            const bool seen = isSeen(location);
            if (best.takes(seen, ahead)) {
                best.location = &location;
                best.seen = seen;
                best.slicesAhead = ahead;
                // Set together with the lead, so the target is the racer whose scan chose the
                // place. If a later racer takes the same place with fewer slices ahead, the target
                // changes too.
                location.setInitialTarget(entity);
            }
        }
        // Tested after the racer's whole scan, so that its nearest unseen place is found. A seen
        // best lets the next racers try for an unseen one.
        if (best.location && !best.seen) break;
    }
    if (!best.location) return nullptr;
    --m_numFree;
    best.location->setCop(cop);
    ++m_numAllocated;
    return best.location;
}

// Books for a cop that needs a place regardless: the maximum, the cool-down and human sight are
// not checked, and the slices are counted from the cop itself.
CopLocation* CopSpawnLocationManager::allocateNearestLocation(CopBase* cop) {
    if (m_numLocations == 0) return nullptr;
    const int s = sliceOf(cop);
    const int slices = numSlices();
    CopLocation* best = nullptr;
    int bestAhead = -1;
    for (uint32_t i = 0; i < m_numLocations; ++i) {
        CopLocation& location = m_locations[i];
        if (location.getCop()) continue;
        int ahead = location.getSlice() - s;
        // Wraps on an open track as well, so a place behind ranks as far ahead instead of being
        // dropped.
        if (ahead < 0) ahead += slices;
        if (!best || ahead < bestAhead) {
            best = &location;
            bestAhead = ahead;
        }
    }
    if (!best) return nullptr;
    // No racer took part in this choice, so a target left from an earlier booking is wiped.
    best->setInitialTarget(nullptr);
    if (m_numFree > 0) --m_numFree;
    best->setCop(cop);
    ++m_numAllocated;
    return best;
}

}  // namespace AI
