// The fonts manager: the game's text fonts.
#pragma once

#include "cmn/tarn/font.h"
#include "source/utilities/system_init/gamesystem.h"

class FontsManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    // Font 0 is the platform's default font, the one debug text uses; others are not kept yet.
    FONT* GetFont(int index) { return index == 0 ? FONT_createdefault() : nullptr; }
};
