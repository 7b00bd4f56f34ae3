#include "source/game_objects/cameras/sscameradirector.h"

SSCameraDirector* gCameraDirectors[2] = {nullptr, nullptr};

namespace {
float gDefaultFieldOfView = 50.0f;
}  // namespace

void SetDefaultFieldOfView(float degrees) { gDefaultFieldOfView = degrees; }
float GetDefaultFieldOfView() { return gDefaultFieldOfView; }
