/*
 * Checks the particle code from file parsing to presented pixels, on a started platform with a
 * live particle system. Most tests build a file image or an effect in memory, run emitters or the
 * shared particle buffer by hand and compare exact numbers. Spawning is checked by reading the
 * random sequence ahead and repeating the arithmetic, drawing by a hook on the quads and by
 * counting pixels. The buffer, the current level of detail and the depth sorter are shared by
 * whatever a test creates, so tests empty the buffer between cases and before local effects go
 * away.
 */
#include "source/game_objects/special_effects/particlesystem.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/rand.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/special_effects/particleeffect.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/game_objects/special_effects/particlerenderer.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/math/mathkrv.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/renderobject.h"
#include "vexl/viewport.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/particles.h"
#include "tools/datakit/lib/shape.h"

namespace particles_test {

using datakit::ParticleEffectSpec;
using datakit::ParticleEmitterSpec;
using datakit::ParticleFileSpec;

constexpr float kTwoPi = 6.2831855f;

// The random numbers the next draws will give, read ahead from a known seed.
std::vector<float> Script(uint32_t seed, int n) {
    // The generator is seeded twice: once to read the numbers, once to rewind it, so the code
    // under test draws the same n values in the same order. Nothing else may draw between this
    // call and the tested one.
    RAND_seed(seed);
    std::vector<float> r;
    for (int i = 0; i < n; ++i) r.push_back(Math_RandUnit());
    RAND_seed(seed);
    return r;
}

// The indices are positions in the file: effects index the effect records, children the emitter
// records, counting emitters that end up not being created.
ParticleEmitterSpec Emitter(const std::string& name, std::vector<uint32_t> effects, std::vector<uint32_t> children = {}) {
    ParticleEmitterSpec e;
    e.name = name;
    e.effects = std::move(effects);
    e.children = std::move(children);
    return e;
}

// Every test starts with a level running, an empty set of managers and default fade distances.
// Tests that need level files end this level and start another.
class ParticleTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        system = particleSystem();
        ASSERT_NE(system, nullptr);
        ASSERT_EQ(gCurParticleSystem, system);
        system->LevelInit();
        buffer = system->GetParticleBuffer();
        ASSERT_NE(buffer, nullptr);
        // The expected fades and cull distances are worked out from the default values, so they
        // must not depend on settings read at start-up.
        gCurParticleLOD->SetDefaults();
    }
    void TearDown() override {
        // The hook goes first because a test's lambda may refer to locals that no longer exist.
        // The managers follow while the level and its buffer are still there, since destroying one
        // takes its particles out of the buffer.
        ParticleRender_SetDrawHook({});
        managers.clear();
        system->LevelDeInit();
        PlatformEnv::TearDown();
    }
    // The image is a local that ends with this call, so the manager must not keep pointers into
    // it. Managers pile up in the vector until TearDown, which keeps emitters from an earlier Load
    // valid after a later one. Without a shape bank the effects get no textures.
    ParticleManager* Load(const ParticleFileSpec& layout) {
        const datakit::Bytes image = datakit::ParticleFileBuild(layout);
        managers.push_back(std::make_unique<ParticleManager>(nullptr, uint32_t(CLASS_LEVEL)));
        managers.back()->Parse(image.data(), uint32_t(image.size()));
        return managers.back().get();
    }
    // A particle of its own effect at a graphics position, ready to be prepared.
    Particle* Place(ParticleEffect* effect, float x, float y, float z, float age = 0.0f) {
        // An inverse lifetime of 1 makes age and normalised age the same number, so age 0.5 is the
        // middle of life. The half sizes are 1, with no rotation and no growth. There must be a
        // free slot, as the result is written to at once.
        Particle* p = buffer->Alloc(effect);
        *p = Particle{{x, y, z}, age, {0, 0, 0}, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0, 0, effect, 0};
        return p;
    }
    // The camera at the origin looking down the simulation's +z: view depth is -z of graphics.
    static camera Ahead() {
        camera c;
        c.SetPosition(Vec3(0, 0, 0));
        c.SetLookAt(Vec3(0, 0, 1));
        c.SetUpVector(Vec3(0, 1, 0));
        return c;
    }

    ParticleSystem* system = nullptr;
    // Belongs to the running level: a test that ends and restarts the level and still needs the
    // buffer has to fetch it again.
    ParticleBuffer* buffer = nullptr;
    std::vector<std::unique_ptr<ParticleManager>> managers;
};

// ---- the file ------------------------------------------------------------------------------------

