#include "source/game_objects/cameras/sscameradirector.h"

#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/viewport.h"

SSCameraDirector* gCameraDirectors[2] = {nullptr, nullptr};

namespace {
float gDefaultFieldOfView = 50.0f;
}  // namespace

void SetDefaultFieldOfView(float degrees) { gDefaultFieldOfView = degrees; }
float GetDefaultFieldOfView() { return gDefaultFieldOfView; }

int SSCameraDirector::GetActiveCameraID() const { return m_stackCounter > 0 ? m_stack[m_stackCounter - 1] : -1; }

camera* SSCameraDirector::GetActiveCamera() {
    if (m_stackCounter == 0) return nullptr;
    CameraController* controller = FindController(GetActiveCameraID());
    return controller ? &controller->GetCamera() : nullptr;
}

int SSCameraDirector::GetSplitScreenSet() const {
    GameRules* rules = gameRules();
    if (!rules || rules->GetData(kNumPlayers) == 1) return 0;
    return rules->GetData(kOptionsSplitScreenType) != 0 ? 2 : 1;
}

void SSCameraDirector::ApplyToViewPort(Vexl::ViewPort* view, float aspectScale, float nearOffset) {
    CallTrace_Note("SSCameraDirector::ApplyToViewPort", int(nearOffset * 10.0f + 0.5f));
    if (!view) return;
    camera* cam = GetActiveCamera();
    float fov = cam ? cam->GetFOV() : GetDefaultFieldOfView();
    float aspect = m_rect[3] > 0.0f ? m_rect[2] / m_rect[3] * aspectScale : aspectScale;
    view->SetPerspective(fov, aspect, 1.0f + nearOffset, 2000.0f);
}
