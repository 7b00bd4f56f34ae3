// The camera system: the cameras of the race and of the front end.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class CameraSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    // The race's first player view gets its director (one local view unless the game setup
    // asks for more).
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}
};
