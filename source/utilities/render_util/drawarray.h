// The game's vertex-array drawing, and the settings of the simulation's debug drawing.
#pragma once

#include <cstdint>

struct SimDebugSettings {
    uint8_t visible;
    uint8_t drawWalls;
    uint8_t drawSurfaces;
    uint8_t drawLightmaps;
    float displayScale;
};

extern SimDebugSettings gSimDebugSettings;
