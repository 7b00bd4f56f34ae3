/*
 * Checks the particle system through its public static tables and calls: loading emitters, the
 * gates on emission, motion, bursts, lens splatters, corner geometry and draw batches. Most tests
 * fill the art table, load a small ini over a demo particle file image, adjust the resulting
 * emitter by hand and then emit, update or draw. They read results straight from the shared
 * tables, so the fixture empties those tables around each test. Art has to be in place before
 * emitters load, because a section is dropped when its art is not found.
 */
#include "source/game_objects/car/carparticles.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/rand.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/carfx.h"
#include "vexl/viewport.h"

namespace carparticles_test {

using CP = CarParticle;

// Just an address for the art table, with no texture object behind it. Tables that hold it have to
// be wiped with Forget and not released as real art.
uint8_t gFakeTexture[64];
Vexl::TAR* FakeTexture() { return reinterpret_cast<Vexl::TAR*>(gFakeTexture); }

class CarParticleTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        ASSERT_NE(gLOD, nullptr);
        // The first flag off thins emission and refuses splatters, the first two off stop
        // emission, and the third off stops drawing. With all three on, a test meets a gate only
        // when it asks for one.
        gLOD->SetCarParticleDetail(true, true, true);
        Forget();
        CP::InitRenderStates();
        // A fixed seed makes the random parts of emission repeat from run to run.
        RAND_seed(7);
        SimClock::Get().Reset();
    }
    void TearDown() override {
        Forget();
        // A test may have pointed this at a director on its own stack, which is gone by now, so
        // the pointer is dropped before the platform shuts down.
        gCameraDirectors[0] = nullptr;
        PlatformEnv::TearDown();
    }
    // The tables without freeing the fake art.
    void Forget() {
        // Emitters point into mArt, and particles and splatters point to emitters, so the tables
        // are wiped together. Clearing just one would leave the others with stale pointers.
        std::memset(CP::mArt, 0, sizeof CP::mArt);
        CP::mNumArt = 0;
        CP::ClearEmitters();
        std::memset(CP::mParticles, 0, sizeof CP::mParticles);
        std::memset(CP::mSplatters, 0, sizeof CP::mSplatters);
        std::memset(CP::mSplatterCounts, 0, sizeof CP::mSplatterCounts);
    }
    // Slots follow the order of the names, and all of them share one texture address. Call this
    // before Load, and again after Forget.
    void AddFakeArt(std::vector<const char*> names = {"smok", "dirt", "sprk", "spla"}) {
        for (const char* n : names) CP::AddArt(n, FakeTexture());
    }
    // carfx.ini from sections over the demo particle.mpb.
    void Load(const std::vector<datakit::IniSection>& sections,
              const datakit::ParticleFileSpec& particles = datakit::DemoCarParticles()) {
        // A fresh name each time: the file caches keep what they read.
        static int serial = 0;
        const std::string name = "carfx_test" + std::to_string(serial++) + ".ini";
        std::string error;
        // A fatal assertion here leaves Load but not the test that called it, which then carries
        // on with the tables as they are.
        ASSERT_TRUE(datakit::IniWriteFile(Fs_MapPath(name.c_str()), sections, &error)) << error;
        const datakit::Bytes mpb = datakit::ParticleFileBuild(particles);
        // The image and the file name are locals that die when Load returns, so emitters must not
        // keep pointers into them.
        CP::LoadEmittersFrom(name.c_str(), mpb.data(), uint32_t(mpb.size()));
    }
    // Sets an absolute time by counting up from zero, so successive calls may ask for earlier or
    // later times alike.
    void TickTo(int32_t ticks) {
        SimClock::Get().Reset();
        for (int i = 0; i < ticks; ++i) SimClock::Get().Tick();
    }
    // Any type other than smoke gets the water section, so kSmoke and kWater are the two types
    // this serves. The result points into mEmitters and is stale after the next Forget or Load.
    CP::Emitter* Simple(int type = CP::kSmoke) {
        Load({{type == CP::kSmoke ? "emitter_smoke" : "emitter_water", {{"art", "smok"}}}});
        return CP::FindEmitter(type);
    }
    // A slot is in use while its lifeLeft is above zero. No separate count is kept, so the whole
    // table is scanned.
    int Live() const {
        int n = 0;
        for (const CP::Particle& p : CP::mParticles) n += p.lifeLeft > 0;
        return n;
    }
    // Emits at full intensity straight up, with no side vector or source velocity, and with the
    // alpha flag off so that colours are not scaled by the intensity.
    CP::Particle* EmitOne(CP::Emitter* e, const float* at, bool gated = false) {
        static const float up[3] = {0, 1, 0};
        return CP::Emit(e, at, 1.0f, up, nullptr, nullptr, gated, false);
    }
};

