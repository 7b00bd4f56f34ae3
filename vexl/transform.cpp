/*
 * Builds, combines, inverts and applies 4x4 row-vector matrices, and converts between rotation
 * matrices and quaternions. The builders write straight into m. The Post and Pre steps build a
 * temporary matrix and hand it to Multiply, which works through a local array, so a matrix may be
 * both operand and destination. The array transforms share one pattern: step two pointers by byte
 * strides and transform one element per pass. No state exists outside the sixteen floats, so calls
 * on different matrices do not affect each other.
 */
#include "vexl/transform.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/vecmath.h"

namespace Vexl {

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Rows 0-2 from a 3x3 rotation, column 3 cleared.
void SetRotation(float* m, const float* r) {
    // Row 3 is not touched here: the caller must write elements 12 to 15 itself, or the old
    // translation survives.
    for (int row = 0; row < 3; ++row) {
        m[row * 4 + 0] = r[row * 3 + 0];
        m[row * 4 + 1] = r[row * 3 + 1];
        m[row * 4 + 2] = r[row * 3 + 2];
        m[row * 4 + 3] = 0.0f;
    }
}

// Strides count bytes, not floats, hence the detour through char*: a stride of 32 moves eight
// floats on. A stride of 0 selects the packed size, so it cannot be used to read one element
// repeatedly.
const float* Step(const float* p, int stride, int packed) {
    return (const float*)((const char*)p + (stride ? stride : packed));
}
float* Step(float* p, int stride, int packed) { return (float*)((char*)p + (stride ? stride : packed)); }

}  // namespace

Transform::Transform() { std::memcpy(m, kIdentity, sizeof(m)); }

// The argument count picks the meaning: four floats make a scale, three a translation. Dropping sw
// from a call would therefore still compile and build a translation.
Transform::Transform(float sx, float sy, float sz, float sw) {
    std::memset(m, 0, sizeof(m));
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
    m[15] = sw;
}

