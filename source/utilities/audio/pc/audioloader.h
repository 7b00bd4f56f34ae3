// The audio loader: the sound banks of the game and of a race.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class AudioLoader : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    // The sound-effect layer loads the level's banks.
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}
};
