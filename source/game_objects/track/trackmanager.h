// The track manager: the table of tracks and the current one.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class TrackManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