Transform::Transform(float x, float y, float z) {
    std::memcpy(m, kIdentity, sizeof(m));
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

// Not the identity: the diagonal of the 3x3 part is 0 too, so a point goes to the origin until the
// rows are filled.
Transform::Transform(ClearTag) {
    std::memset(m, 0, sizeof(m));
    m[15] = 1.0f;
}

void Transform::BuildRotTrans(const float* rotation, const float* translation3) {
    // Both arguments are tested before returning, so a call that lacks both gives two reports. The
    // matrix is then left as it was.
    if (!rotation) SYS_printf("Transform::BuildRotTrans - no Rotation?\n");
    if (!translation3) SYS_printf("Transform::BuildRotTrans - no Translation?\n");
    if (!rotation || !translation3) return;
    SetRotation(m, rotation);
    m[12] = translation3[0];
    m[13] = translation3[1];
    m[14] = translation3[2];
    m[15] = 1.0f;
}

void Transform::BuildRotTrans4(const float* rotation, const float* translation4) {
    if (!rotation) SYS_printf("Transform::BuildRotTrans - no Rotation?\n");
    if (!translation4) SYS_printf("Transform::BuildRotTrans - no Translation?\n");
    if (!rotation || !translation4) return;
    SetRotation(m, rotation);
    m[12] = translation4[0];
    m[13] = translation4[1];
    m[14] = translation4[2];
    // The fourth element is stored as given. A translation that should move points fully needs 1
    // here, which BuildRotTrans supplies by itself.
    m[15] = translation4[3];
}

void Transform::BuildMatrix(const float* elements16) {
    if (!elements16) {
        SYS_printf("Transform::BuildMatrix - whereisyourmatrix?\n");
        return;
    }
    std::memcpy(m, elements16, sizeof(m));
}

// The quaternion must be given and of unit length, since QuatToRotation reads it at once and does
// not normalise. A missing translation is reported by BuildRotTrans4, which leaves the matrix
// unchanged.
void Transform::BuildQuatTrans(const float* quaternion, const float* translation4) {
    float r[9];
    QuatToRotation(quaternion, r);
    BuildRotTrans4(r, translation4);
}

void Transform::BuildRotate(float degrees, float x, float y, float z) {
    // The identity comes first because the code below writes only the nine rotation elements; row
    // 3 and column 3 keep these values. It is also the result of both early returns.
    std::memcpy(m, kIdentity, sizeof(m));
    if (degrees == 0.0f) return;
    float length = std::sqrt(x * x + y * y + z * z);
    // Written as a negated comparison so that a NaN length is refused along with zero.
    if (!(length > 0.0f)) {
        SYS_printf("zero length in BuildRotate\n");
        return;  // no axis to turn about: stays the identity
    }
    x /= length;
    y /= length;
    z /= length;
    // ang_sin and ang_cos take the angle as a fraction of a full turn: 90 degrees goes in as 0.25.
    // With the z axis this gives s = 1, c = 0 and row 0 = (0, 1, 0), so x turns towards y.
    float s = ang_sin(degrees / 360.0f);
    float c = ang_cos(degrees / 360.0f);
    float t = 1.0f - c;
    m[0] = t * x * x + c;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = t * z * z + c;
}

void Transform::ReplaceRotate(float degrees, float x, float y, float z) {
    // Checked before BuildRotate is called, because that would return the identity for a zero axis
    // and the copy below would wipe the present rotation. Zero degrees needs no axis and does
    // reset the 3x3 part to the identity.
    if (degrees != 0.0f && !(x * x + y * y + z * z > 0.0f)) {
        SYS_printf("zero length in ReplaceRotate\n");
        return;
    }
    Transform rotation;
    rotation.BuildRotate(degrees, x, y, z);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = rotation.m[r * 4 + c];
}

void Transform::BuildScaleEulerTrans(float sx, float sy, float sz, float rx, float ry, float rz, float tx, float ty,
                                     float tz) {
    // The elements are the written-out product scale x X turn x Y turn x Z turn, with the
    // translation last. Since the scale is applied first, each factor multiplies a whole row: sx
    // row 0, sy row 1, sz row 2.
    float sa = ang_sin(rx / 360.0f), ca = ang_cos(rx / 360.0f);
    float sb = ang_sin(ry / 360.0f), cb = ang_cos(ry / 360.0f);
    float sc = ang_sin(rz / 360.0f), cc = ang_cos(rz / 360.0f);
    m[0] = sx * (cb * cc);
    m[1] = sx * (cb * sc);
    m[2] = sx * (-sb);
    m[3] = 0.0f;
    m[4] = sy * (sa * sb * cc - ca * sc);
    m[5] = sy * (sa * sb * sc + ca * cc);
    m[6] = sy * (sa * cb);
    m[7] = 0.0f;
    m[8] = sz * (ca * sb * cc + sa * sc);
    m[9] = sz * (ca * sb * sc - sa * cc);
    m[10] = sz * (ca * cb);
    m[11] = 0.0f;
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
    m[15] = 1.0f;
}

void Transform::BuildFromAxes(const float* direction, const float* up, int directionRow, int upRow) {
    // Cleared before the arguments are checked, so refused input leaves the cleared matrix, not
    // the previous one and not the identity. Neither vector may point into this matrix, as it
    // would be read back as zeros.
    std::memset(m, 0, sizeof(m));
    m[15] = 1.0f;
    // The three row offsets 0, 4 and 8 add up to 12, so subtracting two gives the one left over:
    // direction 8 and up 4 leave 0. The value means something only once rowsValid holds.
    int thirdRow = 12 - directionRow - upRow;
    bool rowsValid = (directionRow == 0 || directionRow == 4 || directionRow == 8) &&
                     (upRow == 0 || upRow == 4 || upRow == 8) && directionRow != upRow;
    if (!direction || !up || !rowsValid) return;
    float third[3], newUp[3];
    // The first cross product gives an axis square to both inputs; the second rebuilds up square
    // to the direction, which drops any part of up that leaned along it. Parallel vectors define
    // no third axis.
    v3crossnormal(up, direction, third);
    v3crossnormal(direction, third, newUp);
    for (int i = 0; i < 3; ++i) {
        m[directionRow + i] = direction[i];
        m[thirdRow + i] = third[i];
        m[upRow + i] = newUp[i];
    }
}

void Transform::ExtractRotTrans(float* rotation, float* translation3) const {
    if (!rotation) SYS_printf("Transform::BuildRotTrans - no Rotation?\n");
    if (!translation3) SYS_printf("Transform::BuildRotTrans - no Translation?\n");
    // The outputs are independent: a missing one is reported, and the other is still filled.
    if (rotation)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) rotation[row * 3 + col] = m[row * 4 + col];
    if (translation3) {
        translation3[0] = m[12];
        translation3[1] = m[13];
        translation3[2] = m[14];
    }
}

