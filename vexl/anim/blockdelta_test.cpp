/*
 * Checks the block-delta channels against the decoded keys that the datakit encoders report back.
 * A channel is encoded from a small spec, laid out in memory by Placed, created through Make and
 * evaluated into the fixture's pose. Several tests overwrite the stored bytes between evaluations:
 * if the result stays right, the values came from the player's buffers. The last tests write the
 * channels into a bank file and load it whole, first intact, then with one field damaged per case
 * so that the loader must refuse it.
 */
#include "cmn/vexl/anim/blockdelta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/animbank.h"
#include "cmn/vexl/anim/animbank.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace blockdelta_test {

using namespace vexltest;
using namespace VexlAnim;

const char kPolarized[] = "FastPolarizedQuatBlend() - The quaternions must be polarized";

// A channel's data placed in memory as the loader leaves it.
struct Placed {
    // The size is rounded up to words and one more is added: 10 bytes get 3 + 1 words. Storing
    // words gives the channel the alignment of uint32_t.
    explicit Placed(const datakit::AnimChannel& c) : words((c.data.size() + 3) / 4 + 1) {
        datakit::PlaceAnimChannel(c, bytes());
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    const void* data() { return words.data(); }
    std::vector<uint32_t> words;
};

// Gives each test a freshly initialised animation library, a zeroed pose of 8 bones and a list of
// the anims it made. A test that creates an anim without Make has to add it to made or delete it
// itself, or TearDown finds its blocks outstanding.
class BlockDeltaTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(64 * 1024, false);
        for (SQT& s : pose) std::memset(&s, 0, sizeof(s));
    }
    void TearDown() override {
        // The anims go first, so that the count shows a buffer or block that was not given back;
        // Shutdown comes after both.
        for (FnAnim* a : made) DeleteFnAnim(a);
        EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    // The cast is unchecked: T has to match the type in p, or be a base such as FnAnim. The anim
    // keeps pointing into p, so p must live through every evaluation.
    template <typename T>
    T* Make(Placed& p) {
        FnAnim* a = CreateFnAnim(p.data());
        EXPECT_NE(a, nullptr);
        made.push_back(a);
        return static_cast<T*>(a);
    }
    // The pose as plain floats, 12 to a bone: F()[20] is float 8 of bone 1.
    float* F() { return reinterpret_cast<float*>(pose); }
    // Presets all 96 floats, so that a test can tell a float that was never written from one
    // written with 0.
    void Fill(float v) {
        for (int i = 0; i < 8 * 12; ++i) F()[i] = v;
    }
    SQT pose[8];
    std::vector<FnAnim*> made;
};

// Two DOFs (bone 0 scale y, bone 1 translation x) over 7 keys in blocks of 4; one constant.
datakit::DeltaFloatSpec TwoCurves(bool table) {
    datakit::DeltaFloatSpec s;
    s.shift = 2;
    s.indices = {1, 12 + 8};
    for (int k = 0; k < 7; ++k) s.keys.push_back({std::sin(k * 0.4f) * 3.0f, 10.0f + k * k * 0.25f});
    // Six frames for seven keys, since key 0 needs no entry. The uneven gaps, such as 6 to 10,
    // make frame and key numbers differ.
    if (table) s.keyTimes = {2, 5, 6, 10, 11, 15};
    s.constIndices = {12 + 10};
    s.constValues = {-7.5f};
    return s;
}

