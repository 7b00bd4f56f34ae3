#include "source/game_objects/cameras/sscameradirector.h"

#include "source/game_objects/car/car.h"
#include "vexl/viewport.h"

SSCameraDirector* gCameraDirectors[2] = {nullptr, nullptr};

namespace {
float gDefaultFieldOfView = 50.0f;
}  // namespace

void SetDefaultFieldOfView(float degrees) { gDefaultFieldOfView = degrees; }
float GetDefaultFieldOfView() { return gDefaultFieldOfView; }

void SSCameraDirector::ApplyToViewPort(Vexl::ViewPort* view, float aspectScale, float nearOffset) {
    CallTrace_Note("SSCameraDirector::ApplyToViewPort", int(nearOffset * 10.0f + 0.5f));
    if (!view) return;
    float fov = m_camera ? m_camera->m_fov : GetDefaultFieldOfView();
    float aspect = m_rect[3] > 0.0f ? m_rect[2] / m_rect[3] * aspectScale : aspectScale;
    view->SetPerspective(fov, aspect, 1.0f + nearOffset, 2000.0f);
}

void SSCameraDirector::GetListenerPosition(float out[3]) const {
    if (m_activeCameraId == 3 && m_car) {
        m_car->GetPosition(out);
        return;
    }
    for (int i = 0; i < 3; ++i) out[i] = m_camera ? m_camera->m_position[i] : m_focus[i];
}
