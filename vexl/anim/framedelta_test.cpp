/*
 * Tests per-frame and per-key delta channels, first alone and then inside a bank that goes through
 * the dynamic loader. Small records are built with datakit, placed in aligned memory and evaluated
 * into one shared pose array, where the expected floats can be worked out by hand. The last test
 * damages single fields of a bank and expects the whole bank to be refused. The fixture deletes
 * each anim and checks that the pool got its blocks back.
 */
#include "cmn/vexl/anim/framedelta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/animbank.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace framedelta_test {

using namespace vexltest;
using namespace VexlAnim;

}  // namespace framedelta_test

namespace framedelta_test {

struct Placed {
    // Storing words instead of bytes gives the record 4-byte alignment. The size is rounded up and
    // one word is added, so 10 bytes take 4 words. Anims point into this memory, so it must exist
    // while they are evaluated.
    explicit Placed(const datakit::AnimChannel& c) : words((c.data.size() + 3) / 4 + 1) {
        datakit::PlaceAnimChannel(c, reinterpret_cast<uint8_t*>(words.data()));
    }
    const void* data() const { return words.data(); }
    std::vector<uint32_t> words;
};

// Two DOFs at pose floats 1 and 13: 10, 11, 13, 16 and 0, 4, 8, 12 over four steps.
datakit::Bytes TwoDofs() { return datakit::DeltaData(8, {{0, 1, 10}, {0, 1, 0}}, {{1, 4}, {2, 4}, {3, 4}}); }

// A quaternion stepping from (1, 0, 0, 0) to (0, 1, 0, 0): x by -1, y by +1.
datakit::Bytes Turn() { return datakit::DeltaData(8, {{-1, 1, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {{0, 1, 0, 0}}); }

class FrameDeltaTest : public Env {
protected:
    // The pool must be set up before the first anim is made, since objects and value buffers both
    // come from it.
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(32 * 1024, false);
        std::memset(pose, 0, sizeof(pose));
    }
    void TearDown() override {
        // The records local to a test are gone by now; deleting an anim returns its buffer and
        // block without reading them.
        for (FnAnim* a : made) DeleteFnAnim(a);
        // Zero also proves that the value buffers were returned, not just the anim blocks.
        EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    template <typename T>
    T* Make(const Placed& p) {
        FnAnim* a = CreateFnAnim(p.data());
        EXPECT_NE(a, nullptr);
        made.push_back(a);
        return static_cast<T*>(a);
    }
    // Evaluates the whole channel and returns one float, so a test can read the others from pose
    // afterwards.
    float At(float t, FnAnim* c, int index) {
        c->EvalSQT(t, reinterpret_cast<SQT*>(pose), nullptr);
        return pose[index];
    }
    // The highest float written by these tests is 31, the end of the keyed quaternion in the bank.
    float pose[4 * 12] = {};
    std::vector<FnAnim*> made;
};

TEST_F(FrameDeltaTest, PerFrameValuesInterpolateAndHoldAtTheEnds) {
    Placed p(datakit::DeltaChanRecord(10, 1, TwoDofs(), 4, {1, 13}));
    FnDeltaChan* c = Make<FnDeltaChan>(p);
    float length = 0;
    EXPECT_TRUE(c->GetLength(&length));
    EXPECT_EQ(length, 4.0f);
    // One channel serves all the times in this order, so both forward steps and restarts from
    // frame 0 take place. At 2.5 the values are 13 + 3 * 0.5 and 8 + 4 * 0.5. Times past frame 3
    // hold the last values, while -0.5 applies half of the first row backwards.
    const struct {
        float t, dof0, dof1;
    } cases[] = {{2, 13, 8}, {2.5f, 14.5f, 10}, {9, 16, 12}, {3, 16, 12}, {1, 11, 4},
                 {-0.5f, 9.5f, -2}, {-1, 10, 0}, {-3, 10, 0}, {0, 10, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(At(k.t, c, 1), k.dof0) << k.t;
        EXPECT_EQ(pose[13], k.dof1) << k.t;
    }
    float values[16] = {};
    EXPECT_TRUE(c->EvalValues(2.0f, values));
    // Values land at the same indices as in a pose, so the array must reach past 13.
    EXPECT_EQ(values[13], 8.0f);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FrameDeltaTest, QuaternionGroupsInterpolateWithoutNormalising) {
    Placed p(datakit::DeltaChanRecord(11, 1, Turn(), 2, {4}));
    FnDeltaQuatChan* c = Make<FnDeltaQuatChan>(p);
    // Half of the row takes x from 1 to 0.5 and y from 0 to 0.5, a length of about 0.71.
    At(0.5f, c, 4);
    EXPECT_FLOAT_EQ(pose[4], 0.5f);
    EXPECT_FLOAT_EQ(pose[5], 0.5f);
    EXPECT_LT(std::sqrt(pose[4] * pose[4] + pose[5] * pose[5]), 1.0f);
    At(1.0f, c, 4);
    EXPECT_EQ(pose[5], 1.0f);
    EXPECT_TRUE(Reports().empty());

    std::vector<std::array<float, 3>> seven(7, {0, 1, 0});
    Placed bad(datakit::DeltaChanRecord(11, 2, datakit::DeltaData(8, seven, {}), 1, {0}));
    // Seven DOFs contain one whole group, which matches the single index entry.
    Make<FnDeltaQuatChan>(bad)->EvalSQT(0, reinterpret_cast<SQT*>(pose), nullptr);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaQuatChan::Eval() - There must be a multiple of 4 DOFs"), 1);
}

TEST_F(FrameDeltaTest, KeyedValuesFollowTheKeyTimes) {
    // Keys at 0, 4, 10 holding 0, 8, 20.
    Placed p(datakit::KeyDeltaChanRecord(12, 1, datakit::DeltaData(8, {{0, 1, 0}}, {{8}, {12}}), 3, {4, 10}, {2}));
    FnKeyDeltaChan* c = Make<FnKeyDeltaChan>(p);
    float length = 0;
    EXPECT_TRUE(c->GetLength(&length));
    EXPECT_EQ(length, 11.0f);
    // At 7 the time is halfway from 4 to 10, so 8 + 12 * 0.5 = 14; at 9.5 it is 8 + 12 * 5.5 / 6 =
    // 19. Times outside 0 to 10 hold the nearest key.
    const struct {
        float t, want;
    } cases[] = {{-2, 0}, {2, 4}, {4, 8}, {7, 14}, {10, 20}, {50, 20}, {1, 2}, {9.5f, 19}};
    for (const auto& k : cases) EXPECT_FLOAT_EQ(At(k.t, c, 2), k.want) << k.t;
    EXPECT_TRUE(Reports().empty());

    // A key past the anim is reported and decoded as the last key.
    EXPECT_TRUE(c->EvalToPrevValues(7));
    EXPECT_EQ(CountReports("VexlAnim::FnKeyDeltaChan::EvalToPrevValues() - The key to evaluate is out of range"), 1);
    EXPECT_EQ(At(10, c, 2), 20.0f);
}

TEST_F(FrameDeltaTest, KeyedRotationsTakeTheShorterArc) {
    // The same rotation with both signs: the blend stays on it.
    Placed p(datakit::KeyDeltaChanRecord(13, 1, datakit::DeltaData(8, {{0, 1, 0}, {0, 1, 0}, {-1.2f, 1, 0.6f}, {-1.6f, 1, 0.8f}},
                                                                   {{0, 0, 0, 0}}),
                                         2, {10}, {4}));
    FnKeyDeltaQuatChan* c = Make<FnKeyDeltaQuatChan>(p);
    // Both keys are the same rotation, (0, 0, 0.6, 0.8) and its negative. A plain blend at f = 0.5
    // would be zero, with nothing to normalise.
    At(5.0f, c, 4);
    EXPECT_NEAR(pose[6], 0.6f, 1e-6f);
    EXPECT_NEAR(pose[7], 0.8f, 1e-6f);
    At(10.0f, c, 4);
    EXPECT_NEAR(pose[7], -0.8f, 1e-6f);  // the last key as stored
    // Same hemisphere: a plain normalised blend.
    float q[4];
    // The dot product is 0.8, so no sign is flipped: the blend is (0, 0.3, 0, 0.9), with length
    // sqrt(0.9).
    const float a[4] = {0, 0, 0, 1}, b[4] = {0, 0.6f, 0, 0.8f};
    PolarizingQuatBlend(0.5f, a, b, q);
    EXPECT_NEAR(q[1], 0.3f / std::sqrt(0.9f), 1e-6f);
}

// Exposes the values buffer.
struct Peek : FnDeltaChan {
    const float* Values() const { return mpValues; }
};

TEST_F(FrameDeltaTest, RebindingKeepsABufferBigEnoughAndMisuseIsReported) {
    Placed two(datakit::DeltaChanRecord(10, 1, TwoDofs(), 4, {1, 13}));
    Placed one(datakit::DeltaChanRecord(10, 2, datakit::DeltaData(8, {{0, 1, 5}}, {}), 1, {3}));
    // Built directly in a type-10 block so that TearDown can delete it like the others. Peek adds
    // no fields and thus still fits.
    Peek* c = new (MemoryPoolManager::NewBlockByIdx(10)) Peek;
    made.push_back(c);
    c->SetAnimMemoryMap(two.data());
    const float* buffer = c->Values();
    c->SetAnimMemoryMap(one.data());
    EXPECT_EQ(c->Values(), buffer);
    EXPECT_EQ(At(0, c, 3), 5.0f);
    // Two DOFs after one is no longer a smaller count, so a new buffer is allocated here; the
    // values must be right again from the starts.
    c->SetAnimMemoryMap(two.data());
    EXPECT_EQ(At(3, c, 1), 16.0f);
    c->SetAnimMemoryMap(nullptr);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaChan::SetAnimMemoryMap() - anim must not be NULL"), 1);

    // A channel that was never bound reports each use instead of reading data.
    FnDeltaChan* bare = new (MemoryPoolManager::NewBlockByIdx(10)) FnDeltaChan;
    made.push_back(bare);
    float length = 0;
    EXPECT_FALSE(bare->GetLength(&length));
    bare->EvalSQT(0, reinterpret_cast<SQT*>(pose), nullptr);
    EXPECT_EQ(CountReports("FnDeltaChan::GetLength() - animation was not set with SetAnimMemoryMap()"), 1);
    EXPECT_EQ(CountReports("VexlAnim::FnDeltaChan::EvalToPrevValues() - Animation was not set with SetAnimMemoryMap()"), 1);
    FnKeyDeltaChan* keyed = new (MemoryPoolManager::NewBlockByIdx(12)) FnKeyDeltaChan;
    made.push_back(keyed);
    EXPECT_FALSE(keyed->GetLength(&length));
    // Prepare reports this and stops before EvalToPrevValues could report it again, so the message
    // is counted once.
    keyed->EvalSQT(0, reinterpret_cast<SQT*>(pose), nullptr);
    keyed->SetAnimMemoryMap(nullptr);
    EXPECT_EQ(CountReports("VexlAnim::FnKeyDeltaChan::GetLength() - Animation was not set with SetAnimMemoryMap()"), 1);
    EXPECT_EQ(CountReports("VexlAnim::FnKeyDeltaChan::EvalToPrevValues() - Animation was not set with SetAnimMemoryMap()"), 1);
    EXPECT_EQ(CountReports("VexlAnim::FnKeyDeltaChan::SetAnimMemoryMap() - anim must not be NULL"), 1);

    // With a single key there is no key time to read: the length is 1 and any time gives the start
    // value.
    Placed single(datakit::KeyDeltaChanRecord(12, 3, datakit::DeltaData(8, {{0, 1, 7}}, {}), 1, {}, {0}));
    FnKeyDeltaChan* k1 = Make<FnKeyDeltaChan>(single);
    EXPECT_TRUE(k1->GetLength(&length));
    EXPECT_EQ(length, 1.0f);
    EXPECT_EQ(CountReports("There must be at least 2 keys in an autoKeyed animation"), 1);
    EXPECT_EQ(At(3, k1, 0), 7.0f);
}

// Builds a bank file with one clip holding one channel of each kind. The tamper function changes
// the record whose first byte equals tamperType before the bank is written; type 0 matches none of
// them.
datakit::Bytes FrameBank(uint16_t tamperType, const std::function<void(datakit::Bytes*)>& tamper) {
    datakit::AnimClip clip;
    clip.name = "frames";
    clip.children = {datakit::DeltaChanRecord(10, 1, TwoDofs(), 4, {1, 13}),
                     datakit::DeltaChanRecord(11, 2, Turn(), 2, {16}),
                     datakit::KeyDeltaChanRecord(12, 3, datakit::DeltaData(8, {{0, 1, 0}}, {{8}, {12}}), 3, {4, 10}, {2}),
                     datakit::KeyDeltaChanRecord(13, 4, Turn(), 2, {6}, {28})};
    for (auto& c : clip.children)
        if (c.data[0] == tamperType && tamper) tamper(&c.data);
    datakit::ElfWriter w;
    std::string error;
    EXPECT_GT(datakit::AddAnimBank(&w, "frames", {clip}, datakit::AnimBankOptions(), &error), 0) << error;
    datakit::Bytes out;
    EXPECT_TRUE(w.Build(datakit::ElfOptions(), &out, &error)) << error;
    return out;
}

TEST_F(FrameDeltaTest, BankChannelsLoadAndOutOfFileRecordsAreRefused) {
    datakit::Bytes file = FrameBank(0, nullptr);
    {
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()));
        void* p = nullptr;
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "frames", &p));
        FnAnim* clip = static_cast<AnimBank*>(p)->NewFnAnim(0);
        ASSERT_NE(clip, nullptr);
        // Time 7 is past the end of both per-frame channels and of the keyed rotation, so they
        // hold their last values. The keyed value is halfway between its keys, at 14.
        clip->Eval(0, 7.0f, pose);
        EXPECT_EQ(pose[2], 14.0f);
        EXPECT_EQ(pose[13], 12.0f);
        EXPECT_EQ(pose[17], 1.0f);
        EXPECT_EQ(pose[29], 1.0f);
        // The clip's data belongs to the loaded file, so it is deleted before the loader goes out
        // of scope.
        DeleteFnAnim(clip);
        EXPECT_TRUE(Reports().empty());
    }
    // Returns a function that overwrites the 16-bit field at byte offset at of a record.
    auto set16 = [](uint32_t at, uint16_t v) { return [at, v](datakit::Bytes* b) { std::memcpy(b->data() + at, &v, 2); }; };
    // A group of four starting at 2045 covers floats 2045 to 2048, so it ends at the same index
    // that is refused for a single DOF.
    const struct {
        uint16_t type;
        std::function<void(datakit::Bytes*)> tamper;
        const char* why;
    } cases[] = {{10, set16(8, 60000), "a frame-delta anim's rows lie outside the file"},
                 {12, set16(12, 3000), "a frame-delta anim's rows lie outside the file"},
                 {10, set16(10, 2048), "a frame-delta anim writes outside the pose"},
                 {11, set16(10, 2048 - 3), "a frame-delta anim writes outside the pose"}};
    for (const auto& k : cases) {
        Reports().clear();
        datakit::Bytes bad = FrameBank(k.type, k.tamper);
        Vexl::DynamicLoader loader(bad.data(), static_cast<uint32_t>(bad.size()));
        void* p = nullptr;
        // The bank is still found by name; the refusal shows as one report and a count of zero
        // anims.
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "frames", &p));
        EXPECT_EQ(CountReports(std::string("AnimBank - bad animation bank refused: ") + k.why + "\n"), 1) << k.why;
        EXPECT_EQ(static_cast<AnimBank*>(p)->GetNumAnims(), 0);
    }
}

}  // namespace framedelta_test
