/*
 * Checks the Newton rigid-body functions against hand-computed values: the slot pool, shape sizes
 * and inertia, the per-step update, the world checks and the integration. The fixture empties the
 * pool and lays flat ground at height 0 before each test, so slot numbers and heights start from a
 * known state. Most bodies come from Prop; a test then sets the fields it needs, calls one Newton
 * function and reads the same body back. Printed messages are read by capturing stdout, and failed
 * assertions show up in gAssertExpression.
 */
#include "source/game_objects/common/newton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/utilities/debug/ssassert.h"

namespace newton_test {

// Returns what f printed. GoogleTest allows one stdout capture at a time, so calls must not be
// nested.
template <typename F>
std::string Captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

class NewtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool is global and several tests leave their bodies allocated. Expectations such as
        // slot 0 for the first body hold only because the pool is emptied here.
        Newton_InitPool();
        mWorld.SetGround({worldtest::Quad(-100, -100, 100, 100, 0.0f)});
        // Cleared so that a later null check proves that no assertion failed during this test.
        gAssertExpression = nullptr;
    }
    // A prop cube of half size 1 standing at (x, y, z), placed on the world.
    Newton* Prop(float x, float y, float z) {
        // The half size of 1 gives a radius of sqrt(3), about 1.732, which the clearance and
        // sinking tests rely on. Tests that need a car or a boom overwrite ownerKind afterwards.
        Newton* b = Newton_Alloc();
        Newton_Init(b, 100.0f, 1, 1, 1, 0, 0);
        b->ownerKind = 2;
        const float p[3] = {x, y, z};
        Newton::Setposition(b, p);
        Newton_Place(b, 0);
        return b;
    }
    worldtest::TestWorld mWorld;
};

TEST_F(NewtonTest, PoolOfFortyAndTheHighestIndexFollowsFrees) {
    Newton* bodies[kNewtonPoolSize];
    for (int i = 0; i < kNewtonPoolSize; ++i) {
        bodies[i] = Newton_Alloc();
        ASSERT_NE(nullptr, bodies[i]);
        EXPECT_EQ(i, bodies[i]->index);
    }
    // Starts out non-null, so the null check below can pass only if the allocation from the full
    // pool returned null.
    Newton* extra = bodies[0];
    EXPECT_NE(Captured([&] { extra = Newton_Alloc(); }).find("failed to allocate newton\n"), std::string::npos);
    EXPECT_EQ(nullptr, extra);
    EXPECT_EQ(39, Newton_GetHighestSlot());
    // Freeing a slot below the top leaves the highest index alone: 39 stays after 37 goes. Freeing
    // 39 then gives 38, and freeing 38 must also step over the empty 37, which gives 36.
    Newton_Free(bodies[37]);
    EXPECT_EQ(39, Newton_GetHighestSlot());
    Newton_Free(bodies[39]);
    EXPECT_EQ(38, Newton_GetHighestSlot());
    Newton_Free(bodies[38]);
    EXPECT_EQ(36, Newton_GetHighestSlot());
    // The first free slot is taken again, with its number.
    Newton* again = Newton_Alloc();
    EXPECT_EQ(bodies[37], again);
    EXPECT_EQ(37, again->index);
}

