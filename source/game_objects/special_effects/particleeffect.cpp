/*
 * Turns particle descriptions into running particles. A loader fills a ParticleEffect from a
 * binary record or an ini section, and Finish then derives the per-step and colour fields from
 * what was loaded. A ParticleEmitter keeps up to five slots that point at effects they do not own,
 * each slot with its own timers. On each update the emitter passes one time step to its slots, and
 * a slot calls Spawn once for every period that has run out. Spawn writes into the ParticleBuffer
 * of the current particle system, and the current ParticleLOD scales period, lifetime and size as
 * they are drawn.
 */
#include "source/game_objects/special_effects/particleeffect.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/shape.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/game_objects/special_effects/particlesystem.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/memory/memclass.h"
#include "cmn/tarn/memstd.h"
#include "vexl/tar.h"

// Emitters keep plain pointers to these two arrays, so they must live as long as any emitter does.
const float kParticleZero[3] = {0, 0, 0};
const float kParticleIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

namespace {

constexpr float kTwoPi = 6.2831855f;
// A spawn rate of 0 spawns effectively never.
constexpr float kNeverPeriod = 1000000.0f;

// Without a current LOD every factor is 1, so the drawn values pass through unchanged.
float Factor(int type) { return gCurParticleLOD ? gCurParticleLOD->GetFactor(type) : 1.0f; }

// A period that is not above 0 would spin the catch-up loop for ever.
float DrawPeriod(const RandomRange& range) {
    const float period = range.Draw() * Factor(ParticleLOD::kPeriod);
    // The test is written so that a NaN also fails it and becomes kNeverPeriod, just as zero and
    // negative periods do.
    return period > 0.0f ? period : kNeverPeriod;
}

// Null while no particle system exists; the destructor and Spawn both test for that.
ParticleBuffer* Buffer() { return gCurParticleSystem ? gCurParticleSystem->GetParticleBuffer() : nullptr; }

// Row vector times the row-major matrix: the rows are the axes.
void Rotate(const float* v, const float* m, float* out) {
    // out must not overlap v, because each component of the result reads all three of v. With v =
    // (1, 0, 0) the result is m[0], m[1], m[2], the first axis.
    for (int j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[3 + j] + v[2] * m[6 + j];
}

// At most size - 1 characters are taken and the rest stays zero, so the result is terminated
// whatever the length of from. A 12-byte field keeps 11 characters.
void CopyName(char* to, const char* from, size_t size) {
    std::memset(to, 0, size);
    std::memcpy(to, from, strnlen(from, size - 1));
}

// The bytes lie in memory as alpha, red, green, blue; the output order is red, green, blue, alpha,
// still on the 0..255 scale.
void ColourFromBytes(const uint8_t* argb, float* out) {
    out[0] = argb[1];
    out[1] = argb[2];
    out[2] = argb[3];
    out[3] = argb[0];
}

// Same output order as ColourFromBytes, but from one integer with alpha in the top byte:
// 0x80FF4000 gives 255, 64, 0 and 128.
void ColourFromPacked(uint32_t argb, float* out) {
    out[0] = float((argb >> 16) & 0xFF);
    out[1] = float((argb >> 8) & 0xFF);
    out[2] = float(argb & 0xFF);
    out[3] = float(argb >> 24);
}

}  // namespace

// ---- RandomRange -------------------------------------------------------------------------------

float RandomRange::Draw() const { return min + Math_RandUnit() * span; }

void RandomRange::SetFixed(float v) {
    min = v;
    max = v;
    span = 0.0f;
}

// Draw starts at a and adds a share of the span, so the ends may come in either order: a = 5, b =
// 3 gives a span of -2 and draws from 5 downwards.
void RandomRange::SetRange(float a, float b) {
    min = a;
    max = b;
    span = b - a;
}

// ---- ParticleEffect ----------------------------------------------------------------------------

ParticleEffect::ParticleEffect() : m_texture(nullptr) { ResetToDefaults(); }

ParticleEffect::~ParticleEffect() {
    // The particles go before the texture, since they were allocated for this effect and must not
    // outlast it.
    if (ParticleBuffer* buffer = Buffer()) buffer->RemoveEffect(this);
    delete m_texture;
    m_texture = nullptr;
}

// Deletes the current texture, so m_texture has to be null or valid on entry; the constructor
// nulls it first for that reason. Both loading paths start from here, and the fields they leave
// alone keep these values.
void ParticleEffect::ResetToDefaults() {
    emissionMode = kContinuous;
    for (RandomRange* r : {&onTime, &offTime, &spawnPeriod, &halfWidth, &halfHeight, &startScale, &endScale, &lifetime})
        r->SetFixed(1.0f);
    inheritVelocity = 0.0f;
    directionMode = kBox;
    for (int i = 0; i < 3; ++i) {
        boxMin[i] = 0.0f;
        boxMax[i] = 0.0f;
        acceleration[i] = 0.0f;
        coneAxis[i] = i == 0 ? 1.0f : 0.0f;
    }
    speed.SetFixed(1.0f);
    coneHalfAngle = 0.0f;
    offset.SetFixed(0.0f);
    // Half a revolution either way, so a particle may start at any angle.
    startRotation.SetRange(-0.5f, 0.5f);
    spin.SetRange(-1.0f, 1.0f);
    delete m_texture;
    m_texture = nullptr;
    frictionPerStep = 1.0f;
    for (int i = 0; i < 4; ++i) {
        colour0[i] = 255.0f;
        colour1[i] = 255.0f;
        colour2[i] = 255.0f;
    }
    // Keeps the derived fields in step with the defaults even if no loader runs afterwards.
    Finish();
}

// Overwrites m_texture without freeing it, so ResetToDefaults must have cleared it before. A name
// that the shape bank does not have leaves the effect without a texture.
void ParticleEffect::MakeTexture(const char* name, ParticleManager* manager) {
    SHAPE* shape = static_cast<SHAPE*>(manager->FindShape(name));
    if (!shape) return;
    MemClass_PushName("particleTex", int(manager->GetMemoryClass() & MEM_CLASSMASK));
    m_texture = new Vexl::TAR(shape);
    // Popped before the null test, so that push and pop stay paired on both ways out.
    MemClass_PopName();
    if (!m_texture) return;
    SSASSERT_EXPR(m_texture->GetShape(), "m_texture->GetShape()", "bad particle texture");
}

void ParticleEffect::InitFromRecord(const ParticleEmitterRecord& emitter, const ParticleEffectRecord& effect,
                                    ParticleManager* manager) {
    ResetToDefaults();
    // Mode 1 is a fixed lifetime and mode 2 a spread centred on it: lifetime 3 with variance 1
    // draws from 2.5 to 3.5. Any other mode keeps the default of 1.
    if (effect.lifetimeMode == 1) lifetime.SetFixed(effect.lifetime);
    if (effect.lifetimeMode == 2)
        lifetime.SetRange(effect.lifetime - effect.lifetimeVariance * 0.5f,
                          effect.lifetime + effect.lifetimeVariance * 0.5f);
    emissionMode = int32_t(effect.emissionMode);
    onTime.SetRange(effect.onTime[0], effect.onTime[1]);
    offTime.SetRange(effect.offTime[0], effect.offTime[1]);
    // The record holds full widths and heights, while the effect works with half extents.
    halfWidth.SetRange(effect.width[0] * 0.5f, effect.width[1] * 0.5f);
    halfHeight.SetRange(effect.height[0] * 0.5f, effect.height[1] * 0.5f);
    startScale.SetRange(effect.startScale[0], effect.startScale[1]);
    endScale.SetRange(effect.endScale[0], effect.endScale[1]);
    // Degrees become revolutions: 90 turns into 0.25.
    startRotation.SetRange(effect.startRotation[0] / 360.0f, effect.startRotation[1] / 360.0f);
    spin.SetRange(effect.spin[0] / 360.0f, effect.spin[1] / 360.0f);
    inheritVelocity = effect.inheritVelocity;
    ColourFromBytes(effect.colour[0], colour0);
    ColourFromBytes(effect.colour[1], colour1);
    ColourFromBytes(effect.colour[2], colour2);
    for (int i = 0; i < 3; ++i) acceleration[i] = effect.acceleration[i];
    // A friction rate per second becomes the factor for one 1/30 s step: a rate of 3 gives
    // exp(-0.1), about 0.905, and a rate of 0 gives 1, no slowing.
    frictionPerStep = std::exp(-effect.airFriction / 30.0f);
    if (effect.texture[0]) MakeTexture(effect.texture, manager);

    // The file's numbers are not those of DirectionMode: 0 means kCone here, 1 means kSphere and
    // anything else kBox.
    directionMode = emitter.direction == 0 ? kCone : emitter.direction == 1 ? kSphere : kBox;
    // Rate to period: 4 per second gives 0.25 s. A negative rate gives a negative period, which
    // DrawPeriod turns into kNeverPeriod.
    spawnPeriod.SetFixed(emitter.spawnRate != 0.0f ? 1.0f / emitter.spawnRate : kNeverPeriod);
    offset.SetRange(emitter.offset[0], emitter.offset[1]);
    for (int i = 0; i < 3; ++i) coneAxis[i] = emitter.coneAxis[i];
    // RandomConeDirection builds its frame on the assumption that the axis has length 1.
    Math_Normalize(coneAxis);
    coneHalfAngle = emitter.coneAngle * 0.5f;
    speed.SetRange(emitter.speed - emitter.speedVariance * 0.5f, emitter.speed + emitter.speedVariance * 0.5f);
}

bool ParticleEffect::InitFromIni(const IniLoadFile& ini, const char* section, ParticleManager* manager) {
    float friction = 1.0f, life = 0, randX = 0, randY = 0, randZ = 0, randRotation = 0, rate = 1.0f, count = 1.0f;
    float startSize = 0, endSize = 0, weight = 0;
    // -1 has all bits set, which ColourFromPacked unpacks to 255 in all four channels, opaque
    // white.
    int32_t colours[3] = {-1, -1, -1};
    int32_t matid = 0;
    ini.GetFloat(section, "airFriction", &friction);
    ini.GetFloat(section, "randemit.x", &randX);
    ini.GetFloat(section, "randemit.y", &randY);
    ini.GetFloat(section, "randemit.z", &randZ);
    ini.GetFloat(section, "randrotation", &randRotation);
    ini.GetFloat(section, "spawnRate", &rate);
    ini.GetFloat(section, "spawnCnt", &count);
    ini.GetInt(section, "color.0", &colours[0]);
    ini.GetInt(section, "color.1", &colours[1]);
    ini.GetInt(section, "color.2", &colours[2]);
    const bool required = ini.GetFloat(section, "lifetime", &life) && ini.GetFloat(section, "startsize", &startSize) &&
                          ini.GetFloat(section, "endsize", &endSize) && ini.GetFloat(section, "weight", &weight) &&
                          ini.GetInt(section, "matid", &matid);
    SSASSERT(required, "missing particle key in %s", section);
    // No member has been written up to here, so a section without its required keys leaves the
    // effect as ResetToDefaults made it.
    if (!required) return false;

    // This form gives the per-step factor directly, where the binary record gives a rate that goes
    // through exp.
    frictionPerStep = friction;
    // The ini counts time in sixtieths of a second: 120 becomes 2 s.
    lifetime.SetFixed(life / 60.0f);
    // The absolute value keeps boxMin at or below boxMax: 3 and -3 both give the range -3 to 3.
    const float box[3] = {std::fabs(randX), std::fabs(randY), std::fabs(randZ)};
    for (int i = 0; i < 3; ++i) {
        boxMin[i] = -box[i];
        boxMax[i] = box[i];
    }
    spin.SetRange(-randRotation, randRotation);
    // The 0.001 keeps a rate of 0 from dividing by zero: count 1 and rate 0 give about 16.7 s,
    // while rate 1 gives about 1/60 s. A count of 0 makes the period 0, which DrawPeriod treats as
    // never.
    spawnPeriod.SetFixed(count / (rate + 0.001f) / 60.0f);
    halfWidth.SetFixed(startSize);
    halfHeight.SetFixed(startSize);
    startScale.SetFixed(1.0f);
    // The end size is stored relative to the start size, so 2 growing to 4 gives about 2. The
    // 0.001 guards against a start size of 0.
    endScale.SetFixed(endSize / (startSize + 0.001f));
    acceleration[0] = 0.0f;
    // A positive weight pulls towards negative y.
    acceleration[1] = -weight;
    acceleration[2] = 0.0f;
    ColourFromPacked(uint32_t(colours[0]), colour0);
    ColourFromPacked(uint32_t(colours[1]), colour1);
    ColourFromPacked(uint32_t(colours[2]), colour2);
    const uint32_t id = uint32_t(matid);
    // The id packs four characters, the first in the top byte: 0x736D6F6B reads "smok". A zero top
    // byte means no texture.
    const char name[5] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id), 0};
    if (name[0]) MakeTexture(name, manager);
    return true;
}

