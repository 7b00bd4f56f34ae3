// The camera system: the directors of the player views around levels and front-end runs.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class CameraSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    // A director with its race cameras for each player view.
    void LevelInit() override;
    void LevelDeInit() override;
    // Each human player's view picks its car and shows the low chase camera.
    void LevelReset() override;
    // Player 0's director with the front-end camera.
    void FrontEndInit() override;
    void FrontEndDeInit() override;
};
