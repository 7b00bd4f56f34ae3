/*
 * Drives the car's effects on a small flat world and checks what comes out through recording
 * hooks. The fixture starts the game's systems, places one car on the ground and sends particle,
 * force feedback and collision sound calls into global lists. Each test sets contacts, wheel
 * states or damage by hand, calls one effect method, and compares the lists and the car's own
 * fields with worked numbers. The world is made after the systems have started and released before
 * they are torn down.
 */
#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "port/cabinet/qxminputraw.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/skids/skidsystem.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/track/surface.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimrefcar_test.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace careffects_test {

using worldtest::Quad;

// One recorded particle call, with its point in simulation coordinates.
struct Emission {
    int type;
    float point[3];
    float intensity;
};
// One recorded force feedback call; the hook's last value is not kept.
struct ForceCall {
    int player;
    float factor;
    int surface;
    float speed, bump;
};
struct SoundCall {
    int32_t a, b;
    float strength;
};
// The hooks are lambdas without captures, so they write to globals. SetUp empties the lists, or a
// test would see the calls of the one before.
std::vector<Emission> gEmissions;
std::vector<ForceCall> gForces;
std::vector<SoundCall> gSounds;

// A drivable car standing on a flat road of the given surface, seen by recording seams.
class CarEffects : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        // Needs the started systems, so it comes after the check that they came up without an
        // error.
        world = std::make_unique<worldtest::TestWorld>();
        SimClock::Get().Reset();
        gEmissions.clear();
        gForces.clear();
        gSounds.clear();
        CarParticle::SetEmitHook([](const Car_tObj*, int type, const float* p, float s) {
            gEmissions.push_back({type, {p[0], p[1], p[2]}, s});
        });
        PCDevice_SetForceFeedbackHook([](int player, float factor, int surface, float speed, float bump, float) {
            gForces.push_back({player, factor, surface, speed, bump});
        });
        AudioClc_SetCollisionSoundHook([](const float*, int32_t a, int32_t b, float s, float) {
            gSounds.push_back({a, b, s});
        });
        psimtest::MakeDrivable(car);
        car->m_carIndex = 2;
        // Raises the centre by half the body's height, which puts the underside at height 0, level
        // with the road.
        car.body.position[1] = car.body.halfDim[1];
        // Wheel effects are skipped when this upward part is below 0.9.
        car.body.localGroundNormal[1] = 1.0f;
        car.body.mass = 1400.0f;
        // Kind and owner together let a contact that names this body lead back to the car.
        car.body.ownerKind = kNewtonOwnerCar;
        car.body.owner = car.get();
        skids = skidSystem();
        ASSERT_NE(skids, nullptr);
        skids->LevelReset();
        // Comes after the car is placed, because it works out the wheel contacts from the car's
        // position.
        Ground(kPAVED_SURFACE);
        gLOD->LoadLevelSettingsFrom("careffects_nolod.ini", LOD::kLevelHigh);
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        // The hooks are global, so they are taken out before anything else goes away.
        CarParticle::SetEmitHook(nullptr);
        PCDevice_SetForceFeedbackHook(nullptr);
        AudioClc_SetCollisionSoundHook(nullptr);
        Car_SetHumanCarObj(0, nullptr);
        // The driver belongs to the AI system, so the car lets go of it before that system is torn
        // down.
        car->SetAIEntity(nullptr);
        world.reset();
        SimClock::Get().Reset();
        PlatformEnv::TearDown();
    }
    // Replaces the ground with one flat square of 200 by 200 at height 0 and refreshes the wheel
    // contacts; without the refresh the wheels would still report the old surface.
    void Ground(uint8_t surface) {
        world->SetGround({Quad(-100, -100, 100, 100, 0.0f, nullptr, surface)});
        PSimCar_UpdateWheelContact(car.get());
    }
    // Reuses the one driver, so a test may change the player index midway. The copies are set as
    // well because UpdateForceFeedback reads the first of them to find the first player.
    void MakeHuman(int index) {
        if (!driver) driver = new aitest::IdleDriver();
        driver->type = AI::kPlayer;
        car->SetAIEntity(driver);
        car->m_humanIndex = car->m_humanIndexCopies[0] = car->m_humanIndexCopies[1] = index;
    }
    // Builds a contact from a wanted speed change: the momentum is dv times the mass, so
    // UpdateImpactEffects divides back to dv. The contact is reset first, which leaves friction
    // state and force at their defaults until a test sets them.
    void Hit(int kind, float dv, Newton* other = nullptr) {
        NewtonContact& c = car.body.contact;
        c = NewtonContact{};
        c.touching = kind;
        c.mass = 1000.0f;
        c.normalMomentum = dv * c.mass;
        c.normal[1] = 1.0f;
        c.other = other;
        c.surface = kPAVED_SURFACE;
    }
    // Leaves out smoke and wheel particles, which land in the same list.
    std::vector<Emission> Sparks() const {
        std::vector<Emission> out;
        for (const Emission& e : gEmissions)
            if (e.type == CarParticle::kSparks) out.push_back(e);
        return out;
    }

    psimtest::ReferenceCar car;
    // Made while the AI's entity list exists, which deletes it with the AI system.
    aitest::IdleDriver* driver = nullptr;
    std::unique_ptr<worldtest::TestWorld> world;
    SkidSystem* skids = nullptr;
};

