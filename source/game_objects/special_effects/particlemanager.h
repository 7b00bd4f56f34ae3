// A particle manager: the effects and emitters of one particle file over its shape bank. The
// level has one; each track compartment has another, read from its archive.
//
// "particle.mpb", little-endian, 32-bit fields:
//   header (12 bytes): version (7), E effect records, N emitter records
//   E effect records of 124 bytes, then N emitter records of 104 + 4 (n + m) bytes: the fixed
//   part, n effect record indices, m child emitter indices (positions in the file).
#pragma once

#include <cstdint>

class ParticleEffect;
class ParticleEmitter;

enum {
    kParticleFileVersion = 7,
    kParticleHeaderSize = 12,
    kParticleEffectRecordSize = 124,
    kParticleEmitterRecordSize = 104,
};

struct ParticleEffectRecord {
    uint32_t lifetimeMode;  // 1 fixed, 2 with variance, others keep the reset lifetime
    float lifetime;
    float lifetimeVariance;
    uint32_t emissionMode;
    float onTime[2], offTime[2];
    float width[2], height[2];  // full sizes
    float startScale[2], endScale[2];
    float startRotation[2];  // degrees
    float spin[2];  // degrees per second
    float inheritVelocity;
    uint8_t colour[3][4];  // alpha, red, green, blue
    float acceleration[3];
    float airFriction;  // per second
    char texture[9];  // shape name, always terminated
};

struct ParticleEmitterRecord {
    char name[32];  // the 32nd byte is forced to NUL
    float position[3];
    uint32_t direction;  // 0 cone, 1 sphere, else box
    float spawnRate;
    float offset[2];
    float coneAxis[3];
    float coneAngle;  // revolutions
    float speed;
    float speedVariance;
    char soundName[12];  // the 12th byte is forced to NUL
    uint32_t numEffects;
    uint32_t numChildren;
    const uint8_t* effectIndices;  // numEffects little-endian words
    const uint8_t* childIndices;  // numChildren words
};

// Decoders of the records at p; the caller has checked their size.
ParticleEffectRecord ParticleFile_ReadEffect(const uint8_t* p);
ParticleEmitterRecord ParticleFile_ReadEmitter(const uint8_t* p);

class ParticleManager {
public:
    enum { kMaxEffects = 100, kMaxEmitters = 100 };

    // The shape bank stays the caller's unless FreeShapeBank releases it.
    ParticleManager(void* shapeBank, uint32_t memoryClass);
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // A file that cannot be read leaves the manager as it is.
    void LoadFile(const char* fileName);
    // The effects and emitters of a file image of size bytes; the image stays the caller's.
    // A wrong version loads nothing; bad records and references are skipped.
    void Parse(const void* image, uint32_t size);
    // Null once 100 exist.
    ParticleEffect* NewEffect();
    ParticleEmitter* NewEmitter();
    void ActivateAll();
    // Every simulation step; the odd-step flag lets the emitters run.
    void Update(bool odd);
    void Reset();
    // The shape of that name, null without a bank.
    void* FindShape(const char* name) const;
    void FreeShapeBank();
    ParticleEmitter* FindEmitter(const char* name) const;
    ParticleEmitter* CopyEmitter(const ParticleEmitter& from);

    int32_t GetNumEffects() const { return m_numEffects; }
    int32_t GetNumEmitters() const { return m_numEmitters; }
    ParticleEffect* GetEffect(int i) const { return m_effects[i]; }
    ParticleEmitter* GetEmitter(int i) const { return m_emitters[i]; }
    void* GetShapeBank() const { return m_shapeBank; }
    uint32_t GetMemoryClass() const { return m_memoryClass; }
    bool IsActive() const;

private:
    void ParseEmitters(const uint8_t* image, uint32_t size, uint32_t numEffects, uint32_t numEmitters);

    ParticleEffect* m_effects[kMaxEffects];
    int32_t m_numEffects = 0;
    ParticleEmitter* m_emitters[kMaxEmitters];
    int32_t m_numEmitters = 0;
    void* m_shapeBank;
    uint32_t m_memoryClass;
};
