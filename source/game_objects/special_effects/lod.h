// Levels of detail of the scenery.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class LOD : public GameSystem {
public:
    // Which shadows the settings allow: the cars' splat shadows, and their stencil pass.
    struct ShadowSettings {
        bool allowSplat = true;
        bool allowStencil = true;
    };
    ShadowSettings shadows;

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    // Re-reads the level-of-detail settings for the special-effects level of the game set-up.
    void LoadLevelSettings() { CallTrace_Note("LOD::LoadLevelSettings"); }
};
