// A vehicle's place on a route network: the path it drives on, the segment and the direction,
// with the path it came from and the one it takes next; and the walks ahead along them.
#pragma once

#include <cstdint>

#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"

class Car_tObj;

namespace AI {

class Vehicle;

class PathCursor {
public:
    void setSegment(int segment) { m_segment = segment; }
    void setDirection(int direction) { m_direction = direction; }
    void setPath(Path* path) { m_path = path; }
    Path* path() const { return m_path; }
    int segment() const { return m_segment; }
    int direction() const { return m_direction; }
    // The node ahead in the direction of travel; -1 without a path.
    int destinationNode() const;
    int segmentCount() const { return m_direction == 0 || !m_path ? 0 : m_path->GetNumSegments(); }
    const Segment* segmentAt(int i) const;
    const Segment* firstSegment() const;
    const Segment* lastSegment() const;
    bool atEnd() const;
    void clear() {
        m_segment = 0;
        m_direction = 0;
        m_path = nullptr;
    }
    void reverse() { m_direction = -m_direction; }
    bool locateSegment(const float point[3]);

private:
    int32_t m_segment = 0;
    int32_t m_direction = 0;  // +1 from node 0 to node 1, -1 back, 0 without a path
    Path* m_path = nullptr;
};
static_assert(sizeof(PathCursor) == 12, "path cursor");

class PathFinder {
public:
    void locate(AINetwork* network, const float heading[3], const float position[3], Vehicle* vehicle);
    void attach(Vehicle*) {}
    void setFrom(const NetworkWalker& walker, int segment, int direction, Vehicle* vehicle);
    void reset();
    void clearNext() { m_next.clear(); }
    bool locateSegment(const float point[3]) { return m_current.locateSegment(point); }
    bool hasPath() const { return m_current.path() != nullptr; }

    const Path* getPreviousPath() const { return m_previous.path(); }
    const Path* getCurrentPath() const { return m_current.path(); }
    const Path* getNextPath() const { return m_next.path(); }
    int getSegmentIndex() const { return m_current.segment(); }
    int getDirection() const { return m_current.direction(); }
    const Segment* currentSegment() const;
    const PathCursor& previous() const { return m_previous; }
    const PathCursor& current() const { return m_current; }
    const PathCursor& next() const { return m_next; }
    NetworkWalker& walker() { return m_walker; }

    // n segments ahead (behind for n < 0) in the direction of travel, clamped to the paths known.
    const Segment* segmentAhead(int n) const;
    const Path* pathAhead(int n) const;
    const float* positionAhead(int n) const;
    // positionAhead of every offset from first to last, into out[0..last - first], in one walk.
    void positionsAhead(int first, int last, const float** out) const;
    void frameAhead(int n, SegmentFrame* frame) const;
    const float* lookAheadPosition() const { return positionAhead(m_lookAheadOffset); }
    int getLookAheadOffset() const { return m_lookAheadOffset; }
    int maxOffsetAhead(int n) const;
    int minOffsetBehind(int n) const;
    float rightEdgeAt(const Segment* segment) const;

    // Walks ahead until more than the distance lies behind; returns the distance walked.
    float lookAhead(float distance, int* offset, const Segment** segment) const;
    float setLookAhead(float distance, int* offset = nullptr, const Segment** segment = nullptr);

    // The racing-line point the distance ahead of the vehicle, with the target speed there.
    bool targetAhead(float target[3], float* speed, const Segment** segment, SegmentFrame* frame, float distance,
                     const float position[3], bool reverse) const;
    bool targetAheadForCar(float target[3], float* speed, const Segment** segment, SegmentFrame* frame, float distance,
                           const float position[3], const Car_tObj* car) const;
    const Path* pathContaining(const float position[3]) const;

    void FindNextPath(Vehicle* vehicle);
    void turnRound();

private:
    // The cursor and segment index that offset n lands on.
    void resolve(int n, const PathCursor** cursor, int* index) const;
    bool targetAheadCore(float target[3], float* speed, const Segment** segment, SegmentFrame* frame, float distance,
                         const float position[3], bool reverse, const Car_tObj* car) const;

    int32_t m_lookAheadOffset = 1;
    PathCursor m_previous;
    PathCursor m_current;
    PathCursor m_next;
    NetworkWalker m_walker;
};

}  // namespace AI
