/*
 * Builds small animation banks in memory, loads them through the dynamic loader and checks the run
 * and turn blenders, plus a few shared maths helpers, against numbers that can be worked out by
 * hand. The fixture starts the animation pool and lays out a two-bone skeleton. A test then calls
 * Load, which fills the anim and velocity lists, and only afterwards NewRun, which hands those
 * lists to Init. Expected error messages are read back from the reports the test environment
 * collects, so several tests clear them before the step they measure.
 */
#include "cmn/vexl/anim/runblender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/phasechan.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/skeleton.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace runblender_test {

using namespace vexltest;
using VexlAnim::FnRunBlender;
using VexlAnim::FnTurnBlender;
using VexlAnim::SQT;

// Stays an aggregate so that a test can write {10, 0} and get a cyclic clip with both steps 10, no
// yaw and a velocity of 1.
struct CycleSpec {
    uint8_t step;      // both step lengths
    float yaw;         // degrees a frame
    bool cyclic = true;
    float speed = 1;   // the velocity clip's vx
};

// Cycles "a<i>" of 21 frames and their velocity clips "v<i>", loaded as a bank.
class BlenderTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(64 * 1024, false);
        datakit::Bytes rec = datakit::SkeletonRecord(std::vector<datakit::SkeletonBone>(2));
        // Word storage gives the record the alignment the cast below relies on, and the extra word
        // leaves room for a size that is not a multiple of four. The skeleton points into this
        // vector, so it must not be resized afterwards.
        skeletonWords.resize(rec.size() / 4 + 1);
        std::memcpy(skeletonWords.data(), rec.data(), rec.size());
        skeleton = reinterpret_cast<const VexlAnim::Skeleton*>(skeletonWords.data());
    }
    // The order matters: blenders go first, while the pool that owns their blocks and the bank
    // they were set up from still exist, then the loader, then the pool.
    void TearDown() override {
        blenders.clear();
        loader.reset();
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    // A failed ASSERT leaves only this function, and the calling test carries on. Calling Load
    // again replaces the bank and both lists, and the tests then evaluate only blenders made after
    // it.
    void Load(const std::vector<CycleSpec>& cycles) {
        std::vector<datakit::AnimClip> clips;
        for (size_t i = 0; i < cycles.size(); ++i) {
            const CycleSpec& c = cycles[i];
            clips.push_back(datakit::BlenderCycleClip("a" + std::to_string(i), kFrames, 0, c.step, c.step, c.cyclic, c.yaw));
            clips.push_back(datakit::BlenderVelocityClip("v" + std::to_string(i), kFrames, c.speed, 0.0f));
        }
        datakit::ElfWriter w;
        std::string error;
        ASSERT_GT(datakit::AddAnimBank(&w, "cycles", clips, datakit::AnimBankOptions(), &error), 0) << error;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &file, &error)) << error;
        // The loader is given a pointer into file, which is a member so that the bytes outlive
        // this call.
        loader = std::make_unique<Vexl::DynamicLoader>(file.data(), uint32_t(file.size()));
        void* p = nullptr;
        ASSERT_TRUE(loader->GetAddr("AnimationBank", "cycles", &p));
        const VexlAnim::AnimBank* bank = static_cast<const VexlAnim::AnimBank*>(p);
        anims.clear();
        velocities.clear();
        for (size_t i = 0; i < cycles.size(); ++i) {
            // Looking clips up by name keeps anims[i] and velocities[i] paired whatever order the
            // bank stores them in.
            anims.push_back(bank->GetAnim(bank->GetAnimIndex(("a" + std::to_string(i)).c_str())));
            velocities.push_back(bank->GetAnim(bank->GetAnimIndex(("v" + std::to_string(i)).c_str())));
        }
    }
    // The blender gets as many entries as anims holds at this moment, so a test can shrink that
    // list first to choose the count. The same list serves as animations and phase sources. The
    // fixture keeps ownership of the returned pointer.
    FnRunBlender* NewRun(bool withVelocities = false) {
        auto* b = static_cast<FnRunBlender*>(VexlAnim::MemoryPoolManager::NewFnAnim(FnRunBlender::kType));
        blenders.emplace_back(b);
        b->Init(skeleton, int(anims.size()), anims.data(), anims.data(), withVelocities ? velocities.data() : nullptr);
        return b;
    }
    // Blenders come from the memory pool, so they go back through DeleteFnAnim instead of a plain
    // delete.
    struct Deleter {
        void operator()(VexlAnim::FnAnim* a) const { VexlAnim::DeleteFnAnim(a); }
    };
    // Comparing this address with an entry of anims tells which clip a blender's child plays. The
    // cast is unchecked, so the argument must be a mapped anim or null.
    static const void* MapOf(VexlAnim::FnAnim* a) { return a ? static_cast<VexlAnim::FnMappedAnim*>(a)->GetMemoryMap() : nullptr; }

    // 21 frames make 20 intervals, so a yaw of 3 degrees a frame turns 60 degrees a cycle.
    static constexpr uint16_t kFrames = 21;
    std::vector<uint32_t> skeletonWords;
    const VexlAnim::Skeleton* skeleton = nullptr;
    datakit::Bytes file;
    std::unique_ptr<Vexl::DynamicLoader> loader;
    std::vector<void*> anims, velocities;
    std::vector<std::unique_ptr<VexlAnim::FnAnim, Deleter>> blenders;
};

