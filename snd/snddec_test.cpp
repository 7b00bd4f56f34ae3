/*
 * Tests the PCM decoders through SNDDEC_create and the mixer's conversion and mixing routines
 * directly. The decoder tests use a fixture that registers the codecs into an emptied table, then
 * pull blocks through the unit's process callback as a chain would. The mixer tests compare each
 * routine with a plain loop or with worked values, at lengths that leave a remainder after the
 * wide passes. Guard values in or past the outputs show writes that should not happen.
 */
#include "snd/snddec.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "snd/sndmixfn.h"
#include "snd/sndstrm.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"

namespace snddec_test {

// Gives each test a freshly filled codec table. The table is global and a test may overwrite
// entries, so SetUp clears it before registering; without that, an entry set by one test would
// reach the next.
class SndDecTest : public SndTest {
protected:
    void SetUp() override {
        SndTest::SetUp();
        std::memset(SNDDEC_codectable, 0, sizeof(SNDDEC_codectable));
        SNDDEC_registerpcm8();
        SNDDEC_registerpcm16();
        SNDDEC_registeradpcm();
        SNDDEC_registerspeech();
    }
    static std::vector<int16_t> Ramp(int n) {
        std::vector<int16_t> v(n);
        for (int i = 0; i < n; ++i) v[i] = int16_t(i);
        return v;
    }
    // The output is preset to -99, a value none of the pulled samples takes, so a test can tell
    // samples left alone from samples written as zero. The input scratch is there for decoders
    // that need one; PCM ignores it.
    static int32_t Pull(SNDUNIT* u, int32_t count, std::vector<float>& out) {
        std::vector<float> scratch(count);
        out.assign(count, -99.0f);
        return u->process(u, count, scratch.data(), out.data(), 0);
    }
};

// Ten samples pulled sixteen at a time: the first pull is padded and still reports 1, and only the
// second reports the end, without touching the buffer.
TEST_F(SndDecTest, OneShotEndsWithZerosThenMinusOne) {
    std::vector<int16_t> data = Ramp(10);
    SNDDEC_POSITIONFN pos = nullptr;
    SNDUNIT* u = SNDDEC_create(data.data(), nullptr, 8, 0, 0, 1, 10, 0, 0, &pos);
    ASSERT_NE(u, nullptr);
    ASSERT_EQ(pos, SNDDEC_position);
    std::vector<float> out;
    EXPECT_EQ(Pull(u, 16, out), 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], i < 10 ? float(i) : 0.0f) << i;
    EXPECT_EQ(Pull(u, 16, out), -1);
    EXPECT_EQ(out[0], -99.0f);
}

TEST_F(SndDecTest, LoopedPlaysIntroThenLoop) {
    std::vector<int16_t> data = Ramp(12);
    SNDDEC_POSITIONFN pos = nullptr;
    // Loop bounds are inclusive: 4 to 7 is four samples long, and samples 8 to 11 are never heard.
    SNDUNIT* u = SNDDEC_create(data.data(), nullptr, 8, 4, 7, 1, 12, 0, 0, &pos);
    std::vector<float> out;
    EXPECT_EQ(Pull(u, 20, out), 1);
    const float expect[20] = {0, 1, 2, 3, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7, 4, 5, 6, 7};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], expect[i]) << i;
    // Twenty samples are the first 8 and three full turns of 4, so the read stops exactly on the
    // loop end and has already gone back to the start.
    EXPECT_EQ(pos(u), 4);  // restarted at the loop start
    EXPECT_EQ(Pull(u, 3, out), 1);
    EXPECT_EQ(out[0], 4.0f);
    // Three more samples move from 4 to 7. Sample 7 itself is still to be played, so the position
    // has not wrapped yet.
    EXPECT_EQ(pos(u), 7);
}

