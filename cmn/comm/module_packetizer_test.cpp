/*
 * Checks the packetizer from both ends: what a send puts on the wire, and which events a given
 * byte stream raises. Most tests use PacketizerTest, where a recording driver keeps the sent bytes
 * and Feed hands a stream to the receiver in pieces of a chosen size. Header and Chunk build the
 * streams by hand, so that a test can also make ones the module must refuse. The last test runs
 * two real TCP connections against each other through the driver's own thread.
 */
#include "cmn/comm/module_packetizer.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/mailbox.h"
#include "cmn/tarn/memstd.h"
#include "port/win/clock.h"

namespace module_packetizer_test {

using namespace TARNCOMM;
using commtest::CommTest;
using commtest::RecordingCallback;
using commtest::RecordingDriver;
using commtest::WaitFor;

typedef std::vector<uint8_t> Buf;

Buf Header(uint32_t magic, uint32_t id, uint32_t total, uint16_t index, uint16_t size) {
    PACKETIZER_HEADER h = {magic, id, total, index, size, {0, 0, 0, 0}};
    Buf b(20);
    MODULE_PACKETIZER::EncodeHeader(h, b.data());
    return b;
}

// The chunk size comes from the data, but total and index are the caller's choice, so a chunk may
// announce more or less than it brings.
Buf Chunk(uint32_t id, uint32_t total, uint16_t index, const Buf& data) {
    Buf b = Header(MODULE_PACKETIZER::kMagic, id, total, index, uint16_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

class PacketizerTest : public CommTest {
protected:
    // Both connections report here, so a count covers sender and receiver together.
    RecordingCallback events;
    RecordingDriver* driver = nullptr;
    CONNECTION* sender = nullptr;
    CONNECTION* receiver = nullptr;

    void SetUp() override {
        CommTest::SetUp();
        driver = new RecordingDriver();
        CONNECTION_INFO info;  // packetizer, max packet 4096
        // Unqueued, so a send runs through the packetizer within the call, and one made during
        // reception is parked in the mailbox.
        info.m_queued = 0;
        sender = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_TCP, &info, &events);
        receiver = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_TCP, &info, &events);
        sender->SetDriver(driver);
        receiver->SetDriver(driver);
    }
    void TearDown() override {
        // The connections go before the driver they were given.
        delete sender;
        delete receiver;
        delete driver;
        CommTest::TearDown();
    }
    // What the sender put on the wire, as one stream.
    Buf Wire() {
        Buf out;
        for (const Buf& b : driver->Sent()) out.insert(out.end(), b.begin(), b.end());
        return out;
    }
    // Plays the driver's part by notifying the receiver of bytes that arrived. The last piece may
    // be shorter: 100 bytes in sevens end with a piece of 2. A piece of 0 would never advance.
    void Feed(const Buf& stream, size_t piece) {
        for (size_t at = 0; at < stream.size(); at += piece)
            receiver->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(stream.data() + at),
                             COMM_PARAM(std::min(piece, stream.size() - at)), receiver);
    }
    // The cast holds only while the packetizer is the connection's top module.
    MODULE_PACKETIZER* ReceiverModule() { return static_cast<MODULE_PACKETIZER*>(receiver->GetTopModule()); }
};

