/*
 * Keeps track of where a vehicle is on a network of paths and answers questions about the road
 * ahead and behind. Three cursors, for the previous, current and next path, each hold a path, a
 * segment and a direction of 1 or -1. locate and setFrom place the current cursor and then let
 * FindNextPath choose what follows. The other queries count segments in driving order from the
 * current one, and resolve turns such an offset into a path and an index, crossing into a
 * neighbouring path where needed. lookAhead and targetAheadCore build on that to turn distances in
 * metres into segments and target points.
 */
#include "source/utilities/ai_path/pathfinder.h"

#include <cmath>

#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {

// Height is left out, so slopes do not lengthen the distance.
float GroundDistance(const Segment* a, const Segment* b) {
    float dx = a->x - b->x, dz = a->z - b->z;
    return std::sqrt(dx * dx + dz * dz);
}

// The current track (game-setup field 5), -1 without game rules.
int CurrentTrack() {
    SystemManager* manager = systemManager();
    GameRules* rules = manager ? static_cast<GameRules*>(manager->GetSystem(kSlotGameRules)) : nullptr;
    return rules ? rules->GetData(kTrack) : -1;
}

// The point lies in the quadrilateral a, b, c, d (x and z) when it is on one side of all edges.
bool InQuad(const float p[3], const float* const corners[4]) {
    // A cross product of 0 counts for neither side, so a point on an edge is inside, and accepting
    // either sign makes the winding of the corners irrelevant. For the unit square, (0.5, 0.5)
    // gives 0.5 four times and is inside; (2, 0.5) gives mixed signs and is outside.
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) % 4];
        float cross = (b[0] - a[0]) * (p[2] - a[2]) - (b[2] - a[2]) * (p[0] - a[0]);
        if (cross > 0) ++positive;
        if (cross < 0) ++negative;
    }
    return positive == 0 || negative == 0;
}

void Lerp(float out[3], const float p[3], const float f[3], float t, float u) {
    for (int k = 0; k < 3; ++k) out[k] = p[k] * t + f[k] * u;
}

void Normalize(float v[3]) {
    float length = std::sqrt(v3dot(v, v));
    if (length != 0.0f)
        for (int k = 0; k < 3; ++k) v[k] /= length;
}

}  // namespace

// Direction 1 drives towards node 1 of the path, the other way towards node 0; -1 means there is
// no path.
int PathCursor::destinationNode() const {
    if (!m_path) return -1;
    return m_path->GetNodeIndex(m_direction == 1 ? 1 : 0);
}

// i counts in the path's own order; the direction does not change which segment is returned.
const Segment* PathCursor::segmentAt(int i) const {
    SSASSERT(i >= 0, "index >= 0");
    SSASSERT(m_path && i < m_path->GetNumSegments(), "index < m_path->GetNumSegments()");
    SSASSERT(m_direction, "m_direction");
    return m_path ? m_path->GetSegment(i) : nullptr;
}

// First in driving order: driven backwards, the path begins at its last segment.
const Segment* PathCursor::firstSegment() const {
    SSASSERT(m_direction, "m_direction");
    if (!m_path) return nullptr;
    return m_direction < 0 ? m_path->GetLastSegment() : m_path->GetFirstSegment();
}

const Segment* PathCursor::lastSegment() const {
    SSASSERT(m_direction, "m_direction");
    if (!m_path) return nullptr;
    return m_direction < 0 ? m_path->GetFirstSegment() : m_path->GetLastSegment();
}

// With 10 segments the end is segment 9 going forwards and segment 0 going backwards.
bool PathCursor::atEnd() const {
    SSASSERT(m_direction, "m_direction");
    if (m_direction >= 0) return m_segment >= segmentCount() - 1;
    return m_segment < 1;
}

// Without a path the old segment stays; the direction is not touched in either case.
bool PathCursor::locateSegment(const float point[3]) {
    if (!m_path) return false;
    m_segment = m_path->NearestSegmentByPoint(point);
    return true;
}

// Clears the cursors only; the walker and the look-ahead offset keep their values.
void PathFinder::reset() {
    m_previous.clear();
    m_current.clear();
    m_next.clear();
}

const Segment* PathFinder::currentSegment() const {
    return m_current.path() ? m_current.path()->GetSegment(m_current.segment()) : nullptr;
}

