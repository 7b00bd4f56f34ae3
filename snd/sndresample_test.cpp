/*
 * Drives the resampling unit and its two kernels with a source whose samples count upward, so an
 * output's value is its read position in the input, and a sample lost or doubled where two blocks
 * join shows as a jump. The harness opens the unit, sets its ratio and source, and pulls blocks
 * through the process pointer. The linear kernel is also compared with a scalar reference, and the
 * last case goes through the mixer's per-voice entry point.
 */
#include "snd/sndresample.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "snd/sndmix.h"
#include "snd/testsupport.h"

namespace sndresample_test {

// rs keeps a raw pointer to src inside the same object, so a Resampler must stay where it was
// built; a copy's source would still point into the old one.
struct Resampler {
    SNDUNIT_RESAMPLE rs{};
    RampSource src;
    std::vector<float> in = std::vector<float>(2048), out = std::vector<float>(2048);

    explicit Resampler(int32_t quality, uint32_t ratio) {
        SNDUNIT_resampleopen(&rs.unit, SNDCPU_BASE | SNDCPU_SSE, quality);
        SNDUNIT_resampleset(&rs.unit, ratio);
        rs.unit.source = &src.unit;
    }
    // Both buffers must hold more than count: at ratio 2.0 a first block of 64 puts 2 * 64 + 4 =
    // 132 samples in `in`, and ratio 1.0 writes count + 4 to `out`. The samples come back even
    // when the answer is 0 or less, and then carry no meaning.
    std::vector<float> Pull(int32_t count, int32_t* answer = nullptr) {
        int32_t r = rs.unit.process(&rs.unit, count, in.data(), out.data(), 0);
        if (answer) *answer = r;
        return std::vector<float>(out.begin(), out.begin() + count);
    }
};

TEST(SndResample, HalfRatePassesSamplesAndMidpoints) {
    Resampler r(0, 0x8000);
    std::vector<float> a = r.Pull(100);
    EXPECT_EQ(r.src.given, 54);  // 50 and the four of priming
    for (int j = 0; j < 100; ++j) ASSERT_EQ(a[j], 0.5f * float(j)) << j;
    for (int call = 1; call < 3; ++call) {
        int32_t given = r.src.given;
        a = r.Pull(100);
        // Once primed, the four history samples serve as the read-ahead, so a block costs just 0.5
        // * 100 = 50 new ones.
        EXPECT_EQ(r.src.given - given, 50);
        for (int j = 0; j < 100; ++j) ASSERT_EQ(a[j], 50.0f * float(call) + 0.5f * float(j)) << call << " " << j;
    }
}

TEST(SndResample, DoubleRateTakesEverySecondSample) {
    Resampler r(0, 0x20000);
    for (int call = 0; call < 2; ++call) {
        std::vector<float> a = r.Pull(64);
        for (int j = 0; j < 64; ++j) ASSERT_EQ(a[j], float(2 * (64 * call + j)));
    }
}

TEST(SndResample, CubicFollowsARamp) {
    Resampler r(1, 0x18000);
    for (int call = 0; call < 3; ++call) {
        std::vector<float> a = r.Pull(64);
        // Near rather than equal, because the cubic's fraction scale is slightly under 1/65536: at
        // half a sample t is about 0.49997.
        for (int j = 0; j < 64; ++j) ASSERT_NEAR(a[j], 1.5f * float(64 * call + j), 1e-3f) << call << " " << j;
    }
}

TEST(SndResample, RatioChangeJoinsWithoutAGap) {
    for (int32_t quality : {0, 1}) {
        Resampler r(quality, 0x10000);
        std::vector<float> a = r.Pull(64);
        for (int j = 0; j < 64; ++j) ASSERT_EQ(a[j], float(j));
        SNDUNIT_resampleset(&r.rs.unit, 0x18000);
        a = r.Pull(64);
        // The pass-through block gave 0 to 63 and left 64 onward in the history, so the
        // interpolated block must begin at exactly 64.
        for (int j = 0; j < 64; ++j) ASSERT_NEAR(a[j], 64.0f + 1.5f * float(j), 1e-3f) << quality << " " << j;
        SNDUNIT_resampleset(&r.rs.unit, 0x10000);
        a = r.Pull(8);
        // 64 outputs at 1.5 advance by 96 whole samples, which leaves a fraction of 0 for the
        // pass-through to resume from.
        EXPECT_NEAR(a[0], 64.0f + 96.0f, 1e-3f);
        EXPECT_NEAR(a[7], 64.0f + 96.0f + 7.0f, 1e-3f);
    }
}

TEST(SndResample, StarvedSourceZeroesTheHistory) {
    // 1.0 takes the pass-through and 0.5 the interpolating path; both must clear the history and
    // hand on the source's answer.
    for (uint32_t ratio : {0x10000u, 0x8000u}) {
        Resampler r(1, ratio);
        r.Pull(16);
        r.src.answer = 0x7FFF;
        int32_t answer = 1;
        r.Pull(16, &answer);
        EXPECT_EQ(answer, 0);
        for (float h : r.rs.history) EXPECT_EQ(h, 0.0f);
        r.src.answer = -1;
        r.Pull(16, &answer);
        EXPECT_EQ(answer, -1);
    }
}

TEST(SndResample, LinearKernelMatchesThePlainSumBitForBit) {
    // The kernel's own way round its float operations against the sum written out for one
    // sample, on sample values of every size (tiny, huge, infinite), fractions with and without
    // low bits, steps below and above 1, and starts from the first sample to one whose way runs
    // past the 16.16 range the four-lane passes take.
    auto plain = [](int32_t count, const float* base, float* out, int32_t* index, uint32_t* fraction,
                    int32_t stepint, uint32_t stepfrac) {
        int32_t i = *index;
        uint32_t frac = *fraction;
        for (int32_t k = 0; k < count; ++k) {
            out[k] = base[i] + (base[i + 1] - base[i]) * float(frac) * (1.0f / 4294967296.0f);
            uint32_t next = frac + stepfrac;
            i += stepint + (next < frac ? 1 : 0);
            frac = next;
        }
        *index = i;
        *fraction = frac;
    };
    const float kinds[][6] = {{-32768.0f, 0.0f, 12.0f, -7.0f, 32767.0f, 1.0f},
                              {1e-38f, -3e-39f, 0.0f, 2e-38f, -0.0f, 7e-45f},
                              {3e38f, -3e38f, 1e30f, -2e29f, 0.5f, 1e-30f},
                              {INFINITY, 1.0f, -INFINITY, 0.0f, 2.0f, NAN}};
    // The last two starting fractions have low bits set, which forces the one-at-a-time loop; the
    // others can take the four-lane passes.
    const struct {
        uint32_t fraction, ratio;
    } steps[] = {{0, 0x8000}, {0x3A00u << 16, 0xC300}, {0, 0x1C000}, {0x10u << 16, 0x3FFFF},
                 {0x12345601, 0x9876}, {0xFFFFFF00, 0x10100}};
    // The furthest read starts at 32760 and moves almost 4 * 256 samples, ending near 33785,
    // inside the 34000.
    std::vector<float> base(34000), want(257), got(257);
    uint32_t seed = 7;
    for (const auto& kind : kinds) {
        for (float& v : base) {
            seed = seed * 1103515245u + 12345u;
            // The factor runs from 1 to just under 2, so some of the 3e38 samples overflow to
            // infinity as well.
            v = kind[(seed >> 16) % 6] * (1.0f + float((seed >> 8) & 0xFF) / 256.0f);
        }
        for (const auto& step : steps)
            for (int32_t start : {0, 2, 32500, 32760}) {
                // 0 and 1 run no four-lane pass, 4 exactly one, 5 and 7 one with a remainder.
                for (int32_t count : {0, 1, 4, 5, 7, 256}) {
                    int32_t i1 = start, i2 = start;
                    uint32_t f1 = step.fraction, f2 = step.fraction;
                    // Multiplying by 0x10001 repeats the ratio's 16 bits in the low half: 0x9876
                    // becomes 0x98769876, a step with low bits.
                    const uint32_t stepfrac = step.fraction & 0xFF ? step.ratio * 0x10001u : step.ratio << 16;
                    plain(count, base.data(), want.data(), &i1, &f1, int32_t(step.ratio >> 16), stepfrac);
                    SNDUNIT_linear(count, base.data(), got.data(), &i2, &f2, int32_t(step.ratio >> 16), stepfrac);
                    EXPECT_EQ(i1, i2);
                    EXPECT_EQ(f1, f2);
                    for (int32_t k = 0; k < count; ++k) {
                        if (!(std::isnan(want[k]) && std::isnan(got[k]))) {
                            // Comparing bytes tells -0 from 0, which == would not; NaNs are exempt
                            // since their bits may differ.
                            ASSERT_EQ(std::memcmp(&want[k], &got[k], sizeof(float)), 0)
                                << want[k] << " " << got[k] << " at " << k << ", ratio " << step.ratio
                                << ", start " << start;
                        }
                    }
                }
            }
    }
}

using SndVoiceRate = SndTest;

TEST_F(SndVoiceRate, MakesTheResamplerOnceAndClamps) {
    SNDMIX_VOICE voice{};
    SNDMIX_state = SNDMIX_STATE{};
    SNDMIX_state.voices = &voice;
    SNDMIX_state.voicecount = 1;
    SNDMIX_state.quality = 50;
    EXPECT_EQ(SNDMIX_voicerate(0, 0x80000), 0);
    ASSERT_NE(voice.resampler, nullptr);
    SNDUNIT* unit = voice.resampler;
    EXPECT_EQ(unit->key, 160);
    EXPECT_EQ(voice.head, unit);
    auto* rs = reinterpret_cast<SNDUNIT_RESAMPLE*>(unit);
    EXPECT_EQ(rs->ratio, 0x40000u);
    EXPECT_EQ(rs->kernel, SNDUNIT_cubic);
    EXPECT_EQ(SNDMIX_voicerate(0, 0x8000), 0);
    EXPECT_EQ(voice.resampler, unit);
    EXPECT_EQ(rs->ratio, 0x8000u);
    // voice lives on the stack, so the global state must drop its pointer before the function
    // returns.
    SNDMIX_state = SNDMIX_STATE{};
}

}  // namespace sndresample_test