TEST_F(NewtonTest, InitSizesEveryShape) {
    // With a mass of 120 the factor m / 12 is 10, so the box below, with full sizes 0.5, 4 and
    // 0.5, has inertia 162.5, 5 and 162.5 and volume 1. In every row the arguments are half
    // extents, while the volume and most inertia terms are written with full sizes. The cylinder,
    // for instance, has an x inertia of 10 * (16 + 36) = 520.
    const float m = 120.0f;
    const struct {
        int shape;
        float a, b, c;
        float half[3], inertia[3], volume, drag[3];
    } cases[] = {
        // extents below 0.25 are raised
        {0, 0.1f, 2, 0.1f, {0.25f, 2, 0.25f}, {m / 12 * 16.25f, m / 12 * 0.5f, m / 12 * 16.25f}, 1.0f, {1, 1, 1}},
        {1, 1, 2, 3, {1, 2, 3}, {0.0125f * m * (4 * 36 + 8 * 16), 0.05f * m * (4 + 36), 0.0125f * m * (4 * 4 + 8 * 16)},
         0.25f * 48, {0.5f, 1, 0.5f}},
        {5, 1, 2, 3, {1, 2, 3}, {0.0125f * m * (4 * 36 + 8 * 16), 0.05f * m * (4 + 36), 0.0125f * m * (4 * 4 + 8 * 16)},
         0.25f * 48, {0.5f, 1, 0.5f}},
        // wedge, ridge along x
        {2, 3, 2, 1, {3, 2, 1}, {m / 12 * 20, m / 12 * 40, 0.0125f * m * (4 * 36 + 8 * 16)}, 0.5f * 48, {1, 1, 0.5f}},
        // a = c: ridge along z
        {2, 1, 2, 1, {1, 2, 1}, {0.0125f * m * (4 * 4 + 8 * 16), m / 12 * 8, m / 12 * 20}, 0.5f * 16, {0.5f, 1, 1}},
        {3, 1, 2, 3, {1, 2, 3}, {m / 12 * 52, 0.5f * m * 10, m / 12 * 20}, 3.1415927f * 10 * 4, {1, 0.707f, 1}},
        // the sphere takes the largest extent; inertia uses the radius unsquared
        {4, 1, 2, 3, {3, 3, 3}, {0.4f * m * 3, 0.4f * m * 3, 0.4f * m * 3}, 4.18879f * 27, {0.707f, 0.707f, 0.707f}},
    };
    for (const auto& c : cases) {
        Newton* b = Newton_Alloc();
        Newton_Init(b, m, c.a, c.b, c.c, c.shape, 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(c.half[i], b->halfDim[i]) << "shape " << c.shape << " axis " << i;
            // The tolerance is relative, one part in 100,000 of the expected value, because the
            // inertias range from 5 to several hundred.
            EXPECT_NEAR(c.inertia[i], b->inertia[i], c.inertia[i] * 1e-5f) << "shape " << c.shape << " axis " << i;
            EXPECT_FLOAT_EQ(c.drag[i], b->faceDrag[i]) << "shape " << c.shape << " axis " << i;
        }
        EXPECT_NEAR(c.volume, b->volume, c.volume * 1e-5f) << c.shape;
        EXPECT_NEAR(m / c.volume, b->density, m / c.volume * 1e-5f) << c.shape;
        EXPECT_FLOAT_EQ(std::sqrt(c.half[0] * c.half[0] + c.half[1] * c.half[1] + c.half[2] * c.half[2]), b->radius);
        EXPECT_FLOAT_EQ(0.31f, b->dragCoeff);
        EXPECT_TRUE(b->active && b->visible);
        EXPECT_EQ(1.0f, b->localGroundNormal[1]);
        // Each shape gives its slot back, so the next pass initialises a body that still carries
        // the fields of the previous shape unless Newton_Init overwrites them.
        Newton_Free(b);
    }
    EXPECT_EQ(nullptr, gAssertExpression);
}

