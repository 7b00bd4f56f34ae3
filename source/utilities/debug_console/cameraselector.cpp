#include "source/utilities/debug_console/cameraselector.h"

const MenuEnumEntry CameraSelector::Cameras[kNumCameras] = {
    {"LowCam", 0}, {"HighCam", 1}, {"BirdCam", 2}, {"BumperCam", 3}, {"JumpCam", 4}, {"MatrixCam", 5},
};

const MenuEnumEntry CameraSelector::Increments[kNumIncrements] = {
    {"0.0001", 0}, {"0.001", 1}, {"0.01", 2}, {"0.1", 3}, {"1.0", 4}, {"10.0", 5},
};

CameraSelector::CameraSelector() {
    insert(&m_camera, -1);
    insert(&m_step, -1);
}
