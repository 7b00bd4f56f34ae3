// Levels of detail of the scenery.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class LOD : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    // Re-reads the level-of-detail settings for the special-effects level of the game set-up.
    void LoadLevelSettings() { CallTrace_Note("LOD::LoadLevelSettings"); }
    // Whether the sun glow is drawn at this level of detail.
    bool GetSunDoRender() const { return m_sunDoRender; }
    void SetSunDoRender(bool on) { m_sunDoRender = on; }

private:
    bool m_sunDoRender = true;
};