TEST_F(CarEffects, SoundEventsStoreTheClampedStrengthInFixedPointAndHoldEight) {
    const struct {
        // The cases cover a value over the cap, a negative one, a plain one, the cap itself and
        // one that is not a number. Half strength is 0.5 times 655360, or 327680.
        float strength;
        int32_t stored;
    } cases[] = {{12.0f, 6553600}, {-1.0f, 0}, {0.5f, 327680}, {10.0f, 6553600}, {NAN, 0}};
    for (const auto& c : cases) {
        // The count is put back so that every case lands in slot 0.
        car->m_numSoundEvents = 0;
        car->PostSoundEvent(3, 18, 22, c.strength, 7);
        ASSERT_EQ(1, car->m_numSoundEvents);
        EXPECT_EQ(c.stored, car->m_soundEvents[0][3]) << c.strength;
        EXPECT_EQ(22, car->m_soundEvents[0][2]);
        EXPECT_EQ(7, car->m_soundEvents[0][4]);
    }
    car->m_numSoundEvents = 0;
    // Nine posts into eight slots; the kind numbers show which events were kept.
    for (int i = 0; i < 9; ++i) car->PostSoundEvent(i, 0, 0, 1.0f, 0);
    EXPECT_EQ(8, car->m_numSoundEvents);
    EXPECT_EQ(7, car->m_soundEvents[7][0]) << "the ninth is dropped";
}

TEST_F(CarEffects, MaterialsThatSparkAndRoll) {
    const std::vector<int> sparks = {0, 5, 7, 8, 9, 10, 11, 13, 14, 15, 19, 20, 21, 22, 29, 30};
    const std::vector<int> rolls = {4, 23, 25, 29, 30};
    // Runs past both ends of the lists, so numbers that are in neither are checked too.
    for (int m = -1; m < 40; ++m) {
        EXPECT_EQ(std::count(sparks.begin(), sparks.end(), m) == 1, Material_MakesSparks(m)) << m;
        EXPECT_EQ(std::count(rolls.begin(), rolls.end(), m) == 1, Material_MakesRollNoise(m)) << m;
    }
}

