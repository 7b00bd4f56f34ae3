/*
 * Runs the car effects from fixed tables: emitter settings and art are loaded per level, the emit
 * functions turn car events into particles, and each view draws them as camera-facing quads or
 * streaks. Update ages particles and changes their speed and colour, while Integrate, run from the
 * drawing of view 0, moves them. A particle that passes just behind a camera may leave a splatter,
 * a fading quad in that view's screen space. Particles point to emitters and emitters to art, so
 * the three are cleared together. Art and render states must be in place before emitters are
 * loaded.
 */
#include "source/game_objects/car/carparticles.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carwheel.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/drawarray.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/rand.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendercontext.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "cmn/tarn/vecmath.h"

CarParticle::Emitter CarParticle::mEmitters[kMaxEmitters];
int32_t CarParticle::mNumEmitters = 0;
CarParticle::Art CarParticle::mArt[kMaxArt];
int32_t CarParticle::mNumArt = 0;
CarParticle::Particle CarParticle::mParticles[kMaxParticles];
CarParticle::Splatter CarParticle::mSplatters[kNumViews][kMaxSplatters];
int32_t CarParticle::mSplatterCounts[kNumViews][kNumTypes];
// Half-ticks at the last Integrate; negative means there is no baseline yet, so the next call only
// takes one.
int32_t CarParticle::mIntegrateTicks = -1;
Vexl::GeoPrimState* CarParticle::mStates[kNumRenderStates];

namespace {

const float kTwoPi = 6.28318531f;
const float kNearDistance = 150.0f;
const float kSplatterDepth = 2.0f;
// A vertex is 12 bytes of position, 4 of colour and 8 of texture coordinates, as PutVertex writes
// them. Six vertices make the two triangles of one particle.
enum { kVertexBytes = 24, kMaxVertices = CarParticle::kMaxParticles * 6 };

// Ties an ini section to the emitter type the emit functions ask for and to an index into mStates.
// LoadEmitter looks a type up here again, so a type may stand in one row only.
struct SectionInfo {
    const char* name;
    int type;
    int state;
};
// In the order they are read.
const SectionInfo kSections[] = {
    {"emitter_dirt", 1, 0},      {"emitter_sparks", 2, 1},    {"emitter_gravel", 3, 0},
    {"emitter_grass", 4, 0},     {"emitter_smoke", 5, 0},     {"emitter_fire", 6, 1},
    {"emitter_water", 7, 0},     {"emitter_mud", 8, 0},       {"emitter_leaves", 9, 0},
    {"emitter_mulch", 10, 0},    {"emitter_glass", 11, 0},    {"emitter_exhaust", 13, 0},
    {"emitter_wood", 14, 0},     {"emitter_crash_debris", 12, 0}, {"emitter_smokebomb", 15, 0},
    {"emitter_explosion", 16, 1}, {"emitter_burst", 17, 1},   {"emitter_bombsparks", 18, 1},
    {"emitter_wash", 19, 0},
};

Vexl::GeoPrimState gStateStore[CarParticle::kNumRenderStates];
void* gShapeBanks[2];
DrawArray* gDrawArray;
Vexl::RenderMethod* gMethod;


void Normalise(float* v) {
    // A zero vector is left as it is, so callers can pass a standing car's velocity without
    // dividing by zero.
    const float l = std::sqrt(v3dot(v, v));
    if (l > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= l;
}

uint32_t Argb(const uint8_t* c) {
    // The first byte lands in the top bits: 80 10 20 30 in hex becomes 0x80102030, alpha first.
    return uint32_t(c[0]) << 24 | uint32_t(c[1]) << 16 | uint32_t(c[2]) << 8 | c[3];
}

// The simulation's handedness to the world's.
void ToWorld(const float* in, float* out) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = -in[2];
}

// A vector turned about the vertical by an angle in revolutions.
void TurnAboutUp(float* v, float turns) {
    const float s = std::sin(turns * kTwoPi), c = std::cos(turns * kTwoPi);
    // A quarter turn takes (0, 0, 1) to (1, 0, 0). Both results are worked out before v is
    // written, since each needs the old x and z.
    const float x = v[0] * c + v[2] * s, z = -v[0] * s + v[2] * c;
    v[0] = x;
    v[2] = z;
}

bool ViewOf(SSCameraDirector* director, CarParticle::View* out) {
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (!cam) return false;
    float rows[9];
    cam->GetOrientationMatrix(rows);
    for (int i = 0; i < 3; ++i) {
        out->right[i] = rows[i];
        out->up[i] = rows[3 + i];
        out->forward[i] = rows[6 + i];
    }
    // The camera reports in the simulation's handedness and particles live in the world's, so z
    // changes sign in the axes and the position alike. Mixing the two would mirror the depth test
    // and the billboards.
    out->right[2] = -out->right[2];
    out->up[2] = -out->up[2];
    out->forward[2] = -out->forward[2];
    const Vec3& p = cam->GetPosition();
    out->position[0] = p[0];
    out->position[1] = p[1];
    out->position[2] = -p[2];
    return true;
}

bool WaitingForFocus() { return GetSawFocusSwitch() && WaitForFocusSwitch(); }

void PutVertex(uint8_t* at, const float* p, uint32_t colour, float u, float v) {
    std::memcpy(at, p, 12);
    std::memcpy(at + 12, &colour, 4);
    std::memcpy(at + 16, &u, 4);
    std::memcpy(at + 20, &v, 4);
}

// Paired index by index with the corner order a, b, cc, cc, d, a of BillboardCorners and
// SplatterCorners; changing one order without the other twists the texture.
const float kUV[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};

uint8_t* gPrim;


void MakeDrawArray() {
    // Without a device nothing is made, Vertices then returns null and DrawBatch does nothing, so
    // the simulation side still runs. An existing array is kept.
    if (gDrawArray || !gVexlDev) return;
    gDrawArray = new DrawArray;
    gMethod = new Vexl::RenderMethod(*DrawArray_GetInterleavedMethod());
    if (!gDrawArray || !gMethod) return;
    gPrim = DrawArray_NewGlobalPrim(gMethod, "CarParticle prim", CLASS_LEVEL);
    void* prim = gPrim;
    if (!prim) return;
    gDrawArray->Init(kMaxVertices, Vexl::PT_TRIANGLELIST, prim, &gStateStore[0], nullptr, daHaveCoordColourUVs,
                     "CarParticle verts", CLASS_LEVEL);
    uint16_t* indices = gDrawArray->GetIndices();
    // Vertices are written in drawing order, so the indices simply count up. They are 16 bits
    // wide, which limits kMaxVertices to 65536.
    for (int i = 0; indices && i < kMaxVertices; ++i) indices[i] = uint16_t(i);
}

void FreeDrawArray() {
    // The array goes first because Init handed it the primitive, and the primitive was made from
    // the method. The cleared pointers let MakeDrawArray build a new set for the next level.
    delete gDrawArray;
    gDrawArray = nullptr;
    delete[] gPrim;
    gPrim = nullptr;
    delete gMethod;
    gMethod = nullptr;
}

// Draws n vertices already written, with one texture and state.
void DrawBatch(Vexl::TAR* texture, Vexl::GeoPrimState* state, int n) {
    CallTrace_Note("CarParticle::DrawBatch", n);
    // n counts vertices, six per quad, and they must already stand at the start of the buffer.
    if (!gDrawArray || n <= 0) return;
    gDrawArray->BeginVars();
    gDrawArray->SetVar("Texture", texture, 0);
    gDrawArray->SetVar("State", state, 0);
    gDrawArray->EndVars();
    gDrawArray->Draw(n);
}

uint8_t* Vertices() {
    return gDrawArray ? static_cast<uint8_t*>(gDrawArray->GetInterleavedForWrite()) : nullptr;
}

const char* ParticlePath(const char* file) {
    // One shared buffer: the next call overwrites the path, so a caller that needs two paths at
    // once has to copy the first, as LoadEmitters does.
    static char path[PathSystem::kPathSize + 32];
    std::snprintf(path, sizeof path, "%sParticle\\%s", GamePath(0), file);
    return path;
}

}  // namespace

