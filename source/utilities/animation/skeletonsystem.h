// The skeleton system: the skeletons of animated characters.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

// The bone matrices skinned models are drawn with; render methods find it by name.
enum { kVexlAnimationBufferFloats = 256 * 16 };
extern float VexlAnimationBuffer[kVexlAnimationBufferFloats];

class SkeletonSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};