void PathFinder::locate(AINetwork* network, const float heading[3], const float position[3], Vehicle* vehicle) {
    const bool useHint = vehicle && vehicle->getType() == kRacer;
    int segment = -1, direction = 0;
    network->locate(&m_walker, &segment, &direction, heading, position, this, useHint);
    // No vehicle is treated like a cop, which also keeps the next line from reading through a null
    // pointer. Cops and helicopters take the direction the network found; the other types use
    // their own preferred one.
    const int type = vehicle ? vehicle->getType() : kCop;
    if (type != kCop && type != kHelicopter) direction = vehicle->getPreferredDirection();
    // Saved before the current cursor is overwritten. FindNextPath comes last, since it starts
    // from the new current path and direction.
    m_previous = m_current;
    m_lookAheadOffset = 1;
    m_current.setSegment(segment);
    m_current.setDirection(direction);
    m_current.setPath(m_walker.getCurrentPath());
    FindNextPath(vehicle);
}

void PathFinder::setFrom(const NetworkWalker& walker, int segment, int direction, Vehicle* vehicle) {
    m_walker = walker;
    // Must be compared before FindNextPath replaces m_next. If the walker is on any other path,
    // the old current one does not adjoin in a known way and is forgotten.
    if (walker.getCurrentPath() && walker.getCurrentPath() == m_next.path())
        m_previous = m_current;  // driven onto the next path
    else
        m_previous.clear();
    m_lookAheadOffset = 1;
    m_current.setSegment(segment);
    m_current.setDirection(direction);
    m_current.setPath(walker.getCurrentPath());
    FindNextPath(vehicle);
}

void PathFinder::FindNextPath(Vehicle* vehicle) {
    Path* current = m_current.path();
    if (!current) return;
    AINetwork* network = m_walker.getNetwork();
    const int node = m_current.destinationNode();
    // Every path at the node ahead except the current one. Without a network or a valid node the
    // list stays empty.
    PathList candidates;
    if (network && node >= 0 && node < network->getNodeCount()) {
        const PathList& there = network->getNode(node)->paths;
        for (int i = 0; i < there.count(); ++i)
            if (there.get(i) != current) candidates.add(there.get(i));
    }
    // A choice already made stands while it is still possible, so repeated calls do not switch
    // roads. After driving onto the next path, m_next equals the current path, which is not a
    // candidate, so a new choice is made.
    if (m_next.path() && candidates.contains(m_next.path())) return;
    Path* chosen = vehicle ? vehicle->pickNextPath(candidates) : candidates.get(0);
    if (!chosen) chosen = current;  // nowhere else to go: turn round at the node
    m_next.setPath(chosen);
    // A path joined at its node 0 is driven forwards from segment 0, one joined at node 1
    // backwards from its last segment. Turning round at node 1 of the current path therefore gives
    // direction -1 from its last segment.
    if (chosen->GetNodeIndex(0) == node) {
        m_next.setSegment(0);
        m_next.setDirection(1);
    } else if (chosen->GetNodeIndex(1) == node) {
        m_next.setSegment(chosen->GetNumSegments() - 1);
        m_next.setDirection(-1);
    } else {
        m_next.setSegment(0);
        m_next.setDirection(1);
        if (ArgManager::IsSet(ARG_AIDUMPPATHS) && ArgManager::IsSet(ARG_AIPRINT)) {
            const Segment* at = m_current.lastSegment();
            const Segment* a = m_next.firstSegment();
            const Segment* b = m_next.lastSegment();
            DEBUGPRINTF("FindNextPath: node at <%.4f,%.4f,%.4f>\n", double(at->x), double(at->y), double(at->z));
            DEBUGPRINTF("FindNextPath: ---ERROR--- picked dest <%.4f,%.4f,%.4f> instead of <%.4f,%.4f,%.4f>\n",
                        double(a->x), double(a->y), double(a->z), double(b->x), double(b->y), double(b->z));
        }
    }
}

void PathFinder::turnRound() {
    m_walker.rewind();
    m_walker.selectLowestDifficulty();
    // What lay ahead now lies behind, so the two outer cursors change places. All three are then
    // reversed, as their directions belonged to the old way of driving.
    PathCursor previous = m_previous;
    m_previous = m_next;
    m_next = previous;
    m_previous.reverse();
    m_current.reverse();
    m_next.reverse();
}