// A camera at the origin looking down the particle frame's -z: forward (0, 0, 1) after the flip.
CP::View Looking() {
    // World and camera axes coincide here, so expected values can be read directly from positions.
    // A particle in front has negative z, such as -10, and one that has passed the lens has
    // positive z, such as 1.5.
    CP::View v = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    return v;
}

// Keys given in the ini win and the rest come from the record. Life is stored in steps of 1/30
// second: 1.5 s x 30 = 45.
TEST_F(CarParticleTest, IniOverridesTheParticleFileRecord) {
    AddFakeArt();
    Load(datakit::DemoCarFxIni());
    CP::Emitter* smoke = CP::FindEmitter(CP::kSmoke);
    ASSERT_NE(smoke, nullptr);
    // From the record: 1.5 s of life, a rate of 30 per second, half the unit base size.
    EXPECT_EQ(smoke->life, 45);
    EXPECT_EQ(smoke->tickDelay, 1);
    EXPECT_EQ(smoke->number, 1);
    EXPECT_FLOAT_EQ(smoke->size, 0.5f);
    EXPECT_FLOAT_EQ(smoke->renderDistance, 150.0f);
    EXPECT_EQ(smoke->startColour, 0xA0B0B0B0u);
    // From the ini.
    EXPECT_FLOAT_EQ(smoke->speedY, 0.8f);
    EXPECT_FLOAT_EQ(smoke->growth, 1.4f);
    // Colours hold alpha in the top byte, so this varies red, green and blue by up to 20 and
    // leaves alpha alone.
    EXPECT_EQ(smoke->colourVariance, 0x00141414u);
    EXPECT_STREQ(smoke->name, "emitter_smoke");
    EXPECT_EQ(smoke->renderState, CP::mStates[CP::kStateBlend]);
    EXPECT_EQ(CP::FindEmitter(CP::kSparks)->renderState, CP::mStates[CP::kStateAdd]);
    CP::Emitter* water = CP::FindEmitter(CP::kWater);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->splatterArt, CP::FindArt("spla"));
    EXPECT_EQ(water->splatterRenderState, CP::mStates[CP::kStateOverlayBlend]);
    EXPECT_EQ(water->splatterLife, 60);
    EXPECT_EQ(CP::FindEmitter(CP::kDirt)->splatterArt, nullptr);
    // Without a section there is no fire, and fire does nothing.
    EXPECT_EQ(CP::FindEmitter(CP::kFire), nullptr);
    const float at[3] = {0, 0, 0};
    // Emit has to accept a null emitter, so callers can pass on what FindEmitter returns without
    // testing it.
    EXPECT_EQ(CP::Emit(CP::FindEmitter(CP::kFire), at, 1, at, nullptr, nullptr, false, false), nullptr);
}

TEST_F(CarParticleTest, GrowthLimitAndMissingArt) {
    AddFakeArt();
    // Four sections, less dirt, plus water from its record, make the four emitters expected below.
    Load({{"emitter_dirt", {{"art", "none"}, {"growth", "2.5"}}},
          {"emitter_sparks", {{"art", "sprk"}, {"growth", "2.5"}}},
          {"emitter_smoke", {{"art", "smok"}, {"growth", "2.5"}, {"life", "0"}}},
          {"emitter_exhaust", {{"art", "smok"}, {"growth", "0.5"}}}});
    // The dirt section's art is not loaded: its slot goes to the next section. Water has no
    // section but takes its art from its particle file record.
    ASSERT_EQ(CP::mNumEmitters, 4);
    EXPECT_EQ(CP::mEmitters[0].type, int(CP::kSparks));
    EXPECT_NE(CP::FindEmitter(CP::kWater), nullptr);
    EXPECT_EQ(CP::FindEmitter(CP::kDirt), nullptr);
    // Growth is capped at 1.5 for smoke, while sparks keep their 2.5. The exhaust's 0.5 is under
    // the cap and passes unchanged.
    EXPECT_FLOAT_EQ(CP::FindEmitter(CP::kSparks)->growth, 2.5f);
    EXPECT_FLOAT_EQ(CP::FindEmitter(CP::kSmoke)->growth, 1.5f);
    EXPECT_FLOAT_EQ(CP::FindEmitter(CP::kExhaust)->growth, 0.5f);
    // A life of 0 would divide the colour blend by zero.
    EXPECT_EQ(CP::FindEmitter(CP::kSmoke)->life, 1);
}