TEST_F(NewtonTest, InitMaterialsMassAndSlot) {
    Newton* b = Newton_Alloc();
    // Fills slot 1 so that the tested body gets slot 2. A nonzero index shows that Newton_Init
    // keeps the slot number while it resets other fields, such as the velocity set below.
    Newton_Alloc();
    Newton* body = Newton_Alloc();
    body->linearVel[0] = 5.0f;
    // A mass of zero raises the assertion and is replaced by 1000, which keeps the inverse mass
    // finite at 0.001. Material 6 is the one here with a drag of 0.37; the materials in the table
    // below all give 0.31.
    Newton_Init(body, 0.0f, 1, 1, 1, 0, 6);
    EXPECT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(1000.0f, body->mass);
    EXPECT_FLOAT_EQ(0.001f, body->invMass);
    EXPECT_EQ(2, body->index);
    EXPECT_EQ(0.0f, body->linearVel[0]);
    EXPECT_FLOAT_EQ(0.37f, body->dragCoeff);
    EXPECT_FLOAT_EQ(0.25f, body->elasticity);
    // The last row shows that a material of -1 is accepted: it gives elasticity 0 and is stored
    // unchanged.
    const struct {
        int material;
        float elasticity;
    } materials[] = {{0, 0.1f}, {3, 0.35f}, {5, 0.05f}, {7, 0.0f}, {-1, 0.0f}};
    for (const auto& c : materials) {
        Newton_Init(b, 10.0f, 1, 1, 1, 0, c.material);
        EXPECT_FLOAT_EQ(c.elasticity, b->elasticity) << c.material;
        EXPECT_FLOAT_EQ(0.31f, b->dragCoeff) << c.material;
        EXPECT_EQ(c.material, b->material);
    }
}

TEST_F(NewtonTest, ShapePointsFollowTheShape) {
    Newton* b = Newton_Alloc();
    // Each row names one index into shapePoints and where that point must lie for the half extents
    // a, b and c. The pulled-in values are the extent times 0.707, so 3 becomes 2.121.
    const struct {
        int shape;
        int point;
        float a, b, c;
        float at[3];
    } cases[] = {
        {0, 5, 1, 2, 3, {1, 2, 3}},            // top corner
        {0, 8, 1, 2, 3, {0, 0, 3}},            // front face centre
        {1, 2, 1, 2, 3, {0, -2, 0}},           // bottom corner at the apex
        {1, 13, 1, 2, 3, {0, -2, 0}},          // bottom face collapses to the apex
        {5, 6, 1, 2, 3, {0, 2, 0}},            // top apex
        {2, 5, 1, 2, 1, {0, 2, 1}},            // ridge along z: top corners lose x
        {2, 5, 3, 2, 1, {3, 2, 0}},            // ridge along x: top corners lose z
        {4, 5, 3, 3, 3, {2.121f, 2.121f, 2.121f}},  // sphere corners pulled in
        {4, 14, 3, 3, 3, {0, 2.121f, 3}},           // and the edge midpoints' y
        {3, 1, 1, 2, 3, {0.707f, -2, 2.121f}},      // cylinder: x and z of the corners
    };
    for (const auto& c : cases) {
        // The same body is rebuilt for each row, so a build must replace every checked point that
        // an earlier shape left behind.
        Newton_BuildShapePoints(b, c.shape, c.a, c.b, c.c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.at[i], b->shapePoints[c.point][i], 1e-5f) << "shape " << c.shape << " point " << c.point;
    }
}

TEST_F(NewtonTest, GravityAndHold) {
    Newton* b = Prop(0, 5, 0);
    b->linearVel[0] = 2.0f;
    Newton_Update(b);
    // One update covers 1/30 s, so a body at rest gains -9.81 / 30 = -0.327 in y.
    EXPECT_FLOAT_EQ(-9.81f / 30.0f, b->linearVel[1]);
    EXPECT_FLOAT_EQ(2.0f, b->linearVel[0]);
    EXPECT_FLOAT_EQ(5.0f, b->height);
    // Any motion left over from the first update, 2 in x and -0.327 in y, has to vanish along with
    // the spin set here.
    b->held = 1.0f;
    b->angularVel[1] = 0.5f;
    Newton_Update(b);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0.0f, b->linearVel[i] + b->angularVel[i]);
}