TEST_F(ParticleTest, ReferencesMakeTheirOwnEffectsAndChildrenShareTheirs) {
    ParticleFileSpec layout;
    layout.effects.resize(3);
    // The file word is alpha, red, green, blue from the top byte, while the effect keeps red,
    // green, blue, alpha; 0x10 therefore turns up at index 3 and 0x20 at index 0.
    layout.effects[1].colour[0] = 0x10203040u;
    // File positions are a 0, b 1, empty 2, parent 3, many 4 and onlyChildren 5, so parent's
    // children 1 and 2 are b and the empty record. An emitter with children but no effects of its
    // own is still created; only the one with neither is left out.
    layout.emitters = {Emitter("a", {0, 1}), Emitter("b", {1}), Emitter("empty", {}), Emitter("parent", {2}, {1, 2}),
                     Emitter("many", {0, 1, 2, 0, 1, 2, 0}), Emitter("onlyChildren", {}, {0, 1, 0, 1})};
    ParticleManager* m = Load(layout);
    ASSERT_EQ(m->GetNumEmitters(), 5) << "the empty record creates nothing";
    // The terms are a, b, parent and many. The seven references of "many" make seven effects
    // although an emitter has five slots; children add no effects, as they share those of the
    // emitter they name.
    EXPECT_EQ(m->GetNumEffects(), 2 + 1 + 1 + 7) << "every reference makes an effect, also past the fifth";
    ParticleEmitter* a = m->FindEmitter("a");
    ParticleEmitter* b = m->FindEmitter("b");
    ParticleEmitter* parent = m->FindEmitter("parent");
    ASSERT_TRUE(a && b && parent);
    EXPECT_EQ(m->FindEmitter("empty"), nullptr);
    EXPECT_NE(a->GetSlotEffect(1), b->GetSlotEffect(0)) << "two emitters naming one record";
    EXPECT_FLOAT_EQ(a->GetSlotEffect(1)->colour0[3], 0x10);  // alpha, red, green, blue
    EXPECT_FLOAT_EQ(a->GetSlotEffect(1)->colour0[0], 0x20);
    EXPECT_FLOAT_EQ(a->GetSlotEffect(1)->colour0[2], 0x40);
    ASSERT_EQ(parent->GetSlotCount(), 2) << "the empty child adds nothing";
    EXPECT_EQ(parent->GetSlotEffect(1), b->GetSlotEffect(0)) << "a child's effects are shared";
    EXPECT_EQ(m->FindEmitter("many")->GetSlotCount(), 5);
    ParticleEmitter* only = m->FindEmitter("onlyChildren");
    // Children 0, 1, 0, 1 bring a's two effects, b's one and a's two again, which fills the five
    // slots before the last b.
    ASSERT_EQ(only->GetSlotCount(), 5);
    EXPECT_EQ(only->GetSlotEffect(0), a->GetSlotEffect(0));
    EXPECT_EQ(only->GetSlotEffect(2), b->GetSlotEffect(0));
    EXPECT_EQ(only->GetSlotEffect(3), a->GetSlotEffect(0));
    EXPECT_EQ(only->GetSlotEffect(4), a->GetSlotEffect(1)) << "the second b is past the fifth slot";
}

TEST_F(ParticleTest, BadFilesLoadNothingOrSkipTheirBadParts) {
    struct Case {
        const char* what;
        void (*edit)(ParticleFileSpec*);
        int emitters, effects;
    };
    // The good file has a 12-byte header, two effects up to byte 260 and two 108-byte emitters
    // ending at 368 and 476; the truncated one stops at 418, inside the second emitter, so only
    // the first survives. An index count of 0x40000000 times 4 wraps to 0 in 32 bits, so a length
    // check done in plain 32-bit arithmetic would let it through. Bad single indices cost only
    // themselves: {0, 2, 0xFFFFFFFF} still yields effect 0.
    const Case cases[] = {
        {"version 6", [](ParticleFileSpec* s) { s->version = 6; }, 0, 0},
        {"version 8", [](ParticleFileSpec* s) { s->version = 8; }, 0, 0},
        {"effect index past E", [](ParticleFileSpec* s) { s->emitters[0].effects = {0, 2, 0xFFFFFFFFu}; }, 2, 2},
        {"child index past N", [](ParticleFileSpec* s) { s->emitters[1].children = {5, 0x7FFFFFFF}; }, 2, 2},
        {"E larger than the file", [](ParticleFileSpec* s) { s->effectCountField = 1000000; }, 0, 0},
        {"index list past the end", [](ParticleFileSpec* s) { s->emitters[1].numEffectsField = 0x40000000; }, 1, 1},
        {"truncated in the second emitter", [](ParticleFileSpec* s) { s->truncateTo = 12 + 2 * 124 + 108 + 50; }, 1, 1},
        {"header only", [](ParticleFileSpec* s) { s->truncateTo = 8; }, 0, 0},
        {"N larger than the records", [](ParticleFileSpec* s) { s->emitterCountField = 50; }, 2, 2},
    };
    for (const Case& c : cases) {
        ParticleFileSpec layout;
        layout.effects.resize(2);
        layout.emitters = {Emitter("a", {0}), Emitter("b", {1})};
        // Each case edits a fresh layout, so one case's damage does not carry over to the next.
        c.edit(&layout);
        ParticleManager* m = Load(layout);
        EXPECT_EQ(m->GetNumEmitters(), c.emitters) << c.what;
        EXPECT_EQ(m->GetNumEffects(), c.effects) << c.what;
    }
}

TEST_F(ParticleTest, TheHundredAndFirstCreationStopsAndTheParserGoesOn) {
    ParticleFileSpec layout;
    layout.effects.resize(1);
    // Two references each use up the 100 effects with emitters e0 to e49. From e50 on emitters are
    // still created, without slots, until they too reach 100 at e99; the last 20 records create
    // nothing.
    for (int i = 0; i < 120; ++i) layout.emitters.push_back(Emitter("e" + std::to_string(i), {0, 0}));
    ParticleManager* m = Load(layout);
    EXPECT_EQ(m->GetNumEmitters(), 100);
    EXPECT_EQ(m->GetNumEffects(), 100);
    EXPECT_EQ(m->FindEmitter("e49")->GetSlotCount(), 2);
    EXPECT_EQ(m->FindEmitter("e50")->GetSlotCount(), 0) << "no effect objects left";
    EXPECT_EQ(m->NewEffect(), nullptr);
}

// The level's demo particle file and shapes, written where the level start reads them.
void WriteLevelParticles() {
    std::string error;
    datakit::Bytes shapes;
    // An ASSERT returns from the function it stands in, which is why this helper returns void.
    ASSERT_TRUE(datakit::DemoParticleShapes(&shapes, &error)) << error;
    const std::string mpb = Fs_MapPath(BWorld_GetLevelDataPath("particle.mpb"));
    const std::string fsh = Fs_MapPath(BWorld_GetLevelDataPath("particle.fsh"));
    ASSERT_TRUE(datakit::WriteFile(mpb, datakit::ParticleFileBuild(datakit::DemoParticles()), &error)) << error;
    ASSERT_TRUE(datakit::WriteFile(fsh, shapes, &error)) << error;
}