// Must run again after any change to the colours, box, acceleration or cone angle. Colour is split
// into two straight lines over age 0..1, so that each needs one multiply and one add: colour0 +
// colourSlope0 * age up to 0.5, then colourBase1 + colourSlope1 * age. With colour1 = 200 and
// colour2 = 100 the base is 300 and the slope -200, giving 200 at 0.5 and 100 at 1.
void ParticleEffect::Finish() {
    for (int i = 0; i < 4; ++i) {
        colourSlope0[i] = 2.0f * (colour1[i] - colour0[i]);
        colourSlope1[i] = 2.0f * (colour2[i] - colour1[i]);
        colourBase1[i] = 2.0f * colour1[i] - colour2[i];
    }
    for (int i = 0; i < 3; ++i) {
        boxSize[i] = boxMax[i] - boxMin[i];
        gravityPerStep[i] = acceleration[i] * kParticleStep;
    }
    // The height of the cap on the unit sphere: 0 keeps every direction on the axis, 1 covers half
    // the sphere.
    coneCapHeight = 1.0f - std::cos(coneHalfAngle * 0.5f * kTwoPi);
}

Vexl::TAR* ParticleEffect::GetTexture() const {
    if (m_texture) SSASSERT_EXPR(m_texture->GetShape(), "m_texture->GetShape()", "bad particle texture");
    return m_texture;
}