TEST_F(NewtonTest, PropSpinLimitAndAirLoss) {
    Newton* b = Prop(0, 5, 0);
    b->angularVel[0] = 12.0f;
    std::string out = Captured([&] { Newton_Update(b); });
    // The message reports the spin before it is cut: 12.00 is printed although the body is left
    // with 10.
    EXPECT_NE(out.find("BOOM OUT OF CONTROL 12.00 RPS\n"), std::string::npos);
    EXPECT_FLOAT_EQ(10.0f, b->angularVel[0]);

    // Past 15 updates in the air both velocities lose 1 %; the air drag slows it a little more.
    Newton* slow = Prop(10, 5, 0);
    slow->airTime = 15;
    slow->angularVel[2] = 1.0f;
    Newton_Update(slow);
    EXPECT_FLOAT_EQ(1.0f, slow->angularVel[2]);
    // Set by hand to hit the boundary exactly: 15 still leaves the spin at 1, 16 is the first
    // value that reduces it to 0.99.
    slow->airTime = 16;
    Newton_Update(slow);
    EXPECT_FLOAT_EQ(0.99f, slow->angularVel[2]);
    // A car body keeps its spin.
    Newton* car = Prop(20, 5, 0);
    car->ownerKind = kNewtonOwnerCar;
    // Both effects would apply to a prop here, since 30 is past the air limit and 12 is past the
    // spin limit. An unchanged 12 rules out both at once.
    car->airTime = 30;
    car->angularVel[0] = 12.0f;
    Newton_Update(car);
    EXPECT_FLOAT_EQ(12.0f, car->angularVel[0]);
}

TEST_F(NewtonTest, AirDragOpposesTheMotion) {
    Newton* b = Prop(0, 5, 0);
    b->airTime = 1;
    b->linearVel[0] = 20.0f;
    Newton_Update(b);
    EXPECT_LT(b->linearVel[0], 20.0f);
    // The drag of a single step must stay small: the speed ends between 19 and 20.
    EXPECT_GT(b->linearVel[0], 19.0f);
    // On the ground there is no drag.
    Newton* g = Prop(10, 5, 0);
    // This body also hangs at height 5. Its airTime is left as Prop made it, where the first body
    // had 1, and that is what keeps the drag off.
    g->linearVel[0] = 20.0f;
    Newton_Update(g);
    EXPECT_FLOAT_EQ(20.0f, g->linearVel[0]);
}

TEST_F(NewtonTest, CheckWorldLiftsASunkBody) {
    Newton* b = Prop(0, 5, 0);
    // The centre lies at 1.5 radii below the ground, y = -2.598. The check puts it one radius
    // above, at 1.732, and slows the fall from -2 to -1.9 instead of stopping it.
    const float sunk[3] = {0, -1.5f * b->radius, 0};
    Newton::Setposition(b, sunk);
    b->linearVel[1] = -2.0f;
    Newton_CheckWorld(b);
    EXPECT_NEAR(b->radius, b->position[1], 1e-5f);
    EXPECT_FLOAT_EQ(-1.9f, b->linearVel[1]);
    // Less than a radius under stays.
    const float shallow[3] = {0, -0.5f, 0};
    Newton::Setposition(b, shallow);
    Newton_CheckWorld(b);
    EXPECT_FLOAT_EQ(-0.5f, b->position[1]);
}

TEST_F(NewtonTest, OffWorldBodiesGoBack) {
    Newton* b = Prop(0, 5, 0);
    b->linearVel[0] = 3.0f;
    b->linearVel[1] = 1.0f;
    // The ground ends at x = 100, so nothing lies below this point.
    const float off[3] = {500, 5, 0};
    Newton::Setposition(b, off);
    std::string out = Captured([&] { Newton_CheckWorld(b); });
    EXPECT_NE(out.find("OFF OF WORLD"), std::string::npos);
    EXPECT_EQ(0.0f, b->position[0]);
    // The sideways speed is dropped while the vertical speed stays, and the contact is filled in
    // as if the body had hit something. Its impulse points against the lost +x motion.
    EXPECT_EQ(0.0f, b->linearVel[0]);
    EXPECT_EQ(1.0f, b->linearVel[1]);
    EXPECT_EQ(1, b->contact.touching);
    EXPECT_EQ(31, b->contact.surface);
    EXPECT_FLOAT_EQ(-150.0f, b->contact.impulse[0]);

    // The update's search does the same.
    Newton::Setposition(b, off);
    Newton_Update(b);
    EXPECT_EQ(0.0f, b->position[0]);
    EXPECT_TRUE(b->active);

    // A boom whose last good position is off too is switched off.
    b->ownerKind = kNewtonOwnerBoom;
    Newton::Setposition(b, off);
    // With the fallback position off the world as well there is nowhere to return to. The boom is
    // then deactivated, and no assertion may fail on the way.
    std::memcpy(b->lastGoodPos, off, sizeof(off));
    out = Captured([&] { Newton_FindWorld(b); });
    EXPECT_NE(out.find("bad active boom deactivated!!!\n"), std::string::npos);
    EXPECT_FALSE(b->active);
    EXPECT_EQ(nullptr, gAssertExpression);
}

