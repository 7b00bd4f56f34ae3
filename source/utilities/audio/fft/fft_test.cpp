/*
 * Checks the transform against results that can be worked out by hand, then its error reports and
 * bit helpers. The numeric tests run the forward and inverse directions, with and without a second
 * input array. The error tests capture the standard error stream and compare whole messages, so a
 * change of wording in the transform code fails here.
 */
#include "source/utilities/audio/fft/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fft_test {

TEST(Fft, AnImpulseGivesAFlatSpectrumAndItsInverseOneOverN) {
    // The outputs start at 7 so that a bin the transform failed to write would show up.
    std::vector<float> re(512, 0.0f), im(512, 0.0f), outRe(512, 7.0f), outIm(512, 7.0f);
    re[0] = 1.0f;
    for (int inverse : {0, 1}) {
        ASSERT_EQ(fft(512, inverse, re.data(), im.data(), outRe.data(), outIm.data()), 0);
        // The lone 1 sits at index 0, where the twiddle is 1 for each bin, so the forward result
        // is 1 throughout; the inverse divides it by 512.
        const float expect = inverse ? 1.0f / 512.0f : 1.0f;
        for (int k = 0; k < 512; ++k) {
            EXPECT_FLOAT_EQ(outRe[k], expect) << inverse << " bin " << k;
            EXPECT_FLOAT_EQ(outIm[k], 0.0f) << inverse << " bin " << k;
        }
    }
}

TEST(Fft, AMissingSecondInputCountsAsZerosAndTheInverseUndoesTheForward) {
    std::vector<float> re(64), zero(64, 0.0f), a(64), b(64), c(64), d(64), e(64), f(64);
    // Five cycles of a cosine plus an alternating 0, 0.25. The alternating part lands in bins 0
    // and 32, so it leaves bin 5 alone.
    for (int i = 0; i < 64; ++i) re[i] = std::cos(2.0f * 3.14159265f * 5.0f * float(i) / 64.0f) + 0.25f * float(i % 2);
    ASSERT_EQ(fft(64, 0, re.data(), nullptr, a.data(), b.data()), 0);
    ASSERT_EQ(fft(64, 0, re.data(), zero.data(), c.data(), d.data()), 0);
    // Exact equality holds because a null second input is stored as 0.0f, after which both runs do
    // the same arithmetic.
    EXPECT_EQ(a, c);
    EXPECT_EQ(b, d);
    // A unit cosine splits evenly between bins 5 and 59, giving 64 / 2 = 32 in each.
    EXPECT_NEAR(a[5], 32.0f, 0.01f);  // the cosine's bin
    ASSERT_EQ(fft(64, 1, a.data(), b.data(), e.data(), f.data()), 0);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(e[i], re[i], 1e-4f) << i;
        EXPECT_NEAR(f[i], 0.0f, 1e-4f) << i;
    }
}

TEST(Fft, BadArgumentsAreReportedAndLeaveTheOutputAlone) {
    float in[8] = {1}, out[8] = {9, 9}, outIm[8] = {9, 9};
    struct {
        unsigned n;
        const float* in;
        float *re, *im;
        const char* message;
    } cases[] = {
        {12, in, out, outIm, "Error in fft():  NumSamples=12 is not power of two\n"},
        {1, in, out, outIm, "Error in fft():  NumSamples=1 is not power of two\n"},
        {0, in, out, outIm, "Error in fft():  NumSamples=0 is not power of two\n"},
        {8, nullptr, out, outIm, "Error in fft_double():  RealIn == NULL\n"},
        {8, in, nullptr, outIm, "Error in fft_double():  RealOut == NULL\n"},
        {8, in, out, nullptr, "Error in fft_double():  ImagOut == NULL\n"},
    };
    // The second input is null in each case, which is allowed, so the message must come from the
    // argument the row spoils.
    for (auto c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(fft(c.n, 0, c.in, nullptr, c.re, c.im), -1) << c.message;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(outIm[1], 9.0f);
}

TEST(Fft, SupportRoutines) {
    EXPECT_FALSE(AudioClc_IsPowerOfTwo(0));
    EXPECT_FALSE(AudioClc_IsPowerOfTwo(1));
    EXPECT_TRUE(AudioClc_IsPowerOfTwo(2));
    EXPECT_FALSE(AudioClc_IsPowerOfTwo(6));
    EXPECT_TRUE(AudioClc_IsPowerOfTwo(0x80000000u));
    EXPECT_EQ(NumberOfBitsNeeded(512), 9u);
    EXPECT_EQ(NumberOfBitsNeeded(2), 1u);
    EXPECT_EQ(AudioClc_ReverseBits(1, 9), 256u);
    EXPECT_EQ(AudioClc_ReverseBits(6, 3), 3u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(NumberOfBitsNeeded(1), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              ">>> Error in fftmisc: argument 1 to NumberOfBitsNeeded is too small.\n");
}

}  // namespace fft_test