// Runs the same curves with frames as keys and with a key table. The halfway calls prepare the
// next key in the second buffer, so the on-key calls after them take the swap. The step from key 1
// to 2 stays in a block, while 3 to 4 crosses into the next one.
TEST_F(BlockDeltaTest, FloatKeysInterpolationAndTheEnds) {
    for (bool table : {false, true}) {
        std::vector<std::vector<float>> dec;
        Placed p(datakit::EncodeDeltaFloat(TwoCurves(table), &dec));
        FnDeltaF1* c = Make<FnDeltaF1>(p);
        ASSERT_EQ(c->GetType(), 21);
        float length = 0;
        EXPECT_TRUE(c->GetLength(&length));
        EXPECT_EQ(length, table ? 16.0f : 7.0f);
        const std::vector<float> frames = table ? std::vector<float>{0, 2, 5, 6, 10, 11, 15} : std::vector<float>{0, 1, 2, 3, 4, 5, 6};
        // Forward over every key and halfway to the next: keys exact, halves interpolated.
        for (int k = 0; k < 7; ++k) {
            c->EvalSQT(frames[k], pose, nullptr);
            EXPECT_EQ(F()[1], dec[k][0]) << table << k;
            EXPECT_EQ(F()[20], dec[k][1]) << table << k;
            EXPECT_EQ(F()[22], -7.5f);
            if (k == 6) break;
            const float mid = (frames[k] + frames[k + 1]) / 2;
            c->EvalSQT(mid, pose, nullptr);
            EXPECT_NEAR(F()[1], (dec[k][0] + dec[k + 1][0]) / 2, 1e-4f) << table << k;
            EXPECT_NEAR(F()[20], (dec[k][1] + dec[k + 1][1]) / 2, 1e-4f) << table << k;
        }
        c->EvalSQT(100.0f, pose, nullptr);
        EXPECT_NEAR(F()[20], dec[6][1], 1e-4f);
        // Not clamped: between -1 and 0 extrapolates from keys 0 and 1.
        c->EvalSQT(-0.5f, pose, nullptr);
        // With the table key 1 lies at frame 2, so the same time is only half as far outside.
        const float f = table ? -0.5f / 2 : -0.5f;
        EXPECT_NEAR(F()[1], dec[0][0] + (dec[1][0] - dec[0][0]) * f, 1e-4f);
        if (table) {
            c->EvalSQT(0.5f, pose, nullptr);
            EXPECT_NEAR(F()[20], dec[0][1] + (dec[1][1] - dec[0][1]) * 0.25f, 1e-4f);
        }
        // The encoder's curve survives quantisation.
        EXPECT_NEAR(dec[5][1], 10.0f + 25 * 0.25f, 0.05f);
    }
    EXPECT_TRUE(Reports().empty());
}

// Keys 0 to 3 form block 0 and keys 4 to 6 block 1. Damaged key values show which path produced a
// result: stepping never touches them, decoding does.
TEST_F(BlockDeltaTest, ForwardPlayStepsRowsAndBackwardSubtractsThem) {
    std::vector<std::vector<float>> dec;
    Placed p(datakit::EncodeDeltaFloat(TwoCurves(false), &dec));
    FnDeltaF1* c = Make<FnDeltaF1>(p);
    c->EvalSQT(0.0f, pose, nullptr);
    c->EvalSQT(1.0f, pose, nullptr);
    // Wreck block 0's key values: past its first key they must never be read again.
    const uint32_t blocks = 20 + 12 * 2;
    std::memset(p.bytes() + blocks, 0x5A, 4);
    for (float t : {1.5f, 2.0f, 2.5f, 3.0f}) c->EvalSQT(t, pose, nullptr);
    EXPECT_EQ(F()[1], dec[3][0]);
    // From key 3 this subtracts rows 2 and 1. Going back need not be bit-exact in floats, hence a
    // tolerance here and equality on the way forward.
    c->EvalSQT(1.0f, pose, nullptr);
    EXPECT_NEAR(F()[1], dec[1][0], 1e-5f);
    EXPECT_NEAR(F()[20], dec[1][1], 1e-5f);
    // The next block decodes its own keys.
    c->EvalSQT(5.0f, pose, nullptr);
    EXPECT_EQ(F()[20], dec[5][1]);
    // A restart at a block's first key reads the wrecked values.
    c->EvalSQT(0.0f, pose, nullptr);
    EXPECT_NE(F()[1], dec[0][0]);
}

TEST_F(BlockDeltaTest, MaskedFloatsWriteTheirBonesAndEveryConstant) {
    std::vector<std::vector<float>> dec;
    Placed p(datakit::EncodeDeltaFloat(TwoCurves(false), &dec));
    FnDeltaF1* c = Make<FnDeltaF1>(p);
    // Two masks with equal bits but different addresses, since the player tells masks apart by
    // address.
    BoneMask bone1, again;
    bone1.Set(1, true);
    again.Set(1, true);
    Fill(99.0f);
    c->EvalSQT(1.0f, pose, &bone1);
    // DOF 1 belongs to bone 0, which the mask leaves out, so the preset 99 must survive.
    EXPECT_EQ(F()[1], 99.0f);
    EXPECT_EQ(F()[20], dec[1][1]);
    EXPECT_EQ(F()[22], -7.5f);
    // Same mask object: stepped from its buffers, so wrecked keys do not show.
    std::memset(p.bytes() + 20 + 24, 0x5A, 4);
    c->EvalSQT(2.0f, pose, &bone1);
    EXPECT_EQ(F()[20], dec[2][1]);
    // Another mask object, or no mask, decodes afresh.
    c->EvalSQT(2.0f, pose, &again);
    EXPECT_NE(F()[20], dec[2][1]);
    const float wrecked = F()[20];
    // Going from a mask to none also decodes afresh, through the same damaged bytes, so the value
    // comes out identical to the one before.
    c->EvalSQT(2.0f, pose, nullptr);
    EXPECT_EQ(F()[20], wrecked);
}

