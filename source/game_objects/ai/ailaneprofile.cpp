/*
 * Scores 40 lanes, each a metre wide, across the road ahead of a car and turns the scores into an
 * aim point and a speed. Update comes first and has to succeed: it fixes the car's position, the
 * road axes and the horizon, and seeds the scores from the aim. The observers then weigh lanes and
 * may shorten their free distance and time, and GetResult climbs from the car's lane to a better
 * one. Their order matters, since an obstacle can replace a score that others add to. Path points
 * have z mirrored against the simulation, so they pass through ToSim before they are compared with
 * bodies.
 */
#include "source/game_objects/ai/ailaneprofile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {

// Factors per lane: ten lanes from the best one about 35% of the weight is left, and ten lanes
// beyond a wall it has grown to about 163%.
const float kBestFalloff = 0.9f;
const float kWallGrowth = 1.05f;
const float kMinAimDistance = 22.0f;
// An eighth of a revolution, 45 degrees: the horizon ends where the road has turned further than
// this.
const float kMaxTurn = 0.125f;  // revolutions
// Static objects: the grid cells either side of the car's, and the lanes added round each.
const int kObjectCellReach = 4;
const int kObjectWidening = 3;
enum { kSlotLevelManager = 5 };


void Sub(const float a[3], const float b[3], float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

// A zero vector is left untouched and reported as false, so the caller can put a fallback
// direction in its place.
bool Normalise(float v[3]) {
    const float length = std::sqrt(v3dot(v, v));
    if (length <= 0.0f) return false;
    for (int k = 0; k < 3; ++k) v[k] /= length;
    return true;
}

// Path coordinates to simulation ones.
void ToSim(const float in[3], float out[3]) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = -in[2];
}

// Measured from +z toward +x in revolutions: +z gives 0 and +x gives 0.25.
float HeadingOf(const float direction[3]) { return std::atan2(direction[0], direction[2]) / (2.0f * 3.14159265f); }

// The difference of two headings in revolutions, -0.5..0.5.
float TurnBetween(float a, float b) {
    // Headings of 0.45 and -0.45 differ by 0.9, which wraps to -0.1: the short way round.
    float d = a - b;
    while (d > 0.5f) d -= 1.0f;
    while (d < -0.5f) d += 1.0f;
    return d;
}

int ClampLane(int lane) { return lane < 0 ? 0 : lane >= AILP_MAXLANES ? AILP_MAXLANES - 1 : lane; }

// Null for no entity and for one that is not a vehicle, so callers need only test the body.
const Newton* BodyOf(Entity* entity) {
    Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    return vehicle ? vehicle->getNewton() : nullptr;
}

float AiSpeedOf(Entity* entity) {
    Vehicle* vehicle = entity ? entity->asVehicle() : nullptr;
    return vehicle ? vehicle->getSpeed() : 0.0f;
}

}  // namespace

// The car stands in the middle of lane 20. A point 2.6 m along m_lateral rounds to 3 and gives
// lane 23. Lanes 0 and 39 also collect whatever lies beyond them, so a result there may mean a
// point much further out.
int AILaneProfile::LaneOf(const float point[3]) const {
    float d[3];
    Sub(point, m_carPosition, d);
    const float lane = std::floor(v3dot(d, m_lateral) + 0.5f);
    // Converted only once it is a number in the lanes' range: NaN or a far point would not convert.
    if (std::isnan(lane)) return ClampLane(kCarLane);
    if (lane < -float(AILP_MAXLANES)) return 0;
    if (lane > float(AILP_MAXLANES)) return AILP_MAXLANES - 1;
    return ClampLane(int(lane) + kCarLane);
}

void AILaneProfile::FrameAhead(int offset, SegmentFrame* frame) const {
    // Offsets -1 to 21 have a slot here, offset -1 being slot 0. Others go straight to the finder
    // each time.
    const int i = offset - kFirstKept;
    if (i < 0 || i >= kKeptFrames) {
        m_finder.frameAhead(offset, frame);
        return;
    }
    if (!m_frameKept[i]) {
        m_finder.frameAhead(offset, &m_frames[i]);
        m_frameKept[i] = true;
    }
    *frame = m_frames[i];
}

