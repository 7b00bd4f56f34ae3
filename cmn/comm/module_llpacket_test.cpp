/*
 * Drives the module through a real CONNECTION between a recording driver and a recording callback.
 * Tick and Send make it send, Feed plays the peer by handing raw datagrams to the connection, and
 * the tests then compare the recorded bytes and events. Most begin with LinkActive or LinkPassive,
 * which complete a handshake and clear the recorded datagrams, so later counts start at zero. The
 * flag bytes are written as plain numbers: 0x08 and 0x0C for handshake request and reply, 0x10 and
 * 0x14 for ping and its reply, and bit 2 with a count for acknowledgements.
 */
#include "cmn/comm/module_llpacket.h"

#include <cstring>
#include <string>

#include "cmn/comm/commtestkit.h"

namespace module_llpacket_test {

using namespace TARNCOMM;
using namespace commtest;

struct DATAGRAM {
    LLPACKET_HEADER header;
    std::vector<std::string> subPackets;
};

DATAGRAM Decode(const std::vector<uint8_t>& bytes) {
    DATAGRAM d{};
    EXPECT_GE(bytes.size(), 12u);
    // EXPECT_GE only records the failure and runs on, so a short datagram must be left here before
    // its header is read.
    if (bytes.size() < 12) return d;
    d.header = MODULE_LLPACKET::DecodeHeader(bytes.data());
    size_t at = 12;
    // An acknowledgement has count bits but no body, so its count is taken as 0.
    int count = d.header.m_flags & MODULE_LLPACKET::kFlagReply ? 0 : d.header.m_flags & 3;
    for (int i = 0; i < count && at + 2 <= bytes.size(); ++i) {
        // The length travels low byte first.
        size_t n = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        d.subPackets.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), n);
        at += n;
    }
    return d;
}

using commtest::Datagram;

class LLPacketModuleTest : public CommTest {
protected:
    RecordingCallback callback;
    RecordingDriver* driver = nullptr;
    CONNECTION* c = nullptr;
    MODULE_LLPACKET* module = nullptr;

    // connected decides the role: 1 makes the side that asks for a link, 0 the one that waits for
    // a request.
    void Make(int32_t connected, uint16_t slots = 32, uint16_t entrySize = 64) {
        driver = new RecordingDriver();
        CONNECTION_INFO info;
        info.m_usePacketizer = 0;
        info.m_useLLPacket = 1;
        info.m_llpacketSlots = slots;
        info.m_llpacketEntrySize = entrySize;
        info.m_queued = 0;
        c = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
        c->SetDriver(driver);
        c->SetConnected(connected);
        module = static_cast<MODULE_LLPACKET*>(c->FindModule(MODULE_TYPE_LLPACKET));
    }
    void TearDown() override {
        // The connection goes before the driver it was given. In a test that never called Make
        // both pointers are null and the deletes do nothing.
        delete c;
        delete driver;
        CommTest::TearDown();
    }
    void Feed(const std::vector<uint8_t>& bytes) {
        c->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(bytes.data()), COMM_PARAM(bytes.size()), c);
    }
    void Tick() { c->SendDown(nullptr); }
    size_t SentCount() { return driver->Sent().size(); }
    std::vector<DATAGRAM> DataSent() {
        std::vector<DATAGRAM> out;
        for (const auto& bytes : driver->Sent()) {
            DATAGRAM d = Decode(bytes);
            // Leaves out handshakes and pings. Acknowledgements would pass this mask, with an
            // empty list of sub-packets.
            if ((d.header.m_flags & 0xF8) == 0) out.push_back(d);
        }
        return out;
    }
    // A tick whose pings the peer answers at once.
    void TickAnswered() {
        size_t before = SentCount();
        Tick();
        auto sent = driver->Sent();
        for (size_t i = before; i < sent.size(); ++i)
            if (Decode(sent[i]).header.m_flags == 0x10) Feed(Datagram(0, 0, 0x14));
    }
    DATAGRAM Last() { return Decode(driver->Sent().back()); }
    std::vector<std::string> Received() {
        std::vector<std::string> out;
        for (const EVENT& e : callback.Of(COMM_EVENT_RECEIVED)) out.emplace_back(e.data.begin(), e.data.end());
        return out;
    }
    // A connected side whose request was answered.
    uint32_t LinkActive(uint16_t slots = 32) {
        Make(1, slots);
        Tick();
        // The id is made by the module, so it has to be read from the request before a matching
        // reply can be fed.
        uint32_t link = Last().header.m_linkId;
        Feed(Datagram(0, link, 0x0C));
        driver->m_sent.clear();
        return link;
    }
    // A passive side that answered a request with the given sequence number.
    void LinkPassive(uint32_t link, uint32_t sequence) {
        Make(0);
        // The sequence number becomes the base of the receive window, so the first data datagram
        // expected carries it.
        Feed(Datagram(sequence, link, 0x08));
        driver->m_sent.clear();
    }
};

