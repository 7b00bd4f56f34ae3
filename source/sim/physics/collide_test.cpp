#include "source/sim/physics/collide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"

namespace collide_test {

struct SoundCall {
    float pos[3];
    int32_t id1, id2;
    float strength, mass;
};
std::vector<SoundCall> gSounds;

void RecordSound(const float* p, int32_t id1, int32_t id2, float strength, float mass) {
    gSounds.push_back({{p[0], p[1], p[2]}, id1, id2, strength, mass});
}

using worldtest::Quad;

class CollideTest : public ::testing::Test {
protected:
    void SetUp() override {
        Newton_InitPool();
        ArgManager::Clear();
        GameRules_SetGlobalFlag(0);
        AI::SetHumanCarCount(0);
        Car_SetHumanCarObj(0, nullptr);
        Car_SetHumanCarObj(1, nullptr);
        gSounds.clear();
        AudioClc_SetCollisionSoundHook(RecordSound);
        SetGround({Quad(-1000, -1000, 1000, 1000, 0.0f)});
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        AudioClc_SetCollisionSoundHook(nullptr);
        ArgManager::Clear();
        Car_SetHumanCarObj(0, nullptr);
        // The bodies' cars lived on the test's stack: a later step must not reach them.
        Newton_InitPool();
    }
    void SetGround(const std::vector<datakit::MeshQuad>& quads) { mWorld.SetGround(quads); }
    // A cube of half size h at pos; props carry a boom, cars a car object.
    Newton* Box(bool prop, float h, float x, float y, float z, float mass = 1000.0f) {
        Newton* b = Newton_Alloc();
        b->ownerKind = prop ? 1 : 0;
        Newton_BuildShapePoints(b, 0, h, h, h);
        for (int i = 0; i < 3; ++i) {
            b->halfDim[i] = h;
            b->inertia[i] = mass * (2 * h * h) / 3.0f;
        }
        b->radius = std::sqrt(3.0f) * h;
        b->mass = mass;
        b->invMass = 1.0f / mass;
        b->position[0] = x, b->position[1] = y, b->position[2] = z;
        b->material = prop ? 3 : 16;
        return b;
    }
    Newton* Car(Car_tObj& car, float x, float y, float z) {
        Newton* b = Box(false, 1.0f, x, y, z);
        b->owner = &car;
        car.m_body = b;
        return b;
    }
    int SlotOf(const Newton* b) { return static_cast<int>(b - Newton_GetSlot(0)); }

    worldtest::TestWorld mWorld;
};

// Props settle within 0.0762 of the ground, over flat and tilted ground alike.
TEST_F(CollideTest, PropRestsOnlyNearTheGround) {
    struct Case {
        float gap;
        float tiltRev;  // ground and box turned about z
        int airborne;
    } cases[] = {{0.05f, 0.0f, 0}, {0.08f, 0.0f, 1}, {0.0f, 0.0f, 0}, {0.05f, 0.02f, 0}, {0.08f, 0.02f, 1}};
    for (const Case& c : cases) {
        SetUp();
        float s = std::sin(c.tiltRev * 6.2831853f), co = std::cos(c.tiltRev * 6.2831853f);
        const float n[3] = {-s, co, 0.0f};
        SetGround({Quad(-1000, -1000, 1000, 1000, 0.0f, n)});
        Newton* b = Box(true, 0.5f, 0.0f, 0.0f, 0.0f);
        const float m[9] = {co, s, 0, -s, co, 0, 0, 0, 1};
        Newton::SetOrientation(b, m);
        // Bottom face centre on the plane plus the gap, along the normal.
        for (int i = 0; i < 3; ++i) b->position[i] = n[i] * (0.5f + c.gap);
        b->height = 0.5f + c.gap;
        Collide_UpdateRestState(b);
        EXPECT_EQ(c.airborne, b->airTime) << "gap " << c.gap << " tilt " << c.tiltRev;
    }
}

// The centre lies on the diagonal shared by triangles (0,1,2) and (0,2,3): the first one decides,
// so a hole under corner 1 stops the rest and a hole under corner 3 does not.
TEST_F(CollideTest, CentreOnAnEdgeRestsOnTheFirstTriangle) {
    struct Case {
        float holeX, holeZ;
        bool rests;
    } cases[] = {{0.5f, 0.5f, false}, {-0.5f, -0.5f, true}, {100.0f, 100.0f, true}};
    for (const Case& c : cases) {
        SetGround({Quad(c.holeX - 0.1f, c.holeZ - 0.1f, c.holeX + 0.1f, c.holeZ + 0.1f, -0.3f),
                   Quad(-1000, -1000, 1000, 1000, 0.0f)});
        Newton_InitPool();
        Newton* b = Box(true, 0.5f, 0.0f, 0.55f, 0.0f);
        EXPECT_EQ(c.rests, Collide_FindRestTriangle(b)) << "hole at " << c.holeX << "," << c.holeZ;
    }
}

// A resting prop's friction: slow motion stops dead, fast motion slides on with kinetic friction.
TEST_F(CollideTest, RestingPropSticksOrSlides) {
    struct Case {
        float vx;
        int state;
        float vxAfter;
    } cases[] = {{0.1f, 1, 0.0f}, {5.0f, 2, 5.0f * (1.0f - 9810.0f * 0.43f / 80000.0f)}};
    for (const Case& c : cases) {
        Newton_InitPool();
        Newton* b = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
        b->linearVel[0] = c.vx;
        b->height = 0.5f;
        Collide_UpdateRestState(b);
        EXPECT_EQ(0, b->airTime) << c.vx;
        EXPECT_EQ(c.state, b->contact.frictionState) << c.vx;
        EXPECT_NEAR(c.vxAfter, b->linearVel[0], 1e-4f) << c.vx;
        EXPECT_NEAR(-(c.vx - c.vxAfter) * 1000.0f, b->contact.force[0], 1e-1f) << c.vx;
    }
}

TEST_F(CollideTest, UnknownShapeAssertsAndDoesNotRest) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.55f, 0.0f);
    b->shape = 7;
    EXPECT_FALSE(Collide_FindRestTriangle(b));
    ASSERT_NE(nullptr, gAssertExpression);
}

