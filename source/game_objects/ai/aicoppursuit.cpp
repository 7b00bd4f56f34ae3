// The computer cop's chase driving: the way to the perp over the route network, the direction
// it drives, the warp up behind a human perp out of sight, the formation places around the perp
// with the ram phases, the speed from the distance to the perp, the stun wobble and the close
// quarters at low speed.
#include <algorithm>
#include <cmath>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/weightedgraph.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {

// Smoothing of the perp's acceleration; the slower rate close up.
const float kSmoothing = 0.15f;
const float kSmoothingClose = 0.04f;
// Metres to the perp at or below which the slower smoothing rate applies.
const float kSmoothingCloseDistance = 10.0f;
// Seconds of acceleration added to the perp's velocity when judging its direction.
const float kAccelerationSeconds = 3.0f;
// The cop turns to the perp's direction when the route is at most this many seconds of the
// perp's speed long.
const float kTurnSeconds = 10.0f;
// Above this speed a cop that should turn brakes first; see choosePursuitDirection().
const float kKeepOwnSpeed = 13.4109f;  // 30 mph
// Largest speed difference for a formation, as a share of the faster car's speed.
const float kSpeedMatch = 0.2f;
const float kMph80 = 35.7624f;
// How long a drawn tactic lasts before the next draw.
const int kTacticTicks = 900;
// With the two below, this gives the rhythm within one tactic: ramming from tick 300 to 540, a
// pause to 570, ramming to 810, a pause to 840, then ramming until the new draw at 900.
const int kFirstRamTicks = 300;
const int kRamOnTicks = 240;
const int kRamOffTicks = 30;
// Added to the cars' joint half widths for the sideways place; tactic 2 also uses it as its lead
// along the road.
const float kSideGap = 0.5f;
const float kFrontGap = 1.0f;
// While ramming, the sideways error and the distance still to close count this many times over.
const float kRamLateralGain = 10.0f;
const float kRamDistanceGain = 2.0f;
// Limits the sideways shift of the aim point to this share of the distance to it, so that a
// far-off place bends the course gently.
const float kLateralLimit = 0.15f;
const float kStartingSpeedShare = 0.8f;
const float kSpeedCap = 44.703f;  // 100 mph
const float kFormationSpeedShare = 1.1f;
const float kMph5 = 2.23515f;
const float kStopBesideDistance = 5.0f;
const float kCloseQuartersDistance = 20.0f;
const float kRoadEdge = 0.75f;
// Headings are in turns, half a turn being 0.5, so this is 36 degrees.
const float kOffRoadHeading = 0.1f;
const float kHumanSight = 250.0f;
const float kWarpSpeedShare = 1.2f;
const float kAvoidHorizon = 6.0f;
// The escape countdown's share below which a content cop gives up its formation.
const float kContentGiveUp = 0.1f;


float Distance(const float a[3], const float b[3]) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(v3dot(d, d));
}

bool DefaultOnTrack(const float position[3]) {
    // Takes a world position; the quad and compartment lookups work on a point with z negated.
    const float point[3] = {position[0], position[1], -position[2]};
    SimPos quad;
    BWorldSim_InitPos(&quad);
    if (BWorldSim_FindQuad(point, &quad)) return true;
    Streamer* world = Streamer::GetWorld();
    // Second chance when no quad is found: the point may still lie in the compartment where player
    // 0 is. Without a streamer world the answer is no.
    const QQuadData* here = world ? world->GetCompartmentSimData(world->GetPlayerCompartment(0), 0) : nullptr;
    return here && BWorldSim_IsPointInCompartment(here, point);
}

// The direction (+1 or -1) that a velocity (world x, z) takes along a path at a segment.
int DirectionAlong(const Path* path, int segment, float vx, float vz) {
    float ground[3];
    path->GetGroundDirection(segment, ground);
    // The sign of the dot product decides; a car standing still or moving straight across counts
    // as +1.
    return ground[0] * vx + ground[2] * vz < 0.0f ? -1 : 1;
}

}  // namespace

