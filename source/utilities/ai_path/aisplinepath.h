// The smooth paths of the level's game-object paths, along which figures walk: the control
// points sampled as a uniform cubic B-spline, three samples per span, with a unit tangent and the
// length to the next sample at every sample. Samples are world coordinates (z negated from the
// control points). A follower moves a figure along one in the ground plane.
#pragma once

#include <cstdint>

struct GOBPath;
struct PathVertex;

class AISplinePath {
public:
    AISplinePath() : m_points(nullptr) {}
    // Frees the three blocks; changes no field.
    ~AISplinePath();
    AISplinePath(const AISplinePath&) = delete;
    AISplinePath& operator=(const AISplinePath&) = delete;

    // From the game-object path's control points, further word, loop mode and facing flag.
    void Build(const GOBPath* path);
    // A path needs two control points: with fewer it is refused (no samples) with a message,
    // and false is returned.
    bool Build(const PathVertex* controlPoints, int32_t count, uint32_t word, int32_t loopMode, uint32_t facing);

    float (*m_points)[3];
    float (*m_tangents)[3];  // unit length; zero where neighbouring samples coincide
    float* m_spanLengths;    // to the next sample; 0 for the last
    int32_t m_count;         // (control points - 1) x 3 + 1
    uint32_t m_word;         // kept for the figures
    int32_t m_loopMode;      // non-zero: a follower wraps round to the start
    uint8_t m_facing;        // set: a follower's directions are reversed
};

// Moves a figure along an AISplinePath: straight to the nearest sample first, then along the
// samples, wrapping round or stopping at the end.
class AIPathFollower {
public:
    void setPath(const AISplinePath* path) {
        m_AIPath = path;
        m_onPath = false;
    }
    // From the position (world coordinates) towards the nearest sample; on the path at once
    // within 0.01 of it.
    void start(const float position[3]);
    void stop() {
        m_active = false;
        m_onPath = false;
    }
    bool isActive() const { return m_active; }
    bool isOnPath() const { return m_onPath; }
    int getIndex() const { return m_index; }

    // The sample nearest the position among all but the last, and its distance (1000 when none
    // lies within it).
    int nearestPoint(const float position[3], float* distance) const;

    const AISplinePath* m_AIPath = nullptr;
    bool m_active = false;
    bool m_onPath = false;
    int32_t m_index = 0;
    float m_lastTime = 0.0f;  // the covered fraction of the current span
};

// Moves the follower by magnitude metres from in; out and direction get the new position (at
// in's height) and the flat facing. 1 when the end of the path was reached (wrapped or
// stopped) in this update, else 0. An inactive follower leaves the outputs alone.
int UpdatePathFollower2D(AIPathFollower* follower, const float in[3], float magnitude, float out[3],
                         float direction[3]);