void RemoveLevelParticles() {
    // Removed so that the level starts of later tests do not pick these files up.
    std::remove(Fs_MapPath(BWorld_GetLevelDataPath("particle.mpb")).c_str());
    std::remove(Fs_MapPath(BWorld_GetLevelDataPath("particle.fsh")).c_str());
}

// Fills a block with rubbish before it goes back to the heap: whatever still reads it sees the rubbish.
bool ScribblingFree(void* block) {
    // The fill must come before MEM_free, while the block and its size can still be asked for. A
    // pointer that MEM_ptrok turns down is passed on unfilled.
    if (MEM_ptrok(block)) std::memset(block, 0xDD, MEM_size(block));
    return MEM_free(block);
}

TEST_F(ParticleTest, TheLevelStartLoadsTheLevelsFileAndShapes) {
    EXPECT_EQ(gCurParticleLOD, gLOD->GetWorldParticleLOD());
    // The fixture has already started a level without these files, so it is ended first and
    // started again once they are written.
    system->LevelDeInit();
    WriteLevelParticles();
    system->LevelInit();
    buffer = system->GetParticleBuffer();
    ParticleManager* level = system->GetLevelParticleManager();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetNumEmitters(), 2);
    EXPECT_TRUE(level->GetEmitter(0)->IsActive() && level->GetEmitter(1)->IsActive());
    // References to the same record make separate effects, so one shared object shows that the
    // second emitter got it through a child link.
    EXPECT_EQ(level->GetEmitter(1)->GetSlotEffect(0), level->GetEmitter(0)->GetSlotEffect(0));
    ASSERT_NE(level->GetEffect(0)->GetTexture(), nullptr) << "\"smok\" is in the level's shapes";
    // The flag is true for odd i, so the emitters run on 15 of the 30 steps.
    for (int i = 0; i < 30; ++i) system->Update(i % 2 == 1);
    EXPECT_GT(buffer->GetNumUsed(), 0);
    RemoveLevelParticles();
}

TEST_F(ParticleTest, TheLevelEndReleasesTexturesBeforeTheShapesTheirRecordsLiveIn) {
    system->LevelDeInit();
    WriteLevelParticles();
    // The smoke shape with a stampack record: its texture keeps its record there, inside the bank.
    datakit::ShapeSpec smoke;
    smoke.name = "smok";
    smoke.width = smoke.height = 4;
    smoke.hasStampack = true;
    datakit::Bytes shapes;
    std::string error;
    ASSERT_TRUE(datakit::ShapeBankBuild({smoke}, datakit::ShapeBankOptions{}, &shapes, &error)) << error;
    ASSERT_TRUE(datakit::WriteFile(Fs_MapPath(BWorld_GetLevelDataPath("particle.fsh")), shapes, &error)) << error;
    system->LevelInit();
    ParticleManager* level = system->GetLevelParticleManager();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->GetEffect(0)->GetTexture(), nullptr);
    FILESYSOPTS saved{};
    saved.size = int32_t(sizeof(FILESYSOPTS));
    FILESYS_getopts(&saved);
    // Only the release function is swapped and the allocator stays, so blocks allocated before the
    // swap still go back through MEM_free. The swap covers LevelDeInit alone and is undone
    // directly after it.
    FILESYS_setmemcallbacks(saved.malloc, ScribblingFree);
    system->LevelDeInit();  // a texture released after its shapes would read the rubbish and crash
    FILESYS_setmemcallbacks(saved.malloc, saved.free);
    EXPECT_EQ(system->GetLevelParticleManager(), nullptr);
    RemoveLevelParticles();
}

TEST_F(ParticleTest, EffectsFromTheIniForm) {
    std::string error;
    // Values chosen to show each conversion: lifetime 120 becomes 2 seconds, a division by 60;
    // weight 9.8 becomes a downward change of 9.8 / 30 in each step; randemit.x of -3 gives a box
    // from -3 that is 6 wide. Colour -16777216 is 0xFF000000, opaque black.
    ASSERT_TRUE(datakit::IniWriteFile(Fs_MapPath("efx.ini"),
                                      {{"efx", {{"numParticles", "2"}}},
                                       {"efx000-3-000-000",
                                        {{"lifetime", "120"},
                                         {"startsize", "2"},
                                         {"endsize", "4"},
                                         {"weight", "9.8"},
                                         {"matid", "0"},
                                         {"randemit.x", "-3"},
                                         {"spawnRate", "59.999"},
                                         {"color.0", "-16777216"}}},
                                       {"efx001-3-000-000", {{"lifetime", "60"}}}},
                                      &error))
        << error;
    ParticleManager manager(nullptr, uint32_t(CLASS_LEVEL));
    ParticleEmitter* emitter = manager.NewEmitter();
    // Emptied so that the count afterwards covers only what loading the ini form reports.
    boxes.clear();
    emitter->LoadFromIni("efx.ini", &manager);
    EXPECT_EQ(boxes.size(), 1u) << "the second section lacks its required keys";
    // The incomplete second section still gets its slot: numParticles sets the count, and the
    // missing keys only raise the one box.
    ASSERT_EQ(emitter->GetSlotCount(), 2);
    const ParticleEffect* e = emitter->GetSlotEffect(0);
    EXPECT_FLOAT_EQ(e->lifetime.min, 2.0f);
    EXPECT_FLOAT_EQ(e->halfWidth.max, 2.0f);
    // The start size is divided in with 0.001 added, 4 / (2 + 0.001), hence 2.001.
    EXPECT_NEAR(e->endScale.min, 4.0f / 2.001f, 1e-6);
    EXPECT_FLOAT_EQ(e->gravityPerStep[1], -9.8f / 30.0f);
    EXPECT_FLOAT_EQ(e->boxMin[0], -3.0f);
    EXPECT_FLOAT_EQ(e->boxSize[0], 6.0f);
    // The rate gets the same 0.001: 59.999 becomes 60, and 1 / 60 / 60 is the period.
    EXPECT_NEAR(e->spawnPeriod.min, 1.0f / 60.0f / 60.0f, 1e-7);
    EXPECT_FLOAT_EQ(e->colour0[3], 255.0f);
    EXPECT_FLOAT_EQ(e->colour0[0], 0.0f);
    EXPECT_FLOAT_EQ(e->colour1[0], 255.0f) << "absent colours are -1: white";
    EXPECT_EQ(e->GetTexture(), nullptr);
    // The parsed ini is dropped from the cache so that a later test does not meet it there.
    IniCache_Flush();
}

