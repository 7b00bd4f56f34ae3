/*
 * Feeds contacts to a car's damage through its body, or calls single effects directly, and reads
 * back the level, corners and flags. Visual damage is observed through a global hook that counts
 * calls and keeps the last amount. The hook and the command-line options outlive a test, so
 * TearDown resets both.
 */
#include "source/sim/physics/psimdamage.h"

#include <gtest/gtest.h>

#include "source/game_objects/car/vehicledamage.h"
#include "source/sim/physics/psimtestkit_test.h"
#include "source/utilities/system_init/argmanager.h"

namespace psimdamage_test {

struct Impact {
    int calls = 0;
    float amount = 0.0f;
};
Impact gImpact;

void RecordImpact(const VehicleDamage*, const float*, float amount) {
    ++gImpact.calls;
    gImpact.amount = amount;
}

class PhysicsDamage : public testing::Test {
protected:
    void SetUp() override {
        gImpact = {};
        VehicleDamage_SetImpactHook(RecordImpact);
        // Without a model the visual effect returns early and the hook would never be reached.
        car->m_vehicleDamage = &model;
        psimtest::ResetClock(false);
    }
    void TearDown() override {
        VehicleDamage_SetImpactHook(nullptr);
        ArgManager::Clear();
    }
    // An impact of magnitude j at a body-frame point (the body sits at the origin, unturned).
    void Hit(float j, float x, float y, float z, float dirY = 0.0f) {
        NewtonContact& c = car.body.contact;
        c.normalMomentum = j;
        c.point[0] = x;
        c.point[1] = y;
        c.point[2] = z;
        c.normal[0] = 0.0f;
        c.normal[1] = dirY;
        c.normal[2] = -1.0f;
        car->GetDamage().ApplyImpact();
    }
    psimtest::ReferenceCar car;
    VehicleDamage model;
};

TEST_F(PhysicsDamage, ImpactTable) {
    PsimDamage& d = car->GetDamage();
    // 4999 scales to 4.999, just under the threshold of 5, so no effect runs at all.
    Hit(4999.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_EQ(0.0f, d.GetLevel());
    EXPECT_EQ(0, gImpact.calls);

    // j = 30: front 4 in the front quarter, corner about 1.78 (none), visual 2.25 passed as 1.
    Hit(30000.0f, -0.8f, -0.1f, 2.0f);
    EXPECT_FLOAT_EQ(0.08f, d.GetLevel());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0.0f, d.GetCorner(i));
    EXPECT_EQ(1, gImpact.calls);
    EXPECT_EQ(1.0f, gImpact.amount);
}

TEST_F(PhysicsDamage, ExactlyThreeMarksACornerButNotTheFront) {
    PsimDamage& d = car->GetDamage();
    const float frontLeft[3] = {-0.8f, -0.1f, 2.0f};
    d.ApplyCornerDamage(3.0f, frontLeft);
    d.ApplyFrontDamage(3.0f, frontLeft);
    EXPECT_FLOAT_EQ(0.06f, d.GetCorner(0));
    EXPECT_EQ(0.0f, d.GetLevel());
    const float middle[3] = {0.0f, -0.1f, 0.0f};
    d.ApplyCornerDamage(50.0f, middle);
    const float above[3] = {0.8f, 0.1f, -2.0f};
    d.ApplyCornerDamage(50.0f, above);
    // Corner values are never negative, so a zero sum means that all three are zero.
    EXPECT_EQ(0.0f, d.GetCorner(1) + d.GetCorner(2) + d.GetCorner(3));
    const float rearRight[3] = {0.8f, -0.1f, -2.0f};
    d.ApplyCornerDamage(80.0f, rearRight);
    // 80 / 50 = 1.6 is clamped to 1.
    EXPECT_EQ(1.0f, d.GetCorner(2));
}

TEST_F(PhysicsDamage, HitFromBelowLeavesNoDent) {
    // The normal (0, 1, -1) is scaled to unit length first, so its upward part is 0.707, above the
    // limit of 0.5. With 0.4 below, it is about 0.371 and the dent is made.
    Hit(30000.0f, 0.0f, -0.5f, 0.0f, 1.0f);
    EXPECT_EQ(0, gImpact.calls);
    Hit(30000.0f, 0.0f, -0.5f, 0.0f, 0.4f);
    EXPECT_EQ(1, gImpact.calls);
}

TEST_F(PhysicsDamage, FlagsKeepTheFirstStartTick) {
    PsimDamage& d = car->GetDamage();
    EXPECT_EQ(-1, d.GetStartTick());
    SimClock::Get().Tick();
    d.Set(2);
    SimClock::Get().Tick();
    d.Set(0);
    // Flag 2 was set at tick 1 and flag 0 at tick 2; the earlier tick stays.
    EXPECT_EQ(1, d.GetStartTick());
    EXPECT_TRUE(d.IsSet(0) && d.IsSet(2) && !d.IsSet(1));
    // Outside 0..7: asserted and ignored, no shift past the byte.
    d.Set(8);
    d.Set(-1);
    // Bits 0 and 2 give 0x05, so neither bad id changed the byte.
    EXPECT_EQ(0x05, d.GetFlags());
    EXPECT_FALSE(d.IsSet(9));
    d.ClearFlags();
    EXPECT_EQ(-1, d.GetStartTick());
}

TEST_F(PhysicsDamage, DamageEffectOptionShowsFullLevel) {
    ArgManager::SetFlag(ARG_DAMAGEFX, 1);
    // No impact has happened, so the stored level is still 0 and the 1.0 comes from the option
    // alone.
    EXPECT_EQ(1.0f, car->GetDamage().GetLevel());
}

}  // namespace psimdamage_test