void Transform::ExtractQuatTrans(float* quaternion, float* translation4) const {
    if (!quaternion) SYS_printf("Transform::ExtractQuatTrans - no return quaternion\n");
    if (!translation4) SYS_printf("Transform::ExtractQuatTrans - no return translation\n");
    if (quaternion) {
        float r[9];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) r[row * 3 + col] = m[row * 4 + col];
        // The conversion assumes a pure rotation. A scale left in the 3x3 part would distort the
        // quaternion, as nothing here removes it.
        RotationToQuat(r, quaternion);
    }
    if (translation4) std::memcpy(translation4, &m[12], 4 * sizeof(float));
}

void Transform::PostMult(const Transform& b, Transform* destination) const {
    if (!destination) {
        SYS_printf("Const PostMult requires destination\n");
        return;
    }
    Multiply(*this, b, destination);
}

// This matrix is both input and destination, which works because Multiply writes only after the
// whole product is formed.
void Transform::PostMultInPlace(const Transform& b) { Multiply(*this, b, this); }

void Transform::PreMult(const Transform& b) { Multiply(b, *this, this); }

// Applied after this matrix, so the translation already held is scaled as well.
void Transform::PostScale(float sx, float sy, float sz, float sw) { PostMultInPlace(Transform(sx, sy, sz, sw)); }

void Transform::PostRotate(float degrees, float x, float y, float z) {
    Transform r;
    r.BuildRotate(degrees, x, y, z);
    PostMultInPlace(r);
}

void Transform::PostTranslate(float x, float y, float z) { PostMultInPlace(Transform(x, y, z)); }

void Transform::PostRotTrans(const float* rotation, const float* translation3) {
    Transform t;
    // If an argument is missing, t stays the identity and the product leaves this matrix
    // unchanged.
    t.BuildRotTrans(rotation, translation3);
    PostMultInPlace(t);
}

void Transform::PostAxes(const float* direction, const float* up, int directionRow, int upRow) {
    Transform t;
    t.BuildFromAxes(direction, up, directionRow, upRow);
    PostMultInPlace(t);
}

void Transform::PreRotate(float degrees, float x, float y, float z) {
    Transform r;
    r.BuildRotate(degrees, x, y, z);
    PreMult(r);
}

// The shift happens before this matrix acts, so it is turned and scaled by it. With a quarter turn
// about z, moving by (1, 0, 0) shifts the result along y.
void Transform::PreTranslate(float x, float y, float z) { PreMult(Transform(x, y, z)); }

void Transform::Multiply(const Transform& a, const Transform& b, Transform* destination) {
    if (!destination) return;
    // The product reads both inputs whole before writing, through a temporary.
    float out[16];
    m4mul(a.m, b.m, out);
    std::memcpy(destination->m, out, sizeof(out));
}

