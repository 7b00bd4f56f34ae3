// The particle system: smoke, sparks and the other particle effects of the world. It owns, for a
// level, the one buffer of 1000 particles every manager spawns into, the renderer that bins and
// draws them, and the level's manager read from "particle.mpb". Particles live in the graphics
// frame, whose z is the negation of the simulation's.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class ParticleEffect;
class ParticleManager;
class ParticleRender;
class SSCameraDirector;
class camera;
class IniLoadFile;

enum { gMaxParticles = 1000 };

// The fixed step of particles and emitters.
constexpr float kParticleStep = 1.0f / 30.0f;

struct Particle {
    float position[3];
    float age;  // seconds; may start above 0
    float velocity[3];
    float inverseLifetime;
    float halfWidth;
    float halfHeight;
    float halfWidthChange;  // over the whole life
    float halfHeightChange;
    float rotation;  // revolutions
    float rotationSpeed;
    float viewDepth;  // written by each prepare pass
    ParticleEffect* effect;
    uint32_t colour;  // ARGB of the current frame

    float GetNormalizedAge() const { return age * inverseLifetime; }
    bool IsExpired() const { return GetNormalizedAge() >= 1.0f; }
    bool IsVisible() const;
    // A camera-facing quad rolled by the rotation.
    void Draw(const float* right, const float* up) const;
};

class ParticleBuffer {
public:
    ParticleBuffer();
    void Reset();
    // Null when all 1000 are live; otherwise the next particle, its effect set and the rest the
    // caller's to fill.
    Particle* Alloc(ParticleEffect* effect);
    void Remove(int i);
    // No live particle may point at an effect that is going away.
    void RemoveEffect(const ParticleEffect* effect);
    // One 1/30 s step.
    void Update();
    void Prepare(SSCameraDirector* director);
    // The colouring and binning of the view of one camera.
    void PrepareView(const camera& cam);

    int32_t GetNumUsed() const { return m_numUsed; }
    Particle* GetSlot(int i) const { return slots[i]; }
    const Particle* GetStorage() const { return particles; }

private:
    Particle particles[gMaxParticles];
    Particle* slots[gMaxParticles];
    int32_t m_numUsed = 0;
};

class ParticleLOD {
public:
    enum FactorType { kPeriod = 0, kLifetime = 1, kScale = 2, kFactorTypeMax = 3 };

    ParticleLOD() { SetDefaults(); }
    void SetDefaults();
    // The five "worldParticle." keys of the section; an absent key gives its default.
    void ReadFromIni(const IniLoadFile& ini, const char* section);
    float GetFactor(int factorType) const;
    void SetFactor(int factorType, float value);
    void SetFarFade(float fadeIn, float fadeOut);
    float GetFarFadeIn() const { return farFadeIn; }
    float GetFarFadeOut() const { return farFadeOut; }
    float GetFarFadeInSquared() const { return farFadeInSquared; }
    float GetFarFadeOutSquared() const { return farFadeOutSquared; }
    float GetFarFadeScale() const { return farFadeScale; }

private:
    float factors[kFactorTypeMax];
    float farFadeIn;
    float farFadeOut;
    float farFadeInSquared;
    float farFadeOutSquared;
    float farFadeScale;
};

class ParticleSystem : public GameSystem {
public:
    ParticleSystem();
    ~ParticleSystem() override;
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    // Every simulation step, odd: true on odd steps (30 a second).
    void Update(bool odd);
    // Per view: prepare, sort, the depth sorter draws, reset.
    void Prepare(SSCameraDirector* director);
    void Sort(SSCameraDirector* director);
    void ResetRender();

    ParticleBuffer* GetParticleBuffer() const { return m_particleBuf; }
    ParticleRender* GetParticleRender() const { return m_particleRender; }
    ParticleManager* GetLevelParticleManager() const { return m_levelParticleManager; }

private:
    ParticleBuffer* m_particleBuf = nullptr;
    ParticleRender* m_particleRender = nullptr;
    ParticleManager* m_levelParticleManager = nullptr;
};

extern ParticleSystem* gCurParticleSystem;
extern ParticleLOD* gCurParticleLOD;
// 1 / (1.5 - 1.0): particles closer than 1.5 fade out towards the eye.
extern const float gParticleNearFadeScale;