TEST_F(CollideTest, FrictionSticksWhenSlowAndSlidesWhenFast) {
    const float n[3] = {0, 1, 0};
    const CollideFriction cf = {0.5f, 0.43f};
    struct Case {
        float vx, j;
        int state;
        float impulseX;
    } cases[] = {
        {0.4f, -1.0f, 1, -0.4f},   // |t| within j * Us: cancelled
        {0.5f, -1.0f, 1, -0.5f},   // the boundary sticks
        {2.0f, -1.0f, 2, -0.43f},  // slides with j * Uk against t
        {0.0f, -1.0f, 0, 0.0f},    // no tangential motion
        {2.0f, 0.5f, 0, 0.0f},     // separating: no friction
    };
    for (const Case& c : cases) {
        float v[3] = {c.vx, c.j, 0.0f}, imp[3];
        EXPECT_EQ(c.state, Collide_Friction(v, c.j, n, cf, imp)) << "vx " << c.vx << " j " << c.j;
        EXPECT_NEAR(c.impulseX, imp[0], 1e-5f);
        EXPECT_EQ(0.0f, imp[1]);
    }
}

// Replacing the ground: a body's cached quad of the old one is not read again.
TEST_F(CollideTest, NewGroundClearsTheCachedQuads) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    ASSERT_EQ(BWorldSim_FindQuad(b->position, &b->groundPos), 1);
    const QQuad* old = b->groundPos.eQuad;
    SetGround({Quad(-10, -10, 10, 10, 2.0f)});
    float p[3] = {b->position[0], b->position[1], b->position[2]};
    ASSERT_EQ(BWorldSim_PutOnGround(&b->groundPos, p), 1);
    EXPECT_NE(b->groundPos.eQuad, old);
    EXPECT_EQ(p[1], 2.0f);
}

TEST_F(CollideTest, SeparatingContactGivesNoImpulse) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    b->linearVel[1] = 2.0f;
    const float p[3] = {0.5f, 0.0f, 0.5f}, n[3] = {0, 1, 0};
    EXPECT_FALSE(Collide_PointImpulse(b, p, n, {0.5f, 0.43f}, Surface_GetInfo(3)));
    EXPECT_EQ(2.0f, b->linearVel[1]);
    EXPECT_EQ(0, b->contact.touching);
}