void Transform::AddScaled(float s, const Transform& b) {
    // Column 3 (elements 3, 7, 11 and 15) is left out, so an affine matrix stays affine however
    // many weighted matrices are summed into it.
    static const int kElements[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int i : kElements) m[i] += s * b.m[i];
}

float Transform::Invert(Transform* out) const {
    const float* a = m;
    // Cofactors of row 0, then the determinant expanded along it.
    float c00 = a[5] * (a[10] * a[15] - a[11] * a[14]) - a[6] * (a[9] * a[15] - a[11] * a[13]) +
                a[7] * (a[9] * a[14] - a[10] * a[13]);
    float c01 = -(a[4] * (a[10] * a[15] - a[11] * a[14]) - a[6] * (a[8] * a[15] - a[11] * a[12]) +
                  a[7] * (a[8] * a[14] - a[10] * a[12]));
    float c02 = a[4] * (a[9] * a[15] - a[11] * a[13]) - a[5] * (a[8] * a[15] - a[11] * a[12]) +
                a[7] * (a[8] * a[13] - a[9] * a[12]);
    float c03 = -(a[4] * (a[9] * a[14] - a[10] * a[13]) - a[5] * (a[8] * a[14] - a[10] * a[12]) +
                  a[6] * (a[8] * a[13] - a[9] * a[12]));
    float det = a[0] * c00 + a[1] * c01 + a[2] * c02 + a[3] * c03;
    // The caller learns of a refusal only from the returned value, so it must apply the same
    // range. The limit is absolute: a uniform scale of 0.02 has determinant 0.000008 and is not
    // inverted.
    if (det > -0.00001f && det < 0.00001f) return det;
    if (!out) return det;
    // Results collect here first, because out may be this same matrix and a still reads from it.
    float r[16];
    // Cofactor of element (row, col): the signed 3x3 minor without that row and column.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float minor[9];
            int k = 0;
            for (int i = 0; i < 4; ++i) {
                if (i == row) continue;
                for (int j = 0; j < 4; ++j) {
                    if (j == col) continue;
                    minor[k++] = a[i * 4 + j];
                }
            }
            float d = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                      minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                      minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
            float cof = ((row + col) & 1) ? -d : d;
            r[col * 4 + row] = cof;  // adjugate: transposed
        }
    // The inverse is the adjugate divided by the determinant; the range check above keeps this
    // division away from zero.
    float inv = 1.0f / det;
    for (int i = 0; i < 16; ++i) out->m[i] = r[i] * inv;
    return det;
}

void Transform::Transpose() {
    float t[16];
    m4transpose(m, t);
    std::memcpy(m, t, sizeof(t));
}

void Transform::TransposeTo(Transform* out) const {
    if (!out) return;
    // The temporary lets out be this matrix itself.
    float t[16];
    m4transpose(m, t);
    std::memcpy(out->m, t, sizeof(t));
}

// The point counts as having w = 1, so the translation applies; the resulting w is not returned.
void Transform::TransformPoint(const float* point3, float* out3) const { v3transform(point3, m, out3); }

void Transform::TransformPoints(int count, const float* src, int srcStride, float* dst, int dstStride) const {
    for (int i = 0; i < count; ++i, src = Step(src, srcStride, 12), dst = Step(dst, dstStride, 12))
        v3transform(src, m, dst);
}
void Transform::TransformPoints(int count, const float* src, float* dst) const { TransformPoints(count, src, 0, dst, 0); }

// Here w comes from the source: with w = 0 the translation row has no effect, with 1 it applies in
// full.
void Transform::TransformVectors4(int count, const float* src, int srcStride, float* dst, int dstStride) const {
    for (int i = 0; i < count; ++i, src = Step(src, srcStride, 16), dst = Step(dst, dstStride, 16))
        v4transform(src, m, dst);
}
void Transform::TransformVectors4(int count, const float* src, float* dst) const {
    TransformVectors4(count, src, 0, dst, 0);
}

