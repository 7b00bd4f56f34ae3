/*
 * Creates and deletes the camera directors held in gCameraDirectors, one for each player view in a
 * level and a single one in slot 0 for the front end. Directors and their controllers are built at
 * init, and a level reset then chooses the cars and shows a camera. Both teardown paths go through
 * DeleteDirector, which leaves the slots null.
 */
#include "source/game_objects/cameras/camerasystem.h"

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

int PlayerViews() {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(kNumPlayers) : 1;
}

void DeleteDirector(int i) {
    SSCameraDirector* director = gCameraDirectors[i];
    // The slot is emptied before the teardown, so code that looks the director up meanwhile finds
    // null.
    gCameraDirectors[i] = nullptr;
    if (!director) return;
    director->DestroyControllers();
    delete director;
}

}  // namespace

void CameraSystem::LevelInit() {
    for (int i = 0; i < 2; ++i) {
        gCameraDirectors[i] = nullptr;
        if (i >= PlayerViews()) continue;
        SSCameraDirector* director = new ("SSCameraDirector", CLASS_LEVEL) SSCameraDirector(i);
        if (!director) continue;
        gCameraDirectors[i] = director;
        director->CreateControllers();
    }
}

void CameraSystem::LevelDeInit() {
    DEBUGPRINTF("camera system: start level deinit\n");
    // Every director goes, also one left over from a change of the player count.
    for (int i = 0; i < 2; ++i) DeleteDirector(i);
}

void CameraSystem::LevelReset() {
    GameRules* rules = gameRules();
    const int humans = rules ? rules->GetNumHumanPlayers() : 1;
    for (int i = 0; i < humans && i < 2; ++i) {
        SSCameraDirector* director = gCameraDirectors[i];
        if (!director) continue;
        // The order matters: Reset forgets the car, SelectViewCar stores a new one, and
        // AttachToCar with null then uses that stored car.
        director->Reset();
        director->SelectViewCar(i);
        director->AttachToCar(nullptr);
    }
    NetGame* net = netgame();
    if (net && net->IsActive()) net->SyncRaceClock();
}

void CameraSystem::FrontEndInit() {
    SSCameraDirector* director = new ("SSCameraDirector", CLASS_LEVEL) SSCameraDirector(0);
    gCameraDirectors[0] = director;
    if (!director) return;
    director->CreateFrontEndCamera();
    // The controller has to exist before its id is pushed.
    director->PushCamera(kCamFrontEnd);
    Render_SetFrontEndCamera(director);
}

void CameraSystem::FrontEndDeInit() { DeleteDirector(0); }