TEST_F(CarEffects, HitsAgainstTheWorldAndOtherCarsRecordTheirFeedback) {
    psimtest::ReferenceCar other;
    other.body.ownerKind = kNewtonOwnerCar;
    other.body.owner = other.get();
    const RumbleValues& r = gRumbleValues;
    // The speed changes sit inside and on the edges of the bands. At exactly 20 a hit on the world
    // is hard, while one on a car is light, yet the lamp still flashes there because the view
    // shake block starts above 10.
    const struct {
        int kind;
        float dv;
        bool otherCar;
        int32_t recorded;
        bool lamp;
    } cases[] = {
        {1, 5.0f, false, r.carHitsCarLight, false},
        {1, 15.0f, false, r.carRampCollision, true},
        {1, 20.0f, false, r.carHitsCarHard, true},  // hard against the world
        {2, 20.0f, true, r.carHitsCarLight, true},  // still light against a car
        {2, 25.0f, true, r.carHitsCarHard, true},
    };
    // The lamp and the view shake are for human cars only.
    MakeHuman(0);
    SimClock& clock = SimClock::Get();
    clock.SetCountdown(0);
    clock.Tick();
    clock.CheckCountdown();
    // Lets the race clock run on before the hits, as each hit's tick is compared with it.
    for (int i = 0; i < 5; ++i) clock.Tick();
    for (const auto& c : cases) {
        // RecordImpulse only ever raises the maxima, so a strong case would hide a weaker one
        // after it without this reset.
        car->m_impulseMax[0] = car->m_impulseMax[1] = 0;
        other->m_impulseMax[0] = 0;
        // A value that the race clock does not give here, so an untouched tick can be told from a
        // written one.
        car->GetStats()->SetLastCollisionTick(-1);
        // Starts from lit, so that a flash shows as a change.
        Cabinet_SetLamp(0, kLampLit);
        Hit(c.kind, c.dv, c.otherCar ? &other.body : nullptr);
        car->UpdateImpactEffects();
        EXPECT_EQ(c.recorded, car->m_impulseMax[0]) << c.kind << " " << c.dv;
        EXPECT_EQ(c.recorded, car->m_impulseMax[1]) << c.kind << " " << c.dv;
        EXPECT_EQ(float(c.recorded), car->m_bumpStrength);
        if (c.otherCar) {
            // The car that was hit records the same impulse as the one that hit it.
            EXPECT_EQ(c.recorded, other->m_impulseMax[0]);
        }
        EXPECT_EQ(c.lamp ? kLampFlash : kLampLit, gCabinetInputState.bytes[QXM_LAMP_OFFSET]) << c.dv;
        EXPECT_EQ(c.lamp ? clock.GetRaceTicks() : -1, car->GetStats()->GetLastCollisionTick()) << c.dv;
    }
    // The world hits have no friction state 2, so they do not scrape, and the light car hit emits
    // nothing.
    EXPECT_EQ(1u, Sparks().size()) << "only the hard car hit sparks";
    EXPECT_FLOAT_EQ(25.0f / 40.0f, Sparks()[0].intensity);
}

TEST_F(CarEffects, AScrapeAlongTheWorldSparksAndPostsItsSound) {
    // A speed change of 5 stays in the light band, so the lamp and the camera play no part.
    Hit(1, 5.0f);
    NewtonContact& c = car.body.contact;
    c.frictionState = 2;
    // Sides of 300 and 400 give a force of 500, so the expected intensity is 2.5.
    c.force[0] = 300.0f;
    c.force[2] = 400.0f;
    // The two speeds have separate uses: this one must exceed 1 for the scrape to count, the
    // forward one sets the strength of the sound.
    car.body.horizSpeed = 12.0f;
    car->m_linearVelCh[2] = 12.0f;
    car->m_numSoundEvents = 0;
    car->UpdateImpactEffects();
    ASSERT_EQ(1u, Sparks().size());
    EXPECT_FLOAT_EQ(5.0f * 500.0f / 1000.0f, Sparks()[0].intensity);
    ASSERT_EQ(1, car->m_numSoundEvents);
    EXPECT_EQ(7, car->m_soundEvents[0][0]);
    EXPECT_EQ(15, car->m_soundEvents[0][1]);
    EXPECT_EQ(Surface_GetInfo(kPAVED_SURFACE)->material, car->m_soundEvents[0][2]);
    // A speed of 12 is about 26.8 mph, and over 120 that is a strength of about 0.224.
    EXPECT_EQ(std::lround(12.0 * 2.23699 / 120.0 * 655360.0), car->m_soundEvents[0][3]);
}

