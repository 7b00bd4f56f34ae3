/*
 * Runs the roadblock places: picks one ahead of the perp, parks up to two cops there and lays a
 * spike strip beside them. The order is allocateLocation(), which claims a place, then the cops,
 * then the strip, and release() at the end. Each newcomer shifts those already parked, so the line
 * stays centred on the locator. Locators, teleport() and the bodies share one z sign; the cars'
 * getPosition() and the AI network use the other, hence the negated z values.
 */
#include "source/game_objects/ai/airoadblocklocations.h"

#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

const float kNoAxis[3] = {0.0f, 0.0f, 0.0f};

// The body's forward axis (its third row), zero without a body.
const float* ForwardOf(const CarBase& car) {
    const Newton* body = car.getNewton();
    return body ? Newton::GetForwardAxis(body) : kNoAxis;
}

float HalfLengthOf(const CarBase& car) {
    const Newton* body = car.getNewton();
    return body ? body->halfDim[2] : 0.0f;
}

// Moves the car along the axis from where it stands, keeping its orientation.
void Shift(CarBase& car, const float axis[3], float distance) {
    const float* p = car.getPosition();
    // getPosition() has the opposite z sign to teleport() and the body axes, so z is negated
    // before the axis is added.
    const float at[3] = {p[0] + axis[0] * distance, p[1] + axis[1] * distance, -p[2] + axis[2] * distance};
    const Newton* body = car.getNewton();
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (body)
        for (int k = 0; k < 9; ++k) m[k] = body->orientMat[k];
    car.teleport(at, m, false);
}

}  // namespace

void LocatorPlacementMatrix(const float quaternion[4], float m[9]) {
    Math_QuatToMatrix(quaternion, m);
    // Mirroring z on both sides flips the elements that mix z with x or y; m[8] would flip twice,
    // so it stays, and the result is still a proper rotation.
    m[2] = -m[2];
    m[5] = -m[5];
    m[6] = -m[6];
    m[7] = -m[7];
}

// ---- RoadblockLocation ------------------------------------------------------------------------

void RoadblockLocation::place(int index, const LevelLocator* locator, int slice) {
    m_index = index;
    // getStartLocator() casts this pointer back to LevelLocator, so position must remain the first
    // member of that struct.
    m_locator = locator ? locator->position : nullptr;
    for (int k = 0; k < 3; ++k) m_position[k] = locator ? locator->position[k] : 0.0f;
    m_slice = slice;
    m_path = nullptr;
    m_segment = -1;
    m_onRoadway = false;
    reset();
}

void RoadblockLocation::findRoad(AINetwork* network) {
    m_path = nullptr;
    m_segment = -1;
    m_onRoadway = false;
    if (!network) return;
    const float at[3] = {m_position[0], m_position[1], -m_position[2]};
    const float heading[3] = {1.0f, 0.0f, 0.0f};
    NetworkWalker walker;
    int segment = -1, direction = 0;
    network->locate(&walker, &segment, &direction, heading, at, nullptr, false);
    const Path* path = walker.getCurrentPath();
    if (segment < 0 || !path) return;
    m_path = path;
    m_segment = segment;
    const Segment* s = path->GetSegment(segment);
    SegmentFrame frame;
    path->GetFrame(segment, &frame);
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = at[k] - frame.position[k];
    // Offset from the segment's frame along its side axis: with right at -5 and left at 7, an
    // offset of 3 is on the roadway and 8 is not.
    const float side = frame.side[0] * d[0] + frame.side[1] * d[1] + frame.side[2] * d[2];
    // Within the road: between its right edge and its left edge.
    m_onRoadway = s && side >= s->right && side <= s->left;
}

// Only forgets the cops and the strip; release() is the one that tells them before coming here.
void RoadblockLocation::reset() {
    m_inUse = false;
    m_numCops = 0;
    m_cops[0] = m_cops[1] = nullptr;
    m_spikestrip = nullptr;
    m_perpPassed = false;
}

bool RoadblockLocation::addCop(CopBase* cop) {
    if (m_numCops >= kMaxCops) return false;
    m_cops[m_numCops++] = cop;
    return true;
}

CopBase* RoadblockLocation::getCop(int index) const {
    SSASSERT(index >= 0, "index >= 0");
    SSASSERT(index < m_numCops, "index < m_numCops");
    return index >= 0 && index < m_numCops ? m_cops[index] : nullptr;
}

