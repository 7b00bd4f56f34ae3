/*
 * Checks CRCSystem against known results for 32-bit and 16-bit widths, reflected and unreflected.
 * The tests that compute a check make their own local CRCSystem and call SystemInit before feeding
 * it bytes. The last test watches assertions through a message box hook, so a failed check ends up
 * in a list of strings.
 */
#include "source/utilities/scripting/crc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/win/win.h"

namespace crc_test {

struct Config {
    const char* name;
    uint32_t width, poly, init, xorOut;
    bool reflect;
    uint32_t check;  // of "123456789"
};

// Published check values of well-known configurations.
const Config kConfigs[] = {
    {"crc32", 32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true, 0xCBF43926u},
    {"crc32 unreflected", 32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, false, 0xFC891918u},
    {"crc32 unreflected, no final xor", 32, 0x04C11DB7u, 0xFFFFFFFFu, 0, false, 0x0376E6E7u},
    {"crc16 reflected", 16, 0x8005u, 0, 0, true, 0xBB3Du},
    {"crc16 unreflected", 16, 0x1021u, 0xFFFFu, 0, false, 0x29B1u},
};

TEST(CRCSystemTest, KnownConfigurationsGiveTheirCheckValues) {
    for (const Config& c : kConfigs) {
        CRCSystem crc(c.width, c.poly, c.init, c.xorOut, c.reflect);
        crc.SystemInit();
        EXPECT_EQ(crc.StringCRC("123456789"), c.check) << c.name;
        // Two parts without a reset between them are one buffer.
        crc.Reset();
        // The count leaves out the literal's terminator, so the register sees the same nine bytes
        // as the one-call check.
        crc.AddBuffer("1234", 4);
        crc.AddString("56789");
        EXPECT_EQ(crc.GetValue(), c.check) << c.name;
        // GetValue leaves the register, so asking twice changes nothing.
        EXPECT_EQ(crc.GetValue(), c.check) << c.name;
    }
}

TEST(CRCSystemTest, GameConfigurationEdges) {
    CRCSystem crc(32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
    crc.SystemInit();
    // With no bytes the register stays at 0xFFFFFFFF, and the final xor with 0xFFFFFFFF gives 0.
    EXPECT_EQ(crc.StringCRC(""), 0u);
    crc.Reset();
    crc.AddBuffer(nullptr, 0);
    EXPECT_EQ(crc.GetValue(), 0u);
    // StringCRC resets by itself, whatever came before.
    crc.AddString("noise");
    EXPECT_EQ(crc.StringCRC("123456789"), 0xCBF43926u);
    const uint8_t zero = 0;
    crc.Reset();
    // A zero byte still counts, because the register starts nonzero: the result differs from the 0
    // of an empty buffer.
    crc.AddBuffer(&zero, 1);
    EXPECT_EQ(crc.GetValue(), 0xD202EF8Du);
}

TEST(CRCSystemTest, SixteenBitResultsStayInSixteenBits) {
    CRCSystem crc(16, 0x1021u, 0xFFFFu, 0, false);
    crc.SystemInit();
    std::string text;
    // The text grows by one letter a round, so lengths 1 to 300 are tried and a stray high bit
    // shows the round it appears in.
    for (int i = 0; i < 300; ++i) {
        text += char('a' + i % 26);
        ASSERT_EQ(crc.StringCRC(text.c_str()) & ~0xFFFFu, 0u) << i;
    }
}

TEST(CRCSystemTest, Reflect) {
    // For 0x1FE with n = 8, the low byte 0xFE mirrors to 0x7F and bit 8 stays, which gives 0x17F.
    struct Case {
        uint32_t value, n, expect;
    } cases[] = {
        {1, 8, 0x80},         {0x100, 8, 0x100},       {0x1FE, 8, 0x17F},
        {0x80, 8, 0x01},      {1, 32, 0x80000000u},    {0xF0000001u, 32, 0x8000000Fu},
        {0x12345601u, 8, 0x12345680u}, {0, 0, 0}, {0xABCD, 0, 0xABCD},
    };
    for (const Case& c : cases) EXPECT_EQ(CRCSystem::Reflect(c.value, c.n), c.expect) << c.value << " " << c.n;
}

TEST(CRCSystemTest, ParametersOutsideTheMaskAndNullStringsAssert) {
    std::vector<std::string> boxes;
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        boxes.push_back(box.text);
        // Answering "ignore" lets the code run on past the failed assertion, so the test can look
        // at the result.
        return IDIGNORE;
    });
    // The polynomial 0x18005 has bit 16 set, which lies outside the 16-bit mask 0xFFFF.
    CRCSystem crc(16, 0x18005u, 0, 0, true);
    crc.SystemInit();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("(m_u4Poly & m_u4Mask) == m_u4Poly"), std::string::npos);
    boxes.clear();
    CRCSystem good(32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
    good.SystemInit();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(good.StringCRC(nullptr), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("str"), std::string::npos);
    // The hook refers to the local list of boxes, so it must be gone before the test returns.
    Win_SetMessageBoxHook(nullptr);
}

}  // namespace crc_test