TEST_F(BlenderTest, SegmentsClampTheIndexButNotTheFractionAndMoveThePairByOne) {
    Load({{10, 0}, {10, 0}, {10, 0}, {10, 0}});
    anims.resize(3);
    FnRunBlender* three = NewRun();
    three->SelectSegment(1.25f);
    EXPECT_EQ(three->GetSegment(), 1);
    EXPECT_EQ(three->GetFraction(), 0.25f);
    // Three anims give the pairs 0-1 and 1-2, so the index stops at 1 while the fraction becomes
    // 2.5 - 1 = 1.5.
    three->SelectSegment(2.5f);
    EXPECT_EQ(three->GetSegment(), 1);
    EXPECT_EQ(three->GetFraction(), 1.5f);

    Load({{10, 0}, {10, 0}, {10, 0}, {10, 0}});
    FnRunBlender* four = NewRun();
    four->SelectSegment(0.5f);
    VexlAnim::FnAnim* oldB = four->GetAnimB();
    four->SelectSegment(1.5f);
    // This compares the objects themselves, not their maps, to show that the child is reused and
    // not created again.
    EXPECT_EQ(four->GetAnimA(), oldB);  // the old B carries on as A
    EXPECT_EQ(MapOf(four->GetAnimB()), anims[2]);
    four->SelectSegment(0.5f);
    // A jump from pair 0-1 to pair 2-3 has no child in common, so both sides must end up on new
    // clips.
    four->SelectSegment(2.5f);
    EXPECT_EQ(MapOf(four->GetAnimA()), anims[2]);
    EXPECT_EQ(MapOf(four->GetAnimB()), anims[3]);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BlenderTest, ANewFractionKeepsTheCyclePosition) {
    Load({{10, 0}, {6, 0}});
    FnRunBlender* b = NewRun();
    SQT pose[2];
    b->SelectSegment(0.0f);
    EXPECT_FLOAT_EQ(b->GetRate(), 0.1f);
    // Evaluating at 7 gives the blender a current time at which the position has to hold. If the
    // offset is 0 here, the position is 0.1 * 7 = 0.7; the new rate is 0.14, so the offset must
    // become 0.7 / 0.14 - 7 = -2.
    ASSERT_TRUE(b->EvalSQT(7.0f, pose, nullptr));
    const float position = b->GetRate() * (7.0f + b->GetTimeOffset());
    b->SelectSegment(0.6f);
    EXPECT_FLOAT_EQ(b->GetRate(), 0.4f / 10.0f + 0.6f / 6.0f);
    EXPECT_FLOAT_EQ(b->GetRate() * (7.0f + b->GetTimeOffset()), position);
}

