/*
 * Exercises the ring with windows of 2 to 32 slots and short texts, so that slots and wraparound
 * can be worked out by hand. The sending side is tested through Add and Acknowledge, the receiving
 * side through Store and ClearEntry, and Dump by comparing its printed text.
 */
#include "cmn/comm/llpacket_queue.h"

#include <cstring>

#include "cmn/comm/commtestkit.h"

namespace llpacket_queue_test {

using namespace TARNCOMM;
using namespace commtest;

class LLPacketQueueTest : public CommTest {
protected:
    static PACKET* Packet(const char* text) {
        auto* p = new PACKET(nullptr, 0, int32_t(std::strlen(text)));
        p->Write(text, int32_t(std::strlen(text)));
        return p;
    }
    // The packet can be deleted at once because Add copies its bytes into the queue's own table.
    static bool Add(LLPACKET_QUEUE& q, const char* text) {
        PACKET* p = Packet(text);
        bool added = q.Add(p) != nullptr;
        delete p;
        return added;
    }
};

// The table takes 32 * 1024 = 32768 bytes. Number 33 falls in slot 33 % 32 = 1, and slot 31 links
// back to slot 0.
TEST_F(LLPacketQueueTest, SizesAreRaisedToWholeWords) {
    LLPACKET_QUEUE q(32, 1022);
    EXPECT_EQ(q.GetEntryDataSize(), 1024u);
    EXPECT_EQ(q.GetTableSize(), 32768u);
    EXPECT_EQ(q.GetEntry(33)->m_slotID, 1u);
    EXPECT_EQ(q.GetEntry(31)->m_pNext, q.GetEntry(0));
    EXPECT_TRUE(q.IsEmpty());
}

TEST_F(LLPacketQueueTest, FullWindowRefusesUntilAcknowledged) {
    LLPACKET_QUEUE q(4, 8);
    for (const char* t : {"a", "b", "c", "d"}) EXPECT_TRUE(Add(q, t));
    EXPECT_TRUE(q.IsFull());
    // The refused packet uses no number, so once slot 0 is free it goes in as number 4, in slot 4
    // % 4 = 0.
    EXPECT_FALSE(Add(q, "e"));
    EXPECT_TRUE(q.Acknowledge(0));
    EXPECT_EQ(q.GetBase(), 1u);
    EXPECT_TRUE(Add(q, "e"));
    LLPACKET_QUEUE_ENTRY* e = q.GetEntry(4);
    EXPECT_EQ(e->m_sequence, 4u);
    ASSERT_EQ(e->m_packet.GetLength(), 1);
    EXPECT_EQ(e->m_packet.GetData()[0], 'e');
}

TEST_F(LLPacketQueueTest, AcknowledgeFreesEverythingUpToTheNumber) {
    LLPACKET_QUEUE q(8, 8);
    q.Reset(0, 3);
    for (const char* t : {"3", "4", "5", "6"}) ASSERT_TRUE(Add(q, t));
    EXPECT_TRUE(q.Acknowledge(5));
    EXPECT_EQ(q.GetBase(), 6u);
    for (uint32_t s : {3u, 4u, 5u}) EXPECT_TRUE(q.GetEntry(s)->m_free) << s;
    EXPECT_FALSE(q.GetEntry(6)->m_free);
    // 4 lies below the new base of 6, so a late or repeated acknowledgement changes nothing.
    EXPECT_FALSE(q.Acknowledge(4));
    EXPECT_FALSE(q.Acknowledge(7));  // never added
    // a number whose slot holds another sub-packet frees nothing
    EXPECT_FALSE(q.Acknowledge(14));
    EXPECT_FALSE(q.GetEntry(6)->m_free);
}

// Numbers 9 and 13 both map to slot 1 of 4, so 13 has to wait until 9 is cleared. Slot 2 is free,
// so the refusal there comes from nine bytes against an entry size of 8.
TEST_F(LLPacketQueueTest, StoreLandsInItsSlotOnce) {
    LLPACKET_QUEUE q(4, 8);
    LLPACKET_QUEUE_ENTRY* e = q.Store(9, "nine", 4);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_slotID, 1u);
    EXPECT_EQ(e->m_sequence, 9u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(e->m_packet.GetData()), 4), "nine");
    EXPECT_EQ(q.Store(9, "again", 5), nullptr);
    EXPECT_EQ(q.Store(13, "x", 1), nullptr);
    EXPECT_EQ(q.Store(2, "too long!", 9), nullptr);  // more than an entry holds
    q.ClearEntry(e);
    EXPECT_NE(q.Store(13, "x", 1), nullptr);
}

// The star marks the slot of the base, which is 0 here.
TEST_F(LLPacketQueueTest, DumpListsEverySlot) {
    LLPACKET_QUEUE q(2, 8);
    testing::internal::CaptureStderr();
    q.Dump("fresh");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "LLPACKET QUEUE: fresh\n"
                         "   * [ 0]: _empty_      pID=0\n"
                         "     [ 1]: _empty_      pID=0\n");
    // Eight of the ten letters are stored, which fills the dump's text exactly. The null name then
    // prints as one space.
    q.Store(1, "abcdefghij", 8);
    testing::internal::CaptureStderr();
    q.Dump(nullptr);
    std::string dump = testing::internal::GetCapturedStderr();
    EXPECT_NE(dump.find("LLPACKET QUEUE:  \n"), std::string::npos);
    EXPECT_NE(dump.find("     [ 1]: abcdefgh  pID=1\n"), std::string::npos);
}

}  // namespace llpacket_queue_test
