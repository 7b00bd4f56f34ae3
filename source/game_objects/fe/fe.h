// The front end: the menus, the loading screen and the race screens.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class GUI;

class FE : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The interface running modally (a menu screen, the loading screen...), null between runs.
    GUI* GetRootGUI() const { return mInterface; }

    GUI* mInterface = nullptr;
};

// The same class under the name its callers use.
typedef FE FrontEnd;