// Gives the walls, the racing line point and the line's direction at an offset, in the simulation
// frame. It fails only without a path. One frame more than the geometries is kept because each
// geometry also reads the frame after it.
bool AILaneProfile::SegmentGeometry(int offset, Geometry* out) const {
    if (!m_finder.hasPath()) return false;
    const int kept = offset - kFirstKept;
    const bool keeps = kept >= 0 && kept < kKeptGeometries;
    if (keeps && m_geometryKept[kept]) {
        *out = m_geometries[kept];
        return true;
    }
    SegmentFrame frame, next;
    FrameAhead(offset, &frame);
    FrameAhead(offset + 1, &next);
    float a[3], b[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = frame.position[k] + frame.leftOffset[k];
        b[k] = frame.position[k] + frame.rightOffset[k];
    }
    // The walls in the order of travel.
    if (m_finder.getDirection() < 0) {
        ToSim(b, out->leftWall);
        ToSim(a, out->rightWall);
    } else {
        ToSim(a, out->leftWall);
        ToSim(b, out->rightWall);
    }
    float line[3], nextLine[3];
    for (int k = 0; k < 3; ++k) {
        line[k] = frame.position[k] + frame.bestOffset[k];
        nextLine[k] = next.position[k] + next.bestOffset[k];
    }
    ToSim(line, out->line);
    float nextSim[3];
    ToSim(nextLine, nextSim);
    Sub(nextSim, out->line, out->direction);
    // Two racing line points in the same place give no direction, so the segment's own direction
    // stands in.
    if (!Normalise(out->direction)) {
        ToSim(frame.direction, out->direction);
        Normalise(out->direction);
    }
    if (keeps) {
        m_geometries[kept] = *out;
        m_geometryKept[kept] = true;
    }
    return true;
}

void AILaneProfile::KeepSearchPoints() const {
    // The reach is cut to what the path offers, so slots outside m_searchFirst to m_searchLast are
    // not filled. Offset k lives in slot k + 100, which keeps offsets behind the car at valid
    // indices.
    m_searchFirst = m_finder.minOffsetBehind(-kSearchSegments);
    m_searchLast = m_finder.maxOffsetAhead(kSearchSegments);
    const float* positions[2 * kSearchSegments + 1];
    m_finder.positionsAhead(m_searchFirst, m_searchLast, positions);
    for (int k = m_searchFirst; k <= m_searchLast; ++k)
        ToSim(positions[k - m_searchFirst], m_searchPoints[k + kSearchSegments]);
    m_searchKept = true;
}

// Returns an offset from the current segment, negative behind it. On a tie the lowest offset wins,
// and 0 comes back when no point is within 10000.
int AILaneProfile::NearestSegment(const float point[3]) const {
    if (!m_searchKept) KeepSearchPoints();
    int best = 0;
    float bestDistance = 10000.0f;
    // A point further in square than the best so far cannot be nearer once rooted: its root is
    // taken only when it might be.
    float bestSquared = INFINITY;
    for (int k = m_searchFirst; k <= m_searchLast; ++k) {
        const float* at = m_searchPoints[k + kSearchSegments];
        float d[3];
        Sub(point, at, d);
        const float squared = v3dot(d, d);
        if (squared > bestSquared) continue;
        const float distance = std::sqrt(squared);
        if (distance < bestDistance) {
            bestDistance = distance;
            bestSquared = squared;
            best = k;
        }
    }
    return best;
}

