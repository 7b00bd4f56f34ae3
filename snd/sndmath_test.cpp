/*
 * Checks the math functions against worked values, including places where the truncated series
 * leave the true curve.
 */
#include "snd/sndmath.h"

#include <gtest/gtest.h>

namespace sndmath_test {

TEST(SndMath, SeriesSineAndRoot) {
    EXPECT_NEAR(SNDI_sin(0.5f), 0.479426f, 1e-6f);
    // Exact equality holds because the function takes off one turn with the same float
    // subtraction.
    EXPECT_EQ(SNDI_sin(7.0f), SNDI_sin(7.0f - 6.2831855f));
    EXPECT_NEAR(SNDI_sin(7.0f), SNDI_sin(0.7168145f), 1e-6f);
    EXPECT_NEAR(SNDI_sin(6.0f), 0.0371f, 1e-4f);  // the series, not the true -0.279
    EXPECT_EQ(SNDI_sqrt1p(0.0f), 1.0f);
    // The true root is 0.70711; stopping at the seventh power of x gives 0.70720.
    EXPECT_NEAR(SNDI_sqrt1p(-0.5f), 0.70720f, 1e-5f);
    EXPECT_EQ(SNDI_cos(0.0f), 1.0f);
    EXPECT_NEAR(SNDI_cos(3.14159265f / 3.0f), 0.5f, 1e-6f);
}

TEST(SndMath, IntegerSineAndDirection) {
    const int32_t angles[] = {0, 256, 512, 768, 1024, 128};
    // 65536 * sin(45 degrees) is 46340.95, and the table keeps the floor.
    const int32_t sines[] = {0, 65535, 0, -65535, 0, 46340};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(SNDI_isin(angles[i]), sines[i]) << angles[i];
    float v[3];
    SNDI_direction(0, 0, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_EQ(v[2], 65535.0f * 65535.0f * (1.0f / 65536.0f));
    SNDI_direction(16384, 0, v);  // to the right
    EXPECT_EQ(v[0], 65535.0f * 65535.0f * (1.0f / 65536.0f));
    EXPECT_EQ(v[2], 0.0f);
    SNDI_direction(0, 16384, v);  // a quarter turn of elevation
    EXPECT_EQ(v[1], 65535.0f);
}

TEST(SndMath, BigEndian) {
    const uint8_t ff[] = {0xFF, 0xFE};
    const uint8_t v256[] = {0x00, 0x00, 0x01, 0x00};
    // These bytes form 0x800001 with the sign in bit 23: 8388609 - 16777216 = -8388607.
    const uint8_t three[] = {0x80, 0x00, 0x01};
    EXPECT_EQ(SNDI_getbe(ff, 2), -2);
    EXPECT_EQ(SNDI_getbe(ff, 1), -1);
    EXPECT_EQ(SNDI_getbe(v256, 4), 256);
    EXPECT_EQ(SNDI_getbe(three, 3), -8388607);
}

}  // namespace sndmath_test