// Replaceable check for the landing point of a warp. Set to null it rules out warping, as
// teleportTowardPerp() then refuses.
bool (*AICop::ms_onTrack)(const float position[3]) = DefaultOnTrack;

// One update of a chasing cop. The first of these that applies ends it: frozen cops, a warp, the
// stunned half of the wobble; otherwise pursue() drives.
void AICop::pursuitControl(DriverInput& controls) {
    SSASSERT(m_state == kCopStatePursuit, "m_state == kCopStatePursuit");
    Entity* perp = getPerp();
    SSASSERT(perp, "perp");
    if (!perp) return;

    const float distance = distanceTo(perp);
    const float k = distance <= kSmoothingCloseDistance ? kSmoothingClose : kSmoothing;
    const CarBase* perpCar = perp->asCarBase();
    if (const Car_tObj* car = perpCar ? perpCar->getCar() : nullptr) {
        // Moves a fixed share of the way to the new value each update: from 0 towards 10 at 0.15
        // gives 1.5, then 2.775. It runs before the early returns, so the average keeps following
        // the perp while the cop is frozen or stunned.
        m_smoothedPerp[0] += k * (car->m_linearAccWorld[0] - m_smoothedPerp[0]);
        m_smoothedPerp[1] += k * (car->m_linearAccWorld[2] - m_smoothedPerp[1]);
    }

    if (CopDispatcher::instance()->freezeCops()) {
        stop(controls);
        return;
    }
    if (teleportTowardPerp()) return;

    const int modulus = RaceTuneInt(kTuneCopStunModulus);
    // A stunned cop holds its wheels for the first half of each cycle and steers normally in the
    // second, which makes it wobble. With a modulus of 20, ticks 0 to 9 hold and 10 to 19 steer.
    // The zero test must come before the remainder.
    if (getStunTicksLeft() != 0 && modulus != 0 && Now() % modulus < modulus / 2) {
        // Stunned: the wheels stay as they are and so does the speed.
        float steer = (m_car ? m_car->getSteerOutput() : 0.0f) * 127.0f;
        // Taking nearly a half off before rounding cuts towards zero: 63.9 becomes 63.400001 and
        // rounds to 63. The cast then relies on a steer output within -1 to 1.
        if (steer > 0.0f)
            steer -= 0.499999f;
        else if (steer < 0.0f)
            steer += 0.499999f;
        controls.steer = int8_t(std::lround(steer));
        driveAtSpeed(getSpeed(), controls);
        return;
    }

    float lag = 0.0f;
    if (m_pursuitTactic == kTacticContentToPursue) {
        const Vehicle* v = perp->asVehicle();
        const float speed = v ? std::fabs(v->getSpeed()) : 0.0f;
        // The gap a content cop keeps, growing with the perp's speed up to a maximum.
        // pursuitSpeed() subtracts it from the distance, so the cop settles that far back instead
        // of closing in.
        lag = std::min(speed * RaceTuneValue(kTuneCopContentLagTime) + RaceTuneValue(kTuneCopContentLagDist),
                       RaceTuneValue(kTuneCopContentLagDistMax));
    }
    pursue(controls, lag);
}