TEST_F(CollideTest, ApproachingContactStopsTheApproachAndFillsTheRecord) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    b->linearVel[0] = 1.0f;
    b->linearVel[1] = -2.0f;
    b->elasticity = 0.5f;
    const float p[3] = {0.0f, 0.0f, 0.0f}, n[3] = {0, 1, 0};
    ASSERT_TRUE(Collide_PointImpulse(b, p, n, {0.5f, 0.43f}, Surface_GetInfo(5)));
    EXPECT_GT(b->linearVel[1], 0.0f);     // the approach is gone
    EXPECT_LT(b->linearVel[0], 1.0f);       // friction slows it
    EXPECT_NEAR(2000.0f, b->contact.normalMomentum, 1e-2f);
    EXPECT_EQ(1, b->contact.touching);
    EXPECT_EQ(5, b->contact.surface);
    EXPECT_EQ(1000.0f, b->contact.mass);
    EXPECT_EQ(1, b->contact.frictionState);  // 1 against a normal momentum of 2000 sticks
}

// Head-on contacts through the centres (no spin, no friction): the sub-steps share e times the
// first approach equally, smoothed over four; they stop at the first that finds the point no
// longer approaching, and every share taken counts in full. Restitution 0 ends the approach.
TEST_F(CollideTest, ImpulseDeliversRestitutionTimesTheFirstApproach) {
    const struct {
        float vy, restitution, after;
    } ground[] = {
        {-2.0f, 0.0f, 0.0f},       // 32 shares of 1/16
        {-2.0f, 0.5f, 0.15625f},   // shares of 3/32; the 23rd finds it separating: 23 x 3/32 = 2.15625
        {-2.0f, 1.0f, 0.25f},      // shares of 1/8; 18 of them
        {-1.0f, 0.0f, 0.0f},
    };
    for (const auto& c : ground) {
        SetUp();
        Newton* b = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
        b->linearVel[1] = c.vy;
        b->elasticity = c.restitution;
        const float p[3] = {0.0f, 0.0f, 0.0f}, n[3] = {0, 1, 0};
        ASSERT_TRUE(Collide_PointImpulse(b, p, n, {0.5f, 0.43f}, Surface_GetInfo(5)));
        EXPECT_NEAR(b->linearVel[1], c.after, 1e-5f) << c.vy << " " << c.restitution;
        EXPECT_EQ(b->linearVel[0], 0.0f);
        EXPECT_EQ(b->linearVel[2], 0.0f);
    }
    const struct {
        float restitution, after;  // of the first box; the second mirrors it
    } pairs[] = {
        {0.0f, 0.0f},      // two boxes meeting at +-1 stop
        {1.0f, -0.125f},   // relative shares of 1/8: 18 of them give 2.25 against an approach of 2
    };
    for (const auto& c : pairs) {
        SetUp();
        Newton* a = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
        Newton* b = Box(true, 0.5f, 0.9f, 0.5f, 0.0f);
        a->linearVel[0] = 1.0f;
        b->linearVel[0] = -1.0f;
        a->elasticity = b->elasticity = c.restitution;
        Collide_GetScratch()->heldA = Collide_GetScratch()->heldB = false;
        const float p[3] = {0.45f, 0.5f, 0.0f}, n[3] = {-1, 0, 0};
        ASSERT_TRUE(Collide_PairImpulse(a, b, p, n));
        EXPECT_NEAR(a->linearVel[0], c.after, 1e-5f) << c.restitution;
        EXPECT_NEAR(b->linearVel[0], -c.after, 1e-5f) << c.restitution;
        EXPECT_EQ(a->linearVel[1], 0.0f);
    }
}

// A hit at a corner hard enough spins the car between 0.5 and 1.5 turns a second on every axis.
TEST_F(CollideTest, HardHitSpinRules) {
    struct Case {
        const char* name;
        float vy;
        bool human;
        float exemption;
        const char* catchup;
        bool hard;
    } cases[] = {
        {"ai below 40", -35.0f, false, 0.0f, nullptr, false},
        {"human beyond 30", -35.0f, true, 0.0f, nullptr, true},
        {"ai beyond 40", -60.0f, false, 0.0f, nullptr, true},
        {"ai exempt", -60.0f, false, 500.0f, nullptr, false},
        {"catchup 1", -60.0f, false, 0.0f, "1.0", false},
        {"catchup 1.25", -60.0f, false, 0.0f, "1.25", true},
    };
    AI::ScopedEntityList entities;
    struct Player : AI::Entity {
        Player() : AI::Entity(nullptr) {}
        int getType() const override { return AI::kPlayer; }
        const float* getPosition() const override { return position; }
        void update() override {}
        float position[3] = {};
    } player;
    for (const Case& c : cases) {
        SetUp();
        Car_tObj car;
        car.m_motionValues[0] = c.exemption;
        if (c.human) car.SetAIEntity(&player);
        if (c.human) Car_SetHumanCarObj(0, &car);
        if (c.catchup) {
            ArgManager::SetFlag(ARG_CATCHUP, 1);
            ArgManager::SetValue(ARG_CATCHUP, c.catchup);
        }
        Newton* b = Car(car, 0.0f, 1.0f, 0.0f);
        b->linearVel[1] = c.vy;
        const float p[3] = {1.0f, 0.0f, 1.0f}, n[3] = {0, 1, 0};
        ASSERT_TRUE(Collide_PointImpulse(b, p, n, {0.5f, 0.43f}, Surface_GetInfo(0))) << c.name;
        bool inBand = true;
        for (float w : b->angularVel) inBand = inBand && std::fabs(w) >= 0.5f && std::fabs(w) <= 1.5f;
        EXPECT_EQ(c.hard, inBand) << c.name;
    }
}

