/*
 * Samples a cubic B-spline along a path's control points and moves a follower over the result.
 * AISplinePath::Build fills three parallel arrays of m_count entries, so index i names the same
 * sample in the points, tangents and span lengths. AIPathFollower::start picks the nearest sample;
 * UpdatePathFollower2D then heads straight for it and, once there, spends each step span by span.
 * Between updates the place is kept as m_index plus the fraction m_lastTime, so setPath and start
 * come before the first update.
 */
#include "source/utilities/ai_path/aisplinepath.h"

#include <cmath>
#include <cstring>

#include "source/sim/gob_manager/gobdefs.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

namespace {

// The unit vector of v; a zero vector stays zero.
void Unit(const float* v, float* out) {
    // Taken before the first write, so out may be the same array as v.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int c = 0; c < 3; ++c) out[c] = length > 0.0f ? v[c] / length : 0.0f;
}

// The direction from a to b; zero when the two coincide, which the tangents below rely on.
void UnitFrom(const float* a, const float* b, float* out) {
    const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    Unit(d, out);
}

void Reverse(float* v, bool on) {
    if (!on) return;
    for (int c = 0; c < 3; ++c) v[c] = -v[c];
}

// The uniform cubic B-spline basis, times 6.
const float kBasis[4][4] = {{-1, 3, -3, 1}, {3, -6, 3, 0}, {-3, 0, 3, 0}, {1, 4, 1, 0}};

}  // namespace

AISplinePath::~AISplinePath() {
    operator delete[](m_points);
    operator delete[](m_tangents);
    operator delete[](m_spanLengths);
}

// Passes word24 as the loop mode and closed as the facing flag. The result is dropped here, so a
// caller of this overload recognises a refused path by m_count being 0.
void AISplinePath::Build(const GOBPath* path) {
    Build(path->verts, path->vertNum, path->word16, int32_t(path->word24), path->closed);
}