// ---- spawning ------------------------------------------------------------------------------------

TEST_F(ParticleTest, SpawnPeriodsAndCatchUpAges) {
    ParticleFileSpec layout;
    layout.effects.resize(1);
    layout.effects[0].lifetime = 10.0f;
    layout.emitters = {Emitter("never", {0}), Emitter("fast", {0})};
    layout.emitters[0].spawnRate = 0.0f;
    layout.emitters[1].spawnRate = 75.0f;  // 2.5 a step
    ParticleManager* m = Load(layout);
    // A rate of 0 cannot be inverted, so the period becomes a million seconds.
    EXPECT_FLOAT_EQ(m->FindEmitter("never")->GetSlot(0).period, 1000000.0f);

    ParticleEmitter* fast = m->FindEmitter("fast");
    fast->SetActive(true);
    // One step adds 0.0333 s against a period of 0.0133 s. The first spawn leaves 0.02 and the
    // second 0.0067, which is less than a period and is carried into the next step. Those
    // remainders are also the particles' start ages, as if each had been born at its exact moment.
    fast->Update();
    // Two spawns: each starts with the time left after its own subtraction.
    ASSERT_EQ(buffer->GetNumUsed(), 2);
    const float step = 1.0f / 30.0f, period = 1.0f / 75.0f;
    EXPECT_FLOAT_EQ(buffer->GetSlot(0)->age, step - period);
    EXPECT_FLOAT_EQ(buffer->GetSlot(1)->age, step - 2 * period);
    EXPECT_NEAR(fast->GetSlot(0).time, step - 2 * period, 1e-7);

    // Time equal to the period waits.
    buffer->Reset();
    layout.emitters[1].spawnRate = 30.0f;
    ParticleEmitter* even = Load(layout)->FindEmitter("fast");
    even->SetActive(true);
    ParticleEmitterSlot& slot = const_cast<ParticleEmitterSlot&>(even->GetSlot(0));
    // Period and time are set by hand so that the first step lands exactly on the period, with no
    // rounding from the rate. The first update reaches 1/30, which is not more than the period;
    // the second reaches 2/30, spawns once and leaves 1/30 waiting again.
    slot.period = 1.0f / 30.0f;
    slot.time = 0.0f;
    even->Update();
    EXPECT_EQ(buffer->GetNumUsed(), 0);
    even->Update();
    EXPECT_EQ(buffer->GetNumUsed(), 1);
}

TEST_F(ParticleTest, AStartAgeNotBelowTheLifetimeMakesNothing) {
    ParticleEffect effect;
    effect.lifetime.SetFixed(0.5f);
    // Finish has to follow any change to the fields, as it computes the values that spawning and
    // colouring use.
    effect.Finish();
    ParticleEmitter emitter;
    const float none[3] = {0, 0, 0};
    // The test is strict: an age of 0.5 against a lifetime of 0.5 is already over, while 0.49
    // still gets a particle.
    effect.Spawn(emitter, none, 0.5f);
    EXPECT_EQ(buffer->GetNumUsed(), 0);
    effect.Spawn(emitter, none, 0.49f);
    EXPECT_EQ(buffer->GetNumUsed(), 1);
    EXPECT_FLOAT_EQ(buffer->GetSlot(0)->age, 0.49f);
}

TEST_F(ParticleTest, ALifetimeThatIsNoFiniteNumberMakesNothing) {
    // These slip through simple comparisons: NaN compares false with everything, and 1 / infinity
    // is 0, so such a particle would never reach normalised age 1 and would hold its slot for
    // good.
    for (float life : {std::nanf(""), INFINITY, -INFINITY}) {
        ParticleEffect effect;
        effect.lifetime.SetFixed(life);
        effect.Finish();
        ParticleEmitter emitter;
        const float none[3] = {0, 0, 0};
        effect.Spawn(emitter, none, 0.0f);
        EXPECT_EQ(buffer->GetNumUsed(), 0) << life;
    }
}

