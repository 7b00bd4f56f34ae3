// The lighting of the scene: sky and ground ambient colours, the sun's position, the direction the
// cars are lit from, the colour of projected shadows and three directional lights. A level reads
// them from its lighting.ini; start-up and every front-end run fall back to the defaults, which the
// front end then overrides for its own scenes.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

struct WorldLight {
    float colour[3];
    float direction[3];
    float intensity;
};

class WorldLightManager : public GameSystem {
public:
    enum { kLightNum = 3 };

    WorldLightManager() { SetDefaults(); }
    void SystemInit() override { SetDefaults(); }
    void SystemDeInit() override {}
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}
    void FrontEndInit() override { SetDefaults(); }
    void FrontEndDeInit() override { SetDefaults(); }

    void SetDefaults();
    // The current level's lighting.ini, with its sun locator and the track's mirroring.
    void LoadLighting();
    // The same from a given file; sunLocator is the level's first sun locator record, or null.
    void LoadLighting(const char* path, const float* sunLocator, bool mirrored);
    bool IsLoaded() const { return m_loaded; }

    void SetLight(int index, const float* colour, float intensity, const float* direction);
    const WorldLight& GetLight(int index) const;
    void SetLightColour(int index, const float* colour);

    void GetAmbientSky(float* out) const;
    void GetAmbientGround(float* out) const;
    void GetSunPosition(float* out) const;
    void GetCarLightPosition(float* out) const;
    void GetShadowColour(float* out) const;
    void SetAmbientSky(const float* colour);
    void SetAmbientGround(const float* colour);
    void SetSunPosition(const float* position);

    // 0..255 integers as floats 0..1.
    static void ColourToFloat3(int red, int green, int blue, float* out);
    static void ColourToFloat4(int red, int green, int blue, int alpha, float* out);

private:
    static bool ValidLight(int index);

    bool m_loaded;
    float m_ambientSky[3];
    float m_ambientGround[3];
    float m_sunPosition[3];
    float m_shadowColour[4];
    float m_carLightPosition[3];
    WorldLight m_lights[kLightNum];
};
