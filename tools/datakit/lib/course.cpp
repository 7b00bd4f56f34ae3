/*
 * Builds a road's centreline from end-to-end pieces of constant curvature and turns a distance
 * along it into a position, a direction and an orientation. Add chains a new piece onto the end of
 * the last, and At evaluates the piece that holds a given distance. Stations and Breaks supply
 * distances worth sampling, and Orientation works from the heading At returns.
 */
#include "tools/datakit/lib/course.h"

#include <algorithm>
#include <cmath>

namespace datakit {

namespace {
const float kPi = 3.14159265f;
}

void Course::Add(float length, float curvature) {
    Piece p{m_length, length, 0.0f, 0.0f, 0.0f, curvature};
    if (!m_pieces.empty()) {
        // At must clamp to the current end here, so m_closed has to stay false until the last
        // piece is in. Wrapped round a lap, m_length would become 0 and the new piece would start
        // at the origin.
        const CoursePlace end = At(m_length);
        p.x = end.x;
        p.z = end.z;
        const Piece& last = m_pieces.back();
        p.heading = last.heading + last.curvature * last.length;
    }
    m_pieces.push_back(p);
    m_length += length;
}

Course Course::Straight(float length) {
    Course c;
    c.Add(length, 0.0f);
    return c;
}

Course Course::Circuit(float straight, float radius) {
    Course c;
    c.Add(straight, 0.0f);
    c.Add(kPi * radius, 1.0f / radius);
    c.Add(straight, 0.0f);
    c.Add(kPi * radius, 1.0f / radius);
    c.m_closed = true;
    return c;
}

CoursePlace Course::At(float s, float offset) const {
    CoursePlace place;
    if (m_pieces.empty()) return place;
    if (m_closed && m_length > 0.0f) {
        s = std::fmod(s, m_length);
        if (s < 0.0f) s += m_length;
    } else {
        s = std::max(0.0f, std::min(s, m_length));
    }
    const Piece* p = &m_pieces.front();
    for (const Piece& q : m_pieces)
        if (s >= q.s0) p = &q;
    const float t = std::min(s - p->s0, p->length);
    const float h = p->heading + p->curvature * t;
    if (p->curvature == 0.0f) {
        place.x = p->x + std::sin(h) * t;
        place.z = p->z + std::cos(h) * t;
    } else {
        // The direction integrated along the arc. With radius 50 (curvature 0.02) from heading 0,
        // a half circle gives x = (1 + 1) / 0.02 = 100 and z = 0.
        place.x = p->x + (std::cos(p->heading) - std::cos(h)) / p->curvature;
        place.z = p->z + (std::sin(h) - std::sin(p->heading)) / p->curvature;
    }
    place.dx = std::sin(h);
    place.dz = std::cos(h);
    place.heading = h;
    // The right of the direction of travel (dx, dz) is (dz, -dx).
    place.x += place.dz * offset;
    place.z -= place.dx * offset;
    return place;
}

std::vector<float> Course::Stations(float s0, float s1, float step) const {
    std::vector<float> out = {s0};
    for (const Piece& p : m_pieces) {
        const float a = std::max(s0, p.s0), b = std::min(s1, p.s0 + p.length);
        if (b <= a) continue;
        // The 0.001 keeps rounding from adding an interval: 30 m at a step of 10 stays 3 intervals
        // even if the quotient lands just above 3.
        const int n = std::max(1, int(std::ceil((b - a) / step - 0.001f)));
        for (int i = 1; i <= n; ++i) out.push_back(a + (b - a) * float(i) / float(n));
    }
    return out;
}

std::vector<float> Course::Breaks() const {
    std::vector<float> out;
    for (const Piece& p : m_pieces) out.push_back(p.s0);
    out.push_back(m_length);
    return out;
}

void Course::Orientation(float s, float turn, float out[4]) const {
    // A turn about y by a in the render frame is a turn by -a in the simulation's mirrored frame.
    const float a = -(At(s).heading + turn);
    out[0] = 0.0f;
    out[1] = std::sin(a / 2) + 0.0f;  // no negative zero
    out[2] = 0.0f;
    out[3] = std::cos(a / 2);
}

}  // namespace datakit