// A prop dropped into the ground is pushed out, bounces, and the landing is heard.
TEST_F(CollideTest, FallingPropBouncesAndSoundsItsLanding) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.45f, 0.0f);
    b->elasticity = 0.3f;
    b->airTime = 3;
    b->linearVel[1] = -4.0f;
    b->height = 0.45f;
    Collide_UpdateRestState(b);
    EXPECT_GE(b->position[1], 0.5f - 1e-4f);
    EXPECT_GT(b->linearVel[1], 0.0f);
    EXPECT_EQ(1, b->contact.touching);
    ASSERT_EQ(1u, gSounds.size());
    EXPECT_EQ(3, gSounds[0].id1);
    EXPECT_EQ(19, gSounds[0].id2);
    EXPECT_GT(gSounds[0].strength, 0.0f);
}

TEST_F(CollideTest, HighPropStaysInTheAir) {
    Newton* b = Box(true, 0.5f, 0.0f, 5.0f, 0.0f);
    b->height = 5.0f;
    Collide_UpdateRestState(b);
    EXPECT_EQ(1, b->airTime);
    Collide_UpdateRestState(b);
    EXPECT_EQ(2, b->airTime);
    EXPECT_TRUE(gSounds.empty());
}

TEST_F(CollideTest, GroundContactOfTheFirstHumanCarCountsAsAHit) {
    struct Case {
        int32_t soundId;
        bool human;
        uint32_t hits;
    } cases[] = {{16, true, 1}, {14, true, 0}, {16, false, 0}};
    for (const Case& c : cases) {
        Car_tObj car;
        Newton_InitPool();
        Newton* b = Car(car, 0.0f, 1.0f, 0.0f);
        b->material = c.soundId;
        Car_SetHumanCarObj(0, c.human ? &car : nullptr);
        uint32_t before = CleanDrivingBoost_Get()->m_hits;
        gSounds.clear();
        Collide_ContactSound(b);
        EXPECT_EQ(c.hits, CleanDrivingBoost_Get()->m_hits - before) << c.soundId;
        ASSERT_EQ(1u, gSounds.size());
        EXPECT_EQ(20, gSounds[0].id2);
    }
}

TEST_F(CollideTest, CubeTestIsStrictOnEachAxis) {
    const float o[3] = {0, 0, 0};
    struct Case {
        float x, y, z;
        bool near;
    } cases[] = {{1, 1, 1, true}, {1.2f, 0, 0, false}, {0, -1.2f, 0, false}, {0, 0, 1.19f, true}};
    for (const Case& c : cases) {
        const float p[3] = {c.x, c.y, c.z};
        EXPECT_EQ(c.near, Collide_NearEnough(o, p, 1.2f)) << c.x << "," << c.y << "," << c.z;
    }
}

// Overlapping boxes separate in steps of 1/30 shared by mass, then exchange one impulse.
TEST_F(CollideTest, EqualMassesSeparateEquallyAndExchangeOneImpulse) {
    Newton* a = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    Newton* b = Box(true, 0.5f, 0.9f, 0.5f, 0.2f);
    a->linearVel[0] = 1.0f;
    b->linearVel[0] = -1.0f;
    Collide_BodyPair(a, b);
    float da = a->position[0], db = b->position[0] - 0.9f;
    EXPECT_NEAR(-da, db, 1e-5f);
    float steps = db * 60.0f;
    EXPECT_GE(steps, 3.0f - 1e-3f);  // 1/60 each per separation, at least the 0.1 of overlap
    EXPECT_NEAR(std::round(steps), steps, 1e-3f);
    EXPECT_EQ(0.2f, b->position[2]);  // only along the normal
    EXPECT_LT(a->linearVel[0] - b->linearVel[0], 1.0f);  // the approach of 2 mostly gone
    EXPECT_GT(a->linearVel[0] - b->linearVel[0], -1e-4f);
    ASSERT_EQ(1u, gSounds.size());
    EXPECT_EQ(3, gSounds[0].id1);
    EXPECT_EQ(1000.0f, gSounds[0].mass);
    EXPECT_EQ(2, a->contact.touching);
    EXPECT_EQ(b, a->contact.other);
    EXPECT_EQ(a, b->contact.other);
    EXPECT_EQ(-a->contact.impulse[0], b->contact.impulse[0]);
    EXPECT_LT(a->contact.impulse[0], 0.0f);  // a is pushed back
}

