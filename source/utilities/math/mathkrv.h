// The game's own vector and matrix helpers beside the platform math (cmn/tarn/vecmath.h): the
// same layouts, row-major 3x3 matrices, angles in revolutions.
#pragma once

#include <cstdint>

// Small scalar helpers; on a tie Math_Min and Math_Max give the second argument.
inline int Math_ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Math_MinInt(int a, int b) { return a < b ? a : b; }
inline float Math_Min(float a, float b) { return a < b ? a : b; }
inline float Math_Max(float a, float b) { return a > b ? a : b; }
inline float Math_Fabs(float v) { return v < 0.0f ? -v : v; }
// The lower bound is tested first; a not-a-number gives hi.
inline float Math_Clamp(float v, float lo, float hi) { return v < lo ? lo : (v <= hi ? v : hi); }

void Math_AddVec4(const float* a, const float* b, float* out);
void Math_SubVec4(const float* a, const float* b, float* out);
float Math_LengthSquared(const float* v);
float Math_DistanceSquared(const float* a, const float* b);
// Normalises in place and returns the length it had; a zero vector is left alone and gives 0.
float Math_Normalize(float* v);
// Into [0, 1]: above 1 keeps the fraction, below 0 is raised by whole turns, 1 stays 1, and the
// default not-a-number becomes 0.
void Math_WrapUnit(float* x);
// The y of the plane (normal n through s) at p's x and z.
float Math_PlaneHeightAt(const float* n, const float* s, const float* p);
// out = M x Rx(a) x Ry(b) x Rz(c): the opposite order to the platform's Euler angles.
void Math_RotateEuler(const float* m, float a, float b, float c, float* out);
// A unit vector in the x/y plane at right angles to v.
void Math_PerpendicularXY(const float* v, float* out);
// The rotation of a unit quaternion (x, y, z, w), rows as q4tom3.
void Math_QuatToMatrix(const float* q, float* out);
// The network's quaternion convention (x, y, z, w) against row-major 3x3 matrices: the
// transpose of q4tom3's rows. Mat3ToQuat picks its branch by the trace, else by the largest
// diagonal; QuatToMat3 does not normalise.
void Math_Mat3ToQuat(const float* m, float* q);
void Math_QuatToMat3(const float* q, float* m);
// Blends of two quaternions. Slerp takes the shorter way (b negated when a.b < 0) and blends
// linearly when the two are within 0.0001 of each other; Lerp blends linearly and does not
// normalise. PosLerp blends two positions beside the two quaternions with the same weight.
void Math_QuatSlerp(const float* a, const float* b, float t, float* out);
void Math_QuatLerp(const float* a, const float* b, float t, float* out);
void Math_QuatPosLerp(const float* qa, const float* qb, const float* pa, const float* pb, float t, float* qOut,
                      float* pOut);
// Negates b when it lies nearer -a than a (|a - b|^2 > |a + b|^2).
void Math_QuatAlign(const float* a, float* b);
// The same blends between two row-major rotations, through quaternions; the aligned slerp
// aligns the second quaternion first.
void Math_Mat3Slerp(const float* m0, const float* m1, float t, float* out);
void Math_Mat3SlerpAligned(const float* m0, const float* m1, float t, float* out);
void Math_Mat3Lerp(const float* m0, const float* m1, float t, float* out);
// atan2(sqrt(1 - x^2), x): 0 at 1, pi at -1.
float Math_Acos(float x);
float Math_ClampFloat(float v, float lo, float hi);
// Diagonal as q4tom3, every off-diagonal element negated.
void Math_QuatToMatrixNegOff(const float* q, float* out);
// M becomes M x (MtM)^-1/2, the nearest rotation, by ten terms of a series: for matrices that
// have drifted only a little from a rotation.
void Math_OrthonormalizeMatrix(float* m);
// In x/z: true when the point lies on the non-negative side of each edge p1-p2, p2-p3, p3-p4,
// p4-p1, edges included.
// Inline, as the crossing test below: the wall and ground searches call them for every edge they
// look at.
inline bool Math_PointInQuadXZ(const float* point, const float* p1, const float* p2, const float* p3,
                               const float* p4);
// In x/z: true when the segment p-q leaves the positive side of the edge a-b for its negative side.
inline bool Math_SegmentsCrossXZ(const float* a, const float* b, const float* p, const float* q);
// True for 0 and for 1, 2, 4 ... 2^30; false for 2^31.
bool Math_IsPowerOfTwo(uint32_t v);

// A random number in [0, 1): the low 16 bits of the platform generator's next value / 65536.
float Math_RandUnit();

// The largest integral value not above x.
float Math_Floor(float x);

// x to the nearest int, halves to even: int(std::nearbyint(x)) in the game's rounding mode, in
// one instruction rather than the library's round trip through the rounding state. What no int
// holds, and NaN, gives INT32_MIN, as the conversion does on this processor.
int32_t Math_NearestInt(float x);

// The side of v relative to the line from o through u, in x/z.
inline float Math_CrossXZ(const float* o, const float* u, const float* v) {
    return (v[0] - o[0]) * (u[2] - o[2]) - (u[0] - o[0]) * (v[2] - o[2]);
}

inline bool Math_PointInQuadXZ(const float* point, const float* p1, const float* p2, const float* p3,
                               const float* p4) {
    return Math_CrossXZ(p2, p1, point) >= 0.0f && Math_CrossXZ(p3, p2, point) >= 0.0f &&
           Math_CrossXZ(p4, p3, point) >= 0.0f && Math_CrossXZ(p1, p4, point) >= 0.0f;
}

inline bool Math_SegmentsCrossXZ(const float* a, const float* b, const float* p, const float* q) {
    return Math_CrossXZ(b, a, p) >= 0.0f && Math_CrossXZ(b, a, q) < 0.0f && Math_CrossXZ(q, p, a) < 0.0f &&
           Math_CrossXZ(q, p, b) >= 0.0f;
}