TEST_F(BlockDeltaTest, VectorsAndSmallAnims) {
    datakit::DeltaFloatSpec s;
    s.width = 3;
    // Shift 1 puts two keys in a block, so the 5 keys make two full blocks and a third with one
    // key and no rows.
    s.shift = 1;
    s.indices = {12 + 8};
    for (int k = 0; k < 5; ++k) s.keys.push_back({float(k), -2.0f * k, 0.5f});
    s.constIndices = {0};
    s.constValues = {1, 2, 3};
    std::vector<std::vector<float>> dec;
    Placed p(datakit::EncodeDeltaFloat(s, &dec));
    FnDeltaF3* c = Make<FnDeltaF3>(p);
    ASSERT_EQ(c->GetType(), 20);
    c->EvalSQT(2.5f, pose, nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(F()[20 + k], (dec[2][k] + dec[3][k]) / 2, 1e-4f);
    EXPECT_EQ(F()[0], 1.0f);
    EXPECT_EQ(F()[2], 3.0f);
    c->EvalSQT(4.0f, pose, nullptr);
    EXPECT_EQ(F()[21], dec[4][1]);

    // One key without a table: always key 0. No DOFs: only the constants.
    datakit::DeltaFloatSpec one;
    one.indices = {5};
    one.keys = {{4.25f}};
    Placed p1(datakit::EncodeDeltaFloat(one, &dec));
    FnDeltaF1* c1 = Make<FnDeltaF1>(p1);
    // With one key there is no next key to blend with, so -3, 0.7 and 9 all give key 0.
    for (float t : {-3.0f, 0.0f, 0.7f, 9.0f}) {
        c1->EvalSQT(t, pose, nullptr);
        EXPECT_EQ(F()[5], dec[0][0]) << t;
    }
    datakit::DeltaFloatSpec none;
    none.constIndices = {7};
    none.constValues = {6.0f};
    Placed p0(datakit::EncodeDeltaFloat(none));
    Fill(1.0f);
    // Without DOFs no buffers are made, and float 6 beside the constant must keep its preset 1.
    Make<FnDeltaF1>(p0)->EvalSQT(3.0f, pose, nullptr);
    EXPECT_EQ(F()[7], 6.0f);
    EXPECT_EQ(F()[6], 1.0f);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BlockDeltaTest, FloatFailuresReportAndCarryOn) {
    datakit::DeltaFloatSpec s;
    s.indices = {0};
    s.keys = {{2.0f}};
    // A table with one key is the reported case; GetLength and EvalSQT each report it, which makes
    // the 2 below.
    s.withKeyTimes = true;
    Placed p(datakit::EncodeDeltaFloat(s));
    FnDeltaF1* c = Make<FnDeltaF1>(p);
    float length = 0;
    EXPECT_TRUE(c->GetLength(&length));
    EXPECT_EQ(length, 1.0f);
    c->EvalSQT(0.0f, pose, nullptr);
    EXPECT_EQ(CountReports("DeltaF1 channel can not contain just 1 key."), 2);
    EXPECT_NEAR(F()[0], 2.0f, 1e-3f);

    // Built by hand in a pool block of its type, so it has no anim set. It goes into made so that
    // TearDown returns the block.
    FnDeltaF3* bare = new (MemoryPoolManager::NewBlockByIdx(20)) FnDeltaF3;
    made.push_back(bare);
    EXPECT_FALSE(bare->EvalSQT(0.0f, pose, nullptr));
    EXPECT_FALSE(bare->GetLength(&length));
    bare->SetAnimMemoryMap(nullptr);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaF3::EvalSQT() - memory map must be set"), 1);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaF3::GetLength() - memory map must be set"), 1);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaF3::SetAnimMemoryMap() - anim must not be NULL"), 1);
}

// ---- rotations ----

std::array<float, 4> AxisAngle(int axis, float a) {
    // Order is x, y, z and then w, from half the angle: axis 1 and 0.3 give (0, sin 0.15, 0, cos
    // 0.15).
    std::array<float, 4> q = {0, 0, 0, std::cos(a / 2)};
    q[axis] = std::sin(a / 2);
    return q;
}

datakit::DeltaQuatSpec Turning(uint16_t type) {
    datakit::DeltaQuatSpec s;
    s.type = type;
    s.shift = 2;
    s.bones = {1, 3};
    // Neighbouring keys are 0.3 and 0.2 radians apart, so their dot products, cos 0.15 and cos
    // 0.1, are well above 0 and the blend has nothing to report. Six keys at shift 2 make a full
    // block and one of two keys.
    for (int k = 0; k < 6; ++k) s.keys.push_back({AxisAngle(1, 0.3f * k), AxisAngle(2, -0.2f * k - 0.1f)});
    s.constBones = {5};
    s.constKeys = {AxisAngle(0, 1.0f)};
    return s;
}

