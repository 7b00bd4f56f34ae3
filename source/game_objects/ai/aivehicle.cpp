/*
 * Keeps a vehicle's path finder in step with its body and answers questions about the road from
 * the driver's side. Bodies store z negated against the world and the paths, so positions,
 * headings and velocities change that sign on the way in or out. The measures along the road also
 * change sign with the path finder's direction, so that positive means the way the vehicle drives.
 * Most questions have a fixed answer for a vehicle without a path or body. findPlacement walks the
 * network from the vehicle's own place to find a spot for another car.
 */
#include "source/game_objects/ai/aivehicle.h"

#include <cmath>

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {


// Null both without a system manager and with an empty slot. The cast is unchecked, so the slot
// must hold an AI System.
System* AISystemOrNull() {
    SystemManager* manager = systemManager();
    return manager ? static_cast<System*>(manager->GetSystem(kSlotAISystem)) : nullptr;
}

const float kPi = 3.14159265f;

}  // namespace

void EntityBody::getForward(float out[3]) const {
    const Newton* body = getNewton();
    out[0] = out[1] = out[2] = 0.0f;
    if (!body) return;
    // The forward axis is the third row, which starts at element 6. A row of (0, 0, -1) comes out
    // as world (0, 0, 1).
    const float* row = Newton::GetOrientationMatrix(body) + 6;
    out[0] = row[0];
    out[1] = row[1];
    out[2] = -row[2];
}

void EntityBody::getWorldPosition(float out[3]) const {
    const Newton* body = getNewton();
    out[0] = out[1] = out[2] = 0.0f;
    if (!body) return;
    const float* p = Newton::Getposition(body);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = -p[2];
}

// A null entity and one without a body both count as inactive.
bool EntityBody::isPhysicsActive(const EntityBody* body) {
    const Newton* n = body ? body->getNewton() : nullptr;
    return n && Newton::IsActive(n);
}

// The result points into the vehicle itself and is rewritten by the next call, so a caller that
// needs an older position must copy it.
const float* Vehicle::getPosition() const {
    getWorldPosition(m_position);
    return m_position;
}

void Vehicle::setEnabled(bool enabled) {
    if (Newton* body = getNewton()) body->active = enabled ? 1 : 0;
    Entity::setEnabled(enabled);
}

AINetwork* Vehicle::getNetwork() const {
    System* ai = AISystemOrNull();
    return ai ? ai->getNetwork(getNetworkIndex()) : nullptr;
}

// The path finder is cleared before it is located again, so nothing of the old route is left to
// influence the search.
void Vehicle::reset() {
    Entity::reset();
    for (float& v : m_steerTarget) v = 0.0f;
    m_pathFinder.reset();
    locateOnNetwork(getPosition());
}

// The heading is the way the body moves, not the way it faces as in updateLocation. A standing
// vehicle therefore gives a zero heading.
void Vehicle::locateOnNetwork(const float position[3]) {
    AINetwork* network = getNetwork();
    if (!network) return;
    float heading[3] = {};
    if (const Newton* body = getNewton()) {
        heading[0] = body->linearVel[0];
        heading[1] = body->linearVel[1];
        heading[2] = -body->linearVel[2];
    }
    m_pathFinder.locate(network, heading, position, this);
    m_pathFinder.attach(this);
}

// Moves the body straight toward a world position by one step of 1/30 s. At speed 15 with the
// target 10 m away, step is 15 / 30 / 10 = 0.05 and the body moves 0.5 m. The velocities are
// cleared so that the simulation does not carry the body on as well.
void Vehicle::moveKinematic(float speed, const float target[3]) {
    Newton* body = getNewton();
    if (!body) return;
    const float* p = Newton::Getposition(body);
    float diff[3] = {target[0] - p[0], target[1] - p[1], -target[2] - p[2]};
    for (int k = 0; k < 3; ++k) {
        body->linearVel[k] = 0.0f;
        body->angularVel[k] = 0.0f;
    }
    // A body already at its target stays there.
    const float length = std::sqrt(v3dot(diff, diff));
    // A zero length would divide by zero below; the velocities are already cleared by now.
    if (length == 0.0f) return;
    const float step = speed * (1.0f / 30.0f) / length;
    float next[3] = {p[0] + diff[0] * step, p[1] + diff[1] * step, p[2] + diff[2] * step};
    Newton::Setposition(body, next);
}

