#include "source/game_objects/car/vehicledamage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/lib/carart.h"

namespace vehicledamage_test {

const float kMin[3] = {-1.0f, -0.5f, -2.0f};
const float kMax[3] = {1.0f, 0.5f, 2.0f};

class VehicleDamageTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::WriteCarArt(Host("CARS"), "demo", &error)) << error;
        SimClock::Get().Reset();
        gAssertExpression = nullptr;
    }
    void TearDown() override {
        damage.DeInit();
        gameRules()->SetData(kDirection, GameRules::kDirForward);
        LevelTest::TearDown();
    }
    // An impact as the physics gives it: z runs the other way from the zones' boxes.
    void Hit(float x, float y, float boxZ, float magnitude) {
        const float point[3] = {x, y, -boxZ};
        damage.ApplyImpact(point, magnitude);
    }
    std::string Expression() const { return gAssertExpression ? gAssertExpression : ""; }
    VehicleDamage damage;
};

TEST_F(VehicleDamageTest, ZonesTakeTheirBoxesAndTheBankLengths) {
    ASSERT_TRUE(VehicleDamage::HasAnimBank("demo"));
    EXPECT_FALSE(VehicleDamage::HasAnimBank("nocar"));
    damage.Init("demo", kMin, kMax);
    ASSERT_TRUE(damage.IsEnabled());
    for (int zone = 0; zone < VehicleDamage::kDamageZoneNum; ++zone) {
        EXPECT_FLOAT_EQ(damage.GetZoneMaxDamage(zone), float(datakit::CarArtDamageLength(zone + 1))) << zone;
        EXPECT_EQ(damage.GetZoneDamage(zone), 0.0f);
    }
    float lo[3], hi[3];
    ASSERT_TRUE(damage.GetZoneBox(0, lo, hi));
    // minimum = bounds min x scale + bounds max x offset, and the same for the maximum.
    EXPECT_FLOAT_EQ(lo[0], -1.0f);
    EXPECT_FLOAT_EQ(lo[1], -0.75f);
    EXPECT_FLOAT_EQ(lo[2], -2.0f * 0.65f - 2.0f * 0.8f);
    EXPECT_FLOAT_EQ(hi[2], 2.0f * 0.65f - 2.0f * 0.8f);
    EXPECT_EQ(gAssertExpression, nullptr);

    // Zone 10 does not exist: the queries assert and answer 0.
    EXPECT_EQ(damage.GetZoneDamage(10), 0.0f);
    EXPECT_EQ(Expression(), "zoneId<= kDamageZoneNum");
    gAssertExpression = nullptr;
    EXPECT_FALSE(damage.IsZoneDamaged(10));
    EXPECT_EQ(Expression(), "zoneId <= kDamageZoneNum");
    EXPECT_FALSE(damage.GetZoneBox(10, lo, hi));
}

// The -damage boxes turn with the car: for a car turned a quarter about y, the box's long axis
// (its z) lies along the world's x, as the car's rows (row-vector times orientation) put it.
TEST_F(VehicleDamageTest, ZoneBoxesTurnWithTheCar) {
    damage.Init("demo", kMin, kMax);
    float lo[3], hi[3];
    ASSERT_TRUE(damage.GetZoneBox(0, lo, hi));
    // Body x goes to world -z, body z to world x: the rows of a quarter turn about y.
    const float quarter[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};
    const float at[3] = {10, 2, 30};
    float corners[8][3];
    ASSERT_TRUE(damage.GetZoneCorners(0, quarter, at, corners));
    for (int c = 0; c < 8; ++c) {
        const float x = (c & 1) ? hi[0] : lo[0], y = (c & 2) ? hi[1] : lo[1], z = -((c & 4) ? hi[2] : lo[2]);
        EXPECT_FLOAT_EQ(corners[c][0], 10.0f + z) << c;
        EXPECT_FLOAT_EQ(corners[c][1], 2.0f + y) << c;
        EXPECT_FLOAT_EQ(corners[c][2], 30.0f - x) << c;
    }
    EXPECT_FALSE(damage.GetZoneCorners(VehicleDamage::kDamageZoneNum, quarter, at, corners));
}

