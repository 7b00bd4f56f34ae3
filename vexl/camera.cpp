/*
 * Stores eye, target and up, and builds the view from them by cross products, with the camera's
 * axes in the matrix columns and the translation in elements 12 to 14.
 */
#include "vexl/camera.h"

#include <cmath>
#include <cstring>

VexlUtil_Camera::VexlUtil_Camera() : mEye{}, mTarget{}, mUp{0, 1, 0, 0}, mWord17(0) {}

// Right-handed like the views: the camera looks down its negative z.
void VexlUtil_Camera::Set(const float* eye, const float* target, const float* up) {
    std::memcpy(mEye, eye, sizeof mEye);
    std::memcpy(mTarget, target, sizeof mTarget);
    std::memcpy(mUp, up, sizeof mUp);
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    float length = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
    // With the eye on the target there is no direction to normalise: the new points are kept but
    // mView stays as it was. The second length test does the same for an up vector parallel to the
    // line of sight.
    if (length == 0.0f) return;
    for (float& c : z) c /= length;
    float x[3] = {up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]};
    length = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (length == 0.0f) return;
    for (float& c : x) c /= length;
    float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const float* axes[3] = {x, y, z};
    mView = Vexl::Transform();
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) mView[row * 4 + column] = axes[column][row];
        mView[12 + column] = -(axes[column][0] * eye[0] + axes[column][1] * eye[1] + axes[column][2] * eye[2]);
    }
}
