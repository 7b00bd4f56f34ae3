/*
 * Builds emitters and effects from a binary particle image, owns them in two fixed tables and
 * steps them. LoadFile reads the image, Parse checks its header, and ParseEmitters makes the
 * objects and then links child emitters by sharing their effects. Emitter slots hold bare pointers
 * into the effect table, so one effect can serve several emitters and is freed by the manager
 * alone. After loading, ActivateAll starts the emitters, Update advances them on odd calls, and
 * Reset stops them until they are activated again.
 */
#include "source/game_objects/special_effects/particlemanager.h"

#include <cstring>

#include "cmn/tarn/bytes.h"
#include "pc/tarn/filesys.h"
#include "cmn/tarn/shape.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

float F32(const uint8_t* p) {
    const uint32_t bits = BYTES_get32(p);
    float v;
    // Copying the bits reinterprets them as a float without breaking the aliasing rules.
    std::memcpy(&v, &bits, 4);
    return v;
}

void Pair(const uint8_t* p, float* out) {
    out[0] = F32(p);
    out[1] = F32(p + 4);
}

// Where the records of an image lie, every one checked against the image's end.
struct ParticleImage {
    const uint8_t* bytes;
    uint64_t size;
    uint32_t numEffects;

    // Null for an index the header does not cover or a record that runs past the image. The offset
    // is computed in 64 bits, so a large index cannot wrap round to a small one.
    const uint8_t* Effect(uint32_t k) const {
        if (k >= numEffects) return nullptr;
        const uint64_t at = kParticleHeaderSize + uint64_t(kParticleEffectRecordSize) * k;
        return at + kParticleEffectRecordSize <= size ? bytes + at : nullptr;
    }
    // The end of the emitter record at offset at, 0 when it runs past the image.
    uint64_t EmitterEnd(uint64_t at) const {
        if (at + kParticleEmitterRecordSize > size) return 0;
        const uint64_t n = BYTES_get32(bytes + at + 96), m = BYTES_get32(bytes + at + 100);
        // Two index lists of 4 bytes an entry follow the fixed part: 2 effects and 1 child add 12
        // bytes. Both counts are held in 64 bits so that their sum cannot overflow.
        const uint64_t end = at + kParticleEmitterRecordSize + 4 * (n + m);
        return end <= size ? end : 0;
    }
};

}  // namespace

// Does no bounds check; the caller passes a pointer that ParticleImage::Effect has approved.
ParticleEffectRecord ParticleFile_ReadEffect(const uint8_t* p) {
    ParticleEffectRecord r;
    r.lifetimeMode = BYTES_get32(p);
    r.lifetime = F32(p + 4);
    r.lifetimeVariance = F32(p + 8);
    r.emissionMode = BYTES_get32(p + 16);
    Pair(p + 20, r.onTime);
    Pair(p + 28, r.offTime);
    Pair(p + 36, r.width);
    Pair(p + 44, r.height);
    Pair(p + 52, r.startScale);
    Pair(p + 60, r.endScale);
    Pair(p + 68, r.startRotation);
    Pair(p + 76, r.spin);
    r.inheritVelocity = F32(p + 84);
    std::memcpy(r.colour, p + 88, sizeof r.colour);
    for (int i = 0; i < 3; ++i) r.acceleration[i] = F32(p + 100 + 4 * i);
    r.airFriction = F32(p + 112);
    std::memcpy(r.texture, p + 116, 8);
    // A name of eight characters fills the field without a terminator, so one is put behind it.
    r.texture[8] = 0;
    return r;
}

ParticleEmitterRecord ParticleFile_ReadEmitter(const uint8_t* p) {
    ParticleEmitterRecord r;
    std::memcpy(r.name, p, sizeof r.name);
    r.name[31] = 0;
    for (int i = 0; i < 3; ++i) r.position[i] = F32(p + 32 + 4 * i);
    r.direction = BYTES_get32(p + 44);
    r.spawnRate = F32(p + 48);
    Pair(p + 52, r.offset);
    for (int i = 0; i < 3; ++i) r.coneAxis[i] = F32(p + 60 + 4 * i);
    r.coneAngle = F32(p + 72);
    r.speed = F32(p + 76);
    r.speedVariance = F32(p + 80);
    std::memcpy(r.soundName, p + 84, sizeof r.soundName);
    r.soundName[11] = 0;
    r.numEffects = BYTES_get32(p + 96);
    r.numChildren = BYTES_get32(p + 100);
    // These point into the image instead of copying it, so the record must not be used once the
    // image is freed. The child list starts right after the effect list: with 2 effects, 8 bytes
    // further on.
    r.effectIndices = p + kParticleEmitterRecordSize;
    r.childIndices = r.effectIndices + 4 * size_t(r.numEffects);
    return r;
}

