/*
 * Builds an affine matrix in one pass, expanding the quaternion into rotation terms so that no
 * intermediate matrix is multiplied.
 */
#include "vexl/matrix.h"

namespace Vexl {
namespace Matrix {

void FromSQT(D3DXMATRIX* out, const float* s, const float* q, const float* t) {
    // The quaternion is used as given, so it must be unit length: (0, 0, 0, 1) leaves s on the
    // diagonal.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    float(*m)[4] = out->m;
    m[0][0] = s[0] * (1.0f - 2.0f * (y * y + z * z));
    m[0][1] = s[0] * (2.0f * (x * y + w * z));
    m[0][2] = s[0] * (2.0f * (x * z - w * y));
    m[0][3] = 0.0f;
    m[1][0] = s[1] * (2.0f * (x * y - w * z));
    m[1][1] = s[1] * (1.0f - 2.0f * (x * x + z * z));
    m[1][2] = s[1] * (2.0f * (y * z + w * x));
    m[1][3] = 0.0f;
    m[2][0] = s[2] * (2.0f * (x * z + w * y));
    m[2][1] = s[2] * (2.0f * (y * z - w * x));
    m[2][2] = s[2] * (1.0f - 2.0f * (x * x + y * y));
    m[2][3] = 0.0f;
    m[3][0] = t[0];
    m[3][1] = t[1];
    m[3][2] = t[2];
    m[3][3] = 1.0f;
}

}  // namespace Matrix
}  // namespace Vexl