// The first cop stands on the locator point; a second pushes it forward and takes the space
// behind. With half lengths 2 and 3 and a fudge of 1, the first moves by (6 + 1) / 2 = 3.5 and the
// second goes to -(4 + 1) / 2 = -2.5: the centres are 6 apart, which leaves a gap of 1. The index
// is returned on every path, so it does not show whether the cop was added.
int RoadblockLocation::assignCopToRoadblock(CopBase& cop) {
    const float fudge = CopDispatcher::ms_fudgeSpacing;
    float f[3] = {0.0f, 0.0f, 0.0f};
    float spacing = 0.0f;
    if (m_numCops == 1) {
        CopBase* cop1 = m_cops[0];
        SSASSERT(cop1->isRoadblockCop(), "cop1->IsRoadblockCop()");
        const float* axis = ForwardOf(*cop1);
        for (int k = 0; k < 3; ++k) f[k] = axis[k];
        Shift(*cop1, f, (2.0f * HalfLengthOf(cop) + fudge) * 0.5f);
        spacing = 2.0f * HalfLengthOf(*cop1) + fudge;
    }
    const LevelLocator* locator = getStartLocator();
    SSASSERT(locator, "start_locator");
    if (!locator) return m_index;
    if (!addCop(&cop)) {
        AIPrintf("AI::RoadblockLocation::assignCopToRoadblock(): location %d is full\n", m_index);
        return m_index;
    }
    AIPrintf("AI::RoadblockLocation::assignCopToRoadblock(): assigned cop %d to location %d\n", cop.getCopNumber(),
             m_index);
    float position[3] = {locator->position[0], locator->position[1], locator->position[2]};
    float m[9];
    LocatorPlacementMatrix(locator->orientation, m);
    // addCop() has already counted this cop, so 2 means it is the second. Negating the first and
    // third rows is a half turn about the up row.
    if (m_numCops == 2) {
        // Back to back through the locator point.
        for (int k : {0, 1, 2, 6, 7, 8}) m[k] = -m[k];
        for (int k = 0; k < 3; ++k) position[k] += f[k] * (spacing * -0.5f);
    }
    cop.teleport(position, m, false);
    SSASSERT(cop.isRoadblockCop(), "cop.IsRoadblockCop()");
    SSASSERT(cop.getCar(), "carObj");
    if (cop.getCar())
        if (CarManager* cars = carManager()) cars->SetStartPose(cop.getCarIndex(), position, m);
    cop.setEnabled(true);
    if (AICop* ai = cop.asAICop()) ai->handleEvent(kCopEventRoadblock);
    return m_index;
}

// Assign the cops first: their number and lengths decide where the strip goes. Continuing with
// half lengths 2 and 3, a fudge of 1 and a strip 4 wide, both cops move by (4 + 1) / 2 = 2.5,
// total is 5 + 7 = 12 and the strip goes to -6. It then spans -8 to -4, next to the second cop at
// -3 to 3. Without cops it lies on the locator point.
void RoadblockLocation::assignSpikestripToRoadblock(Spikestrip& strip) {
    const float fudge = CopDispatcher::ms_fudgeSpacing;
    float f[3] = {0.0f, 0.0f, 0.0f};
    float total = 0.0f;
    const Newton* stripBody = strip.getNewton();
    const float stripHalfWidth = stripBody ? stripBody->halfDim[0] : 0.0f;
    if (m_numCops > 0) {
        const float* axis = ForwardOf(*m_cops[0]);
        for (int k = 0; k < 3; ++k) f[k] = axis[k];
        const float shift = (2.0f * Spikestrip::ms_sizeScale * stripHalfWidth + fudge) * 0.5f;
        // Both cops move along the first cop's axis, since the second one faces the other way.
        for (int i = 0; i < m_numCops; ++i) {
            Shift(*m_cops[i], f, shift);
            total += 2.0f * HalfLengthOf(*m_cops[i]) + fudge;
        }
    }
    const LevelLocator* locator = getStartLocator();
    SSASSERT(locator, "start_locator");
    if (!locator) return;
    if (Newton* body = strip.getNewton()) Newton::SetVisible(body, true);
    m_spikestrip = &strip;
    strip.setLocation(this);
    AIPrintf("AI::RoadblockLocation::assignSpikestripToRoadblock:: assigned spikestrip %d to location %d\n",
             strip.getId(), m_index);
    float placement[9];
    LocatorPlacementMatrix(locator->orientation, placement);
    // A quarter turn about the up row: the strip's length runs along the line of the cars.
    const float m[9] = {placement[6], placement[7], placement[8], placement[3], placement[4],
                        placement[5], -placement[0], -placement[1], -placement[2]};
    float position[3] = {locator->position[0], locator->position[1], locator->position[2]};
    if (total != 0.0f)
        for (int k = 0; k < 3; ++k) position[k] += f[k] * (total * -0.5f);
    strip.placeAt(position, m);
}

