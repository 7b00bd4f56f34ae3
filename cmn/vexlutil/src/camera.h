// The library's look-at camera: an eye, a target and an up vector, the orthonormal frame they
// give, and the view matrix built from it for a view. Moves and turns change the eye (moves the
// target too) and rebuild the frame. Vectors are x, y, z, w; sums are homogeneous (the second
// vector is scaled by first.w / second.w), and the axes carry w = 1.
#pragma once

#include <cstdint>

#include "vexl/transform.h"

namespace Vexl {

// What a camera gives a view: its view matrix.
class CameraBase {
public:
    CameraBase() : mWord17(0) {}
    virtual ~CameraBase() {}
    const Transform& GetViewMatrix() const { return mViewMatrix; }
    uint32_t GetWord17() const { return mWord17; }

protected:
    Transform mViewMatrix;
    uint32_t mWord17;  // cleared here; the camera does not use it
};

class Camera : public CameraBase {
public:
    Camera(const float* eye, const float* target, const float* up);
    ~Camera() override {}

    // An eye on the target, or an up along the view, fails an assertion and keeps the camera
    // as it was.
    void LookAt(const float* eye, const float* target, const float* up);
    void SetMatrix(const float* m16);

    void MoveForward(float amount);
    void MoveUp(float amount);
    void MoveRight(float amount);
    // Round the target in the plane of the back and right axes; 180 keeps the eye.
    void Orbit(float degrees);
    // 'X' pitches and 'Y' turns the eye round the target; 'Z' rolls. Other letters do nothing.
    void Rotate(float degrees, char axis);
    // A positive amount moves the eye away from the target; nothing when it would come closer
    // than 1.
    void Zoom(float amount);
    // Towards the target, stopping 1 short of it; with moveTarget the target moves along.
    void Dolly(float amount, bool moveTarget);

    const float* GetEye() const { return mEye; }
    const float* GetTarget() const { return mTarget; }
    const float* GetUp() const { return mUp; }
    float GetDistance() const { return mDistance; }
    const float* GetRight() const { return mRight; }
    const float* GetUpAxis() const { return mUpAxis; }
    const float* GetBack() const { return mBack; }

private:
    float mEye[4];
    float mTarget[4];
    float mUp[4];
    float mDistance;
    float mRight[4];
    float mUpAxis[4];
    float mBack[4];
};

}  // namespace Vexl
