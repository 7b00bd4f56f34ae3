/*
 * Checks the skeleton code against small skeletons whose expected matrices, masks and poses were
 * worked out by hand. Each test lists bones by parent index, turns them into record bytes with
 * datakit, and calls the Skeleton laid over those bytes. Error paths are checked by counting the
 * messages that the code prints. Float comparisons are exact, so the inputs are values such as
 * halves and small integers whose products have no rounding.
 */
#include "cmn/vexl/anim/skeleton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tools/datakit/lib/skeleton.h"
#include "vexl/matrix.h"
#include "vexl/testenv_test.h"

namespace skeleton_test {

using namespace vexltest;
using VexlAnim::BoneMask;
using VexlAnim::Skeleton;
using VexlAnim::SQT;

// A loaded skeleton record, kept aligned.
struct LoadedSkeleton {
    // The record goes into 32-bit words for alignment, and its size must be a multiple of four for
    // the copy to fit. The Skeleton pointer is valid only while this object lives.
    explicit LoadedSkeleton(const std::vector<datakit::SkeletonBone>& bones) {
        datakit::Bytes rec = datakit::SkeletonRecord(bones);
        words.resize(rec.size() / 4);
        std::memcpy(words.data(), rec.data(), rec.size());
    }
    Skeleton* operator->() { return reinterpret_cast<Skeleton*>(words.data()); }
    std::vector<uint32_t> words;
};

// Bones take their index from their place in the list, and -1 marks a root.
std::vector<datakit::SkeletonBone> Parents(std::initializer_list<int> parents) {
    std::vector<datakit::SkeletonBone> bones;
    for (int p : parents) {
        bones.emplace_back();
        bones.back().parent = p;
    }
    return bones;
}

SQT Pose(float sx, const float (&q)[4], const float (&t)[3], float comp = 1.0f) {
    return {{sx, 1.0f, 1.0f}, comp, {q[0], q[1], q[2], q[3]}, {t[0], t[1], t[2]}, 1.0f};
}

// The list must hold 16 floats, row by row, because the copy takes a full matrix from it.
D3DXMATRIX Rows(std::initializer_list<float> v) {
    D3DXMATRIX m;
    std::memcpy(m.m, std::data(v), sizeof(m.m));
    return m;
}

// EXPECT_EQ treats 0 and -0 as equal, which matters because the half turn produces negative zeros.
void ExpectMatrix(const D3DXMATRIX& got, const D3DXMATRIX& want, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&got.m[0][0])[i], (&want.m[0][0])[i]) << what << " element " << i;
}

class SkeletonTest : public Env {};

// Root half-turned about z at (1, 2, 3); bone 1 scaled 2 along x at (4, 0, 0); bone 2 at
// (0, 5, 0) with compensation 0.5 and an inverse bind moving z by -1.
TEST_F(SkeletonTest, ChainMatricesMatchHandComputedOnes) {
    auto bones = Parents({-1, 0, 1});
    // Element 14 is row 3, column 2: the z translation.
    bones[2].invBind[14] = -1.0f;
    LoadedSkeleton sk(bones);
    const float halfTurnZ[4] = {0, 0, 1, 0}, none[4] = {0, 0, 0, 1};
    SQT pose[3] = {Pose(1, halfTurnZ, {1, 2, 3}), Pose(2, none, {4, 0, 0}), Pose(1, none, {0, 5, 0}, 0.5f)};

    const D3DXMATRIX local2 = Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1});
    // Bone 1's offset (4, 0, 0) is turned to (-4, 0, 0) and added to (1, 2, 3), giving (-3, 2, 3).
    // Bone 2's offset (0, 5, 0) turns to (0, -5, 0), giving (-3, -3, 3), and its x axis is 0.5 *
    // -2 = -1.
    const D3DXMATRIX world[3] = {
        Rows({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
        Rows({-2, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -3, 2, 3, 1}),
        Rows({-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -3, -3, 3, 1}),
    };
    // The inverse bind takes z from 3 to 2, and the transpose moves the translation into the last
    // column.
    const D3DXMATRIX skin2 = Rows({-1, 0, 0, -3, 0, -1, 0, -3, 0, 0, 1, 2, 0, 0, 0, 1});

    D3DXMATRIX m[3];
    sk->SQTToLocal(pose, m, nullptr);
    ExpectMatrix(m[2], local2, "local");
    sk->LocalToWorld(m, m, nullptr);  // in place
    for (int i = 0; i < 3; ++i) ExpectMatrix(m[i], world[i], "world in place");
    D3DXMATRIX w[3];
    sk->SQTToWorld(pose, w, nullptr);
    for (int i = 0; i < 3; ++i) ExpectMatrix(w[i], world[i], "SQTToWorld");
    D3DXMATRIX s[3];
    sk->SQTToSkin(pose, s, nullptr);
    ExpectMatrix(s[2], skin2, "skin");
    // Input and output are one array here, which works because no bone looks at another.
    sk->WorldToSkin(w, w, nullptr);
    ExpectMatrix(w[2], skin2, "WorldToSkin");

    // A mask computes only its bones.
    BoneMask only2;
    only2.Set(2, true);
    D3DXMATRIX marked[3];
    // Bytes of 0x7f make a large finite float. A NaN pattern would not do, since it compares
    // unequal even to itself.
    std::memset(marked, 0x7f, sizeof(marked));
    const D3DXMATRIX sentinel = marked[0];
    sk->SQTToLocal(pose, marked, &only2);
    ExpectMatrix(marked[0], sentinel, "unmasked");
    ExpectMatrix(marked[2], local2, "masked");
}

TEST_F(SkeletonTest, RangeFormsIgnoreScaleAndCompensation) {
    LoadedSkeleton sk(Parents({-1, 0}));
    const float none[4] = {0, 0, 0, 1};
    // The scales 3 and 2 and the compensation 0.25 must leave no trace: the result is the plain
    // sum (1, 0, 0) + (0, 1, 0).
    SQT pose[2] = {Pose(3, none, {1, 0, 0}), Pose(2, none, {0, 1, 0}, 0.25f)};
    D3DXMATRIX w[2];
    sk->QTToWorld(0, 1, pose, w);
    ExpectMatrix(w[1], Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1}), "QTToWorld");
    sk->TranslationsToWorld(0, 1, pose, w);
    ExpectMatrix(w[1], Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1}), "TranslationsToWorld");
}