// Blends the directions of two neighbouring segments, so the axes turn gradually instead of
// jumping at a segment point. With points 20 m apart and the car 4 m from its own, half the gap is
// 10 and the blend 0.4: 60% of b and 40% of a. From 10 m on it is all a.
void AILaneProfile::ComputeRoadAxes() {
    const bool past = m_carBehindSegmentPoint < 0.0f;
    Geometry a, b;
    if (!SegmentGeometry(past ? 0 : 1, &a) || !SegmentGeometry(past ? -1 : 0, &b)) return;
    float gap[3];
    Sub(a.line, b.line, gap);
    const float half = 0.5f * std::sqrt(v3dot(gap, gap));
    float blend = half > 0.0f ? std::fabs(m_carBehindSegmentPoint) / half : 1.0f;
    if (blend > 1.0f) blend = 1.0f;
    // Near the segment point the road runs as the segment behind it; further on, as the one ahead.
    for (int k = 0; k < 3; ++k) m_roadDirection[k] = b.direction[k] + (a.direction[k] - b.direction[k]) * blend;
    // Height is dropped so that distances along the road and lanes across it are measured on the
    // level.
    m_roadDirection[1] = 0.0f;
    // Opposed directions can cancel out. The fixed +z axis then keeps m_lateral from becoming
    // zero, which would put every point in the car's lane.
    if (!Normalise(m_roadDirection)) {
        m_roadDirection[0] = m_roadDirection[1] = 0.0f;
        m_roadDirection[2] = 1.0f;
    }
    // Across the road, one lane per metre, numbered toward the road's right.
    m_lateral[0] = -m_roadDirection[2];
    // For a road running toward +z the lane numbers rise toward -x.
    m_lateral[1] = 0.0f;
    m_lateral[2] = m_roadDirection[0];
}

bool AILaneProfile::Update(CarBase* car, float horizonTime, const PathFinder& finder, const float aim[3], float speed,
                           float bestWeight) {
    // Written as a negated comparison so that a NaN horizon time is refused too.
    if (!car || !(horizonTime > 0.0f) || !finder.hasPath()) return false;
    const Newton* body = car->getNewton();
    if (!body) return false;
    for (int i = 0; i < AILP_MAXLANES; ++i) m_score[i] = m_freeDistance[i] = m_freeTime[i] = m_closingSpeed[i] = 0.0f;
    // Offsets count from the segment this finder is on, so everything kept for the previous one
    // has to be dropped along with it.
    m_finder = finder;
    for (bool& kept : m_frameKept) kept = false;
    for (bool& kept : m_geometryKept) kept = false;
    m_searchKept = false;

    // In the path's own coordinates, as the car's AI position is.
    SegmentFrame frame;
    FrameAhead(0, &frame);
    float d[3];
    Sub(car->getPosition(), m_finder.positionAhead(0), d);
    // Tells whether the current segment's point still lies ahead (positive) or has been passed
    // (negative). A car 3 m beyond it along the frame's direction gives -3, or +3 when the
    // finder's direction is negative.
    m_carBehindSegmentPoint = -v3dot(d, frame.direction);
    if (m_finder.getDirection() < 0) m_carBehindSegmentPoint = -m_carBehindSegmentPoint;

    m_car = car;
    m_ownBody = body;
    // The neighbour's offset was taken from the car's old position; without this the same entity
    // would be answered with stale values.
    m_seen = nullptr;
    std::memcpy(m_carPosition, body->position, sizeof(m_carPosition));
    // Needs the car's position and its distance to the segment point, and has to precede the
    // speed, which is the velocity along the new road direction.
    ComputeRoadAxes();
    std::memcpy(m_carVelocity, body->linearVel, sizeof(m_carVelocity));
    m_speed = v3dot(m_carVelocity, m_roadDirection);
    m_horizonTime = horizonTime;
    m_carLane = kCarLane;
    m_wantedSpeed = speed;
    // On failure ObserveBest is not reached, so the scores stay zero and the best lane is the one
    // of an earlier update.
    if (!CalculateHorizon()) return false;
    float point[3];
    ToSim(aim, point);
    ObserveBest(point, bestWeight);
    return true;
}

