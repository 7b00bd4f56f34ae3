// The camera utility: a camera placed by eye, target and up, with the view it builds.
#pragma once

#include <cstdint>

#include "vexl/transform.h"

class VexlUtil_Camera {
public:
    VexlUtil_Camera();
    virtual ~VexlUtil_Camera() {}

    // Eye, target and up as 4 floats each; the view looks from the eye at the target.
    void Set(const float* eye, const float* target, const float* up);
    const Vexl::Transform& GetView() const { return mView; }
    const float* GetEye() const { return mEye; }
    void SetWord17(uint32_t value) { mWord17 = value; }
    uint32_t GetWord17() const { return mWord17; }

private:
    float mEye[4];
    float mTarget[4];
    float mUp[4];
    uint32_t mWord17;
    Vexl::Transform mView;
};