TEST_F(NewtonTest, PredictPoseTurnsAboutTheCentreOfMass) {
    float p[3] = {10, 0, 0};
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float v[3] = {0, 0, 2};
    const float w[3] = {0, 0.25f, 0};  // a quarter turn about y in one second
    const float c[3] = {1, 0, 0};
    // The spin is in turns per second, so 0.25 for one second is 90 degrees. The centre of mass
    // ends at (11, 0, 2), and because it sits one unit along the turned right axis, the origin p
    // has to swing round it instead of staying at x = 10.
    Newton_PredictPose(1.0f, v, w, p, m, c);
    // The centre of mass, first at (11, 0, 0), moves only by the velocity.
    float centre[3];
    // The rows of m are the body's axes in world space, so a body point c becomes c[0] * row 0 +
    // c[1] * row 1 + c[2] * row 2 + p.
    for (int i = 0; i < 3; ++i) centre[i] = c[0] * m[i] + c[1] * m[3 + i] + c[2] * m[6 + i] + p[i];
    EXPECT_NEAR(11.0f, centre[0], 1e-5f);
    EXPECT_NEAR(0.0f, centre[1], 1e-5f);
    EXPECT_NEAR(2.0f, centre[2], 1e-5f);
    EXPECT_NEAR(0.0f, m[0], 1e-5f);  // the right axis has turned
}

TEST_F(NewtonTest, IntegrationSteps) {
    Newton* prop = Prop(0, 5, 0);
    prop->linearVel[0] = 3.0f;
    Newton_Integrate(prop);
    // A prop moves by a full step: 3 / 30 = 0.1.
    EXPECT_FLOAT_EQ(0.1f, prop->position[0]);
    Newton* car = Prop(0, 5, 0);
    car->ownerKind = kNewtonOwnerCar;
    car->linearVel[2] = 6.0f;
    EXPECT_EQ(0, Newton_IntegrateCar(car));
    // The car covers the same 0.1 at twice the speed, so one Newton_IntegrateCar call advances
    // only 1/60 s.
    EXPECT_FLOAT_EQ(0.1f, car->position[2]);
}

TEST_F(NewtonTest, SmallQueries) {
    Newton* b = Prop(0, 5, 0);
    // The clearance is the height of the centre less the radius: 5 - 1.732 = 3.268.
    EXPECT_FLOAT_EQ(5.0f - std::sqrt(3.0f), Newton_GetClearance(b));
    b->angularVel[0] = 3.0f, b->angularVel[1] = -5.0f, b->angularVel[2] = 1.0f;
    // Each axis is limited to 2.4 on its own, so the direction of the spin may change: (3, -5, 1)
    // becomes (2.4, -2.4, 1).
    Newton_ClampSpin(b);
    EXPECT_EQ(2.4f, b->angularVel[0]);
    EXPECT_EQ(-2.4f, b->angularVel[1]);
    EXPECT_EQ(1.0f, b->angularVel[2]);
    // Only a car owner is returned.
    int owner = 0;
    b->owner = &owner;
    // The answer depends on ownerKind and not on whether owner is set: the same pointer gives null
    // for a prop and is returned for a car.
    EXPECT_EQ(nullptr, Newton_GetOwner(b));
    b->ownerKind = kNewtonOwnerCar;
    EXPECT_EQ(&owner, Newton_GetOwner(b));
    Newton* other = Prop(1, 5, 0);
    Newton_FreeAllActive();
    EXPECT_FALSE(Newton_IsUsed(0) || Newton_IsUsed(1));
    EXPECT_FALSE(other->active);
}

