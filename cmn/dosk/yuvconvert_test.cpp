#include "cmn/dosk/yuvconvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace yuvconvert_test {

using DOSK::YUV_convert;

// A picture of one colour, width x height, and an aligned destination.
struct Picture {
    std::vector<uint8_t> y, u, v;
    alignas(16) uint8_t out[4096];
    Picture(int w, int h, uint8_t yy, uint8_t uu, uint8_t vv)
        : y(size_t(w * h), yy), u(size_t(w * h / 4 + 1), uu), v(size_t(w * h / 4 + 1), vv) {
        std::memset(out, 0xAB, sizeof out);
    }
    uint16_t At16(int offset) const {
        uint16_t w;
        std::memcpy(&w, out + offset, 2);
        return w;
    }
};

TEST(YuvConvert, WhiteAndBlackInEveryFormat) {
    struct Case {
        uint8_t y;
        int mode;
        uint32_t want;  // the first pixel
    };
    const Case cases[] = {
        {235, 1, 0xFFFFFFFF}, {16, 1, 0xFF000000}, {235, 2, 0xFFFF}, {16, 2, 0x8000},
        {235, 3, 0xFFFF},     {16, 3, 0x0000},     {235, 0, 0x80EB80EB},
    };
    for (const Case& c : cases) {
        Picture p(4, 2, c.y, 128, 128);
        ASSERT_EQ(YUV_convert(p.y.data(), p.u.data(), p.v.data(), 4, 4, 2, p.out, 16, c.mode), 0);
        uint32_t got = 0;
        std::memcpy(&got, p.out, c.mode == 1 || c.mode == 0 ? 4 : 2);
        EXPECT_EQ(got, c.want) << "y " << int(c.y) << " mode " << c.mode;
    }
}

// The 16-bit formats exchange two lanes of every table entry; blue still gets U's term.
TEST(YuvConvert, BlueKeepsItsTermAfterTheLaneSwitch) {
    Picture p(2, 1, 128, 255, 128);
    ASSERT_EQ(YUV_convert(p.y.data(), p.u.data(), p.v.data(), 2, 2, 1, p.out, 8, 2), 0);
    EXPECT_EQ(DOSK::YUV_laneorder(), 1);
    const uint16_t w = p.At16(0);
    EXPECT_EQ(w & 0x1F, 0x1F);          // blue saturated
    EXPECT_EQ((w >> 10) & 0x1F, 16);    // red: 1.164 * 112 = 130, + 4 dither, >> 3
    ASSERT_EQ(YUV_convert(p.y.data(), p.u.data(), p.v.data(), 2, 2, 1, p.out, 8, 1), 0);
    EXPECT_EQ(DOSK::YUV_laneorder(), 0);
    EXPECT_EQ(p.out[0], 255);
    EXPECT_EQ(p.out[2], 130);
}

TEST(YuvConvert, RefusalsAndAlignment) {
    Picture p(6, 2, 235, 128, 128);
    const uint8_t* y = p.y.data();
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out, 16, 8), 1);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 5, 6, 2, p.out, 16, 2), 2);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out, 18, 2), 3);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out, 20, 1), 3);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out + 1, 16, 2), 4);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out + 2, 16, 1), 4);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 2048, 1025, 1, p.out, 16, 6), 5);
    EXPECT_EQ(p.out[0], 0xAB);  // nothing written by a refusal
    // A destination 2 mod 4 leaves the row's first pixel and converts 5 pixels rounded down to 4.
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 6, 2, p.out + 2, 16, 2), 0);
    for (int row = 0; row < 2; ++row) {
        const int base = row * 16 + 2;
        EXPECT_EQ(p.At16(base), 0xABAB);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.At16(base + 2 * i), 0xFFFF) << row << " " << i;
        EXPECT_EQ(p.At16(base + 10), 0xABAB);
    }
    // Width below 2 converts nothing.
    std::memset(p.out, 0xAB, 64);
    EXPECT_EQ(YUV_convert(y, p.u.data(), p.v.data(), 6, 1, 2, p.out, 16, 2), 0);
    EXPECT_EQ(p.out[0], 0xAB);
}

// Doubled output: modes 4 and 5 double the width, 6 and 7 both sizes with averaged in-betweens.
TEST(YuvConvert, DoublingModes) {
    Picture p(2, 2, 16, 128, 128);
    p.y[1] = p.y[3] = 235;  // black then white on both rows
    ASSERT_EQ(YUV_convert(p.y.data(), p.u.data(), p.v.data(), 2, 2, 2, p.out, 8, 4), 0);
    EXPECT_EQ(p.At16(0), 0x8000);
    EXPECT_EQ(p.At16(2), 0x8000);
    EXPECT_EQ(p.At16(4), 0xFFFF);
    EXPECT_EQ(p.At16(6), 0xFFFF);
    EXPECT_EQ(p.At16(8), 0x8000);  // the next row
    ASSERT_EQ(YUV_convert(p.y.data(), p.u.data(), p.v.data(), 2, 2, 2, p.out, 8, 6), 0);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(p.At16(row * 8), 0x8000) << row;
        // Half way: 127, plus the dither of the pair's second pixel (0 on even rows, 6 on odd).
        EXPECT_EQ((p.At16(row * 8 + 2) >> 10) & 0x1F, row & 1 ? 16 : 15) << row;
        EXPECT_EQ(p.At16(row * 8 + 4), 0xFFFF) << row;
    }
}

}  // namespace yuvconvert_test