// Results are wider than sources. Packed arrays must not overlap: the fourth float of the first
// result would land on the x of the second point before it is read.
void Transform::TransformPointsTo4(int count, const float* src, int srcStride, float* dst, int dstStride) const {
    for (int i = 0; i < count; ++i, src = Step(src, srcStride, 12), dst = Step(dst, dstStride, 16))
        v3transform4(src, m, dst);
}
void Transform::TransformPointsTo4(int count, const float* src, float* dst) const {
    TransformPointsTo4(count, src, 0, dst, 0);
}

void Transform::TransformVectors4To3(int count, const float* src, int srcStride, float* dst, int dstStride) const {
    for (int i = 0; i < count; ++i, src = Step(src, srcStride, 16), dst = Step(dst, dstStride, 12))
        v4transform3(src, m, dst);
}
void Transform::TransformVectors4To3(int count, const float* src, float* dst) const {
    TransformVectors4To3(count, src, 0, dst, 0);
}

// Expects a unit quaternion. A quarter turn about z has z = w = 0.7071, so z2 * w = 1 and z2 * z =
// 1: row 0 becomes (0, 1, 0), matching BuildRotate.
void QuatToRotation(const float* q, float* r) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    float x2 = 2.0f * x, y2 = 2.0f * y, z2 = 2.0f * z;
    r[0] = 1.0f - (y2 * y + z2 * z);
    r[1] = y2 * x + z2 * w;
    r[2] = z2 * x - y2 * w;
    r[3] = y2 * x - z2 * w;
    r[4] = 1.0f - (x2 * x + z2 * z);
    r[5] = z2 * y + x2 * w;
    r[6] = z2 * x + y2 * w;
    r[7] = z2 * y - x2 * w;
    r[8] = 1.0f - (x2 * x + y2 * y);
}

void RotationToQuat(const float* r, float* q) {
    float trace = r[0] + r[4] + r[8];
    float x, y, z, w;
    // For a rotation the trace is 4w² - 1, so s is 2w and t is 1 / (4w). The differences of
    // mirrored elements are 4xw, 4yw and 4zw, which t turns into x, y and z.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = 0.5f * s;
        float t = 0.5f / s;
        x = (r[5] - r[7]) * t;
        y = (r[6] - r[2]) * t;
        z = (r[1] - r[3]) * t;
    } else {
        // With w small, dividing by it would lose precision, so the largest diagonal element picks
        // the largest of x, y and z as divisor. A half turn about z has diagonal (-1, -1, 1): s =
        // 2, z = 1 and the rest 0. The chosen component comes out non-negative, so w may be
        // negative here.
        float larger = r[4] > r[0] ? r[4] : r[0];
        if (r[8] > larger) {
            float s = std::sqrt(r[8] - (r[0] + r[4]) + 1.0f);
            z = 0.5f * s;
            float t = s != 0.0f ? 0.5f / s : 0.0f;
            w = (r[1] - r[3]) * t;
            x = (r[6] + r[2]) * t;
            y = (r[7] + r[5]) * t;
        } else if (r[4] > r[0]) {
            float s = std::sqrt(r[4] - (r[8] + r[0]) + 1.0f);
            y = 0.5f * s;
            float t = s != 0.0f ? 0.5f / s : 0.0f;
            w = (r[6] - r[2]) * t;
            z = (r[5] + r[7]) * t;
            x = (r[3] + r[1]) * t;
        } else {
            float s = std::sqrt(r[0] - (r[4] + r[8]) + 1.0f);
            x = 0.5f * s;
            float t = s != 0.0f ? 0.5f / s : 0.0f;
            w = (r[5] - r[7]) * t;
            y = (r[1] + r[3]) * t;
            z = (r[2] + r[6]) * t;
        }
    }
    // Written only at the end, so q may overlap r.
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}

}  // namespace Vexl
