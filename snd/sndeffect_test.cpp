/*
 * Pulls blocks of samples through the effect units and compares what comes out with what went in.
 * A unit asks its source for input, often a ramp, so a copied, held or changed block is easy to
 * tell apart. The units keep state from one pull to the next, and several tests depend on that, so
 * the order of the pulls matters. The later tests let the mixer build the chains on voices, and
 * watch the shared heap for blocks taken and given back, also when it is full.
 */
#include "snd/sndeffect.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "snd/sndmix.h"
#include "snd/testsupport.h"

namespace sndeffect_test {

using SndEffectTest = SndTest;

// Runs one process call and returns the first count samples. The output is filled with -99
// beforehand, so a sample the unit did not write still shows as -99.
std::vector<float> Pull(SNDUNIT* u, int32_t count, int32_t* answer = nullptr) {
    std::vector<float> in(count + 8), out(count + 8, -99.0f);
    int32_t r = u->process(u, count, in.data(), out.data(), 0);
    if (answer) *answer = r;
    out.resize(count);
    return out;
}

TEST_F(SndEffectTest, OnePoleLowPassCopiesOrHolds) {
    RampSource src;
    SNDUNIT_LOWPASS lp{};
    SNDUNIT_lowpassopen(&lp.unit);
    lp.unit.source = &src.unit;
    // Frequencies are given in 256ths: 44100 * 128 is 22050 * 256, half the rate, where the ramp
    // comes through unchanged.
    const int32_t copy[3] = {44100 * 128, 44100 * 256, 256};
    SNDUNIT_lowpassset(&lp.unit, copy);
    EXPECT_EQ(Pull(&lp.unit, 4), (std::vector<float>{0, 1, 2, 3}));
    // With the first value at 0 nothing new gets in, and the output stays at 3, the last sample of
    // the pull before. This also needs the second set to keep the filter's state.
    const int32_t hold[3] = {0, 44100 * 256, 256};
    SNDUNIT_lowpassset(&lp.unit, hold);
    EXPECT_EQ(Pull(&lp.unit, 3), (std::vector<float>{3, 3, 3}));
    src.answer = -1;
    EXPECT_EQ(Pull(&lp.unit, 3)[0], -99.0f);  // an ended source passes up, nothing written
}

// Response of the FIR at 0 Hz and at half the rate, after the history has filled.
void Response(SNDUNIT_FIR9* f, float* dc, float* nyquist) {
    float in[32], out[32];
    for (int i = 0; i < 32; ++i) in[i] = 1.0f;
    // Cleared before each run, so that samples of an earlier run have no part in the response.
    std::memset(f->x, 0, sizeof(f->x));
    f->unit.process(&f->unit, 32, in, out, 0);
    *dc = out[31];
    // A sign that changes with each sample is a wave at half the rate. The sign of the last output
    // depends on where the run stops, hence the absolute value below.
    for (int i = 0; i < 32; ++i) in[i] = (i & 1) ? -1.0f : 1.0f;
    std::memset(f->x, 0, sizeof(f->x));
    f->unit.process(&f->unit, 32, in, out, 0);
    *nyquist = std::fabs(out[31]);
}

TEST_F(SndEffectTest, FirDesigns) {
    SNDUNIT_FIR9 f{};
    float dc, ny;
    SNDUNIT_fir9lowpassopen(&f.unit);
    f.f2 = 0.25f;
    SNDUNIT_firdesign(&f, SNDUNIT_FIRLOW);
    Response(&f, &dc, &ny);
    EXPECT_NEAR(dc, 1.0f, 1e-5f);
    EXPECT_NEAR(ny, 0.0f, 0.01f);
    // The same unit is opened again as a high pass. Each design must be within 1e-5 of 1 at the
    // end it passes, while the other end has more room: 0.01 for the low pass, 0.2 for the high
    // pass.
    SNDUNIT_highpassopen(&f.unit);
    const int32_t high[2] = {10000 * 256, 44100 * 256};
    SNDUNIT_highpassset(&f.unit, high);
    Response(&f, &dc, &ny);
    EXPECT_NEAR(ny, 1.0f, 1e-5f);
    EXPECT_LT(std::fabs(dc), 0.2f);
    // A set keeps the history: the filter goes on from where it was.
    f.x[0] = 5.0f;
    SNDUNIT_highpassset(&f.unit, high);
    EXPECT_EQ(f.x[0], 5.0f);
}

TEST_F(SndEffectTest, HighPassAndResonatorAnswerTheirSourcesCount) {
    RampSource src;
    // The source delivers 3 samples for a request of 8. The filter has to answer 3 as well, or its
    // caller could not tell how many of the 8 count.
    src.answer = 3;
    SNDUNIT_FIR9 f{};
    SNDUNIT_bandpassopen(&f.unit);
    const int32_t band[3] = {500 * 256, 4000 * 256, 44100 * 256};
    SNDUNIT_bandpassset(&f.unit, band);
    f.unit.source = &src.unit;
    int32_t r = 0;
    std::vector<float> out = Pull(&f.unit, 8, &r);
    EXPECT_EQ(r, 3);
    EXPECT_EQ(out[3], -99.0f);  // only the delivered samples are filtered
    SNDUNIT_RESONATOR z{};
    SNDUNIT_resonatoropen(&z.unit);
    z.unit.source = &src.unit;
    src.answer = 0;
    // At 0, at half the rate and above it the resonator passes its input through. The ramp runs on
    // from pull to pull, so its next value is read before each one.
    for (int32_t f0 : {0, 22050, 30000}) {
        const int32_t p[4] = {f0 * 256, 44100 * 256, 100 * 256, 256};
        SNDUNIT_resonatorset(&z.unit, p);
        float first = src.next;
        out = Pull(&z.unit, 4, &r);
        EXPECT_EQ(out, (std::vector<float>{first, first + 1, first + 2, first + 3})) << f0;
    }
    // Only the frequency differs from the loop's parameters, so a changed second sample shows the
    // resonator at work.
    const int32_t ring[4] = {1000 * 256, 44100 * 256, 100 * 256, 256};
    SNDUNIT_resonatorset(&z.unit, ring);
    float first = src.next;
    out = Pull(&z.unit, 4, &r);
    EXPECT_NE(out[1], first + 1);
}

TEST(SndAllPass, DelayLength) {
    EXPECT_EQ(SNDUNIT_delaylength(50, 44100), 2192);
    EXPECT_EQ(SNDUNIT_delaylength(10, 22050), 208);
    EXPECT_EQ(SNDUNIT_delaylength(0, 44100), 48);  // at least the prime 3
    EXPECT_EQ(SNDUNIT_isqrt(48), 6);
    EXPECT_EQ(SNDUNIT_nextprime(1, 24000), 29);
}

TEST_F(SndEffectTest, AllPassLineIsRenewedByEachSet) {
    RampSource src;
    SNDUNIT_ALLPASS ap{};
    SNDUNIT_allpassopen(&ap.unit);
    ap.unit.source = &src.unit;
    const int32_t p[3] = {254, 1 * 256, 16000 * 256};  // g = 1.0, 16 x 3 samples
    ASSERT_EQ(SNDUNIT_allpassset(&ap.unit, p), 0);
    EXPECT_EQ(ap.length, 16 * 3);
    EXPECT_EQ(uintptr_t(ap.line) & 15, 0u);
    Pull(&ap.unit, 8);
    // The ramp starts at 0, so line[0] could be 0 even after use; line[1] shows that samples went
    // in.
    EXPECT_NE(ap.line[1], 0.0f);
    // This count rises by one when the line is given back, as the destroy below shows. An equal
    // count after the second set therefore means one line freed for one taken.
    int32_t blocks = SNDI_heap()->count;
    ASSERT_EQ(SNDUNIT_allpassset(&ap.unit, p), 0);
    EXPECT_EQ(SNDI_heap()->count, blocks);  // the old line was freed
    EXPECT_EQ(ap.line[1], 0.0f);
    EXPECT_EQ(ap.index, 0);
    ap.unit.destroy(&ap.unit);
    EXPECT_EQ(SNDI_heap()->count, blocks + 1);
}

TEST_F(SndEffectTest, AdderSplitterAndMemorySource) {
    RampSource one, two;
    two.next = 100.0f;
    SNDUNIT_ADDER add{};
    SNDUNIT_adderopen(&add.unit);
    add.unit.source = &one.unit;
    add.unit.source2 = &two.unit;
    EXPECT_EQ(Pull(&add.unit, 3), (std::vector<float>{100, 102, 104}));
    // Once the second source has ended, the first comes through alone, going on from 3, yet the
    // adder answers -1.
    two.answer = -1;
    int32_t r = 0;
    EXPECT_EQ(Pull(&add.unit, 3, &r), (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(r, -1);

    RampSource src;
    SNDUNIT_SPLITTER split{};
    SNDUNIT_splitteropen(&split.unit);
    split.unit.source = &src.unit;
    EXPECT_EQ(Pull(&split.unit, 2), (std::vector<float>{0, 1}));
    // Two pulls in a row share one block of the source and the third fetches the next, so three
    // pulls make 2 calls.
    EXPECT_EQ(Pull(&split.unit, 2), (std::vector<float>{0, 1}));
    EXPECT_EQ(Pull(&split.unit, 2), (std::vector<float>{2, 3}));
    EXPECT_EQ(src.calls, 2);

    const float data[5] = {1, 2, 3, 4, 5};
    SNDUNIT_MEMSOURCE mem{};
    SNDUNIT_memsourceopen(&mem.unit, data);
    EXPECT_EQ(Pull(&mem.unit, 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(Pull(&mem.unit, 3), (std::vector<float>{3, 4, 5}));
}

TEST_F(SndEffectTest, GrowingUnitsSurviveAFullHeap) {
    RampSource one, two;
    SNDUNIT_ADDER add{};
    SNDUNIT_adderopen(&add.unit);
    add.unit.source = &one.unit;
    add.unit.source2 = &two.unit;
    Pull(&add.unit, 16);
    float* old = add.scratch;
    // The large requests take the bulk of the heap and the small ones fill the gaps that are left.
    while (SNDI_alloc(4096)) {
    }
    while (SNDI_alloc(16)) {
    }
    // Starts at 1 so that the 0 has to come from the call. A block of 64 needs more scratch than
    // the heap can give: the adder answers 0 and keeps its old buffer, which still serves a block
    // of 16.
    int32_t r = 1;
    Pull(&add.unit, 64, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(add.scratch, old);
    Pull(&add.unit, 16, &r);
    EXPECT_EQ(r, 16);
    SNDUNIT_ALLPASS ap{};
    SNDUNIT_allpassopen(&ap.unit);
    const int32_t p[3] = {254, 50 * 256, 44100 * 256};
    EXPECT_EQ(SNDUNIT_allpassset(&ap.unit, p), -9);
    EXPECT_EQ(ap.line, nullptr);
}

// Points the global mixer state at two voices of its own, so the voice setters run without an
// engine or an output.
class SndVoiceFilterTest : public SndTest {
protected:
    SNDMIX_VOICE voices[2]{};
    void SetUp() override {
        SndTest::SetUp();
        SNDMIX_state = SNDMIX_STATE{};
        SNDMIX_state.rate = 44100;
        SNDMIX_state.voices = voices;
        SNDMIX_state.voicecount = 2;
    }
    void TearDown() override {
        // Must come before the voices die with this object, since the global state holds a pointer
        // to them.
        SNDMIX_state = SNDMIX_STATE{};
        SndTest::TearDown();
    }
    // Lists the keys from the head along the source links, so the unit that is asked for samples
    // first comes first.
    std::vector<uint16_t> Keys(int v) {
        std::vector<uint16_t> k;
        for (SNDUNIT* u = voices[v].head; u; u = u->source) k.push_back(u->key);
        return k;
    }
};

TEST_F(SndVoiceFilterTest, FiltersComeAndGo) {
    EXPECT_EQ(SNDMIX_voicehighpass(0, 200), 0);
    EXPECT_EQ(SNDMIX_voicelowpass(0, 0.5f), 0);
    // The low pass (40) stands at the head although the high pass (80) was set first.
    EXPECT_EQ(Keys(0), (std::vector<uint16_t>{40, 80}));
    SNDUNIT* lp = voices[0].lowpass;
    EXPECT_EQ(SNDMIX_voicelowpass(0, 0.25f), 0);
    EXPECT_EQ(voices[0].lowpass, lp);  // set again, not made again
    EXPECT_FLOAT_EQ(reinterpret_cast<SNDUNIT_LOWPASS*>(lp)->a, 0.25f);
    int32_t blocks = SNDI_heap()->count;
    // A value that is not a number takes the low pass out and gives its block back; for the high
    // pass 0 does the same.
    EXPECT_EQ(SNDMIX_voicelowpass(0, std::nanf("")), 0);
    EXPECT_EQ(voices[0].lowpass, nullptr);
    EXPECT_EQ(SNDI_heap()->count, blocks + 1);
    EXPECT_EQ(SNDMIX_voicehighpass(0, 0), 0);
    EXPECT_EQ(voices[0].head, nullptr);
    EXPECT_EQ(SNDMIX_voiceposition(0), -1);
}

// Global because the callbacks below capture nothing and cannot reach a local of the test.
std::vector<int32_t> gUserCalls;

TEST_F(SndVoiceFilterTest, UserUnits) {
    SNDMIX_voicehighpass(1, 100);
    SNDMIX_voiceremoveuser(0, 123);  // empty chain: nothing happens
    SNDMIX_USERUNIT desc{7, 64, 123,
                         [](SNDUNIT* u, int32_t value, int32_t arg) {
                             EXPECT_EQ(u->key, 0);  // init runs before the key is stored
                             gUserCalls.push_back(value + arg);
                         },
                         RampSource::Process, [](SNDUNIT*) { gUserCalls.push_back(-1); }};
    gUserCalls.clear();
    int32_t blocks = SNDI_heap()->count;
    EXPECT_EQ(SNDMIX_voiceadduser(1, 10, &desc), 0);
    // 17 is the descriptor's 7 plus the 10 given to the add, so init ran once and received both.
    EXPECT_EQ(gUserCalls, (std::vector<int32_t>{17}));
    EXPECT_EQ(Keys(1), (std::vector<uint16_t>{80, 123}));
    // No unit has the key 99, so the chain stays as it is and the destroy callback does not run.
    SNDMIX_voiceremoveuser(1, 99);
    EXPECT_EQ(Keys(1), (std::vector<uint16_t>{80, 123}));
    SNDMIX_voiceremoveuser(1, 123);
    EXPECT_EQ(gUserCalls, (std::vector<int32_t>{17, -1}));
    EXPECT_EQ(Keys(1), (std::vector<uint16_t>{80}));
    EXPECT_EQ(SNDI_heap()->count, blocks);
}

TEST_F(SndVoiceFilterTest, SetterOnAFullHeapLeavesTheVoice) {
    while (SNDI_alloc(4096)) {
    }
    while (SNDI_alloc(16)) {
    }
    // A filter that cannot be allocated is reported as -9, and no half-made unit is linked into
    // the voice.
    EXPECT_EQ(SNDMIX_voicelowpass(0, 0.5f), -9);
    EXPECT_EQ(SNDMIX_voicehighpass(0, 100), -9);
    EXPECT_EQ(voices[0].head, nullptr);
}

}  // namespace sndeffect_test