// Above 5 mph, forward or in reverse, it asks for speed 0. Below that it asks for the speed it
// has, and once every velocity component is under half a mile an hour it clears the body's
// velocity and the local copy together, so the two agree. The hand brake is pressed in either
// case.
void Vehicle::stop(DriverInput& controls) {
    const float speed = getSpeed();
    if (std::fabs(speed) > 2.23515f) {
        driveAtSpeed(0.0f, controls);
    } else {
        driveAtSpeed(speed, controls);
        Newton* body = getNewton();
        if (body && std::fabs(body->linearVel[0]) < 0.223515f && std::fabs(body->linearVel[1]) < 0.223515f &&
            std::fabs(body->linearVel[2]) < 0.223515f) {
            const float zero[3] = {};
            setLocalVelocity(zero);
            for (float& v : body->linearVel) v = 0.0f;
        }
    }
    controls.buttons |= kInputHandBrake;
}

void Vehicle::updateLocation() {
    AINetwork* network = getNetwork();
    if (!network) return;
    float heading[3];
    getForward(heading);
    const int type = getType();
    const bool useHint = type == kRacer || type == kPlayer || type == kCop || type == kTraffic;
    NetworkWalker walker;
    int segment = -1, direction = 0;
    network->locate(&walker, &segment, &direction, heading, getPosition(), &m_pathFinder, useHint);
    // A preferred direction other than 0 overrules the one found. The base class prefers 1, and
    // traffic gives its own direction of travel.
    if (getPreferredDirection() != 0) direction = getPreferredDirection();
    if (m_pathFinder.hasPath()) m_pathFinder.FindNextPath(this);
    // The path finder is set anew just when the path or direction differs; otherwise its progress
    // along the path is kept. If no path was found, the old one stays.
    if (walker.getCurrentPath() &&
        (walker.getCurrentPath() != m_pathFinder.getCurrentPath() || direction != m_pathFinder.getDirection()))
        m_pathFinder.setFrom(walker, segment, direction, this);
}

// A single candidate is taken unchecked. Among several, the path must start at the node ahead, and
// the lowest difficulty wins; with 3, 1, 1 the first 1 is taken, because an equal one does not
// replace it. If none starts there, the first candidate is returned.
Path* Vehicle::pickNextPath(const PathList& candidates) {
    if (candidates.count() == 0) return nullptr;
    if (candidates.count() == 1) return candidates.get(0);
    const int node = m_pathFinder.current().destinationNode();
    Path* best = nullptr;
    for (int i = 0; i < candidates.count(); ++i) {
        Path* p = candidates.get(i);
        if (p->GetNodeIndex(0) == node && (!best || p->GetDifficulty() < best->GetDifficulty())) best = p;
    }
    return best ? best : candidates.get(0);
}

float Vehicle::getSegmentSpeed() const {
    const Segment* s = m_pathFinder.segmentAhead(0);
    return s ? s->GetSpeed() : 10.0f;
}

bool Vehicle::isOnMyRoute(const Entity* other) const {
    const Path* path = other ? other->getPath() : nullptr;
    // Without this, an entity off the network would match a missing next or previous path, null
    // against null.
    if (!path) return false;
    return path == m_pathFinder.getCurrentPath() || path == m_pathFinder.getNextPath() ||
           path == m_pathFinder.getPreviousPath();
}

// The angle from the body's forward axis to the path as a fraction of a turn, from -0.5 to 0.5; a
// path square to the car on its row 0 side gives 0.25. The 1 returned without a path or body lies
// outside that range.
float Vehicle::getPathHeading() const {
    const Path* path = getPath();
    const int segment = getSegmentIndex();
    const Newton* body = getNewton();
    if (!path || segment < 0 || !body) return 1.0f;
    float ground[3];
    path->GetGroundDirection(segment, ground);
    // Body coordinates need z negated, and driving backward negates x and z. Together these cancel
    // for z, so direction -1 flips x alone.
    if (m_pathFinder.getDirection() == -1)
        ground[0] = -ground[0];
    else
        ground[2] = -ground[2];
    const float* m = Newton::GetOrientationMatrix(body);
    const float x = m[0] * ground[0] + m[1] * ground[1] + m[2] * ground[2];
    const float z = m[6] * ground[0] + m[7] * ground[1] + m[8] * ground[2];
    return std::atan2(x, z) / (2.0f * kPi);
}