// The number per emission is held to the 450 slots of the particle table and the delay to 32767. A
// rate of 1e30 gives 450 with no delay, 1e-30 gives 1 with the longest delay, and NaN falls back
// to 1 and 0.
TEST_F(CarParticleTest, HugeOrNonFiniteCountsAndRatesStayInTheTables) {
    AddFakeArt();
    // The smoke record's spawn rate gives the number a tick and the ticks between; the ini's number overrides.
    struct Case {
        float spawnRate;
        const char* number;  // none: the record's
        int32_t wantNumber, wantDelay;
    } cases[] = {{1e30f, nullptr, 450, 0},   {1e-30f, nullptr, 1, 32767}, {NAN, nullptr, 1, 0},
                 {INFINITY, nullptr, 450, 0}, {30.0f, "2000000000", 450, 1}, {30.0f, "451", 450, 1}};
    for (const Case& c : cases) {
        datakit::ParticleFileSpec file = datakit::DemoCarParticles();
        // The first record in the demo file is the smoke one.
        file.emitters[0].spawnRate = c.spawnRate;
        std::vector<datakit::IniSection> ini = {{"emitter_smoke", {{"art", "smok"}}}};
        // The ini number replaces the count but not the delay: at rate 30 the delay stays 1
        // whether the number comes from the record or the ini.
        if (c.number) ini[0].keys.push_back({"number", c.number});
        // Forget also drops the art, which must go back before Load or the smoke section would
        // find none.
        Forget();
        AddFakeArt();
        Load(ini, file);
        CP::Emitter* smoke = CP::FindEmitter(CP::kSmoke);
        ASSERT_NE(smoke, nullptr);
        EXPECT_EQ(smoke->number, c.wantNumber) << c.spawnRate << " " << (c.number ? c.number : "");
        EXPECT_EQ(smoke->tickDelay, c.wantDelay) << c.spawnRate;
    }
}

TEST_F(CarParticleTest, NoEmittersWithoutTheParticleFile) {
    AddFakeArt();
    std::string error;
    ASSERT_TRUE(datakit::WriteCarParticleData(Fs_MapPath("Particle"), &error)) << error;
    // Both data files are written first and one is then removed, so the missing particle file
    // alone explains the empty emitter table.
    ASSERT_EQ(std::remove(Fs_MapPath("Particle/particle.mpb").c_str()), 0);
    // carfx.ini alone makes no emitters.
    CP::LoadEmitters();
    EXPECT_EQ(CP::mNumEmitters, 0);
}