// ---- level -------------------------------------------------------------------------------------

void CarParticle::InitRenderStates() {
    // The two tables are read together by state index. States 0 and 1 blend and add behind the
    // scene's depth; 2 and 3 do the same but ignore depth, for what is laid over the picture. A
    // fifth state would need a fifth entry in both.
    static const int kBlend[4] = {Vexl::ABM_BLEND, Vexl::ABM_ADD, Vexl::ABM_BLEND, Vexl::ABM_ADD};
    static const int kDepth[4] = {Vexl::DTM_LESS, Vexl::DTM_LESS, Vexl::DTM_ALWAYS, Vexl::DTM_ALWAYS};
    for (int i = 0; i < kNumRenderStates; ++i) {
        Vexl::GeoPrimState& s = gStateStore[i];
        s = Vexl::GeoPrimState();
        s.SetPrimitiveType(Vexl::PT_TRIANGLELIST);
        s.SetTextureEnable(true);
        s.SetShading(Vexl::S_GOURAUD);
        s.SetAlphaTestEnable(false);
        s.SetTransparencyMethod(Vexl::TM_ALPHA);
        s.SetAlphaBlendMode(kBlend[i]);
        // Corners turn with the particle and streaks can wind either way, so both faces have to be
        // drawn.
        s.SetCullEnable(false);
        s.SetDepthTestMethod(kDepth[i]);
        mStates[i] = &s;
    }
}

static void ClearParticles() {
    // All zero bytes mean free slots: lifeLeft and life of 0 are what AllocParticle and
    // AddSplatter look for. It also drops the pointers to emitters that are about to be cleared or
    // reloaded.
    std::memset(CarParticle::mParticles, 0, sizeof CarParticle::mParticles);
    std::memset(CarParticle::mSplatters, 0, sizeof CarParticle::mSplatters);
    std::memset(CarParticle::mSplatterCounts, 0, sizeof CarParticle::mSplatterCounts);
    CarParticle::mIntegrateTicks = -1;
}

void CarParticle::LevelInit() {
    CallTrace_Note("CarParticle::LevelInit");
    // LoadEmitter copies pointers out of mStates and looks its art up by name, so the states and
    // the art come before the emitters. Art and emitters are appended to the tables as they stand,
    // so LevelDeInit belongs between two calls.
    ClearParticles();
    InitRenderStates();
    MakeDrawArray();
    LoadArt();
    LoadEmitters();
}

void CarParticle::LevelReset() {
    CallTrace_Note("CarParticle::LevelReset");
    // The draw array and the render states are kept; only the particles and the loaded data are
    // replaced, and the data is read from the files again.
    ClearParticles();
    DeleteArt();
    ClearEmitters();
    LoadArt();
    LoadEmitters();
}

void CarParticle::LevelDeInit() {
    CallTrace_Note("CarParticle::LevelDeInit");
    ClearParticles();
    DeleteArt();
    ClearEmitters();
    FreeDrawArray();
}

int CarParticle::AddArt(const char* name, Vexl::TAR* texture) {
    // When the table is full the texture stays with the caller. LoadArt therefore checks for room
    // before it creates one.
    if (mNumArt >= kMaxArt) {
        printf_Link("car particles: no art slot left for \"%s\"\n", name);
        return -1;
    }
    Art& a = mArt[mNumArt];
    // The art's name is its first four letters.
    std::memset(a.name, 0, sizeof a.name);
    std::memcpy(a.name, name, std::min<size_t>(std::strlen(name), sizeof a.name - 1));
    a.texture = texture;
    a.head = nullptr;
    return mNumArt++;
}

void CarParticle::LoadArt() {
    // FindArt returns the first match, so a shape in the first bank wins over one of the same name
    // in the second.
    static const char* const kFiles[2] = {"particle.fsh", "carfx.fsh"};
    for (int f = 0; f < 2; ++f) {
        void* bank = nullptr;
        uint32_t count = 0;
        if (!VexlInit_LoadConvertedShapes(ParticlePath(kFiles[f]), &bank, &count, uint32_t(CLASS_LEVEL))) continue;
        // Kept so that DeleteArt can free the bank after the textures made from its shapes are
        // gone.
        gShapeBanks[f] = bank;
        const int n = SHAPE_count(bank);
        for (int i = 0; i < n; ++i) {
            if (mNumArt >= kMaxArt) {
                printf_Link("car particles: more than %d shapes, the rest are left out\n", int(kMaxArt));
                break;
            }
            SHAPE* shape = SHAPE_pointer(bank, i);
            char name[8] = {};
            SHAPE_name(bank, i, name);
            name[4] = 0;
            MemClass_PushName("CarParticle::mArt", CLASS_LEVEL);
            // Without a device the name is still entered with a null texture. Emitters can then
            // load and find their art, and Emit turns them away.
            Vexl::TAR* texture = shape && gVexlDev ? new Vexl::TAR(shape) : nullptr;
            MemClass_PopName();
            AddArt(name, texture);
        }
    }
}

void CarParticle::DeleteArt() {
    // Textures go before the banks their shapes lie in. Emitters still point into mArt afterwards,
    // which is why the level functions call ClearEmitters next.
    for (int i = 0; i < mNumArt; ++i) delete mArt[i].texture;
    std::memset(mArt, 0, sizeof mArt);
    mNumArt = 0;
    for (void*& bank : gShapeBanks) {
        if (bank) FILESYS_freemem(bank);
        bank = nullptr;
    }
}

void CarParticle::ClearEmitters() {
    std::memset(mEmitters, 0, sizeof mEmitters);
    mNumEmitters = 0;
}

CarParticle::Art* CarParticle::FindArt(const char* name) {
    if (!name || !*name) return nullptr;
    // Case is ignored and a name of more than four letters matches nothing. A shorter one must
    // match in full, because the comparison reaches its terminator: "ab" does not find "abcd".
    for (int i = 0; i < mNumArt; ++i)
        if (strncasecmp(mArt[i].name, name, 4) == 0 && std::strlen(name) <= 4) return &mArt[i];
    return nullptr;
}