// Walks the racing line from the reference segment until it has covered the distance driven in the
// horizon time, the road has turned too far or the segments run out. Where it stops becomes the
// horizon, and each lane starts out free up to there.
bool AILaneProfile::CalculateHorizon() {
    const float horizonDistance = m_horizonTime * m_speed;
    int largest = m_finder.maxOffsetAhead(kMaxHorizonSegments);
    const bool past = m_carBehindSegmentPoint < 0.0f;
    const int reference = past ? 0 : 1;
    Geometry g;
    if (!SegmentGeometry(reference, &g)) return false;
    const float referenceHeading = HeadingOf(g.direction);
    float d[3];
    Sub(g.line, m_carPosition, d);
    // The first leg is the distance to the reference point along its segment. It can be negative,
    // as a car past the point has it behind.
    float distance = v3dot(d, g.direction);
    // Walls in one lane leave no road to choose from. Clamping can cause this too, when both walls
    // lie beyond the same outermost lane.
    if (LaneOf(g.leftWall) == LaneOf(g.rightWall)) {
        const Path* path = m_finder.getCurrentPath();
        DEBUGPRINTF("AI::AILaneProfile::CalculateHorizon - BAD SEGMENT %s %d: RIGHT WALL = LEFT WALL!!!\n",
                    path ? path->GetName() : "", m_finder.getSegmentIndex());
        return false;
    }
    float previous[3];
    std::memcpy(previous, g.line, sizeof(previous));
    int k = reference + 1;
    for (; k < largest; ++k) {
        Geometry s;
        if (!SegmentGeometry(k, &s)) break;
        float step[3];
        Sub(s.line, previous, step);
        const float length = std::sqrt(v3dot(step, step));
        // A repeated point adds no length, and its turn is not tested either.
        if (length == 0.0f) continue;
        std::memcpy(previous, s.line, sizeof(previous));
        distance += length;
        // The step that reaches the horizon is already counted, so the kept distance can be longer
        // than the one asked for.
        if (distance >= horizonDistance) break;
        if (std::fabs(TurnBetween(HeadingOf(s.direction), referenceHeading)) > kMaxTurn) break;
    }
    m_horizonSegment = k;
    m_horizonDistance = distance;
    // Refuses a car that is at rest or moving backward along the road, which also keeps the
    // division below from a zero speed.
    if (!(distance > 0.0f) || !(m_speed > 0.0f)) return false;
    // At 20 m/s with a 3 s horizon, a walk cut short at 40 m leaves 2 s, while one that ran to 68
    // m would give 3.4 s and is held to 3.
    const float time = distance / m_speed < m_horizonTime ? distance / m_speed : m_horizonTime;
    for (int i = 0; i < AILP_MAXLANES; ++i) {
        m_freeDistance[i] = distance;
        m_freeTime[i] = time;
    }
    return true;
}

// Raises the lane of the aim by the full weight and its neighbours by 0.9 of the lane before: a
// weight of 10 gives 10, 9, 8.1 and so on to both sides. The lane is remembered, as ObserveObject
// and GetResult depend on it.
void AILaneProfile::ObserveBest(const float point[3], float weight) {
    float at[3];
    std::memcpy(at, point, sizeof(at));
    const int segment = NearestSegment(point);
    if (segment > m_horizonSegment) {
        // Keep its offset from the racing line, at the horizon.
        Geometry own, horizon;
        if (SegmentGeometry(segment, &own) && SegmentGeometry(m_horizonSegment, &horizon))
            for (int k = 0; k < 3; ++k) at[k] = horizon.line[k] + point[k] - own.line[k];
    }
    m_bestLane = LaneOf(at);
    m_score[m_bestLane] += weight;
    float w = weight;
    for (int k = 1; k < AILP_MAXLANES; ++k) {
        w *= kBestFalloff;
        if (m_bestLane - k >= 0) m_score[m_bestLane - k] += w;
        if (m_bestLane + k < AILP_MAXLANES) m_score[m_bestLane + k] += w;
    }
    float d[3];
    Sub(at, m_carPosition, d);
    const float ahead = v3dot(d, m_roadDirection);
    // An aim beside or behind the car sets no limit of its own, so the full horizon distance is
    // used.
    m_bestDistance = ahead > 0.0f ? ahead : m_horizonTime * m_speed;
}

bool AILaneProfile::ObserveWalls(float weight) {
    if (!(2.0f * m_speed > 0.0f)) return false;
    Geometry g;
    if (!SegmentGeometry(m_carBehindSegmentPoint < 0.0f ? 0 : 1, &g)) return false;
    int lo = LaneOf(g.leftWall), hi = LaneOf(g.rightWall);
    if (lo == hi) {
        DEBUGPRINTF("AI::AILaneProfile::ObserveWalls - BAD SEGMENT: RIGHT WALL = LEFT WALL!!!\n");
        return false;
    }
    if (lo > hi) std::swap(lo, hi);
    float w = weight;
    // Growth outward makes the scores of a negative weight rise toward the road: -100 at the wall,
    // then -105 and -110.25. A car outside the walls is so led back in by the climb in GetResult.
    for (int lane = lo; lane >= 0; --lane, w *= kWallGrowth) m_score[lane] += w;
    w = weight;
    for (int lane = hi; lane < AILP_MAXLANES; ++lane, w *= kWallGrowth) m_score[lane] += w;
    ObserveObjects(weight);
    return true;
}