// Finds the shortest way to the perp and stores it in m_route, which choosePursuitDirection()
// reads afterwards. The direction is +1 or -1 along the cop's own path. On false the outputs are
// unset, so callers must test the result first.
bool AICop::routeToPerp(int* direction, float* distance, const Path** firstPath) {
    Entity* perp = getPerp();
    if (m_state != kCopStatePursuit || !perp) return false;
    const Path* mine = m_pathFinder.getCurrentPath();
    const int mySegment = m_pathFinder.getSegmentIndex();
    const Path* theirs = perp->getPath();
    const int theirSegment = perp->getSegmentIndex();
    AINetwork* network = getNetwork();
    if (!mine || mySegment < 0 || !theirs || theirSegment < 0 || !network) return false;

    PathSequence route;
    int exitNode = -1;
    float d = 0.0f;
    float here[3], there[3];
    for (int k = 0; k < 3; ++k) {
        here[k] = getPosition()[k];
        there[k] = perp->getPosition()[k];
    }
    network->shortestDistance(mine, mySegment, here, theirs, theirSegment, there, &route, &exitNode, &d);
    // The stored route is cut at kMaxRoute paths; the distance still covers the whole way.
    m_routeCount = uint16_t(std::min(route.count(), int(kMaxRoute)));
    for (int i = 0; i < m_routeCount; ++i) m_route[i] = route.get(i);

    if (mine == theirs) {
        *direction = 1;
        // On a shared path the distance is signed: -40 means 40 metres against the path's own
        // direction.
        if (d < 0.0f) {
            *direction = -1;
            d = -d;
        }
    } else {
        const int finderDirection = m_pathFinder.getDirection();
        // Node 1 ends a path driven forwards, node 0 one driven backwards. If the route leaves by
        // the node the cop is heading for, it keeps its direction; otherwise it has to go the
        // other way.
        const int endNode = mine->GetNodeIndex(finderDirection > 0 ? 1 : 0);
        *direction = exitNode == endNode ? finderDirection : -finderDirection;
    }
    *distance = d;
    *firstPath = m_routeCount > 0 ? m_route[0] : theirs;
    return true;
}

// Prefers the first path of the route to the perp and falls back on the base class's choice. The
// route is worked out only when there is a real choice, and doing so rewrites m_route.
Path* AICop::pickNextPath(const PathList& candidates) {
    if (candidates.count() == 0) return nullptr;
    if (candidates.count() == 1) return candidates.get(0);
    int direction = 0;
    float distance = 0.0f;
    const Path* first = nullptr;
    if (getPerp() && routeToPerp(&direction, &distance, &first)) {
        const int farNode = first ? first->GetNodeIndex(m_pathFinder.getDirection() == -1 ? 0 : 1) : -1;
        // Skips a route path whose far end is the very node the cop is heading for, and one that
        // is not on offer at this junction.
        if (farNode != m_pathFinder.current().destinationNode() && candidates.contains(first))
            return const_cast<Path*>(first);
    }
    return CarBase::pickNextPath(candidates);
}

// Moves a cop that has dropped far back to a point behind a human perp. True means the car was
// placed and the update is over; each refusal leaves the car where it was.
bool AICop::teleportTowardPerp() {
    Entity* perp = getPerp();
    if (!perp || !perp->asPlayer()) return false;
    Vehicle* human = perp->asVehicle();
    if (!human || !m_car) return false;
    const float* mine = getPosition();
    const float* theirs = human->getPosition();
    const float copToPerp = Distance(mine, theirs);
    // The cop must be roughly in line with its path, out of every human's sight and beyond the
    // warp distance. The negated comparison also refuses a distance that is not a number.
    if (getPathAlignment() < 0.5f || distanceToNearestHuman(mine) <= kHumanSight ||
        !(copToPerp > RaceTuneValue(kTuneCopWarpFrom)))
        return false;

    // Back along the perp's way, to the first point far enough from it and out of sight.
    const PathFinder& finder = human->GetPathFinder();
    if (!finder.hasPath()) return false;
    const float warpTo = RaceTuneValue(kTuneCopWarpTo);
    const int last = finder.minOffsetBehind(0);
    float candidate[3] = {theirs[0], theirs[1], theirs[2]};
    int offset = 0;
    // Steps back one segment at a time along the perp's path. If no point passes both tests, the
    // candidate is left at the last one looked at.
    for (int n = -1; n >= last; --n) {
        SegmentFrame frame;
        finder.frameAhead(n, &frame);
        for (int k = 0; k < 3; ++k) candidate[k] = frame.position[k] + frame.bestOffset[k];
        offset = n;
        if (Distance(candidate, theirs) > warpTo && distanceToNearestHuman(candidate) > kHumanSight) break;
    }
    if (offset == 0) return false;  // nothing behind the perp
    // Needed because the loop can run out without success: the point must not be farther from the
    // perp than the cop already is, and must be out of sight.
    if (Distance(candidate, theirs) > copToPerp || distanceToNearestHuman(candidate) <= kHumanSight) return false;
    if (!ms_onTrack || !ms_onTrack(candidate)) return false;

    // Facing the next best-line point, upright.
    SegmentFrame frame, next;
    finder.frameAhead(offset, &frame);
    finder.frameAhead(offset + 1, &next);
    float hx = next.position[0] + next.bestOffset[0] - candidate[0];
    float hz = next.position[2] + next.bestOffset[2] - candidate[2];
    // Two coinciding points give no heading, so the frame's side vector stands in.
    if (hx == 0.0f && hz == 0.0f) {
        hx = frame.side[0];
        hz = frame.side[2];
    }
    const float length = std::sqrt(hx * hx + hz * hz);
    // Guards the divisions below in case the side vector has no horizontal part either.
    if (!(length > 0.0f)) return false;
    // The body's rows: its forward axis is the heading with z negated.
    const float fx = hx / length, fz = -hz / length;
    // Three unit rows at right angles, the last being forward. A heading along world +z gives fx 0
    // and fz -1, so the first row is -x, the second is up and the third is -z.
    const float rows[9] = {fz, 0.0f, -fx, 0.0f, 1.0f, 0.0f, fx, 0.0f, fz};
    const float body[3] = {candidate[0], candidate[1], -candidate[2]};
    teleport(body, rows, false);

    const Segment* ahead = finder.segmentAhead(offset + 1);
    const float pathSpeed = ahead ? ahead->GetSpeed() : 10.0f;
    // The path speed has the last word: a human at 20 gives 24, but a path speed of 18 makes it
    // 18. A standing human gives kMph15, under the same cap.
    const float speed = std::min(std::max(kWarpSpeedShare * human->getSpeed(), kMph15), pathSpeed);
    m_car->DoRollingReset(speed);
    m_throttle = 1.0f;
    AIPrintf("AIcop[%d]: warped %.1f m up behind the perp\n", m_copNumber, double(copToPerp - Distance(candidate, theirs)));
    return true;
}

