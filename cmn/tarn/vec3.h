// The shared three-float vector. Its floats lie side by side, so data() can be handed to the
// array routines of vecmath.h.
#pragma once

#include <cmath>

struct Vec3 {
    float x, y, z;

    Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    explicit Vec3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    float* data() { return &x; }
    const float* data() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    Vec3 operator+(const Vec3& b) const { return Vec3(x + b.x, y + b.y, z + b.z); }
    Vec3 operator-(const Vec3& b) const { return Vec3(x - b.x, y - b.y, z - b.z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& b) {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vec3& operator-=(const Vec3& b) {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }
    Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    bool operator==(const Vec3& b) const { return x == b.x && y == b.y && z == b.z; }

    static void Add(const Vec3& a, const Vec3& b, Vec3& out) { out = a + b; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // In place; returns the former length. A zero vector stays zero.
    float Normalize() {
        const float len = Length();
        if (len > 0.0f) *this *= 1.0f / len;
        return len;
    }
    float NormalizeInto(Vec3& out) const {
        out = *this;
        return out.Normalize();
    }
    // v x M for a row-major 3x3 matrix: the rows of M weighted by x, y and z.
    void TransformBy(const float* m) {
        const Vec3 v = *this;
        x = v.x * m[0] + v.y * m[3] + v.z * m[6];
        y = v.x * m[1] + v.y * m[4] + v.z * m[7];
        z = v.x * m[2] + v.y * m[5] + v.z * m[8];
    }
    // Between path or world coordinates and simulation coordinates.
    void NegateZ() { z = -z; }
};

inline float Vec3_Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Vec3_Cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
