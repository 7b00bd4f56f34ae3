#include "source/game_objects/cameras/camerasystem.h"

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { kGameSetupViewCount = 13 };
SSCameraDirector gPlayerDirector;
}  // namespace

void CameraSystem::LevelInit() {
    if (!gCameraDirectors[0]) gCameraDirectors[0] = &gPlayerDirector;
    GameRules* rules = gameRules();
    if (rules && rules->GetData(kGameSetupViewCount) == 0) rules->SetData(kGameSetupViewCount, 1);
}

void CameraSystem::LevelDeInit() {
    if (gCameraDirectors[0] == &gPlayerDirector) gCameraDirectors[0] = nullptr;
}