void ParticleEffect::RandomUnitVector(float* out) {
    const float t = Math_RandUnit() * kTwoPi;
    // Bands of equal height on a sphere have equal area, so a uniform z together with a uniform
    // angle spreads evenly without crowding the poles. w is the circle's radius at that height: z
    // = 0.6 gives 0.8.
    const float z = 2.0f * Math_RandUnit() - 1.0f;
    const float w = std::sqrt(1.0f - z * z);
    out[0] = std::cos(t) * w;
    out[1] = std::sin(t) * w;
    out[2] = z;
}

void ParticleEffect::RandomConeDirection(const float* axis, float capHeight, float* out) {
    // u has to be perpendicular to the axis. When the axis has almost no x part, the x axis itself
    // will do; otherwise (y, -x, 0) is used, whose length cannot be 0 because x is at least 0.002
    // in size.
    float u[3] = {1.0f, 0.0f, 0.0f};
    if (std::fabs(axis[0]) >= 0.002f) {
        const float l = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1]);
        u[0] = axis[1] / l;
        u[1] = -axis[0] / l;
    }
    // The cross product of axis and u completes the frame: axis (0, 1, 0) with u (1, 0, 0) gives
    // (0, 0, -1).
    float v[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2], axis[0] * u[1] - axis[1] * u[0]};
    Math_Normalize(v);
    const float t = Math_RandUnit() * kTwoPi;
    // c is the cosine of the angle to the axis, uniform from 1 - capHeight to 1 for an even spread
    // over the cap. A height of 0.5 allows up to 60 degrees.
    const float c = 1.0f - Math_RandUnit() * capHeight;
    // Rounding can push c * c slightly above 1, and fmax then keeps the root from becoming NaN.
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
    for (int i = 0; i < 3; ++i) out[i] = axis[i] * c + (u[i] * std::cos(t) + v[i] * std::sin(t)) * s;
}