void ExpectQuat(const float* got, const std::array<float, 4>& want, float tol, const char* what) {
    // Compared component by component, so q and -q count as different although they turn the same
    // way; tol 0 asks for equality.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

std::array<float, 4> Blend(const std::array<float, 4>& a, const std::array<float, 4>& b, float f) {
    std::array<float, 4> q;
    float len = 0;
    for (int k = 0; k < 4; ++k) q[k] = a[k] + (b[k] - a[k]) * f, len += q[k] * q[k];
    for (float& v : q) v /= std::sqrt(len);
    return q;
}

TEST_F(BlockDeltaTest, QuaternionMembersOnAndBetweenKeys) {
    for (uint16_t type : {17, 18}) {
        std::vector<std::vector<std::array<float, 4>>> dec;
        std::vector<std::array<float, 4>> constDec;
        Placed p(datakit::EncodeDeltaQuat(Turning(type), &dec, &constDec));
        FnAnim* c = Make<FnAnim>(p);
        ASSERT_EQ(c->GetType(), type);
        for (int k = 0; k < 6; ++k) {
            c->EvalSQT(float(k), pose, nullptr);
            ExpectQuat(pose[1].mRot, dec[k][0], 1e-6f, "on key");
            ExpectQuat(pose[3].mRot, dec[k][1], 1e-6f, "on key");
            ExpectQuat(pose[5].mRot, constDec[0], 0, "constant");
            // Encoded curves stay near the source.
            ExpectQuat(pose[1].mRot, AxisAngle(1, 0.3f * k), type == 17 ? 0.01f : 0.03f, "source");
            if (k == 5) break;
            // A quarter, unlike a half, would show the two keys swapped.
            c->EvalSQT(k + 0.25f, pose, nullptr);
            ExpectQuat(pose[3].mRot, Blend(dec[k][1], dec[k + 1][1], 0.25f), 1e-5f, "between");
        }
        c->EvalSQT(1.5f, pose, nullptr);  // backwards across a block
        ExpectQuat(pose[1].mRot, Blend(dec[1][0], dec[2][0], 0.5f), 1e-5f, "back");
        EXPECT_TRUE(Reports().empty()) << type;
    }
}

TEST_F(BlockDeltaTest, DeltaQRebuildsWFromTheSignBits) {
    datakit::DeltaQuatSpec s;
    s.shift = 2;
    s.bones = {0, 1};
    // Rotation 0: w negative at key 0, positive after. Rotation 1: x, y, z longer than 1.
    s.keys = {{std::array<float, 4>{0.6f, 0, 0, -0.8f}, {0.9f, 0.9f, 0, 0.5f}},
              {std::array<float, 4>{0.6f, 0.1f, 0, 0.79f}, {0.9f, 0.9f, 0.1f, 0.5f}},
              {std::array<float, 4>{0.6f, 0.2f, 0, -0.77f}, {0.9f, 0.9f, 0.2f, 0.5f}}};
    std::vector<std::vector<std::array<float, 4>>> dec;
    Placed p(datakit::EncodeDeltaQuat(s, &dec));
    FnDeltaQ* c = Make<FnDeltaQ>(p);
    AnimStat stat = {};
    c->SetStat(&stat);
    c->EvalSQT(0.0f, pose, nullptr);
    EXPECT_LE(pose[0].mRot[3], 0.0f);
    // 0.9 squared twice is 1.62, more than 1, so no w is left: it is 0, and x, y, z are scaled to
    // length 1.
    EXPECT_EQ(pose[1].mRot[3], 0.0f);
    const float len = std::sqrt(pose[1].mRot[0] * pose[1].mRot[0] + pose[1].mRot[1] * pose[1].mRot[1]);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    c->EvalSQT(1.0f, pose, nullptr);
    EXPECT_GT(pose[0].mRot[3], 0.0f);
    c->EvalSQT(2.0f, pose, nullptr);
    EXPECT_LT(pose[0].mRot[3], 0.0f);
    ExpectQuat(pose[0].mRot, dec[2][0], 1e-6f, "stepped");
    // Key 0 is decoded without a row; keys 1 and 2 add one each.
    EXPECT_EQ(stat.mDeltaSums, 2);
    // Back one row: the sign of the row leading into key 1.
    c->EvalSQT(1.0f, pose, nullptr);
    EXPECT_GT(pose[0].mRot[3], 0.0f);
    ExpectQuat(pose[0].mRot, dec[1][0], 1e-5f, "back");
    EXPECT_EQ(stat.mDeltaSums, 3);
    // stat is local while the anim lives until TearDown, so it is detached before it goes out of
    // scope.
    c->SetStat(nullptr);
}

TEST_F(BlockDeltaTest, QFastStepsBackOneRowThenOnlySwaps) {
    std::vector<std::vector<std::array<float, 4>>> dec;
    Placed p(datakit::EncodeDeltaQuat(Turning(18), &dec));
    FnDeltaQFast* c = Make<FnDeltaQFast>(p);
    AnimStat stat = {};
    c->SetStat(&stat);
    c->EvalSQT(3.0f, pose, nullptr);
    EXPECT_EQ(stat.mDeltaSums, 3);
    c->EvalSQT(2.0f, pose, nullptr);
    // Three rows led to key 3; one row back brings the count to 4, and key 3 stays in the other
    // buffer.
    EXPECT_EQ(stat.mDeltaSums, 4);
    EXPECT_EQ(c->GetOtherKey(), 3);
    ExpectQuat(pose[1].mRot, dec[2][0], 1e-5f, "k-1");
    // Wreck the block: key 3 comes from the other buffer, untouched.
    std::memset(p.bytes() + 18 + 32, 0x33, 4 * 6 + 3 * 3 * 2);
    // The overwritten bytes start at 18 + 16 * 2 = 50, the first block, and cover its 12 key bytes
    // and three 6-byte rows. The count stays at 4 because this is a swap.
    c->EvalSQT(3.0f, pose, nullptr);
    EXPECT_EQ(stat.mDeltaSums, 4);
    EXPECT_EQ(c->GetOtherKey(), 2);
    ExpectQuat(pose[1].mRot, dec[3][0], 1e-6f, "k again");
    c->SetStat(nullptr);
}

TEST_F(BlockDeltaTest, MaskedRotationsAndConstantsFollowTheirBones) {
    for (uint16_t type : {17, 18}) {
        std::vector<std::vector<std::array<float, 4>>> dec;
        Placed p(datakit::EncodeDeltaQuat(Turning(type), &dec));
        FnAnim* c = Make<FnAnim>(p);
        BoneMask only3;
        only3.Set(3, true);
        Fill(9.0f);
        c->EvalSQT(2.0f, pose, &only3);
        EXPECT_EQ(pose[1].mRot[0], 9.0f);
        // Unlike the float channels, these members mask their constants too: bone 5 keeps its
        // preset 9 until the unmasked call.
        EXPECT_EQ(pose[5].mRot[0], 9.0f);
        ExpectQuat(pose[3].mRot, dec[2][1], 1e-6f, "masked");
        c->EvalSQT(3.0f, pose, &only3);
        ExpectQuat(pose[3].mRot, dec[3][1], 1e-5f, "masked again");
        // The time is the same, but bone 1 was not decoded under the mask, so dropping the mask
        // has to decode again.
        c->EvalSQT(3.0f, pose, nullptr);
        ExpectQuat(pose[1].mRot, dec[3][0], 1e-5f, "unmasked after masked");
        EXPECT_NE(pose[5].mRot[0], 9.0f);
    }
}

TEST_F(BlockDeltaTest, SingleAxisRotationsComposeTheFixedAngles) {
    // The fixed angles of the two axes that are not animated, in X, Y, Z order: for axis 1, g1
    // turns about X and g2 about Z.
    const float g1 = 0.4f, g2 = -0.7f;
    for (int axis = 0; axis < 3; ++axis) {
        datakit::DeltaSingleQSpec s;
        s.shift = 1;
        s.bones = {2, 4};
        s.axes = {uint8_t(axis), 1};
        s.fixedAngles = {{g1, g2}, {0, 0}};
        for (int k = 0; k < 5; ++k) {
            const auto q = AxisAngle(axis, 0.25f * k);
            const auto y = AxisAngle(1, -0.3f * k);
            s.keys.push_back({std::array<float, 2>{q[axis], q[3]}, {y[1], y[3]}});
        }
        std::vector<std::vector<std::array<float, 2>>> dec;
        Placed p(datakit::EncodeDeltaSingleQ(s, &dec));
        FnDeltaSingleQ* c = Make<FnDeltaSingleQ>(p);
        for (int k = 0; k < 5; ++k) {
            c->EvalSQT(float(k), pose, nullptr);
            // Axis Y with fixed angles of 0 (as near as 16 bits come): the stored pair itself,
            // unnormalised.
            EXPECT_NEAR(pose[4].mRot[1], dec[k][1][0], 1e-4f);
            EXPECT_NEAR(pose[4].mRot[3], dec[k][1][1], 1e-4f);
            EXPECT_NEAR(pose[4].mRot[0], 0.0f, 1e-4f);
            // The bone turns X, then Y, then Z with the animated angle in its place.
            float want[4];
            float a[3] = {axis == 0 ? 0.25f * k : g1, axis == 1 ? 0.25f * k : axis == 0 ? g1 : g2,
                          axis == 2 ? 0.25f * k : g2};
            EulerToQuat(a[0], a[1], a[2], want);
            ExpectQuat(pose[2].mRot, {want[0], want[1], want[2], want[3]}, 0.03f, "euler");
        }
        BoneMask only4;
        only4.Set(4, true);
        Fill(9.0f);
        c->EvalSQT(2.5f, pose, &only4);
        EXPECT_EQ(pose[2].mRot[0], 9.0f);
        const auto mid = Blend({0, dec[2][1][0], 0, dec[2][1][1]}, {0, dec[3][1][0], 0, dec[3][1][1]}, 0.5f);
        ExpectQuat(pose[4].mRot, mid, 1e-4f, "masked blend");
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BlockDeltaTest, QuaternionHelpers) {
    // Perpendicular neighbours: reported, still blended.
    const float a[4] = {1, 0, 0, 0}, b[4] = {0, 1, 0, 0};
    float out[4];
    FastPolarizedQuatBlend(0.5f, a, b, out);
    EXPECT_EQ(CountReports(kPolarized), 1);
    EXPECT_NEAR(out[0], std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(out[1], std::sqrt(0.5f), 1e-6f);
    // The three products against a general rotation a then b = Hamilton b * a.
    auto hamilton = [](const float* p, const float* q, float* r) {
        r[3] = p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2];
        r[0] = p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1];
        r[1] = p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0];
        r[2] = p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3];
    };
    float x[4], y[4], z[4], g[4], r[4], want[4], t[4];
    EulerToQuat(0.3f, 0, 0, x);
    EulerToQuat(0, -0.8f, 0, y);
    EulerToQuat(0, 0, 1.1f, z);
    EulerToQuat(0.2f, 0.5f, -0.4f, g);
    QuatMultX(x, g, r);
    hamilton(g, x, want);
    ExpectQuat(r, {want[0], want[1], want[2], want[3]}, 1e-6f, "x form");
    QuatMultZ(g, z, r);
    hamilton(z, g, want);
    ExpectQuat(r, {want[0], want[1], want[2], want[3]}, 1e-6f, "z form");
    QuatMultXYZ(x, y, z, r);
    // The turn order is x, then y, then z: in Hamilton products the later turn stands on the left.
    hamilton(y, x, t);
    hamilton(z, t, want);
    ExpectQuat(r, {want[0], want[1], want[2], want[3]}, 1e-6f, "three");
    float e[4];
    EulerToQuat(0.3f, -0.8f, 1.1f, e);
    ExpectQuat(r, {e[0], e[1], e[2], e[3]}, 1e-6f, "euler");
    // A result on top of an operand is refused.
    std::memcpy(t, g, 16);
    // In both calls the result is also an input: each is reported and writes nothing, which the
    // comparison of t with g confirms for the first.
    QuatMultX(x, t, t);
    QuatMultXYZ(x, y, y, y);
    EXPECT_EQ(CountReports("VexlAnim::QuatMult() - result can not alias other parameters"), 2);
    EXPECT_EQ(std::memcmp(t, g, 16), 0);
}