TEST_F(CarEffects, ForceFeedbackGoesOnlyFromTheFirstPlayersCar) {
    gameRules()->SetData(kOptionsP1Vib, 1);
    MakeHuman(0);
    // Neutral adjustments, so the expected numbers come straight from the load and the impulses.
    gFFSlipAdjust = 1.0f;
    gFFTireForceAdjust = 1.0f;
    // Opposite signs show that the sizes are averaged: 1500, not 500.
    car->GetWheel(0).m_tireForce[0] = -1000.0f;
    car->GetWheel(1).m_tireForce[0] = 2000.0f;
    // One steered wheel off the default surface is enough to report the other surface.
    car->GetWheel(1).m_driveSurfaceType = kGRASS_SURFACE;
    car->m_linearVelCh[2] = -10.0f;
    // The two maxima average to 16384, a quarter of 65536, which leaves a factor of 0.75.
    car->RecordImpulse(32768, 0);
    car->UpdateForceFeedback();
    ASSERT_EQ(1u, gForces.size());
    EXPECT_EQ(0, gForces[0].player);
    EXPECT_FLOAT_EQ(1500.0f / 2500.0f * 0.75f, gForces[0].factor);
    EXPECT_EQ(kGRASS_SURFACE, gForces[0].surface);
    // The car reverses, but the speed is sent without its sign.
    EXPECT_FLOAT_EQ(22.3699f, gForces[0].speed);
    EXPECT_EQ(32768.0f, gForces[0].bump);
    EXPECT_EQ(0, car->m_impulseMax[0]);
    EXPECT_EQ(0.0f, car->m_bumpStrength);

    // Huge impulses leave the smallest factor, not none.
    car->RecordImpulse(1000000, 1000000);
    car->UpdateForceFeedback();
    ASSERT_EQ(2u, gForces.size());
    EXPECT_FLOAT_EQ(1500.0f / 2500.0f * 0.001f / 65536.0f, gForces[1].factor);

    // The same car becomes the second player's, so nothing more is sent, and the list keeps its
    // two calls.
    MakeHuman(1);
    car->RecordImpulse(5000, 5000);
    car->UpdateForceFeedback();
    EXPECT_EQ(2u, gForces.size()) << "the second player's car sends nothing";
    EXPECT_EQ(0, car->m_impulseMax[1]) << "but its values are cleared";
}

TEST_F(CarEffects, ABlownTyreOnASparkMaterialSparksOnceTheCarMoves) {
    car->GetDamage().Set(1);
    // Standing still with no slip, the rim neither sparks nor leaves a slip value.
    car->m_signedSpeed = 0.0f;
    car->UpdateWheelEffects();
    EXPECT_TRUE(Sparks().empty());
    EXPECT_EQ(0.0f, car->m_anim.slip[1]);

    // Just above the 4.4703 below which a rim without slip stays quiet. The expected strength,
    // about 0.37, comes from speed alone.
    car->m_signedSpeed = 5.0f;
    // The first update has already posted a rim event, since that sound does not wait for the car
    // to move.
    car->m_numSoundEvents = 0;
    car->UpdateWheelEffects();
    ASSERT_EQ(1u, Sparks().size());
    EXPECT_FLOAT_EQ(5.0f / 13.4109f, Sparks()[0].intensity);
    EXPECT_FLOAT_EQ(5.0f / 13.4109f, car->m_anim.slip[1]);
    EXPECT_NEAR(0.0f, Sparks()[0].point[1], 1e-4f) << "from the contact on the ground";

    // The rim sound of a blown front tyre; the rear axle is quiet.
    ASSERT_EQ(1, car->m_numSoundEvents);
    EXPECT_EQ(3, car->m_soundEvents[0][0]);
    EXPECT_EQ(0, car->m_soundEvents[0][1]);
}

TEST_F(CarEffects, TheRearRimSoundsOnlyWhileBothFrontTyresHold) {
    // Exactly 30 mph, where the rim sound reaches its full strength of 1.0, stored as 655360.
    car->m_linearVelCh[2] = 30.0f / 2.23699f;
    car->GetDamage().Set(2);
    car->PostAxleSounds(false);
    ASSERT_EQ(1, car->m_numSoundEvents);
    EXPECT_EQ(4, car->m_soundEvents[0][0]);
    EXPECT_EQ(655360, car->m_soundEvents[0][3]);
    car->m_numSoundEvents = 0;
    // With a front tyre gone as well, the rear axle gives way and posts nothing.
    car->GetDamage().Set(0);
    car->PostAxleSounds(false);
    EXPECT_EQ(0, car->m_numSoundEvents);
}