TEST_F(ParticleTest, OneBurstSpawnsOnlyInItsFirstOnPhase) {
    ParticleEffect effect;
    effect.emissionMode = ParticleEffect::kOneBurst;
    effect.onTime.SetFixed(0.1f);
    effect.spawnPeriod.SetFixed(0.02f);
    effect.lifetime.SetFixed(100.0f);
    effect.Finish();
    ParticleEmitter emitter;
    emitter.AddEffect(&effect);
    emitter.SetActive(true);
    for (int i = 0; i < 30; ++i) emitter.Update();
    const int burst = buffer->GetNumUsed();
    // The on phase of 0.1 s is three steps of 1/30 and holds five periods of 0.02. Rounding at
    // either edge can lose a spawn, so a range is accepted instead of exactly 5.
    EXPECT_GE(burst, 3);
    EXPECT_LE(burst, 5);
    // A further second adds nothing, since the mode does not return to an on phase.
    for (int i = 0; i < 30; ++i) emitter.Update();
    EXPECT_EQ(buffer->GetNumUsed(), burst);
    // Reset also switches the emitter off, so it has to be activated again before the burst can
    // restart.
    emitter.Reset();
    EXPECT_FALSE(emitter.IsActive());
    emitter.SetActive(true);
    emitter.Update();
    emitter.Update();
    EXPECT_GT(buffer->GetNumUsed(), burst) << "a reset starts the burst again";
    // The effect is a local, so its particles must leave the buffer before it goes out of scope.
    buffer->RemoveEffect(&effect);
}

TEST_F(ParticleTest, SpawnedPositionsVelocitiesAndSizesByDirectionMode) {
    ParticleEffect effect;
    effect.lifetime.SetRange(1.0f, 3.0f);
    effect.speed.SetRange(2.0f, 4.0f);
    effect.offset.SetRange(0.5f, 1.5f);
    effect.halfWidth.SetRange(1.0f, 2.0f);
    effect.halfHeight.SetRange(3.0f, 5.0f);
    effect.startScale.SetRange(0.5f, 1.0f);
    effect.endScale.SetRange(2.0f, 3.0f);
    effect.boxMin[0] = -1.0f;
    effect.boxMax[0] = 1.0f;
    effect.boxMax[1] = 2.0f;
    // Equal limits give a constant 4 on this axis, yet the range still uses up a random number, as
    // the expected values below show.
    effect.boxMin[2] = 4.0f;
    effect.boxMax[2] = 4.0f;
    effect.coneAxis[0] = 0.0f;
    effect.coneAxis[1] = 1.0f;
    effect.coneHalfAngle = 0.25f;
    ParticleEmitter emitter;
    const float at[3] = {10, 20, 30};
    emitter.SetPosition(at);
    const float inherited[3] = {0.5f, 0, 0};
    const float a = 0.25f;
    for (int mode : {ParticleEffect::kBox, ParticleEffect::kSphere, ParticleEffect::kCone}) {
        effect.directionMode = mode;
        effect.Finish();
        // Twelve numbers are enough for every mode: box uses 10, sphere and cone 11. Each mode has
        // its own seed.
        const std::vector<float> r = Script(1234u + uint32_t(mode), 12);
        buffer->Reset();
        effect.Spawn(emitter, inherited, a);
        ASSERT_EQ(buffer->GetNumUsed(), 1);
        const Particle& p = *buffer->GetSlot(0);
        // From here k walks through the draws in the order Spawn must make them: lifetime,
        // direction, speed and offset, rotation, spin, start scale, width, height, end scale.
        // Adding, removing or swapping a draw in Spawn shifts every value after it and fails this
        // test.
        size_t k = 0;
        const float life = 1.0f + r[k++] * 2.0f;
        EXPECT_FLOAT_EQ(p.inverseLifetime, 1.0f / life) << mode;
        float d[3], v[3], pos[3];
        if (mode == ParticleEffect::kBox) {
            // In box mode the three draws are the velocity itself. Speed and offset are neither
            // used nor drawn, so the particle starts at the emitter apart from the distance
            // covered during its start age.
            v[0] = -1.0f + r[k++] * 2.0f;
            v[1] = 0.0f + r[k++] * 2.0f;
            v[2] = 4.0f + r[k++] * 0.0f;
            for (int i = 0; i < 3; ++i) {
                v[i] += inherited[i];
                pos[i] = v[i] * a + at[i];
            }
        } else {
            if (mode == ParticleEffect::kSphere) {
                // Drawing z evenly from -1 to 1 and then an angle spreads directions evenly over
                // the sphere; drawing two angles would crowd them at the poles.
                const float t = r[k++] * kTwoPi, z = 2.0f * r[k++] - 1.0f, w = std::sqrt(1.0f - z * z);
                d[0] = std::cos(t) * w;
                d[1] = std::sin(t) * w;
                d[2] = z;
            } else {
                // Axis +y: u = (1, 0, 0), v = y x u = (0, 0, -1).
                const float t = r[k++] * kTwoPi;
                // The 0.25 set above is revolutions across the whole cone, so its edge lies 0.125
                // revolutions, 45 degrees, from the axis. The cosine then runs from 1 down to
                // 0.7071, and drawing it evenly spreads directions evenly over the cap.
                const float cap = 1.0f - std::cos(0.125f * kTwoPi);
                const float c = 1.0f - r[k++] * cap, s = std::sqrt(1.0f - c * c);
                d[0] = std::cos(t) * s;
                d[1] = c;
                d[2] = -std::sin(t) * s;
            }
            const float speed = 2.0f + r[k++] * 2.0f, offset = 0.5f + r[k++] * 1.0f;
            for (int i = 0; i < 3; ++i) {
                // The offset shifts the start along the drawn direction only, whereas the
                // inherited velocity counts in both the speed and the distance covered during the
                // start age.
                v[i] = d[i] * speed + inherited[i];
                pos[i] = v[i] * a + d[i] * offset + at[i];
            }
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p.velocity[i], v[i], 1e-5) << mode << " axis " << i;
            EXPECT_NEAR(p.position[i], pos[i], 1e-4) << mode << " axis " << i;
        }
        // Rotation and spin keep the effect's default ranges, -0.5 to 0.5 and -1 to 1.
        const float rotation = -0.5f + r[k++], spin = -1.0f + r[k++] * 2.0f;
        EXPECT_FLOAT_EQ(p.rotation, rotation);
        EXPECT_FLOAT_EQ(p.rotationSpeed, spin);
        // One start scale serves both width and height, so the quad keeps the proportions drawn
        // for it.
        const float s = 0.5f + r[k++] * 0.5f;
        const float hw = (1.0f + r[k++]) * s, hh = (3.0f + r[k++] * 2.0f) * s;
        const float e = 2.0f + r[k++];
        EXPECT_FLOAT_EQ(p.halfWidth, hw) << mode;
        EXPECT_FLOAT_EQ(p.halfHeight, hh) << mode;
        // The change is taken from the half width that is already scaled. With s = 0.5, e = 2 and
        // a drawn width of 2, the half width is 1 and the change 1.5.
        EXPECT_FLOAT_EQ(p.halfWidthChange, (e - s) * hw) << mode;
        EXPECT_FLOAT_EQ(p.halfHeightChange, (e - s) * hh) << mode;
    }
    buffer->Reset();
}