// What one pursuit update decides, step by step.
struct AICop::PursuitPlan {
    Entity* perp = nullptr;
    Vehicle* them = nullptr;
    const Newton* perpBody = nullptr;
    const Newton* myBody = nullptr;
    // Metres along the route; pursuitSpeed() negates it when the cop runs ahead of the perp.
    float pathDistance = 0.0f;
    // Signed: positive when the perp goes the way its path runs. The cop's speed below is signed
    // by the cop's own path in the same manner.
    float perpSpeed = 0.0f;
    float copSpeed = 0.0f;
    int direction = 1;
    bool goingWithPerp = false;
    // The cop is still too fast to turn; its wanted speed becomes 0.
    bool keepOwn = false;
    bool starting = false;
    bool formation = false;
    float target[3] = {};
    // Metres the wanted place lies ahead of the perp, negative for behind. It acts through the
    // speed, while target acts through the steering.
    float along = 0.0f;
    float lateralGain = 1.0f;
    float distanceGain = 1.0f;
};

// Sets the signed speeds and the way to drive, and turns the path finder to match. The formation
// and the aim both read that finder, so this must come first.
void AICop::choosePursuitDirection(const Chase& chase, int routeDirection, PursuitPlan& plan) {
    const Vehicle* them = plan.them;
    // Which way the perp goes along its path, judged three seconds ahead, and its signed speed.
    const float pvx = plan.perpBody->linearVel[0] + kAccelerationSeconds * m_smoothedPerp[0];
    // Body velocities and the smoothed acceleration have z reversed against the path, hence the
    // minus signs.
    const float pvz = -plan.perpBody->linearVel[2] - kAccelerationSeconds * m_smoothedPerp[1];
    const int perpDirection = DirectionAlong(them->getPath(), them->getSegmentIndex(), pvx, pvz);
    plan.perpSpeed = float(perpDirection) * std::fabs(them->getSpeed());
    const int copDirection =
        DirectionAlong(getPath(), getSegmentIndex(), plan.myBody->linearVel[0], -plan.myBody->linearVel[2]);
    plan.copSpeed = float(copDirection) * std::fabs(getSpeed());

    // The way the route arrives on the perp's path.
    int arrival;
    if (getPath() == them->getPath()) {
        arrival = routeDirection;
    } else {
        const Path* last = m_routeCount > 0 ? m_route[m_routeCount - 1] : getPath();
        // A last path whose start is the far end of the perp's path brings the cop in at that end,
        // so it arrives running backwards, -1.
        arrival = them->getPath()->GetNodeIndex(1) == last->GetNodeIndex(0) ? -1 : 1;
    }
    int direction = routeDirection;
    // The perp is coming towards the cop and is close: at a perpSpeed of 20 the limit is 200
    // metres. The cop then drives the perp's way and lets it catch up.
    if (arrival != perpDirection && plan.pathDistance <= kTurnSeconds * plan.perpSpeed) {
        direction = perpDirection;
        plan.goingWithPerp = true;
    }
    // A fast cop brakes before it turns, whichever way its path runs.
    if (direction != copDirection && std::fabs(plan.copSpeed) > kKeepOwnSpeed) {
        direction = copDirection;
        plan.keepOwn = true;
    }
    plan.starting = chase.getState() == Chase::kStarting;
    // At the start of a chase the perp's direction overrides the choices above.
    if (plan.starting) direction = perpDirection;
    plan.direction = direction;
    m_pursuitDirection = direction;
    if (direction != m_pathFinder.getDirection()) turnAround();
}

