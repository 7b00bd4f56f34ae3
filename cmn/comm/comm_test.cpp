/*
 * Checks the common services of the comm layer on the CommTest fixture, which starts the layer
 * with a little-endian wire order. The cases cover header conversion and big-endian reads, the
 * tick and millisecond arithmetic, the last error, and the assertion that a reference count makes
 * when it is destroyed.
 */
#include "cmn/comm/comm.h"

#include <cstring>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/refcount.h"
#include "pc/tarn/timer.h"

namespace comm_test {

using commtest::CommTest;

TEST_F(CommTest, HeaderFormatsConvertOnlyBetweenDifferentOrders) {
    uint8_t header[20];
    for (int i = 0; i < 20; ++i) header[i] = uint8_t(i);
    uint8_t same[20];
    std::memcpy(same, header, 20);
    // Wire and host order are both 0 here, so the header must come back untouched.
    COMM_tonet(header, "I3S2C4");
    EXPECT_EQ(0, std::memcmp(header, same, 20));

    COMM_getsettings()->m_wireOrder = 1;
    COMM_tonet(header, "I3S2C4");
    // I3 reverses bytes 0 to 11 in fours, S2 reverses 12 to 15 in pairs, and C4 skips 16 to 19.
    const uint8_t expected[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 13, 12, 15, 14, 16, 17, 18, 19};
    EXPECT_EQ(0, std::memcmp(header, expected, 20));
    COMM_fromnet(header, "I3S2C4");
    EXPECT_EQ(0, std::memcmp(header, same, 20));

    // nothing happens for null data or format, zero counts or equal flags
    COMM_convert(0, 1, nullptr, "I3");
    COMM_convert(0, 1, header, nullptr);
    COMM_convert(1, 1, header, "I3");
    COMM_swap32s(0, 1, header, 0);
    COMM_swap16s(0, 0, header, 4);
    COMM_swapmixed(0, 1, header, 0, 0);
    EXPECT_EQ(0, std::memcmp(header, same, 20));
    COMM_swapmixed(0, 1, header, 1, 1);
    const uint8_t mixed[6] = {3, 2, 1, 0, 5, 4};
    EXPECT_EQ(0, std::memcmp(header, mixed, 6));
}

TEST_F(CommTest, ReadBigTakesOneToFourBytes) {
    const uint8_t b[5] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    const struct {
        int32_t size;
        uint32_t value;
    } cases[] = {{1, 0x12}, {2, 0x1234}, {3, 0x123456}, {4, 0x12345678}, {0, 0}, {5, 0}, {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(COMM_readbig(b, c.size), c.value) << c.size;
}

TEST_F(CommTest, MillisecondsComeFromTicksInSixtyFourBits) {
    EXPECT_EQ(COMM_tickstomsec(120, 120), 1000u);
    uint32_t previous = COMM_tickstomsec(0, 120);
    for (uint32_t t = 1; t < 240; ++t) {
        uint32_t now = COMM_tickstomsec(t, 120);
        // A tick is 8.33 ms and the result is truncated: 8, 16, 25, so the steps are 8 or 9.
        EXPECT_TRUE(now - previous == 8 || now - previous == 9) << t;
        previous = now;
    }
    // past 9.9 hours at 120 Hz the value keeps rising instead of falling back
    uint32_t late = 0x7FFFFFF0u / 1000u * 2;
    // late is 4294966. Times 1000 that is 4294966000, just under 2^32, and 120 ticks later
    // 4295086000, just over it, so a product held in 32 bits would wrap between these two calls.
    EXPECT_GT(COMM_tickstomsec(late + 120, 120), COMM_tickstomsec(late, 120));
    EXPECT_EQ(COMM_tickstomsec(late + 120, 120) - COMM_tickstomsec(late, 120), 1000u);
    // the millisecond clock, truncated to 32 bits, wraps like the clock itself
    EXPECT_EQ(COMM_tickstomsec(0xFFFFFFFFu, 1000), 0xFFFFFFFFu);
}

TEST_F(CommTest, MillisecondsFollowTheClockWhileTheTimerIsStopped) {
    ASSERT_EQ(TIMERhz, 0);
    uint32_t before = COMM_msec();
    THREAD_sleep(250);
    // Exact equality is possible because the tests sleep in virtual time.
    EXPECT_EQ(COMM_msec() - before, 250u);
}

TEST_F(CommTest, LastErrorIsKeptUntilOverwritten) {
    COMM_setlasterror(COMM_ERROR_MAILBOX_FULL);
    EXPECT_EQ(COMM_lasterror(), 22);
    // Not one of the COMM_ERROR values: the store takes any code.
    COMM_setlasterror(10054);
    EXPECT_EQ(COMM_lasterror(), 10054);
}

TEST_F(CommTest, AnUnmatchedAddRefIsReportedOnDestruction) {
    {
        TARNCOMM::REFCOUNT count;
        EXPECT_EQ(count.AddRef(), 2);
    }
    EXPECT_EQ(commtest::Count(commtest::Printed(), "Assertion Failed: m_refcount == 1"), 1);
    {
        TARNCOMM::REFCOUNT count;
        count.AddRef();
        EXPECT_EQ(count.Release(), 1);
    }
    // The captured text is never cleared within a test, so still 1 means the balanced count added
    // no report.
    EXPECT_EQ(commtest::Count(commtest::Printed(), "m_refcount == 1"), 1);
}

}  // namespace comm_test