void CarParticle::LoadEmitters() {
    char ini[PathSystem::kPathSize + 32];
    std::snprintf(ini, sizeof ini, "%s", ParticlePath("carfx.ini"));
    // Both files are needed. If the ini or the particle file is missing, no emitter is loaded and
    // FindEmitter returns null for every type.
    if (!FCache_FileExists(ini)) return;
    char mpbPath[PathSystem::kPathSize + 32];
    std::snprintf(mpbPath, sizeof mpbPath, "%s", ParticlePath("particle.mpb"));
    int32_t size = 0;
    void* mpb = FCache_FileExists(mpbPath) ? FCache_LoadFileSized(mpbPath, &size, uint32_t(CLASS_LEVEL)) : nullptr;
    if (!mpb) return;
    LoadEmittersFrom(ini, mpb, size > 0 ? uint32_t(size) : 0);
    // LoadEmitterDefaults copies what it needs into the emitter, so the image can go at once.
    FILESYS_freemem(mpb);
}

void CarParticle::LoadEmittersFrom(const char* iniName, const void* mpb, uint32_t mpbSize) {
    IniLoadFile ini(iniName);
    for (const SectionInfo& s : kSections) {
        if (mNumEmitters >= kMaxEmitters) break;
        Emitter* e = &mEmitters[mNumEmitters];
        // The slot counts only when the section loaded; otherwise it is wiped and offered to the
        // next section, which leaves no gaps in the table.
        if (LoadEmitter(e, ini, s.name, s.type, mpb, mpbSize)) ++mNumEmitters;
        else std::memset(e, 0, sizeof *e);
    }
}

// The first effect of the particle.mpb emitter record of that name.
void CarParticle::LoadEmitterDefaults(Emitter* e, const char* section, const void* image, uint32_t size,
                                      char* artName, int artNameSize) {
    // These values stand when the image is absent, has another version, is cut short or has no
    // record of the section's name. Life 1 and drag 1 keep the later divisions and multiplications
    // harmless.
    std::memset(e, 0, sizeof *e);
    e->renderDistance = 150.0f;
    e->drag = 1.0f;
    e->life = 1;
    e->number = 1;
    e->splatterLife = 2;
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    if (!bytes || size < kParticleHeaderSize || BYTES_get32(bytes) != kParticleFileVersion) return;
    // Counts from the file are widened to 64 bits, so multiplying them by a record size can't wrap
    // and slip past the size checks.
    const uint64_t numEffects = BYTES_get32(bytes + 4), numEmitters = BYTES_get32(bytes + 8);
    uint64_t at = kParticleHeaderSize + numEffects * kParticleEffectRecordSize;
    for (uint64_t k = 0; k < numEmitters; ++k) {
        if (at + kParticleEmitterRecordSize > size) return;
        const uint64_t n = BYTES_get32(bytes + at + 96), m = BYTES_get32(bytes + at + 100);
        // An emitter record is followed by two lists of 4-byte indices, n and m long, so the next
        // record's place is known only after reading both counts. With n 2 and m 1 it starts 12
        // bytes after the fixed part.
        const uint64_t end = at + kParticleEmitterRecordSize + 4 * (n + m);
        if (end > size) return;
        const ParticleEmitterRecord r = ParticleFile_ReadEmitter(bytes + at);
        if (strcasecmp(r.name, section) == 0) {
            // An emitter without effects gets an index one past the end, which the range check
            // below turns away, leaving the defaults.
            const uint64_t fx = n ? BYTES_get32(r.effectIndices) : numEffects;
            const uint64_t fxAt = kParticleHeaderSize + fx * kParticleEffectRecordSize;
            if (fx >= numEffects || fxAt + kParticleEffectRecordSize > size) return;
            const ParticleEffectRecord x = ParticleFile_ReadEffect(bytes + fxAt);
            std::snprintf(artName, size_t(artNameSize), "%s", x.texture);
            const float life = x.lifetime * 30.0f;
            // Particles count life in 16 bits, hence the ceiling. A lifetime of 0.5 gives 15;
            // anything under one tick, and a value that is not a number, gives 1.
            e->life = life >= 1.0f && life < 32767.0f ? int32_t(life) : (life >= 32767.0f ? 32767 : 1);
            // Converted only once it is a number in the tick counter's range.
            const float delay = 30.0f / r.spawnRate;
            if (r.spawnRate != 0.0f) e->tickDelay = delay > 0.0f ? int32_t(std::min(delay, 32767.0f)) : 0;
            // Sizes are measured from the centre to a corner in BillboardCorners, so half of the
            // width is taken.
            const float base = 0.5f * x.width[0];
            e->size = base * x.startScale[0];
            e->growth = base * x.endScale[0];
            e->variance = x.startScale[1];
            e->spread = r.coneAngle;
            e->rotation = x.spin[0] / 10800.0f;
            e->speedZ = r.speed;
            e->speedVariance = r.speedVariance;
            // Friction is given per second and drag is a factor applied once per Update: a
            // friction of 3 gives 0.9.
            e->drag = 1.0f - x.airFriction / 30.0f;
            e->startColour = Argb(x.colour[0]);
            e->endColour = Argb(x.colour[2]);
            e->vortex = x.inheritVelocity;
            e->gravity = x.acceleration[1] / 30.0f;
            // No more can be alive at once than the table holds.
            const float number = r.spawnRate / 30.0f;
            // A rate of 90 emits 3 at a time, and anything below 30 emits one.
            e->number = number >= 1.0f ? int32_t(std::min(number, float(kMaxParticles))) : 1;
            return;
        }
        at = end;
    }
}

