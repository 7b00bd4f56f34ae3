/*
 * Computes a look-at frame and view matrix from an eye, a target and an up vector. LookAt does the
 * work: the moves, turns and dollies build new positions in locals from the stored frame, then
 * hand them to LookAt, which normalises the axes and stores everything at once. Each step
 * therefore starts from the axes the previous one left, and mUp holds the squared-up axis instead
 * of the caller's vector.
 */
#include "cmn/vexlutil/src/camera.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/vecmath.h"
#include "vexl/vexlmath.h"

namespace Vexl {

namespace {

const char kFile[] = "cmn\\vexlutil\\src\\camera.cpp";
// The assertion reports these numbers as its line, and the tests look for them in the message
// text, so they must not follow edits to this file.
enum { kEyeOnTargetLine = 49, kUpAlongViewLine = 59 };

void Copy(const float* in, float* out) { std::memcpy(out, in, 4 * sizeof(float)); }

// a + v * s, homogeneously.
void AddScaled(const float* a, const float* v, float s, float* out) {
    // The callers pass one array as both a and out, so a must stay unwritten until the final sum.
    float scaled[4];
    v4scalearray(1, v, s, scaled);
    v4addarray(1, a, scaled, out);
}

float LengthXYZ(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void DivideXYZ(float* v, float d) {
    v[0] /= d;
    v[1] /= d;
    v[2] /= d;
}

}  // namespace

Camera::Camera(const float* eye, const float* target, const float* up)
    : mEye{}, mTarget{}, mUp{}, mDistance(0.0f), mRight{}, mUpAxis{}, mBack{} {
    // The members are zeroed first because LookAt returns early on a degenerate view; the distance
    // and axes are then zero.
    LookAt(eye, target, up);
}

void Camera::LookAt(const float* eye, const float* target, const float* up) {
    float back[4] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2], eye[3] - target[3]};
    // Written as !(d > 0), the test below also catches a NaN length, which d <= 0 would let
    // through.
    float d = LengthXYZ(back);
    // Ignored, either failure would leave a matrix of NaNs: the last good frame stays instead.
    if (!(d > 0)) {
        ASSERT_fail(kFile, kEyeOnTargetLine, "d > 0");
        return;
    }
    DivideXYZ(back, d);
    float right[4];
    v3cross(up, back, right);
    right[3] = up[3] * back[3];
    // The cross product has no length when up is zero or parallel to back, so no right axis can be
    // derived.
    float r = LengthXYZ(right);
    if (!(r > 0)) {
        ASSERT_fail(kFile, kUpAlongViewLine, "d>0");
        return;
    }
    DivideXYZ(right, r);
    float upAxis[4];
    // The given up need not be perpendicular to the view; this cross product replaces it with one
    // that is. Back (0,0,1) and right (1,0,0) give (0,1,0).
    v3cross(back, right, upAxis);
    DivideXYZ(upAxis, LengthXYZ(upAxis));
    // The difference of two points with w = 1 has w = 0, which the homogeneous sums could not
    // divide by.
    back[3] = right[3] = upAxis[3] = 1.0f;

    // No member is written before this point, so both failure returns leave the old state whole.
    Copy(eye, mEye);
    Copy(target, mTarget);
    mDistance = d;
    Copy(back, mBack);
    Copy(right, mRight);
    Copy(upAxis, mUpAxis);
    Copy(upAxis, mUp);

    Transform rotation;
    // The axes fill columns, so a transformed point gets its dot products with right, up and back;
    // the translation put in front makes those relative to the eye.
    for (int row = 0; row < 3; ++row) {
        rotation[row * 4 + 0] = right[row];
        rotation[row * 4 + 1] = upAxis[row];
        rotation[row * 4 + 2] = back[row];
    }
    rotation.PreMult(Transform(-eye[0], -eye[1], -eye[2]));
    SetMatrix(rotation.Data());
}

void Camera::SetMatrix(const float* m16) { std::memcpy(mViewMatrix.m, m16, sizeof(mViewMatrix.m)); }

void Camera::MoveForward(float amount) {
    float eye[4], target[4];
    // Back points from the target to the eye, hence the minus sign.
    AddScaled(mEye, mBack, -amount, eye);
    AddScaled(mTarget, mBack, -amount, target);
    float up[4];
    Copy(mUp, up);
    LookAt(eye, target, up);
}

void Camera::MoveUp(float amount) {
    float eye[4], target[4], up[4];
    AddScaled(mEye, mUpAxis, amount, eye);
    AddScaled(mTarget, mUpAxis, amount, target);
    Copy(mUp, up);
    LookAt(eye, target, up);
}

void Camera::MoveRight(float amount) {
    float eye[4], target[4], up[4];
    AddScaled(mEye, mRight, amount, eye);
    AddScaled(mTarget, mRight, amount, target);
    Copy(mUp, up);
    LookAt(eye, target, up);
}

void Camera::Orbit(float degrees) {
    float c = std::cos(DegToRad(degrees)), s = std::sin(DegToRad(degrees));
    float eye[4], target[4], up[4];
    // The cosine term is negated, so 0 degrees lands on the far side of the target and 90 lands on
    // the right axis.
    AddScaled(mTarget, mBack, -c * mDistance, eye);
    AddScaled(eye, mRight, s * mDistance, eye);
    Copy(mTarget, target);
    Copy(mUp, up);
    LookAt(eye, target, up);
}

void Camera::Rotate(float degrees, char axis) {
    float c = std::cos(DegToRad(degrees)), s = std::sin(DegToRad(degrees));
    float eye[4], target[4], up[4];
    Copy(mEye, eye);
    Copy(mTarget, target);
    Copy(mUp, up);
    switch (axis) {
        case 'X':
        case 'x':
            // Up turns with the eye. Left alone, it would lie along the view at 90 degrees and
            // LookAt would refuse the frame.
            v4scalearray(1, mUpAxis, c, up);
            AddScaled(up, mBack, -s, up);
            AddScaled(mTarget, mBack, c * mDistance, eye);
            AddScaled(eye, mUpAxis, s * mDistance, eye);
            break;
        case 'Y':
        case 'y':
            AddScaled(mTarget, mBack, c * mDistance, eye);
            AddScaled(eye, mRight, -s * mDistance, eye);
            break;
        case 'Z':
        case 'z':
            v4scalearray(1, mUpAxis, c, up);
            AddScaled(up, mRight, s, up);
            break;
        default: return;
    }
    LookAt(eye, target, up);
}

void Camera::Zoom(float amount) {
    if (!(amount <= mDistance - 1.0f)) return;
    float eye[4], target[4], up[4];
    AddScaled(mEye, mBack, amount, eye);
    Copy(mTarget, target);
    Copy(mUp, up);
    LookAt(eye, target, up);
}

void Camera::Dolly(float amount, bool moveTarget) {
    float distance = mDistance - amount;
    if (distance < 1.0f) distance = 1.0f;
    float eye[4], target[4], up[4];
    AddScaled(mTarget, mBack, distance, eye);
    Copy(mTarget, target);
    if (moveTarget) {
        float offset[4];
        // mEye is still the old eye here. From distance 10, an amount of 4 puts the eye at 6 and
        // shifts the target by -4, so their distance stays 10.
        v4subarray(1, eye, mEye, offset);
        v4addarray(1, target, offset, target);
    }
    Copy(mUp, up);
    LookAt(eye, target, up);
}

}  // namespace Vexl
