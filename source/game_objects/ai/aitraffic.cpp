#include "source/game_objects/ai/aitraffic.h"

#include <algorithm>
#include <cmath>

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/ailaneprofile.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {
const float kPullOverSpeed = 6.70545f;   // 15 mph
const float kMinLookAhead = 8.9406f;     // 20 mph's worth of metres
const float kHitSpeed = 4.4703f;         // 10 mph
const float kHitReference = 13.4109f;    // 30 mph: 5 s at the road side
const float kCopNear = 50.0f;
const float kCloseAheadRange = 30.0f;
const float kSpawnRaise = 1.0f;
const float kSpawnSpeed = 3.0f;
const float kOncomingShare = 0.75f;

int32_t SecondsToTicks(float seconds) { return int32_t(seconds * 60.0f); }

bool IsTrafficEntity(const Entity* e) { return e && e->getType() == kTraffic; }

// The car whose body the contact touched, null for other bodies.
Car_tObj* CarOf(const Newton* body) {
    if (!body || body->ownerKind != kNewtonOwnerCar) return nullptr;
    return static_cast<Car_tObj*>(Newton_GetOwner(body));
}
}  // namespace

AITraffic::AITraffic(const TrafficCarProto* prototype) : CarBase(prototype) {
    if (prototype) {
        m_startDelay = prototype->getStartDelay();
        m_cruiseSpeed = prototype->getCruiseSpeed();
    }
}

void AITraffic::assertDirection() const {
    SSASSERT_EXPR(m_trafficDir == m_pathFinder.getDirection(), "(mTrafficDir==m_pathFinder.GetDirection())",
                  "Traffic PATH DIRECTION was changed");
}

void AITraffic::takeOffRoad() {
    setEnabled(false);
    if (Newton* body = getNewton()) {
        Newton_SetActive(body, false);
        Newton::SetVisible(body, false);
    }
    m_active = 0;
}

void AITraffic::park(int32_t tick) {
    // A waiting car keeps the tick it left the road at.
    if (!m_active && tick != 0) return;
    takeOffRoad();
    m_parkTick = tick;
    m_waitUntilTick = 0;
}

void AITraffic::reset() {
    CarBase::reset();
    park(0);
    m_waitUntilTick = 0;
    m_trafficDir = -1;
}

