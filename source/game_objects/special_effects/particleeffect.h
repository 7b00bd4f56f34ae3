// Particle effects and emitters. An effect is one kind of particle: how often it is spawned, how
// long it lives, how it moves, grows, spins and changes colour. An emitter is a named point of
// the world that runs up to five effects and may carry a positional sound.
#pragma once

#include <cstdint>

namespace Vexl {
class TAR;
}
class IniLoadFile;
class ParticleManager;
struct ParticleEffectRecord;
struct ParticleEmitterRecord;

struct RandomRange {
    float min;
    float max;
    float span;

    // A fresh random number is taken even when the span is 0.
    float Draw() const;
    void SetFixed(float v);
    void SetRange(float a, float b);
};

class ParticleEffect {
public:
    enum EmissionMode { kContinuous = 0, kOneBurst = 1, kAlternating = 2 };
    enum DirectionMode { kBox = 0, kSphere = 1, kCone = 2 };

    ParticleEffect();
    // Takes its live particles out of the buffer and frees its texture.
    ~ParticleEffect();
    ParticleEffect(const ParticleEffect&) = delete;
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    void ResetToDefaults();
    void InitFromRecord(const ParticleEmitterRecord& emitter, const ParticleEffectRecord& effect,
                        ParticleManager* manager);
    // The "efx" form: false when a required key is missing.
    bool InitFromIni(const IniLoadFile& ini, const char* section, ParticleManager* manager);
    // The derived fields; every loader calls it once after filling the effect.
    void Finish();
    // One particle started at age startAge; nothing when the buffer is full or the age is
    // already past the drawn lifetime.
    void Spawn(const class ParticleEmitter& emitter, const float* inherited, float startAge);
    Vexl::TAR* GetTexture() const;

    // Uniform on the unit sphere.
    static void RandomUnitVector(float* out);
    // Uniform over the spherical cap of height capHeight around the unit axis.
    static void RandomConeDirection(const float* axis, float capHeight, float* out);

    int32_t emissionMode;
    RandomRange onTime;
    RandomRange offTime;
    RandomRange spawnPeriod;
    RandomRange halfWidth;
    RandomRange halfHeight;
    RandomRange startScale;
    RandomRange endScale;
    RandomRange lifetime;
    float inheritVelocity;
    int32_t directionMode;
    float boxMin[3];
    float boxMax[3];
    RandomRange speed;
    float coneHalfAngle;  // revolutions
    float coneAxis[3];
    RandomRange offset;
    RandomRange startRotation;  // revolutions
    RandomRange spin;  // revolutions per second
    Vexl::TAR* m_texture;
    float acceleration[3];
    float frictionPerStep;
    float colour0[4];  // red, green, blue, alpha 0..255 at age 0, 0.5 and 1
    float colour1[4];
    float colour2[4];
    float colourSlope0[4];
    float colourSlope1[4];
    float colourBase1[4];
    float boxSize[3];
    float coneCapHeight;
    float gravityPerStep[3];

private:
    void MakeTexture(const char* name, ParticleManager* manager);
};

class ParticleEmitter;

struct ParticleEmitterSlot {
    float time;
    float period;
    float phase;
    float phaseLength;
    uint8_t on;
    ParticleEffect* effect;

    void Init(ParticleEffect* p);
    void Reset();
    void Update(const ParticleEmitter& emitter, float dt);
};

class ParticleEmitter {
public:
    enum { kMaxSlots = 5, kNameSize = 32, kSoundNameSize = 12 };

    ParticleEmitter();
    void InitFromRecord(const ParticleEmitterRecord& record);
    // Effects from an ini file of the track's data folder.
    void LoadFromIni(const char* fileName, ParticleManager* manager);
    // False when all five slots are taken.
    bool AddEffect(ParticleEffect* effect);
    ParticleEffect* GetSlotEffect(int slot) const;
    int32_t GetSlotCount() const { return slotCount; }
    const ParticleEmitterSlot& GetSlot(int slot) const { return slots[slot]; }
    // One 1/30 s step scaled by the time scale; nothing while inactive.
    void Update();
    // Every slot restarts; the emitter stops.
    void Reset();
    void SetActive(bool on) { active = on; }
    bool IsActive() const { return active != 0; }

    // Attachments: positions, velocities and orientations the caller owns, or fixed ones.
    void AttachPosition(const float* p) { position = p; }
    void AttachVelocity(const float* v) { velocity = v; }
    void AttachOrientation(const float* m) { orientation = m; }
    void SetPosition(const float* p);
    void SetVelocity(const float* v);
    void SetOrientation(const float* m9);
    void SetName(const char* text);
    void SetTimeScale(float scale) { timeScale = scale; }

    const char* GetName() const { return name; }
    const float* GetPosition() const { return position; }
    const float* GetVelocity() const { return velocity; }
    const float* GetOrientation() const { return orientation; }
    int32_t GetSoundIndex() const { return soundIndex; }
    uint32_t GetSoundEmitterId() const { return soundEmitterId; }

private:
    char name[kNameSize];
    const float* position;
    const float* velocity;
    const float* orientation;
    float ownPosition[3];
    float ownVelocity[3];
    float ownOrientation[9];
    int32_t slotCount;
    ParticleEmitterSlot slots[kMaxSlots];
    float timeScale;
    uint8_t active;
    char soundName[kSoundNameSize];
    int32_t soundIndex;
    uint32_t soundEmitterId;
};

// The program-wide zero vector and identity matrix new emitters point at.
extern const float kParticleZero[3];
extern const float kParticleIdentity[9];