TEST_F(CarEffects, SlidingAxlesPostTheLargerSlipAndSetTheirFlag) {
    Ground(kDIRT_SURFACE);  // material 25 makes rolling noise
    car->m_linearVelCh[2] = 12.0f;
    // The slips are written directly and PostAxleSounds is called by itself, because
    // UpdateWheelEffects would work them out anew.
    car->m_anim.slip[0] = 0.2f;
    car->m_anim.slip[1] = 0.6f;
    car->PostAxleSounds(true);
    car->PostAxleSounds(false);
    ASSERT_EQ(2, car->m_numSoundEvents);
    // Events are stored in calling order: the front slide first, then the rolling noise from the
    // rear pass.
    EXPECT_EQ(3, car->m_soundEvents[0][0]);
    EXPECT_EQ(std::lround(0.6 * 655360.0), car->m_soundEvents[0][3]);
    EXPECT_EQ(6, car->m_soundEvents[1][0]) << "the rear rolls on dirt";
    EXPECT_EQ(25 + 256, car->m_soundEvents[1][2]);
    EXPECT_EQ(1, car->m_anim.axleSliding[0]);
    // The rear wheels have no slip, and rolling noise does not count as sliding.
    EXPECT_EQ(0, car->m_anim.axleSliding[1]);
}

TEST_F(CarEffects, SkidsLayWhereTheTyreSlidesAndEndWhenItGrips) {
    car->GetWheel(0).m_spin = 40.0f;  // a spinning front wheel on a standing car
    // Doubled by GetWheelSlip to 1.0, so the front wheel reaches full slip although the car stands
    // still.
    car->GetWheel(0).m_slipRatio = 0.5f;
    car->UpdateWheelEffects();
    EXPECT_EQ(1.0f, car->m_anim.slip[0]);
    ASSERT_NE(nullptr, car->GetWheel(0).m_skidTrail);
    EXPECT_EQ(1, car->m_anim.skidKind[0]);
    EXPECT_EQ(nullptr, car->GetWheel(1).m_skidTrail);
    // Kept before the wheel stops, as the car drops its own pointer and the mark must still be
    // checked for being closed.
    SkidMark* mark = static_cast<SkidMark*>(car->GetWheel(0).m_skidTrail);
    EXPECT_NEAR(0.0f, mark->lastPoint[1], 1e-4f);
    EXPECT_NEAR(-car->GetWheel(0).m_hardpoint[2], mark->lastPoint[2], 1e-4f) << "drawn with z negated";
    const bool spun = std::any_of(gEmissions.begin(), gEmissions.end(), [](const Emission& e) {
        return e.type == Surface_GetInfo(kPAVED_SURFACE)->spinEffect;
    });
    EXPECT_TRUE(spun);

    // With no tread speed and no slip ratio the slip is 0, which is below the threshold and ends
    // the mark.
    car->GetWheel(0).m_spin = 0.0f;
    car->GetWheel(0).m_slipRatio = 0.0f;
    car->UpdateWheelEffects();
    EXPECT_EQ(nullptr, car->GetWheel(0).m_skidTrail);
    EXPECT_EQ(0, car->m_anim.skidKind[0]);
    EXPECT_TRUE(mark->IsClosed());
}

TEST_F(CarEffects, ARestartWithAnOpenSkidLeavesTheCarNoStaleMark) {
    // Puts the fixture's car in slot 0 for this test; the last line takes it out again, as the
    // fixture goes on to destroy it.
    carManager()->SetCar(0, car.get());
    car->GetWheel(0).m_spin = 40.0f;
    car->GetWheel(0).m_slipRatio = 0.5f;
    car->UpdateWheelEffects();
    ASSERT_NE(nullptr, car->GetWheel(0).m_skidTrail);
    // Resets the skids while the wheel still holds a mark. The pointer must be cleared, or the
    // next point would be added to a mark that is no longer the car's.
    skids->LevelReset();
    EXPECT_EQ(nullptr, car->GetWheel(0).m_skidTrail) << "the mark's blob went back to the pool";
    EXPECT_EQ(0, car->m_anim.skidKind[0]);
    carManager()->SetCar(0, nullptr);
}