TEST_F(PacketizerTest, ALongMessageLeavesInChunks) {
    Buf message = Buf(10000);
    // The pattern repeats every 256 bytes, and 4076 is no multiple of that, so swapped or shifted
    // chunks would not compare equal.
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 7);
    uint64_t before = Clock::NowNs();
    ASSERT_NE(sender->Send(message.data(), 10000), 0u);
    // Three chunks take two steps each, and each step is followed by a 2 ms sleep: 6 * 2 ms =
    // 12,000,000 ns at least.
    EXPECT_GE(Clock::NowNs() - before, 12000000u);
    auto sent = driver->Sent();
    ASSERT_EQ(sent.size(), 3u);
    // 4096 - 20 leaves 4076 bytes per chunk, and 10000 - 2 * 4076 = 1848 remain for the last.
    const uint16_t sizes[3] = {4076, 4076, 1848};
    uint32_t id = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sent[size_t(i)].size(), 20u + sizes[i]);
        PACKETIZER_HEADER h;
        MODULE_PACKETIZER::DecodeHeader(sent[size_t(i)].data(), &h);
        EXPECT_EQ(h.m_magic, MODULE_PACKETIZER::kMagic);
        EXPECT_EQ(h.m_total, 10000u);
        EXPECT_EQ(h.m_index, i);
        EXPECT_EQ(h.m_size, sizes[i]);
        // The id comes from a counter shared by the whole process, so its value depends on earlier
        // sends; only its sameness over the chunks is checked.
        if (i == 0) id = h.m_id;
        EXPECT_EQ(h.m_id, id);
    }
    // kMagic with its lowest byte first.
    const uint8_t magic[4] = {0x50, 0x4B, 0x54, 0x5A};
    EXPECT_EQ(0, std::memcmp(sent[0].data(), magic, 4));
    EXPECT_EQ(events.CountOf(COMM_EVENT_SENT), 1);

    // the stream in 7-byte pieces gives back exactly the one message
    Feed(Wire(), 7);
    auto received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, message);
}

TEST_F(PacketizerTest, WireOrderOneTurnsTheFieldsButNotTheFlags) {
    COMM_getsettings()->m_wireOrder = 1;
    // The bytes within each field differ, so a field turned at the wrong width or left alone would
    // show.
    PACKETIZER_HEADER h = {MODULE_PACKETIZER::kMagic, 0x01020304, 0x0A0B0C0D, 0x1122, 0x3344, {1, 2, 3, 4}};
    uint8_t b[20];
    MODULE_PACKETIZER::EncodeHeader(h, b);
    const uint8_t expected[20] = {0x5A, 0x54, 0x4B, 0x50, 1, 2, 3, 4, 0x0A, 0x0B, 0x0C, 0x0D, 0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4};
    EXPECT_EQ(0, std::memcmp(b, expected, 20));
    PACKETIZER_HEADER back;
    MODULE_PACKETIZER::DecodeHeader(b, &back);
    EXPECT_EQ(back.m_id, h.m_id);
    EXPECT_EQ(back.m_size, h.m_size);
}

TEST_F(PacketizerTest, SegmentsMayHoldSeveralMessagesOrRepeats) {
    Buf a = Buf(100, 1), b = Buf(100, 2);
    Buf stream = Chunk(7, 100, 0, a);
    Buf second = Chunk(8, 100, 0, b);
    stream.insert(stream.end(), second.begin(), second.end());
    // Both messages, 120 bytes each with their headers, arrive in one packet, so ReceiveUp has to
    // go on to a second header after passing the first message up.
    Feed(stream, stream.size());
    auto received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].data, a);
    EXPECT_EQ(received[1].data, b);

    // a repeated chunk is not appended twice
    events.Clear();
    Buf half1(60, 3), half2(40, 4);
    // Appended twice, the 60 bytes would make 120 and exceed the total of 100. The repeat has to
    // be read to its end and dropped, so that the 40 bytes of index 1 complete the message.
    Buf repeat = Chunk(9, 100, 0, half1);
    Buf again = repeat;
    Buf last = Chunk(9, 100, 1, half2);
    repeat.insert(repeat.end(), again.begin(), again.end());
    repeat.insert(repeat.end(), last.begin(), last.end());
    Feed(repeat, 13);
    received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    Buf whole = half1;
    whole.insert(whole.end(), half2.begin(), half2.end());
    EXPECT_EQ(received[0].data, whole);
}