TEST_F(VehicleDamageTest, ImpactsDamageEveryZoneThatHoldsThePointUpToItsMaximum) {
    damage.Init("demo", kMin, kMax);
    float lo[3], hi[3];
    ASSERT_TRUE(damage.GetZoneBox(2, lo, hi));
    // On zone 2's inner face and zone 4's front face: both (and the front zones 0 and 1) take it.
    Hit(hi[0], 0.0f, -2.0f, 0.1f);
    for (int zone : {0, 1, 2, 4}) {
        EXPECT_TRUE(damage.IsZoneHit(zone)) << zone;
        EXPECT_FLOAT_EQ(damage.GetZoneDamage(zone), 5.6f) << zone;
    }
    for (int zone : {3, 5, 6, 7, 8, 9}) EXPECT_FALSE(damage.IsZoneDamaged(zone)) << zone;
    EXPECT_EQ(damage.GetLastZoneHit(), 4);
    EXPECT_EQ(damage.GetSideHitNow(), 1);

    // Never past the zone's maximum.
    Hit(hi[0], 0.0f, -2.0f, 1.0f);
    EXPECT_FLOAT_EQ(damage.GetZoneDamage(2), damage.GetZoneMaxDamage(2));

    damage.SetDamagePercent(-1, 50.0f);
    for (int zone = 0; zone < VehicleDamage::kDamageZoneNum; ++zone)
        EXPECT_FLOAT_EQ(damage.GetZoneDamage(zone), damage.GetZoneMaxDamage(zone) / 2) << zone;
    damage.SetDamagePercent(3, 100.0f);
    EXPECT_FLOAT_EQ(damage.GetZoneDamage(3), damage.GetZoneMaxDamage(3));
    damage.SetDamagePercent(12, 0.0f);  // no such zone: nothing changes
    EXPECT_FLOAT_EQ(damage.GetZoneDamage(3), damage.GetZoneMaxDamage(3));
    EXPECT_EQ(gAssertExpression, nullptr);
    damage.SetDamagePercent(0, 150.0f);
    EXPECT_EQ(Expression(), "percentage <= 100.0f");

    damage.Update(nullptr);
    EXPECT_FLOAT_EQ(damage.GetChannelTime(3), damage.GetZoneDamage(1));
    EXPECT_FLOAT_EQ(damage.GetChannelTime(4), damage.GetZoneDamage(1));
}

// The dents bend the car's pose: a front hit lowers the hood hinge by as much of the dent as the
// zone's damage reaches into its animation; zones without a dent of their own move nothing.
TEST_F(VehicleDamageTest, DamagedZonesBendTheCarsPose) {
    const std::vector<datakit::SkeletonBone> bones = datakit::CarArtSkeletonBones();
    auto boneIndex = [&](const std::string& name) {
        for (size_t b = 0; b < bones.size(); ++b)
            if (bones[b].name == "Root." + name) return int(b);
        return -1;
    };
    const int hood = boneIndex("DAMAGE02"), trunk = boneIndex("DAMAGE08");
    ASSERT_GE(hood, 0);
    ASSERT_GE(trunk, 0);
    std::vector<VexlAnim::SQT> pose(bones.size());
    for (VexlAnim::SQT& bone : pose) bone.mTrans[1] = -7.0f;  // what the skeleton's pose left there

    damage.Init("demo", kMin, kMax);
    damage.Update(pose.data());  // nothing damaged: nothing moves
    EXPECT_EQ(pose[hood].mTrans[1], -7.0f);

    // Zone 0 (id 1) at its whole damage shows its last frame: the full dent.
    damage.SetDamagePercent(0, 100.0f);
    damage.SetDamagePercent(4, 100.0f);  // a side zone: no dent of its own
    damage.Update(pose.data());
    const float rest = bones[hood].trans[1];
    EXPECT_NEAR(pose[hood].mTrans[1], rest - datakit::kCarArtDentDepth, 1e-5f);
    EXPECT_EQ(pose[trunk].mTrans[1], -7.0f);
    for (size_t b = 0; b < pose.size(); ++b)
        if (int(b) != hood) {
            EXPECT_EQ(pose[b].mTrans[1], -7.0f) << b;
        }

    // Half the damage of a 21-frame dent: time 10.5 lies between frames 10 and 11.
    damage.SetDamagePercent(0, 50.0f);
    damage.Update(pose.data());
    const int length = datakit::CarArtDamageLength(1);
    const float time = float(length) / 2.0f;
    EXPECT_NEAR(pose[hood].mTrans[1], rest - datakit::kCarArtDentDepth * time / float(length - 1), 1e-4f);
}