// The fields are set before the checks, so a refused or failed path still has an m_count of 0, the
// value nearestPoint and UpdatePathFollower2D test before they touch the arrays.
bool AISplinePath::Build(const PathVertex* controlPoints, int32_t n, uint32_t word, int32_t loopMode, uint32_t facing) {
    m_points = nullptr;
    m_tangents = nullptr;
    m_spanLengths = nullptr;
    m_count = 0;
    m_word = word;
    m_loopMode = loopMode;
    m_facing = facing != 0;
    if (n < 2 || !controlPoints) {
        printf_Link("AISplinePath: a path of %d control points is too short to follow\n", int(n));
        return false;
    }
    // Three samples for each of the n - 1 spans plus the end point: 3 control points give 2 x 3 +
    // 1 = 7.
    const int32_t count = (n - 1) * 3 + 1;
    m_points = static_cast<float(*)[3]>(operator new[](sizeof(float[3]) * count, "coord3 array", CLASS_LEVEL));
    m_tangents = static_cast<float(*)[3]>(operator new[](sizeof(float[3]) * count, "coord3 array", CLASS_LEVEL));
    m_spanLengths = static_cast<float*>(operator new[](sizeof(float) * count, "float array", CLASS_LEVEL));
    // All three blocks or none: whatever was obtained is given back and m_count stays 0.
    if (!m_points || !m_tangents || !m_spanLengths) {
        operator delete[](m_points);
        operator delete[](m_tangents);
        operator delete[](m_spanLengths);
        m_points = m_tangents = nullptr;
        m_spanLengths = nullptr;
        return false;
    }
    m_count = count;

    // Samples: three per span, at t = 0, 1/3 and 2/3.
    float weights[3][4];
    float t = 0.0f;
    // The weights depend on t alone, so one set serves every span. At t = 0 the row is {0, 0, 0,
    // 1}, giving 1/6, 4/6, 1/6 and 0: sample 0 is (P0 + 4 P1 + P2) / 6 and not P0 itself.
    for (int j = 0; j < 3; ++j, t += 0.33333334f) {
        const float row[4] = {t * t * t, t * t, t, 1.0f};
        for (int k = 0; k < 4; ++k) {
            weights[j][k] = 0.0f;
            for (int r = 0; r < 4; ++r) weights[j][k] += row[r] * kBasis[r][k];
            weights[j][k] /= 6.0f;
        }
    }
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int j = 0; j < 3; ++j) {
            float* s = m_points[i * 3 + j];
            s[0] = s[1] = s[2] = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Past the end the last control point is repeated. With n = 3, span 1 uses points
                // 1, 2, 2, 2, which draws the curve into the last point.
                const int32_t p = i + k < n ? i + k : n - 1;
                const PathVertex& v = controlPoints[p];
                s[0] += weights[j][k] * v.x;
                s[1] += weights[j][k] * v.y;
                s[2] += weights[j][k] * v.z;
            }
            s[2] = -s[2];
        }
    }
    // The loop stops at t = 2/3 of the last span. At t = 1 its weights 1/6, 4/6 and 1/6 all fall
    // on the repeated last point, so the curve ends exactly there.
    const PathVertex& last = controlPoints[n - 1];
    m_points[count - 1][0] = last.x;
    m_points[count - 1][1] = last.y;
    m_points[count - 1][2] = -last.z;

    // Tangents: along the neighbouring spans.
    UnitFrom(m_points[0], m_points[1], m_tangents[0]);
    UnitFrom(m_points[count - 2], m_points[count - 1], m_tangents[count - 1]);
    // Both directions are made unit length before they are added, so a long span does not outweigh
    // a short one: (1, 0, 0) and (0, 0, 1) give about (0.707, 0, 0.707). If one span has no
    // length, the other decides alone.
    for (int32_t i = 1; i + 1 < count; ++i) {
        float in[3], out[3];
        UnitFrom(m_points[i - 1], m_points[i], in);
        UnitFrom(m_points[i], m_points[i + 1], out);
        const float sum[3] = {in[0] + out[0], in[1] + out[1], in[2] + out[2]};
        Unit(sum, m_tangents[i]);
    }
    for (int32_t i = 0; i + 1 < count; ++i) {
        const float d[3] = {m_points[i + 1][0] - m_points[i][0], m_points[i + 1][1] - m_points[i][1],
                            m_points[i + 1][2] - m_points[i][2]};
        m_spanLengths[i] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    }
    m_spanLengths[count - 1] = 0.0f;
    return true;
}

// The limit starts at 1000 squared, as squared distances are compared. On a tie the earlier sample
// wins, and without a path the answer is index 0 at distance 1000. The last sample is left out, so
// the index found has a span after it to walk.
int AIPathFollower::nearestPoint(const float position[3], float* distance) const {
    float best = 1000000.0f;
    int index = 0;
    const int count = m_AIPath ? m_AIPath->m_count : 0;
    for (int i = 0; i + 1 < count; ++i) {
        const float* p = m_AIPath->m_points[i];
        const float d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
        const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (d2 < best) {
            best = d2;
            index = i;
        }
    }
    if (distance) *distance = std::sqrt(best);
    return index;
}

// The distance includes height, so a position straight above a sample is not on the path yet. In
// that case m_lastTime is left alone until UpdatePathFollower2D reaches the sample and clears it.
void AIPathFollower::start(const float position[3]) {
    m_active = true;
    m_onPath = false;
    float distance;
    m_index = nearestPoint(position, &distance);
    if (distance <= 0.01f) {
        m_onPath = true;
        m_lastTime = 0.0f;
    }
}

