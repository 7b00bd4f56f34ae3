/*
 * Exercises a packet's buffer, cursor and sharer count directly, with no connection around it.
 * Some tests take a small buffer, such as 18 bytes of header room plus 10 of data, and follow the
 * cursor through writes, reads and seeks. The others cover a packet without a buffer, one the heap
 * refuses, and buffers shared or lent.
 */
#include "cmn/comm/packet.h"

#include <cstring>

#include "cmn/comm/commtestkit.h"

namespace packet_test {

using commtest::CommTest;
using TARNCOMM::PACKET;
using TARNCOMM::PACKET_MODE_ASSEMBLE;

TEST_F(CommTest, StackModeWritesEachHeaderInFrontOfTheLast) {
    PACKET p(nullptr, 18, 10);
    EXPECT_EQ(p.GetTotal(), 28);
    // In stack mode GetData points at the cursor, so taking the cursor off gives the start of the
    // block.
    EXPECT_EQ(MEM_size(p.GetData() - p.GetCursor()), 32u);
    EXPECT_EQ(p.GetCursor(), 28);
    EXPECT_EQ(p.GetLength(), 0);
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t header[12];
    std::memset(header, 0xAA, sizeof(header));
    EXPECT_EQ(p.Write(data, 10), 10);
    EXPECT_EQ(p.Write(header, 12), 12);
    // The cursor runs down from 28: to 18 after the data, to 6 after the header, leaving 28 - 6 =
    // 22 valid bytes.
    EXPECT_EQ(p.GetCursor(), 6);
    EXPECT_EQ(p.GetLength(), 22);
    EXPECT_EQ(p.GetData()[0], 0xAA);
    EXPECT_EQ(p.GetData()[12], 1);

    uint8_t out[100];
    EXPECT_EQ(p.Read(out, 100), 22);
    EXPECT_EQ(out[21], 10);
    EXPECT_EQ(p.GetLength(), 0);
}

TEST_F(CommTest, AnOverflowingWriteLeavesThePacketAlone) {
    PACKET p(nullptr, 18, 10);
    uint8_t big[29] = {};
    EXPECT_EQ(p.Write(big, 29), 0);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_PACKET_OVERFLOW);
    EXPECT_EQ(p.GetCursor(), 28);

    PACKET a(nullptr, 0, 8);
    a.SetMode(PACKET_MODE_ASSEMBLE);
    EXPECT_EQ(a.Write(big, 6), 6);
    EXPECT_EQ(a.Write(big, 3), 0);
    EXPECT_EQ(a.GetLength(), 6);
}

TEST_F(CommTest, AssembleModeAppendsAndReadsFromTheEnd) {
    PACKET p(nullptr, 0, 8);
    p.SetMode(PACKET_MODE_ASSEMBLE);
    EXPECT_EQ(p.GetCursor(), 0);
    const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
    p.Write(a, 3);
    p.Write(b, 3);
    EXPECT_EQ(p.GetLength(), 6);
    uint8_t out[2];
    // A read takes the last 2 bytes written, still in their written order: 5, then 6.
    EXPECT_EQ(p.Read(out, 2), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    // a null source or destination only moves the cursor
    EXPECT_EQ(p.Write(nullptr, 2), 2);
    EXPECT_EQ(p.Read(nullptr, 3), 3);
    EXPECT_EQ(p.GetLength(), 3);
}

TEST_F(CommTest, CopySeekAndLength) {
    PACKET p(nullptr, 18, 10);
    uint8_t data[10] = {9, 9, 9};
    p.Write(data, 10);
    p.GetInfo()->m_id = 77;
    PACKET copy(&p);
    // p has 10 valid bytes behind a cursor at 18, yet all 28 are valid in the copy, so the data
    // begins at index 18.
    EXPECT_EQ(copy.GetLength(), 28);
    EXPECT_EQ(copy.GetInfo()->m_id, 77u);
    EXPECT_EQ(copy.GetData()[18], 9);

    // Origin 0 counts from the start, 1 from the cursor and 2 back from the end (28 - 5 = 23);
    // results are held within 0 to 28.
    EXPECT_EQ(p.Seek(-5, 0), 0);
    EXPECT_EQ(p.Seek(5, 2), 23);
    EXPECT_EQ(p.Seek(100, 1), 28);
    EXPECT_TRUE(p.SetLength(4));
    EXPECT_EQ(p.GetCursor(), 24);
    // A refused length still moves the cursor: it ends at 0, with all 28 bytes valid.
    EXPECT_FALSE(p.SetLength(40));
    EXPECT_EQ(p.GetLength(), 28);
}

TEST_F(CommTest, APacketWithoutBufferRefusesWrites) {
    PACKET p(nullptr, 0, 0);
    EXPECT_EQ(p.GetData(), nullptr);
    uint8_t b[4] = {};
    EXPECT_EQ(p.Write(b, 4), 0);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NO_BUFFER);
    // Cleared so that the check below sees the error Read sets, not the one Write left.
    COMM_setlasterror(0);
    EXPECT_EQ(p.Read(b, 4), 0);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NO_BUFFER);
}

// What a peer sends sizes many of this layer's blocks: one the heap refuses is a line of the
// debug output, at most one a second, never the heap's out-of-memory alert.
TEST_F(CommTest, ABufferTheHeapRefusesIsALineNotAnAlert) {
    testing::internal::CaptureStderr();
    PACKET first(nullptr, 0, 0x7FFFFF00);
    PACKET second(nullptr, 0, 0x7FFFFF00);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first.GetData(), nullptr);
    EXPECT_EQ(second.GetData(), nullptr);
    EXPECT_EQ(commtest::Count(said, "COMM - no memory for 'PACKET::buffer'"), 1);
    EXPECT_EQ(commtest::Printed().find("OUT OF MEMORY"), std::string::npos);
}

TEST_F(CommTest, SharersAreCountedOnTheOwner) {
    PACKET owner(nullptr, 0, 16);
    {
        PACKET sharer(nullptr, 0, 0);
        sharer.Share(&owner);
        EXPECT_EQ(owner.GetSharers(), 1);
        EXPECT_EQ(sharer.GetData(), owner.GetData());
        sharer.FreeBuffer();
        EXPECT_EQ(owner.GetSharers(), 0);
    }
    // a lent buffer without owner is never freed
    uint8_t outside[8] = {};
    {
        PACKET lent(nullptr, 0, 0);
        lent.Attach(outside, 0, 8, nullptr);
        EXPECT_EQ(lent.GetData(), outside);
    }
    // The count is already 0, so one more drop takes it below zero and sets off the assertion
    // counted next.
    owner.RemoveSharer();
    EXPECT_EQ(commtest::Count(commtest::Printed(), "m_sharers >= 0"), 1);
}

}  // namespace packet_test