// ---- the step ------------------------------------------------------------------------------------

TEST_F(ParticleTest, ExpiryOnTheStepAndTheSwappedParticleMovesInTheSamePass) {
    ParticleEffect effect;
    // With a step of 1/30 s the acceleration takes 1 off the y velocity per step, and friction
    // halves the speed.
    effect.frictionPerStep = 0.5f;
    effect.acceleration[1] = -30.0f;
    effect.Finish();
    Particle* dying = Place(&effect, 0, 0, 0);
    dying->inverseLifetime = 1.0f / (1.0f / 30.0f);  // reaches exactly 1.0 on this step
    Particle* last = Place(&effect, 0, 0, 0);
    last->velocity[0] = 3.0f;
    last->rotationSpeed = 3.0f;
    last->inverseLifetime = 0.1f;
    buffer->Update();
    ASSERT_EQ(buffer->GetNumUsed(), 1);
    // Removing slot 0 moves the last live particle into it. The pass must then handle slot 0
    // again, or that particle would miss this step and the values below would still be those it
    // started with.
    ASSERT_EQ(buffer->GetSlot(0), last);
    // The move uses the speed from before friction, 3 / 30 = 0.1; only then is it halved to 1.5.
    // The y speed is a full -1, so acceleration is added after friction.
    EXPECT_FLOAT_EQ(last->position[0], 0.1f);
    EXPECT_FLOAT_EQ(last->velocity[0], 1.5f);
    EXPECT_FLOAT_EQ(last->velocity[1], -1.0f);
    EXPECT_FLOAT_EQ(last->rotation, 0.1f);
    EXPECT_FLOAT_EQ(last->age, 1.0f / 30.0f);

    // The only live particle goes: the pool is still every particle once.
    last->inverseLifetime = 1000.0f;
    buffer->Update();
    EXPECT_EQ(buffer->GetNumUsed(), 0);
    std::vector<int> seen(gMaxParticles, 0);
    // The slots are a permutation of the storage. A removal that overwrote a pointer instead of
    // swapping it would leave one particle listed twice and another lost, and only a count over
    // the whole pool shows that.
    for (int i = 0; i < gMaxParticles; ++i) ++seen[buffer->GetSlot(i) - buffer->GetStorage()];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), gMaxParticles);
}

TEST_F(ParticleTest, AFullBufferRefusesTheNextParticle) {
    ParticleEffect effect;
    for (int i = 0; i < gMaxParticles; ++i) ASSERT_NE(buffer->Alloc(&effect), nullptr);
    EXPECT_EQ(buffer->Alloc(&effect), nullptr);
    EXPECT_EQ(buffer->GetNumUsed(), gMaxParticles);
    ParticleEmitter emitter;
    const float none[3] = {0, 0, 0};
    // Spawning into a full buffer must give up quietly, as Alloc returns null.
    effect.Spawn(emitter, none, 0.0f);
    EXPECT_EQ(buffer->GetNumUsed(), gMaxParticles);
    buffer->Reset();
}

TEST_F(ParticleTest, NoParticlesStopsSpawningOnlyAndLevelResetClearsAll) {
    ParticleFileSpec layout;
    layout.effects.resize(1);
    layout.effects[0].lifetime = 0.2f;
    layout.emitters = {Emitter("a", {0})};
    layout.emitters[0].spawnRate = 60.0f;
    ParticleManager* m = Load(layout);
    m->ActivateAll();
    // Time does not build up on even steps either: the emitters are not run at all.
    m->Update(false);
    EXPECT_EQ(buffer->GetNumUsed(), 0) << "even steps do nothing";
    m->Update(true);
    const int live = buffer->GetNumUsed();
    EXPECT_GT(live, 0);
    ArgManager::SetFlag(ARG_NOPARTICLES, 1);
    // With the flag set the manager spawns nothing, and it does not age or remove live particles;
    // that is the buffer's work, done through the system's update below.
    m->Update(true);
    EXPECT_EQ(buffer->GetNumUsed(), live);
    // Ten steps make a third of a second, longer than the 0.2 s lifetime, so every particle has
    // expired.
    for (int i = 0; i < 10; ++i) system->Update(true);
    EXPECT_EQ(buffer->GetNumUsed(), 0) << "the live ones still expire";
    // The flag is global, so it has to be cleared for the rest of this test and for the ones after
    // it.
    ArgManager::SetFlag(ARG_NOPARTICLES, 0);

    m->Update(true);
    EXPECT_GT(buffer->GetNumUsed(), 0);
    // Two separate resets: the manager's stops its emitters, the system's empties the buffer. The
    // update that follows shows that the emitters do not start again by themselves.
    m->Reset();
    system->LevelReset();
    EXPECT_EQ(buffer->GetNumUsed(), 0);
    m->Update(true);
    EXPECT_EQ(buffer->GetNumUsed(), 0) << "reset emitters stay inactive";
}

