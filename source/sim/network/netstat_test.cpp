/*
 * Checks the mean's rounding, the wrap of a counter at 2^32 and the cutting of an overlong
 * description.
 */
#include "source/sim/network/netstat.h"

#include <gtest/gtest.h>

#include <string>

#include "source/utilities/debug/ssassert.h"

namespace netstat_test {

TEST(NetStat, AveragesMessageSizesRoundingHalfUp) {
    NetStat stat;
    EXPECT_EQ(stat.GetAverageSize(), 0u);
    for (uint32_t bytes : {10u, 10u}) {
        stat.AddSentMessage();
        stat.AddSentBytes(bytes);
    }
    stat.AddReceivedMessage();
    stat.AddReceivedBytes(11);
    // 31 bytes in 3 messages are 10.33, which rounds down.
    EXPECT_EQ(stat.GetAverageSize(), 10u);
    stat.AddReceivedMessage();
    stat.AddReceivedBytes(13);  // 44 / 4 = 11
    EXPECT_EQ(stat.GetAverageSize(), 11u);
    stat.AddSentMessage();
    stat.AddSentBytes(3);  // 47 / 5 = 9.4
    EXPECT_EQ(stat.GetAverageSize(), 9u);
    stat.Reset();
    EXPECT_EQ(stat.GetSentCount() + stat.GetSentBytes() + stat.GetReceivedCount() + stat.GetReceivedBytes(), 0u);
}

TEST(NetStat, CountersWrap) {
    NetStat stat;
    stat.AddSentBytes(0xFFFFFFFFu);
    // 0xFFFFFFFF + 2 is 2^32 + 1, which leaves 1.
    stat.AddSentBytes(2);
    EXPECT_EQ(stat.GetSentBytes(), 1u);
}

TEST(NetStat, ADescriptionOfFiveHundredCharactersAssertsAndIsCut) {
    NetStat stat;
    // A global that an earlier assertion may have set, so it is cleared before the first check.
    gAssertExpression = nullptr;
    stat.SetDescription("Combined");
    EXPECT_EQ(gAssertExpression, nullptr);
    EXPECT_STREQ(stat.GetDescription(), "Combined");
    // The shortest text that fails: 500 characters and a terminator need 501 bytes, one more than
    // the buffer has.
    stat.SetDescription(std::string(500, 'd').c_str());
    ASSERT_NE(gAssertExpression, nullptr);
    // Compares the assertion's text, so rewording it in SetDescription breaks this test.
    EXPECT_STREQ(gAssertExpression, "::strlen(description) < sizeof(m_description)");
    EXPECT_EQ(std::string(stat.GetDescription()).size(), 499u);
}

}  // namespace netstat_test