void AICop::chooseNextTactic() {
    const int32_t now = Now();
    const uint32_t draw = Sim_Random() % 12;
    // Of the 12 equally likely draws, 0 to 3 give tactic 2, 4 to 6 tactic 3, 7 and 8 tactic 4, and
    // 9 to 11 tactic 5.
    m_pursuitTactic = draw <= 3 ? 2 : draw <= 6 ? 3 : draw <= 8 ? 4 : 5;
    m_nextTacticTick = now + kTacticTicks;
    m_ramPhase = 0;
    m_nextRamTick = now + kFirstRamTicks;
}

// Decides whether the cop takes a place around the perp. On the early return plan.formation stays
// false, and the cop simply follows its path at the pursuit speed.
void AICop::chooseFormation(Chase& chase, PursuitPlan& plan) {
    SegmentFrame frame;
    m_pathFinder.frameAhead(0, &frame);
    // Turns the frame to the driving direction, so that its side vector fits the lateral position
    // worked out below.
    if (m_pathFinder.getDirection() == -1) Path::Reverse(&frame);

    // A place around the perp, or ramming it.
    const Vehicle* them = plan.them;
    const float* perpAt = them->getPosition();
    const bool givenUp =
        chase.GetBustMeter()->getFraction() < kContentGiveUp && m_pursuitTactic == kTacticContentToPursue;
    const float perpForward = them->getSpeed(), copForward = getSpeed();
    // The cars must be near each other and alike in speed: 30 and 25 pass, as 5 is below 6, while
    // 30 and 24 do not. Two standing cars fail too, since 0 is not below 0.
    if (givenUp || !(distanceTo(plan.perp) <= RaceTuneValue(kTuneCopContentLagDistMax)) ||
        !(std::fabs(perpForward - copForward) < kSpeedMatch * std::max(perpForward, copForward))) {
        return;
    }
    // Measured along the perp's own direction, so it changes sign when the cop's finder runs the
    // other way.
    float lateral = them->getLateralPosition();
    if (them->GetPathFinder().getDirection() != m_pathFinder.getDirection()) lateral = -lateral;
    const bool perpLeft = lateral < 0.0f;
    const int32_t now = Now();
    // The basic and content tactics have no place of their own, so a cop that gets this far draws
    // a real one at once.
    if (m_pursuitTactic == kTacticBasic || m_pursuitTactic == kTacticContentToPursue || now >= m_nextTacticTick) {
        chooseNextTactic();
        // Tactic 5 is kept only for a perp at 80 mph or more.
        if (std::fabs(plan.perpSpeed) < kMph80 && m_pursuitTactic == 5) m_pursuitTactic = 2;
    }
    if (now >= m_nextRamTick) {
        m_ramPhase = m_ramPhase ? 0 : 1;
        m_nextRamTick = now + (m_ramPhase ? kRamOnTicks : kRamOffTicks);
    }
    if (m_ramPhase) {
        // Ramming aims at the perp itself, with along left at 0 and both gains raised.
        for (int k = 0; k < 3; ++k) plan.target[k] = perpAt[k];
        plan.lateralGain = kRamLateralGain;
        plan.distanceGain = kRamDistanceGain;
    } else {
        // Half widths and half lengths added up, so the gaps are measured between the bodies: two
        // cars 2 metres wide give W 2 and a side of 2.5.
        const float W = plan.myBody->halfDim[0] + plan.perpBody->halfDim[0];
        const float L = plan.myBody->halfDim[2] + plan.perpBody->halfDim[2];
        float side = 0.0f;
        switch (m_pursuitTactic) {
            case 3:
                plan.along = L + kFrontGap;
                side = 0.0f;
                break;
            case 4:
                plan.along = 0.0f;
                side = W + kSideGap;
                break;
            case 5:
                plan.along = -kFrontGap;
                side = W + kSideGap;
                break;
            default:
                // An unexpected tactic is reported and then handled like tactic 2.
                SSASSERT(m_pursuitTactic == 2, "unknown pursuit tactic");
                [[fallthrough]];
            case 2:
                plan.along = kSideGap;
                side = W + kSideGap;
                break;
        }
        // The place goes to the side of the perp's centre that matches its half of the road.
        if (perpLeft) side = -side;
        for (int k = 0; k < 3; ++k) plan.target[k] = perpAt[k] + frame.side[k] * side;
    }
    plan.formation = true;
}

