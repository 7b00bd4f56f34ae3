#include "cmn/vexl/anim/statechans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/animbank.h"
#include "vexl/testenv_test.h"

namespace statechans_test {

using namespace vexltest;
using datakit::StateField;
using VexlAnim::FnSignatureChan;
using VexlAnim::FnStateChan;
using VexlAnim::SQT;

}  // namespace statechans_test

namespace statechans_test {

// A channel's data in aligned memory.
struct Placed {
    explicit Placed(const datakit::AnimChannel& c) : words((c.data.size() + 3) / 4 + 1) {
        datakit::PlaceAnimChannel(c, reinterpret_cast<uint8_t*>(words.data()));
    }
    void* data() { return words.data(); }
    std::vector<uint32_t> words;
};

class StateChanTest : public Env {};

datakit::AnimChannel ThreeKeys() {
    // One byte field at offset 0: the key's index.
    return datakit::StateChanRecord(1, 30, {StateField(3, 1, 0)}, 8, {{0, {0}}, {10, {1}}, {20, {2}}});
}

TEST_F(StateChanTest, TheRecordIsTheLastKeyAtOrBeforeTheTime) {
    Placed p(ThreeKeys());
    FnStateChan s;
    s.SetAnimMemoryMap(p.data());
    float length = 0;
    ASSERT_TRUE(s.GetLength(&length));
    EXPECT_EQ(length, 30.0f);
    struct Case {
        float t;
        int key;
    } cases[] = {{5, 0}, {10, 1}, {25, 2}, {-3, 0}, {25, 2}, {12, 1}};
    for (const Case& c : cases) {
        uint8_t state[4] = {0xFF};
        EXPECT_TRUE(s.EvalState(c.t, state));
        EXPECT_EQ(state[0], c.key) << c.t;
        EXPECT_EQ(s.GetCurrentKey(), c.key) << c.t;
    }
}

TEST_F(StateChanTest, FieldsUnpackFromTheTopBitAndWholeBytesKeepAPartlyUsedByte) {
    struct Case {
        std::vector<int> codes;
        std::vector<uint8_t> want;
    } cases[] = {
        {{0, 1, 0, 2, 3}, {1, 1, 1, 7, 0x2A}},  // 1 + 2 + 1 + 4 bits fill 0xB7; the byte is 0x2A
        {{0, 1, 2, 3}, {1, 1, 11, 0xB7}},       // 7 bits used: the byte field reads 0xB7 again
        {{3, 6, 7}, {0xB7, 0xB7, 0xB7}},        // codes 6 and 7 repeat the field before
        {{1, 2, 2, 3}, {2, 13, 0, 0x2A}},       // 2 + 4 bits, then 4 more would run past the byte: 0
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> fields;
        for (size_t i = 0; i < c.codes.size(); ++i) fields.push_back(StateField(c.codes[i], 1, int(i)));
        Placed p(datakit::StateChanRecord(1, 1, fields, 8, {{0, {0xB7, 0x2A}}}));
        FnStateChan s;
        s.SetAnimMemoryMap(p.data());
        uint8_t state[8] = {};
        s.Eval(0, 0, state);
        for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(state[i], c.want[i]) << i;
    }
    EXPECT_EQ(CountReports("Bad number of bits stored in state"), 2);

    // Output sizes: 2 and 4 bytes little-endian, at their offsets.
    Placed wide(datakit::StateChanRecord(1, 1, {StateField(4, 2, 0), StateField(5, 4, 4)}, 12,
                                         {{0, {0x34, 0x12, 0x78, 0x56, 0x34, 0x12}}}));
    FnStateChan s;
    s.SetAnimMemoryMap(wide.data());
    uint8_t state[8] = {};
    s.EvalState(0, state);
    uint16_t a;
    uint32_t b;
    std::memcpy(&a, state, 2);
    std::memcpy(&b, state + 4, 4);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
}

struct KeyAtLeast : VexlAnim::StateMatcher {
    explicit KeyAtLeast(int k) : k(k) {}
    bool Matches(const void* state) override { return static_cast<const uint8_t*>(state)[0] >= k; }
    int k;
};

TEST_F(StateChanTest, FindStateSearchesTheKeysAfterTheTime) {
    Placed p(ThreeKeys());
    FnStateChan s;
    s.SetAnimMemoryMap(p.data());
    KeyAtLeast any(0), second(2), none(3);
    float found = -1;
    EXPECT_TRUE(s.FindState(&any, 10.0f, &found));
    EXPECT_EQ(found, 20.0f);  // the key exactly at t is skipped
    EXPECT_TRUE(s.FindState(&second, -1.0f, &found));
    EXPECT_EQ(found, 20.0f);
    EXPECT_FALSE(s.FindState(&none, -1.0f, &found));

    // A record bigger than the old temporary: said so, and the field at offset 255 still fits.
    std::vector<uint16_t> fields(21, StateField(3, 1, 0));
    fields.back() = StateField(5, 4, 255);
    datakit::StateKeySpec key{1, std::vector<uint8_t>(24, 0)};
    key.bytes[20] = 9;
    Placed big(datakit::StateChanRecord(1, 1, fields, 4 + 24, {key}));
    FnStateChan b;
    b.SetAnimMemoryMap(big.data());
    struct Last : VexlAnim::StateMatcher {
        bool Matches(const void* state) override { return static_cast<const uint8_t*>(state)[255] == 9; }
    } last;
    EXPECT_TRUE(b.FindState(&last, 0.0f, &found));
    EXPECT_EQ(CountReports("VexlAnim user defined state struct is too big for the temporary state variable."), 1);
}

class SignatureChanTest : public Env {};

TEST_F(SignatureChanTest, FramesAreSetAndBlendedDownTheList) {
    // Bone 0: a translation, then a quaternion (7 floats a frame); bone 1: Euler angles.
    const std::vector<std::vector<float>> frames = {{1, 2, 3, 0, 0, 0, 1, 0, 0, 0},
                                                    {3, 4, 5, 0, 0, 0, 1, 0, 0, 90}};
    Placed p(datakit::SignatureChanRecord(4, {{2, 0}, {1}}, frames));
    VexlAnim::MemoryPoolManager::InitAnimMemoryMap(p.data());
    FnSignatureChan s;
    s.SetAnimMemoryMap(p.data());
    float length = 0;
    ASSERT_TRUE(s.GetLength(&length));
    EXPECT_EQ(length, 2.0f);

    SQT pose[3] = {};
    EXPECT_TRUE(s.EvalSQT(0.0f, pose, nullptr));
    EXPECT_EQ(pose[0].mTrans[0], 1.0f);
    EXPECT_EQ(pose[0].mTrans[2], 3.0f);
    EXPECT_EQ(pose[0].mRot[3], 1.0f);
    EXPECT_FLOAT_EQ(pose[1].mRot[3], 1.0f);
    EXPECT_EQ(pose[2].mRot[3], 0.0f);  // bones after the list are not touched

    s.EvalSQT(0.5f, pose, nullptr);
    EXPECT_FLOAT_EQ(pose[0].mTrans[0], 2.0f);
    // Half of 90 degrees about z.
    EXPECT_NEAR(pose[1].mRot[2], 0.38268343f, 1e-5f);
    EXPECT_NEAR(pose[1].mRot[3], 0.92387953f, 1e-5f);

    s.EvalSQT(1.5f, pose, nullptr);  // past F - 1: the last frame
    EXPECT_EQ(pose[0].mTrans[0], 3.0f);
    EXPECT_NEAR(pose[1].mRot[2], 0.70710677f, 1e-5f);

    // A masked bone keeps its values; the next still reads its own floats.
    VexlAnim::BoneMask mask;
    mask.Set(1, true);
    SQT masked[2] = {};
    s.EvalSQT(0.0f, masked, &mask);
    EXPECT_EQ(masked[0].mTrans[0], 0.0f);
    EXPECT_FLOAT_EQ(masked[1].mRot[3], 1.0f);
    EXPECT_TRUE(Reports().empty());

    // Preparation and its reverse give the codes back.
    FnSignatureChan::RestoreData(p.data());
    Placed fresh(datakit::SignatureChanRecord(4, {{2, 0}, {1}}, frames));
    EXPECT_EQ(p.words, fresh.words);
}

TEST_F(SignatureChanTest, ABadCodeIsReportedAndStays) {
    Placed p(datakit::SignatureChanRecord(1, {{7, 2}}, {{1, 2, 3}}));
    FnSignatureChan::PrepareData(p.data());
    EXPECT_EQ(CountReports("Bad signature channel type\n"), 2);  // once per list
    const auto* d = static_cast<const VexlAnim::SignatureChanData*>(p.data());
    EXPECT_EQ(d->GetList1()[1], 7u);
    // The code it stands for reads nothing; the translation after it is still set.
    FnSignatureChan s;
    s.SetAnimMemoryMap(p.data());
    SQT pose[1] = {};
    s.EvalSQT(0.0f, pose, nullptr);
    EXPECT_EQ(pose[0].mTrans[0], 1.0f);
}

}  // namespace statechans_test
