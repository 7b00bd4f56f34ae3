/*
 * Checks the pose blender and its vector helpers with a stub animation whose output is constant
 * apart from a time stamp. The fixture builds a three-bone chain, takes a blender from the pool
 * and gives it two buffers, and on teardown confirms that nothing is left allocated. The tests
 * zero or preset their output arrays, so a field the blender should leave alone can be told from
 * one it wrote.
 */
#include "cmn/vexl/anim/poseblender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/skeleton.h"
#include "vexl/testenv_test.h"

namespace poseblender_test {

using namespace vexltest;
using namespace VexlAnim;

// Writes one rotation and translation and unit scales to every bone, and the time to bone 1's
// scale y.
class Still : public FnAnim {
public:
    Still(std::array<float, 4> rot, std::array<float, 3> trans) : mRot(rot), mTrans(trans) {}
    bool EvalSQT(float t, SQT* pose, const BoneMask* mask) override {
        for (int i = 0; i < 3; ++i) {
            if (mask && !mask->Test(i)) continue;
            std::memcpy(pose[i].mRot, mRot.data(), 16);
            std::memcpy(pose[i].mTrans, mTrans.data(), 12);
            pose[i].mScale[0] = pose[i].mScale[1] = pose[i].mScale[2] = 1.0f;
        }
        // Written after the unit scales, which would otherwise overwrite it, and regardless of the
        // mask. It lets a test read back which local time the blender passed in.
        pose[1].mScale[1] = t;
        return true;
    }
    void Eval(float, float t, void* out) override { EvalSQT(t, static_cast<SQT*>(out), nullptr); }
    std::array<float, 4> mRot;
    std::array<float, 3> mTrans;
};

class PoseBlendTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        // The pool must exist before the blender is taken from it below.
        VexlAnim::Init(8 * 1024, false);
        std::vector<datakit::SkeletonBone> bones(3);
        bones[1].parent = 0;
        bones[2].parent = 1;
        datakit::Bytes rec = datakit::SkeletonRecord(bones);
        // Words rather than bytes give the record the alignment it needs to be read as a Skeleton.
        // The vector is a member because the blender keeps the pointer.
        words.resize(rec.size() / 4);
        std::memcpy(words.data(), rec.data(), rec.size());
        blender = static_cast<FnPoseBlender*>(MemoryPoolManager::NewFnAnim(6));
        blender->SetBuffers(reinterpret_cast<const Skeleton*>(words.data()), bufA, bufB, false, false);
        std::memset(pose, 0, sizeof(pose));
    }
    void TearDown() override {
        // The blender goes back before the outstanding count is checked, and the pool is shut down
        // last.
        DeleteFnAnim(blender);
        EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    std::vector<uint32_t> words;
    FnPoseBlender* blender = nullptr;
    SQT bufA[3], bufB[3], pose[3];
    Still a{{0, 0, 0, 1}, {1, 2, 3}};
    Still b{{0, 0.6f, 0, 0.8f}, {5, 0, 7}};
};

TEST_F(PoseBlendTest, TheWindowPlaysABlendsThenPlaysB) {
    // The window is 10 to 15, and the local times are t - 1 for A and t - 4 for B.
    blender->SetNoAlign(&a, 1.0f, &b, 4.0f, 10, 5);
    for (float t : {9.0f, 10.0f}) {
        EXPECT_TRUE(blender->EvalSQT(t, pose, nullptr));
        EXPECT_EQ(pose[1].mScale[1], t - 1.0f) << t;
        EXPECT_EQ(pose[2].mTrans[0], 1.0f);
    }
    // Clears what A wrote in full, so the zeros checked below prove that the blend skips those
    // fields.
    std::memset(pose, 0, sizeof(pose));
    EXPECT_TRUE(blender->EvalSQT(12.5f, pose, nullptr));
    float want[4];
    PolarizingQuatBlend(0.5f, a.mRot.data(), b.mRot.data(), want);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(pose[i].mRot[k], want[k]);
    // Half way between A's (1, 3) and B's (5, 7) in x and z is (3, 5).
    EXPECT_EQ(pose[0].mTrans[0], 3.0f);  // the root moves half way
    EXPECT_EQ(pose[0].mTrans[2], 5.0f);
    EXPECT_EQ(pose[1].mTrans[0], 0.0f);  // other translations and scales are not written
    EXPECT_EQ(pose[0].mScale[0], 0.0f);
    EXPECT_TRUE(blender->EvalSQT(15.0f, pose, nullptr));
    // The end of the window already belongs to B: 15 - 4 = 11.
    EXPECT_EQ(pose[1].mScale[1], 11.0f);
    EXPECT_EQ(pose[2].mTrans[0], 5.0f);
}