ParticleManager::ParticleManager(void* shapeBank, uint32_t memoryClass)
    : m_shapeBank(shapeBank), m_memoryClass(memoryClass) {
    std::memset(m_effects, 0, sizeof m_effects);
    std::memset(m_emitters, 0, sizeof m_emitters);
}

ParticleManager::~ParticleManager() {
    // Slots do not own their effects, which may be shared, so each effect is deleted once, through
    // the table.
    for (int i = 0; i < m_numEmitters; ++i) delete m_emitters[i];
    for (int i = 0; i < m_numEffects; ++i) delete m_effects[i];
}

// Returns null when the table is full or memory runs out, and counts the effect only once it
// exists. The manager keeps ownership; callers must not delete the result.
ParticleEffect* ParticleManager::NewEffect() {
    if (m_numEffects >= kMaxEffects) return nullptr;
    ParticleEffect* effect = new ("particleEffect", int(m_memoryClass)) ParticleEffect;
    if (effect) m_effects[m_numEffects++] = effect;
    return effect;
}

ParticleEmitter* ParticleManager::NewEmitter() {
    if (m_numEmitters >= kMaxEmitters) return nullptr;
    ParticleEmitter* emitter = new ("particleEmitter", int(m_memoryClass)) ParticleEmitter;
    if (emitter) m_emitters[m_numEmitters++] = emitter;
    return emitter;
}

void ParticleManager::LoadFile(const char* fileName) {
    int32_t size = 0;
    void* image = FCache_LoadFileSized(fileName, &size, m_memoryClass);
    if (!image) return;
    // A size that is not positive becomes 0, which Parse rejects as shorter than the header.
    Parse(image, size > 0 ? uint32_t(size) : 0);
    // Can be freed at once, since emitters and effects copy what they need from the records.
    FILESYS_freemem(image);
}

void ParticleManager::Parse(const void* image, uint32_t size) {
    CallTrace_Note("ParticleManager::Parse", image != nullptr);
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    // The order matters: the version word is read only after the pointer and the size have passed.
    if (!bytes || size < kParticleHeaderSize || BYTES_get32(bytes) != kParticleFileVersion) return;
    ParseEmitters(bytes, size, BYTES_get32(bytes + 4), BYTES_get32(bytes + 8));
}