// The least entity that makes a car count as a network racer: it reports kNetCar, stays at the
// origin and does nothing on update.
struct NetEntity : AI::Entity {
    NetEntity() : AI::Entity(nullptr) {}
    int getType() const override { return AI::kNetCar; }
    const float* getPosition() const override { return position; }
    void update() override {}
    float position[3] = {};
};

TEST_F(NewtonTest, NetworkRacersFollowTheirPositioner) {
    // Declared first, so it is destroyed last, after the entity and the car.
    AI::ScopedEntityList entities;
    NetEntity entity;
    Car_tObj car;
    car.SetAIEntity(&entity);
    Newton* b = Prop(0, 5, 0);
    b->ownerKind = kNewtonOwnerCar;
    b->owner = &car;
    // Gravity is off only in state 2 with a small parameter of either sign; 0.05 is small enough
    // and 0.5 is not. The other states tried here fall whatever the positioner does.
    const struct {
        int state;
        float param;
        bool gravity;
    } cases[] = {{0, 0.0f, true}, {5, 0.0f, true}, {2, 0.05f, false}, {2, -0.05f, false}, {2, 0.5f, true}};
    for (const auto& c : cases) {
        car.GetNetQueue().SetPosState(uint16_t(c.state));
        car.GetNetQueue().SetPosParam(c.param);
        // Reset on each pass, so a downward speed can come only from the update that follows.
        b->linearVel[1] = 0.0f;
        Newton_Update(b);
        EXPECT_EQ(c.gravity, b->linearVel[1] < 0.0f) << c.state << " " << c.param;
    }
    // Without a network game no positioner places the body: it moves by its own velocity.
    b->linearVel[2] = 6.0f;
    EXPECT_EQ(0, Newton_IntegrateCar(b));
    EXPECT_GT(b->position[2], 0.0f);
    // The car is a local, while the body stays in the global pool after the test. Clearing the
    // link keeps the body from pointing at a destroyed car.
    b->owner = nullptr;
}

// An AI car lost off the world is taken out by its AI: parked where it was lost, its body
// inactive and unseen, its wheels' effects stopped.
TEST_F(NewtonTest, AnAICarOffTheWorldIsRemoved) {
    AI::ScopedEntityList entities;
    aitest::IdleDriver driver;
    Car_tObj car;
    Newton* b = Prop(0, 5, 0);
    // Body, car and driver have to point at one another before the check runs, since the removal
    // reaches all three.
    car.m_body = b;
    car.SetAIEntity(&driver);
    driver.attachCar(&car);
    b->ownerKind = kNewtonOwnerCar;
    b->owner = &car;
    const float off[3] = {500, 5, 0};
    // Both entry points must give the same result. The first pass switches everything off, so each
    // pass first restores the active flag, the visibility and the wheel effect.
    for (void (*check)(Newton*) : {Newton_CheckWorld, Newton_FindWorld}) {
        b->active = 1;
        Newton::SetVisible(b, true);
        car.m_anim.effect[2] = 3;
        Newton::Setposition(b, off);
        check(b);
        EXPECT_FALSE(b->active);
        EXPECT_FALSE(Newton::IsVisible(b));
        // Unlike a prop, which returns to its last good position, the car has the lost position
        // stored as its last good one.
        EXPECT_EQ(500.0f, b->lastGoodPos[0]);
        EXPECT_EQ(0, car.m_anim.effect[2]);
    }
    // The links are cut in both directions before the car is destroyed and while its body remains
    // in the pool.
    b->owner = nullptr;
    car.m_body = nullptr;
}

}  // namespace newton_test