TEST_F(PoseBlendTest, AnAlignedRootIsTurnedAndMovedAfterTheWindow) {
    Vexl::Transform turn;
    turn.BuildRotate(90.0f, 0, 1, 0);
    turn[12] = 1.0f;
    turn[14] = 2.0f;
    // The identity rotation means that any turn in the result comes from the alignment alone.
    Still still{{0, 0, 0, 1}, {5, 0, 7}};
    blender->Set(&a, 0, &still, 0, turn, 0, 10, 5);
    blender->EvalSQT(20.0f, pose, nullptr);
    // (5, 0, 7) turned a quarter about y, then moved by (1, 0, 2).
    float p[3] = {5, 0, 7}, q[3];
    turn.TransformPoint(p, q);
    EXPECT_NEAR(pose[0].mTrans[0], q[0], 1e-5f);
    EXPECT_NEAR(pose[0].mTrans[2], q[2], 1e-5f);
    // A quarter turn has a half angle of 45 degrees, whose sine is sqrt(0.5); fabs accepts either
    // sign of the quaternion.
    EXPECT_NEAR(std::fabs(pose[0].mRot[1]), std::sqrt(0.5f), 1e-5f);
    EXPECT_EQ(pose[1].mTrans[0], 5.0f);  // other bones as B wrote them
}

TEST_F(PoseBlendTest, TwoMasksBlendCopyOrLeave) {
    SQT x[3] = {}, y[3] = {}, out[3] = {};
    for (int i = 0; i < 3; ++i) {
        x[i].mRot[3] = 1;
        x[i].mTrans[0] = 1;
        y[i].mRot[1] = 1;
        y[i].mTrans[0] = 9;
        out[i].mTrans[0] = -1;
    }
    BoneMask ma, mb;
    ma.Set(0, true);
    mb.Set(0, true);
    mb.Set(1, true);
    // Bone 0 is in both masks and blends to (1 + 9) / 2 = 5, bone 1 is only in mb and is copied,
    // and bone 2 is in neither and keeps -1.
    BlendPoseTwoMasks(3, 0.5f, x, &ma, y, &mb, out);
    EXPECT_EQ(out[1].mTrans[0], 9.0f);
    EXPECT_EQ(out[1].mRot[1], 1.0f);
    EXPECT_EQ(out[2].mTrans[0], -1.0f);
    EXPECT_EQ(out[0].mTrans[0], 5.0f);
    BlendPoseFull(3, 0.25f, x, y, out);
    // 1 + (9 - 1) * 0.25 = 3, replacing the -1 left by the masked blend.
    EXPECT_EQ(out[2].mTrans[0], 3.0f);
}

TEST_F(PoseBlendTest, VectorRoutines) {
    const float x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    EXPECT_FLOAT_EQ(Coord3AngleBetween(x, z), 3.1415927f / 2);
    // Swapping the vectors gives the same angle, since the result has no sign.
    EXPECT_FLOAT_EQ(Coord3AngleBetween(z, x), 3.1415927f / 2);
    float c[3] = {x[0], x[1], x[2]};
    Coord3Cross(c, z, c);
    EXPECT_EQ(CountReports("VexlAnim::Coord3Cross() - result can not alias other parameters"), 1);
    float out[3];
    Coord3Cross(x, z, out);
    EXPECT_EQ(out[1], -1.0f);
    // Yaw alignment: B faces +z, A faces +x.
    Vexl::Transform ma, mb, align;
    ma[12] = 4;
    mb.BuildRotate(-90.0f, 0, 1, 0);
    BuildYawAlignment(ma, mb, &align);
    EXPECT_EQ(align[12], 4.0f);
    float row[3] = {mb[0], mb[1], mb[2]}, turned[3];
    align.TransformPoint(row, turned);
    // TransformPoint also adds the translation, so it is subtracted to leave just the turned axis.
    EXPECT_NEAR(turned[0] - align[12], 1.0f, 1e-5f);
}

}  // namespace poseblender_test