TEST_F(SkeletonTest, MirroringKeepsThePlaneAndUndoesItself) {
    auto bones = Parents({-1, 0, 0});
    bones[1].mirror = 2;
    bones[2].mirror = 1;
    LoadedSkeleton sk(bones);
    SQT src[3];
    // Gives all 36 floats different values, so a field copied from the wrong bone or slot shows
    // up. Bone 0 gets rotation 5 to 8 and translation 9 to 11.
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 12; ++k) (&src[b].mScale[0])[k] = static_cast<float>(b * 12 + k + 1);

    SQT dst[3] = {};
    sk->MirrorPose(src, dst, true, nullptr);
    // Bone 0 lies on the plane.
    EXPECT_EQ(dst[0].mTrans[0], src[0].mTrans[0]);
    EXPECT_EQ(dst[0].mTrans[1], src[0].mTrans[1]);
    EXPECT_EQ(dst[0].mTrans[2], -src[0].mTrans[2]);
    EXPECT_EQ(dst[0].mRot[0], -src[0].mRot[0]);
    EXPECT_EQ(dst[0].mRot[2], src[0].mRot[2]);
    EXPECT_EQ(dst[0].mRot[3], src[0].mRot[3]);
    EXPECT_EQ(dst[2].mRot[3], src[1].mRot[3]);  // the pair swaps
    EXPECT_EQ(dst[2].mComp, 0.0f);              // floats 3 and 11 are left

    for (bool inPlace : {false, true}) {
        SQT a[3], b[3];
        std::memcpy(a, src, sizeof(a));
        if (inPlace) {
            sk->MirrorPose(a, a, true, nullptr);
            sk->MirrorPose(a, a, true, nullptr);
            EXPECT_EQ(std::memcmp(a, src, sizeof(a)), 0) << "in place";
        } else {
            // The copying form never writes mComp and mOne, so b must start with the source's
            // values for the whole-record compare to hold.
            std::memcpy(b, src, sizeof(b));
            sk->MirrorPose(src, a, true, nullptr);
            sk->MirrorPose(a, b, true, nullptr);
            EXPECT_EQ(std::memcmp(b, src, sizeof(b)), 0) << "copies";
        }
    }

    // Without keep root, the root turns half about y.
    SQT r[3];
    std::memcpy(r, src, sizeof(r));
    sk->MirrorPoseRange(0, 2, r, r, false);
    // Rotation (5, 6, 7, 8) is mirrored to (-5, -6, 7, 8), and the turn makes that (7, 8, 5, 6).
    const float* q = src[0].mRot;
    EXPECT_EQ(r[0].mRot[0], q[2]);
    EXPECT_EQ(r[0].mRot[1], q[3]);
    EXPECT_EQ(r[0].mRot[2], q[0]);   // -(-x)
    EXPECT_EQ(r[0].mRot[3], q[1]);   // -(-y)
    EXPECT_EQ(r[0].mTrans[0], -src[0].mTrans[0]);
    // z is negated twice, by the mirror and then by the turn.
    EXPECT_EQ(r[0].mTrans[2], src[0].mTrans[2]);
}