// With 100 slices and the place at 10, a perp at 95 gives -85, wrapped to 15: still ahead. A perp
// at 12 gives -2, wrapped to 98, which is more than 50: passed.
bool RoadblockLocation::perpHasPassed(const Entity* perp) const {
    const CarBase* car = perp ? const_cast<Entity*>(perp)->asCarBase() : nullptr;
    const int slices = AICop::ms_numSlices();
    int ahead = m_slice - AICop::ms_sliceOf(car);
    if (ahead < 0) ahead += slices;
    return ahead > slices / 2;
}

void RoadblockLocation::release() {
    // The cops and the strip are told before reset() drops the pointers to them.
    for (int i = 0; i < m_numCops; ++i)
        if (AICop* cop = m_cops[i] ? m_cops[i]->asAICop() : nullptr) cop->handleEvent(kCopEventSpeederEscaped);
    if (m_spikestrip) m_spikestrip->deactivate();
    reset();
}

// ---- RoadblockLocationManager -----------------------------------------------------------------

void RoadblockLocationManager::LevelInit() {
    releaseArray();
    allocateList();
    resetAll();
}

void RoadblockLocationManager::findRoads() {
    System* ai = aiSystem();
    AINetwork* network = ai ? ai->getNetwork(0) : nullptr;
    for (uint32_t i = 0; i < m_numLocations; ++i) m_locations[i].findRoad(network);
}

void RoadblockLocationManager::resetAll() {
    for (uint32_t i = 0; i < m_numLocations; ++i) m_locations[i].reset();
}

RoadblockLocation* RoadblockLocationManager::find(int id) {
    return id >= 0 && uint32_t(id) < m_numLocations ? &m_locations[id] : nullptr;
}

int RoadblockLocationManager::numSlices() const { return AICop::ms_numSlices(); }

bool RoadblockLocationManager::isLooped() const {
    TrackManager* tracks = trackManager();
    return tracks && tracks->IsLooped();
}

int RoadblockLocationManager::sliceOf(const CarBase* car) const { return AICop::ms_sliceOf(car); }

bool RoadblockLocationManager::isSeen(const RoadblockLocation& location) const {
    System* ai = aiSystem();
    if (!ai) return false;
    const float* p = location.getPosition();
    const float at[3] = {p[0], p[1], -p[2]};
    return ai->isHumanNear(at, ai->getRaceTune().getFloat(kTuneRoadblockPlayerDistance));
}

RoadblockLocation* RoadblockLocationManager::allocateLocation(Entity* perp) {
    CarBase* car = perp ? perp->asCarBase() : nullptr;
    if (!car) return nullptr;
    SSASSERT(car->getCar(), "e_cobj");
    const int s = sliceOf(car);
    const bool looped = isLooped();
    const int slices = numSlices();
    // Frozen cops do not mind being seen.
    const bool freeze = CopDispatcher::instance()->freezeCops();
    RoadblockLocation* best = nullptr;
    bool bestSeen = false;
    int bestAhead = 0;
    for (uint32_t i = 0; i < m_numLocations; ++i) {
        RoadblockLocation& location = m_locations[i];
        if (location.isInUse()) continue;
        // On an open track a place behind the perp is out of the question; on a loop it is kept
        // and counted as nearly a lap ahead.
        if (!looped && location.getSlice() < s) continue;
        const bool seen = !freeze && isSeen(location);
        int ahead = location.getSlice() - s;
        if (ahead < 0) ahead += slices;
        // A seen best gives way to any unseen place or a nearer seen one, an unseen best only to a
        // nearer unseen one; ties keep the earlier place. On a loop of 100 with the perp at 90, a
        // seen place at 95 (5 ahead) loses to an unseen one at 10 (20 ahead), which then holds
        // against an unseen one at 40 (50 ahead).
        const bool takes = !best || (bestSeen && (!seen || ahead < bestAhead)) || (!bestSeen && !seen && ahead < bestAhead);
        if (takes) {
            best = &location;
            bestSeen = seen;
            bestAhead = ahead;
        }
    }
    if (!best) {
        AIPrintf("RoadblockLocationManager::allocateLocation(): failed to get location (%d locations)\n",
                 int(m_numLocations));
        return nullptr;
    }
    // Claimed at once, so the next call skips this place even before a cop is assigned; reset()
    // frees it.
    best->setInUse(true);
    AIPrintf("RoadblockLocationManager::allocateLocation(): got location %d: %d slices (%d locations)\n",
             best->getIndex(), bestAhead, int(m_numLocations));
    return best;
}

}  // namespace AI
