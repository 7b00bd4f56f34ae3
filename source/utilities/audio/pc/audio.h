// Audio: the game's sound output on the PC.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class Audio : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    void FrontEndInit() override {}
    void FrontEndDeInit() override {}

private:
    uint32_t m_word = 0;
};

// The sound's master level for the window's focus: full while the main window is active, not
// minimised and not muted, else silent.
void Audio_UpdateFocusVolume();