TEST_F(PacketizerTest, BrokenHeadersLoseTheConnection) {
    // Each case is meant to fail one check. 4077 is one byte more than 4096 - 20 allows, while its
    // total of 60000 stays under the limit; the last case asks for 10 bytes where the total leaves
    // 5.
    const struct {
        const char* what;
        Buf header;
    } cases[] = {
        {"wrong magic", Header(0x12345678, 1, 10, 0, 10)},
        {"zero chunk", Header(MODULE_PACKETIZER::kMagic, 1, 10, 0, 0)},
        {"chunk beyond max packet", Header(MODULE_PACKETIZER::kMagic, 1, 60000, 0, 4077)},
        {"zero total", Header(MODULE_PACKETIZER::kMagic, 1, 0, 0, 10)},
        {"huge total", Header(MODULE_PACKETIZER::kMagic, 1, 0x80000000u, 0, 10)},
        {"chunk beyond total", Header(MODULE_PACKETIZER::kMagic, 1, 5, 0, 10)},
    };
    for (const auto& c : cases) {
        events.Clear();
        // The case before left the connection lost, and the error is notified only when it becomes
        // lost, so each case starts online again.
        receiver->SetState(CONNECTION_STATE_ONLINE);
        Buf segment = c.header;
        // Ten bytes of data follow, so the refusal comes from the header and not from a stream
        // that ends early.
        segment.resize(segment.size() + 10, 0x55);
        PACKET p(nullptr, 0, int32_t(segment.size()));
        p.Write(segment.data(), int32_t(segment.size()));
        // Called directly rather than through Feed, because the return value is part of what is
        // checked.
        EXPECT_FALSE(ReceiverModule()->ReceiveUp(&p)) << c.what;
        EXPECT_EQ(events.CountOf(COMM_EVENT_RECEIVED), 0) << c.what;
        EXPECT_EQ(receiver->GetState(), CONNECTION_STATE_LOST) << c.what;
        // the owner hears why, once
        auto errors = events.Of(COMM_EVENT_ERROR);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0].first, COMM_PARAM(COMM_ERROR_BROKEN_STREAM)) << c.what;
    }
    // the module starts afresh: a sound message still gets through
    receiver->SetState(CONNECTION_STATE_ONLINE);
    // 20 header bytes and 3 of data in one piece. Had the refused headers left gathered bytes or a
    // pending chunk behind, this one would be misread.
    Feed(Chunk(20, 3, 0, Buf(3, 9)), 23);
    EXPECT_EQ(events.CountOf(COMM_EVENT_RECEIVED), 1);
}

// The total a header announces is the peer's word only: the heap pays for the bytes that came,
// and a message that does come whole is still delivered whole.
TEST_F(PacketizerTest, AnAnnouncedTotalIsNotAllocatedBeforeItsBytesCome) {
    const uint32_t total = MODULE_PACKETIZER::kMaxMessage;
    Buf message(total);
    for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 13 + 5);
    const uint32_t before = MEMCLASS_totalfree(0);
    Feed(Chunk(40, total, 0, Buf(message.begin(), message.begin() + 10)), 30);
    // Ten data bytes came, so the message buffer is ten bytes long. The bound leaves room for the
    // heap's own overhead, yet is far below the 65536 announced.
    EXPECT_LT(before - MEMCLASS_totalfree(0), 4096u);
    uint32_t at = 10;
    for (uint16_t index = 1; at < total; ++index) {
        // The 65526 bytes still due make 16 chunks of 4076 and a last one of 310, so GrowPending
        // doubles several times and ends at the cap.
        const uint32_t n = std::min<uint32_t>(4076, total - at);
        Feed(Chunk(40, total, index, Buf(message.begin() + at, message.begin() + at + n)), 4096);
        at += n;
    }
    auto received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, message);
}