bool AILaneProfile::OnRoad(const float point[3]) const {
    Geometry g;
    if (!SegmentGeometry(NearestSegment(point), &g)) return false;
    // On a slope this vector is shorter than one, but a and width shrink alike, so comparing them
    // still holds.
    const float across[3] = {-g.direction[2], 0.0f, g.direction[0]};
    float d[3];
    Sub(point, g.leftWall, d);
    const float a = v3dot(d, across);
    Sub(g.rightWall, g.leftWall, d);
    const float width = v3dot(d, across);
    // The right wall may lie on either side of the left one along this axis: with a width of -12,
    // values from -12 to 0 are on the road. The walls themselves count as road.
    return width >= 0.0f ? a >= 0.0f && a <= width : a <= 0.0f && a >= width;
}

void AILaneProfile::ObserveObjects(float weight) {
    SystemManager* systems = systemManager();
    const LevelManager* level = systems ? static_cast<LevelManager*>(systems->GetSystem(kSlotLevelManager)) : nullptr;
    if (!level || !(m_horizonDistance > 0.0f)) return;
    int cx, cz;
    StaticRefs_CellFromPosition(m_carPosition, &cx, &cz);
    // The cells within reach that lie in the grid, a column of z at a time.
    const int z0 = std::max(cz - kObjectCellReach, 0), z1 = std::min(cz + kObjectCellReach, kStaticRefsGridSize - 1);
    // x needs no clamp, since a missing column is skipped. z indexes the column directly, so its
    // range was cut to the grid.
    for (int x = cx - kObjectCellReach; x <= cx + kObjectCellReach; ++x) {
        const BaseObjList* column = StaticRefs_GetCellColumn(x);
        if (!column) continue;
        for (int z = z0; z <= z1; ++z) {
            const BaseObjList* cell = &column[z];
            for (uint32_t i = 0; i < cell->staticCount; ++i) {
                const int index = cell->staticList[i];
                // The cell lists hold plain indices, so one beyond the level's object count is
                // passed over.
                if (index >= level->GetNumStaticObjects()) continue;
                const LevelStaticObject* object = level->GetStaticObject(index);
                if (object) ObserveObject(object->corners, weight);
            }
        }
    }
}

void AILaneProfile::ObserveObject(const float corners[4][2], float weight) {
    // The footprint has no height, so the car's own is used and the offsets stay level.
    float centre[3] = {0.0f, m_carPosition[1], 0.0f};
    for (int c = 0; c < 4; ++c) {
        centre[0] += 0.25f * corners[c][0];
        centre[2] += 0.25f * corners[c][1];
    }
    float rel[3];
    Sub(centre, m_carPosition, rel);
    const float d = v3dot(rel, m_roadDirection);
    if (d < 0.0f || d > m_horizonDistance || !OnRoad(centre)) return;
    // Starts inside out, so the first corner sets both ends.
    int lo = AILP_MAXLANES, hi = -1;
    for (int c = 0; c < 4; ++c) {
        const float corner[3] = {corners[c][0], m_carPosition[1], corners[c][1]};
        const int lane = LaneOf(corner);
        if (lane < lo) lo = lane;
        if (lane > hi) hi = lane;
    }
    lo = ClampLane(lo - kObjectWidening);
    hi = ClampLane(hi + kObjectWidening);
    // An object over the racing line is part of the road the line was drawn round.
    if (m_bestLane >= lo && m_bestLane <= hi) return;
    // Fades evenly with distance: at 20 m of an 80 m horizon a weight of -40 counts as -30.
    const float w = (1.0f - d / m_horizonDistance) * weight;
    // A lane with something nearer in it is left alone. The same test makes an object found in two
    // cells count once, as its first pass has set the free distance to d.
    for (int lane = lo; lane <= hi; ++lane)
        if (m_freeDistance[lane] > d) ScoreObstacle(lane, w, d);
}