TEST_F(ParticleTest, DestroyingAManagerTakesItsParticlesOutOfTheBuffer) {
    ParticleEffect other;
    Place(&other, 0, 0, 0);
    ParticleFileSpec layout;
    layout.effects.resize(1);
    layout.emitters = {Emitter("a", {0})};
    layout.emitters[0].spawnRate = 300.0f;
    ParticleManager* m = Load(layout);
    m->ActivateAll();
    m->Update(true);
    // A rate of 300 gives about ten spawns in one step, plus the particle of the unrelated effect.
    ASSERT_GT(buffer->GetNumUsed(), 5);
    managers.clear();
    ASSERT_EQ(buffer->GetNumUsed(), 1);
    // The survivor belongs to an effect outside the manager, so removal goes by effect and not by
    // emptying the buffer.
    EXPECT_EQ(buffer->GetSlot(0)->effect, &other);
    buffer->Reset();
}

// ---- level of detail -----------------------------------------------------------------------------

TEST_F(ParticleTest, LODKeysAndTheirDefaults) {
    const std::string path = Fs_MapPath("lod.ini");
    std::string error;
    ASSERT_TRUE(datakit::IniWriteFile(path,
                                      {{"set",
                                        {{"worldParticle.periodFactor", "2"},
                                         {"worldParticle.lifetimeFactor", "3"},
                                         {"worldParticle.scaleFactor", "4"},
                                         {"worldParticle.farFadeIn", "100"},
                                         {"worldParticle.farFadeOut", "100"}}},
                                       {"none", {{"other", "1"}}}},
                                      &error))
        << error;
    IniLoadFile ini("lod.ini");
    ParticleLOD lod;
    lod.ReadFromIni(ini, "set");
    EXPECT_FLOAT_EQ(lod.GetFactor(ParticleLOD::kPeriod), 2.0f);
    EXPECT_FLOAT_EQ(lod.GetFactor(ParticleLOD::kScale), 4.0f);
    EXPECT_FLOAT_EQ(lod.GetFarFadeInSquared(), 10000.0f);
    // The scale is 1 / (in - out), which would divide by zero when both are 100; the difference of
    // 0 is stored instead.
    EXPECT_FLOAT_EQ(lod.GetFarFadeScale(), 0.0f) << "equal distances keep the difference";
    // The same object is read again from a section without these keys, so the defaults must
    // replace the earlier values and not leave them standing.
    lod.ReadFromIni(ini, "none");
    EXPECT_FLOAT_EQ(lod.GetFactor(ParticleLOD::kPeriod), 1.0f);
    EXPECT_FLOAT_EQ(lod.GetFactor(ParticleLOD::kLifetime), 1.0f);
    EXPECT_FLOAT_EQ(lod.GetFactor(ParticleLOD::kScale), 1.0f);
    EXPECT_FLOAT_EQ(lod.GetFarFadeIn(), 300.0f);
    EXPECT_FLOAT_EQ(lod.GetFarFadeOutSquared(), 325.0f * 325.0f);
    // 1 / (300 - 325) is -0.04.
    EXPECT_FLOAT_EQ(lod.GetFarFadeScale(), -0.04f);
    IniCache_Flush();
}

// ---- the renderer --------------------------------------------------------------------------------

TEST_F(ParticleTest, FadingAndColoursByDepthAndAge) {
    ParticleEffect effect;
    const float c0[4] = {10, 20, 30, 200}, c1[4] = {50, 60, 70, 100}, c2[4] = {90, 100, 110, 0};
    for (int i = 0; i < 4; ++i) {
        effect.colour0[i] = c0[i];
        effect.colour1[i] = c1[i];
        effect.colour2[i] = c2[i];
    }
    effect.Finish();
    struct Case {
        float depth, age;
        bool drawn;
        uint32_t colour;
    };
    // Depths 1 and 300 are both just outside the limits. At 1.25 the near fade is 0.5, halving
    // alpha 200 to 100, 0x64. Age 0.25 lies midway between the first two colours, so alpha is 150,
    // 0x96. At age 0.999 alpha is 0.2 and truncates to 0, yet the particle is still binned.
    const Case cases[] = {
        {1.0f, 0.0f, false, 0},          {0.5f, 0.0f, false, 0},
        {300.0f, 0.0f, false, 0},        {299.0f, 0.0f, true, 0xC80A141Eu},
        {1.25f, 0.0f, true, 0x640A141Eu}, {10.0f, 0.5f, true, 0x64323C46u},
        {10.0f, 0.25f, true, 0x961E2832u}, {10.0f, 0.999f, true, 0x0059636Du},
    };
    const camera cam = Ahead();
    for (const Case& c : cases) {
        // Both resets are needed: the buffer's drops the previous particle, the renderer's empties
        // the buckets, whose count would otherwise keep growing from case to case.
        buffer->Reset();
        system->ResetRender();
        Particle* p = Place(&effect, 0, 0, -c.depth, c.age);
        buffer->PrepareView(cam);
        // The depth is stored for rejected particles too, so it is checked in every case.
        EXPECT_FLOAT_EQ(p->viewDepth, c.depth);
        ParticleRender* render = system->GetParticleRender();
        EXPECT_EQ(render->m_numBucketParticles, c.drawn ? 1 : 0) << c.depth;
        if (c.drawn) {
            EXPECT_EQ(p->colour, c.colour) << c.depth << " " << c.age;
        }
    }
    // Age 1 takes colour2 (the step would remove it first).
    buffer->Reset();
    system->ResetRender();
    Particle* old = Place(&effect, 0, 0, -10.0f, 1.0f);
    buffer->PrepareView(cam);
    EXPECT_EQ(system->GetParticleRender()->m_numBucketParticles, 1) << "alpha 0 is not below 0";
    EXPECT_EQ(old->colour, 0x005A646Eu);
    // A negative alpha is skipped, not wrapped.
    effect.colour2[3] = -100.0f;
    effect.Finish();
    buffer->Reset();
    system->ResetRender();
    Place(&effect, 0, 0, -10.0f, 0.9f);
    buffer->PrepareView(cam);
    EXPECT_EQ(system->GetParticleRender()->m_numBucketParticles, 0);
    buffer->Reset();
    system->ResetRender();
}

