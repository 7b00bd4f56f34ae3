// The world lights of a track: three directional lights, the sky and ground ambient colours,
// the sun's position and the direction the cars are lit from.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

struct WorldLight {
    float colour[3];
    float direction[3];  // unit, towards which the light shines
    float intensity;
};

class WorldLightManager : public GameSystem {
public:
    enum { kNumLights = 3 };

    WorldLightManager();
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    const WorldLight& GetLight(int i) const { return m_lights[i >= 0 && i < kNumLights ? i : 0]; }
    void SetLight(int i, const WorldLight& light) {
        if (i >= 0 && i < kNumLights) m_lights[i] = light;
    }
    const float* GetAmbientSky() const { return m_ambientSky; }
    const float* GetAmbientGround() const { return m_ambientGround; }
    const float* GetSunPosition() const { return m_sunPosition; }
    const float* GetCarSunDirection() const { return m_carSunDirection; }
    // A 0..255 colour with alpha as four floats 0..1.
    static void ConvertColour(int red, int green, int blue, int alpha, float* out4);

private:
    WorldLight m_lights[kNumLights];
    float m_ambientSky[3];
    float m_ambientGround[3];
    float m_sunPosition[3];
    float m_carSunDirection[3];
};
