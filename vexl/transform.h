// The graphics library's 4x4 matrix: sixteen floats, row-major, row vectors (p' = p x M), so
// the translation sits in row 3 (elements 12-14). Post-multiplying by B gives this x B (this is
// applied first); pre-multiplying gives B x this. A rotation argument is the 3x3 part as nine
// floats row by row, a quaternion is x, y, z, w. Angles of the rotation builders are degrees.
// Misuse (missing arguments) is reported through SYS_printf and the call goes on.
#pragma once

#include <cstdint>

namespace Vexl {

class Transform {
public:
    enum ClearTag { kClear };

    Transform();                                    // identity
    Transform(float sx, float sy, float sz, float sw);  // diagonal scale
    Transform(float x, float y, float z);           // translation
    explicit Transform(ClearTag);                   // all 0 but element 15

    float* Data() { return m; }
    const float* Data() const { return m; }
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    // Builders: each overwrites all sixteen elements.
    void BuildRotTrans(const float* rotation, const float* translation3);
    // As above, with element 15 from the fourth translation element.
    void BuildRotTrans4(const float* rotation, const float* translation4);
    void BuildMatrix(const float* elements16);
    void BuildQuatTrans(const float* quaternion, const float* translation4);
    void BuildRotate(float degrees, float x, float y, float z);
    // The 3x3 part becomes that rotation; the translation stays.
    void ReplaceRotate(float degrees, float x, float y, float z);
    void BuildScaleEulerTrans(float sx, float sy, float sz, float rx, float ry, float rz, float tx, float ty,
                              float tz);
    // Row offsets 0, 4 or 8: the direction row keeps the direction as given; the third row is
    // the unit vector along up x direction, the up row the unit vector along direction x third.
    void BuildFromAxes(const float* direction, const float* up, int directionRow, int upRow);

    void ExtractRotTrans(float* rotation, float* translation3) const;
    void ExtractQuatTrans(float* quaternion, float* translation4) const;

    void PostMult(const Transform& b, Transform* destination) const;
    void PostMultInPlace(const Transform& b);
    void PreMult(const Transform& b);
    void PostScale(float sx, float sy, float sz, float sw);
    void PostRotate(float degrees, float x, float y, float z);
    void PostTranslate(float x, float y, float z);
    void PostRotTrans(const float* rotation, const float* translation3);
    void PostAxes(const float* direction, const float* up, int directionRow, int upRow);
    void PreRotate(float degrees, float x, float y, float z);
    void PreTranslate(float x, float y, float z);
    static void Multiply(const Transform& a, const Transform& b, Transform* destination);
    // Adds s x B to the rotation and translation elements only.
    void AddScaled(float s, const Transform& b);

    // Returns the determinant; leaves out untouched when it is within 0.00001 of 0.
    float Invert(Transform* out) const;
    void Transpose();
    void TransposeTo(Transform* out) const;
    void TransformPoint(const float* point3, float* out3) const;

    // Array transforms: (count, source, source stride, destination, destination stride), strides
    // in bytes, 0 meaning packed.
    void TransformPoints(int count, const float* src, int srcStride, float* dst, int dstStride) const;
    void TransformPoints(int count, const float* src, float* dst) const;
    void TransformVectors4(int count, const float* src, int srcStride, float* dst, int dstStride) const;
    void TransformVectors4(int count, const float* src, float* dst) const;
    void TransformPointsTo4(int count, const float* src, int srcStride, float* dst, int dstStride) const;
    void TransformPointsTo4(int count, const float* src, float* dst) const;
    void TransformVectors4To3(int count, const float* src, int srcStride, float* dst, int dstStride) const;
    void TransformVectors4To3(int count, const float* src, float* dst) const;

    float m[16];
};
static_assert(sizeof(Transform) == 64);

// This library's quaternion convention (the transpose of the platform library's q4tom3).
void QuatToRotation(const float* quaternion, float* rotation);
void RotationToQuat(const float* rotation, float* quaternion);

}  // namespace Vexl
