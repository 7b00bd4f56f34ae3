/*
 * Exercises the quantiser's packing, clamping, choice of bit count, round-trip error and
 * assertions. Assertions are observed through the global gAssertExpression, which holds the text
 * of a failed expression, so tests clear it just before the call they are interested in. Expected
 * numbers follow from 2^bits - 1 steps across the range.
 */
#include "source/sim/network/quantizedfloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "source/utilities/debug/ssassert.h"

namespace quantizedfloat_test {

// A null pointer means nothing was recorded; it becomes an empty string because std::string cannot
// be built from null.
std::string LastAssert() { return gAssertExpression ? gAssertExpression : ""; }

TEST(QuantizedFloat, PacksByBitsRoundingHalfUp) {
    QuantizedFloat q;
    q.InitBits("m_orientQuatX", -1.0f, 1.0f, 20);
    EXPECT_EQ(q.GetIncrement(), float(2.0 / 1048575.0));
    EXPECT_EQ(q.Pack(1.0f), 1048575u);
    EXPECT_EQ(q.Pack(-1.0f), 0u);
    // Zero lies 524287.5 steps above -1, exactly between two codes, and the added half carries it
    // to the upper one.
    EXPECT_EQ(q.Pack(0.0f), 524288u);
    EXPECT_EQ(q.GetNumBits(), 20u);
    EXPECT_EQ(q.GetObservedMin(), -1.0f);
    EXPECT_EQ(q.GetObservedMax(), 1.0f);
}

TEST(QuantizedFloat, ReportsAndClampsValuesOutOfRange) {
    QuantizedFloat q;
    q.InitBits("m_angularVelY", -1.0f, 1.0f, 20);
    const struct {
        float value;
        uint32_t packed;
        const char* line;
    } cases[] = {
        {2.0f, 1048575u, "RANGE ERROR for quantizer m_angularVelY: value  2.00\n"},
        {-7.5f, 0u, "RANGE ERROR for quantizer m_angularVelY: value -7.50\n"},
        // Not a number counts as below the range.
        {std::numeric_limits<float>::quiet_NaN(), 0u, "RANGE ERROR for quantizer m_angularVelY: value   nan\n"},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, or the assertion of the previous case would satisfy the check
        // below.
        gAssertExpression = nullptr;
        testing::internal::CaptureStdout();
        const uint32_t packed = q.Pack(c.value);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(packed, c.packed) << c.value;
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_EQ(LastAssert(), "0");
    }
    // The extremes keep the raw 2.0 and -7.5 rather than the clamped ends, and the NaN case has
    // not disturbed them.
    EXPECT_EQ(q.GetObservedMax(), 2.0f);
    EXPECT_EQ(q.GetObservedMin(), -7.5f);
}

// The third case needs 16384 / 0.001 + 1 = 16384001 codes; 2^23 is too few and 2^24 = 16777216 is
// enough, hence 24 bits.
TEST(QuantizedFloat, ChoosesBitsFromTheAcceptableError) {
    const struct {
        float min, max, error;
        uint32_t bits;
        float increment;
    } cases[] = {
        {0.0f, 10.0f, 0.5f, 4, 10.0f / 15.0f},
        {0.0f, 10.0f, 6.0f, 1, 10.0f},  // above half the range
        {-8192.0f, 8192.0f, 0.0005f, 24, float(16384.0 / 16777215.0)},
    };
    for (const auto& c : cases) {
        QuantizedFloat q;
        q.Init("q", c.min, c.max, c.error);
        EXPECT_EQ(q.GetNumBits(), c.bits) << c.error;
        EXPECT_FLOAT_EQ(q.GetIncrement(), c.increment) << c.error;
        EXPECT_FLOAT_EQ(q.GetMaxError(), c.increment / 2.0f) << c.error;
    }
    QuantizedFloat one;
    one.Init("one", 0.0f, 10.0f, 6.0f);
    // With one bit there is a single step as wide as the range, so the two codes are its two ends.
    EXPECT_EQ(one.Unpack(0), 0.0f);
    EXPECT_EQ(one.Unpack(1), 10.0f);
}

TEST(QuantizedFloat, ThirtyTwoBitsAcceptEveryPackedValue) {
    QuantizedFloat q;
    q.InitBits("wide", 0.0f, 1.0f, 32);
    EXPECT_EQ(q.GetIncrement(), float(1.0 / 4294967295.0));
    EXPECT_EQ(q.Pack(1.0f), 0xFFFFFFFFu);
    // Cleared after packing, so that only the assertions of the unpacking calls count. The largest
    // 32-bit value must still pass the limit check, which works because the limit, 2^32, is held
    // in 64 bits.
    gAssertExpression = nullptr;
    EXPECT_NEAR(q.Unpack(0xFFFFFFFFu), 1.0f, 1e-6f);
    EXPECT_EQ(q.Unpack(0), 0.0f);
    EXPECT_NE(LastAssert(), "packed_value < (DWORD) (1 << m_numBits)");
}

TEST(QuantizedFloat, RoundTripsWithinItsError) {
    const struct {
        float min, max;
        int bits;
    } cases[] = {{-8192, 8192, 24}, {-1, 1, 12}, {-256, 256, 16}, {0, 10, 4}};
    // A fixed seed makes each run test the same values. It carries on from case to case, so the
    // ranges do not all see the same fractions.
    uint32_t seed = 7;
    for (const auto& c : cases) {
        QuantizedFloat q;
        q.InitBits("q", c.min, c.max, c.bits);
        for (int i = 0; i < 500; ++i) {
            // The generator relies on unsigned wrap-around. The shift binds tighter than the mask,
            // leaving 15 bits (0..32767), and dividing by 32767 lets v reach both ends of the
            // range.
            const float v = c.min + (c.max - c.min) * float((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF) / 32767.0f;
            // The factor leaves a little room for float rounding on top of the half step.
            EXPECT_LE(std::fabs(q.CheckRoundTrip(v) - v), q.GetMaxError() * 1.0001f) << v;
        }
    }
}

TEST(QuantizedFloat, GettersTruncateTowardZero) {
    QuantizedFloat q;
    q.InitBits("q", -100.5f, 99.9f, 8);
    EXPECT_EQ(q.GetMinValue(), -100);
    EXPECT_EQ(q.GetMaxValue(), 99);
}

TEST(QuantizedFloat, UnsetQuantizerAsserts) {
    QuantizedFloat q;
    gAssertExpression = nullptr;
    q.GetNumBits();
    EXPECT_EQ(LastAssert(), "m_isInitialized");
    gAssertExpression = nullptr;
    // The 300 characters would need 301 bytes with the terminator, so the name is cut to 299. The
    // range and bit count are valid, so the name's assertion stays the last one recorded.
    q.InitBits(std::string(300, 'n').c_str(), 0.0f, 1.0f, 8);
    EXPECT_EQ(LastAssert(), "::strlen(name) < sizeof(m_name)");
    EXPECT_EQ(std::string(q.GetName()).size(), 299u);
}

}  // namespace quantizedfloat_test