// The file's indices and lengths are checked against E, N and the image: a bad reference is
// skipped, and the walk stops at the first record that runs past the image.
void ParticleManager::ParseEmitters(const uint8_t* bytes, uint32_t size, uint32_t numEffects, uint32_t numEmitters) {
    const ParticleImage file = {bytes, size, numEffects};
    const uint32_t count = numEmitters < uint32_t(kMaxEmitters) ? numEmitters : uint32_t(kMaxEmitters);
    uint64_t at[kMaxEmitters];
    // Maps the emitter's number in the file to its index in m_emitters. The two differ when
    // records are skipped or emitters exist already: if record 0 is empty, record 1 of the first
    // file lands at index 0.
    int32_t map[kMaxEmitters];
    uint32_t walked = 0;
    uint64_t next = kParticleHeaderSize + uint64_t(kParticleEffectRecordSize) * numEffects;
    // Records vary in length, so each start is known only from the end of the one before. Just the
    // first walked entries of at are filled.
    for (; walked < count; ++walked) {
        const uint64_t end = file.EmitterEnd(next);
        if (!end) break;
        at[walked] = next;
        next = end;
    }

    for (uint32_t i = 0; i < walked; ++i) {
        map[i] = -1;
        const ParticleEmitterRecord record = ParticleFile_ReadEmitter(bytes + at[i]);
        // No emitter is made for an empty record; its map entry stays -1, so references to it are
        // passed over.
        if (record.numEffects == 0 && record.numChildren == 0) continue;
        ParticleEmitter* emitter = NewEmitter();
        if (!emitter) continue;
        map[i] = m_numEmitters - 1;
        emitter->InitFromRecord(record);
        for (uint32_t k = 0; k < record.numEffects; ++k) {
            const uint8_t* effectRecord = file.Effect(BYTES_get32(record.effectIndices + 4 * k));
            if (!effectRecord) continue;
            ParticleEffect* effect = NewEffect();
            if (!effect) break;
            // Direction, spawn rate, offset, cone and speed come from the emitter record, so an
            // effect record used by two emitters becomes two separate effects.
            effect->InitFromRecord(record, ParticleFile_ReadEffect(effectRecord), this);
            effect->Finish();
            // Comes last, because taking a slot draws from the ranges just loaded. An effect that
            // finds all slots taken stays in the table and is freed with the manager.
            emitter->AddEffect(effect);
        }
    }

    for (uint32_t i = 0; i < walked; ++i) {
        if (map[i] < 0) continue;
        ParticleEmitter* emitter = m_emitters[map[i]];
        const ParticleEmitterRecord record = ParticleFile_ReadEmitter(bytes + at[i]);
        for (uint32_t k = 0; k < record.numChildren; ++k) {
            const uint32_t c = BYTES_get32(record.childIndices + 4 * k);
            if (c >= walked || map[c] < 0) continue;
            const ParticleEmitter* child = m_emitters[map[c]];
            // The parent gets the same effect objects, in slots with their own timers. The count
            // is read afresh each round, so an emitter that names itself grows as the loop runs,
            // but it ends when the slots are full.
            for (int s = 0; s < child->GetSlotCount(); ++s) emitter->AddEffect(child->GetSlotEffect(s));
        }
    }
}

void ParticleManager::ActivateAll() {
    for (int i = 0; i < m_numEmitters; ++i) m_emitters[i]->SetActive(true);
}

void ParticleManager::Update(bool odd) {
    CallTrace_Note("ParticleManager::Update", odd);
    // Half the calls do nothing when the flag alternates: 60 calls a second then give the emitters
    // their 1/30 s steps.
    if (!odd || ArgManager::IsSet(ARG_NOPARTICLES)) return;
    for (int i = 0; i < m_numEmitters; ++i) m_emitters[i]->Update();
}

void ParticleManager::Reset() {
    for (int i = 0; i < m_numEmitters; ++i) m_emitters[i]->Reset();
}

// Null both without a bank and for an unknown name; MakeTexture takes either as no texture.
void* ParticleManager::FindShape(const char* name) const {
    return m_shapeBank ? SHAPE_search(m_shapeBank, name) : nullptr;
}

void ParticleManager::FreeShapeBank() {
    if (m_shapeBank) FILESYS_freemem(m_shapeBank);
    // Makes a second call harmless and lets later FindShape calls return null instead of searching
    // freed memory.
    m_shapeBank = nullptr;
}

// The match is case-sensitive, and with duplicate names the emitter created first wins.
ParticleEmitter* ParticleManager::FindEmitter(const char* name) const {
    for (int i = 0; i < m_numEmitters; ++i)
        if (std::strcmp(m_emitters[i]->GetName(), name) == 0) return m_emitters[i];
    return nullptr;
}

ParticleEmitter* ParticleManager::CopyEmitter(const ParticleEmitter& from) {
    if (m_numEmitters >= kMaxEmitters) return nullptr;
    // The slots are copied with their current timers and point at the same effects, which the
    // table goes on owning.
    ParticleEmitter* emitter = new ("particleEmitter", int(m_memoryClass)) ParticleEmitter(from);
    if (emitter) m_emitters[m_numEmitters++] = emitter;
    return emitter;
}

bool ParticleManager::IsActive() const {
    for (int i = 0; i < m_numEmitters; ++i)
        if (!m_emitters[i]->IsActive()) return false;
    // With no emitters the loop finds nothing inactive, so this makes an empty manager count as
    // not active.
    return m_numEmitters > 0;
}