TEST_F(BlenderTest, TheAlignmentGathersOneCyclesTurnPerCycle) {
    Load({{10, 3.0f}, {10, 3.0f}});
    FnRunBlender* b = NewRun();
    b->SelectSegment(0.0f);
    b->UpdateAlign(5);  // the first only sets the identity
    EXPECT_EQ(b->GetAlignment()[1], 0.0f);
    EXPECT_EQ(b->GetAlignment()[3], 1.0f);
    b->UpdateAlign(0);  // the stored cycle is -1: one cycle's turn, 60 degrees
    // A quaternion holds half the angle, so 60 degrees shows up as the sine and cosine of 30. The
    // fabs leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(b->GetAlignment()[1]), std::sin(3.1415927f / 6.0f), 1e-4f);
    EXPECT_NEAR(b->GetAlignment()[3], std::cos(3.1415927f / 6.0f), 1e-4f);
    b->UpdateAlign(0);  // same cycle: nothing more
    EXPECT_NEAR(b->GetAlignment()[3], std::cos(3.1415927f / 6.0f), 1e-4f);

    // A mask is reported and ignored; the root gets the alignment.
    SQT pose[2];
    // The fill turns every float into a huge value, so a 1.0 found later must have been written by
    // the evaluation.
    std::memset(pose, 0x7F, sizeof pose);
    VexlAnim::BoneMask mask;
    ASSERT_TRUE(b->EvalSQT(0.0f, pose, &mask));
    EXPECT_EQ(CountReports("FnRunBlender doesn't support bone mask"), 1);
    EXPECT_EQ(pose[1].mOne, 1.0f);  // every bone written from the bind pose
    EXPECT_NE(pose[0].mRot[3], 1.0f);
}

TEST_F(BlenderTest, SpeedsChooseTheIndexAndPhasesReadNothing) {
    Load({{10, 0, true, 1}, {10, 0, true, 2}, {10, 0, true, 4}});
    FnRunBlender* b = NewRun(true);
    float lo = 0, hi = 0;
    b->GetSpeedRange(&lo, &hi);
    EXPECT_EQ(lo, 1.0f);
    EXPECT_EQ(hi, 4.0f);
    // Speed 3 lies between the clips at 2 and 4, which gives segment 1 and fraction (3 - 2) / (4 -
    // 2) = 0.5. The later 0.5 is below the slowest clip and stops at the start of segment 0.
    b->SetSpeed(3.0f);
    EXPECT_EQ(b->GetSegment(), 1);
    EXPECT_EQ(b->GetFraction(), 0.5f);
    float v[2] = {};
    ASSERT_TRUE(b->EvalVelocity(1.0f, v));
    // Summing the absolute values accepts a velocity along either axis and with either sign.
    EXPECT_NEAR(std::fabs(v[0]) + std::fabs(v[1]), 3.0f, 1e-3f);  // the blended length
    b->SetSpeed(0.5f);
    EXPECT_EQ(b->GetSegment(), 0);
    EXPECT_EQ(b->GetFraction(), 0.0f);

    Reports().clear();
    float t = -1;
    VexlAnim::PhaseQuery zero = {0.0f, 1.0f, 0.0f}, other = {90.0f, 1.0f, 0.0f};
    EXPECT_TRUE(b->GetTimeAtPhase(&zero, &t));
    EXPECT_EQ(t, 0.5f);
    EXPECT_TRUE(b->GetTimeAtPhase(&other, &t));
    EXPECT_EQ(t, 0.0f);
    EXPECT_GT(CountReports("FnRunBlender::EvalPhase not implemented yet"), 0);
    EXPECT_FALSE(b->EvalPhase(0.0f, &t));
}

TEST_F(BlenderTest, SetUpProblemsAreReportedAndAnUnusableEntryIsPassedBy) {
    Load({{10, 0, false}, {10, 0}});
    // Only the non-cyclic clip is left, so a single Init has to raise both reports.
    anims.resize(1);
    NewRun();
    EXPECT_EQ(CountReports("Num anims for RunBlender < 2"), 1);
    EXPECT_EQ(CountReports("Non cyclic anim for FnRunBlender"), 1);

    Load({{10, 0}, {10, 0}, {10, 0}});
    // The middle phase source is no anim the factory can make.
    uint32_t bad[4] = {30, 0, 0, 0};
    std::vector<void*> sources = anims;
    sources[1] = bad;
    // Made by hand because NewRun passes one list for both roles, while here only the phase
    // sources contain the bad entry.
    auto* b = static_cast<FnRunBlender*>(VexlAnim::MemoryPoolManager::NewFnAnim(FnRunBlender::kType));
    blenders.emplace_back(b);
    Reports().clear();
    b->Init(skeleton, 3, anims.data(), sources.data(), nullptr);
    EXPECT_EQ(CountReports("Can't create fn for the phase chan in FnRunBlender"), 1);
    // 0.5 needs entries 0 and 1, and entry 1 has no phase channel, so the segment stays at -100
    // and evaluation returns false.
    b->SelectSegment(0.5f);
    EXPECT_EQ(b->GetSegment(), -100);
    SQT pose[2];
    EXPECT_FALSE(b->EvalSQT(1.0f, pose, nullptr));

    float q[4] = {0, 0, 0, 1}, p[4] = {1, 2, 3, 0};
    Reports().clear();
    VexlAnim::QuatTransformPoint(q, p, p);
    EXPECT_EQ(CountReports("VexlAnim::QuatTransformPoint() - result can not input and result"), 1);
    VexlAnim::QuatMult(q, p, q);
    EXPECT_EQ(CountReports("VexlAnim::QuatMult() - result can not alias other parameters"), 1);
}

