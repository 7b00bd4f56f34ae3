// Level of detail of the effects: the game set-up's special-effects level turned into switches
// and limits for the sun, the shadows, skid marks and car and world particles, read from one
// section of "Vexl\LOD.ini" per level ("off", "low", "med", "high", "max").
#pragma once

#include <cstdint>

#include "source/game_objects/special_effects/particlesystem.h"
#include "source/utilities/system_init/gamesystem.h"

class LOD : public GameSystem {
public:
    enum { kLevelOff, kLevelLow, kLevelMed, kLevelHigh, kLevelMax, kNumLevels };

    LOD();
    ~LOD() override;
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override { LoadLevelSettings(); }
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The section of the game set-up's level: at a level start, and when the options screen or
    // the race set-up change the detail.
    void LoadLevelSettings();
    // The same from a file named directly (tests, tools).
    void LoadLevelSettingsFrom(const char* fileName, int level);
    // The section name of a level; another level asserts and gives "high".
    static const char* SectionName(int level);

    bool GetSunDoRender() const { return m_sunDoRender != 0; }
    void SetSunDoRender(bool on) { m_sunDoRender = on ? 1 : 0; }
    bool GetShadowsAllowStencil() const { return m_shadowsAllowStencil != 0; }
    bool GetShadowsAllowSplat() const { return m_shadowsAllowSplat != 0; }
    bool GetSkidsDoGenerate() const { return m_skidsDoGenerate != 0; }
    float GetSkidsMinForce() const { return m_skidsMinForce; }
    bool GetSkidsDoRender() const { return m_skidsDoRender != 0; }
    bool GetCarParticleDoGenerateFull() const { return m_carParticleDoGenerateFull != 0; }
    bool GetCarParticleDoGenerateHalf() const { return m_carParticleDoGenerateHalf != 0; }
    float GetCarParticleBurnoutForce() const { return m_carParticleBurnoutForce; }
    bool GetCarParticleDoRender() const { return m_carParticleDoRender != 0; }
    // The car particles' detail: high emits every time, medium skips the gated ticks.
    bool IsParticleDetailHigh() const { return m_carParticleDoGenerateFull != 0; }
    bool IsParticleDetailMedium() const { return m_carParticleDoGenerateHalf != 0; }
    bool AreParticlesOn() const { return m_carParticleDoRender != 0; }
    void SetCarParticleDetail(bool full, bool half, bool render) {
        m_carParticleDoGenerateFull = full ? 1 : 0;
        m_carParticleDoGenerateHalf = half ? 1 : 0;
        m_carParticleDoRender = render ? 1 : 0;
    }
    ParticleLOD* GetWorldParticleLOD() { return &m_worldParticle; }

private:
    uint8_t m_sunDoRender = 1;
    uint8_t m_shadowsAllowStencil = 1;
    uint8_t m_shadowsAllowSplat = 1;
    uint8_t m_skidsDoGenerate = 1;
    float m_skidsMinForce = 0.1f;
    uint8_t m_skidsDoRender = 1;
    uint8_t m_carParticleDoGenerateFull = 1;
    uint8_t m_carParticleDoGenerateHalf = 1;
    float m_carParticleBurnoutForce = 0.5f;
    uint8_t m_carParticleDoRender = 1;
    ParticleLOD m_worldParticle;
};

// Set by the constructor.
extern LOD* gLOD;
