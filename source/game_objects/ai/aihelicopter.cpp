/*
 * Flies a helicopter that chases a perp over the route network and then returns home. startPursuit
 * sets the target and the flight deadline and tries to place the craft on the perp's route;
 * endPursuit swaps the target for a home node. The list's update refreshes the target path and
 * segment, and doTick uses them through findRoute to pick a direction, a steer target and a speed,
 * which it hands to fly. Target, state and chase must therefore be set before updateTarget, and
 * updateTarget must have found a path before findRoute can succeed. A returning craft disables
 * itself once no human is near.
 */
#include "source/game_objects/ai/aihelicopter.h"

#include <cfloat>
#include <cmath>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aihelicopterproto.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

namespace AI {

namespace {

constexpr float kTwoPi = 6.2831855f;


// The world-frame velocity of a body (z negated); zero without one.
void WorldVelocity(const Newton* body, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    if (!body) return;
    out[0] = body->linearVel[0];
    out[1] = body->linearVel[1];
    out[2] = -body->linearVel[2];
}

void PlayRadio(int message) {
    // Silent when there is no speech system.
    if (Speech* talk = speech()) talk->PoliceRadio(message, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

}  // namespace

Helicopter::Helicopter(const HelicopterProto* prototype)
    : FlyingVehicle(prototype), m_maxSpeed(prototype ? prototype->getMaxSpeed().get() : MaxSpeed().get()) {}

int Helicopter::getNetworkIndex() const { return gHelicopterPathsOn ? 1 : 0; }

const float* Helicopter::getInverseOrientation() const {
    const Newton* body = getNewton();
    // Points into the body when there is one, so a write through the other overload changes the
    // body itself; the member serves while no body exists.
    return body ? body->invOrient : m_inverseOrientation;
}

float* Helicopter::getInverseOrientation() {
    Newton* body = getNewton();
    return body ? body->invOrient : m_inverseOrientation;
}

void Helicopter::getForward(float out[3]) const {
    // Attitude is kept in turns, not radians: heading 0 looks along -z, and 0.25 along +x.
    const float h = m_attitude[1] * kTwoPi;
    out[0] = std::sin(h);
    out[1] = 0.0f;
    out[2] = -std::cos(h);
}

const float* Helicopter::getTargetPos() const {
    switch (m_target) {
        case kTargetPerp:
            // Null when the perp is missing, just as with no target, so callers have to test the
            // result.
            return m_targetPerp ? m_targetPerp->getPosition() : nullptr;
        case kTargetHome:
            return m_homePoint;
        default:
            return nullptr;
    }
}

// ---- life -------------------------------------------------------------------------------------

void Helicopter::reset() {
    // The body and, below, the rotors get their rigid bodies before setEnabled(false), which can
    // only hide bodies that exist.
    setNewton(getOrCreateNewton(m_body));
    for (Boom* boom : {m_body, m_mainRotor, m_tailRotor}) {
        if (!boom) continue;
        if (boom != m_body) getOrCreateNewton(boom);
        StaticRefs_Unlink(boom);
        StaticRefs_Insert(boom);
    }
    setEnabled(false);
    m_state = kHeliStateIdle;
    for (int k = 0; k < 3; ++k) m_localVelocity[k] = m_attitude[k] = m_homePoint[k] = 0.0f;
    m_wantedSpeed = 0.0f;
    m_throttle = 0.0f;
    m_target = kTargetNone;
    m_targetPerp = nullptr;
    m_targetPath = nullptr;
    m_targetSegment = -1;
    m_pursuing = false;
    m_close = false;
    m_dropWindow = false;
    m_flightDeadline = 0;
    m_rotorAngle = 0.0f;
    m_nextDropTick = 0;
    m_payload = 0;
    m_dropsInPattern = 0;
    m_chase = nullptr;
    m_travelDirection = 1;
    Vehicle::reset();
    m_dropWindow = false;
    // Minus one marks that no fall has been worked out; FallTime itself gives no negative result.
    m_fallTime = -1.0f;
    m_fallSpeed = 0.0f;
}

void Helicopter::setEnabled(bool enabled) {
    Vehicle::setEnabled(enabled);
    if (Newton* body = getNewton()) {
        // Inactive even when enabling, because the craft moves its body itself. bodyReady relies
        // on this: a visible but inactive body is what pursuit and return ask for.
        Newton_SetActive(body, false);
        Newton::SetVisible(body, enabled);
    }
    for (Boom* rotor : {m_mainRotor, m_tailRotor}) {
        Newton* body = rotor ? rotor->GetNewton() : nullptr;
        if (!body) continue;
        Newton_SetActive(body, false);
        Newton::SetVisible(body, enabled);
    }
}

void Helicopter::startPursuit(Chase* chase) {
    SSASSERT(chase && chase->getPerp(), "c && c->getPerp()");
    if (!chase || !chase->getPerp()) return;
    m_pursuing = true;
    m_close = false;
    m_dropWindow = false;
    m_fallTime = -1.0f;
    m_fallSpeed = 0.0f;
    m_payload = 0;
    m_dropsInPattern = 0;
    m_dropKind = int32_t(Sim_Random() % 3u);
    m_dropSide = (Sim_Random() & 1u) == 0 ? 1 : -1;
    m_chase = chase;
    m_state = kHeliStatePursuit;
    // With the start-up value of 60 s this is 3600 ticks from now. A deadline of 0 means none is
    // set.
    m_flightDeadline = Now() + gHelicopterMaxFlightTime;
    setEnabled(true);

    Entity* perp = chase->getPerp();
    m_target = kTargetPerp;
    m_targetPerp = perp;
    // Finds the perp's path and segment now, since findRoute below fails without them.
    updateTarget();

    // Appear on the perp's own route, ahead of it or behind with equal chance, out of sight.
    const bool backward = (Sim_Random() & 1u) != 0;
    Vehicle* perpVehicle = perp->asVehicle();
    Path* path = nullptr;
    int segment = -1;
    // If the perp is off the network or no placement is found, the pursuit still goes on, from
    // wherever the craft already is.
    if (perpVehicle && perpVehicle->getPath() && perpVehicle->getSegmentIndex() >= 0 &&
        perpVehicle->findPlacement(backward, kPlacementDistance, kPlacementDistance, &path, &segment) && path) {
        const Segment* s = path->GetSegment(segment);
        const float at[3] = {s->x, s->y + kLeastHeight, s->z};
        placeAt(at);
        int direction = 0;
        float distance = 0.0f;
        if (findRoute(&direction, &distance, nullptr)) {
            float ground[3];
            getPath()->GetGroundDirection(getSegmentIndex(), ground);
            // The inverse of getForward, in turns. A ground direction of +x gives 0.25; flying it
            // backwards adds half a turn, and 0.75 wraps to -0.25, which keeps the heading from
            // -0.5 up to but not including 0.5.
            float heading = std::atan2(ground[0], -ground[2]) / kTwoPi;
            if (direction == -1) heading += 0.5f;
            if (heading >= 0.5f) heading -= 1.0f;
            if (heading < -0.5f) heading += 1.0f;
            m_attitude[1] = heading;
            // The path finder has to run the same way as the nose, or the craft would steer back
            // on itself.
            if (direction != m_pathFinder.getDirection()) turnAround();
        }
    }
    m_localVelocity[2] = kStartSpeed;
    PlayRadio(15);
}

void Helicopter::endPursuit() {
    CallTrace_Note("AI::Helicopter::endPursuit");
    // The chase must be cleared and the state changed before updateTarget: with a chase it would
    // not choose a home point, and in any state but return it would drop the target path.
    m_chase = nullptr;
    m_state = kHeliStateReturn;
    PlayRadio(26);
    m_target = kTargetHome;
    m_targetPerp = nullptr;
    updateTarget();
    m_pursuing = false;
    m_close = false;
    m_dropWindow = false;
    m_fallTime = -1.0f;
    m_fallSpeed = 0.0f;
    m_flightDeadline = 0;
    m_payload = 0;
    m_dropsInPattern = 0;
}

// ---- the entity list and the scheduler ---------------------------------------------------------

void Helicopter::update() {
    if (!IsEnabled()) return;
    if (m_chase) {
        m_pathFinder.clearNext();
        if (!m_close) {
            const Entity* perp = m_chase->getPerp();
            // Closeness latches: falling back later does not clear it. Drops begin on the next
            // pass, as they sit in the other branch. The distance comes from the list's pair
            // table, so a disabled perp never counts as close.
            if (perp && distanceTo(perp) < kCloseDistance) m_close = true;
        } else {
            dropProjectiles();
        }
    }
    updateLocation();
    updateTarget();
}

void Helicopter::doTick(bool skipVehicleStep) {
    (void)skipVehicleStep;
    updatePathPosition();
    // Starts from default input each tick, so a state function that returns early does not repeat
    // the last tick's controls.
    m_controls = DriverInput();
    if (m_state != kHeliStatePursuit && m_state != kHeliStateReturn) m_travelDirection = 0;
    if (m_state == kHeliStatePursuit)
        doPursuit();
    else if (m_state == kHeliStateReturn)
        doReturn();
    fly(m_wantedSpeed, getSteerTarget());
    doDownwash();
}

void Helicopter::updateTarget() {
    if (!m_chase && m_state != kHeliStateReturn) {
        m_targetPath = nullptr;
        m_targetSegment = -1;
        return;
    }
    AINetwork* network = getNetwork();
    if (!m_chase && network) {
        // Home: the node farthest from the nearer human car.
        System* ai = aiSystem();
        const Entity* humans[System::kMaxLocalPlayers] = {};
        if (ai)
            for (int i = 0; i < System::kMaxLocalPlayers; ++i) humans[i] = ai->getLocalHumanCar(i);
        int best = 0;
        // Below any squared distance, so the first node is taken even when a car stands on it.
        float bestDistance = -1.0f;
        for (int n = 0; n < network->getNodeCount(); ++n) {
            const float* p = network->getNode(n)->position;
            float nearest = FLT_MAX;
            for (const Entity* human : humans) {
                if (!human) continue;
                const float* q = human->getPosition();
                const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
                const float d2 = dx * dx + dy * dy + dz * dz;
                if (d2 < nearest) nearest = d2;
            }
            // A node at squared distances 100 and 900 from two cars scores 100 and loses to one at
            // 400 and 400. With no human cars every node scores FLT_MAX, and the strict comparison
            // keeps node 0.
            if (nearest > bestDistance) {
                bestDistance = nearest;
                best = n;
            }
        }
        if (network->getNodeCount() > 0)
            for (int k = 0; k < 3; ++k) m_homePoint[k] = network->getNode(best)->position[k];
    }
    const float* target = getTargetPos();
    SSASSERT(target, "m_targetPos");
    // Leaves the previous target path and segment in place.
    if (!target || !network) return;
    int segment = -1;
    m_targetPath = network->nearestPath(target, &segment);
    m_targetSegment = m_targetPath ? segment : -1;
}

// Tells which way along the current path leads to the target, 1 towards its node 1 and -1 towards
// its node 0, and how far it is. The outputs are untouched when it returns false.
bool Helicopter::findRoute(int* direction, float* distance, Path** firstPath) {
    const float* target = getTargetPos();
    SSASSERT(target, "m_targetPos");
    if (!target) return false;
    const Path* current = m_pathFinder.getCurrentPath();
    const int segment = m_pathFinder.getSegmentIndex();
    if (!current || segment < 0 || !m_targetPath || m_targetSegment < 0) return false;
    AINetwork* network = getNetwork();
    if (!network) return false;
    if (firstPath) *firstPath = nullptr;
    int exitNode = -1;
    float d = 0.0f;
    network->shortestDistance(current, segment, getPosition(), m_targetPath, m_targetSegment, target, &m_route,
                              &exitNode, &d);
    m_routeExitNode = exitNode;
    // On the target's own path the sign of the distance carries the direction: -40 becomes
    // direction -1 and distance 40. On another path the node by which the route leaves decides it.
    if (current == m_targetPath) {
        *direction = d < 0.0f ? -1 : 1;
        *distance = std::fabs(d);
    } else {
        *direction = exitNode == current->GetNodeIndex(0) ? -1 : 1;
        *distance = d;
        // An empty route means no path lies in between, so the target path itself comes next.
        if (firstPath) *firstPath = m_route.count() > 0 ? m_route.get(0) : m_targetPath;
    }
    return true;
}

Path* Helicopter::pickNextPath(const PathList& candidates) {
    if (candidates.count() == 0) return nullptr;
    if (candidates.count() == 1) return candidates.get(0);
    if (m_state == kHeliStatePursuit) {
        int direction = 0;
        float distance = 0.0f;
        Path* first = nullptr;
        // The route's first path is taken only if the junction offers it; otherwise, and in the
        // other states, Vehicle chooses.
        if (findRoute(&direction, &distance, &first) && first && candidates.contains(first)) return first;
    }
    return Vehicle::pickNextPath(candidates);
}

// ---- pursuit and return -------------------------------------------------------------------------

bool Helicopter::bodyReady(const char** failed) const {
    // Reports the first condition that fails, as text for the caller's assert. The null test comes
    // first because the others need a body.
    const Newton* body = getNewton();
    *failed = !body ? "newton" : !Newton::IsVisible(body) ? "newton->IsVisible()" : Newton::IsActive(body) ? "!newton->IsActive()" : nullptr;
    return *failed == nullptr;
}

float Helicopter::speedAlongCurrentPath(int* sign) const {
    float ground[3], velocity[3];
    getPath()->GetGroundDirection(getSegmentIndex(), ground);
    WorldVelocity(getNewton(), velocity);
    // A projection on the ground plane, so climbing does not count. Direction (0, 0, -1) with
    // velocity (5, 0, -20) gives speed 20 and sign 1; standing still counts as forward.
    const float along = ground[0] * velocity[0] + ground[2] * velocity[2];
    *sign = along >= 0.0f ? 1 : -1;
    return std::fabs(along);
}

void Helicopter::aimAlongPath() {
    SegmentFrame frame;
    m_pathFinder.frameAhead(0, &frame);
    if (m_pathFinder.getDirection() == -1) Path::Reverse(&frame);
    float target[3];
    float speed = 0.0f;
    const Segment* segment = nullptr;
    // The look-ahead grows with speed, and the floor keeps a point in front of a craft that
    // hovers.
    const float distance = std::fmax(kMph20, std::fabs(getSpeed()));
    // Without a point ahead the previous steer target stays in force.
    if (!m_pathFinder.targetAhead(target, &speed, &segment, &frame, distance, getPosition(), false)) return;
    target[1] -= 3.0f;
    setSteerTarget(target);
}

void Helicopter::steerAndSetSpeed(float wanted) {
    const float angle = steerTowards(getSteerTarget(), m_controls);
    const float k = 1.0f - std::cos(std::fabs(angle) * kTwoPi);
    if (k > 0.01f) {
        // Slows the craft for sharp turns: a quarter turn gives k = 1 and a limit of about 7.85,
        // half a turn k = 2 and about 3.93. The test above leaves nearly straight flight unlimited
        // and avoids dividing by almost zero.
        const float limit = 0.25f * kTwoPi * 5.0f / k;
        wanted = Math_Clamp(wanted, -limit, limit);
    }
    setSpeed(wanted, m_controls);
}

void Helicopter::doPursuit() {
    // Cleared before any early return, so a tick that cannot plan leaves the drop window shut.
    m_dropWindow = false;
    m_fallTime = -1.0f;
    m_fallSpeed = 0.0f;
    SSASSERT(m_chase, "chase");

    const int32_t minimumPayload = RaceTuneInt(kTuneCopterMinimumPayload);
    // Running past the deadline is not enough: the craft stays until m_payload has reached the
    // tuned minimum.
    if (m_flightDeadline != 0 && Now() > m_flightDeadline && m_payload >= minimumPayload) {
        if (m_chase && m_pursuing) {
            m_chase->helicopterLeaves();
            AIPrintf("AI::Helicopter::doPursuit(): out of fuel, returning to base\n");
        }
        return;
    }
    if (!m_chase || !m_chase->getPerp()) return;
    const char* failed = nullptr;
    if (!bodyReady(&failed)) {
        SSASSERT(false, failed);
        return;
    }
    int d = 0;
    float D = 0.0f;
    if (!findRoute(&d, &D, nullptr)) return;

    // The perp's speed along its path, 3 s ahead.
    Entity* perp = m_chase->getPerp();
    Vehicle* perpVehicle = perp->asVehicle();
    CarBase* perpCar = perp->asCarBase();
    float predicted[3] = {};
    WorldVelocity(perpVehicle ? perpVehicle->getNewton() : nullptr, predicted);
    if (Car_tObj* car = perpCar ? perpCar->getCar() : nullptr) {
        // Adds the speed gained in 3 s: 20 with an acceleration of 2 becomes 26. The z part is
        // subtracted to match the flip in WorldVelocity.
        predicted[0] += 3.0f * car->m_linearAccWorld[0];
        predicted[2] -= 3.0f * car->m_linearAccWorld[2];
    }
    float ground[3];
    // The target path is not null here, because findRoute succeeded.
    m_targetPath->GetGroundDirection(m_targetSegment, ground);
    const float perpAlong = ground[0] * predicted[0] + ground[2] * predicted[2];
    const float aPerp = std::fabs(perpAlong);
    const int sPerp = perpAlong >= 0.0f ? 1 : -1;

    int sHeli = 1;
    const float aHeli = speedAlongCurrentPath(&sHeli);

    int arrival = d;
    if (getPath() != m_targetPath) {
        const Path* last = m_route.count() > 0 ? m_route.get(m_route.count() - 1) : getPath();
        const int end = m_targetPath->GetNodeIndex(1);
        // The direction in which the craft will enter the target path. If the last path of the
        // route touches that path's node 1, it comes in from the far end and flies towards node 0,
        // hence -1.
        arrival = end == last->GetNodeIndex(0) || end == last->GetNodeIndex(1) ? -1 : 1;
    }
    bool ahead = false, braking = false;
    // Craft and perp run towards each other and would meet within 4 s; at speeds 20 and 30 that is
    // a distance of up to 200. Reversing now puts the craft in front, flying the same way as the
    // perp.
    if (arrival != sPerp && D <= 4.0f * (aPerp + aHeli)) {
        d = -d;
        ahead = true;
    }
    // Too fast to reverse: it keeps its present direction and brakes to zero speed, and turns on a
    // later tick once slow enough.
    if (d != sHeli && aHeli > kBrakeSpeed) {
        d = sHeli;
        braking = true;
    }
    m_travelDirection = d;
    if (d != m_pathFinder.getDirection()) turnAround();
    aimAlongPath();

    const float* here = getPosition();
    const float hx = here[0], hy = here[1], hz = here[2];
    const float* there = perp->getPosition();
    // The height difference is made positive because FallTime takes its square root.
    m_fallTime = FallTime(std::fabs(hy - there[1]), &m_fallSpeed);
    const float lead = Lead(m_fallTime, aPerp);
    m_dropWindow = InDropWindow(lead, aPerp, D, ahead);

    // In front, the craft matches the perp's speed when the distance equals the lead. With lead
    // 60, perp speed 20 and distance 50 it wants 30 and pulls away; at 70 it wants 10 and lets the
    // perp close up. Behind, the distance adds to the speed instead.
    const float wanted = braking ? 0.0f : Math_Clamp((ahead ? -D : D) + lead + aPerp, 0.0f, m_maxSpeed);
    const float dx = hx - there[0], dz = hz - there[2];
    const float perpSpeed = perpVehicle ? std::fabs(perpVehicle->getSpeed()) : 0.0f;
    // Within 5 units on the ground plane of a slow perp, the craft stops and hovers instead of
    // following the path.
    if (perpSpeed < kHoverPerpSpeed && dx * dx + dz * dz < 25.0f) {
        m_controls.steer = 0;
        setSpeed(0.0f, m_controls);
    } else {
        steerAndSetSpeed(wanted);
    }
}

void Helicopter::doReturn() {
    System* ai = aiSystem();
    // The return ends wherever no human is near, not necessarily at the home node. The craft is
    // idle and disabled before the manager gets it back.
    if (!ai || !ai->isHumanNear(getPosition(), kVanishDistance)) {
        m_state = kHeliStateIdle;
        setEnabled(false);
        HelicopterManager::instance()->releaseHelicopter(this);
        m_target = kTargetNone;
        return;
    }
    const char* failed = nullptr;
    if (!bodyReady(&failed)) {
        SSASSERT(false, failed);
        return;
    }
    int d = 0;
    float D = 0.0f;
    if (!findRoute(&d, &D, nullptr)) return;
    int sHeli = 1;
    const float aHeli = speedAlongCurrentPath(&sHeli);
    bool braking = false;
    if (d != sHeli && aHeli > kBrakeSpeed) {
        d = sHeli;
        braking = true;
    }
    m_travelDirection = d;
    if (d != m_pathFinder.getDirection()) turnAround();
    aimAlongPath();
    // The wanted speed is the distance left, so the craft slows as it nears home: 10 units away it
    // asks for 10.
    steerAndSetSpeed(braking ? 0.0f : Math_Clamp(D, 0.0f, m_maxSpeed));
}

// ---- drop timing --------------------------------------------------------------------------------

float Helicopter::FallTime(float height, float* fallSpeed) {
    const float g = 9.81f, t0 = kDropReferenceTime;
    // The part of the height that gravity alone does not cover in the reference time. If that time
    // were 2 s, gravity would cover 19.62, and a height of 29.62 would leave 10, made up by a
    // starting speed of 5.
    const float d = height - 0.5f * g * t0 * t0;
    if (d <= 0.0f) {
        *fallSpeed = 0.0f;
        // A low drop falls from rest and lands within the reference time; height 0 gives 0.
        return std::sqrt(2.0f * height / g);
    }
    *fallSpeed = d / t0;
    if (*fallSpeed <= kMaxFallSpeed) return t0;
    *fallSpeed = kMaxFallSpeed;
    // With the starting speed capped the fall takes longer than the reference time, so the time is
    // solved from height = v * t + g * t * t / 2.
    return (std::sqrt(kMaxFallSpeed * kMaxFallSpeed + 2.0f * g * height) - kMaxFallSpeed) / g;
}

// How far the perp travels during the fall and one second more, plus a margin: 2 s at speed 20
// gives 60 before the margin.
float Helicopter::Lead(float fallTime, float perpSpeed) { return (fallTime + 1.0f) * perpSpeed + kLeadMargin; }

bool Helicopter::InDropWindow(float lead, float perpSpeed, float distance, bool ahead) {
    // With lead 60 and perp speed 20 the window is open between 50 and 80, ends excluded. For a
    // standing perp both ends meet at the lead, so it never opens.
    return ahead && lead - 0.5f * perpSpeed < distance && distance < lead + perpSpeed;
}

}  // namespace AI