// Places the vehicle between the segment's two borders, from -1 to 1, and clamps outside them.
// With L = 6, R = -6 and d = 3 the value is 2 * 9 / 12 - 1 = 0.5, returned as -0.5 in direction 1
// and 0.5 in direction -1, so the sign follows the driver's side and not the path's.
float Vehicle::getLateralPosition() const {
    const Path* path = getPath();
    const int segment = getSegmentIndex();
    if (!path || segment < 0) return 0.0f;
    const Segment* s = path->GetSegment(segment);
    const float L = s->left, R = s->right;
    // A segment without width has no middle to measure from and would divide by zero below.
    if (L <= R) return 0.0f;
    SegmentFrame f;
    path->GetFrame(segment, &f);
    const float* p = getPosition();
    float rel[3] = {p[0] - f.position[0], p[1] - f.position[1], p[2] - f.position[2]};
    const float d = v3dot(rel, f.side);
    float result;
    if (d >= L)
        result = 1.0f;
    else if (d <= R)
        result = -1.0f;
    else
        result = 2.0f * (d - R) / (L - R) - 1.0f;
    return m_pathFinder.getDirection() == 1 ? -result : result;
}

float Vehicle::getPathAlignment() const {
    const Path* path = getPath();
    const int segment = getSegmentIndex();
    if (!path || segment < 0) return 1.0f;
    float forward[3], ground[3];
    getForward(forward);
    path->GetGroundDirection(segment, ground);
    const float a = v3dot(forward, ground);
    return m_pathFinder.getDirection() == -1 ? -a : a;
}

// The fallback of 1 is positive, so IsGoingBackward stays false for a vehicle without a path or
// body.
float Vehicle::getSpeedAlongPath() const {
    const Path* path = getPath();
    const int segment = getSegmentIndex();
    const Newton* body = getNewton();
    if (!path || segment < 0 || !body) return 1.0f;
    float unit[3];
    path->GetUnitDirection(segment, unit);
    const float velocity[3] = {body->linearVel[0], body->linearVel[1], -body->linearVel[2]};
    const float s = v3dot(unit, velocity);
    return m_pathFinder.getDirection() == -1 ? -s : s;
}

// Turning comes first, because the segment, the next path and the look-ahead point all depend on
// the direction.
void Vehicle::turnAround() {
    m_pathFinder.turnRound();
    m_pathFinder.locateSegment(getPosition());
    m_pathFinder.FindNextPath(this);
    m_pathFinder.setLookAhead(20.0f);
}

// Finds a segment at least distance along the route with no human within radius. Whole paths are
// skipped first, then it goes on segment by segment: for 250 m with 100 m left on this path and
// 100 m paths after it, two are skipped and the last 50 m are walked. If the road or the step
// limits end first, the outputs hold the last segment reached. False leaves them untouched.
bool Vehicle::findPlacement(bool backward, float distance, float radius, Path** outPath, int* outSegment) {
    Path* path = const_cast<Path*>(m_pathFinder.getCurrentPath());
    int segment = m_pathFinder.getSegmentIndex();
    SSASSERT(path && segment >= 0, "startPath && curSegment >= 0");
    if (!path || segment < 0) return false;
    AINetwork* network = getNetwork();
    // The walker enters at the end opposite to the way of travel, so its next paths are those
    // beyond the far end.
    NetworkWalker walker(network, path->GetNodeIndex(backward ? 1 : 0));
    walker.setPath(path);
    auto startOf = [backward](const Path* p) { return backward ? p->GetNumSegments() - 1 : 0; };
    // Moves the walker on by one path. Forks go by lowest difficulty here and not by the vehicle's
    // own pickNextPath.
    auto nextPath = [&walker]() {
        walker.getNextPaths(false);
        walker.selectLowestDifficulty();
        return walker.getCurrentPath();
    };

    float accumulated = 0.0f;
    float remaining =
        backward ? path->GetSegment(segment)->distance : path->GetLength() - path->GetSegment(segment)->distance;
    for (int step = 0; step < 100 && accumulated + remaining < distance; ++step) {
        accumulated += remaining;
        Path* next = nextPath();
        if (!next) break;
        path = next;
        segment = startOf(path);
        remaining = path->GetLength();
    }

    System* ai = AISystemOrNull();
    for (int step = 0; step < 1000; ++step) {
        const Segment* from = path->GetSegment(segment);
        int to = segment + (backward ? -1 : 1);
        if (to < 0 || to >= path->GetNumSegments()) {
            Path* next = nextPath();
            if (!next) break;
            path = next;
            to = startOf(path);
        }
        segment = to;
        const Segment* here = path->GetSegment(segment);
        // Measured from point to point, so the step from one path to the next counts too. The step
        // limit ends the walk on a closed loop where a human is near everywhere.
        float d[3] = {here->x - from->x, here->y - from->y, here->z - from->z};
        accumulated += std::sqrt(v3dot(d, d));
        if (accumulated >= distance && !(ai && ai->isHumanNear(here->position(), radius))) break;
    }
    *outPath = path;
    *outSegment = segment;
    return true;
}

}  // namespace AI