bool AICop::pursuitAim(const PursuitPlan& plan, float aim[3], float* pathSpeed) {
    const float* mine = getPosition();
    // Looks about one second of driving ahead, but no less than the distance covered in a second
    // at 20 mph, so a slow cop does not aim at its own bumper.
    const float lookAhead = std::max(kMph20, std::fabs(plan.copSpeed));
    const Segment* segment = nullptr;
    SegmentFrame aimFrame;
    if (!m_pathFinder.targetAhead(aim, pathSpeed, &segment, &aimFrame, lookAhead, mine, false)) return false;
    if (plan.formation) {
        const float offset[3] = {plan.target[0] - mine[0], plan.target[1] - mine[1], plan.target[2] - mine[2]};
        const float limit = kLateralLimit * Distance(mine, aim);
        // Only the sideways part of the way to the target shifts the aim. With the aim 20 metres
        // off the limit is 3, so half a metre while ramming, times 10, is cut from 5 to 3.
        const float lateral = std::clamp(v3dot(offset, aimFrame.side) * plan.lateralGain, -limit, limit);
        for (int k = 0; k < 3; ++k) aim[k] += aimFrame.side[k] * lateral;
    }
    return true;
}

// Matches the perp's speed and adds 1 m/s for each metre still to close, so the cop eases off as
// it reaches its place. With keepOwn the result is at most 0, which brakes for the turn.
float AICop::pursuitSpeed(const PursuitPlan& plan, float pathSpeed, float lag) const {
    float wanted = 0.0f;
    if (!plan.keepOwn) {
        // A perp coming from behind counts as negative distance: 50 metres back at 30 m/s gives
        // -20.
        const float d = (plan.goingWithPerp ? -plan.pathDistance : plan.pathDistance) + plan.along;
        wanted = (d - lag) * plan.distanceGain + plan.perpSpeed;
        if (plan.goingWithPerp) {
            // Running ahead of the perp, the cop waits at 0 rather than reversing. At the start of
            // a chase it holds 80 percent of the perp's speed instead, 24 for a perp at 30.
            wanted = std::max(wanted, plan.starting ? kStartingSpeedShare * std::fabs(plan.perpSpeed) : 0.0f);
        }
    }
    // Against the path's direction 100 mph is the limit. Along it, a faster path raises the limit,
    // and in formation the limit is the path speed or 110 percent of the perp's, whichever is
    // more.
    float cap = kSpeedCap;
    if (plan.direction == 1) {
        cap = plan.formation ? std::max(pathSpeed, kFormationSpeedShare * plan.perpSpeed)
                             : std::max(pathSpeed, kSpeedCap);
    }
    return std::min(wanted, cap);
}