void ParticleEffect::Spawn(const ParticleEmitter& emitter, const float* inherited, float startAge) {
    ParticleBuffer* buffer = Buffer();
    Particle* p = buffer ? buffer->Alloc(this) : nullptr;
    if (!p) return;
    const float life = lifetime.Draw() * Factor(ParticleLOD::kLifetime);
    // A lifetime that is no finite number (a bad file) would never run out.
    if (!std::isfinite(life) || startAge >= life) {
        // Gives the entry just allocated back, relying on Alloc having put it last. As startAge is
        // not negative, zero and negative lifetimes end here too, so the division below has a
        // positive divisor.
        buffer->Remove(buffer->GetNumUsed() - 1);
        return;
    }
    p->inverseLifetime = 1.0f / life;
    p->age = startAge;

    float start[3];
    if (directionMode == kSphere || directionMode == kCone) {
        float d[3];
        if (directionMode == kSphere) RandomUnitVector(d);
        else RandomConeDirection(coneAxis, coneCapHeight, d);
        const float v = speed.Draw();
        for (int i = 0; i < 3; ++i) start[i] = d[i] * v;
        Rotate(start, emitter.GetOrientation(), p->velocity);
        const float o = offset.Draw();
        for (int i = 0; i < 3; ++i) {
            // Added after the rotation, because the emitter's velocity is already in world space
            // while the drawn velocity is in the emitter's own.
            p->velocity[i] += inherited[i];
            // Moves the particle on by the time since it was due, so several started in one step
            // are spread along their path: velocity 5 and age 0.02 give 0.1.
            p->position[i] = p->velocity[i] * startAge + d[i] * o;
        }
    } else {
        for (int i = 0; i < 3; ++i) start[i] = boxMin[i] + Math_RandUnit() * boxSize[i];
        Rotate(start, emitter.GetOrientation(), p->velocity);
        for (int i = 0; i < 3; ++i) {
            p->velocity[i] += inherited[i];
            p->position[i] = p->velocity[i] * startAge;
        }
    }
    const float* at = emitter.GetPosition();
    for (int i = 0; i < 3; ++i) p->position[i] += at[i];

    p->rotation = startRotation.Draw();
    p->rotationSpeed = spin.Draw();
    const float s = startScale.Draw();
    const float scale = Factor(ParticleLOD::kScale);
    p->halfWidth = halfWidth.Draw() * scale * s;
    p->halfHeight = halfHeight.Draw() * scale * s;
    const float e = endScale.Draw();
    p->halfWidthChange = (e - s) * p->halfWidth;
    p->halfHeightChange = (e - s) * p->halfHeight;
}

