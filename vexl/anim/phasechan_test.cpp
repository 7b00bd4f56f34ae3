/*
 * Checks phase channels on hand-made records: sampling between and beyond samples, cyclic
 * wrapping, the search for a phase, and loading from a bank file. The fixture starts the library
 * for each test, because channel objects come from its pool. Tests of the static functions pass a
 * record directly; the others create a channel and must delete it before the fixture's check of
 * outstanding blocks.
 */
#include "cmn/vexl/anim/phasechan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/memorypool.h"
#include "tools/datakit/lib/animbank.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace phasechan_test {

using namespace vexltest;
using namespace VexlAnim;

// Repeats the byte-to-degrees formula, since the one under test is local to its source file.
float P(uint8_t s) { return static_cast<float>(s) / 255.0f * 360.0f - 180.0f; }

// Owns a copy of the record followed by four zero bytes. A channel keeps a pointer into it, so the
// copy must live longer than the channel.
struct Data {
    explicit Data(const datakit::AnimChannel& c) : bytes(c.data.size() + 4) { std::memcpy(bytes.data(), c.data.data(), c.data.size()); }
    const void* get() const { return bytes.data(); }
    std::vector<uint8_t> bytes;
};

class PhaseTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(8 * 1024, false);
    }
    void TearDown() override {
        // Has to come before Shutdown(), while the count still belongs to this test; a channel
        // left undeleted shows up here.
        EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
};

TEST_F(PhaseTest, SamplesAtTheRateInterpolateAndExtrapolateAtTheEnd) {
    // F = 9 every second frame: 5 samples.
    Data d(datakit::PhaseChanRecord(1, 9, 0, 0x10, {3, 4}, {0, 51, 102, 153, 204}));
    // The channel type comes from the record itself, and the object from the pool.
    FnAnim* c = CreateFnAnim(d.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PhaseChan::GetNumSamples(d.get(), 2), 5);
    EXPECT_EQ(c->GetPhaseChan(), d.get());
    float length = 0, out = 0;
    EXPECT_TRUE(c->GetLength(&length));
    EXPECT_EQ(length, 9.0f);
    // Time 3 at rate 2 lies half way between samples 1 and 2.
    c->Eval(0, 3.0f, &out);
    EXPECT_FLOAT_EQ(out, 0.5f * P(51) + 0.5f * P(102));
    // Frame 8 is the last of nine and falls exactly on sample 4, so nothing is extrapolated.
    c->Eval(0, 8.0f, &out);
    EXPECT_FLOAT_EQ(out, P(204));
    DeleteFnAnim(c);
    EXPECT_EQ(P(0), -180.0f);
    EXPECT_EQ(P(255), 180.0f);
    EXPECT_NEAR(P(128), 0.7f, 0.01f);

    // F - 1 not a multiple of r: the last sample is extrapolated from the one before.
    Data odd(datakit::PhaseChanRecord(2, 8, 0, 0x10, {}, {10, 20, 40, 80}));
    // Sample 3 belongs to frame 6, so frame 7 lies half a step beyond it.
    EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(odd.get(), 2, 7.0f), 1.5f * P(80) - 0.5f * P(40));
    // Outside the frames of a channel that is not cyclic the ends hold.
    EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(odd.get(), 2, -4.0f), P(10));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(PhaseTest, CyclicTimesWrapIntoOneCycle) {
    datakit::Bytes samples;
    for (int i = 0; i < 11; ++i) samples.push_back(static_cast<uint8_t>(i * 20));
    // 0x08 selects rate 1 and 0x02 marks the channel as cyclic. Eleven frames make a cycle of 10.
    Data d(datakit::PhaseChanRecord(1, 11, 0, 0x02 | 0x08, {}, samples));
    EXPECT_TRUE(PhaseChan::IsCyclic(d.get()));
    EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(d.get(), 1, 12.0f), PhaseChan::EvalPhase(d.get(), 1, 2.0f));
    EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(d.get(), 1, -3.0f), PhaseChan::EvalPhase(d.get(), 1, 7.0f));
    // The end of the cycle is not wrapped to 0: it still gives the last sample, 200.
    EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(d.get(), 1, 10.0f), P(200));
}