bool AILaneProfile::ObserveRoadEdges(float weight) {
    Geometry g;
    if (!SegmentGeometry(m_carBehindSegmentPoint <= 0.0f ? 0 : 1, &g)) return false;
    int lo = LaneOf(g.leftWall), hi = LaneOf(g.rightWall);
    if (lo == hi) return false;
    if (lo > hi) std::swap(lo, hi);
    // With walls in lanes 12 and 28, lanes 13, 14, 15 and 27, 26, 25 get the full weight, a half
    // and a quarter. On a narrow road the two sides overlap and add up.
    const float shares[3] = {1.0f, 0.5f, 0.25f};
    for (int k = 0; k < 3; ++k) {
        if (lo + 1 + k < AILP_MAXLANES) m_score[lo + 1 + k] += weight * shares[k];
        if (hi - 1 - k >= 0) m_score[hi - 1 - k] += weight * shares[k];
    }
    return true;
}

void AILaneProfile::ObserveDriveSide(int side, float weight) {
    float centre[3];
    ToSim(m_finder.positionAhead(0), centre);
    // The centre is the path's own point, not the racing line, and its lane is raised for either
    // side. A side other than 1 counts as left.
    const int c = LaneOf(centre);
    if (side == 1)
        for (int lane = c; lane < AILP_MAXLANES; ++lane) m_score[lane] += weight;
    else
        for (int lane = 0; lane <= c; ++lane) m_score[lane] += weight;
}

// The corners matter when a car is turned: one 2 m wide and 4 m long, centred on a lane, covers 3
// lanes when aligned with the road but 5 when it stands across it.
void AILaneProfile::BodyLanes(const Newton* body, int widen, int* lo, int* hi) const {
    int a = LaneOf(body->position), b = a;
    const float* right = &body->orientMat[0];
    const float* forward = &body->orientMat[6];
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sz = -1; sz <= 1; sz += 2) {
            float corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = body->position[k] + right[k] * body->halfDim[0] * float(sx) +
                            forward[k] * body->halfDim[2] * float(sz);
            const int lane = LaneOf(corner);
            if (lane < a) a = lane;
            if (lane > b) b = lane;
        }
    *lo = ClampLane(a - widen);
    *hi = ClampLane(b + widen);
}

const Newton* AILaneProfile::See(Entity* other) {
    // A neighbour without a body is remembered as well, and null is returned for it again. A null
    // entity does not use the memory.
    if (other && other == m_seen) return m_seenBody;
    m_seen = other;
    m_seenLanesKept = false;
    m_seenBody = BodyOf(other);
    if (m_seenBody) {
        Sub(m_seenBody->position, m_carPosition, m_seenOffset);
        m_seenAlong = v3dot(m_seenOffset, m_roadDirection);
    }
    return m_seenBody;
}

// Call it only after See has returned a body, as the body is not tested here. The lanes are kept
// unwidened because the observers ask for different margins.
void AILaneProfile::SeenLanes(int widen, int* lo, int* hi) {
    // Each lane found is already one of the 40: widened by nothing, nothing is clamped.
    if (!m_seenLanesKept) BodyLanes(m_seenBody, 0, &m_seenLanes[0], &m_seenLanes[1]);
    m_seenLanesKept = true;
    *lo = ClampLane(m_seenLanes[0] - widen);
    *hi = ClampLane(m_seenLanes[1] + widen);
}

void AILaneProfile::ScoreObstacle(int lane, float weight, float d) {
    // A weight of the other sign replaces the score; one of the same sign adds to it.
    if (weight * m_score[lane] > 0.0f)
        m_score[lane] += weight;
    else
        m_score[lane] = weight;
    // Set without a comparison: callers first check that d is nearer than what the lane already
    // has.
    m_freeDistance[lane] = d;
}