// ---- ParticleEmitterSlot -----------------------------------------------------------------------

void ParticleEmitterSlot::Init(ParticleEffect* p) {
    SSASSERT(p, "p");
    effect = p;
    Reset();
}

// The effect must be loaded by now, since its period and on time are drawn here. time starts at 0,
// so the first particle comes after a full period, not at once.
void ParticleEmitterSlot::Reset() {
    time = 0.0f;
    period = effect ? DrawPeriod(effect->spawnPeriod) : kNeverPeriod;
    phase = 0.0f;
    phaseLength = effect ? effect->onTime.Draw() : 0.0f;
    on = 1;
}

void ParticleEmitterSlot::Update(const ParticleEmitter& emitter, float dt) {
    if (!effect) return;
    if (effect->emissionMode == ParticleEffect::kOneBurst) {
        // A finished burst stays off until Reset switches it on again.
        if (!on) return;
        phase += dt;
        if (phase >= phaseLength) {
            on = 0;
            return;
        }
    } else if (effect->emissionMode == ParticleEffect::kAlternating) {
        phase += dt;
        if (phase >= phaseLength) {
            // The excess is carried into the next phase, so the rhythm does not drift with the
            // step size. At most one switch happens per step.
            phase -= phaseLength;
            on = !on;
            phaseLength = on ? effect->onTime.Draw() : effect->offTime.Draw();
        }
        // time stands still during the off phase, so no backlog of particles builds up.
        if (!on) return;
    }
    time += dt;
    if (!(time > period)) return;
    float inherited[3];
    const float* v = emitter.GetVelocity();
    for (int i = 0; i < 3; ++i) inherited[i] = v[i] * effect->inheritVelocity;
    // A full buffer takes nothing more this step; a period far below the step cannot hold it.
    for (int n = 0; time > period; ++n) {
        if (n == gMaxParticles) {
            // Drops the backlog, which would otherwise come back in the next step.
            time = 0.0f;
            break;
        }
        time -= period;
        effect->Spawn(emitter, inherited, time);
        period = DrawPeriod(effect->spawnPeriod);
    }
}

