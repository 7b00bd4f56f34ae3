// AI paths: the polylines of "aipaths.dat" on which AI vehicles drive, with their lateral road
// extent, racing line and target speed per segment point; and the developer recorder of a
// player's track.
//
// aipaths.dat, little-endian: u32 version (1), then for network 0 (cars) and 1 (helicopters):
// u32 nodeCount, nodeCount x 12 bytes (not read: nodes come from the path ends), u32 pathCount,
// then per path 16 name bytes, 8 unread bytes, f32 speed, u32 difficulty, u32 segmentCount and
// segmentCount x 28 bytes (x, y, z, left, right, best, speed as f32).
#pragma once

#include <cstdint>
#include <cstdio>

namespace AI {

struct Segment {
    float x = 0, y = 0, z = 0;
    float left = 0;   // left edge along the side vector, >= 0
    float right = 0;  // right edge, <= 0
    float best = 0;   // racing line
    float speed = 0;
    float distance = 0;  // from the path's first point along the polyline

    const float* position() const { return &x; }
    float GetSpeed() const { return speed < 10.0f ? 10.0f : speed; }
    float GetDistance() const { return distance; }
};
static_assert(sizeof(Segment) == 32, "segment record");

struct SegmentFrame {
    float position[3];
    float direction[3];  // unit, 3-D
    float ground[3];     // the direction flattened to y = 0
    float side[3];       // to the left of travel
    float leftOffset[3];
    float rightOffset[3];
    float bestOffset[3];
};
static_assert(sizeof(SegmentFrame) == 21 * 4, "segment frame");

// A bounded read position in a file image: every read checks the bytes left first.
struct PathFileCursor {
    const uint8_t* data;
    uint32_t size;
    uint32_t offset;

    bool has(uint64_t bytes) const { return uint64_t(offset) + bytes <= size; }
    uint32_t u32();
    float f32();
};

class Path {
public:
    enum { kNameSize = 16 };
    Path() {}
    virtual ~Path();
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    // One path record; false, with nothing kept, when the record does not fit in the image.
    bool read(PathFileCursor* cursor);
    void computeDistances();

    int GetNodeIndex(int i) const;
    void SetNodeIndex(int i, int node);
    int GetNumSegments() const { return m_numSegments; }
    float GetLength() const { return m_length; }
    int GetDifficulty() const { return m_difficulty; }
    float GetSpeed() const { return m_speed; }
    // Always terminated, even when the file's 16 bytes are not.
    const char* GetName() const { return m_name; }

    const Segment* GetFirstSegment() const { return m_numSegments > 0 ? &m_segments[0] : nullptr; }
    const Segment* GetLastSegment() const { return m_numSegments > 0 ? &m_segments[m_numSegments - 1] : nullptr; }
    const Segment* GetSegment(int i) const;
    const float* GetSegmentPosition(int i) const;
    void GetSegmentDirection(int i, float out[3]) const;
    void GetUnitDirection(int i, float out[3]) const;
    void GetGroundDirection(int i, float out[3]) const;
    void GetFrame(int i, SegmentFrame* frame) const;
    // For travel towards the path's start.
    static void Reverse(SegmentFrame* frame);
    // A car's body position (z negated) and orientation rows on segment i.
    void GetPlacement(int i, float bodyPosition[3], float rows[3][3], bool reverse) const;

    int NearestSegmentByPoint(const float point[3]) const;
    // The nearest segment with projection onto the spans; -1 and distance -1 for an empty path.
    int NearestSegment(const float point[3], float* distance) const;

    // Tests build paths without a file.
    void setSegments(const Segment* segments, int count, const char* name = "", int difficulty = 0);

private:
    // Every segment's frame, worked out once the segments are set: the cars ask for the same
    // frames again and again, every step.
    void keepFrames();
    void computeFrame(int i, SegmentFrame* frame) const;

    char m_name[kNameSize + 1] = {};
    int32_t m_nodes[2] = {-1, -1};
    float m_speed = 0;
    int32_t m_difficulty = 0;
    int32_t m_numSegments = 0;
    Segment* m_segments = nullptr;
    float m_length = 0;
    SegmentFrame* m_frames = nullptr;
};

// Writes local player 0's track to "C:\TZ2\datapipe\level\AIPath.txt" every 30 ticks.
class PathRecorder {
public:
    void Start();
    // Every simulation step outside network games.
    void Update();
    void WriteRecord();
    void Stop();
    bool IsRecording() const { return m_file != nullptr; }

private:
    int32_t TicksSinceStart() const;

    FILE* m_file = nullptr;
    int32_t m_startTick = 0;
};

extern PathRecorder gPathRecorder;

}  // namespace AI
