// The input system: the players' controllers and their maps.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class InputSystem : public GameSystem {
public:
    // Lists the attached controllers and gives player 0 the default bindings.
    void SystemInit() override;
    // The controller definitions, maps and list go.
    void SystemDeInit() override;
    // The car-control handler hears the input events only during a level.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}
};