// ---- ParticleEmitter ---------------------------------------------------------------------------

ParticleEmitter::ParticleEmitter()
    : position(kParticleZero), velocity(kParticleZero), orientation(kParticleIdentity), slotCount(0),
      timeScale(1.0f), active(0), soundIndex(-1), soundEmitterId(0) {
    std::memset(name, 0, sizeof name);
    std::memset(soundName, 0, sizeof soundName);
    std::memset(slots, 0, sizeof slots);
    for (int i = 0; i < 3; ++i) {
        ownPosition[i] = 0.0f;
        ownVelocity[i] = 0.0f;
    }
    std::memcpy(ownOrientation, kParticleIdentity, sizeof ownOrientation);
}

void ParticleEmitter::InitFromRecord(const ParticleEmitterRecord& record) {
    CopyName(name, record.name, sizeof name);
    CopyName(soundName, record.soundName, sizeof soundName);
    soundEmitterId = uint32_t(AudioClc_NewEmitterId());
    // Looks up the terminated copy, not the record's field.
    soundIndex = AudioClc_FindEmitterInfo(soundName);
    for (int i = 0; i < 3; ++i) ownPosition[i] = record.position[i];
    position = ownPosition;
    velocity = kParticleZero;
}

// Init draws from the effect's ranges, so load the effect before adding it. The slot does not own
// it, and the same effect may sit in several emitters, each slot keeping its own time.
bool ParticleEmitter::AddEffect(ParticleEffect* effect) {
    if (slotCount >= kMaxSlots) return false;
    slots[slotCount++].Init(effect);
    return true;
}

ParticleEffect* ParticleEmitter::GetSlotEffect(int slot) const {
    return slot >= 0 && slot < slotCount ? slots[slot].effect : nullptr;
}

void ParticleEmitter::Update() {
    if (!active) return;
    const float dt = kParticleStep * timeScale;
    for (int i = 0; i < slotCount; ++i) slots[i].Update(*this, dt);
    // The sound call takes z with the opposite sign from the particles' space.
    const float heard[3] = {position[0], position[1], -position[2]};
    AudioClc_PlayEmitterInfo(soundIndex, int32_t(soundEmitterId), heard, velocity);
}

// The effects stay in their slots; SetActive(true) is needed before Update does anything again.
void ParticleEmitter::Reset() {
    for (int i = 0; i < slotCount; ++i) slots[i].Reset();
    active = 0;
}

// Copies the values, so p may go away afterwards, unlike with AttachPosition, where the caller's
// array is read at each update. SetVelocity and SetOrientation work the same way.
void ParticleEmitter::SetPosition(const float* p) {
    std::memcpy(ownPosition, p, sizeof ownPosition);
    position = ownPosition;
}

void ParticleEmitter::SetVelocity(const float* v) {
    std::memcpy(ownVelocity, v, sizeof ownVelocity);
    velocity = ownVelocity;
}

void ParticleEmitter::SetOrientation(const float* m9) {
    std::memcpy(ownOrientation, m9, sizeof ownOrientation);
    orientation = ownOrientation;
}

void ParticleEmitter::SetName(const char* text) { CopyName(name, text, sizeof name); }

void ParticleEmitter::LoadFromIni(const char* fileName, ParticleManager* manager) {
    SSASSERT(fileName && std::strlen(fileName), "strlen(fileName)");
    if (!fileName || !fileName[0]) return;
    IniLoadFile ini(fileName);
    int32_t count = 0;
    ini.GetInt("efx", "numParticles", &count);
    // Stops at the last free slot, whatever count the file gives, so no effect is made that could
    // not be added.
    for (int i = 0; i < count && slotCount < kMaxSlots; ++i) {
        ParticleEffect* effect = manager->NewEffect();
        if (!effect) return;
        char section[32];
        // The index is padded to three digits: the third effect reads section "efx002-3-000-000".
        std::snprintf(section, sizeof section, "efx%03d-3-000-000", i);
        effect->ResetToDefaults();
        effect->InitFromIni(ini, section, manager);
        effect->Finish();
        AddEffect(effect);
    }
}