// A manager whose race systems were never built (a tool's or a test's): the car's step and the
// clean-driving report take none, and ask for none through the asserting accessors.
TEST_F(CarEffects, ACarSteppedWithoutTheRacesSystemsAssertsNothing) {
    // The world follows the manager's own, as in the set-up.
    world.reset();
    Stop();
    // Refusing the construct call for these slots leaves them empty while the rest of the start-up
    // runs as usual.
    SystemManager_SetCallHook([](const SystemCall& c) {
        const int missing[] = {kSlotCarManager, kSlotGameRules, kSlotAISystem, kSlotSkidSystem, kSlotLOD};
        return c.op != SYSOP_CONSTRUCT || std::find(std::begin(missing), std::end(missing), c.slot) == std::end(missing);
    });
    Start();
    // Taken out once the start is over, so that it does not affect later system calls.
    SystemManager_SetCallHook({});
    world = std::make_unique<worldtest::TestWorld>();
    Ground(kPAVED_SURFACE);
    ASSERT_NE(systemManager(), nullptr);
    ASSERT_FALSE(SystemBuilt(kSlotSkidSystem));
    // Drops whatever the start-up reported, so the check at the end sees only what the steps below
    // add.
    boxes.clear();
    // A first player's car that slips hard would lay a skid and might send force feedback. Here
    // both paths must notice the missing systems and stay quiet.
    car->m_humanIndex = car->m_humanIndexCopies[0] = car->m_humanIndexCopies[1] = 0;
    car->GetWheel(0).m_spin = 40.0f;
    car->GetWheel(0).m_slipRatio = 0.5f;
    car->UpdateEffects();
    SimClock::Get().SetCountdown(-1);
    SimClock::Get().CheckCountdown();
    CleanDrivingBoost boost;
    boost.Report(false);
    EXPECT_EQ(nullptr, car->GetWheel(0).m_skidTrail);
    EXPECT_TRUE(gForces.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(CarEffects, SkidWidthFollowsTyreSlipAngleAndSurfaceKind) {
    EXPECT_FLOAT_EQ(0.215f, car->GetSkidWidth(0));
    // A quarter turn, where the sine is 1 and the tyre's track is widest.
    car->GetWheel(2).SetSlipAngle(0.25f);
    EXPECT_FLOAT_EQ(1.303f * 0.215f, car->GetSkidWidth(2));
    // Kinds 2 and 3 press fully whatever the intensity, kind 4 passes its 0.3 on, and the last
    // case shows 1.7 capped at 1.
    const struct {
        int kind;
        float intensity, width, pressure;
    } cases[] = {{2, 0.3f, 2.25f, 1.0f}, {4, 0.3f, 1.5f, 0.3f}, {3, 0.3f, 1.0f, 1.0f}, {1, 1.7f, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        // The first call opens the mark and the second, further on, gives it a segment to measure.
        car->LaySkid(0, c.kind, c.intensity);
        car->GetWheel(0).m_hardpoint[2] += 5.0f;  // far enough for a segment
        car->LaySkid(0, c.kind, c.intensity);
        SkidMark* mark = static_cast<SkidMark*>(car->GetWheel(0).m_skidTrail);
        ASSERT_NE(nullptr, mark);
        ASSERT_NE(nullptr, mark->head) << c.kind;
        EXPECT_EQ(uint32_t(c.kind), mark->head->skidType);
        EXPECT_FLOAT_EQ(c.pressure, mark->head->pressure) << c.kind;
        const float* a = mark->head->endEdge[0];
        const float* b = mark->head->endEdge[1];
        // The distance between the two end corners across the ground is the drawn width: 0.215
        // times the factor of the kind.
        EXPECT_NEAR(0.215f * c.width, std::hypot(a[0] - b[0], a[2] - b[2]), 1e-4f) << c.kind;
        // Ends the mark and moves the wheel back, so the next case starts a new mark from the same
        // place.
        car->EndSkid(0);
        car->GetWheel(0).m_hardpoint[2] -= 5.0f;
    }
}

TEST_F(CarEffects, ThresholdsOfOneOrMoreTurnSkidsAndSpinOff) {
    {
        // The inner block closes the stream, which makes sure the text is in the file before it is
        // loaded.
        std::ofstream ini("careffects_lod.ini");
        ini << "[high]\nskids.minForce=1.0\ncarParticle.burnoutForce=1.0\n";
    }
    gLOD->LoadLevelSettingsFrom("careffects_lod.ini", LOD::kLevelHigh);
    ASSERT_EQ(1.0f, gLOD->GetSkidsMinForce());
    car->GetWheel(0).m_spin = 40.0f;
    car->GetWheel(0).m_slipRatio = 0.5f;
    car->UpdateWheelEffects();
    // The slip itself is still worked out in full; the thresholds turn off only what is drawn from
    // it.
    EXPECT_EQ(1.0f, car->m_anim.slip[0]);
    EXPECT_EQ(nullptr, car->GetWheel(0).m_skidTrail);
    EXPECT_TRUE(gEmissions.empty());
    std::remove("careffects_lod.ini");
}

TEST_F(CarEffects, StandingWaterLaysItsSkidAtAnySlip) {
    Ground(kWATER_SURFACE);  // skid kind 3
    // Far below any usual threshold, so only the rule for kind 3 can lay this mark.
    car->m_anim.slip[2] = 0.01f;
    car->UpdateSkid(2);
    EXPECT_NE(nullptr, car->GetWheel(2).m_skidTrail);
    EXPECT_EQ(3, car->m_anim.skidKind[2]);
    Ground(kPAVED_SURFACE);
    // The same small slip on a surface that does need the threshold closes the mark again.
    car->UpdateSkid(2);
    EXPECT_EQ(nullptr, car->GetWheel(2).m_skidTrail) << "below the threshold on a road";
}

TEST_F(CarEffects, BottomingOutSparksOnHardSparkGroundAndAlwaysSounds) {
    // Below 0.44703, so it is heard but throws no sparks. The next hit is strong enough for both,
    // and its 10 over 5 is capped at 1.
    car->BottomOut(0.3f);
    car->BottomOut(10.0f);
    ASSERT_EQ(1u, Sparks().size());
    EXPECT_FLOAT_EQ(1.0f, Sparks()[0].intensity);
    // The centre stands half a height above the road, so the underside is at 0.
    EXPECT_FLOAT_EQ(0.0f, Sparks()[0].point[1]) << "under the body";
    ASSERT_EQ(2u, gSounds.size());
    EXPECT_EQ(18, gSounds[1].a);
    EXPECT_EQ(19, gSounds[1].b);
    EXPECT_EQ(10.0f, gSounds[1].strength);
    Ground(kGRASS_SURFACE);  // material 28 throws no sparks
    car->BottomOut(10.0f);
    EXPECT_EQ(1u, Sparks().size());
}

TEST_F(CarEffects, ADamagedEngineSmokesFromTheDefaultPoints) {
    car->UpdateDamageSmoke();
    EXPECT_TRUE(gEmissions.empty());
    // With this flag set the damage level counts as full, so the intensity is 1 and both points
    // smoke.
    ArgManager::SetFlag(ARG_DAMAGEFX, 1);
    car->UpdateDamageSmoke();
    ASSERT_EQ(2u, gEmissions.size());
    EXPECT_EQ(CarParticle::kExhaust, gEmissions[0].type);
    EXPECT_FLOAT_EQ(1.0f, gEmissions[0].intensity);
    // The model's frame has z reversed against the simulation's.
    EXPECT_FLOAT_EQ(0.9f, gEmissions[0].point[0]);
    // The offset of -0.5 is measured from the body's centre, which stands half a height above the
    // road.
    EXPECT_FLOAT_EQ(car.body.halfDim[1] - 0.5f, gEmissions[0].point[1]);
    EXPECT_FLOAT_EQ(-3.0f, gEmissions[0].point[2]);
    EXPECT_FLOAT_EQ(-0.8f, gEmissions[1].point[0]);
}

TEST_F(CarEffects, PitchAndRollBounceOffTheirLimitsAndZero) {
    SimClock& clock = SimClock::Get();
    CarBodyAnim& anim = car->m_anim;
    anim.Reset();
    // Just under the limit of 0.01 and rising, so that a single tick carries it over.
    anim.pitch.Reset(0.0099f);
    anim.pitchRate.Reset(0.5f);
    car->AnimateBodyPitch(0.01f);
    EXPECT_EQ(0.0099f, anim.pitch.GetValue()) << "no tick passed";

    // Rising through the limit: held there, the rate bounced back at half.
    clock.Tick();
    car->AnimateBodyPitch(0.01f);
    // The expected rate before the bounce: the spring pulls back toward 0 and the damping takes
    // off a little.
    const float rate = 0.5f + ((0.0f - 0.0099f) * 2.4f - 0.5f * 0.2f) / 360.0f;
    EXPECT_FLOAT_EQ(0.01f, anim.pitch.GetValue());
    EXPECT_NEAR(-0.5f * rate, anim.pitchRate.GetValue(), 1e-6f);

    // Falling through zero: held there, the rate bounced back at a fifth. The roll last ran
    // at the reset, two ticks ago.
    anim.roll.Reset(0.0005f);
    anim.rollRate.Reset(-0.5f);
    clock.Tick();
    car->AnimateBodyRoll(0.02f);
    const float fall = -0.5f + ((0.0f - 0.0005f) * 2.4f + 0.5f * 0.3f) * 2.0f / 360.0f;
    EXPECT_EQ(0.0f, anim.roll.GetValue());
    EXPECT_NEAR(-0.2f * fall, anim.rollRate.GetValue(), 1e-6f);

    // The tick is needed even here, because without one the method returns before it looks at the
    // limit.
    clock.Tick();
    car->AnimateBodyPitch(0.0f);
    EXPECT_EQ(0.0f, anim.pitch.GetValue()) << "no limit: level";
}

TEST_F(CarEffects, WheelSpinStepsClampToTheTimeScaleAndWrap) {
    SimClock& clock = SimClock::Get();
    // Covers both directions, a doubled scale, a stopped one with its bound of half a turn, and a
    // step small enough to pass unchanged.
    const struct {
        float scale, step, clamped;
    } cases[] = {{1.0f, 0.1f, 0.5f / 60.0f}, {2.0f, -0.1f, -1.0f / 60.0f}, {0.0f, 0.7f, 0.5f}, {1.0f, 0.001f, 0.001f}};
    for (const auto& c : cases) {
        clock.SetTimeScale(c.scale);
        EXPECT_FLOAT_EQ(c.clamped, Car_tObj::ClampWheelSpinStep(c.step)) << c.scale << " " << c.step;
    }
    clock.SetTimeScale(1.0f);
    car->m_anim.Reset();
    // One tick turns it by 0.25/60, about 0.0042, downward from 0, so it wraps to about 0.9958.
    car->GetWheel(0).m_spin = 6.2831853f / 4.0f;  // a quarter turn a second forward
    // Three turns a second are cut to 2.5 by the limit, and the tick's 0.0417 is then cut to
    // 0.5/60, about 0.0083. Rolling backward raises the angle, so nothing wraps.
    car->GetWheel(3).m_spin = -6.2831853f * 3.0f;  // backward, clamped to the limit and the step
    clock.Tick();
    car->AnimateWheelSpin(2.5f);
    EXPECT_NEAR(1.0f - 0.25f / 60.0f, car->m_anim.frontWheelSpin, 1e-5f) << "wrapped into 0..1";
    EXPECT_NEAR(0.5f / 60.0f, car->m_anim.rearWheelSpin, 1e-5f);
}

}  // namespace careffects_test