bool AITraffic::trySpawn(Vehicle* player) {
    if (!isWaiting() || !player) return false;
    if (Now() < m_parkTick + SecondsToTicks(m_startDelay)) return false;
    const PathFinder& theirs = player->GetPathFinder();
    const int farthest = theirs.maxOffsetAhead(0);
    SegmentFrame frame;
    bool found = false;
    for (int offset = 10; offset < farthest; offset += 10) {
        const Path* path = theirs.pathAhead(offset);
        if (!path || path->GetDifficulty() > 1) continue;
        SegmentFrame here;
        theirs.frameAhead(offset, &here);
        const float point[3] = {here.position[0], here.position[1], -here.position[2]};
        if (!BWorldSim_FindQuad(point, &m_quadCache)) break;  // the loaded world ends here
        frame = here;
        found = true;
    }
    if (!found) return false;

    setEnabled(true);
    if (Newton* body = getNewton()) {
        Newton_SetActive(body, true);
        Newton::SetVisible(body, true);
    }
    m_active = 1;
    m_pathFinder = theirs;

    // The frame's heading in the body's frame, then a quarter turn one way or the other.
    float rows[9] = {frame.direction[0], 0.0f, -frame.direction[2], 0.0f, 1.0f, 0.0f,
                     frame.direction[2], 0.0f, frame.direction[0]};
    const float flat = std::sqrt(frame.direction[0] * frame.direction[0] + frame.direction[2] * frame.direction[2]);
    if (flat > 0.0f) {
        for (int k : {0, 2, 6, 8}) rows[k] /= flat;
    } else {
        rows[0] = rows[8] = 1.0f;
    }
    const int theirDir = theirs.getDirection() < 0 ? -1 : 1;
    float turned[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    if (Sim_RandomFloat() <= kOncomingShare) {
        m_trafficDir = -theirDir;
        // -0.25 revolution: the car faces back along the frame.
        for (int k = 0; k < 3; ++k) {
            turned[k] = rows[6 + k];
            turned[6 + k] = -rows[k];
        }
        m_pathFinder.turnRound();
    } else {
        m_trafficDir = theirDir;
        for (int k = 0; k < 3; ++k) {
            turned[k] = -rows[6 + k];
            turned[6 + k] = rows[k];
        }
    }

    const float point[3] = {frame.position[0], frame.position[1] + kSpawnRaise, -frame.position[2]};
    if (AINetwork* network = getNetwork()) {
        NetworkWalker walker = m_pathFinder.walker();
        int segment = -1, direction = 0;
        network->locate(&walker, &segment, &direction, frame.direction, frame.position, &m_pathFinder, true);
        m_pathFinder.reset();
        if (walker.getCurrentPath()) m_pathFinder.setFrom(walker, segment, m_trafficDir, this);
    } else {
        m_pathFinder.reset();
    }
    teleport(point, turned, true);

    const Path* path = m_pathFinder.getCurrentPath();
    if (path && path->GetDifficulty() == 1) {
        if (m_car) m_car->DoRollingReset(kSpawnSpeed);
        m_waitUntilTick = 0;
        return true;
    }
    takeOffRoad();
    return false;
}

void AITraffic::update() {
    if (!m_active) return;
    const Newton* body = getNewton();
    if (!body || !Newton::IsActive(body)) {
        park(Now());
        return;
    }
    CarBase::update();
    if (m_active) assertDirection();
}

bool AITraffic::mustPullOver() const {
    if (m_waitUntilTick != 0 && Now() < m_waitUntilTick) return true;
    for (int i = 0; i < getNumNeighbours(); ++i) {
        Entity* other = neighbour(i);
        if (!other || !other->asCarBase() || !isOnMyRoute(other)) continue;
        CopBase* cop = other->asCopBase();
        if (cop && cop->getChase() && distanceTo(other) < kCopNear) return true;
    }
    return false;
}

bool AITraffic::facesWrongWay() const {
    if (!m_pathFinder.hasPath()) return false;
    const Newton* body = getNewton();
    if (!body) return false;
    if (body->airTime > kWrongWayUnsettledTicks) return true;
    SegmentFrame frame;
    m_pathFinder.frameAhead(0, &frame);
    const float sign = m_pathFinder.getDirection() < 0 ? -1.0f : 1.0f;
    const float travel[3] = {frame.direction[0] * sign, frame.direction[1] * sign, -frame.direction[2] * sign};
    return v3dot(Newton::GetForwardAxis(body), travel) < 0.5f;
}

bool AITraffic::carCloseAhead() const {
    const Newton* own = getNewton();
    if (!own) return false;
    const float* axes = Newton::GetOrientationMatrix(own);
    for (int i = 0; i < getNumNeighbours(); ++i) {
        Entity* other = neighbour(i);
        if (!other || !other->asCarBase() || !isOnMyRoute(other)) continue;
        if (distanceTo(other) > kCopNear) break;
        const Newton* body = other->asCarBase()->getNewton();
        if (!body) continue;
        const float rel[3] = {body->position[0] - own->position[0], body->position[1] - own->position[1],
                              body->position[2] - own->position[2]};
        const float side = v3dot(axes, rel);
        const float ahead = v3dot(axes + 6, rel);
        if (ahead > own->halfDim[2] && ahead < kCloseAheadRange && std::fabs(side) < 2.0f * own->halfDim[0])
            return true;
    }
    return false;
}

void AITraffic::Control(DriverInput& controls) {
    if (isWaiting()) return;
    assertDirection();
    const float distance = std::max(kMinLookAhead, std::fabs(getSpeed()));
    float aim[3];
    float speed = 0.0f;
    const Segment* segment = nullptr;
    SegmentFrame frame;
    if (!m_pathFinder.targetAhead(aim, &speed, &segment, &frame, distance, getPosition(), false)) return;
    float wanted = m_cruiseSpeed;
    const bool forward = m_pathFinder.getDirection() > 0;
    if (mustPullOver()) {
        for (int k = 0; k < 3; ++k) aim[k] = frame.position[k] + (forward ? frame.rightOffset[k] : -frame.rightOffset[k]);
        wanted = std::fabs(getLateralPosition()) > 0.75f ? 0.0f : kPullOverSpeed;
    } else if (facesWrongWay()) {
        if (recoverHeading(controls, kPullOverSpeed)) return;
    } else {
        // The middle of the car's own side of the road.
        const float* edge = forward ? frame.rightOffset : frame.leftOffset;
        for (int k = 0; k < 3; ++k) aim[k] = frame.position[k] + 0.5f * edge[k];
        if (!avoidTraffic(aim, aim, m_cruiseSpeed, &wanted, 10.0f) && carCloseAhead()) wanted = 0.0f;
    }
    steerToward(aim, controls);
    driveAtSpeed(wanted, controls);
}

Path* AITraffic::pickNextPath(const PathList& candidates) {
    const int n = candidates.count();
    if (n == 0) return nullptr;
    if (n == 1) return candidates.get(0);
    const int ahead = m_pathFinder.current().destinationNode();
    const int entry = m_pathFinder.getDirection() > 0 ? 0 : 1;
    Path* easy = nullptr;
    Path* lowest = nullptr;
    for (int i = 0; i < n; ++i) {
        Path* p = candidates.get(i);
        if (!p || p->GetNodeIndex(entry) != ahead) continue;
        if (p->GetDifficulty() == 1) easy = p;
        if (!lowest || p->GetDifficulty() < lowest->GetDifficulty()) lowest = p;
    }
    if (easy) return easy;
    if (lowest) return lowest;
    return candidates.get(0);
}

void AITraffic::onCollision(const NewtonContact& contact) {
    // Only other cars count, and never another traffic car.
    Car_tObj* car = CarOf(contact.other);
    if (!car || IsTrafficEntity(car->GetAIVehicle())) return;
    const float change = contact.mass != 0.0f ? contact.normalMomentum / contact.mass : 0.0f;
    if (change > kHitSpeed)
        m_waitUntilTick = std::max(m_waitUntilTick, Now() + SecondsToTicks(5.0f * change / kHitReference));
    CarBase::onCollision(contact);
}

void AITraffic::onOncoming(Entity* other, float a, float b) {
    if (!IsTrafficEntity(other)) CarBase::onOncoming(other, a, b);
}

bool AITraffic::onBlocked(Entity* other, float distance) {
    if (!IsTrafficEntity(other)) CarBase::onBlocked(other, distance);
    return true;
}

void AITraffic::addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) {
    (void)speed;
    if (!other) return;
    const int type = other->getType();
    if (type >= kRacer && type <= 5) {
        profile.ObserveOncomingCar(other, RaceTuneValue(kTuneTrafficObserveCarOncomming), this);
        profile.ObserveFollowingCar(other, RaceTuneValue(kTuneTrafficObserveCarFollowing), 50.0f, this);
        profile.ObserveSideCar(other, RaceTuneValue(kTuneTrafficObserveCarSide), 3.0f, 3.0f);
    } else if (type == kSpikestrip) {
        profile.ObserveSpikestrip(other, -45.0f);
    }
}

