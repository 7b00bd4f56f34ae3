// The skeleton system: the skeletons of animated characters.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class SkeletonSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