int UpdatePathFollower2D(AIPathFollower* f, const float in[3], float magnitude, float out[3], float direction[3]) {
    SSASSERT_EXPR(magnitude > 0.001f, "magnitude > 0.001F", "zero magnitude passed to UpdatePathFollower2D");
    if (!f->m_active) return 0;
    const AISplinePath* path = f->m_AIPath;
    SSASSERT_EXPR(path != nullptr, "m_AIPath", "No AI Path set!");
    // A refused path has nothing to follow.
    if (!path || path->m_count < 2) return 0;
    const float h = in[1];
    const bool facing = path->m_facing != 0;
    const int count = path->m_count;
    // setPath keeps the old index, which may not fit a new path. The last sample is refused too,
    // because the code below reads entry m_index + 1.
    if (f->m_index < 0 || f->m_index >= count - 1) f->m_index = 0;

    if (!f->m_onPath) {
        const float* target = path->m_points[f->m_index];
        const float toward[3] = {target[0] - in[0], 0.0f, target[2] - in[2]};
        float unit[3];
        Unit(toward, unit);
        out[0] = in[0] + unit[0] * magnitude;
        out[1] = h;
        out[2] = in[2] + unit[2] * magnitude;
        const float rx = target[0] - out[0], rz = target[2] - out[2];
        // Squares are compared to save the root. While at least a whole step remains the figure is
        // still approaching; with less it counts as arrived, and the next update measures from the
        // sample, not from in.
        if (magnitude * magnitude <= rx * rx + rz * rz) {
            std::memcpy(direction, unit, sizeof(unit));
        } else {
            std::memcpy(direction, path->m_tangents[f->m_index], sizeof(float[3]));
            f->m_lastTime = 0.0f;
            f->m_onPath = true;
        }
        Reverse(direction, facing);
        return 0;
    }

    float rest = magnitude;
    if (rest == 0.0f) {
        out[0] = in[0];
        out[1] = h;
        out[2] = in[2];
        return 0;
    }
    while (rest != 0.0f) {
        const float span = path->m_spanLengths[f->m_index];
        // A span of no length is stepped over.
        if (span > 0.0f) f->m_lastTime += rest / span;
        if (span > 0.0f && f->m_lastTime <= 1.0f) {
            const float* a = path->m_points[f->m_index];
            const float* b = path->m_points[f->m_index + 1];
            const float ground[3] = {b[0] - a[0], 0.0f, b[2] - a[2]};
            float unit[3];
            Unit(ground, unit);
            const float along = span * f->m_lastTime;
            out[0] = a[0] + unit[0] * along;
            out[1] = h;
            out[2] = a[2] + unit[2] * along;
            const float t = f->m_lastTime;
            const float* ta = path->m_tangents[f->m_index];
            const float* tb = path->m_tangents[f->m_index + 1];
            const float blend[3] = {(1.0f - t) * ta[0] + t * tb[0], 0.0f, (1.0f - t) * ta[2] + t * tb[2]};
            // The blend of two unit tangents is shorter than 1 where the path bends, hence the new
            // scaling.
            Unit(blend, direction);
            Reverse(direction, facing);
            return 0;
        }
        if (span > 0.0f) rest = (f->m_lastTime - 1.0f) * span;
        f->m_lastTime = 0.0f;
        if (++f->m_index >= count - 1) break;
    }
    if (rest == 0.0f && f->m_index < count - 1) {
        // Exactly at the start of a span.
        const float* p = path->m_points[f->m_index];
        out[0] = p[0];
        out[1] = h;
        out[2] = p[2];
        std::memcpy(direction, path->m_tangents[f->m_index], sizeof(float[3]));
        direction[1] = 0.0f;
        Reverse(direction, facing);
        return 0;
    }

    // The end of the path.
    const int last = path->m_loopMode ? 0 : count - 1;
    // Distance still left is dropped: a looping path puts the figure exactly on sample 0, still
    // active and with m_lastTime at 0, however long the step was.
    out[0] = path->m_points[last][0];
    out[1] = h;
    out[2] = path->m_points[last][2];
    std::memcpy(direction, path->m_tangents[last], sizeof(float[3]));
    f->m_index = last;
    if (!path->m_loopMode) {
        f->m_active = false;
        f->m_onPath = false;
    }
    Reverse(direction, facing);
    return 1;
}