// Only the closing speed counts, so a slower car going the same way is handled too. At 60 m and 30
// m/s the meeting is 2 s off; with a 4 s horizon half the weight applies. It returns true even
// when nearer obstacles kept every lane from being scored.
bool AILaneProfile::ObserveOncomingCar(Entity* other, float weight, CarBase* observer) {
    const Newton* body = See(other);
    if (!body) return false;
    float closing[3];
    const float d = m_seenAlong;
    if (!(d > 0.0f)) return false;
    Sub(m_carVelocity, body->linearVel, closing);
    const float v = v3dot(closing, m_roadDirection);
    if (!(v > 0.0f)) return false;
    float t = d / v;
    if (!(t > 0.0f) || t > m_horizonTime) return false;
    const float w = (1.0f - t / m_horizonTime) * weight;
    int lo, hi;
    SeenLanes(3, &lo, &hi);
    for (int lane = lo; lane <= hi; ++lane) {
        if (!(m_freeDistance[lane] > d)) continue;
        ScoreObstacle(lane, w, d);
        if (w < 0.0f) m_closingSpeed[lane] = v > 0.0f ? v : 0.0f;
        if (t < m_freeTime[lane]) m_freeTime[lane] = t;
    }
    // The observer hears of it only when the widened lanes cover the car's own.
    if (observer && m_carLane >= lo && m_carLane <= hi) observer->onOncoming(other, v, d);
    return true;
}

bool AILaneProfile::ObserveFollowingCar(Entity* other, float weight, float range, CarBase* observer) {
    const Newton* body = See(other);
    const Newton* own = m_ownBody;
    if (!(range > 0.0f) || !body || !own) return false;
    // Positions are centres, so both half lengths are added to make range the gap between the
    // bumpers.
    const float limit = body->halfDim[2] + own->halfDim[2] + range;
    float d = m_seenAlong;
    if (!(d > -own->halfDim[2]) || d > limit) return false;
    // A car alongside the front half is treated as being at no distance, and the test for d below
    // then keeps it from being reported as blocking.
    if (d < 0.0f) d = 0.0f;
    if (weight == 0.0f) return false;
    int lo, hi;
    SeenLanes(2, &lo, &hi);
    for (int lane = lo; lane <= hi; ++lane) m_score[lane] += weight;
    // The observer decides: when onBlocked agrees, the wanted speed drops just under the other
    // car's, 19 for a car doing 20, so the gap opens.
    if (observer && m_carLane >= lo && m_carLane <= hi && d > 0.0f && observer->onBlocked(other, d))
        m_wantedSpeed = 0.95f * AiSpeedOf(other);
    return true;
}

bool AILaneProfile::ObserveSideCar(Entity* other, float weight, float sideMargin, float lengthMargin) {
    const Newton* body = See(other);
    const Newton* own = m_ownBody;
    if (!body || !own) return false;
    const float* rel = m_seenOffset;
    // Beside is judged by the car's own axes, not the road's, so it holds while the car is turned.
    const float along = v3dot(rel, &own->orientMat[6]);
    const float across = v3dot(rel, &own->orientMat[0]);
    if (std::fabs(along) > body->halfDim[2] + own->halfDim[2] + lengthMargin) return false;
    if (std::fabs(across) > body->halfDim[0] + own->halfDim[0] + sideMargin) return false;
    // The whole side is weighed but not the car's own lane, so with a negative weight the climb in
    // GetResult is discouraged from its first step that way.
    if (across >= 0.0f)
        for (int lane = m_carLane + 1; lane < AILP_MAXLANES; ++lane) m_score[lane] += weight;
    else
        for (int lane = 0; lane < m_carLane; ++lane) m_score[lane] += weight;
    return true;
}

bool AILaneProfile::ObserveCarBehind(Entity* other, float weight, float sideLimit, float backLimit) {
    const Newton* body = See(other);
    const Newton* own = m_ownBody;
    if (!body || !own) return false;
    const float* rel = m_seenOffset;
    // The gap between the bumpers, negative while the other car is clear behind: centres 9 m apart
    // and half lengths of 2 and 2.5 give -4.5. Cars that overlap lengthwise are left out.
    const float a = m_seenAlong + body->halfDim[2] + own->halfDim[2];
    if (!(a < 0.0f)) return false;
    if (-a > backLimit || std::fabs(v3dot(rel, m_lateral)) > sideLimit || weight == 0.0f) return false;
    int lo, hi;
    SeenLanes(3, &lo, &hi);
    for (int lane = lo; lane <= hi; ++lane) m_score[lane] += weight;
    return true;
}

