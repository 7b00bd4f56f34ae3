// The camera tuning page, opened from the "CameraDebug" page: which camera, and the step.
#pragma once

#include <cstdint>

#include "source/utilities/debug_console/valueitems.h"

class CameraSelector : public Menu {
public:
    enum { kCameraRow = 0, kIncrementRow = 1 };
    enum { kNumCameras = 6, kNumIncrements = 6, kDefaultIncrement = 3 };
    static const MenuEnumEntry Cameras[kNumCameras];
    static const MenuEnumEntry Increments[kNumIncrements];

    CameraSelector();
    ~CameraSelector() override {}

private:
    int32_t m_selection = 0;
    int32_t m_increment = kDefaultIncrement;
    cEnumMenuItem m_camera{kCameraRow, &m_selection, "Camera:", kNumCameras, Cameras};
    cEnumMenuItem m_step{kIncrementRow, &m_increment, "Increment:", kNumIncrements, Increments};
};