TEST_F(CarParticleTest, ArtStopsAtThirtyTwoSlots) {
    // Names are at most four characters to fit name[5]. Repeating a name is allowed and takes a
    // new slot each time.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(CP::AddArt("abcd", FakeTexture()), i);
    testing::internal::CaptureStdout();
    // A refused add returns -1 and leaves the count at 32, so nothing is written past the table.
    EXPECT_EQ(CP::AddArt("full", FakeTexture()), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no art slot"), std::string::npos);
    EXPECT_EQ(CP::mNumArt, 32);
}

TEST_F(CarParticleTest, DetailAndRateGates) {
    AddFakeArt();
    CP::Emitter* e = Simple();
    ASSERT_NE(e, nullptr);
    const float at[3] = {0, 0, 0};
    // Medium detail, tick delay 0: t even is the gated tick and is dropped.
    e->tickDelay = 0;
    gLOD->SetCarParticleDetail(false, true, true);
    // One unit of t is four clock ticks. EmitOne passes rateGated as false here, so the thinning
    // at medium detail applies to ungated emissions too: 4 ticks emit, 8 ticks do not.
    for (int t = 0; t < 6; ++t) {
        TickTo(4 * t);
        EXPECT_EQ(EmitOne(e, at) != nullptr, t % 2 != 0) << t;
    }
    // Nothing below medium; everything at high.
    gLOD->SetCarParticleDetail(false, false, true);
    EXPECT_EQ(EmitOne(e, at), nullptr);
    gLOD->SetCarParticleDetail(true, true, true);
    // Rate gating with tick delay 3 emits only when t mod 4 = 0.
    e->tickDelay = 3;
    // A delay of 3 gives a period of four units, so emission passes at clock ticks 0, 16 and 32.
    for (int t = 0; t < 9; ++t) {
        TickTo(4 * t);
        EXPECT_EQ(EmitOne(e, at, true) != nullptr, t % 4 == 0) << t;
    }
}

TEST_F(CarParticleTest, FullTableReplacesTheLeastLifeLeft) {
    AddFakeArt();
    CP::Emitter* e = Simple();
    e->life = 100;
    const float at[3] = {0, 0, 0};
    for (int i = 0; i < CP::kMaxParticles; ++i) ASSERT_NE(EmitOne(e, at), nullptr);
    // Lives of 50 to 56 keep every other slot well above the two set to 3 below.
    for (int i = 0; i < CP::kMaxParticles; ++i) CP::mParticles[i].lifeLeft = int16_t(50 + (i % 7));
    CP::mParticles[100].lifeLeft = 3;
    CP::mParticles[300].lifeLeft = 3;
    // Slots 100 and 300 tie at 3 and the later one is reused, so the search lets an equal life
    // replace its earlier choice. A full table never refuses an emission; it overwrites.
    EXPECT_EQ(EmitOne(e, at), &CP::mParticles[300]);
    EXPECT_EQ(Live(), CP::kMaxParticles);
}

TEST_F(CarParticleTest, EmissionValues) {
    AddFakeArt();
    CP::Emitter* e = Simple();
    // Variance and spread are zeroed so that the velocity can be computed exactly.
    e->speedVariance = 0;
    e->speedY = 2;
    e->speedZ = 4;
    e->speedX = 1;
    e->spread = 0;
    e->vortex = 0.5f;
    e->variance = 0;
    e->colourVariance = 0;
    e->startColour = 0xC8102030u;
    e->endColour = 0x40FFFFFFu;
    const float at[3] = {1, 2, 3}, dir[3] = {0, 0, 1}, side[3] = {1, 0, 0}, src[3] = {2, 0, 0};
    CP::Particle* p = CP::Emit(e, at, 0.5f, dir, side, src, false, true);
    ASSERT_NE(p, nullptr);
    // speedX acts along the side vector, speedY upwards and speedZ along the direction, each times
    // the intensity. The source velocity is scaled by vortex and not by intensity: 1 x 0.5 + 0.5 x
    // 2 = 1.5.
    EXPECT_FLOAT_EQ(p->velocity[0], 1 * 0.5f + 0.5f * 2);
    EXPECT_FLOAT_EQ(p->velocity[1], 2 * 0.5f);
    EXPECT_FLOAT_EQ(p->velocity[2], 4 * 0.5f);
    // The alpha flag scales both alphas by the intensity.
    EXPECT_EQ(p->colour, 0x64102030u);
    // Alpha 0x40 is 64, and half of it is 32, or 0x20. The start alpha goes from 200 to 100 in the
    // same way, and the colour bytes stay as they were.
    EXPECT_EQ(p->endColour, 0x20FFFFFFu);
    // Colour variance comes off each 8-bit channel on its own.
    e->colourVariance = 0x0A0A0A0Au;
    e->startColour = 0x10101010u;
    for (int i = 0; i < 50; ++i) {
        const uint32_t c = CP::Emit(e, at, 1.0f, dir, nullptr, nullptr, false, false)->colour;
        // Each byte must land between 16 - 10 = 6 and 16. Subtracting the colours as whole words
        // could borrow from the next channel and break this.
        for (int shift = 0; shift < 32; shift += 8) {
            EXPECT_LE((c >> shift) & 0xFF, 0x10u);
            EXPECT_GE((c >> shift) & 0xFF, 0x06u);
        }
    }
}

TEST_F(CarParticleTest, DistanceGateAndHumanCars) {
    AddFakeArt();
    // A tick delay of 0 keeps the rate gate from refusing anything, so distance is what decides
    // between the two points below.
    Load({{"emitter_exhaust", {{"art", "smok"}, {"tickDelay", "0"}}}});
    SSCameraDirector director(0);
    director.CreateControllers();
    director.PushCamera(0);
    camera* cam = director.GetActiveCamera();
    if (!cam) GTEST_SKIP() << "no camera without controllers";
    gCameraDirectors[0] = &director;
    cam->SetPosition(Vec3(0, 0, 0));
    Newton body = {};
    // An identity orientation makes the body's axes the world's axes.
    body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1;
    Car_tObj car;
    car.m_body = &body;
    TickTo(4);
    const float far[3] = {200, 0, 0}, near[3] = {100, 0, 0};
    CP::EmitExhaust(&car, far, 1.0f);
    EXPECT_EQ(Live(), 0);
    CP::EmitExhaust(&car, near, 1.0f);
    EXPECT_EQ(Live(), 1);
    // z is turned into the world's frame.
    CP::EmitExhaust(&car, (const float[3]){0, 0, 5}, 2.0f);
    EXPECT_EQ(Live(), 2);
    bool flipped = false;
    for (const CP::Particle& p : CP::mParticles) flipped |= p.lifeLeft > 0 && p.position[2] == -5.0f;
    EXPECT_TRUE(flipped);

    // A wheel spinning backwards throws the other way, turned 1/8 with the wheel's sign.
    std::memset(CP::mParticles, 0, sizeof CP::mParticles);
    CP::Emitter* e = CP::FindEmitter(CP::kExhaust);
    // With the other terms at zero, speedZ alone makes the velocity, which then has length 1.
    e->speedX = e->speedY = e->vortex = e->spread = e->speedVariance = e->variance = 0;
    e->speedZ = 1;
    e->size = 0.4f;
    e->rotation = 0.2f;
    body.orientMat[8] = 1;
    car.GetWheel(1).m_spin = -5;
    car.GetWheel(1).m_slipAngle = 0;
    CP::EmitWheel(&car, 1, near, CP::kExhaust, 0.0f);
    EXPECT_EQ(Live(), 0);
    CP::EmitWheel(&car, 1, near, CP::kExhaust, 1.0f);
    ASSERT_EQ(Live(), 1);
    const CP::Particle& w = CP::mParticles[0];
    // An eighth of a turn splits the unit speed evenly between x and z: sin 45 degrees = cos 45
    // degrees = 0.7071.
    EXPECT_NEAR(w.velocity[0], 0.7071f, 1e-3f);
    EXPECT_NEAR(w.velocity[2], -0.7071f, 1e-3f);
    EXPECT_FLOAT_EQ(w.position[1], 0.2f);  // half its size higher
    EXPECT_GT(w.spinSpeed, 0.0f);
    // The body is a local of this test, so the car lets go of it before its destructor runs.
    car.m_body = nullptr;
}

TEST_F(CarParticleTest, BottomHeavyRocksWithinAQuarterTurn) {
    AddFakeArt();
    CP::Emitter* e = Simple();
    e->bottomHeavy = 1;
    e->drag = 1;
    // Long enough to outlive the 400 steps, and still within the 16-bit life fields of a particle.
    e->life = 30000;
    const float at[3] = {0, 0, 0};
    CP::Particle* p = EmitOne(e, at);
    // Replaces the angle and spin from Emit with a known start: upright, with a push to one side.
    p->angle = 0;
    p->spinSpeed = 0.1f;
    float lo = 0, hi = 0;
    for (int step = 0; step < 400; ++step) {
        SimClock::Get().Tick();
        SimClock::Get().Tick();
        CP::Update();
        CP::Integrate();
        lo = std::min(lo, p->angle);
        hi = std::max(hi, p->angle);
    }
    // Angles are in revolutions. The swing must go past a quarter turn on both sides and come back
    // before 0.36; a free spin would keep growing and leave that range.
    EXPECT_GT(hi, 0.25f);
    EXPECT_LT(hi, 0.36f);
    EXPECT_LT(lo, -0.25f);
    EXPECT_GT(lo, -0.36f);
}

TEST_F(CarParticleTest, SparksBurstAlongTheirVelocity) {
    AddFakeArt();
    Load({{"emitter_sparks", {{"art", "sprk"}, {"life", "4"}}}});
    CP::Emitter* e = CP::FindEmitter(CP::kSparks);
    const float at[3] = {0, 0, 0};
    CP::Particle* moving = EmitOne(e, at);
    moving->velocity[0] = 3;
    moving->velocity[1] = moving->velocity[2] = 0;
    moving->burstCount = 2;
    // One step from its end, so the next Update finishes the spark and sets off its burst.
    moving->lifeLeft = 1;
    CP::Particle* still = EmitOne(e, at);
    std::memset(still->velocity, 0, sizeof still->velocity);
    still->burstCount = 2;
    still->lifeLeft = 1;
    CP::Update();
    // Both sparks ask for two fragments, but one at rest has no direction to burst along, so two
    // are alive and not four.
    EXPECT_EQ(Live(), 2);
    for (const CP::Particle& p : CP::mParticles)
        if (p.lifeLeft > 0) {
            // Fragments live 2 steps, half the emitter's 4, and the zero burst count keeps them
            // from bursting again.
            EXPECT_EQ(p.life, 2);
            EXPECT_EQ(p.burstCount, 0);
        }
}

TEST_F(CarParticleTest, SplattersNearTheLens) {
    AddFakeArt();
    CP::Emitter* e = Simple(CP::kWater);
    e->splatterArt = CP::FindArt("spla");
    e->splatterRenderState = CP::mStates[CP::kStateOverlayBlend];
    e->splatterCount = 1;
    e->splatterLife = 60;
    e->splatterMaxSize = 0.2f;
    e->splatterColour = 0xC8FFFFFFu;
    // Well above what this test adds, so the limit per player plays no part.
    e->splattersPerPlayer = 10;
    const CP::View cam = Looking();
    // 1.5 behind the camera plane and 0.5 off its axis splatters; 2.5 behind does not.
    const float close[3] = {0.5f, 0, 1.5f}, farther[3] = {-0.5f, 0, 2.5f};
    EmitOne(e, close);
    EmitOne(e, farther);
    CP::RenderView(0, cam);
    int live = 0;
    for (const CP::Splatter& s : CP::mSplatters[0]) live += s.life > 0;
    EXPECT_EQ(live, 1);
    EXPECT_FLOAT_EQ(CP::mSplatters[0][0].x, 0.5f);
    // A second splatter on the spot of the live one is skipped.
    CP::AddSplatter(e, 0, 0.5f, 0, 1.5f, 1);
    // Free slots are taken from the front, so an empty slot 1 shows that nothing was added.
    EXPECT_EQ(CP::mSplatters[0][1].life, 0);
    CP::AddSplatter(e, 0, -0.5f, 0, 1.5f, 1);
    EXPECT_GT(CP::mSplatters[0][1].life, 0);
}

TEST_F(CarParticleTest, SplatterLimitAndFade) {
    AddFakeArt();
    CP::Emitter* e = Simple(CP::kWater);
    e->splatterArt = CP::FindArt("spla");
    e->splatterLife = 60;
    // Tiny splatters at separate spots do not overlap, so the limit is the only reason for a
    // refusal.
    e->splatterMaxSize = 0.01f;
    e->splatterColour = 0xC8FFFFFFu;
    e->splattersPerPlayer = 3;
    // Refused only while the count from the last update is above 3.
    CP::mSplatterCounts[0][CP::kWater] = 3;
    CP::AddSplatter(e, 0, 0, 0, 1, 1);
    EXPECT_GT(CP::mSplatters[0][0].life, 0);
    CP::mSplatterCounts[0][CP::kWater] = 4;
    CP::AddSplatter(e, 0, 0.5f, 0.5f, 1, 1);
    EXPECT_EQ(CP::mSplatters[0][1].life, 0);
    // Life 60 and alpha 200 give alpha 100 on the update with 30 ticks left.
    CP::mSplatters[0][0].life = 30;
    CP::UpdateSplatters(0);
    EXPECT_EQ(CP::mSplatters[0][0].colour >> 24, 100u);
    // The update counts the live splatters afresh, replacing the 4 set by hand. Between updates
    // the count can lag behind the table.
    EXPECT_EQ(CP::mSplatterCounts[0][CP::kWater], 1);
    // Low detail adds none.
    gLOD->SetCarParticleDetail(false, true, true);
    // Back to zero, so the refusal below comes from the detail setting and not from the limit.
    CP::mSplatterCounts[0][CP::kWater] = 0;
    CP::AddSplatter(e, 0, -0.5f, -0.5f, 1, 1);
    EXPECT_EQ(CP::mSplatters[0][1].life, 0);
}

TEST_F(CarParticleTest, ShortSplatterLivesKeepTwoTicks) {
    AddFakeArt();
    Load({{"emitter_water",
           {{"art", "dirt"}, {"splatterArt", "spla"}, {"splatterLife", "1"}, {"numSplatters", "1"},
            {"splatterMaxPerPlayer", "5"}, {"splatterARGB", "[200,255,255,255]"}}}});
    CP::Emitter* e = CP::FindEmitter(CP::kWater);
    ASSERT_NE(e, nullptr);
    // The loader raises a splatter life of 1 to 2. A single splatter may still get less than the
    // emitter's value, hence the looser check on its life below.
    EXPECT_EQ(e->splatterLife, 2);
    CP::AddSplatter(e, 0, 0, 0, 1, 1);
    EXPECT_GE(CP::mSplatters[0][0].life, 1);
    CP::UpdateSplatters(0);
}

TEST_F(CarParticleTest, BillboardAndStreakCorners) {
    CP::Particle p = {};
    p.position[0] = 1;
    p.position[1] = 2;
    p.position[2] = -5;
    p.size = 0.5f;
    p.angle = 0.25f;  // s = 1, c = 0
    CP::View cam = Looking();
    float out[6][3];
    CP::BillboardCorners(p, cam, out);
    // a = P - s R + c U, b = P + c R + s U, c' = P + s R - c U, d = P - c R - s U
    const float expect[6][3] = {{0.5f, 2, -5}, {1, 2.5f, -5}, {1.5f, 2, -5}, {1.5f, 2, -5}, {1, 1.5f, -5}, {0.5f, 2, -5}};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[k][i], expect[k][i], 1e-5f) << k << " " << i;

    // A streak seen for the first time draws nothing and stores its camera-space position.
    EXPECT_FALSE(CP::StreakCorners(p, 0, cam, out));
    // The flag is kept per view, because each view stores its own previous position.
    EXPECT_EQ(p.drawn[0], 1);
    EXPECT_FLOAT_EQ(p.previous[0][0], 1);
    EXPECT_FLOAT_EQ(p.previous[0][2], -5);
    // The next frame: the tail is last frame's point, the head corners around the new one.
    p.position[0] = 2;
    ASSERT_TRUE(CP::StreakCorners(p, 0, cam, out));
    // The tail fills corners 0, 1 and 5, so the streak narrows to a point at last frame's
    // position. The head corners lie at 2 + 0.5 and 2 - 0.5 across, and likewise in height.
    EXPECT_FLOAT_EQ(out[0][0], 1);
    EXPECT_FLOAT_EQ(out[1][0], 1);
    EXPECT_FLOAT_EQ(out[2][0], 2.5f);  // H1 = P + z R + k z U with k = +1
    EXPECT_FLOAT_EQ(out[2][1], 2.5f);
    EXPECT_FLOAT_EQ(out[4][0], 1.5f);
    EXPECT_FLOAT_EQ(out[4][1], 1.5f);
    EXPECT_FLOAT_EQ(out[5][0], 1);
    // A camera change starts every streak afresh.
    CP::mParticles[0] = p;
    CP::ClearDrawnFlags(0);
    EXPECT_EQ(CP::mParticles[0].drawn[0], 0);
}

