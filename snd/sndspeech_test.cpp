// The speech codec on bit streams written field by field. Coefficient indices 0 (and 16 for
// the last eight, 32 for the first) stand for reflection 0, so the synthesis filter passes the
// excitation through and a frame shows gain x pulses (+ the pitch predictor).
#include "snd/sndspeech.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "snd/sndheap.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndspeechcodec.h"
#include "tools/datakit/lib/speechencode.h"

namespace sndspeech_test {

using datakit::Bytes;
using datakit::SpeechBits;

const std::array<int, 12> kFlat = {0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16};        // two-context code
const std::array<int, 12> kFlatTernary = {32, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16};  // 32: not below 32

class SndSpeechTest : public SndTest {
protected:
    SNDDEC_SPEECHSTATE s{};
    Bytes data;  // what the segment reads

    void SetUp() override {
        SndTest::SetUp();
        SNDDEC_setalloc(SNDI_alloc);
        SNDDEC_setfree(SNDI_free);
        SNDDEC_registerspeech();
    }
    void TearDown() override {
        SNDDEC_setalloc(nullptr);
        SNDDEC_setfree(nullptr);
        SndTest::TearDown();
    }
    // Starts an unframed segment with a header on the bytes.
    void Start(const Bytes& b, int samples) {
        data = b;
        SNDDEC_speechinit(&s);
        s.header = 1;
        SNDDEC_speechsetmarker(&s, 0);
        ASSERT_EQ(SNDDEC_speechstart(&s, data.data(), uint32_t(data.size()), samples), 0);
    }
    std::vector<float> Decode(int n) {
        std::vector<float> out(size_t(n), -99.0f);
        out.resize(size_t(SNDDEC_speechdecode(&s, out.data(), n)));
        return out;
    }
    // Four silent two-context subframes after the given ones (pitch gain 0, all zero runs).
    static void Silent(SpeechBits& b, int subframes, int mode = 0) {
        for (int k = 0; k < subframes; ++k) {
            b.Subframe(mode, 0, 0, 0);
            b.ZeroRun(0, 63).ZeroRun(0, 63);
        }
    }
};

TEST_F(SndSpeechTest, HeaderAndGainTable) {
    Start(SpeechBits().Header(0, 0, 15, 0).Finish(), 0);
    EXPECT_EQ(s.mode, 0);
    EXPECT_EQ(s.threshold, 32);
    float g = 128.0f;
    for (int k = 0; k < 64; ++k, g *= 1.04f) {
        EXPECT_EQ(s.gains[k], g) << k;  // repeated single-precision products
        EXPECT_NEAR(s.gains[k], 128.0 * std::pow(1.04, k), 128.0 * std::pow(1.04, k) * 1e-5) << k;
    }
    Start(SpeechBits().Header(1, 15, 0, 63).Finish(), 0);
    EXPECT_EQ(s.mode, 1);
    EXPECT_EQ(s.threshold, 17);
    EXPECT_EQ(s.gains[0], 8.0f);
    EXPECT_EQ(s.gains[1], 8.0f * (1.04f + 0.001f * 63.0f));

    SNDDEC_SPEECHSTATE before = s;
    EXPECT_EQ(SNDDEC_speechstart(&s, nullptr, 4, 10), -1);
    s.remaining = 5;
    const uint8_t other[4] = {};
    EXPECT_EQ(SNDDEC_speechstart(&s, other, 4, 10), -1);
    EXPECT_EQ(s.next, before.next);
}

TEST_F(SndSpeechTest, PulseCodes) {
    // Gain 8 (w 0), mode 0. Subframe 0: the two-context words of -6..6 in both contexts, the
    // escape, 80 ones and a zero run from 100 with z 20. Subframe 1 shows the run stopped at 107.
    SpeechBits b;
    b.Header(0, 0, 0, 0).Coefficients(kFlat);
    b.Subframe(0, 0, 0, 0);
    std::vector<float> want(108, 0.0f);
    int at = 0, context = 0;
    for (int v : {0, -1, 1, -2, 0, 2, 3, -3, 4, -4, 5, -5, 6, -6, 1, -1, 0}) {
        context = b.Pulse(context, v);
        want[size_t(at++)] = float(v);
    }
    b.Escape(context, 2, false);  // 1, 1, 0 and sign 0: -9
    want[size_t(at++)] = -9.0f;
    context = 1;
    context = b.Pulse(context, 1);
    want[size_t(at++)] = 1.0f;
    while (at < 100) {
        context = b.Pulse(context, 2);
        want[size_t(at++)] = 2.0f;
    }
    b.ZeroRun(context, 20);
    b.Subframe(0, 0, 0, 0);
    b.Pulse(0, 5);
    b.ZeroRun(1, 63).ZeroRun(0, 63);
    Silent(b, 2);
    Start(b.Finish(), 432);
    const std::vector<float> out = Decode(432);
    ASSERT_EQ(out.size(), 432u);
    for (int n = 0; n < 108; ++n) EXPECT_EQ(out[size_t(n)], 8.0f * want[size_t(n)]) << n;
    EXPECT_EQ(out[108], 40.0f);
    for (int n = 109; n < 432; ++n) ASSERT_EQ(out[size_t(n)], 0.0f) << n;
}

TEST_F(SndSpeechTest, TernaryCodeAndModeOne) {
    // A first index of 32 (not below the threshold 32) selects the ternary code for the frame.
    // Mode 1: subframe 0 at odd positions with the others 0; subframe 1 at even positions with
    // the others interpolated and the gain halved.
    SpeechBits b;
    b.Header(1, 0, 0, 0).Coefficients(kFlatTernary);
    b.Subframe(1, 0, 0, 0, 1, 1);
    for (int k = 0; k < 54; ++k) b.Ternary(k % 3 == 0 ? 2 : k % 3 == 1 ? -2 : 0);
    b.Subframe(1, 0, 0, 0, 0, 0);
    b.Ternary(2);
    for (int k = 1; k < 54; ++k) b.Ternary(0);
    for (int sub = 2; sub < 4; ++sub) {
        b.Subframe(1, 0, 0, 0, 0, 1);
        for (int k = 0; k < 54; ++k) b.Ternary(0);
    }
    Start(b.Finish(), 432);
    const std::vector<float> out = Decode(432);
    for (int n = 0; n < 108; ++n) {
        const float v = n % 2 == 0 ? 0.0f : (n / 2) % 3 == 0 ? 16.0f : (n / 2) % 3 == 1 ? -16.0f : 0.0f;
        EXPECT_EQ(out[size_t(n)], v) << n;
    }
    // A single pulse of 2 at position 0, gain 8 / 2: its neighbours take the interpolator's taps.
    EXPECT_EQ(out[108], 8.0f);
    EXPECT_EQ(out[109], 4.0f * (0.597385943f * 2.0f));
    EXPECT_EQ(out[111], 4.0f * (-0.114591561f * 2.0f));
    EXPECT_EQ(out[113], 4.0f * (0.0180326793f * 2.0f));
    EXPECT_EQ(out[110], 0.0f);
    EXPECT_EQ(out[115], 0.0f);
}

// The pitch predictor repeats the excitation from lag + 108 samples back; what lies before the
// 324-sample history reads as 0.
TEST_F(SndSpeechTest, PitchPredictorAndLongLags) {
    SpeechBits b;
    b.Header(0, 0, 0, 0).Coefficients(kFlat);
    b.Subframe(0, 0, 0, 0);
    int context = 0;
    for (int n = 0; n < 108; ++n) context = b.Pulse(context, n % 5 - 2);
    Silent(b, 3);
    // Frame 2, subframe 0: lag 255 (363 back) at pitch gain 1, no pulses.
    b.Coefficients(kFlat);
    b.Subframe(0, 255, 15, 0).ZeroRun(0, 63).ZeroRun(0, 63);
    // Subframe 1: lag 0 (108 back) copies subframe 0 of this frame at gain 1.
    b.Subframe(0, 0, 15, 0).ZeroRun(0, 63).ZeroRun(0, 63);
    Silent(b, 2);
    Start(b.Finish(), 864);
    const std::vector<float> out = Decode(864);
    ASSERT_EQ(out.size(), 864u);
    for (int n = 0; n < 108; ++n) ASSERT_EQ(out[size_t(n)], 8.0f * float(n % 5 - 2)) << n;
    // 363 back from frame 2's start is 69 samples into frame 1: samples 0..38 reach before the history.
    for (int n = 0; n < 39; ++n) EXPECT_EQ(out[size_t(432 + n)], 0.0f) << n;
    for (int n = 39; n < 108; ++n) EXPECT_EQ(out[size_t(432 + n)], out[size_t(n - 39 + 108)]) << n;
    for (int n = 0; n < 108; ++n) EXPECT_EQ(out[size_t(540 + n)], out[size_t(432 + n)]) << n;
}

TEST_F(SndSpeechTest, PredictorAndFilter) {
    float k[12] = {0.5f, 0.25f}, a[12];
    SNDDEC_speechtopredictor(k, a);
    EXPECT_EQ(a[0], -0.5f * 1.25f);
    EXPECT_EQ(a[1], -0.25f);
    for (int j = 2; j < 12; ++j) EXPECT_EQ(a[j], 0.0f);
    SNDDEC_SPEECHSTATE f{};
    float x[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    const float one[12] = {0.5f};
    SNDDEC_speechsynth(&f, one, x, 4);
    EXPECT_EQ(std::vector<float>(x, x + 4), (std::vector<float>{1.0f, 0.5f, 0.25f, 0.125f}));
    EXPECT_EQ(f.memory[0], 0.125f);  // the newest output stays for the next call

    // A frame's coefficients are its own once decoded.
    SpeechBits b;
    b.Header(0, 0, 0, 0).Coefficients({1, 2, 33, 63, 0, 1, 31, 20, 16, 16, 16, 16});
    Silent(b, 4);
    Start(b.Finish(), 432);
    Decode(432);
    EXPECT_FLOAT_EQ(s.coefficients[0], -0.99677598f);
    EXPECT_FLOAT_EQ(s.coefficients[2], 0.05158700f);  // K[33] = -K[31]
    EXPECT_FLOAT_EQ(s.coefficients[3], 0.99677598f);  // K[63] = -K[1]
    EXPECT_FLOAT_EQ(s.coefficients[4], -0.75019801f);
    EXPECT_FLOAT_EQ(s.coefficients[6], 0.72440499f);  // K[47] = -K[17]
}

// Subtype 2: a marker byte before every frame; 0xEE puts a patch of raw samples after it.
TEST_F(SndSpeechTest, FramedDataAndPatches) {
    SpeechBits b;
    b.Marker(0xEE).Header(0, 0, 0, 0).Coefficients(kFlat);
    Silent(b, 4);
    b.Patch(10, {100, -200, 300});
    b.Marker(0xEE).Coefficients(kFlat);
    Silent(b, 4);
    b.Patch(430, {7, 8, 9, 10});  // only what lands in the frame is taken
    b.Marker(0).Coefficients(kFlat);
    Silent(b, 4);
    const Bytes data = b.Finish();
    SNDUNIT* u = SNDDEC_create(data.data(), nullptr, 22, 0, 0, 1, 1296, 0, 2, nullptr);
    ASSERT_NE(u, nullptr);
    std::vector<float> out(1300, -1.0f);
    EXPECT_EQ(u->process(u, 1300, nullptr, out.data(), 0), 1);
    for (int n = 0; n < 1296; ++n) {
        const float want = n == 10 ? 100.0f : n == 11 ? -200.0f : n == 12 ? 300.0f : n == 432 + 430 ? 7.0f : n == 432 + 431 ? 8.0f : 0.0f;
        EXPECT_EQ(out[size_t(n)], want) << n;
    }
    EXPECT_EQ(out[1299], 0.0f);
    EXPECT_EQ(u->process(u, 10, nullptr, out.data(), 0), -1);
    SNDI_unitdestroy(u);

    // The same data decodes within its bytes; cut short it does not.
    EXPECT_TRUE(SNDDEC_speechfits(data.data(), uint32_t(data.size()), 1296, true));
    EXPECT_FALSE(SNDDEC_speechfits(data.data(), uint32_t(data.size()) - 20, 1296, true));
}

// A sample of one sample still reads its whole header and frame: four bytes a sample is no bound.
TEST_F(SndSpeechTest, AOneSampleSampleDecodesItsValue) {
    SpeechBits b;
    b.Header(0, 0, 0, 0).Coefficients(kFlat);
    b.Subframe(0, 0, 0, 0);
    b.Pulse(0, 1);
    b.ZeroRun(0, 63).ZeroRun(0, 63);
    Silent(b, 3);
    const Bytes data = b.Finish();
    ASSERT_GT(data.size(), 4u);
    SNDUNIT* u = SNDDEC_create(data.data(), nullptr, 4, 0, 0, 1, 1, 0, 0, nullptr);
    ASSERT_NE(u, nullptr);
    std::vector<float> out(4, -1.0f);
    EXPECT_EQ(u->process(u, 4, nullptr, out.data(), 0), 1);
    EXPECT_EQ(out[0], 8.0f);
    SNDI_unitdestroy(u);
}

// A framed sample shorter than its first frame still takes that frame's patch, however many
// bytes the frame's bits need before it.
TEST_F(SndSpeechTest, AShortFramedSampleTakesItsFirstPatch) {
    SpeechBits b;
    b.Marker(0xEE).Header(0, 0, 0, 0).Coefficients(kFlat);
    b.Subframe(0, 0, 0, 0);
    b.Escape(0, 700, true);  // a long escape: the frame's bits run past 4 bytes a sample
    b.ZeroRun(0, 63).ZeroRun(0, 63);
    Silent(b, 3);
    b.Patch(5, {1234, -77});
    b.Marker(0);
    const Bytes data = b.Finish();
    ASSERT_GT(data.size(), 20u * 4u);
    SNDUNIT* u = SNDDEC_create(data.data(), nullptr, 22, 0, 0, 1, 20, 0, 2, nullptr);
    ASSERT_NE(u, nullptr);
    std::vector<float> out(20, -1.0f);
    EXPECT_EQ(u->process(u, 20, nullptr, out.data(), 0), 1);
    EXPECT_EQ(out[5], 1234.0f);
    EXPECT_EQ(out[6], -77.0f);
    SNDI_unitdestroy(u);
}

// A looped sample comes back to its loop section, a framed stream with its own header.
TEST_F(SndSpeechTest, LoopedRestartsWithAHeader) {
    SpeechBits intro;
    intro.Marker(0).Header(0, 0, 0, 0).Coefficients(kFlat);
    intro.Subframe(0, 0, 0, 0);
    intro.Pulse(0, 1);
    intro.ZeroRun(0, 63).ZeroRun(0, 63);
    Silent(intro, 3);
    intro.Marker(0);
    SpeechBits loop;
    loop.Marker(0).Header(0, 0, 1, 0).Coefficients(kFlat);  // gain 16
    loop.Subframe(0, 0, 0, 0);
    loop.Pulse(0, 0);
    loop.Pulse(0, -1);
    loop.ZeroRun(0, 63).ZeroRun(0, 63);
    Silent(loop, 3);
    loop.Marker(0);
    const Bytes a = intro.Finish(), l = loop.Finish();
    SNDUNIT* u = SNDDEC_create(a.data(), l.data(), 4, 432, 863, 1, 864, 0, 0, nullptr);
    ASSERT_NE(u, nullptr);
    std::vector<float> out(432 * 3);
    EXPECT_EQ(u->process(u, int32_t(out.size()), nullptr, out.data(), 0), 1);
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[433], -16.0f);
    EXPECT_EQ(out[865], -16.0f);
    EXPECT_EQ(out[864], 0.0f);
    EXPECT_EQ(SNDDEC_position(u), 432 + 432);
    SNDI_unitdestroy(u);
}

// Streamed blocks: the first of a sound carries a header; a continuation (flag set) goes on with
// the one before. Subtype 2 blocks are framed with markers. The first byte of a block is skipped.
TEST_F(SndSpeechTest, StreamedBlocksTakeHeadersByTheirFlag) {
    ASSERT_EQ(SNDI_makevoices(4), 0);
    for (int subtype : {0, 2}) {
        TestFeeder feeder(1);
        SNDI_feederbind(1, 0x102);
        SNDUNIT* u = SNDDEC_create(nullptr, nullptr, 4, 0, 0, 1, 0, 2, subtype, nullptr);
        ASSERT_NE(u, nullptr);
        // A frame of one pulse of 1 at gain index 0, the rest silent.
        auto frame = [&](SpeechBits& b) {
            if (subtype >= 2) b.Marker(0);
            b.Coefficients(kFlat).Subframe(0, 0, 0, 0);
            b.Pulse(0, 1);
            b.ZeroRun(0, 63).ZeroRun(0, 63);
            Silent(b, 3);
        };
        SpeechBits one, two, three;
        one.Field(0, 8);  // the skipped byte
        if (subtype >= 2) one.Marker(0);
        one.Header(0, 0, 0, 0);  // gain 8; the frame after a header has no marker of its own
        one.Coefficients(kFlat).Subframe(0, 0, 0, 0);
        one.Pulse(0, 1);
        one.ZeroRun(0, 63).ZeroRun(0, 63);
        Silent(one, 3);
        if (subtype >= 2) one.Marker(0);
        two.Field(0, 8);
        frame(two);  // a continuation: still gain 8
        if (subtype >= 2) two.Marker(0);
        three.Field(0, 8);
        if (subtype >= 2) three.Marker(0);
        three.Header(0, 0, 3, 0);  // a new sound: gain 32
        three.Coefficients(kFlat).Subframe(0, 0, 0, 0);
        three.Pulse(0, 1);
        three.ZeroRun(0, 63).ZeroRun(0, 63);
        Silent(three, 3);
        if (subtype >= 2) three.Marker(0);
        const Bytes a = one.Finish(), b = two.Finish(), c = three.Finish();
        const void* pa[1] = {a.data()};
        const void* pb[1] = {b.data()};
        const void* pc[1] = {c.data()};
        ASSERT_EQ(SNDI_feederput(1, 432, 0, pa, 1), 0);
        ASSERT_EQ(SNDI_feederput(1, 432, 1, pb, 1), 0);
        ASSERT_EQ(SNDI_feederput(1, 432, 0, pc, 1), 0);
        std::vector<float> out(1400, -1.0f);
        EXPECT_EQ(u->process(u, 1400, nullptr, out.data(), 0), 1296) << subtype;
        EXPECT_EQ(out[0], 8.0f) << subtype;
        EXPECT_EQ(out[432], 8.0f) << subtype;
        EXPECT_EQ(out[864], 32.0f) << subtype;
        EXPECT_EQ(out[1296], 0.0f) << subtype;  // run dry: the rest is zeroed
        SNDI_unitdestroy(u);
    }
    SNDI_freevoices();
}

// Recorded sound through the data kit's encoder and back through this decoder: a voiced vowel
// (harmonics of 120 Hz under a formant), a hiss (its first reflection coefficient positive, so
// its frames take the ternary code) and silence come back close to the original.
TEST_F(SndSpeechTest, EncodedSoundDecodesCloseToTheOriginal) {
    const int rate = 22050, n = 432 * 12 + 100;
    std::vector<int16_t> pcm(size_t(n), 0);
    uint32_t seed = 1;
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double v = 0.0;
        if (i < 432 * 5) {
            for (int h = 1; h <= 20; ++h) v += 3000.0 / h * std::sin(2 * M_PI * 120.0 * h * t) * (h >= 5 && h <= 7 ? 3 : 1);
        } else if (i < 432 * 9) {
            seed = seed * 1103515245u + 12345u;
            const double white = double(int32_t(seed >> 16 & 0x7FFF) - 16384);
            v = (i & 1 ? white : -white) * 0.4;  // a high hiss: neighbours of opposite sign
        }
        pcm[size_t(i)] = int16_t(v);
    }
    const std::vector<Bytes> blocks = datakit::SpeechEncode(pcm, 4);
    ASSERT_EQ(blocks.size(), 4u);  // 13 frames in blocks of 4
    // The blocks run on from one to the next: one stream of them decodes as a whole.
    SNDDEC_speechinit(&s);
    s.header = 1;
    SNDDEC_speechsetmarker(&s, 0);
    std::vector<float> out;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const int samples = b + 1 < blocks.size() ? 432 * 4 : n - 432 * 12;
        data = blocks[b];
        data.resize(data.size() + 8, 0);
        uint32_t state[3];
        SNDDEC_speechgetstate(&s, state);
        state[2] = b == 0 ? 1 : 0;
        SNDDEC_speechsetstate(&s, state);
        s.remaining = 0;
        ASSERT_EQ(SNDDEC_speechstart(&s, data.data(), uint32_t(data.size()), samples), 0);
        const std::vector<float> part = Decode(samples);
        ASSERT_EQ(int(part.size()), samples) << b;
        out.insert(out.end(), part.begin(), part.end());
    }
    // Signal to noise over each stretch.
    auto snr = [&](int from, int to) {
        double signal = 0, noise = 0;
        for (int i = from; i < to; ++i) {
            signal += double(pcm[size_t(i)]) * pcm[size_t(i)];
            noise += (out[size_t(i)] - pcm[size_t(i)]) * (out[size_t(i)] - pcm[size_t(i)]);
        }
        return 10 * std::log10(signal / (noise + 1e-9));
    };
    EXPECT_GT(snr(0, 432 * 5), 12.0);
    EXPECT_GT(snr(432 * 5, 432 * 9), 3.0);
    double quiet = 0;
    for (int i = 432 * 10; i < n; ++i) quiet = std::fmax(quiet, std::fabs(out[size_t(i)]));
    EXPECT_LT(quiet, 50.0);
}

}  // namespace sndspeech_test