bool CarParticle::LoadEmitter(Emitter* e, const IniLoadFile& ini, const char* section, int type, const void* mpb,
                              uint32_t mpbSize) {
    char art[256] = {};
    // The particle file's values go in first and the ini is read over them, the art name included.
    LoadEmitterDefaults(e, section, mpb, mpbSize, art, sizeof art);
    ini.GetString(section, "art", art, sizeof art);
    e->art = FindArt(art);
    // An emitter without art is of no use to the drawing; the caller wipes the slot, including
    // what was filled in so far.
    if (!e->art) return false;
    e->name = nullptr;
    for (const SectionInfo& s : kSections)
        if (s.type == type) e->name = s.name, e->renderState = mStates[s.state];
    e->type = type;
    ini.GetInt(section, "number", &e->number);
    ini.GetInt(section, "life", &e->life);
    ini.GetInt(section, "tickDelay", &e->tickDelay);
    ini.GetFloat(section, "speedY", &e->speedY);
    ini.GetFloat(section, "speedZ", &e->speedZ);
    ini.GetFloat(section, "speedX", &e->speedX);
    ini.GetFloat(section, "speedVariance", &e->speedVariance);
    ini.GetFloat(section, "spread", &e->spread);
    ini.GetFloat(section, "spinV", &e->spinVelocity);
    ini.GetFloat(section, "spinR", &e->spinRadius);
    ini.GetFloat(section, "spinRV", &e->spinRadiusVelocity);
    ini.GetFloat(section, "gravity", &e->gravity);
    ini.GetFloat(section, "rotation", &e->rotation);
    ini.GetFloat(section, "vortex", &e->vortex);
    ini.GetFloat(section, "drag", &e->drag);
    ini.GetInt(section, "bottomHeavy", &e->bottomHeavy);
    ini.GetFloat(section, "size", &e->size);
    ini.GetFloat(section, "growth", &e->growth);
    ini.GetFloat(section, "variance", &e->variance);
    ini.GetColor(section, "c_start", &e->startColour);
    ini.GetColor(section, "c_end", &e->endColour);
    ini.GetColor(section, "c_variance", &e->colourVariance);
    ini.GetFloat(section, "streaky", &e->streaky);
    ini.GetFloat(section, "renderDist", &e->renderDistance);
    // A life below one tick would divide by zero in the colour blend; the table holds 16 bits.
    if (e->life < 1) e->life = 1;
    // Emit stores the life in 16 bits.
    if (e->life > 32767) e->life = 32767;
    // At -1 the rate gate in Emit would take a remainder by zero.
    if (e->tickDelay < 0) e->tickDelay = 0;
    if (e->number < 0) e->number = 0;
    // Each emission loops over the number: more than the table holds would only spin.
    if (e->number > kMaxParticles) {
        DEBUGPRINTF("%s: number=%d is more than the %d particles there is room for; emitting %d\n", section,
                    int(e->number), int(kMaxParticles), int(kMaxParticles));
        e->number = kMaxParticles;
    }

    char splatter[256] = {};
    ini.GetString(section, "splatterArt", splatter, sizeof splatter);
    e->splatterArt = FindArt(splatter);
    if (e->splatterArt) {
        // Splatters lie on the screen, so they use a state that does not test depth instead of the
        // emitter's own.
        e->splatterRenderState = mStates[kStateOverlayBlend];
        ini.GetInt(section, "numSplatters", &e->splatterCount);
        ini.GetInt(section, "splatterLife", &e->splatterLife);
        ini.GetFloat(section, "splatterMaxSize", &e->splatterMaxSize);
        ini.GetFloat(section, "splatterVariance", &e->splatterVariance);
        ini.GetColor(section, "splatterARGB", &e->splatterColour);
        ini.GetFloat(section, "splatterRandom", &e->splatterChance);
        ini.GetInt(section, "splatterMaxPerPlayer", &e->splattersPerPlayer);
        // The random life takes the life modulo half of it, and the fade divides by it.
        if (e->splatterLife < 2) e->splatterLife = 2;
        if (e->splatterCount > kMaxSplatters) e->splatterCount = kMaxSplatters;
    }
    // Smoke and dirt may grow by at most 1.5 over their life, whatever the files say.
    if ((type == kSmoke || type == kDirt) && e->growth > 1.5f) e->growth = 1.5f;
    return true;
}

// ---- emission ----------------------------------------------------------------------------------

CarParticle::Emitter* CarParticle::FindEmitter(int type) {
    // Null when the type's section did not load, so each emit function checks the result.
    for (int i = 0; i < mNumEmitters; ++i)
        if (mEmitters[i].art && mEmitters[i].type == type) return &mEmitters[i];
    return nullptr;
}

CarParticle::Particle* CarParticle::AllocParticle() {
    Particle* best = nullptr;
    for (Particle& p : mParticles) {
        // A free slot is taken at once. With none left, the particle nearest its end is given up,
        // the later slot on a tie, so the result is never null but may be a live particle.
        if (p.lifeLeft <= 0) return &p;
        if (!best || p.lifeLeft <= best->lifeLeft) best = &p;
    }
    return best;
}

CarParticle::Particle* CarParticle::Emit(Emitter* e, const float* position, float intensity, const float* direction,
                                         const float* side, const float* sourceVelocity, bool rateGated, bool alpha) {
    if (!e || !e->art || !e->art->texture || !e->renderState) return nullptr;
    const int32_t t = SimClock::Get().GetTicks() / 4;
    // True on every second tick that the rate gate below lets through: with tickDelay 2 the gate
    // opens at 0, 3, 6, 9 and this holds at 0 and 6.
    const bool gated = t % (2 * e->tickDelay + 2) == 0;
    // High detail emits everything, medium drops the gated half, and any lower setting, or no
    // detail object, emits nothing.
    if (!(gLOD && gLOD->IsParticleDetailHigh())) {
        if (!(gLOD && gLOD->IsParticleDetailMedium()) || gated) return nullptr;
    }
    // The gate depends on the clock alone, so particles asked for in one loop pass or fail
    // together.
    if (rateGated && t % (e->tickDelay + 1) != 0) return nullptr;

    Particle* p = AllocParticle();
    std::memset(p, 0, sizeof *p);
    p->emitter = e;
    p->life = p->lifeLeft = int16_t(e->life);
    p->invLife = 1.0f / float(e->life);
    p->rateGated = gated ? 1 : 0;
    for (int i = 0; i < 3; ++i) p->position[i] = position[i];

    // The three speeds vary independently: with a variance of 0.4 a roll of 1 gives 1.2 times the
    // speed and a roll of 0 gives 0.8. speedY acts straight up, speedZ along the direction and
    // speedX along the side vector.
    const float a = ((Math_RandUnit() - 0.5f) * e->speedVariance + 1.0f) * e->speedY;
    const float b = ((Math_RandUnit() - 0.5f) * e->speedVariance + 1.0f) * e->speedZ;
    const float c = ((Math_RandUnit() - 0.5f) * e->speedVariance + 1.0f) * e->speedX;
    for (int i = 0; i < 3; ++i) p->velocity[i] = side ? c * intensity * side[i] : 0.0f;
    p->velocity[1] += a * intensity;
    float dir[3] = {0, 0, 0};
    if (direction) {
        for (int i = 0; i < 3; ++i) dir[i] = direction[i];
        if (e->spread != 0.0f && v3dot(dir, dir) > 0.0f) {
            // spread is the full cone angle in revolutions, so the half angle is what counts. A
            // spread of 0.5 is a half angle of 90 degrees and a cap height of 1, which is a
            // hemisphere.
            const float capHeight = 1.0f - std::cos(0.5f * e->spread * kTwoPi);
            float turned[3];
            ParticleEffect::RandomConeDirection(dir, capHeight, turned);
            for (int i = 0; i < 3; ++i) dir[i] = turned[i];
        }
    }
    for (int i = 0; i < 3; ++i) {
        p->velocity[i] += b * intensity * dir[i];
        // Despite its name, vortex is the share of the source's velocity that the particle
        // inherits.
        if (sourceVelocity) p->velocity[i] += e->vortex * sourceVelocity[i];
    }

    p->size = p->startSize = e->size + Math_RandUnit() * e->size * e->variance;
    // Growth is spread over the life, so a weak emission grows less and a long-lived one more
    // slowly.
    p->growthRate = intensity * e->growth / float(e->life);
    p->angle = Math_RandUnit();
    p->spinSpeed = intensity * e->rotation;
    p->spiralPhase = Math_RandUnit();
    p->spinVelocity = e->spinVelocity;
    p->spinRadius = e->spinRadius;
    p->spinRadiusVelocity = e->spinRadiusVelocity;
    p->burstCount = 0;

    uint32_t start = e->startColour;
    if (e->colourVariance) {
        uint32_t out = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const uint32_t ch = (start >> shift) & 0xFF, var = (e->colourVariance >> shift) & 0xFF;
            const uint32_t v = (ch - uint32_t(Math_RandUnit() * float(var))) & 0xFF;
            out |= v << shift;
        }
        start = out;
    }
    uint32_t end = e->endColour;
    if (alpha) {
        // Only the alpha byte is scaled: 0x80 at intensity 0.5 becomes 0x40. The intensity must
        // lie between 0 and 1 or the product would not fit the byte, hence the clamps in the
        // callers that ask for this.
        start = (start & 0x00FFFFFFu) | uint32_t(float(start >> 24) * intensity) << 24;
        end = (end & 0x00FFFFFFu) | uint32_t(float(end >> 24) * intensity) << 24;
    }
    p->startColour = p->colour = start;
    p->endColour = end;
    // Only a starting value. The drawn flags are still 0, so nothing reads these until
    // StreakCorners has stored a camera-relative position over them.
    for (int v = 0; v < kNumViews; ++v)
        for (int i = 0; i < 3; ++i) p->previous[v][i] = p->position[i];
    return p;
}

