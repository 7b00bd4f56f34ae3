/*
 * Runs the world's particles over a level's life: a fixed pool that hands out, ages and drops
 * them, the detail factors that tune them, and the system object that owns both the pool and its
 * renderer. The system creates the pool before the level's manager and frees it after, because
 * effects hold particles in it. On each step the manager updates first and the pool follows on odd
 * steps; each view then goes through prepare, sort and render reset. Code elsewhere reaches the
 * system and its detail settings through two global pointers, set in SystemInit and cleared in
 * SystemDeInit.
 */
#include "source/game_objects/special_effects/particlesystem.h"

#include <cstdio>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/game_objects/special_effects/particlerenderer.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"

ParticleSystem* gCurParticleSystem = nullptr;
ParticleLOD* gCurParticleLOD = nullptr;
// Works out to 2, so a distance of 1.25 gives (1.25 - 1.0) * 2 = 0.5.
const float gParticleNearFadeScale = 1.0f / (1.5f - 1.0f);

namespace {
// Without a level-of-detail system the particles keep the defaults.
ParticleLOD gDefaultParticleLOD;
}  // namespace

// ---- ParticleLOD -------------------------------------------------------------------------------

void ParticleLOD::SetDefaults() {
    for (float& f : factors) f = 1.0f;
    SetFarFade(300.0f, 325.0f);
}

void ParticleLOD::SetFarFade(float fadeIn, float fadeOut) {
    farFadeIn = fadeIn;
    farFadeOut = fadeOut;
    farFadeInSquared = fadeIn * fadeIn;
    farFadeOutSquared = fadeOut * fadeOut;
    const float difference = fadeIn - fadeOut;
    // Negative when fadeOut lies beyond fadeIn: 300 and 325 give -0.04, so (distance - fadeOut) *
    // scale is 1 at 300 and 0 at 325. Equal distances store 0 instead of dividing by zero.
    farFadeScale = difference != 0.0f ? 1.0f / difference : difference;
}

void ParticleLOD::ReadFromIni(const IniLoadFile& ini, const char* section) {
    // These starting values repeat those of SetDefaults; change both together, or a section
    // without keys will differ from a default object.
    float period = 1.0f, life = 1.0f, scale = 1.0f, fadeIn = 300.0f, fadeOut = 325.0f;
    ini.GetFloat(section, "worldParticle.periodFactor", &period);
    ini.GetFloat(section, "worldParticle.lifetimeFactor", &life);
    ini.GetFloat(section, "worldParticle.scaleFactor", &scale);
    ini.GetFloat(section, "worldParticle.farFadeIn", &fadeIn);
    ini.GetFloat(section, "worldParticle.farFadeOut", &fadeOut);
    factors[kPeriod] = period;
    factors[kLifetime] = life;
    factors[kScale] = scale;
    SetFarFade(fadeIn, fadeOut);
}

float ParticleLOD::GetFactor(int factorType) const {
    SSASSERT(factorType >= 0, "factorType >= 0");
    SSASSERT(factorType < kFactorTypeMax, "factorType < kFactorTypeMax");
    // The range is tested again so that a bad index yields the neutral factor 1 even if execution
    // goes on past the assertions.
    return factorType >= 0 && factorType < kFactorTypeMax ? factors[factorType] : 1.0f;
}

void ParticleLOD::SetFactor(int factorType, float value) {
    SSASSERT(factorType >= 0, "factorType >= 0");
    SSASSERT(factorType < kFactorTypeMax, "factorType < kFactorTypeMax");
    if (factorType >= 0 && factorType < kFactorTypeMax) factors[factorType] = value;
}

// ---- ParticleBuffer ----------------------------------------------------------------------------

ParticleBuffer::ParticleBuffer() {
    std::memset(particles, 0, sizeof particles);
    Reset();
}

// Restores the slots to storage order and leaves the particles' contents as they were. The slots
// always hold each particle once, the live ones in the first m_numUsed entries.
void ParticleBuffer::Reset() {
    m_numUsed = 0;
    for (int i = 0; i < gMaxParticles; ++i) slots[i] = &particles[i];
}

Particle* ParticleBuffer::Alloc(ParticleEffect* effect) {
    if (m_numUsed >= gMaxParticles) return nullptr;
    // A reused particle still carries the age, velocity and colour of its former life, so the
    // caller has to set every field but the effect.
    Particle* p = slots[m_numUsed++];
    p->effect = effect;
    return p;
}

void ParticleBuffer::Remove(int i) {
    SSASSERT(i >= 0, "i >= 0");
    SSASSERT(i < m_numUsed, "i < m_numUsed");
    if (i < 0 || i >= m_numUsed) return;
    --m_numUsed;
    // The two pointers are swapped, not overwritten, so the freed particle stays available to
    // Alloc. With 5 live, Remove(1) puts the particle of slot 4 into slot 1 and the removed one
    // into slot 4. Live order is not kept, and a loop that removes must look at the same index
    // again.
    if (i != m_numUsed) {
        Particle* last = slots[m_numUsed];
        slots[m_numUsed] = slots[i];
        slots[i] = last;
    }
}

void ParticleBuffer::RemoveEffect(const ParticleEffect* effect) {
    int i = 0;
    while (i < m_numUsed) {
        if (slots[i]->effect == effect) Remove(i);
        else ++i;
    }
}

