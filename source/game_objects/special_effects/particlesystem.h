// The particle system: smoke, sparks and the other particle effects.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class ParticleSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Every step.
    void Update(bool odd) { CallTrace_Note("ParticleSystem::Update", odd); }
};