bool CarParticle::IsNearCamera(const float* point) {
    // Distance is measured in the simulation's coordinates and from the first director's camera
    // only, so the test belongs before ToWorld. Without a camera nothing counts as near.
    SSCameraDirector* director = gCameraDirectors[0];
    camera* cam = director ? director->GetActiveCamera() : nullptr;
    if (!cam) return false;
    const Vec3& c = cam->GetPosition();
    const float d[3] = {point[0] - c[0], point[1] - c[1], point[2] - c[2]};
    return v3dot(d, d) <= kNearDistance * kNearDistance;
}

void CarParticle::EmitAt(const float* point, const float* direction, int type, float intensity,
                         const float* sourceVelocity, float ringMin, float ringMax) {
    if (!point || !IsNearCamera(point)) return;
    Emitter* e = FindEmitter(type);
    if (!e) return;
    intensity = Math_Clamp(intensity, 0.0f, 1.0f);
    float p[3];
    ToWorld(point, p);
    // Both radii must be nonzero for the ring to apply; the point is then moved sideways in the
    // ground plane by a random distance between them.
    if (ringMin != 0.0f && ringMax != 0.0f) {
        const float r = ringMin + Math_RandUnit() * (ringMax - ringMin), a = Math_RandUnit() * kTwoPi;
        p[0] += r * std::cos(a);
        p[2] += r * std::sin(a);
    }
    float dir[3] = {0, 0, 0}, src[3] = {0, 0, 0};
    if (direction) ToWorld(direction, dir), Normalise(dir);
    if (sourceVelocity) ToWorld(sourceVelocity, src);
    // A missing direction arrives as a zero vector, for which Emit skips the cone and adds no
    // forward speed.
    for (int i = 0; i < e->number; ++i) Emit(e, p, intensity, dir, nullptr, src, true, HasIntensityAlpha(type));
}

void CarParticle::EmitFromBody(const Newton* body, int type, float intensity, const float* offset) {
    if (!body) return;
    const float* pos = Newton::Getposition(body);
    if (!IsNearCamera(pos)) return;
    Emitter* e = FindEmitter(type);
    if (!e) return;
    intensity = Math_Clamp(intensity, 0.0f, 1.0f);
    float world[3], m[9];
    // The near test used the simulation's position; this one is used for emission without going
    // through ToWorld. The offset is given along the body's own axes, the rows of m.
    Newton::GetWorldPosition(body, world);
    Newton::GetRenderOrientation(body, m);
    if (offset)
        for (int i = 0; i < 3; ++i) world[i] += offset[0] * m[i] + offset[1] * m[3 + i] + offset[2] * m[6 + i];
    float dir[3], src[3];
    ToWorld(body->linearVel, src);
    ToWorld(body->linearVel, dir);
    Normalise(dir);
    for (int i = 0; i < e->number; ++i) Emit(e, world, intensity, dir, nullptr, src, true, HasIntensityAlpha(type));
}

static CarParticle::EmitHook gEmitHook = nullptr;

void CarParticle::SetEmitHook(EmitHook hook) { gEmitHook = hook; }

static void NoteEmit(const Car_tObj* car, int type, const float* point, float intensity) {
    // Called ahead of the emit functions' own checks, so the hook also hears of emissions that are
    // then refused and has to cope with a null car or point.
    if (gEmitHook) gEmitHook(car, type, point, intensity);
}

static bool PassesGate(Car_tObj* car, const float* point) {
    // A human's car emits at any distance, other cars only near the camera. The point is read
    // here, so callers test it for null first.
    return car && (car->IsHuman() || CarParticle::IsNearCamera(point));
}

void CarParticle::EmitSparks(Car_tObj* car, const float* point, float intensity, const float* /*direction*/) {
    NoteEmit(car, kSparks, point, intensity);
    if (!point || !PassesGate(car, point) || !car->GetBody()) return;
    Emitter* e = FindEmitter(kSparks);
    if (!e) return;
    intensity = Math_Clamp(intensity, 0.0f, 1.0f);
    const Newton* body = car->GetBody();
    // The caller's intensity sets only how many sparks fly, and by its square: with number 20, an
    // intensity of 0.5 gives 5. A light touch still gives one.
    const int count = std::max(1, int(intensity * intensity * float(e->number)));
    float p[3], dir[3], side[3];
    ToWorld(point, p);
    ToWorld(body->linearVel, dir);
    Normalise(dir);
    // Passing the contact normal as the side vector makes speedX throw the sparks off the surface.
    ToWorld(body->contact.normal, side);
    Normalise(side);
    for (int k = 0; k < count; ++k) {
        float src[3];
        // Each spark gets its own jitter of up to 3 on every axis, so a shower fans out. It is
        // added in the simulation's handedness, which is why z is turned afterwards.
        for (int i = 0; i < 3; ++i) src[i] = body->linearVel[i] + (Math_RandUnit() * 6.0f - 3.0f);
        src[2] = -src[2];
        Particle* s = Emit(e, p, 0.75f + 0.25f * Math_RandUnit(), dir, side, src, true, false);
        if (!s) continue;
        // Up to half of the life is taken away while life itself stays, so sparks die at different
        // times and start part of the way through their colour blend.
        s->lifeLeft = int16_t(s->lifeLeft - int(Math_RandUnit() * float(s->life / 2)));
        if (s->lifeLeft < 1) s->lifeLeft = 1;
        // A roll of 0.9 gives 2 and a roll below a third gives 0; the count is how many new sparks
        // Burst makes when this one dies.
        s->burstCount = uint8_t(int(Math_RandUnit() * 3.0f));
    }
}