// The unit is opened for voice 6, yet has to find the feeder bound to voice 5 and read the second
// plane. The three pulls then show an empty feeder, a partly served request, and the late report.
TEST_F(SndDecTest, StreamedTakesFromFeederAndReportsLater) {
    TestFeeder feeder(1);
    SNDI_feederbind(1, 0x305);  // a voice handle of voice 5
    ASSERT_EQ(SNDI_makevoices(8), 0);
    // The voice group is wired by hand in both directions, from child to parent and from parent to
    // its channel list.
    SNDI_voice(6)->parent = 5;  // voice 6 is the second channel of voice 5's stream
    SNDI_voice(5)->channelvoices[1] = 6;
    SNDUNIT* u = SNDDEC_create(nullptr, nullptr, 8, 0, 0, 2, 0, 6, 0, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(reinterpret_cast<SNDDEC_PCMSTREAM*>(u)->feeder, 1);
    EXPECT_EQ(reinterpret_cast<SNDDEC_PCMSTREAM*>(u)->channel, 1);
    std::vector<float> out;
    // Nothing has been queued: the result is 0 and the buffer keeps its preset, so no zeros are
    // written for an empty stream.
    EXPECT_EQ(Pull(u, 8, out), 0);
    EXPECT_EQ(out[0], -99.0f);
    std::vector<int16_t> left = Ramp(5), right = {10, 11, 12, 13, 14};
    const void* planes[2] = {left.data(), right.data()};
    ASSERT_EQ(SNDI_feederput(1, 5, 0, planes, 2), 0);
    EXPECT_EQ(Pull(u, 8, out), 5);
    EXPECT_EQ(out, (std::vector<float>{10, 11, 12, 13, 14, 0, 0, 0}));
    // The five samples were handed out but not reported, as their block counts as in use until the
    // next pull. That pull delivers nothing and still makes the report.
    EXPECT_EQ(SNDI_feederconsumedtotal(1, 1), 0);
    EXPECT_EQ(Pull(u, 8, out), 0);
    EXPECT_EQ(SNDI_feederconsumedtotal(1, 1), 5);
    SNDI_freevoices();
}

// The extremes show the scale: -128 * 256 = -32768 and 127 * 256 = 32512, so 8-bit audio never
// quite reaches the positive 16-bit peak.
TEST_F(SndDecTest, EightBitTable) {
    const uint8_t bytes[3] = {0x80, 0x7F, 0x00};
    SNDUNIT* u = SNDDEC_create(bytes, nullptr, 9, 0, 0, 1, 3, 0, 0, nullptr);
    std::vector<float> out;
    // The comma expression sizes the vector before its data pointer is taken. The input may be
    // null because PCM decoding does not read it.
    u->process(u, 3, nullptr, (out.resize(3), out.data()), 0);
    EXPECT_EQ(out, (std::vector<float>{-32768.0f, 32512.0f, 0.0f}));
}

TEST_F(SndDecTest, CodeTable) {
    const int16_t data[4] = {1, 2, 3, 4};
    int32_t count = SNDI_heap()->count;
    for (int32_t code : {16, 23, 64}) {  // families without a decoder
        EXPECT_EQ(SNDDEC_create(data, nullptr, code, 0, 0, 1, 4, 0, 0, nullptr), nullptr) << code;
        // The heap's count must not move: a refused create may not leave a unit behind.
        EXPECT_EQ(SNDI_heap()->count, count);
    }
    // Codes outside the table play as 16-bit PCM, which the values 1 to 4 confirm; read as bytes
    // they would come out differently.
    for (int32_t code : {0, 12}) {
        SNDUNIT* u = SNDDEC_create(data, nullptr, code, 0, 0, 1, 4, 0, 0, nullptr);
        ASSERT_NE(u, nullptr);
        std::vector<float> out;
        Pull(u, 4, out);
        EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4})) << code;
    }
}