TEST_F(BlockDeltaTest, RotationMembersTakeOneAnimAndReportMisuse) {
    datakit::DeltaQuatSpec q = Turning(17);
    q.withKeyTimes = true;
    q.keys.resize(1);
    q.keyTimes.clear();
    Placed pq(datakit::EncodeDeltaQuat(q));
    datakit::DeltaQuatSpec f = q;
    f.type = 18;
    Placed pf(datakit::EncodeDeltaQuat(f));
    datakit::DeltaSingleQSpec s;
    s.bones = {0};
    s.axes = {0};
    s.fixedAngles = {{0, 0}};
    s.keys = {{std::array<float, 2>{0, 1}}};
    s.withKeyTimes = true;
    Placed ps(datakit::EncodeDeltaSingleQ(s));
    struct Case {
        Placed* p;
        const char* name;
        const char* oneKey;
    } cases[] = {{&pq, "FnDeltaQ", "DeltaQ channel can not contain just 1 key."},
                 {&pf, "FnDeltaQFast", "DeltaQFast channel can not contain just 1 key."},
                 {&ps, "FnDeltaSingleQ", "DeltaSingleQ channel can not contain just 1 key."}};
    for (Case& k : cases) {
        Reports().clear();
        FnMappedAnim* c = Make<FnMappedAnim>(*k.p);
        // The other anim is pf for the first case and pq for the rest. These members keep the anim
        // they were created with, so neither this call nor the null one changes the map, whereas
        // FnDeltaF accepts a new one.
        c->SetAnimMemoryMap(pq.data() == k.p->data() ? pf.data() : pq.data());
        c->SetAnimMemoryMap(nullptr);
        EXPECT_EQ(c->GetMemoryMap(), k.p->data());
        EXPECT_EQ(CountReports(std::string("VexlAnim::") + k.name + "::SetAnimMemoryMap() - anim has already been set"), 1);
        EXPECT_EQ(CountReports(std::string("VexlAnim::") + k.name + "::SetAnimMemoryMap() - anim must not be NULL"), 1);
        float length = 0;
        c->GetLength(&length);
        EXPECT_EQ(length, 1.0f);
        EXPECT_EQ(CountReports(k.oneKey), 1) << k.name;
        c->EvalSQT(0.5f, pose, nullptr);
        // The single key is a turn of 0, so w is about 1; the single-axis anim drives bone 0, the
        // others bone 1.
        EXPECT_NEAR(pose[k.p == &ps ? 0 : 1].mRot[3], 1.0f, 0.05f) << k.name;
    }
    EXPECT_EQ(CountReports("FnDeltaQFast::EvalSQT() - channel can not contain just 1 key"), 0);

    FnDeltaQFast* bare = new (MemoryPoolManager::NewBlockByIdx(18)) FnDeltaQFast;
    made.push_back(bare);
    bare->Eval(0, 0, pose);
    EXPECT_FALSE(bare->EvalSQT(0, pose, nullptr));
    EXPECT_EQ(CountReports("FnDeltaQFast::Eval() - memory map must be set"), 1);
    EXPECT_EQ(CountReports("FnDeltaQFast::EvalSQT() - memory map must be set"), 1);
    FnDeltaQ* q0 = new (MemoryPoolManager::NewBlockByIdx(17)) FnDeltaQ;
    made.push_back(q0);
    EXPECT_FALSE(q0->EvalSQTMasked(0, nullptr, pose));
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaQ::EvalSQTMasked() - memory map must be set"), 1);
    FnDeltaQFast* twice = Make<FnDeltaQFast>(pf);
    // Creation has already made the buffers, so this second call is the one reported.
    twice->InitBuffers();
    EXPECT_EQ(CountReports("FnDeltaQFast::InitBuffers() - must only be called once after it is created"), 1);
}