TEST_F(VehicleDamageTest, AMirroredTrackMarksSideZonesWithoutDamage) {
    damage.Init("demo", kMin, kMax);
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    Hit(-1.0f, 0.0f, 0.0f, 0.5f);  // inside zone 4 alone
    EXPECT_TRUE(damage.IsZoneHit(4));
    EXPECT_EQ(damage.GetZoneHitNow(), 4);
    EXPECT_EQ(damage.GetSideHitNow(), 1);
    EXPECT_EQ(damage.GetZoneDamage(4), 0.0f);
    Hit(0.0f, 0.0f, -2.0f, 0.1f);  // the front zones still take damage
    EXPECT_FLOAT_EQ(damage.GetZoneDamage(0), 5.6f);
}

TEST_F(VehicleDamageTest, HitsLastTwoHundredTicks) {
    damage.Init("demo", kMin, kMax);
    Hit(-1.0f, 0.0f, 0.0f, 0.1f);
    for (int i = 0; i < 200; ++i) SimClock::Get().Tick();
    damage.ClearHits();
    EXPECT_TRUE(damage.IsZoneHit(4));
    EXPECT_EQ(damage.GetZoneHitNow(), -1);
    EXPECT_EQ(damage.GetSideHitNow(), 0);
    SimClock::Get().Tick();
    damage.ClearHits();
    EXPECT_FALSE(damage.IsZoneHit(4));
    EXPECT_EQ(damage.GetLastZoneHit(), 4);
}

TEST_F(VehicleDamageTest, MaxDamageStartsAndResetsAtTheMaximum) {
    ArgManager::SetFlag(ARG_MAXDAMAGE, 1);
    damage.Init("demo", kMin, kMax);
    EXPECT_FLOAT_EQ(damage.GetZoneDamage(6), damage.GetZoneMaxDamage(6));
    damage.SetDamagePercent(-1, 0.0f);
    damage.Reset();
    for (int zone = 0; zone < VehicleDamage::kDamageZoneNum; ++zone)
        EXPECT_FLOAT_EQ(damage.GetZoneDamage(zone), damage.GetZoneMaxDamage(zone)) << zone;
    ArgManager::Clear();
    damage.Reset();
    EXPECT_EQ(damage.GetZoneDamage(6), 0.0f);
}

TEST_F(VehicleDamageTest, WithoutABankOrWhileDisabledEverythingAnswersZero) {
    EXPECT_EQ(damage.GetZoneDamage(0), 0.0f);
    Hit(0.0f, 0.0f, -2.0f, 1.0f);
    EXPECT_FALSE(damage.IsZoneHit(0));
    {
        VehicleDamage live;
        live.Init("nocar", kMin, kMax);  // no bank: zones without animation, maximum 0
        Hit(0.0f, 0.0f, -2.0f, 1.0f);
        EXPECT_EQ(live.GetZoneMaxDamage(0), 0.0f);
        EXPECT_EQ(gAssertExpression, nullptr);
    }  // destroyed while enabled
    EXPECT_EQ(Expression(), "m_isEnabled == false");
}

}  // namespace vehicledamage_test