// A looped sample of a codec that restarts from separate loop data is refused without it.
TEST_F(SndDecTest, LoopedCodecWithoutLoopDataIsRefused) {
    // Static because the lambda must convert to a plain function pointer and so cannot capture a
    // local.
    static int opened;
    auto open = [](SNDUNIT* u, SNDDEC_PARAMS* p) {
        // One sum records both kinds of opening: 1 with loop data and 100 without. The final 101
        // means one of each, and 0 after the refusals means the opener was never reached.
        opened += p->loopdata ? 1 : 100;
        u->process = SNDDEC_pcmloopread;
        return 0;
    };
    SNDDEC_codectable[2 * 3 + SNDDEC_LOOPED] = {open, sizeof(SNDDEC_PCMLOOP)};
    SNDDEC_codectable[3 * 3 + SNDDEC_LOOPED] = {open, sizeof(SNDDEC_PCMLOOP)};
    const uint8_t data[16] = {}, loop[16] = {};
    opened = 0;
    EXPECT_EQ(SNDDEC_create(data, nullptr, 10, 0, 7, 1, 8, 0, 2, nullptr), nullptr);
    EXPECT_EQ(SNDDEC_create(data, nullptr, 4, 0, 7, 1, 8, 0, 0, nullptr), nullptr);
    EXPECT_EQ(opened, 0);
    EXPECT_NE(SNDDEC_create(data, loop, 10, 0, 7, 1, 8, 0, 2, nullptr), nullptr);
    EXPECT_NE(SNDDEC_create(data, nullptr, 10, 0, 7, 1, 8, 0, 1, nullptr), nullptr);  // can seek
    EXPECT_EQ(opened, 101);
}

TEST(SndMixFn, MixAddMatchesPlainLoopAtAnyAlignment) {
    alignas(16) float src[40], dst[40], ref[40];
    for (int i = 0; i < 40; ++i) {
        src[i] = float(i) * 1.37f - 11.0f;
        dst[i] = ref[i] = float(40 - i) * 0.5f;
    }
    SNDMIX_mixadd(0, 3.0f, src, dst);
    // A count of 0 must leave the destination bit for bit as it was.
    EXPECT_EQ(0, std::memcmp(dst, ref, sizeof(dst)));
    for (int count : {5, 16, 30}) {
        for (int offset : {0, 2}) {  // 2 floats: 8 bytes off the boundary
            float d[40], r[40];
            std::memcpy(d, ref, sizeof(d));
            std::memcpy(r, ref, sizeof(r));
            SNDMIX_mixadd(count, 0.7f, src + offset, d + offset);
            for (int i = 0; i < count; ++i) r[offset + i] += src[offset + i] * 0.7f;
            // All 40 floats are compared, not just the mixed ones, so a write before the offset or
            // after the count fails too.
            EXPECT_EQ(0, std::memcmp(d, r, sizeof(d))) << count << " " << offset;
        }
    }
}

TEST(SndMixFn, MixAddIntoTwoBusesMatchesTwoMixAdds) {
    // Lengths with and without a remainder past the four-sample passes, gains of either sign and
    // zero, sources from tiny to infinite; nothing past count is written.
    const float sources[] = {1.37f, -3e-39f, 3e38f, INFINITY};
    const float gains[][2] = {{0.7f, -0.25f}, {1e-30f, 1.0f}, {0.0f, -0.0f}};
    for (float scale : sources)
        for (const auto& g : gains)
            for (int count : {0, 1, 4, 7, 256}) {
                std::vector<float> src(count + 1), a0(count + 1), a1(count + 1);
                for (int i = 0; i <= count; ++i) {
                    // The factors run from -4 to 4. At the 3e38 scale the outer ones overflow to
                    // infinity, and at the infinite scale the factor 0 gives NaN, so the byte
                    // comparison covers special values as well.
                    src[i] = float(i % 9 - 4) * scale;
                    a0[i] = float(i) * 0.5f - 3.0f;
                    // Negative zero shows whether a zero product is really added: -0.0 plus +0.0
                    // becomes +0.0, a change only the byte comparison notices.
                    a1[i] = -0.0f;
                }
                std::vector<float> b0 = a0, b1 = a1;
                SNDMIX_mixadd2(count, g[0], g[1], src.data(), a0.data(), a1.data());
                SNDMIX_mixadd(count, g[0], src.data(), b0.data());
                SNDMIX_mixadd(count, g[1], src.data(), b1.data());
                EXPECT_EQ(0, std::memcmp(a0.data(), b0.data(), a0.size() * sizeof(float))) << count << " " << scale;
                EXPECT_EQ(0, std::memcmp(a1.data(), b1.data(), a1.size() * sizeof(float))) << count << " " << scale;
            }
}