void CarParticle::EmitExhaust(Car_tObj* car, const float* point, float intensity) {
    NoteEmit(car, kExhaust, point, intensity);
    if (!point || !PassesGate(car, point) || !car->GetBody()) return;
    Emitter* e = FindEmitter(kExhaust);
    if (!e) return;
    intensity = Math_Clamp(intensity, 0.0f, 1.0f);
    const Newton* body = car->GetBody();
    const float* f = Newton::GetForwardAxis(body);
    float p[3], src[3];
    const float dir[3] = {-f[0], f[1], f[2]};
    ToWorld(point, p);
    ToWorld(body->linearVel, src);
    // The alpha always follows the intensity here, so a weak exhaust is fainter as well as slower.
    for (int i = 0; i < e->number; ++i) Emit(e, p, intensity, dir, nullptr, src, true, true);
}

void CarParticle::EmitWheel(Car_tObj* car, int wheel, const float* point, int type, float intensity) {
    NoteEmit(car, type, point, intensity);
    if (type == 0 || intensity == 0.0f || !point || !PassesGate(car, point) || !car->GetBody()) return;
    Emitter* e = FindEmitter(type);
    if (!e) return;
    intensity = Math_Clamp(intensity, 0.0f, 1.0f);
    const Newton* body = car->GetBody();
    const CCarWheel& w = car->GetWheel(wheel);
    const float* f = Newton::GetForwardAxis(body);
    const float* r = Newton::GetOrientationMatrix(body);
    // Backwards along the ground: the forward axis reversed and then taken to the world's
    // handedness, which leaves z with its original sign.
    float dir[3] = {-f[0], 0.0f, f[2]};
    float angle = w.GetSlipAngle();
    const bool inner = wheel == 1 || wheel == 2;
    // A wheel turning backwards throws the other way, with an extra eighth of a turn whose sign
    // depends on the wheel's side.
    if (w.m_spin < 0.0f) {
        for (float& d : dir) d = -d;
        angle += inner ? -0.125f : 0.125f;
    }
    TurnAboutUp(dir, angle);
    const float sign = inner ? 1.0f : -1.0f;
    const float side[3] = {sign * r[0], sign * r[1], sign * r[2]};
    float p[3], src[3];
    ToWorld(point, p);
    ToWorld(body->linearVel, src);
    // For wheels 0 and 1 the start is moved back along the car's path by a thirtieth of a second
    // of travel, one unit at a speed of 30.
    if (wheel == 0 || wheel == 1)
        for (int i = 0; i < 3; ++i) p[i] -= src[i] / 30.0f;
    for (int i = 0; i < e->number; ++i) {
        Particle* q = Emit(e, p, intensity, dir, side, src, true, HasIntensityAlpha(type));
        if (!q) continue;
        // The magnitude comes from the emitter and the sign from the wheel, so the two sides roll
        // in opposite directions.
        q->spinSpeed = sign * std::fabs(q->spinSpeed);
        // Raised by half its size so that less of the quad starts below the contact point.
        q->position[1] += 0.5f * q->size;
    }
}

// ---- per step ----------------------------------------------------------------------------------

void CarParticle::Burst(Particle* p) {
    float dir[3] = {p->velocity[0], p->velocity[1], p->velocity[2]};
    // Without a velocity there is no direction to burst in.
    if (v3dot(dir, dir) == 0.0f) return;
    Normalise(dir);
    Emitter* e = p->emitter;
    // Everything needed from p is copied before emitting: its life has just reached 0, so
    // AllocParticle may hand out this very slot and Emit would wipe it.
    const float position[3] = {p->position[0], p->position[1], p->position[2]};
    const float velocity[3] = {p->velocity[0], p->velocity[1], p->velocity[2]};
    const int count = p->burstCount;
    for (int k = 0; k < count; ++k) {
        // Not rate gated, so a burst does not depend on the tick at which the spark died; the
        // detail setting still applies.
        Particle* q = Emit(e, position, 0.25f + 0.75f * Math_RandUnit(), dir, nullptr, nullptr, false, false);
        if (!q) continue;
        for (int i = 0; i < 3; ++i) q->velocity[i] += velocity[i];
        q->life = q->lifeLeft = int16_t(std::max(1, q->life / 2));
        q->invLife = 1.0f / float(q->life);
        // The children do not burst again, which ends the chain after one generation.
        q->burstCount = 0;
    }
}

void CarParticle::Update() {
    CallTrace_Note("CarParticle::Update");
    const int32_t ticks = SimClock::Get().GetTicks();
    if ((ticks & 1) == 0) {
        UpdateSplatters(0);
        UpdateSplatters(1);
    }
    // Zero for ticks 0 to 3 and nonzero for 4 to 7, and so on. The spiral and the colour blend
    // advance only in the nonzero half.
    const int32_t phase = (ticks / 2) & 2;
    for (Particle& p : mParticles) {
        if (p.lifeLeft <= 0 || !p.emitter) continue;
        const Emitter* e = p.emitter;
        // Past a quarter turn to either side the spin is pointed back towards upright, so the
        // particle rocks instead of rolling over.
        if (e->bottomHeavy) {
            if (p.angle > 0.25f) p.spinSpeed = -std::fabs(p.spinSpeed);
            else if (p.angle < -0.25f) p.spinSpeed = std::fabs(p.spinSpeed);
        }
        if (phase) {
            if (p.spinVelocity != 0.0f) {
                p.velocity[0] += std::sin(p.spiralPhase * kTwoPi) * p.spinRadius;
                p.velocity[2] += std::cos(p.spiralPhase * kTwoPi) * p.spinRadius;
                // The drag also wears down the spiral, so the circling fades along with the speed.
                p.spinRadiusVelocity *= e->drag;
                p.spinVelocity *= e->drag;
                p.spinRadius += p.spinRadiusVelocity;
                p.spiralPhase += p.spinVelocity;
            }
            if (p.startColour != p.endColour && p.life > 0) {
                // The share of the life already spent. With life 20 and 5 left it is 0.75, and a
                // channel going from 200 to 100 becomes 50 + 75 = 125.
                const float f = float(p.life - p.lifeLeft) / float(p.life);
                uint32_t out = 0;
                for (int shift = 24; shift >= 0; shift -= 8) {
                    const float s = float((p.startColour >> shift) & 0xFF), d = float((p.endColour >> shift) & 0xFF);
                    out |= ((uint32_t(s * (1.0f - f)) + uint32_t(d * f)) & 0xFF) << shift;
                }
                p.colour = out;
            }
        }
        p.spinSpeed *= e->drag;
        for (float& v : p.velocity) v *= e->drag;
        // A burst happens once, on the step that takes the life to 0; from then on the slot is
        // free and skipped.
        if (--p.lifeLeft == 0 && p.burstCount) Burst(&p);
    }
}

