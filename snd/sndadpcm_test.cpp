// ADPCM blocks, segments and the three decoder units, on blocks built here and by datakit's
// encoder.
#include "snd/sndadpcm.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "snd/sndheap.h"
#include "snd/sndstrm.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndadpcm.h"

namespace sndadpcm_test {

using datakit::AdpcmBlock;
using datakit::AdpcmHistory;
using datakit::AdpcmRawBlock;
using datakit::Bytes;

class SndAdpcmTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        SNDDEC_setalloc(SNDI_alloc);
        SNDDEC_setfree(SNDI_free);
        SNDDEC_registeradpcm();
    }
    void TearDown() override {
        SNDDEC_setalloc(nullptr);
        SNDDEC_setfree(nullptr);
        SndTest::TearDown();
    }
    // Decodes whole blocks from the history.
    static std::vector<float> Decode(const Bytes& blocks, int samples, float h1 = 0.0f, float h2 = 0.0f) {
        SNDDEC_ADPCMJOB job{samples, h1, h2, blocks.data(), nullptr};
        std::vector<float> out(size_t(samples + 27) / 28 * 28);
        job.dest = out.data();
        SNDDEC_adpcmblock(&job);
        out.resize(size_t(samples));
        return out;
    }
    static std::vector<int16_t> Sine(int n, double amplitude = 9000.0) {
        std::vector<int16_t> s(size_t(n), 0);
        for (int i = 0; i < n; ++i) s[size_t(i)] = int16_t(std::lround(amplitude * std::sin(i * 0.07)));
        return s;
    }
    static Bytes Encode(const std::vector<int16_t>& s, const std::vector<int>& raw = {}) {
        AdpcmHistory h;
        return datakit::AdpcmEncode(s, &h, raw);
    }
    static std::vector<float> Pull(SNDUNIT* u, int32_t count, int32_t* result = nullptr) {
        std::vector<float> out(size_t(count), -99.0f);
        std::vector<float> scratch(static_cast<size_t>(count));
        const int32_t r = u->process(u, count, scratch.data(), out.data(), 0);
        if (result) *result = r;
        return out;
    }
};

TEST_F(SndAdpcmTest, Blocks) {
    std::array<uint8_t, 28> zeros{}, codes{};
    for (int i = 0; i < 28; ++i) codes[i] = uint8_t(i % 16);
    // Predictor 0 and codes 0: silence whatever came before.
    EXPECT_EQ(Decode(AdpcmBlock(0, 0, zeros), 28, 3000.0f, -77.0f), std::vector<float>(28, 0.0f));
    // Predictor 1, shift 12: 0.9375 x h1 + signed(n).
    for (uint8_t n : {0, 5, 7, 8, 15}) {
        std::array<uint8_t, 28> c{};
        c[0] = n;
        EXPECT_EQ(Decode(AdpcmBlock(1, 12, c), 28, 100.0f)[0], 93.75f + float(n < 8 ? n : n - 16)) << int(n);
    }
    // A raw block gives its samples as they stand and its header as the history.
    std::array<int16_t, 28> ramp{};
    for (int i = 0; i < 28; ++i) ramp[i] = int16_t(i + 1);
    Bytes two = AdpcmRawBlock(5, 7, ramp);
    const Bytes after = AdpcmBlock(2, 13, zeros);
    two.insert(two.end(), after.begin(), after.end());
    const std::vector<float> out = Decode(two, 56, 1000.0f, 1000.0f);
    for (int i = 0; i < 28; ++i) EXPECT_EQ(out[size_t(i)], float(i + 1)) << i;
    EXPECT_EQ(out[28], 1.796875f * 5.0f - 0.8125f * 7.0f);  // predicted from h1 = 5, h2 = 7
    // Shifts 13 to 15 leave pure prediction; predictors past 3 read as 3.
    for (int shift : {13, 14, 15})
        EXPECT_EQ(Decode(AdpcmBlock(3, shift, codes), 28, 50.0f, 20.0f), Decode(AdpcmBlock(3, 0, zeros), 28, 50.0f, 20.0f))
            << shift;
    for (int p : {4, 9, 15})
        EXPECT_EQ(Decode(AdpcmBlock(p, 5, codes), 28, 50.0f, 20.0f), Decode(AdpcmBlock(3, 5, codes), 28, 50.0f, 20.0f)) << p;
}