TEST_F(LLPacketModuleTest, HandshakeBacksOffAndGivesUpAfterTheTenth) {
    Make(1);
    Tick();
    ASSERT_EQ(SentCount(), 1u);
    DATAGRAM first = Last();
    EXPECT_EQ(first.header.m_flags, 0x08);
    EXPECT_EQ(first.header.m_sequence, 0u);
    EXPECT_NE(first.header.m_linkId, 0u);
    for (int32_t attempt = 1; attempt < 10; ++attempt) {
        // Stops 5 ms short of the interval to show that nothing leaves early; the next 5 ms
        // complete it. The gaps run from 240 up to 61440 before the tenth request.
        THREAD_sleep(uint32_t(240 << (attempt - 1)) - 5);
        Tick();
        ASSERT_EQ(SentCount(), size_t(attempt)) << attempt;
        THREAD_sleep(5);
        Tick();
        ASSERT_EQ(SentCount(), size_t(attempt + 1)) << attempt;
        EXPECT_EQ(Last().header.m_linkId, first.header.m_linkId);
        // The report comes together with the tenth request, because the interval after it would be
        // 122880.
        EXPECT_EQ(callback.CountOf(COMM_EVENT_DISCONNECTED), attempt == 9 ? 1 : 0) << attempt;
    }
    EXPECT_FALSE(module->IsLinked());
}

TEST_F(LLPacketModuleTest, PassiveSideAnswersAndIgnoresARepeat) {
    Make(0);
    Tick();
    EXPECT_EQ(SentCount(), 0u);  // waits for the peer
    Feed(Datagram(7, 0x1234, 0x08));
    ASSERT_EQ(SentCount(), 1u);
    DATAGRAM reply = Last();
    EXPECT_EQ(reply.header.m_flags, 0x0C);
    EXPECT_EQ(reply.header.m_sequence, 7u);
    EXPECT_EQ(reply.header.m_linkId, 0x1234u);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_CONNECTED), 1);
    EXPECT_EQ(c->GetState(), CONNECTION_STATE_ONLINE);
    EXPECT_EQ(module->GetReceiveQueue()->GetBase(), 7u);

    Feed(Datagram(7, 0x1234, 0x08));  // its reply got lost
    // A repeated request with the id of the standing link is not answered and raises no new event.
    EXPECT_EQ(SentCount(), 1u);
    EXPECT_TRUE(module->IsLinked());

    // the peer came back afresh
    Feed(Datagram(0, 0x9999, 0x08));
    // A request with another id ends the old link and opens the new one in one step, hence one
    // disconnect and a second connect.
    EXPECT_EQ(callback.CountOf(COMM_EVENT_DISCONNECTED), 1);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_CONNECTED), 2);
    EXPECT_EQ(Last().header.m_linkId, 0x9999u);
    EXPECT_EQ(module->GetLinkId(), 0x9999u);
}

TEST_F(LLPacketModuleTest, DatagramsCarryUpToThreeSubPacketsOldestFirst) {
    uint32_t link = LinkActive();
    for (const char* m : {"1", "2", "3", "4"}) c->Send(m, 1);
    auto sent = driver->Sent();
    ASSERT_EQ(sent.size(), 4u);
    // Nothing is acknowledged, so each send takes along up to two entries before it. The fourth
    // walks back over 4, 3 and 2 and leaves out 1, so its header starts at number 1.
    const std::vector<std::vector<std::string>> expected = {{"1"}, {"1", "2"}, {"1", "2", "3"}, {"2", "3", "4"}};
    const uint32_t firstSequence[] = {0, 0, 0, 1};
    for (size_t i = 0; i < sent.size(); ++i) {
        DATAGRAM d = Decode(sent[i]);
        EXPECT_EQ(d.subPackets, expected[i]) << i;
        EXPECT_EQ(d.header.m_flags, uint8_t(expected[i].size())) << i;
        EXPECT_EQ(d.header.m_sequence, firstSequence[i]) << i;
        EXPECT_EQ(d.header.m_linkId, link);
    }
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SEND_QUEUED), 4);
}

TEST_F(LLPacketModuleTest, AnAcknowledgementFreesEverythingUpToIt) {
    uint32_t link = LinkActive(8);
    for (const char* m : {"a", "b", "c", "d"}) c->Send(m, 1);
    // Number 3 frees 0 to 3 at once. The count bits differ between the two acknowledgements fed
    // here and play no part.
    Feed(Datagram(3, link, 0x05));
    EXPECT_EQ(module->GetSendQueue()->GetBase(), 4u);
    for (const char* m : {"e", "f", "g"}) c->Send(m, 1);
    Feed(Datagram(6, link, 0x07));
    EXPECT_TRUE(module->GetSendQueue()->IsEmpty());
    // e, f and g had the numbers 4 to 6, so the empty window now starts at 7.
    EXPECT_EQ(module->GetSendQueue()->GetBase(), 7u);
    Feed(Datagram(9, link ^ 1, 0x05));  // another link's: dropped
    EXPECT_EQ(module->GetSendQueue()->GetBase(), 7u);
}