// The message's packet comes from the heap of the current type, its chunk from the high end of
// the first class: with the first heap full, the stream is given up, nothing is read from the
// packet that was refused.
TEST_F(PacketizerTest, AMessageTheHeapRefusesBreaksTheStream) {
    // The header is sound and announces 100 bytes, so the refusal can only come once its 10-byte
    // chunk is complete and GrowPending asks for a packet.
    const Buf segment = Chunk(41, 100, 0, Buf(10, 7));
    PACKET p(nullptr, 0, int32_t(segment.size()));
    p.Write(segment.data(), int32_t(segment.size()));
    const int full = MEMCLASS_getfree();
    std::vector<uint8_t> own(2048);
    ASSERT_GT(MEMCLASS_create(full, "full", own.data(), uint32_t(own.size()), 16, 16, 0, 0, 0, 1), 0u);
    // Takes 16-byte blocks until none is left, so that not even a small packet object fits.
    while (MEM_tryalloc("filler", 16, uint32_t(full))) {
    }
    const uint32_t type = MEM_currenttype;
    // The segment and its packet were made before this switch and so do not depend on the full
    // heap.
    MEM_currenttype = uint32_t(full);
    receiver->SetState(CONNECTION_STATE_ONLINE);
    const bool taken = ReceiverModule()->ReceiveUp(&p);
    // Put back before the full heap is destroyed and before the checks, which may allocate
    // themselves.
    MEM_currenttype = type;
    MEMCLASS_freeall(full);
    MEMCLASS_destroy(full);
    EXPECT_FALSE(taken);
    EXPECT_EQ(events.CountOf(COMM_EVENT_RECEIVED), 0);
    EXPECT_EQ(receiver->GetState(), CONNECTION_STATE_LOST);
}

TEST_F(PacketizerTest, AHeaderThatDoesNotContinueThePendingMessageDropsIt) {
    Buf stream = Chunk(30, 200, 0, Buf(100, 1));
    // same id, another total: a new message, not more of the old one
    Buf other = Chunk(30, 50, 0, Buf(50, 2));
    stream.insert(stream.end(), other.begin(), other.end());
    // Both chunks have id 30 and index 0. The second must count neither as more of the first
    // message nor as its repeat, and the 100 bytes already held vanish without an event.
    Feed(stream, 11);
    auto received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, Buf(50, 2));
}

TEST_F(PacketizerTest, AnEmptyPacketPutsNothingOnTheWire) {
    // Twenty bytes are reserved for a header and none for data. The buffer exists but the length
    // is 0, so SendChunk refuses it and the status stays pending.
    PACKET empty(nullptr, 20, 0);
    EXPECT_TRUE(sender->GetTopModule()->SendDown(&empty));
    EXPECT_EQ(empty.GetStatus(), PACKET_STATUS_PENDING);
    EXPECT_TRUE(driver->Sent().empty());
}

TEST_F(PacketizerTest, ASendFromTheReceiveCallbackWaitsForTheNextUpdate) {
    // The callback runs inside ReceiveUp, while m_receiving is set, so SendDown parks the reply.
    events.OnEvent([&](const commtest::EVENT& e) {
        if (e.event == COMM_EVENT_RECEIVED && e.sender == receiver) receiver->Send("reply", 5);
    });
    Feed(Chunk(40, 4, 0, Buf(4, 1)), 24);
    events.OnEvent(nullptr);
    EXPECT_EQ(events.CountOf(COMM_EVENT_RECEIVED), 1);
    EXPECT_TRUE(driver->Sent().empty());
    EXPECT_EQ(receiver->GetMailbox()->GetCount(), 1u);
    receiver->Update();
    ASSERT_EQ(driver->Sent().size(), 1u);
    // 20 header bytes and the 5 of the reply.
    EXPECT_EQ(driver->Sent()[0].size(), 25u);
    EXPECT_EQ(0, std::memcmp(driver->Sent()[0].data() + 20, "reply", 5));
    EXPECT_EQ(receiver->GetMailbox()->GetCount(), 0u);
}

