/*
 * Checks the mailbox's sizes, its refusal when full, the placing of address blocks, the wiping of
 * data and the hand-over between two threads. The expected figures follow from the 28-byte header,
 * the 258-byte address block and the rounding up to 4, so a change to one of these moves them.
 */
#include "cmn/comm/mailbox.h"

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "cmn/comm/commtestkit.h"

namespace mailbox_test {

using commtest::CommTest;
using TARNCOMM::MAILBOX;
using TARNCOMM::MAILBOX_MESSAGE;

TEST_F(CommTest, MailboxCapacityHasAFloor) {
    MAILBOX small(100);
    EXPECT_EQ(small.GetCapacity(), 1310u);
    // The header is paid out of the free space, so without an address a message can carry at most
    // 1310 - 28 = 1282 bytes here.
    EXPECT_EQ(small.GetFree(), 1310u);
}

TEST_F(CommTest, MailboxSpaceComesBackOnlyWhenEmpty) {
    MAILBOX box(20480);
    std::vector<uint8_t> message(2000, 7);
    for (int i = 0; i < 10; ++i) {
        MAILBOX_MESSAGE* m = box.Put(uint32_t(i + 1), message.data(), 2000, nullptr, 0);
        ASSERT_NE(m, nullptr) << i;
        EXPECT_EQ(m->m_recordSize, 2028u);
    }
    // Ten records take 20280 of the 20480 bytes, and the 200 left cannot hold another 2028.
    EXPECT_EQ(box.Put(11, message.data(), 2000, nullptr, 0), nullptr);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_MAILBOX_FULL);
    // Nine removals give nothing back, because the tenth record still fixes the write position at
    // 20280.
    for (int i = 0; i < 9; ++i) box.RemoveFirst();
    EXPECT_EQ(box.Put(11, message.data(), 2000, nullptr, 0), nullptr);
    box.RemoveFirst();
    EXPECT_EQ(box.GetCount(), 0u);
    EXPECT_NE(box.Put(11, message.data(), 2000, nullptr, 0), nullptr);
}

TEST_F(CommTest, MailboxAddressBlocks) {
    MAILBOX box(1310);
    uint8_t five[5] = {1, 2, 3, 4, 5};
    MAILBOX_MESSAGE* m = box.Put(1, five, 5, "10.0.0.1", 9000);
    ASSERT_NE(m, nullptr);
    // Header and data end at 33, so the address block starts at 36, which is 8 behind the data's
    // start. The 2 taken off are the port in front of the host text. 36 + 258 = 294 is rounded up
    // to 296.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m->GetHost()) - 2 - m->GetData(), 8);
    EXPECT_EQ(m->m_recordSize, 296u);
    EXPECT_STREQ(m->GetHost(), "10.0.0.1");
    EXPECT_EQ(m->GetPort(), 9000);
    box.RemoveFirst();

    std::vector<uint8_t> k(1024, 3);
    m = box.Put(2, k.data(), 1024, "h", 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_recordSize, 1312u);
    // 1024 + 28 + 258 is exactly the capacity of 1310, but the rounded record ends at 1312, so
    // GetFree has to answer 0 instead of wrapping below zero.
    EXPECT_EQ(box.GetFree(), 0u);
    EXPECT_EQ(box.Put(3, five, 1, nullptr, 0), nullptr);

    MAILBOX plain(0);
    m = plain.Put(4, five, 5, nullptr, 0);
    EXPECT_EQ(m->GetHost(), nullptr);
    EXPECT_EQ(m->GetPort(), 0);
    // a host text of 256 characters still ends inside the block
    std::string longHost(256, 'h');
    m = plain.Put(5, five, 5, longHost.c_str(), 1);
    EXPECT_EQ(std::strlen(m->GetHost()), 255u);
}

TEST_F(CommTest, RemovingZeroesTheDataAndClearingAnEmptyBoxTouchesNothing) {
    MAILBOX box(0);
    uint8_t data[4] = {9, 9, 9, 9};
    MAILBOX_MESSAGE* m = box.Put(1, data, 4, nullptr, 0);
    uint8_t* stored = m->GetData();
    box.RemoveFirst();
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[3], 0);
    EXPECT_EQ(m->m_recordSize, 32u);  // the header stays until the box is cleared

    box.Clear();
    EXPECT_EQ(m->m_recordSize, 32u);  // nothing was there to clear
    box.Put(2, data, 4, nullptr, 0);
    box.Clear();
    EXPECT_EQ(m->m_recordSize, 0u);
    EXPECT_EQ(box.GetFirst(), nullptr);
}

// One thread puts while another takes: every message arrives once, whole and in order.
TEST_F(CommTest, MailboxStressOnePutterOneTaker) {
    MAILBOX box(4096);
    const uint32_t kMessages = 3000;
    std::atomic<bool> done{false};
    std::thread putter([&] {
        for (uint32_t id = 1; id <= kMessages;) {
            uint8_t data[64];
            uint32_t size = 1 + id % 60;
            std::memset(data, int(id & 0xFF), size);
            // A full box is expected here: id stays as it is and the same message is tried again
            // until the taker has emptied the box.
            if (box.Put(id, data, size, nullptr, 0))
                ++id;
            else
                std::this_thread::yield();
        }
        done = true;
    });
    uint32_t expected = 1;
    while (expected <= kMessages) {
        MAILBOX_MESSAGE* m = box.GetFirst();
        if (!m) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(m->GetId(), expected);
        ASSERT_EQ(m->GetDataSize(), 1 + expected % 60);
        // The record is read without the lock. It stays in place because Put writes only behind
        // the last record and RemoveFirst comes after the reading.
        for (uint32_t i = 0; i < m->GetDataSize(); ++i) ASSERT_EQ(m->GetData()[i], uint8_t(expected & 0xFF));
        box.RemoveFirst();
        ++expected;
    }
    putter.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(box.GetCount(), 0u);
}

}  // namespace mailbox_test