// Positive n is ahead, negative behind, 0 the current segment. With segment 8 of 10, direction 1
// and n = 3, i is 11 and amount is 2: index 2 on a next path joined at its node 0, or 17 on one of
// 20 segments joined at its node 1.
void PathFinder::resolve(int n, const PathCursor** cursor, int* index) const {
    const PathCursor& c = m_current;
    int i = c.direction() == 1 ? c.segment() + n : c.segment() - n;
    const int count = c.segmentCount();
    *cursor = &c;
    if (i >= 0 && i < count) {
        *index = i;
        return;
    }
    int overflowNode, amount;
    const PathCursor* other;
    if (i >= count) {
        overflowNode = c.path() ? c.path()->GetNodeIndex(1) : -1;
        // Running over the high end means the next path when driving forwards but the previous one
        // when driving backwards.
        other = c.direction() == 1 ? &m_next : &m_previous;
        // The first step over the end gives 1, not 0, so the neighbour's own segment at the node
        // is passed over; the low end counts the same way.
        amount = i - count + 1;
    } else {
        overflowNode = c.path() ? c.path()->GetNodeIndex(0) : -1;
        other = c.direction() == 1 ? &m_previous : &m_next;
        amount = -i;
    }
    if (other->path()) {
        *cursor = other;
        const int otherCount = other->path()->GetNumSegments();
        i = other->path()->GetNodeIndex(0) == overflowNode ? amount : otherCount - 1 - amount;
    }
    // Only one path is known on each side. Offsets beyond it, or beyond the current path if there
    // is no neighbour, stay on the outermost segment, and lookAhead recognises the end by that
    // repetition.
    const int last = (*cursor)->path() ? (*cursor)->path()->GetNumSegments() - 1 : 0;
    if (i < 0) i = 0;
    if (i > last) i = last;
    *index = i;
}

const Segment* PathFinder::segmentAhead(int n) const {
    const PathCursor* cursor;
    int index;
    resolve(n, &cursor, &index);
    return cursor->path() ? cursor->path()->GetSegment(index) : nullptr;
}

const Path* PathFinder::pathAhead(int n) const {
    const PathCursor* cursor;
    int index;
    resolve(n, &cursor, &index);
    return cursor->path();
}

// The fallback is static, so the pointer returned stays valid without a path.
const float* PathFinder::positionAhead(int n) const {
    static const float kOrigin[3] = {};
    const Segment* s = segmentAhead(n);
    return s ? s->position() : kOrigin;
}

void PathFinder::positionsAhead(int first, int last, const float** out) const {
    // As resolve, offset by offset, with what it asks of the paths worked out once: the current
    // path's segments in a row and, past each of its ends, the path driven on there and the way
    // its segments run from that end.
    struct Beyond {
        const Path* path = nullptr;
        int count = 0;
        bool fromStart = false;
    };
    const PathCursor& c = m_current;
    const int count = c.segmentCount();
    const int step = c.direction() == 1 ? 1 : -1;
    Beyond ends[2];  // past the end, before the start
    // Entry 0 is the end at node 1, entry 1 the end at node 0. The next path lies beyond entry 0
    // when driving forwards and beyond entry 1 when driving backwards.
    for (int e = 0; e < 2; ++e) {
        const int node = c.path() ? c.path()->GetNodeIndex(e == 0 ? 1 : 0) : -1;
        const PathCursor& other = (c.direction() == 1) == (e == 0) ? m_next : m_previous;
        ends[e].path = other.path();
        if (!ends[e].path) continue;
        ends[e].count = ends[e].path->GetNumSegments();
        ends[e].fromStart = ends[e].path->GetNodeIndex(0) == node;
    }
    // Writes last - first + 1 pointers, so out needs that much room. The index arithmetic and
    // clamping mirror resolve, and a change to one has to be made in the other.
    for (int n = first; n <= last; ++n) {
        int i = c.segment() + step * n;
        const Path* path = c.path();
        if (i >= count || i < 0) {
            const Beyond& end = ends[i >= count ? 0 : 1];
            if (end.path) {
                const int amount = i >= count ? i - count + 1 : -i;
                path = end.path;
                i = end.fromStart ? amount : end.count - 1 - amount;
            }
        }
        const int lastIndex = path ? path->GetNumSegments() - 1 : 0;
        if (i < 0) i = 0;
        if (i > lastIndex) i = lastIndex;
        // Indexes from the first segment, which relies on a path's segments being stored in one
        // row.
        const Segment* segments = path ? path->GetFirstSegment() : nullptr;
        *out++ = segments ? segments[i].position() : positionAhead(n);
    }
}