TEST_F(CarParticleTest, SplatterCornersInPixels) {
    CP::Splatter s = {};
    s.x = 0.5f;
    s.y = -0.5f;
    s.size = 0.1f;
    s.rotation = 0;  // s = 0, c = 0.1
    float out[6][2];
    CP::SplatterCorners(s, 640, 480, out);
    // a = ((x - s) W/2 + W/2, -(y + c) H/2 + H/2)
    EXPECT_FLOAT_EQ(out[0][0], 480);
    EXPECT_FLOAT_EQ(out[0][1], -(-0.4f) * 240 + 240);
    EXPECT_FLOAT_EQ(out[1][0], 0.6f * 320 + 320);
    EXPECT_FLOAT_EQ(out[1][1], 0.5f * 240 + 240);
    EXPECT_FLOAT_EQ(out[2][1], 0.6f * 240 + 240);
    EXPECT_FLOAT_EQ(out[4][0], 0.4f * 320 + 320);
    EXPECT_FLOAT_EQ(out[5][0], out[0][0]);
}

TEST_F(CarParticleTest, NothingDrawsDuringAnArrestOrWithParticlesOff) {
    AddFakeArt();
    CP::Emitter* e = Simple();
    e->splatterArt = CP::FindArt("spla");
    e->splatterCount = 1;
    e->splatterLife = 60;
    e->splattersPerPlayer = 10;
    // A particle this close behind the lens leaves a splatter when its view is drawn, which shows
    // without any graphics output whether drawing took place.
    const float close[3] = {0, 0, 1.5f};
    EmitOne(e, close);
    gLOD->SetCarParticleDetail(true, true, false);
    CP::RenderView(0, Looking());
    EXPECT_EQ(CP::mSplatters[0][0].life, 0);
    gLOD->SetCarParticleDetail(true, true, true);
    // The same particle serves again: the pass with drawing off must not have used it up.
    CP::RenderView(0, Looking());
    EXPECT_GT(CP::mSplatters[0][0].life, 0);
}