TEST_F(SndAdpcmTest, SegmentsDeliverLeftoversBeforeDecoding) {
    const Bytes blocks = Encode(Sine(112));
    const std::vector<float> all = Decode(blocks, 112);
    SNDDEC_ADPCMSTATE s;
    SNDDEC_adpcminit(&s);
    EXPECT_EQ(SNDDEC_adpcmstart(&s, nullptr, 0, 100), -1);
    ASSERT_EQ(SNDDEC_adpcmstart(&s, blocks.data(), 60, 100), 0);
    EXPECT_EQ(SNDDEC_adpcmstart(&s, blocks.data() + 15, 60, 50), -1);  // one runs
    EXPECT_EQ(s.remaining, 100);
    std::vector<float> out(100, -1.0f);
    EXPECT_EQ(SNDDEC_adpcmdecode(&s, out.data(), 30), 30);
    EXPECT_EQ(s.leftover, 26);
    EXPECT_EQ(s.job.source, blocks.data() + 30);  // two blocks read
    EXPECT_EQ(SNDDEC_adpcmdecode(&s, out.data() + 30, 26), 26);
    EXPECT_EQ(s.job.source, blocks.data() + 30);  // none more
    EXPECT_EQ(s.leftover, 0);
    // The last block is decoded whole and its surplus dropped.
    EXPECT_EQ(SNDDEC_adpcmdecode(&s, out.data() + 56, 64), 44);
    EXPECT_EQ(s.remaining, 0);
    EXPECT_EQ(s.leftover, 0);
    EXPECT_EQ(SNDDEC_adpcmdecode(&s, out.data(), 10), 0);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 100), std::vector<float>(all.begin(), all.begin() + 100));
    float h[2];
    SNDDEC_adpcmgethistory(&s, h);
    EXPECT_EQ(h[0], all[111]);
    EXPECT_EQ(h[1], all[110]);
}

TEST_F(SndAdpcmTest, EncodedSineStaysClose) {
    const std::vector<int16_t> sine = Sine(2800);
    const std::vector<float> out = Decode(Encode(sine, {10, 11}), 2800);
    double worst = 0.0;
    for (size_t i = 0; i < sine.size(); ++i) worst = std::max(worst, std::fabs(double(out[i]) - sine[i]));
    EXPECT_LT(worst, 120.0);  // well under 2% of the amplitude
    for (int i = 280; i < 308; ++i) EXPECT_EQ(out[size_t(i)], float(sine[size_t(i)])) << i;  // raw blocks
}

// The quick search (music) decodes nearly as close as the full one, on quiet and loud sound and
// on a sudden hit.
TEST_F(SndAdpcmTest, QuickEncodingStaysNearTheFullSearch) {
    std::vector<int16_t> s(2800);
    for (size_t i = 0; i < s.size(); ++i) {
        const double loud = i < 1400 ? 300.0 : 12000.0;
        s[i] = int16_t(std::lround(loud * (std::sin(i * 0.05) + 0.5 * std::sin(i * 0.31)) * 0.6));
    }
    for (size_t i = 2000; i < 2010; ++i) s[i] = int16_t(i % 2 ? 30000 : -30000);
    AdpcmHistory full, quick;
    const Bytes a = datakit::AdpcmEncode(s, &full), b = datakit::AdpcmEncodeQuick(s, &quick);
    ASSERT_EQ(a.size(), b.size());
    const std::vector<float> outA = Decode(a, 2800), outB = Decode(b, 2800);
    double errA = 0.0, errB = 0.0, signal = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        errA += (outA[i] - s[i]) * double(outA[i] - s[i]);
        errB += (outB[i] - s[i]) * double(outB[i] - s[i]);
        signal += double(s[i]) * s[i];
    }
    EXPECT_LT(errB, 4.0 * errA + 1.0);
    EXPECT_LT(errB, signal * 1e-3);  // 30 dB below the sound
    EXPECT_FLOAT_EQ(quick.h1, outB[2799]);  // the history the player is left with
}

TEST_F(SndAdpcmTest, OneShotUnitEnds) {
    const Bytes blocks = Encode(Sine(56));
    const std::vector<float> all = Decode(blocks, 56);
    SNDDEC_POSITIONFN pos = nullptr;
    const int32_t count = SNDI_heap()->count;
    SNDUNIT* u = SNDDEC_create(blocks.data(), nullptr, 10, 0, 0, 1, 50, 0, 0, &pos);
    ASSERT_NE(u, nullptr);
    int32_t r = 0;
    std::vector<float> out = Pull(u, 40, &r);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(out, std::vector<float>(all.begin(), all.begin() + 40));
    out = Pull(u, 40, &r);
    EXPECT_EQ(r, 40);
    EXPECT_EQ(pos(u), 50);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 10), std::vector<float>(all.begin() + 40, all.begin() + 50));
    EXPECT_EQ(out[10], 0.0f);
    EXPECT_EQ(out[39], 0.0f);
    Pull(u, 8, &r);
    EXPECT_EQ(r, -1);
    Pull(u, 8, &r);
    EXPECT_EQ(r, -1);
    SNDI_unitdestroy(u);
    SNDI_free(u);
    EXPECT_EQ(SNDI_heap()->count, count);  // the decoder went back with the unit
}