void ParticleBuffer::Update() {
    const float dt = kParticleStep;
    int i = 0;
    while (i < m_numUsed) {
        Particle* p = slots[i];
        // Age moves on before the expiry test, so an expiring particle is not moved again. With an
        // inverseLifetime of 0.5, a particle starting at age 0 goes after about 60 steps, or 2
        // seconds.
        p->age += dt;
        // The particle swapped into slot i is handled in this same pass.
        if (p->age * p->inverseLifetime >= 1.0f) {
            Remove(i);
            continue;
        }
        const ParticleEffect* e = p->effect;
        for (int k = 0; k < 3; ++k) {
            // Position uses the velocity from before this step's friction and gravity. Friction is
            // a multiplier, where 1 means no loss, and it comes before gravity, so the gravity
            // just added is not damped until the next step.
            p->position[k] += p->velocity[k] * dt;
            p->velocity[k] *= e->frictionPerStep;
            p->velocity[k] += e->gravityPerStep[k];
        }
        p->rotation += p->rotationSpeed * dt;
        ++i;
    }
}

void ParticleBuffer::Prepare(SSCameraDirector* director) {
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (cam) PrepareView(*cam);
}

// ---- ParticleSystem ----------------------------------------------------------------------------

ParticleSystem::ParticleSystem() {
    gCurParticleSystem = nullptr;
    gCurParticleLOD = nullptr;
}

ParticleSystem::~ParticleSystem() {
    // LevelDeInit and SystemDeInit must both have run by now; the destructor checks this but frees
    // nothing itself.
    SSASSERT(!m_particleBuf, "!m_particleBuf");
    SSASSERT(!m_particleRender, "!m_particleRender");
    SSASSERT(!m_levelParticleManager, "!m_levelParticleManager");
    SSASSERT(!gCurParticleSystem, "!gCurParticleSystem");
    SSASSERT(!gCurParticleLOD, "!gCurParticleLOD");
}

void ParticleSystem::SystemInit() {
    SSASSERT(!gCurParticleSystem, "!gCurParticleSystem");
    SSASSERT(!gCurParticleLOD, "!gCurParticleLOD");
    gCurParticleSystem = this;
    // The choice is made once, here: a gLOD created later is not picked up until the next
    // SystemInit.
    gCurParticleLOD = gLOD ? gLOD->GetWorldParticleLOD() : &gDefaultParticleLOD;
}

void ParticleSystem::SystemDeInit() {
    // The cars' effects keep their tables beyond the system: nothing of a level may outlive it.
    CarParticle::LevelDeInit();
    gCurParticleSystem = nullptr;
    gCurParticleLOD = nullptr;
}

void ParticleSystem::LevelInit() {
    SSASSERT(!m_particleBuf, "!m_particleBuf");
    SSASSERT(!m_levelParticleManager, "!m_levelParticleManager");
    SSASSERT(!m_particleRender, "!m_particleRender");
    m_particleBuf = new ("particleBuf", CLASS_RENDER) ParticleBuffer;
    m_particleRender = new ("particleRender", CLASS_RENDER) ParticleRender;
    char path[260];
    std::snprintf(path, sizeof path, "%s", BWorld_GetLevelDataPath("particle.fsh"));
    void* shapes = nullptr;
    uint32_t count = 0;
    if (!VexlInit_LoadConvertedShapes(path, &shapes, &count, uint32_t(CLASS_LEVEL))) shapes = nullptr;
    // The manager is built even when the shapes failed to load, and then gets a null bank.
    m_levelParticleManager = new ("levelParticleManager", CLASS_LEVEL) ParticleManager(shapes, uint32_t(CLASS_LEVEL));
    if (m_levelParticleManager) {
        std::snprintf(path, sizeof path, "%s", BWorld_GetLevelDataPath("particle.mpb"));
        m_levelParticleManager->LoadFile(path);
        m_levelParticleManager->ActivateAll();
    } else if (shapes) {
        // With no manager to hand the bank back in LevelDeInit, it has to be freed here.
        FILESYS_freemem(shapes);
    }
    CarParticle::LevelInit();
}

void ParticleSystem::LevelReset() {
    if (m_levelParticleManager) m_levelParticleManager->Reset();
    if (m_particleBuf) m_particleBuf->Reset();
    CarParticle::LevelReset();
}

void ParticleSystem::LevelDeInit() {
    printf_Link("particle system: start level deinit\n");
    // The effects take their particles out of the buffer, so the manager goes first; their
    // textures may keep records inside the shape bank, so the bank goes after them.
    if (m_levelParticleManager) {
        // The bank is reached through the manager, so its pointer is fetched before the delete.
        void* shapes = m_levelParticleManager->GetShapeBank();
        delete m_levelParticleManager;
        if (shapes) FILESYS_freemem(shapes);
    }
    delete m_particleRender;
    delete m_particleBuf;
    m_levelParticleManager = nullptr;
    m_particleRender = nullptr;
    m_particleBuf = nullptr;
    CarParticle::LevelDeInit();
}

// The pool's step is 1/30 s, hence the odd steps alone. As the manager goes first, a particle it
// spawns on an odd step is already aged and moved in that step.
void ParticleSystem::Update(bool odd) {
    CallTrace_Note("ParticleSystem::Update", odd);
    if (m_levelParticleManager) m_levelParticleManager->Update(odd);
    if (odd && m_particleBuf) m_particleBuf->Update();
}

void ParticleSystem::Prepare(SSCameraDirector* director) {
    CallTrace_Note("ParticleSystem::Prepare", director ? director->m_view : -1);
    if (m_particleBuf) m_particleBuf->Prepare(director);
}

void ParticleSystem::Sort(SSCameraDirector* director) {
    CallTrace_Note("ParticleSystem::Sort", director ? director->m_view : -1);
    if (m_particleRender) m_particleRender->Sort(director);
}

void ParticleSystem::ResetRender() {
    CallTrace_Note("ParticleSystem::ResetRender");
    if (m_particleRender) m_particleRender->Reset();
}