// A clip of one channel of each member written into a bank file; tamper edits the channel data of
// the given anim type before it is written.
datakit::Bytes MembersBank(uint16_t tamperType, const std::function<void(datakit::Bytes*)>& tamper,
                           std::vector<std::vector<float>>* floats,
                           std::vector<std::vector<std::array<float, 4>>>* quats) {
    datakit::AnimClip clip;
    clip.name = "members";
    clip.length = 7;
    // floats and quats receive the decoded keys of the type 21 and type 17 channels; a test that
    // does not need them passes null.
    clip.children.push_back(datakit::EncodeDeltaFloat(TwoCurves(true), floats));
    datakit::DeltaFloatSpec v;
    v.width = 3;
    v.indices = {3 * 12 + 8};
    v.keys = {{0, 0, 0}, {1, 1, 1}};
    clip.children.push_back(datakit::EncodeDeltaFloat(v));
    clip.children.push_back(datakit::EncodeDeltaQuat(Turning(17), quats));
    clip.children.push_back(datakit::EncodeDeltaQuat(Turning(18)));
    datakit::DeltaSingleQSpec s;
    s.bones = {6};
    s.axes = {2};
    s.fixedAngles = {{0, 0}};
    s.keys = {{std::array<float, 2>{0, 1}}, {std::array<float, 2>{0.1f, 0.99f}}};
    clip.children.push_back(datakit::EncodeDeltaSingleQ(s));
    for (auto& c : clip.children) {
        uint16_t type;
        // The type is the first 16-bit value of the channel data. The intact bank asks for type 0,
        // which matches no channel, so nothing is edited.
        std::memcpy(&type, c.data.data(), 2);
        if (type == tamperType && tamper) tamper(&c.data);
    }
    datakit::ElfWriter w;
    std::string error;
    EXPECT_GT(datakit::AddAnimBank(&w, "members", {clip}, datakit::AnimBankOptions(), &error), 0) << error;
    datakit::Bytes out;
    EXPECT_TRUE(w.Build(datakit::ElfOptions(), &out, &error)) << error;
    return out;
}