// Random chunk streams, cut and spoiled: nothing crashes and nothing oversized is allocated.
TEST_F(PacketizerTest, MutatedStreamsAreSurvived) {
    // A fixed seed gives the same streams on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        Buf stream;
        int chunks = 1 + int(random() % 4);
        for (int c = 0; c < chunks; ++c) {
            uint16_t size = uint16_t(random() % 64);
            // The narrow ranges are deliberate: with three ids and three indexes, repeats and
            // continued messages come up often, and sizes or totals of 0 occur too.
            Buf chunk = Chunk(random() % 3, random() % 200, uint16_t(random() % 3), Buf(size, uint8_t(c)));
            stream.insert(stream.end(), chunk.begin(), chunk.end());
        }
        int spoils = int(random() % 4);
        for (int s = 0; s < spoils && !stream.empty(); ++s) stream[random() % stream.size()] = uint8_t(random());
        // About a quarter of the streams are cut, some down to nothing. The rounds share one
        // receiver with no Reset called here, so a cut can also affect how the next round is read.
        if (random() % 4 == 0) stream.resize(random() % (stream.size() + 1));
        receiver->SetState(CONNECTION_STATE_ONLINE);
        Feed(stream, 1 + random() % 40);
    }
    receiver->SetState(CONNECTION_STATE_OFFLINE);
    for (const commtest::EVENT& e : events.Of(COMM_EVENT_RECEIVED)) EXPECT_LE(e.data.size(), 200u);
}

// Two queued stream connections over 127.0.0.1, served by the driver's own thread. The
// callbacks belong to the fixture: they must outlive every pass that may still report to them.
class LoopbackTest : public CommTest {
protected:
    RecordingCallback server, client;
};

TEST_F(LoopbackTest, MessagesCrossTheLoopbackWholeAndInOrder) {
    auto* listener = new CONNECTION_TCP(nullptr, &server);
    // Port 0 lets the system choose a free one; GetLocalPort tells the other side which.
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    auto* near = new CONNECTION_TCP(nullptr, &client);
    ASSERT_TRUE(near->Connect("127.0.0.1", listener->GetLocalPort(), 0));
    ASSERT_TRUE(WaitFor([&] { return server.CountOf(COMM_EVENT_NEW_CONNECTION) == 1; }));
    auto* far = reinterpret_cast<CONNECTION*>(server.Of(COMM_EVENT_NEW_CONNECTION)[0].first);

    std::mt19937 random(99);
    const int kMessages = 150;
    std::vector<Buf> toFar, toNear;
    for (int i = 0; i < kMessages; ++i) {
        // Lengths run from 1 to 20000, so the first and last byte written below exist. The fill
        // differs for each of the 150 messages, which makes a swapped pair show up.
        toFar.push_back(Buf(1 + random() % 20000, uint8_t(i)));
        toFar.back()[0] = uint8_t(random());
        toNear.push_back(Buf(1 + random() % 20000, uint8_t(i + 1)));
        toNear.back().back() = uint8_t(random());
    }
    for (int i = 0; i < kMessages; ++i) {
        // A send that returns 0 was not taken and is tried again. The first non-zero result ends
        // the wait, so no message is sent twice.
        ASSERT_TRUE(WaitFor([&] { return near->Send(toFar[size_t(i)].data(), int32_t(toFar[size_t(i)].size())) != 0; }));
        ASSERT_TRUE(WaitFor([&] { return far->Send(toNear[size_t(i)].data(), int32_t(toNear[size_t(i)].size())) != 0; }));
    }
    ASSERT_TRUE(WaitFor([&] { return server.CountOf(COMM_EVENT_RECEIVED) == kMessages; }, 100000));
    ASSERT_TRUE(WaitFor([&] { return client.CountOf(COMM_EVENT_RECEIVED) == kMessages; }, 100000));
    auto atFar = server.Of(COMM_EVENT_RECEIVED);
    auto atNear = client.Of(COMM_EVENT_RECEIVED);
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(atFar[size_t(i)].data, toFar[size_t(i)]) << i;
        ASSERT_EQ(atNear[size_t(i)].data, toNear[size_t(i)]) << i;
    }

    // Released one by one, as the game does: each is gone from the driver's pool on a later pass,
    // even when its peer went first and its stream ended meanwhile.
    DRIVER* driver = near->GetDriver();
    // The near end goes first, so the far one is released after its peer has left. The driver was
    // fetched beforehand, as near cannot be asked once it is released.
    for (CONNECTION* c : {static_cast<CONNECTION*>(near), far, static_cast<CONNECTION*>(listener)}) {
        COMM_releaseconnection(c);
        EXPECT_TRUE(WaitFor([&] { return driver->FindBlock(c) == nullptr; }));
    }
}

}  // namespace module_packetizer_test