TEST_F(LLPacketModuleTest, FullWindowAndOversizePacketsAreRefused) {
    LinkActive(2);
    EXPECT_EQ(c->GetReliableQueueState(), 1);
    c->Send("a", 1);
    c->Send("b", 1);
    EXPECT_EQ(c->GetReliableQueueState(), 2);
    // Both slots are still waiting for an acknowledgement, so the third packet is refused with an
    // event and not kept.
    c->Send("c", 1);
    auto errors = callback.Of(COMM_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, COMM_PARAM(COMM_ERROR_QUEUE_FULL));

    std::string big(65, 'x');  // one byte more than an entry holds
    // Empties the queue, so that the last check can show that the oversize packet took no slot.
    module->GetSendQueue()->Reset(0, 2);
    c->Send(big.data(), int32_t(big.size()));
    errors = callback.Of(COMM_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].first, COMM_PARAM(COMM_ERROR_PACKET_OVERFLOW));
    EXPECT_TRUE(module->GetSendQueue()->IsEmpty());
}

TEST_F(LLPacketModuleTest, ResendsDoubleAndTheLinkIsGivenUpAfterTheTenthSend) {
    LinkActive();
    c->Send("a", 1);
    ASSERT_EQ(SentCount(), 1u);
    for (int32_t send = 1; send < 10; ++send) {
        // Each gap is tested just before and at its end; after nine gaps the entry has been sent
        // ten times.
        THREAD_sleep(uint32_t(240 << (send - 1)) - 5);
        TickAnswered();
        ASSERT_EQ(DataSent().size(), size_t(send)) << send;
        THREAD_sleep(5);
        TickAnswered();
        ASSERT_EQ(DataSent().size(), size_t(send + 1)) << send;
        EXPECT_EQ(DataSent().back().subPackets, std::vector<std::string>{"a"});
    }
    EXPECT_EQ(callback.CountOf(COMM_EVENT_DISCONNECTED), 0);
    // The wait after the tenth send is 240 << 9 = 122880. When it is over the link is given up and
    // no eleventh datagram is sent.
    THREAD_sleep(122880);
    TickAnswered();
    EXPECT_EQ(callback.CountOf(COMM_EVENT_DISCONNECTED), 1);
    EXPECT_FALSE(module->IsLinked());
    EXPECT_TRUE(module->GetSendQueue()->IsEmpty());
    EXPECT_EQ(DataSent().size(), 10u);
}

TEST_F(LLPacketModuleTest, SubPacketsArePassedUpInOrderWithOneAcknowledgement) {
    LinkPassive(0x77, 4);
    Feed(Datagram(5, 0x77, 2, {"five", "six"}));
    // Number 4 is absent, so 5 and 6 are held without an acknowledgement or a delivery.
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_TRUE(Received().empty());
    Feed(Datagram(4, 0x77, 1, {"four"}));
    EXPECT_EQ(Received(), (std::vector<std::string>{"four", "five", "six"}));
    ASSERT_EQ(SentCount(), 1u);
    DATAGRAM ack = Last();
    EXPECT_EQ(ack.header.m_sequence, 6u);
    // The last datagram had one sub-packet: count 1 together with the reply bit 4 gives 0x05,
    // although three sub-packets are confirmed.
    EXPECT_EQ(ack.header.m_flags, 0x05);
    EXPECT_EQ(ack.header.m_linkId, 0x77u);
    EXPECT_EQ(module->GetReceiveQueue()->GetBase(), 7u);

    // nothing at or above the base, or another link: neither acknowledged nor passed up
    Feed(Datagram(5, 0x77, 2, {"five", "six"}));
    Feed(Datagram(7, 0x78, 1, {"seven"}));
    EXPECT_EQ(SentCount(), 1u);
    EXPECT_EQ(Received().size(), 3u);
}

TEST_F(LLPacketModuleTest, ADatagramThatLiesAboutALengthIsCutThere) {
    LinkPassive(0x77, 0);
    std::vector<uint8_t> lying = Datagram(0, 0x77, 3, {"ok"});
    // 60 is below the entry size of 64, so only the comparison with the one byte left in the
    // datagram can stop it.
    lying.push_back(60);  // a second length past the end, yet within an entry
    lying.push_back(0);
    lying.push_back('z');
    Feed(lying);
    EXPECT_EQ(Received(), std::vector<std::string>{"ok"});
    EXPECT_EQ(Last().header.m_sequence, 0u);
    EXPECT_TRUE(module->GetReceiveQueue()->GetEntry(1)->m_free);

    std::vector<uint8_t> shortHeader = {1, 2, 3};
    Feed(shortHeader);
    // Three bytes cannot hold a header and are dropped without an answer; the one datagram sent is
    // still the acknowledgement of "ok".
    EXPECT_EQ(SentCount(), 1u);
}