void TrafficManager::levelInit() {
    m_count = 0;
    m_lastPlacement = 0;
    GameRules* rules = gameRules();
    const int level = rules ? rules->GetData(::kTraffic) : 0;
    m_interval = level == 2 ? 10.0f : level == 3 ? 5.0f : 20.0f;
    if (rules) m_interval += float(rules->GetNumCops() + rules->GetNumHumanPlayers() + rules->GetNumAIRacers());
}

bool TrafficManager::add(AITraffic* car) {
    if (!car || m_count >= kMaxHeld) return false;
    m_cars[m_count++] = car;
    return true;
}

void TrafficManager::clear() {
    m_count = 0;
    m_lastPlacement = 0;
}

void TrafficManager::update() {
    if (m_count == 0) return;
    if (Now() < m_lastPlacement + SecondsToTicks(m_interval)) return;
    bool anyWaiting = false;
    for (int i = 0; i < m_count; ++i) anyWaiting = anyWaiting || m_cars[i]->isWaiting();
    if (!anyWaiting) return;
    const int r = int(Sim_Random() & 1u);
    System* ai = aiSystem();
    for (int p : {r, 1 - r}) {
        Entity* human = ai ? ai->getLocalHumanCar(p) : nullptr;
        Vehicle* car = human ? human->asVehicle() : nullptr;
        if (!car) continue;
        for (int i = 0; i < m_count; ++i) {
            if (m_cars[i]->trySpawn(car)) {
                m_lastPlacement = Now();
                return;
            }
        }
    }
}

}  // namespace AI