void PathFinder::frameAhead(int n, SegmentFrame* frame) const {
    const PathCursor* cursor;
    int index;
    resolve(n, &cursor, &index);
    if (!cursor->path()) {
        *frame = SegmentFrame{};
        return;
    }
    cursor->path()->GetFrame(index, frame);
}

// Segments left on this path plus those of the next. With segment 7 of 10 going forwards and a
// next path of 5, that is 2 + 5 = 7; n = 0 asks for this limit, and any other n is cut down to it.
int PathFinder::maxOffsetAhead(int n) const {
    int count = m_current.segmentCount();
    int toEnd = m_current.direction() == 1 ? count - 1 - m_current.segment() : m_current.segment();
    int value = toEnd + m_next.segmentCount();
    return n == 0 ? value : (n < value ? n : value);
}

int PathFinder::minOffsetBehind(int n) const {
    int count = m_current.segmentCount();
    int fromStart = m_current.direction() == 1 ? m_current.segment() : count - m_current.segment();
    int value = -(fromStart + m_previous.segmentCount());
    return n == 0 ? value : (n > value ? n : value);
}

// The stored edges are named for direction 1; driven backwards, the stored left edge is on the
// driver's right.
float PathFinder::rightEdgeAt(const Segment* segment) const {
    return m_current.direction() == 1 ? segment->right : segment->left;
}

// Walks until the sum passes distance, so the segment found lies beyond it. With segments 10 m
// apart and a distance of 25, the sums are 10, 20 and 30, giving offset 3 and 30 returned. If the
// known paths end first, the result may be no more than distance, which callers have to allow for.
float PathFinder::lookAhead(float distance, int* offset, const Segment** segment) const {
    const Segment* previous = currentSegment();
    float walked = 0.0f;
    int k = 1;
    const int limit = maxOffsetAhead(0);
    for (; k < limit; ++k) {
        const Segment* s = segmentAhead(k);
        // The same record again: the offsets ran past the paths known.
        if (s == previous) break;
        walked += GroundDistance(previous, s);
        previous = s;
        if (walked > distance) break;
    }
    if (offset) *offset = k;
    if (segment) *segment = segmentAhead(k);
    return walked;
}

// Same walk as lookAhead, but remembers the offset in m_lookAheadOffset.
float PathFinder::setLookAhead(float distance, int* offset, const Segment** segment) {
    int k = 1;
    float walked = lookAhead(distance, &k, segment);
    m_lookAheadOffset = k;
    if (offset) *offset = k;
    return walked;
}

bool PathFinder::targetAhead(float target[3], float* speed, const Segment** segment, SegmentFrame* frame,
                             float distance, const float position[3], bool reverse) const {
    return targetAheadCore(target, speed, segment, frame, distance, position, reverse, nullptr);
}

// Passing the car along lets the shared code apply the speed floor for cars without a human
// driver.
bool PathFinder::targetAheadForCar(float target[3], float* speed, const Segment** segment, SegmentFrame* frame,
                                   float distance, const float position[3], const Car_tObj* car) const {
    return targetAheadCore(target, speed, segment, frame, distance, position, false, car);
}