// Subtype 1, loop 40..99: the first pass plays 0..99 in order; every later pass comes back to
// block 1 with the history that entered it and drops the 12 samples before the loop start.
TEST_F(SndAdpcmTest, LoopedByBlockArithmetic) {
    const Bytes blocks = Encode(Sine(112));
    const std::vector<float> all = Decode(blocks, 112);
    SNDUNIT* u = SNDDEC_create(blocks.data(), blocks.data(), 10, 40, 99, 1, 112, 0, 1, nullptr);
    ASSERT_NE(u, nullptr);
    int32_t r = 0;
    const std::vector<float> out = Pull(u, 220, &r);
    EXPECT_EQ(r, 220);
    std::vector<float> want(all.begin(), all.begin() + 100);
    for (int pass = 0; pass < 2; ++pass) want.insert(want.end(), all.begin() + 40, all.begin() + 100);
    EXPECT_EQ(out, want);
    EXPECT_EQ(SNDDEC_position(u), 100);
}

// Subtype 2: the loop section is stored apart and the history runs on into it.
TEST_F(SndAdpcmTest, LoopedFromLoopData) {
    AdpcmHistory h;
    const Bytes intro = datakit::AdpcmEncode(Sine(28), &h);
    const Bytes loop = datakit::AdpcmEncode(Sine(56), &h);
    SNDUNIT* u = SNDDEC_create(intro.data(), loop.data(), 10, 28, 83, 1, 84, 0, 2, nullptr);
    ASSERT_NE(u, nullptr);
    const std::vector<float> out = Pull(u, 28 + 56 + 10);
    const std::vector<float> a = Decode(intro, 28);
    const std::vector<float> b = Decode(loop, 56, a[27], a[26]);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 28), a);
    EXPECT_EQ(std::vector<float>(out.begin() + 28, out.begin() + 84), b);
    EXPECT_EQ(out[84], Decode(loop, 1, b[55], b[54])[0]);
}

// Subtype 0 stream blocks start with the history they need; subtype 2 blocks go on from the last.
TEST_F(SndAdpcmTest, StreamedBlocks) {
    ASSERT_EQ(SNDI_makevoices(4), 0);
    std::array<uint8_t, 28> codes{};
    codes[0] = 3;
    for (int subtype : {0, 2}) {
        TestFeeder feeder(2);
        SNDI_feederbind(2, 0x101);
        SNDUNIT* u = SNDDEC_create(nullptr, nullptr, 10, 0, 0, 1, 0, 1, subtype, nullptr);
        ASSERT_NE(u, nullptr);
        int32_t r = -5;
        Pull(u, 10, &r);
        EXPECT_EQ(r, 0);  // starved
        Bytes first = AdpcmBlock(1, 12, codes), second = first;
        if (subtype < 2) {
            first.insert(first.begin(), {100, 0, 0, 0});   // h1 100
            second.insert(second.begin(), {20, 0, 0, 0});  // h1 20
        }
        const void* a[1] = {first.data()};
        const void* b[1] = {second.data()};
        ASSERT_EQ(SNDI_feederput(2, 28, 0, a, 1), 0);
        ASSERT_EQ(SNDI_feederput(2, 28, 0, b, 1), 0);
        const std::vector<float> out = Pull(u, 60, &r);
        EXPECT_EQ(r, 56);
        const std::vector<float> one = Decode(AdpcmBlock(1, 12, codes), 28, subtype < 2 ? 100.0f : 0.0f);
        EXPECT_EQ(out[0], one[0]) << subtype;
        EXPECT_EQ(out[28], subtype < 2 ? 20.0f * 0.9375f + 3.0f : one[27] * 0.9375f + 3.0f) << subtype;
        EXPECT_EQ(out[56], 0.0f);  // the rest of a part-served request is zeroed
        SNDI_unitdestroy(u);
    }
    SNDI_freevoices();
}

TEST_F(SndAdpcmTest, BytesOfBlocks) {
    Bytes b = Encode(Sine(84), {1});
    EXPECT_EQ(SNDDEC_adpcmbytes(b.data(), uint32_t(b.size()), 84), 15 + 61 + 15);
    EXPECT_EQ(SNDDEC_adpcmbytes(b.data(), uint32_t(b.size()), 29), 15 + 61);
    EXPECT_EQ(SNDDEC_adpcmbytes(b.data(), uint32_t(b.size()) - 1, 84), -1);
    EXPECT_EQ(SNDDEC_adpcmbytes(b.data(), 20, 56), -1);  // the raw block is cut
    EXPECT_EQ(SNDDEC_adpcmbytes(b.data(), 0, 0), 0);
}

}  // namespace sndadpcm_test