// A face centre of the small box inside the large one pushes the two apart, not together.
TEST_F(CollideTest, FaceCentreContactSeparates) {
    Newton* a = Box(true, 2.0f, 0.0f, 2.0f, 0.0f);
    Newton* b = Box(true, 0.5f, -2.3f, 2.0f, 0.0f);
    ASSERT_EQ(1, Collide_SampleBoxes(a, b));
    Collide_BodyPair(a, b);
    EXPECT_LT(b->position[0], -2.3f);
    EXPECT_GT(a->position[0], 0.0f);
    EXPECT_EQ(0, Collide_SampleBoxes(a, b));
}

// The quick check that skips the sampling of boxes far apart must agree with every point tested
// one by one, also where a single point just reaches in, far from the origin: B is turned about
// the axis it comes in along, so that its face centre is the first point to reach A.
TEST_F(CollideTest, SamplingAgreesWithEachPointAcrossTheTouch) {
    Newton* a = Box(true, 1.0f, 5000.0f, 20.0f, -3000.0f);
    Newton* b = Box(true, 0.5f, 0.0f, 20.3f, -3000.2f);
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float turned[9] = {1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c};
    std::memcpy(b->orientMat, turned, sizeof turned);
    const float grid[4] = {-1.0f, -0.5f, 0.0f, 0.5f};
    const float faces[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    int touching = 0;
    for (int step = 0; step <= 1200; ++step) {
        b->position[0] = 5000.6f + 0.001f * float(step);
        int expected = 0;
        for (int pass = 0; pass < 4 && !expected; ++pass) {
            const bool bInA = pass < 2;
            if (pass % 2 == 0) {
                for (const auto& f : faces)
                    if (!expected && (bInA ? Collide_TestPointOfBInA(a, b, f[0], f[1], f[2])
                                           : Collide_TestPointOfAInB(a, b, f[0], f[1], f[2])))
                        expected = bInA ? 1 : 2;
            } else {
                for (float f : grid)
                    for (float g : grid)
                        for (float h : grid)
                            if (!expected && (bInA ? Collide_TestGridPointOfBInA(a, b, f, g, h)
                                                   : Collide_TestGridPointOfAInB(a, b, f, g, h)))
                                expected = bInA ? 3 : 4;
            }
        }
        touching += expected != 0;
        ASSERT_EQ(expected, Collide_SampleBoxes(a, b)) << "at x " << b->position[0];
    }
    EXPECT_GT(touching, 0);
    EXPECT_LT(touching, 1201);
}

TEST_F(CollideTest, HeldBodyDoesNotMove) {
    Newton* a = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    Newton* b = Box(true, 0.5f, 0.9f, 0.5f, 0.0f);
    a->fixed = 1;
    b->linearVel[0] = -1.0f;
    Collide_BodyPair(a, b);
    EXPECT_EQ(0.0f, a->position[0]);
    EXPECT_EQ(0.0f, a->linearVel[0]);
    float steps = (b->position[0] - 0.9f) * 30.0f;
    EXPECT_GE(steps, 3.0f - 1e-3f);
    EXPECT_NEAR(std::round(steps), steps, 1e-3f);
    EXPECT_GT(b->linearVel[0], -0.5f);
}

TEST_F(CollideTest, BothFixedMeansNeitherIsHeld) {
    Newton* a = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
    Newton* b = Box(true, 0.5f, 0.9f, 0.5f, 0.0f);
    a->fixed = b->fixed = 1;
    Collide_BodyPair(a, b);
    EXPECT_LT(a->position[0], 0.0f);
    EXPECT_GT(b->position[0], 0.9f);
}

// A prop with a push threshold holds against a slow car; once knocked loose it stays free.
TEST_F(CollideTest, PushThresholdHoldsUntilTheFirstKnock) {
    struct Case {
        float threshold;
        bool moves;
    } cases[] = {{1.0e6f, false}, {100.0f, true}};
    for (const Case& c : cases) {
        Newton_InitPool();
        Car_tObj car;
        Newton* a = Car(car, 0.0f, 1.0f, 0.0f);
        a->linearVel[0] = 1.0f;  // energy 500
        Newton* b = Box(true, 0.5f, 1.4f, 1.0f, 0.0f);
        b->held = c.threshold;
        Collide_BodyPair(a, b);
        EXPECT_EQ(c.moves, b->position[0] != 1.4f) << c.threshold;
        EXPECT_EQ(c.moves, b->held == 0.0f) << c.threshold;
        EXPECT_EQ(c.moves, b->linearVel[0] > 0.0f) << c.threshold;
    }
}

TEST_F(CollideTest, SpinValueZeroChangesNoSpin) {
    for (bool zero : {false, true}) {
        Newton_InitPool();
        ArgManager::Clear();
        if (zero) {
            ArgManager::SetFlag(ARG_SPINVALUE, 1);
            ArgManager::SetValue(ARG_SPINVALUE, "0");
        }
        Newton* a = Box(true, 0.5f, 0.0f, 0.5f, 0.0f);
        Newton* b = Box(true, 0.5f, 0.9f, 0.8f, 0.3f);  // off centre: the hit turns both
        a->linearVel[0] = 3.0f;
        Collide_BodyPair(a, b);
        float spin = 0.0f;
        for (int i = 0; i < 3; ++i) spin += std::fabs(a->angularVel[i]) + std::fabs(b->angularVel[i]);
        EXPECT_EQ(zero, spin == 0.0f) << "spinvalue " << zero;
    }
}

TEST_F(CollideTest, CheckpointPropsNeverCollide) {
    struct Case {
        const char* name;
        bool collides;
    } cases[] = {{"Checkpoint01", false}, {"CheckA", false}, {"Barrel", true}, {nullptr, true}};
    for (const Case& c : cases) {
        Newton_InitPool();
        Car_tObj car;
        TriggerInfo trigger = {};
        if (c.name) std::snprintf(trigger.name, sizeof trigger.name, "%s", c.name);
        GOBInfoHub hub = {};
        hub.trigger = c.name ? &trigger : nullptr;
        GOBInstance instance = {};
        instance.gob = &hub;
        Boom boom(&instance);
        Newton* a = Car(car, 0.0f, 1.0f, 0.0f);
        Newton* b = Box(true, 0.5f, 1.4f, 1.0f, 0.0f);
        b->owner = &boom;
        Collide_BodyPairs(a, SlotOf(a));
        EXPECT_EQ(c.collides, b->position[0] != 1.4f) << (c.name ? c.name : "no name");
    }
}

TEST_F(CollideTest, GhostCarTakesNoPart) {
    struct Case {
        uint8_t ghostRace;
        int carIndex;
        bool ghostOption;
        bool wants;
    } cases[] = {{1, 1, false, false}, {1, 2, false, true}, {0, 1, false, true}, {0, 2, true, false}};
    for (const Case& c : cases) {
        Newton_InitPool();
        ArgManager::Clear();
        GameRules_SetGlobalFlag(c.ghostRace);
        if (c.ghostOption) ArgManager::SetFlag(ARG_GHOST, 1);
        Car_tObj car;
        car.m_carIndex = c.carIndex;
        Newton* a = Car(car, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(c.wants, Collide_WantsPairs(a)) << int(c.ghostRace) << " car " << c.carIndex;
        Newton* b = Box(true, 0.5f, 1.4f, 1.0f, 0.0f);
        Collide_BodyPair(b, a);
        bool ghostExcluded = c.ghostRace && c.carIndex == 1;
        EXPECT_EQ(!ghostExcluded, b->position[0] != 1.4f);
    }
}

// The step resolves bodies against the ground on odd steps only, after clearing the records.
TEST_F(CollideTest, StepResolvesOnOddStepsOnly) {
    Newton* b = Box(true, 0.5f, 0.0f, 0.45f, 0.0f);
    b->airTime = 1;
    b->linearVel[1] = -3.0f;
    b->height = 0.45f;
    b->contact.touching = 2;
    Collide_Step(false);
    EXPECT_EQ(2, b->contact.touching);
    EXPECT_EQ(-3.0f, b->linearVel[1]);
    Collide_Step(true);
    EXPECT_EQ(1, b->contact.touching);
    EXPECT_GT(b->linearVel[1], 0.0f);
}

}  // namespace collide_test