bool PathFinder::targetAheadCore(float target[3], float* speed, const Segment** segment, SegmentFrame* frame,
                                 float distance, const float position[3], bool reverse, const Car_tObj* car) const {
    *speed = 0.0f;
    *segment = nullptr;
    // On failure speed is 0 and segment null, while target and frame keep what they held.
    if (!hasPath() || distance < 0.0f) return false;
    SegmentFrame f0;
    m_current.path()->GetFrame(m_current.segment(), &f0);
    float rel[3] = {position[0] - f0.position[0], position[1] - f0.position[1], position[2] - f0.position[2]};
    // How far the position lies past the current segment in driving order. Adding it moves the
    // start of the measurement from the vehicle to that segment: 20 m ahead of a vehicle 4 m past
    // it means a rest of 24.
    float ahead = v3dot(rel, f0.direction);
    if (m_current.direction() < 0) ahead = -ahead;
    if (reverse) ahead = -ahead;
    const float rest = distance + ahead;
    int offset = 0;
    float walked = 0.0f;
    // A negative rest means the target lies before the current segment. Offset 0 with 0 walked is
    // then kept, and the blend below goes back towards offset -1.
    if (rest >= 0.0f) walked = lookAhead(rest, &offset, nullptr);
    *segment = segmentAhead(offset);
    SegmentFrame f;
    frameAhead(offset, &f);
    *speed = (*segment)->GetSpeed();
    // The floor acts on the farther segment before the blend, so a target between two segments can
    // still get a speed below 89.
    if (car && car->GetHumanIndex() == -1 && CurrentTrack() == 4) {
        const int slice = car->GetPathSlice();
        if (((slice >= 85 && slice <= 104) || (slice >= 120 && slice <= 129)) && *speed < 89.0f) *speed = 89.0f;
    }
    if (walked > rest) {
        const float over = walked - rest;
        SegmentFrame p;
        frameAhead(offset - 1, &p);
        const float pSpeed = segmentAhead(offset - 1)->GetSpeed();
        float d[3] = {p.position[0] - f.position[0], p.position[1] - f.position[1], p.position[2] - f.position[2]};
        const float len = std::sqrt(v3dot(d, d));
        // Moves back from the farther segment by the distance walked too far. For a rest of 24
        // with segments 10 m apart, walked is 30 and t is 0.6: 60% of the segment at 20 m and 40%
        // of the one at 30 m. As over is positive here, the test also rules out a len of 0.
        if (over < len) {
            const float t = over / len, u = 1.0f - t;
            Lerp(f.position, p.position, f.position, t, u);
            Lerp(f.direction, p.direction, f.direction, t, u);
            Lerp(f.ground, p.ground, f.ground, t, u);
            Lerp(f.side, p.side, f.side, t, u);
            Lerp(f.leftOffset, p.leftOffset, f.leftOffset, t, u);
            Lerp(f.rightOffset, p.rightOffset, f.rightOffset, t, u);
            Lerp(f.bestOffset, p.bestOffset, f.bestOffset, t, u);
            *speed = pSpeed * t + *speed * u;
            // A blend of two unit vectors is shorter than 1 where they differ, so the directions
            // are scaled again; the offsets are lengths and stay as blended.
            Normalize(f.direction);
            Normalize(f.ground);
            Normalize(f.side);
        }
    }
    for (int k = 0; k < 3; ++k) target[k] = f.position[k] + f.bestOffset[k];
    if (frame) *frame = f;
    return true;
}

// Tests the two stretches of road around the current segment, to the following one and from the
// preceding one, and returns the path found or null if the position is on neither.
const Path* PathFinder::pathContaining(const float position[3]) const {
    if (!m_current.path() || !m_next.path()) return nullptr;
    SegmentFrame f[3];
    for (int i = 0; i < 3; ++i) frameAhead(i - 1, &f[i]);
    // Road corners in the body frame (z negated): left and right edge at offsets -1, 0, +1.
    float left[3][3], right[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) {
            left[i][k] = f[i].position[k] + f[i].leftOffset[k];
            right[i][k] = f[i].position[k] + f[i].rightOffset[k];
            if (k == 2) {
                left[i][k] = -left[i][k];
                right[i][k] = -right[i][k];
            }
        }
    const float p[3] = {position[0], position[1], -position[2]};
    // The corners go round the stretch in order; listing both left ones first would make the edges
    // cross and spoil the side test.
    const float* ahead[4] = {left[1], right[1], right[2], left[2]};
    // Tested first, so a position on the line shared by both stretches counts as ahead. Near the
    // end of the current path, this can already be the next one.
    if (InQuad(p, ahead)) return pathAhead(1);
    const float* behind[4] = {left[0], right[0], right[1], left[1]};
    if (InQuad(p, behind)) return pathAhead(0);
    return nullptr;
}

}  // namespace AI
