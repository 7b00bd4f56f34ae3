// The character system: animated characters beside the track.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

namespace Vexl {
class ViewPort;
}

class CharacterSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The level's actors, once per simulation step; no actors exist yet.
    void Update() { CallTrace_Note("CharacterSystem::Update"); }
    // True while an arrest sequence plays.
    bool IsSequencePlaying() const { return m_playing; }

    // The actors for one view.
    void Render(Vexl::ViewPort*, int argument) { CallTrace_Note("CharacterSystem::Render", argument); }

private:
    bool m_playing = false;
};