TEST_F(CarParticleTest, DemoDataLoadsAtLevelStart) {
    std::string error;
    ASSERT_TRUE(datakit::WriteCarParticleData(Fs_MapPath("Particle"), &error)) << error;
    // The ini cache keeps what it has read, so files just written under fixed names need a flush
    // before they are loaded.
    IniCache_Flush();
    CP::LevelInit();
    ASSERT_EQ(CP::mNumArt, 4);
    EXPECT_STREQ(CP::mArt[3].name, "spla");
    EXPECT_EQ(CP::mNumEmitters, 5);
    EXPECT_NE(CP::FindEmitter(CP::kWater), nullptr);
    EXPECT_NE(CP::FindEmitter(CP::kWater)->splatterArt, nullptr);
    // A reset has to leave the emitters loaded; LevelDeInit is what empties the tables.
    CP::LevelReset();
    EXPECT_EQ(CP::mNumEmitters, 5);
    CP::LevelDeInit();
    EXPECT_EQ(CP::mNumArt, 0);
    EXPECT_EQ(CP::mNumEmitters, 0);
}

TEST_F(CarParticleTest, SmokeAndSparksDrawInBatchesByTexture) {
    std::string error;
    ASSERT_TRUE(datakit::WriteCarParticleData(Fs_MapPath("Particle"), &error)) << error;
    IniCache_Flush();
    CP::LevelInit();
    if (!CP::FindArt("smok") || !CP::FindArt("smok")->texture) GTEST_SKIP() << "no graphics device";
    const float dir[3] = {0, 1, 0};
    CP::Emitter* smoke = CP::FindEmitter(CP::kSmoke);
    CP::Emitter* sparks = CP::FindEmitter(CP::kSparks);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(sparks, nullptr);
    // Streaks draw nothing the first time a particle is seen, so with a single frame the sparks
    // must be drawn as squares to give a batch.
    sparks->streaky = 0;
    // Smoke and sparks are emitted in turn, so getting just two batches shows that drawing groups
    // them by texture and not by slot.
    for (int i = 0; i < 3; ++i) {
        const float at[3] = {float(i), 0, -10};
        CP::Emit(smoke, at, 1, dir, nullptr, nullptr, false, false);
        CP::Emit(sparks, at, 1, dir, nullptr, nullptr, false, false);
    }
    // One behind the camera is left out.
    const float behind[3] = {0, 0, 10};
    CP::Emit(smoke, behind, 1, dir, nullptr, nullptr, false, false);
    std::vector<int> batches;
    // The hook holds a reference to the local list, so it must be removed before the test ends.
    CallTrace_SetHook([&](const char* name, int n) {
        if (std::string(name) == "CarParticle::DrawBatch") batches.push_back(n);
    });
    RenderObject_BeginViewClear(gVexlView);
    CP::RenderView(0, Looking());
    gVexlView->EndView();
    gVexlCurViewPort = nullptr;
    CallTrace_SetHook(nullptr);
    CP::LevelDeInit();
    // Three visible particles of six corners each make 18 per texture. The smoke behind the camera
    // would have raised its batch to 24.
    EXPECT_EQ(batches, (std::vector<int>{18, 18}));
}

}  // namespace carparticles_test