// The strip's own corners come with the strip; until then its lanes are those of its position.
bool AILaneProfile::ObserveSpikestrip(Entity* strip, float weight) {
    if (!strip) return false;
    float position[3];
    // Unlike the cars, which are placed by their bodies, the strip gives its position in path
    // coordinates.
    ToSim(strip->getPosition(), position);
    float rel[3];
    Sub(position, m_carPosition, rel);
    const float d = v3dot(rel, m_roadDirection);
    if (!(d > 0.0f)) return false;
    // The higher speed gives the earlier arrival, so a car still gaining speed reacts in time.
    const float s = m_wantedSpeed > m_speed ? m_wantedSpeed : m_speed;
    if (!(s > 0.0f)) return false;
    float t = d / s;
    if (!(t > 0.0f) || t > m_horizonTime) return false;
    // Fades to a quarter at the horizon and not to nothing, so a strip that is in range keeps some
    // weight.
    const float w = (1.0f - 0.75f * t / m_horizonTime) * weight;
    if (NearestSegment(position) < 0) return false;
    const int lo = ClampLane(LaneOf(position) - 1), hi = ClampLane(LaneOf(position) + 1);
    // The weight adds to the score whatever its sign, and a nearer obstacle does not shield the
    // lane.
    for (int lane = lo; lane <= hi; ++lane) {
        if (d < m_freeDistance[lane]) m_freeDistance[lane] = d;
        m_score[lane] += w;
        if (w < 0.0f) m_closingSpeed[lane] = m_speed > 0.0f ? m_speed : 0.0f;
        if (t < m_freeTime[lane]) m_freeTime[lane] = t;
    }
    return true;
}

// Climbs outward from the car's lane on each side while the score does not fall, so equal lanes
// are crossed but a worse one stops it. With 5, 6, 4 and 50 in lanes 20 to 23 it ends at 21 and
// never reaches 23.
bool AILaneProfile::GetResult(float outAim[3], float* outSpeed) {
    int low = m_carLane;
    float best = m_score[low];
    for (int lane = m_carLane - 1; lane >= 0 && m_score[lane] >= best; --lane) {
        best = m_score[lane];
        low = lane;
    }
    int high = m_carLane;
    best = m_score[high];
    for (int lane = m_carLane + 1; lane < AILP_MAXLANES && m_score[lane] >= best; ++lane) {
        best = m_score[lane];
        high = lane;
    }
    // When both sides are equal the lower lane wins.
    const int chosen = m_score[high] > m_score[low] ? high : low;
    float aim = m_horizonTime * m_speed;
    // The car's own lane limits the aim as well as the chosen one, since the car starts out in it.
    const float limits[5] = {m_speed * m_freeTime[m_carLane], m_speed * m_freeTime[chosen], m_freeDistance[m_carLane],
                             m_freeDistance[chosen], m_bestDistance};
    for (float limit : limits)
        if (limit < aim) aim = limit;
    // Applied after the limits, so the aim is at least 22 m ahead even when an obstacle is nearer.
    if (aim < kMinAimDistance) aim = kMinAimDistance;
    for (int k = 0; k < 3; ++k)
        outAim[k] = m_carPosition[k] + m_roadDirection[k] * aim + m_lateral[k] * float(chosen - kCarLane);
    *outSpeed = m_wantedSpeed;
    return true;
}

void AILaneProfile::AddToLane(int lane, float weight) {
    SSASSERT(lane >= 0 && lane < AILP_MAXLANES, "Invalid lane index");
    // Tested again so that nothing is written outside the array if the assert lets execution go
    // on.
    if (lane < 0 || lane >= AILP_MAXLANES) return;
    m_score[lane] += weight;
}

void Location::set(int index, const float* locatorPosition) {
    m_index = index;
    // The pointer is kept beside the copied position, so the locator has to outlive its use
    // through getLocator.
    m_locator = locatorPosition;
    m_slice = -1;
    if (!locatorPosition) {
        m_position[0] = m_position[1] = m_position[2] = 0.0f;
        return;
    }
    std::memcpy(m_position, locatorPosition, sizeof(m_position));
    float world[3];
    ToSim(m_position, world);
    // The slice search takes simulation coordinates, while m_position stays in the path's. Without
    // a database the slice remains -1.
    if (gGOBDatabase) m_slice = gGOBDatabase->FindNearestSlice(world);
}

}  // namespace AI