TEST_F(ParticleTest, BucketsKeysAndOnlyNonEmptyBucketsReachTheSorter) {
    EXPECT_EQ(ParticleRender::BucketFor(49.9f), 0);
    EXPECT_EQ(ParticleRender::BucketFor(50.0f), 1);
    EXPECT_EQ(ParticleRender::BucketFor(900.0f), 17);
    EXPECT_EQ(ParticleRender::BucketFor(-3.0f), 0);

    ParticleEffect effect;
    // Three depths share bucket 1 and one is in bucket 0. They are placed in this order because
    // the key is the mean of the first and last to arrive, (60 + 90) / 2.
    for (float depth : {60.0f, 75.0f, 90.0f, 10.0f}) Place(&effect, 0, 0, -depth);
    gDepthSorter.SetViewPort(nullptr);
    const camera cam = Ahead();
    buffer->PrepareView(cam);
    ParticleRender* render = system->GetParticleRender();
    render->SortView(cam);
    EXPECT_FLOAT_EQ(render->GetBucket(1).depthKey, 75.0f) << "mean of the first and last of the bucket";
    EXPECT_EQ(render->GetBucket(1).m_lastSorted - render->GetBucket(1).m_firstSorted, 3);
    int submitted = 0;
    for (int b = 0; b < DepthSorter::kNumBuckets; ++b) submitted += gDepthSorter.GetBucket(b).GetNumEntries();
    // One entry stands for a whole bucket, so four particles make two entries.
    EXPECT_EQ(submitted, 2) << "buckets 0 and 1 only";

    // Each particle is one four-corner fan.
    std::vector<std::vector<float>> quads;
    ParticleRender_SetDrawHook([&](const Particle&, const float corners[4][4], bool textured) {
        EXPECT_FALSE(textured);
        // The corners are a local array of the drawing call, so all 16 floats are copied out.
        quads.push_back(std::vector<float>(&corners[0][0], &corners[0][0] + 16));
    });
    RenderObject_BeginViewClear(gVexlView);
    gDepthSorter.Draw();
    gVexlView->EndView();
    gVexlCurViewPort = nullptr;
    ASSERT_EQ(quads.size(), 4u);
    // Rotation 0, half sizes 1: A = -up, B = right; c0 = p - A - B.
    const std::vector<float> expected = {-1, 1, -10, 1, -1, -1, -10, 1, 1, -1, -10, 1, 1, 1, -10, 1};
    // The sorter draws far to near, so the last quad is the particle at depth 10. Its corners run
    // from the top left down and around to the top right.
    EXPECT_EQ(quads.back(), expected) << "the nearest bucket is drawn last";
    system->ResetRender();
    buffer->Reset();
}

// A frame drawn with particles ahead of the camera has their pixels in the presented image.
TEST_F(ParticleTest, ParticlesShowInTheFrame) {
    ParticleEffect effect;
    // With all three colours the same, age cannot change the result. Alpha 255 lets no background
    // through, so the pixels can be compared exactly.
    for (float* c : {effect.colour0, effect.colour1, effect.colour2}) {
        c[0] = 255.0f;
        c[1] = 255.0f;
        c[2] = 0.0f;
        c[3] = 255.0f;
    }
    effect.Finish();
    // Quads two units wide at x = -2, 0 and 2 touch each other and form a strip 6 by 2 units.
    for (float x : {-2.0f, 0.0f, 2.0f}) Place(&effect, x, 0, -10.0f);
    const camera cam = Ahead();
    float view[16];
    cam.GetViewMatrix(view);
    auto frame = [&](bool withParticles) {
        gVexlDisp->BeginFrame();
        gVexlView->SetViewMatrix(view);
        gVexlView->SetPerspective(60.0f, 1.3333334f, 0.5f, 1000.0f);
        RenderObject_BeginViewWithClearColour(gVexlView, 0xFF0000FFu);
        gVexlView->ClearViewPort(3);
        if (withParticles) {
            // The order is fixed: PrepareView fills the buckets, SortView submits them, the sorter
            // draws them, and only then may ResetRender empty them.
            buffer->PrepareView(cam);
            system->GetParticleRender()->SortView(cam);
        }
        gDepthSorter.Draw();
        system->ResetRender();
        gVexlView->EndView();
        gVexlCurViewPort = nullptr;
        gVexlDisp->EndFrame();
        int yellow = 0;
        // The mask ignores the alpha byte. The view is cleared to blue, so a yellow pixel can only
        // come from a particle.
        for (uint32_t pixel : gVexlD3DDevice->FrontImage()) yellow += (pixel & 0xFFFFFF) == 0xFFFF00;
        return yellow;
    };
    // The frame without particles is the control: it must hold no yellow before the second count
    // means anything. The lower bound of 300 is loose, so small changes in rasterising do not
    // matter.
    EXPECT_EQ(frame(false), 0);
    EXPECT_GT(frame(true), 300);
    buffer->Reset();
}

}  // namespace particles_test
