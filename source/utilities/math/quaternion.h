// A rotation as a unit quaternion (x, y, z, w).
#pragma once

class Quaternion {
public:
    Quaternion() {}
    Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    virtual ~Quaternion() {}
    // From a 3 x 3 rotation matrix, rows as q4tom3 gives them back.
    void SetFromMatrix(const float* m);

    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