TEST_F(SkeletonTest, BoneMasksFollowChainsSubtreesAndMirrors) {
    // 0 - 1 - 5 - 6, and 0 - 2 - {3, 4}
    auto bones = Parents({-1, 0, 0, 2, 2, 1, 5});
    bones[3].mirror = 4;
    bones[4].mirror = 3;
    LoadedSkeleton sk(bones);
    // Starts full to show that BuildBoneMask clears old bits first.
    BoneMask m(true);
    sk->BuildBoneMask(5, false, &m, 0);
    EXPECT_EQ(m.GetWord(0), (1u << 0) | (1u << 1) | (1u << 5));
    sk->BuildBoneMask(5, true, &m, 0);
    EXPECT_EQ(m.GetWord(0), (1u << 0) | (1u << 1) | (1u << 5) | (1u << 6));
    sk->BuildBoneMask(2, true, &m, 2);
    EXPECT_EQ(m.GetWord(0), (1u << 2) | (1u << 3) | (1u << 4));
    EXPECT_TRUE(Reports().empty());
    // From 5 the parent is 1, which is below root 2, so the climb stops at 5 and reports.
    sk->BuildBoneMask(5, false, &m, 2);
    EXPECT_EQ(CountReports("Bone index is not part of the subtree form the specified rootBoneIdx for "
                           "Skeleton::BuildBoneMask\n"),
              1);

    BoneMask src;
    src.Set(3, true);
    src.Set(1, true);
    BoneMask same = src;
    sk->MirrorBoneMask(&same, &same);
    // Bone 3 maps to 4, while bone 1, given no mirror, maps to itself.
    EXPECT_EQ(same.GetWord(0), (1u << 4) | (1u << 1));
    sk->AddMirrorBones(&src, &src);
    EXPECT_EQ(src.GetWord(0), (1u << 1) | (1u << 3) | (1u << 4));
}

TEST_F(SkeletonTest, BoneMaskBitsAndBounds) {
    BoneMask m;
    m.Set(255, true);
    EXPECT_EQ(m.GetWord(7), 0x80000000u);
    EXPECT_TRUE(m.Test(255));
    m.Set(256, true);
    EXPECT_FALSE(m.Test(256));
    // One message comes from Set and one from Test.
    EXPECT_EQ(CountReports("bone index out of range\n"), 2);
    EXPECT_TRUE(m == (m & BoneMask(true)));
    EXPECT_TRUE((m ^ m) == BoneMask(false));
    EXPECT_TRUE((m | BoneMask(true)) == BoneMask(true));
}

TEST_F(SkeletonTest, ScaledBonesCompensateTheirChildren) {
    // Bone 3 has children 4 and 5; bone 6 hangs from 4.
    auto bones = Parents({-1, 0, 1, 2, 3, 3, 4});
    bones[3].scale[0] = 1.5f;
    bones[5].trans[1] = 7.0f;
    LoadedSkeleton sk(bones);
    float comp[7];
    sk->ScaleBoneLength(3, 2.0f, comp);
    // Only the direct children 4 and 5 are halved; bone 6 inherits nothing to cancel.
    const float want[7] = {1, 1, 1, 1, 0.5f, 0.5f, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(comp[i], want[i]) << i;
    EXPECT_EQ(sk->GetBone(3)->mBindScale[0], 3.0f);

    SQT pose[7];
    // Zeros make a bone skipped by the mask recognisable, since a bind pose would set its
    // compensation to 0.5 or 1.
    std::memset(pose, 0, sizeof(pose));
    BoneMask odd;
    for (int i = 1; i < 7; i += 2) odd.Set(i, true);
    sk->GetBindPose(pose, &odd);
    EXPECT_EQ(pose[5].mComp, 0.5f);
    EXPECT_EQ(pose[5].mTrans[1], 7.0f);
    EXPECT_EQ(pose[5].mOne, 1.0f);
    EXPECT_EQ(pose[4].mComp, 0.0f);  // not in the mask
    sk->GetBindPose(pose, nullptr);
    EXPECT_EQ(pose[4].mComp, 0.5f);
    EXPECT_EQ(pose[6].mComp, 1.0f);

    float scales[7];
    sk->GetBoneScales(scales);
    // Restores the value from before the lengthening, 3.0 / 2.
    scales[3] = 1.5f;
    sk->SetBoneScales(scales);
    EXPECT_EQ(sk->GetCompensation(), nullptr);
    EXPECT_EQ(sk->GetBone(3)->mBindScale[0], 1.5f);
}

// Pins the layout the other tests rely on: scale multiplies whole rows, so it acts before the
// rotation, and translation fills row 3.
TEST(MatrixFromSQT, RowsFollowTheQuaternionFormula) {
    const float s[3] = {2, 3, 4}, q[4] = {0.5f, 0.5f, 0.5f, 0.5f}, t[3] = {7, 8, 9};
    D3DXMATRIX m;
    Vexl::Matrix::FromSQT(&m, s, q, t);
    // A third of a turn about (1, 1, 1): x -> y, y -> z, z -> x.
    ExpectMatrix(m, Rows({0, 2, 0, 0, 0, 0, 3, 0, 4, 0, 0, 0, 7, 8, 9, 1}), "FromSQT");
}

}  // namespace skeleton_test
