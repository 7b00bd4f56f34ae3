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
    // The world particles of a view: made ready, sorted into the depth sorter; the renderer
    // starts afresh after the sorter drew them.
    void Prepare(int view) { CallTrace_Note("ParticleSystem::Prepare", view); }
    void Sort(int view) { CallTrace_Note("ParticleSystem::Sort", view); }
    void ResetRender() { CallTrace_Note("ParticleSystem::ResetRender"); }
};