// At low speed and close by, the cop steers straight at the perp instead of along its path, and
// reverses when the perp is behind it.
void AICop::driveCloseQuarters(const PursuitPlan& plan, float wanted, DriverInput& controls) {
    const float* mine = getPosition();
    const float* perpAt = plan.them->getPosition();
    float forward[3];
    getForward(forward);
    const float toPerp[3] = {perpAt[0] - mine[0], perpAt[1] - mine[1], perpAt[2] - mine[2]};
    const bool behind = v3dot(toPerp, forward) < 0.0f;
    const float lateral = getLateralPosition();
    float heading = getPathHeading();
    if (behind) {
        // Reversing moves the car opposite to its nose, so the heading is turned by half a turn
        // before the edge test: 0.1 becomes 0.6 and wraps to -0.4.
        heading += 0.5f;
        if (heading > 0.5f) heading -= 1.0f;
        wanted = -wanted;
    }
    if ((lateral < -kRoadEdge && heading > kOffRoadHeading) || (lateral > kRoadEdge && heading < -kOffRoadHeading)) {
        // At the road edge pointing off the road.
        m_throttle = behind ? 1.0f : -1.0f;
        // Overrides the pursuit speed to move away from the edge: forwards if the cop was
        // reversing, backwards if not.
        wanted = behind ? kMph15 : -kMph15;
    }
    driveAtSpeed(wanted, controls);
    if (behind) {
        // The perp's position mirrored through the cop. It lies in front, so steering at it while
        // reversing brings the tail towards the perp.
        const float away[3] = {mine[0] - toPerp[0], mine[1] - toPerp[1], mine[2] - toPerp[2]};
        steerToward(away, controls);
    } else {
        steerToward(perpAt, controls);
    }
}

// Runs the steps of one pursuit update in a fixed order, each filling in the plan for the next.
// True is returned only when the cop drove normally along its path; a missing chase, perp, route
// or body returns false before the controls are written.
bool AICop::pursue(DriverInput& controls, float lag) {
    Chase* chase = getChase();
    SSASSERT(chase, "chase");
    if (!chase) return false;
    PursuitPlan plan;
    int routeDirection = 0;
    const Path* first = nullptr;
    plan.perp = getPerp();
    plan.them = plan.perp ? plan.perp->asVehicle() : nullptr;
    if (!plan.them || !routeToPerp(&routeDirection, &plan.pathDistance, &first)) return false;
    plan.perpBody = plan.them->getNewton();
    plan.myBody = getNewton();
    if (!plan.perpBody || !plan.myBody) return false;

    choosePursuitDirection(*chase, routeDirection, plan);
    chooseFormation(*chase, plan);
    float aim[3], pathSpeed = 0.0f;
    if (!pursuitAim(plan, aim, &pathSpeed)) return false;
    float wanted = pursuitSpeed(plan, pathSpeed, lag);

    // Beside a crawling perp: stop.
    const float* mine = getPosition();
    // Uses the straight-line distance, and comes before the close quarters, whose wider limits
    // would otherwise catch this case as well.
    if (std::fabs(plan.perpSpeed) < kMph5 && Distance(mine, plan.them->getPosition()) < kStopBesideDistance) {
        stop(controls);
        return false;
    }
    if (std::fabs(plan.perpSpeed) < kMph15 && plan.pathDistance < kCloseQuartersDistance) {
        driveCloseQuarters(plan, wanted, controls);
        return false;
    }

    // When recoverHeading() reports true, the steering and speed below are skipped for this
    // update.
    if (recoverHeading(controls, kMph15)) return false;
    float adjusted[3];
    // Must come before the driving calls, as it can change both the aim point and the wanted
    // speed.
    avoidTraffic(aim, adjusted, wanted, &wanted, kAvoidHorizon);
    driveAtSpeed(wanted, controls);
    steerToward(adjusted, controls);
    return true;
}

}  // namespace AI
