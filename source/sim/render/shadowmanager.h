// The shadows of the cars and objects.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

namespace Vexl {
class Model;
}

// One car shadow as it was asked for.
struct VehicleShadowDraw {
    int32_t pass = 0;
    const Vexl::Model* model = nullptr;
    const uint32_t* stateBlock = nullptr;
    float position[3] = {};
    float normal[3] = {};
    float strength = 0.0f;
    float sizeX = 0.0f;
    float sizeZ = 0.0f;
};

class ShadowManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // A car's splat shadow: its shadow model laid on the ground at the position, turned to the
    // normal, darkened by the strength (0..1). Pass 0 is the stencil pass.
    void DrawVehicleShadow(int pass, Vexl::Model* shadowModel, uint32_t* stateBlock, const float* position,
                           const float* normal, float strength, float sizeX, float sizeZ);
    // What the last call asked for, and how many calls there were.
    const VehicleShadowDraw& GetLastVehicleShadow() const { return m_lastVehicleShadow; }
    int GetVehicleShadowCount() const { return m_vehicleShadowCount; }

private:
    VehicleShadowDraw m_lastVehicleShadow;
    int32_t m_vehicleShadowCount = 0;
};