TEST_F(BlenderTest, SharedRulesWrapAndCountCycles) {
    struct Case {
        float x, wrapped;
        int cycle;
    } cases[] = {{5, 5, 0}, {20, 0, 1}, {25, 5, 1}, {-5, 15, 0}, {-25, 15, 1}};
    // The end of the range belongs to the next cycle, so 20 wraps to 0 in cycle 1. Negative times
    // wrap upwards, -25 + 40 = 15, yet their cycle number does not go below zero.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(VexlAnim::WrapTime(c.x, 0, 20), c.wrapped) << c.x;
        EXPECT_EQ(VexlAnim::CycleIndex(c.x, 0, 20), c.cycle) << c.x;
    }
    const float a[2] = {0, 1}, b[2] = {1, 0};
    float q[4];
    VexlAnim::RotationBetween(a, b, q);
    // The vectors are 90 degrees apart and the half angle is 45, hence the square root of 0.5;
    // swapping them flips the sign.
    EXPECT_NEAR(q[1], std::sqrt(0.5f), 1e-6f);
    VexlAnim::RotationBetween(b, a, q);
    EXPECT_NEAR(q[1], -std::sqrt(0.5f), 1e-6f);
}

TEST_F(BlenderTest, TurnBlendersStepTwoStepsAPeriodAndFollowTheirRunSpeed) {
    Load({{10, 3.0f}, {5, 3.0f}});
    FnRunBlender* left = NewRun();
    FnRunBlender* right = NewRun();
    left->SelectSegment(0.0f);
    right->SelectSegment(1.0f);
    auto* turn = static_cast<FnTurnBlender*>(VexlAnim::MemoryPoolManager::NewFnAnim(FnTurnBlender::kType));
    blenders.emplace_back(turn);
    FnRunBlender* list[2] = {left, right};
    turn->Init(skeleton, 2, list);
    turn->SelectSegment(0.5f);
    EXPECT_FLOAT_EQ(turn->GetCycleA(), 10.0f);
    EXPECT_FLOAT_EQ(turn->GetCycleB(), 5.0f);
    EXPECT_FLOAT_EQ(turn->GetRate(), 0.5f / 10.0f + 0.5f / 5.0f);

    SQT pose[2];
    Reports().clear();
    ASSERT_TRUE(turn->EvalSQT(0.0f, pose, nullptr));   // sets the identity
    // The rate is 0.05 + 0.1 = 0.15 steps per unit of time, so the period is about 13.33. The
    // evaluations at 1 and 12.83 fall in cycle 0 and the one at 13.83 in cycle 1.
    const float period = 2.0f / turn->GetRate();       // two steps
    auto count = [](const char* prefix) {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so this counts reports
        // by prefix whatever values follow it.
        for (const std::string& r : Reports()) n += r.rfind(prefix, 0) == 0;
        return n;
    };
    // The stored cycle is -1: cycle 0 turns once; the rest of the period nothing more.
    ASSERT_TRUE(turn->EvalSQT(1.0f, pose, nullptr));
    ASSERT_TRUE(turn->EvalSQT(period - 0.5f, pose, nullptr));
    EXPECT_EQ(count("turn align["), 1);
    ASSERT_TRUE(turn->EvalSQT(period + 0.5f, pose, nullptr));
    EXPECT_EQ(count("turn align["), 2);
    // One for each of the four EvalSQT calls, unlike the alignment, which is reported once per new
    // cycle.
    EXPECT_EQ(count("Facing: "), 4);

    left->SelectSegment(1.0f);  // both run blenders at anim 1 after SetRunSpeed
    turn->SetRunSpeed(1.0f);
    EXPECT_FLOAT_EQ(turn->GetCycleA(), 5.0f);
    EXPECT_FLOAT_EQ(turn->GetCycleB(), 5.0f);
    EXPECT_FALSE(turn->EvalPhase(0.0f, pose));
    EXPECT_EQ(CountReports("FnTurnBlender::EvalPhase not implemented yet"), 1);
}

}  // namespace runblender_test
