// A demo course: the centreline of a road as straights and arcs in the simulation's frame (x, z),
// and places on it given by the distance s along it and a lateral offset. The offset is positive
// to the right of the direction of travel, which is +x where the course runs along +z.
#pragma once

#include <utility>
#include <vector>

namespace datakit {

struct CoursePlace {
    float x = 0.0f, z = 0.0f;    // position
    float dx = 0.0f, dz = 1.0f;  // unit direction of travel
    float heading = 0.0f;        // radians from +z towards +x
};

class Course {
public:
    // A straight road along +z from the origin.
    static Course Straight(float length);
    // A closed circuit: a straight along +z from the origin, a half circle bending right (to +x),
    // the straight back along -z and a second half circle to the origin.
    static Course Circuit(float straight, float radius);

    float Length() const { return m_length; }
    bool Closed() const { return m_closed; }
    // The place s along the course (taken round the lap on a circuit, clamped on a straight),
    // `offset` to the right.
    CoursePlace At(float s, float offset = 0.0f) const;
    // Distances from s0 to s1 with both ends and the ends of the pieces between, at most `step`
    // apart.
    std::vector<float> Stations(float s0, float s1, float step) const;
    // Where each piece of the course begins, and the course's end.
    std::vector<float> Breaks() const;
    // The render frame's orientation (x, y, z, w) of a thing facing along the course at s, turned
    // a further `turn` radians there (the render frame's z is the simulation's negated).
    void Orientation(float s, float turn, float out[4]) const;

private:
    struct Piece {
        float s0, length, x, z, heading, curvature;
    };
    std::vector<Piece> m_pieces;
    float m_length = 0.0f;
    bool m_closed = false;

    void Add(float length, float curvature);
};

}  // namespace datakit