TEST(SndMixFn, SixteenBitToFloatAtAnyAlignmentAndLength) {
    // Eight samples a pass and the rest one by one, from bank bytes that may start at an odd
    // address; nothing past count is written.
    uint8_t bytes[2 * 40 + 1];
    for (size_t i = 0; i < sizeof(bytes); ++i) bytes[i] = uint8_t(i * 97 + 13);
    for (int offset : {0, 1})
        for (int count : {0, 3, 8, 13, 40}) {
            std::vector<float> got(count + 1, -99.0f);
            SNDMIX_s16tofloat(count, reinterpret_cast<const int16_t*>(bytes + offset), got.data());
            for (int i = 0; i < count; ++i) {
                int16_t sample;
                // The sample is copied out bytewise, since an int16_t may not be read through a
                // pointer to an odd address.
                std::memcpy(&sample, bytes + offset + 2 * i, 2);
                ASSERT_EQ(got[i], float(sample)) << count << " " << offset << " at " << i;
            }
            EXPECT_EQ(got[count], -99.0f);
        }
}

TEST(SndMixFn, OutputConversion) {
    struct {
        float in;
        int16_t out;
    } cases[] = {{32767.4f, 32767}, {32767.6f, 32767}, {40000.0f, 32767}, {-32768.0f, -32768},
                 {-40000.0f, -32768}, {-0.4f, 0}, {2.5f, 2}, {3.5f, 4}, {-2.5f, -2},
                 {1e7f, 32767}, {-1e7f, -32768}, {600000.0f, 32767}, {-600000.0f, -32768},
                 {524288.0f, 32767}, {-524288.0f, -32768}, {524287.97f, 32767}, {-524287.97f, -32768},
                 {INFINITY, 32767}, {-INFINITY, -32768}, {NAN, 0}, {-NAN, 0}};
    // Values just below 2^19 round up to it: they clip to their own rail, not the other one.
    for (const auto& c : cases) EXPECT_EQ(SNDMIX_tos16sample(c.in), c.out) << c.in;
    // As a unit with a source: pulls into its scratch and writes 16-bit samples.
    SNDUNIT src{}, conv{};
    src.process = [](SNDUNIT*, int32_t n, float*, float* out, int32_t) {
        // Yields -20000, 0, 20000 and 40000; the last is clipped to 32767 in the result.
        for (int32_t i = 0; i < n; ++i) out[i] = float(i) * 20000.0f - 20000.0f;
        return 1;
    };
    SNDMIX_tos16open(&conv);
    conv.source = &src;
    float in[4], out[4];
    EXPECT_EQ(conv.process(&conv, 4, in, out, 0), 4);
    const int16_t* s = reinterpret_cast<const int16_t*>(out);
    EXPECT_EQ(std::vector<int16_t>(s, s + 4), (std::vector<int16_t>{-20000, 0, 20000, 32767}));
    src.process = [](SNDUNIT*, int32_t, float*, float*, int32_t) { return -1; };
    // The source's end of data must come through the converter unchanged, so that the chain above
    // sees it.
    EXPECT_EQ(conv.process(&conv, 4, in, out, 0), -1);
    // Eight samples a pass: every case in every lane, odd lengths, and out the same buffer as in,
    // the same as one sample at a time, and nothing written past the count.
    SNDUNIT bare{};
    SNDMIX_tos16open(&bare);
    const int32_t n = int32_t(std::size(cases));
    for (int32_t count : {n, 8 * n + 3})
        for (bool inPlace : {false, true}) {
            std::vector<float> from(count + 4), to(count + 4, -99.0f);
            // Stepping by 5 through 21 cases visits each once per run, as the two share no factor,
            // and i / n shifts the next run by one.
            for (int32_t i = 0; i < count; ++i) from[i] = cases[(i * 5 + i / n) % n].in;
            float* dst = inPlace ? from.data() : to.data();
            std::vector<int16_t> want(count);
            // The wanted values are worked out before the call, because converting in place
            // overwrites the input.
            for (int32_t i = 0; i < count; ++i) want[i] = SNDMIX_tos16sample(from[i]);
            // The output takes half the room of the floats: 21 samples fill 42 bytes and end
            // inside float 10, so float 11 is the first that must survive. It may hold NaN, hence
            // the byte comparison later.
            const float guard = dst[count / 2 + 1];
            EXPECT_EQ(bare.process(&bare, count, from.data(), dst, 0), count);
            const int16_t* got = reinterpret_cast<const int16_t*>(dst);
            EXPECT_EQ(std::vector<int16_t>(got, got + count), want) << count << " " << inPlace;
            EXPECT_EQ(std::memcmp(&dst[count / 2 + 1], &guard, sizeof guard), 0);
        }
}