TEST_F(LLPacketModuleTest, PingsKeepTheLinkAndTheFourthUnansweredReportsIt) {
    LinkActive();
    int pings = 0;
    // A ping goes out after 2000 ms and expires 2000 ms later, and the next follows one tick of
    // 500 ms after that. Pings therefore leave at 2000, 4500, 7000 and 9500, and the report comes
    // at 11500, the 23rd tick.
    for (int step = 0; step < 24 && callback.CountOf(COMM_EVENT_DISCONNECTED) == 0; ++step) {
        size_t before = SentCount();
        THREAD_sleep(500);
        Tick();
        if (SentCount() > before) {
            EXPECT_EQ(Last().header.m_flags, 0x10);
            EXPECT_EQ(Last().header.m_linkId, 0u);
            ++pings;
        }
    }
    EXPECT_EQ(pings, 4);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_DISCONNECTED), 1);

    // a request is answered whatever link it names
    Feed(Datagram(0, 0xABCD, 0x10));
    EXPECT_EQ(Last().header.m_flags, 0x14);
}

TEST_F(LLPacketModuleTest, SizesHaveTheirMinimums) {
    MODULE_LLPACKET small(0, 10);
    EXPECT_EQ(small.GetSlots(), 1u);
    EXPECT_EQ(small.GetEntrySize(), 22u);
    // The module raises 10 to 22, and the queue reports 24 for that.
    EXPECT_EQ(small.GetSendQueue()->GetEntryDataSize(), 24u);
    EXPECT_EQ(small.GetReceiveQueue()->GetEntryDataSize(), 24u);
    // There are only queues 0 and 1; another number answers 0.
    EXPECT_EQ(small.GetQueueState(2), 0);
}

// A peer cannot jam the receive window: a number beyond it takes no slot, and a handshake
// reply nobody asked for moves nothing.
TEST_F(LLPacketModuleTest, NumbersBeyondTheWindowAndUnaskedRepliesMoveNothing) {
    Make(0, 4);
    Feed(Datagram(0, 0x42, 0x08));
    ASSERT_TRUE(module->IsLinked());
    // The window covers 0 to 3, so 4 is the first number outside it. The largest values show that
    // the unsigned distance does not wrap back in.
    for (uint32_t far : {4u, 5u, 100u, 0x80000000u, 0xFFFFFFFFu}) Feed(Datagram(far, 0x42, 1, {"x"}));
    // The first reply names the right link, but the link already stands; the second names another.
    // Taking either would move the base to 50 or 60.
    Feed(Datagram(50, 0x42, 0x0C));
    Feed(Datagram(60, 0x99, 0x0C));
    EXPECT_EQ(module->GetReceiveQueue()->GetBase(), 0u);
    callback.Clear();
    std::string expected;
    // Eight numbers go twice round the four slots, so a slot still held by a refused number would
    // show as a gap in the text.
    for (uint32_t seq = 0; seq < 8; ++seq) {
        expected += char('a' + seq);
        Feed(Datagram(seq, 0x42, 1, {std::string(1, char('a' + seq))}));
    }
    std::string got;
    for (const EVENT& e : callback.Of(COMM_EVENT_RECEIVED)) got.append(e.data.begin(), e.data.end());
    EXPECT_EQ(got, expected);
}

TEST_F(LLPacketModuleTest, OnlyTheReplyToOurOwnRequestLinks) {
    Make(1);
    // No request has been sent, so m_handshakeAttempts is 0 and the reply is ignored.
    Feed(Datagram(7, 0x42, 0x0C));  // nothing asked yet
    EXPECT_FALSE(module->IsLinked());
    Tick();
    const uint32_t link = module->GetLinkId();
    ASSERT_NE(link, 0u);
    Feed(Datagram(7, link + 1, 0x0C));  // another link's
    EXPECT_FALSE(module->IsLinked());
    Feed(Datagram(7, link, 0x0C));
    EXPECT_TRUE(module->IsLinked());
    // The accepted reply sets the receive base to its own number.
    EXPECT_EQ(module->GetReceiveQueue()->GetBase(), 7u);
    Feed(Datagram(40, link, 0x0C));  // once linked, a further reply moves nothing
    EXPECT_EQ(module->GetReceiveQueue()->GetBase(), 7u);
}

}  // namespace module_llpacket_test