TEST_F(PhaseTest, FindTimeAtPhase) {
    // Samples lie 2 frames apart, so the expected times are sample positions times 2.
    Data d(datakit::PhaseChanRecord(1, 9, 0, 0x10, {}, {0, 51, 102, 153, 204}));
    const struct {
        float phase, direction, limit, time;
    } cases[] = {
        {(P(51) + P(102)) / 2, 1, 0, 3.0f},   // half way between samples 1 and 2
        {P(51), 1, 0, 0 + 2.0f},              // on a sample: the pair ending there
        {179.0f, 1, 0, 8.0f},                 // above every sample: the highest
        {(P(51) + P(102)) / 2, -1, 0, 2.0f},  // wrong direction: the closest sample (first of equals)
        {P(153) + 1, 1, 4.0f, 4.0f},          // limit 4: samples 0..2 only, closest is 2
    };
    for (const auto& k : cases) {
        float time = -1;
        EXPECT_TRUE(PhaseChan::FindTimeAtPhase(d.get(), {k.phase, k.direction, k.limit}, &time));
        EXPECT_FLOAT_EQ(time, k.time) << k.phase << " " << k.direction << " " << k.limit;
    }
    // All samples are equal, so the first pair matches and the answer is its middle, 0.5.
    Data flat(datakit::PhaseChanRecord(1, 3, 0, 0x08, {}, {100, 100, 100}));
    float time = 0;
    PhaseChan::FindTimeAtPhase(flat.get(), {P(100), 1, 0}, &time);
    EXPECT_FLOAT_EQ(time, 0.5f);

    // No rate bit is set: the rate falls back to 1 and is reported once.
    Data bad(datakit::PhaseChanRecord(1, 3, 0, 0x00, {}, {1, 2, 3}));
    EXPECT_EQ(PhaseChan::GetSampleRate(bad.get()), 1);
    EXPECT_EQ(CountReports("Bad sample rate flag for PhaseChan"), 1);
}

TEST_F(PhaseTest, BankPhaseChannelsAreFoundAndConfined) {
    for (bool truncated : {false, true}) {
        datakit::AnimClip clip;
        clip.name = "run";
        datakit::AnimChannel phase = datakit::PhaseChanRecord(1, 9, 0, 0x10, {3, 4}, {0, 51, 102, 153, 204});
        // At rate 2, 250 frames call for 249 / 2 + 1 = 125 samples, where the record holds five.
        if (truncated) phase.data[4] = 250;  // 250 frames: samples past the file
        clip.children = {phase};
        datakit::ElfWriter w;
        std::string error;
        ASSERT_GT(datakit::AddAnimBank(&w, "phases", {clip}, datakit::AnimBankOptions(), &error), 0);
        datakit::Bytes file;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &file, &error));
        // Drops earlier messages so that the count below covers this load alone.
        Reports().clear();
        Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()));
        void* p = nullptr;
        ASSERT_TRUE(loader.GetAddr("AnimationBank", "phases", &p));
        AnimBank* bank = static_cast<AnimBank*>(p);
        if (truncated) {
            EXPECT_EQ(CountReports("AnimBank - bad animation bank refused: a phase channel's samples lie outside the file\n"), 1);
            // A refused bank can still be found by name, but it is left with no anims.
            EXPECT_EQ(bank->GetNumAnims(), 0);
            continue;
        }
        FnAnim* c = bank->NewFnAnim(0);
        ASSERT_NE(c, nullptr);
        const void* data = c->GetPhaseChan();
        ASSERT_NE(data, nullptr);
        // Time 4 at rate 2 falls exactly on sample 2.
        EXPECT_FLOAT_EQ(PhaseChan::EvalPhase(data, 2, 4.0f), P(102));
        // Deleted while the loader still holds the file's data that the channel points to.
        DeleteFnAnim(c);
    }
}

}  // namespace phasechan_test
