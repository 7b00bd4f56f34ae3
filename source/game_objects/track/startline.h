// The start line: start lights and the grid.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class StartLine : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Start lights and the grid; odd steps only.
    void Update() { CallTrace_Note("StartLine::Update"); }
    // Drawn after the track.
    void Draw() { CallTrace_Note("StartLine::Draw"); }
};