// Each order entry names the plane that feeds that output channel. With {1, 0} the first frame
// takes plane 1 and then plane 0, giving 10, 0.
TEST(SndMixFn, Interleave) {
    const int16_t planes[12] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23};
    int16_t out[24];
    const uint8_t swap[2] = {1, 0};
    SNDMIX_interleave(4, 2, swap, planes, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{10, 0, 11, 1, 12, 2, 13, 3}));
    // Stereo and four channels go eight frames a pass, the rest one by one.
    const uint8_t order4[4] = {3, 0, 2, 1};
    for (int32_t channels : {2, 4})
        for (int32_t n : {8, 11, 19}) {
            const uint8_t* order = channels == 2 ? swap : order4;
            // One extra element holds 0x5555 to catch a write past the last frame.
            std::vector<int16_t> planar(channels * n), frames(channels * n + 1, 0x5555);
            for (int32_t i = 0; i < channels * n; ++i) planar[i] = int16_t(i * 101);
            SNDMIX_interleave(n, channels, order, planar.data(), frames.data());
            for (int32_t f = 0; f < n; ++f)
                for (int32_t j = 0; j < channels; ++j)
                    ASSERT_EQ(frames[channels * f + j], planar[order[j] * n + f]) << channels << " " << n << " " << f;
            EXPECT_EQ(frames[channels * n], 0x5555);
        }
    const int16_t quad[16] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    SNDMIX_interleave(4, 4, order4, quad, out);
    EXPECT_EQ(std::vector<int16_t>(out, out + 8), (std::vector<int16_t>{30, 0, 20, 10, 31, 1, 21, 11}));
    int16_t six[24];
    for (int i = 0; i < 24; ++i) six[i] = int16_t(i);
    const uint8_t order6[6] = {4, 1, 0, 5, 3, 2};
    SNDMIX_interleave(4, 6, order6, six, out);
    // With 4 frames a plane, plane p starts at value 4 * p, so order {4, 1, 0, 5, 3, 2} opens with
    // 16, 4, 0, 20, 12, 8. The last output is frame 3 of plane 2: 2 * 4 + 3 = 11.
    EXPECT_EQ(std::vector<int16_t>(out, out + 6), (std::vector<int16_t>{16, 4, 0, 20, 12, 8}));
    EXPECT_EQ(out[23], 11);
    std::memset(out, 0x55, sizeof(out));
    SNDMIX_interleave(4, 3, order6, six, out);
    // Three channels are not a supported layout, and the output has to stay as it was.
    EXPECT_EQ(out[0], 0x5555);
}

}  // namespace snddec_test