void CarParticle::Integrate() {
    const int32_t a = SimClock::Get().GetTicks() / 2;
    // The first call after a clear has no earlier time to measure from, and a step from zero would
    // fling the particles away.
    if (mIntegrateTicks < 0) {
        mIntegrateTicks = a;
        return;
    }
    const int32_t d = a - mIntegrateTicks;
    if (d <= 0) return;
    mIntegrateTicks = a;
    // After 8 ticks d is 4, v is 2 and seconds is 1/30. Size, angle and gravity advance by v,
    // positions by seconds, and the velocity is updated before it is used.
    const float v = float(d) / 2.0f, seconds = v / 60.0f;
    for (Particle& p : mParticles) {
        if (p.lifeLeft <= 0) continue;
        p.size += v * p.growthRate;
        p.angle += v * p.spinSpeed;
        p.velocity[1] += v * (p.emitter ? p.emitter->gravity : 0.0f);
        for (int i = 0; i < 3; ++i) p.position[i] += seconds * p.velocity[i];
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void CarParticle::BillboardCorners(const Particle& p, const View& cam, float out[6][3]) {
    const float s = std::sin(p.angle * kTwoPi), c = std::cos(p.angle * kTwoPi);
    float a[3], b[3], cc[3], d[3];
    for (int i = 0; i < 3; ++i) {
        // At angle 0 the corners lie straight up, right, down and left of the centre, so the quad
        // stands on a corner and size is half of its diagonal.
        const float R = cam.right[i] * p.size, U = cam.up[i] * p.size, P = p.position[i];
        a[i] = P - s * R + c * U;
        b[i] = P + c * R + s * U;
        cc[i] = P + s * R - c * U;
        d[i] = P - c * R - s * U;
    }
    const float* order[6] = {a, b, cc, cc, d, a};
    for (int k = 0; k < 6; ++k) std::memcpy(out[k], order[k], 12);
}

bool CarParticle::StreakCorners(Particle& p, int view, const View& cam, float out[6][3]) {
    bool draw = false;
    // A streak needs an earlier position. The first call for a view only records one and returns
    // false.
    if (p.drawn[view]) {
        const float* q = p.previous[view];
        float T[3];
        // The earlier position was stored relative to the camera, and here it is put back through
        // the camera as it is now. The tail therefore shows movement relative to the viewer, and a
        // particle keeping pace with the camera leaves hardly any streak.
        for (int i = 0; i < 3; ++i)
            T[i] = q[0] * cam.right[i] + q[1] * cam.up[i] + q[2] * cam.forward[i] + cam.position[i];
        const float k = v3dot(q, cam.right) < 0.0f ? -1.0f : 1.0f;
        const float z = p.size;
        float H1[3], H2[3];
        for (int i = 0; i < 3; ++i) {
            H1[i] = p.position[i] + z * cam.right[i] + k * z * cam.up[i];
            H2[i] = p.position[i] - z * cam.right[i] - k * z * cam.up[i];
        }
        // The first triangle repeats T and has no area, so the streak is the single triangle H1,
        // H2, T, while the vertex count stays at six as for a billboard.
        const float* order[6] = {T, T, H1, H1, H2, T};
        for (int j = 0; j < 6; ++j) std::memcpy(out[j], order[j], 12);
        draw = true;
    }
    const float rel[3] = {p.position[0] - cam.position[0], p.position[1] - cam.position[1],
                          p.position[2] - cam.position[2]};
    // Recorded on every call, drawn or not, so this must run once per view and frame; a second
    // call would shrink the streak to nothing.
    p.previous[view][0] = v3dot(rel, cam.right);
    p.previous[view][1] = v3dot(rel, cam.up);
    p.previous[view][2] = v3dot(rel, cam.forward);
    p.drawn[view] = 1;
    return draw;
}

void CarParticle::Render(SSCameraDirector* director) {
    CallTrace_Note("CarParticle::Render", director ? director->GetPlayerIndex() : -1);
    View cam;
    if (!ViewOf(director, &cam)) return;
    RenderView(director->GetPlayerIndex() == 1 ? 1 : 0, cam);
}

void CarParticle::RenderView(int view, const View& cam) {
    if (!(gLOD && gLOD->AreParticlesOn()) || WaitingForFocus()) return;
    CharacterSystem* characters = characterSystem();
    if (characters && characters->IsSequencePlaying()) return;
    // Both views draw the same particles, so only the first moves them.
    if (view == 0) Integrate();
    // The next links are shared between the views, so the lists are built anew for each. Only art
    // in use ends up with a list to draw.
    for (Art& a : mArt) a.head = nullptr;
    Particle* streaks = nullptr;
    for (Particle& p : mParticles) {
        if (p.lifeLeft <= 0 || !p.emitter) continue;
        Emitter* e = p.emitter;
        if (!e->art || !e->art->texture || !e->renderState) continue;
        const float rel[3] = {p.position[0] - cam.position[0], p.position[1] - cam.position[1],
                              p.position[2] - cam.position[2]};
        // Depth is negative in front of the camera, so a visible particle lies between 0 and minus
        // the emitter's render distance.
        const float depth = v3dot(rel, cam.forward);
        p.depth = depth;
        const bool streak = e->streaky != 0.0f;
        // A streak is also kept while its last position was less than one unit behind the camera,
        // so one that crosses the camera plane is not cut off.
        const bool drawn = (streak && p.drawn[view] && p.previous[view][2] < 1.0f) ||
                           (depth <= 0.0f && depth >= -e->renderDistance);
        if (drawn) {
            Particle** head = streak ? &streaks : &e->art->head;
            p.next = *head;
            *head = &p;
            continue;
        }
        // Forgetting the last position keeps a streak that comes back into view from being
        // stretched from where it left.
        p.drawn[view] = 0;
        // The particle has just gone past the viewer. Within one unit of the view axis both ways,
        // its offset serves directly as the splatter's screen position.
        if (e->splatterArt && depth > 0.0f && depth < kSplatterDepth) {
            const float sx = v3dot(rel, cam.right), sy = v3dot(rel, cam.up);
            if (std::fabs(sx) < 1.0f && std::fabs(sy) < 1.0f) AddSplatter(e, view, sx, sy, depth, e->splatterCount);
        }
    }

    // Particles are see-through, so they must not hide one another through the depth buffer;
    // writing is turned on again after the last list.
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    // Runs of the same texture and state make one draw each.
    auto drawList = [&](Particle* list, bool streak) {
        uint8_t* verts = Vertices();
        while (list) {
            Vexl::TAR* tex = list->emitter->art->texture;
            Vexl::GeoPrimState* state = list->emitter->renderState;
            int n = 0;
            for (; list && list->emitter->art->texture == tex && list->emitter->renderState == state; list = list->next) {
                float corners[6][3];
                // StreakCorners runs even when there is no buffer, so the recorded positions stay
                // up to date. The billboard branch always counts as drawn.
                if (streak ? !StreakCorners(*list, view, cam, corners) : (BillboardCorners(*list, cam, corners), false))
                    continue;
                if (!verts || n + 6 > kMaxVertices) continue;
                for (int k = 0; k < 6; ++k)
                    PutVertex(verts + size_t(n + k) * kVertexBytes, corners[k], list->colour, kUV[k][0], kUV[k][1]);
                n += 6;
            }
            DrawBatch(tex, state, n);
        }
    };
    for (Art& a : mArt) drawList(a.head, false);
    // Streaks share one list regardless of art, so a change of texture or state along it simply
    // starts a new batch.
    drawList(streaks, true);
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}

void CarParticle::ClearDrawnFlags(int view) {
    CallTrace_Note("CarParticle::ClearDrawnFlags", view);
    if (view < 0 || view >= kNumViews) return;
    // The next draw then only records positions, so no streak reaches across the moment of the
    // call.
    for (Particle& p : mParticles) p.drawn[view] = 0;
}

void CarParticle::AddSplatter(Emitter* e, int view, float x, float y, float /*depth*/, int count) {
    if (!e || view < 0 || view >= kNumViews || !(gLOD && gLOD->IsParticleDetailHigh())) return;
    // The counts are those of the last UpdateSplatters; splatters added since are not in them. The
    // range test keeps the type inside the table.
    if (e->type >= 1 && e->type < kNumTypes && mSplatterCounts[view][e->type] > e->splattersPerPlayer) return;
    // A chance of 0 means the splatter is not left to chance at all.
    if (e->splatterChance != 0.0f && Math_RandUnit() > e->splatterChance) return;
    Splatter* table = mSplatters[view];
    for (int k = 0; k < count; ++k) {
        Splatter* s = nullptr;
        for (int i = 0; i < kMaxSplatters && !s; ++i)
            if (table[i].life <= 0) s = &table[i];
        // A full table ends the attempt; unlike particles, live splatters are not pushed out.
        if (!s) return;
        float sx = x, sy = y;
        if (e->splatterVariance != 0.0f) {
            sx += (Math_RandUnit() * 2.0f - 1.0f) * e->splatterVariance;
            sy += (Math_RandUnit() * 2.0f - 1.0f) * e->splatterVariance;
        }
        bool crowded = false;
        for (int i = 0; i < kMaxSplatters && !crowded; ++i) {
            const Splatter& o = table[i];
            // Too close means within half the other splatter's size on both axes. Only this try is
            // given up, and the next one rolls a new place.
            crowded = o.life > 0 && std::fabs(o.x - sx) < 0.5f * o.size && std::fabs(o.y - sy) < 0.5f * o.size;
        }
        if (crowded) continue;
        const int32_t life = std::max<int32_t>(2, e->splatterLife);
        // With a life of 60 the result lies between 31 and 60, so splatters made together do not
        // vanish together. The floor of 2 keeps the divisor from being zero.
        s->life = life - int32_t(RAND_get() % uint32_t(life / 2));
        s->rotation = Math_RandUnit();
        s->x = sx;
        s->y = sy;
        s->z = -1.0f;
        s->size = e->splatterMaxSize - Math_RandUnit() * (e->splatterMaxSize / 2.0f);
        s->colour = e->splatterColour;
        s->emitter = e;
    }
}

void CarParticle::UpdateSplatters(int view) {
    if (view < 0 || view >= kNumViews) return;
    // Counted afresh in each pass, so nothing has to be subtracted when a splatter dies.
    std::memset(mSplatterCounts[view], 0, sizeof mSplatterCounts[view]);
    for (Splatter& s : mSplatters[view]) {
        if (s.life <= 0 || !s.emitter) continue;
        const Emitter* e = s.emitter;
        if (e->type >= 1 && e->type < kNumTypes) ++mSplatterCounts[view][e->type];
        const int32_t life = std::max<int32_t>(2, e->splatterLife);
        // The fade runs from the emitter's alpha down to zero: 200 with 30 of 60 left gives 100.
        // The product is taken in 64 bits because the life comes from the ini and may be large.
        const uint32_t alpha = uint32_t(int64_t(e->splatterColour >> 24) * s.life / life);
        s.colour = (s.colour & 0x00FFFFFFu) | (alpha & 0xFF) << 24;
        --s.life;
        // An invisible splatter gives its slot back early.
        if (alpha == 0) s.life = 0;
    }
}

void CarParticle::SplatterCorners(const Splatter& sp, float W, float H, float out[6][2]) {
    const float s = std::sin(sp.rotation * kTwoPi) * sp.size, c = std::cos(sp.rotation * kTwoPi) * sp.size;
    const float x = sp.x, y = sp.y;
    // Maps -1..1 with y upwards to pixels with y downwards: on 640 by 480 a centre of (0.5, 0.5)
    // lands at (480, 120).
    const float a[2] = {(x - s) * W / 2 + W / 2, -(y + c) * H / 2 + H / 2};
    const float b[2] = {(x + c) * W / 2 + W / 2, -(y + s) * H / 2 + H / 2};
    const float cc[2] = {(x + s) * W / 2 + W / 2, -(y - c) * H / 2 + H / 2};
    const float d[2] = {(x - c) * W / 2 + W / 2, -(y - s) * H / 2 + H / 2};
    const float* order[6] = {a, b, cc, cc, d, a};
    for (int k = 0; k < 6; ++k) out[k][0] = order[k][0], out[k][1] = order[k][1];
}

void CarParticle::DrawSplatters(SSCameraDirector* director) {
    const int view = director && director->GetPlayerIndex() == 1 ? 1 : 0;
    CallTrace_Note("CarParticle::DrawSplatters", director ? view : -1);
    const float W = gVexlDisp ? float(gVexlDisp->GetWidth()) : 640.0f;
    const float H = gVexlDisp ? float(gVexlDisp->GetHeight()) : 480.0f;
    DrawSplattersView(view, W, H);
}

void CarParticle::DrawSplattersView(int view, float W, float H) {
    if (view < 0 || view >= kNumViews) return;
    Splatter* list = nullptr;
    for (int i = 0; i < kMaxSplatters; ++i) {
        // The shared buffer is sized for kMaxParticles quads and the loop below does not check for
        // room, so kMaxSplatters must not exceed kMaxParticles.
        Splatter& s = mSplatters[view][i];
        if (s.life <= 0 || !s.emitter || !s.emitter->splatterArt) continue;
        s.next = list;
        list = &s;
    }
    uint8_t* verts = Vertices();
    while (list) {
        Vexl::TAR* tex = list->emitter->splatterArt->texture;
        Vexl::GeoPrimState* state = list->emitter->splatterRenderState;
        int n = 0;
        for (; list && list->emitter->splatterArt->texture == tex && list->emitter->splatterRenderState == state;
             list = list->next) {
            // The list is still walked to its end without a buffer, since the outer loop stops
            // only when it is empty.
            if (!verts) continue;
            float corners[6][2];
            SplatterCorners(*list, W, H, corners);
            for (int k = 0; k < 6; ++k) {
                const float p[3] = {corners[k][0], corners[k][1], -1.0f};
                PutVertex(verts + size_t(n + k) * kVertexBytes, p, list->colour, kUV[k][0], kUV[k][1]);
            }
            n += 6;
        }
        // Art loaded without a device has no texture, and its batch is passed over.
        if (tex) DrawBatch(tex, state, n);
    }
}