TEST_F(BlockDeltaTest, BankChannelsLoadAndPlayThroughTheirClip) {
    std::vector<std::vector<float>> floats;
    std::vector<std::vector<std::array<float, 4>>> quats;
    datakit::Bytes file = MembersBank(0, nullptr, &floats, &quats);
    Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()));
    void* p = nullptr;
    ASSERT_TRUE(loader.GetAddr("AnimationBank", "members", &p));
    AnimBank* bank = static_cast<AnimBank*>(p);
    ASSERT_EQ(bank->GetNumAnims(), 1);
    FnAnim* clip = bank->NewFnAnim(0);
    ASSERT_NE(clip, nullptr);
    clip->Eval(0.0f, 5.0f, pose);
    // Time 5 means key 2 where the table {2, 5, ...} applies, but key 5 for the rotations, which
    // have no table. The vector channel has two keys and holds its last one.
    EXPECT_EQ(F()[20], floats[2][1]);
    ExpectQuat(pose[3].mRot, quats[5][1], 1e-6f, "rotation");
    EXPECT_NEAR(F()[3 * 12 + 8], 1.0f, 1e-3f);
    EXPECT_NE(pose[6].mRot[3], 0.0f);
    // This clip is not in made, so it is deleted here, before TearDown counts the blocks.
    DeleteFnAnim(clip);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BlockDeltaTest, BanksWithBlockDeltaAnimsReachingOutAreRefused) {
    auto set16 = [](uint32_t at, uint16_t v) {
        return [at, v](datakit::Bytes* b) { std::memcpy(b->data() + at, &v, 2); };
    };
    // type picks the channel to damage, and why is the reason the loader must give. The shift of
    // 16 is one above the largest that GetBlockDeltaLayout accepts.
    struct Case {
        const char* what;
        uint16_t type;
        std::function<void(datakit::Bytes*)> tamper;
        const char* why;
    } cases[] = {
        {"more keys than blocks", 21, set16(12, 900), "a block-delta anim's blocks lie outside the file"},
        {"block shift of 16", 17, [](datakit::Bytes* b) { (*b)[16] = 16; }, "a block-delta anim's blocks lie outside the file"},
        {"more rotations", 19, [](datakit::Bytes* b) { (*b)[6] = 200; }, "a block-delta anim's blocks lie outside the file"},
        {"pose index past the pose buffer", 21, [](datakit::Bytes* b) {
             // In the float channels the 32-bit value at byte 4 locates the index table; in the
             // rotation channels it is the one at byte 12.
             uint32_t table;
             std::memcpy(&table, b->data() + 4, 4);
             const uint16_t far = 2048;
             std::memcpy(b->data() + table, &far, 2);
         }, "a block-delta anim writes outside the pose"},
        {"vector's z past the pose", 20, [](datakit::Bytes* b) {
             uint32_t table;
             std::memcpy(&table, b->data() + 4, 4);
             // A vector writes three floats, so this one reaches 2046, 2047 and 2048, and its last
             // lands on the index used in the case before.
             const uint16_t far = 2048 - 2;
             std::memcpy(b->data() + table, &far, 2);
         }, "a block-delta anim writes outside the pose"},
        {"rotation of bone 170", 17, [](datakit::Bytes* b) {
             uint32_t table;
             std::memcpy(&table, b->data() + 12, 4);
             (*b)[table + 1] = 170;
         }, "a block-delta anim writes outside the pose"},
        {"constant rotation of bone 170", 18, [](datakit::Bytes* b) {
             VexlAnim::BlockDeltaLayout l;
             ASSERT_TRUE(VexlAnim::GetBlockDeltaLayout(b->data(), &l));
             (*b)[l.constsAt] = 170;
         }, "a block-delta anim writes outside the pose"},
        {"single rotation of bone 255", 19, [](datakit::Bytes* b) {
             uint32_t table;
             std::memcpy(&table, b->data() + 12, 4);
             (*b)[table] = 255;
         }, "a block-delta anim writes outside the pose"},
        {"key times off the end", 17, [](datakit::Bytes* b) {
             // N - 1 frames from the table's place: 60000 keys reach past the file.
             (*b)[4] = 0x60, (*b)[5] = 0xEA;
         }, "a block-delta anim's blocks lie outside the file"},
    };
    for (const Case& c : cases) {
        Reports().clear();
        datakit::Bytes file = MembersBank(c.type, c.tamper, nullptr, nullptr);
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()));
        void* p = nullptr;
        // A refused bank can still be looked up; it is left with no anims.
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "members", &p)) << c.what;
        EXPECT_EQ(CountReports(std::string("AnimBank - bad animation bank refused: ") + c.why + "\n"), 1) << c.what;
        EXPECT_EQ(static_cast<AnimBank*>(p)->GetNumAnims(), 0) << c.what;
    }
}

}  // namespace blockdelta_test
