/*
 * Runs CONNECTION objects against a recording driver and a recording callback, so what leaves and
 * what is reported can both be compared with what was sent. Messages enter through Send, wait in
 * the mailbox when the descriptor asks for queueing, and reach the driver through Update, Flush or
 * FlushMailbox; modules on the stack may frame or hold them on the way. The driver's switches,
 * m_canSend and m_script, stand in for a transport that is busy or takes only part of a packet. A
 * test that attaches a driver leaves the connection without one before the connection is
 * destroyed.
 */
#include "cmn/comm/connection.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/mailbox.h"
#include "cmn/comm/module.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/module_multiplexor.h"
#include "cmn/comm/module_packetizer.h"

namespace connection_test {

using namespace TARNCOMM;
using commtest::CommTest;
using commtest::Count;
using commtest::Printed;
using commtest::RecordingCallback;
using commtest::RecordingDriver;

// Without the packetizer the bytes given to Send reach the driver unframed, so tests can compare
// them directly. With queued at 1 Send only stores the message; with 0 the message goes down to
// the driver within Send itself.
CONNECTION_INFO Plain(uint8_t queued = 1) {
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    info.m_queued = queued;
    return info;
}

// A module that marks every packet as held by a reliable layer.
class QueueingModule : public MODULE {
public:
    QueueingModule() : MODULE(MODULE_TYPE_LLPACKET) {}
    // Returns true without passing the packet down, so the driver never sees it and the status is
    // the only sign of what became of it. The null check is needed because a tick travels the
    // stack as a null packet.
    bool SendDown(PACKET* packet) override {
        if (packet) packet->SetStatus(PACKET_STATUS_QUEUED);
        return true;
    }
};

// Connections are locals of the test bodies, so they are gone before TearDown deletes the driver.
class ConnectionTest : public CommTest {
protected:
    RecordingCallback callback;
    RecordingDriver* driver = nullptr;
    void SetUp() override {
        CommTest::SetUp();
        driver = new RecordingDriver();
    }
    void TearDown() override {
        delete driver;
        CommTest::TearDown();
    }
};

TEST_F(ConnectionTest, PacketIdsFollowEachOtherAndSkipZero) {
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    uint32_t a = c.Send("x", 1);
    EXPECT_EQ(c.Send("y", 1), a + 1);
    // Zero is what a refused send returns, so no packet may have it as its id. The empty message
    // is refused and leaves no record: the mailbox still counts two.
    EXPECT_EQ(c.Send("z", 0), 0u);
    EXPECT_EQ(c.GetMailbox()->GetCount(), 2u);
    // The counter belongs to the class, not to one connection. From 0xFFFFFFFE the next id is
    // 0xFFFFFFFF; the one after would wrap to 0, which is skipped, giving 1.
    CONNECTION::SetLastPacketId(0xFFFFFFFEu);
    EXPECT_EQ(c.Send("a", 1), 0xFFFFFFFFu);
    EXPECT_EQ(c.Send("b", 1), 1u);
}

TEST_F(ConnectionTest, QueuedSendsLeaveInOrderFromUpdate) {
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    uint32_t first = c.Send("one", 3);
    uint32_t second = c.Send("two!", 4);
    EXPECT_TRUE(driver->Sent().empty());
    // While the driver cannot send, Update must leave both messages in the mailbox. The connection
    // was never set online: Update does not ask for that, whereas Flush does.
    driver->m_canSend = false;
    c.Update();
    EXPECT_TRUE(driver->Sent().empty());
    driver->m_canSend = true;
    c.Update();
    ASSERT_EQ(driver->Sent().size(), 2u);
    EXPECT_EQ(driver->Sent()[0], std::vector<uint8_t>({'o', 'n', 'e'}));
    EXPECT_EQ(driver->Sent()[1].size(), 4u);
    auto sent = callback.Of(COMM_EVENT_SENT);
    ASSERT_EQ(sent.size(), 2u);
    // SENT carries in its first parameter the id that Send returned, so a caller can match
    // completions to messages.
    EXPECT_EQ(sent[0].first, first);
    EXPECT_EQ(sent[1].first, second);
    EXPECT_EQ(c.GetMailbox()->GetCount(), 0u);
    c.SetDriver(nullptr);
}

TEST_F(ConnectionTest, ASendOfExactlyTheFreeSpaceIsRefused) {
    CONNECTION_INFO info = Plain();
    info.m_mailboxSize = 0;
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    std::vector<uint8_t> data(c.GetMailbox()->GetFree());
    // No queue limit is set here, so a message that does not fit is refused instead of waiting.
    // The caller learns of it in three ways: 0 from Send, the last error, and one ERROR event with
    // the connection as sender.
    EXPECT_EQ(c.Send(data.data(), int32_t(data.size())), 0u);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_SEND_FAILED);
    auto errors = callback.Of(COMM_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 23u);
    EXPECT_EQ(errors[0].second, 4u);
    EXPECT_EQ(errors[0].sender, &c);
}

// With a queue limit a send the mailbox has no room for waits behind it: a burst the peer cannot
// take at once leaves whole and in order; past the limit a send is refused as a full queue.
TEST_F(ConnectionTest, ABurstBeyondTheMailboxWaitsUpToTheQueueLimit) {
    CONNECTION_INFO info = Plain();
    info.m_mailboxSize = 2048;
    // Eight more mailboxes of 46 records make 368 waiting messages, 414 with the first mailbox.
    // One unbroken run of 16384 bytes would hold 372 records of 44 bytes, so the expected count
    // also shows that each 2048 bytes loses its own 24-byte tail.
    info.m_queueLimit = 8 * 2048;
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_TCP, &info, &callback);
    c.SetDriver(driver);
    driver->m_canSend = false;
    uint32_t accepted = 0;
    for (uint32_t i = 0; i < 1000; ++i) {
        // The running number in the first four bytes lets the last loop prove that no message was
        // lost, doubled or moved.
        uint8_t message[16];
        std::memset(message, 0, sizeof message);
        std::memcpy(message, &i, sizeof i);
        if (c.Send(message, sizeof message) == 0) break;
        ++accepted;
    }
    // 2048 bytes hold 46 records of 44 bytes: the first mailbox and eight more
    EXPECT_EQ(accepted, 46u * 9);
    // Only the send after the 414th is refused, and it raises a single error whose second
    // parameter is the limit.
    auto errors = callback.Of(COMM_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, COMM_PARAM(COMM_ERROR_QUEUE_FULL));
    EXPECT_EQ(errors[0].second, COMM_PARAM(8 * 2048));
    driver->m_canSend = true;
    // One Update has to empty the mailbox and everything waiting behind it, oldest first.
    c.Update();
    ASSERT_EQ(driver->Sent().size(), accepted);
    for (uint32_t i = 0; i < accepted; ++i) {
        uint32_t n;
        std::memcpy(&n, driver->Sent()[i].data(), sizeof n);
        ASSERT_EQ(n, i);
    }
    EXPECT_EQ(c.GetOverflowBytes(), 0u);
    EXPECT_NE(c.Send("again", 5), 0u) << "an emptied queue takes messages again";
    c.SetDriver(nullptr);
}

TEST_F(ConnectionTest, UnqueuedSendsReportByStatus) {
    CONNECTION_INFO info = Plain(0);
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    // The first send ends in a SENT event. The short count, 2 of 5 bytes, and the 0 end in neither
    // SENT nor SEND_FAILED, so a caller must not take silence for failure.
    driver->m_script = {-1, 2, 0};
    uint32_t id = c.Send("12345", 5);
    ASSERT_EQ(callback.CountOf(COMM_EVENT_SENT), 1);
    EXPECT_EQ(callback.Of(COMM_EVENT_SENT)[0].first, id);
    c.Send("12345", 5);  // short count
    c.Send("12345", 5);  // nothing sent
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SENT), 1);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SEND_FAILED), 0);  // the connection keeps it

    // This module keeps the packet from the driver, so the send is reported as SEND_QUEUED. Here
    // the id is in the second parameter, not in the first as with SENT.
    auto* queueing = new QueueingModule();
    c.PushModule(queueing);
    id = c.Send("q", 1);
    auto queued = callback.Of(COMM_EVENT_SEND_QUEUED);
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].second, id);
    c.SetDriver(nullptr);
}

TEST_F(ConnectionTest, OwnNotifyTable) {
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    c.Notify(COMM_EVENT_LOST, 0, 0, &c);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_LOST), 0);  // not online: nothing
    c.Notify(COMM_EVENT_CONNECTED, 0, 0, &c);
    EXPECT_EQ(c.GetState(), CONNECTION_STATE_ONLINE);
    ASSERT_EQ(callback.CountOf(COMM_EVENT_CONNECTED), 1);
    EXPECT_EQ(callback.Of(COMM_EVENT_CONNECTED)[0].sender, &c);
    // The same event that was ignored before now moves the connection to lost and reaches the
    // callback, because the state is online.
    c.Notify(COMM_EVENT_LOST, 0, 0, &c);
    EXPECT_EQ(c.GetState(), CONNECTION_STATE_LOST);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_LOST), 1);
    c.Notify(COMM_EVENT_DISCONNECTED, 0, 0, &c);
    EXPECT_EQ(c.GetState(), CONNECTION_STATE_OFFLINE);
    // Addressed to the connection itself, NEW_CONNECTION trips an assertion, counted in the
    // printed text. SEND_FAILED is then swallowed, while USER passes through with its parameters.
    c.Notify(COMM_EVENT_NEW_CONNECTION, 0, 0, &c);
    EXPECT_EQ(Count(Printed(), "Assertion Failed"), 1);
    c.Notify(COMM_EVENT_SEND_FAILED, 0, 0, &c);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SEND_FAILED), 0);
    c.Notify(COMM_EVENT_USER, 5, 6, &c);
    EXPECT_EQ(callback.Of(COMM_EVENT_USER)[0].second, 6u);
    // the completion of a packet the layer made itself is printed, never reported
    PACKET_INFO internal;
    std::memset(&internal, 0, sizeof(internal));
    internal.m_internal = 1;
    PACKET chunk(&internal, 0, 1);
    testing::internal::CaptureStderr();
    c.Notify(COMM_EVENT_SENT, COMM_PARAM(&chunk), 0, &c);
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "Internal packet send complete!"), 1);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SENT), 0);

    // A driver sends this event from its destructor. The connection must drop its pointer on it,
    // or later sends would go through a destroyed driver.
    c.Notify(COMM_EVENT_DRIVER_GONE, COMM_PARAM(driver), 4, driver);
    EXPECT_EQ(c.GetDriver(), nullptr);
    // Even online, a connection without a driver sends nothing: Update leaves the no-driver error
    // behind and no SENT is reported.
    c.SetState(CONNECTION_STATE_ONLINE);
    c.Send("x", 1);
    c.Update();
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NO_DRIVER);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SENT), 0);
    c.SetState(CONNECTION_STATE_OFFLINE);
}

TEST_F(ConnectionTest, ModuleStacksFromTheDescriptor) {
    CONNECTION_INFO info;
    info.m_useLLPacket = 1;
    {
        // A stream is reliable already, so llpacket on TCP is refused: the constructor prints the
        // message, and the object is left unregistered and without modules.
        CONNECTION tcp(COMM_FAMILY_INET, COMM_PROTOCOL_TCP, &info, &callback);
        EXPECT_EQ(Count(Printed(), "Do not use llpacket on a reliable TCP/IP connection connection."), 1);
        EXPECT_FALSE(COMM_isconnection(&tcp));
        EXPECT_EQ(tcp.GetTopModule(), nullptr);
    }
    CONNECTION udp(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    EXPECT_TRUE(COMM_isconnection(&udp));
    MODULE* top = udp.GetTopModule();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetType(), MODULE_TYPE_PACKETIZER);
    ASSERT_NE(top->GetLower(), nullptr);
    EXPECT_EQ(top->GetLower()->GetType(), MODULE_TYPE_LLPACKET);
    // PushModule adds at the bottom of the stack: the packetizer stays on top and the multiplexor
    // comes to lie below llpacket.
    auto* mux = new MODULE_MULTIPLEXOR(nullptr, 0);
    udp.PushModule(mux);
    udp.SetDriver(driver);
    // A total covers the module and those below it: 0 for the multiplexor, 18 with llpacket, 38
    // with the packetizer, whose own share is therefore 20. The connection's header size is the
    // total of its top module.
    EXPECT_EQ(top->GetTotalHeaderSize(), 38);
    EXPECT_EQ(top->GetLower()->GetTotalHeaderSize(), 18);
    EXPECT_EQ(mux->GetTotalHeaderSize(), 0);
    EXPECT_EQ(udp.GetHeaderSize(), 38);
    // The state is 1 with llpacket in the stack; a connection without it gives 0.
    EXPECT_EQ(udp.GetReliableQueueState(), 1);

    // the top reference follows inserts above the top and removal of the top
    auto* above = new MODULE(MODULE_TYPE_MULTIPLEXOR);
    EXPECT_TRUE(udp.InsertModuleAbove(above, top));
    EXPECT_EQ(udp.GetTopModule(), above);
    EXPECT_TRUE(udp.RemoveModule(above));
    EXPECT_EQ(udp.GetTopModule(), top);
    // RemoveModule only unlinks: a removed module belongs to the caller, who deletes it. Modules
    // still in the stack are not deleted here.
    delete above;
    EXPECT_TRUE(udp.RemoveModule(top));
    EXPECT_EQ(udp.GetTopModule()->GetType(), MODULE_TYPE_LLPACKET);
    delete top;
    EXPECT_FALSE(udp.InsertModuleBelow(nullptr, mux));
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NULL_ARGUMENT);
    udp.SetDriver(nullptr);
}

TEST_F(ConnectionTest, ModulesPassOnlyWhenAttached) {
    // A module in no connection has no neighbours to hand a packet to, so both directions fail.
    MODULE detached(MODULE_TYPE_MULTIPLEXOR);
    PACKET p(nullptr, 0, 4);
    EXPECT_FALSE(detached.SendDown(&p));
    EXPECT_FALSE(detached.ReceiveUp(&p));

    CONNECTION_INFO info;  // packetizer on
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    CONNECTION other(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    // A connection gives up only modules of its own stack; one from another connection is refused.
    EXPECT_FALSE(c.RemoveModule(other.GetTopModule()));
    MODULE* packetizer = c.GetTopModule();
    // no driver: the bottom module's pass down fails
    PACKET data(nullptr, 0, 3);
    data.Write("abc", 3);
    // PassDown skips the module's own work and hands the packet to whatever lies below, which for
    // the bottom module is the connection's driver.
    EXPECT_FALSE(packetizer->PassDown(&data));
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NO_DRIVER);
    // bypassed: the packet goes through untouched both ways
    c.SetDriver(driver);
    packetizer->Bypass();
    EXPECT_TRUE(packetizer->SendDown(&data));
    ASSERT_EQ(driver->Sent().size(), 1u);
    EXPECT_EQ(driver->Sent()[0], std::vector<uint8_t>({'a', 'b', 'c'}));
    // Above the top module comes the callback, so the packet ends as a RECEIVED event with its
    // bytes unchanged.
    EXPECT_TRUE(packetizer->ReceiveUp(&data));
    ASSERT_EQ(callback.CountOf(COMM_EVENT_RECEIVED), 1);
    EXPECT_EQ(callback.Of(COMM_EVENT_RECEIVED)[0].data, std::vector<uint8_t>({'a', 'b', 'c'}));
    // a tick travels the stack to the driver and sends nothing, active or bypassed
    for (int32_t mode : {MODULE_MODE_BYPASS, MODULE_MODE_ACTIVE}) {
        packetizer->SetMode(mode);
        EXPECT_FALSE(c.SendDown(nullptr)) << mode;
    }
    EXPECT_EQ(driver->Sent().size(), 1u);
    c.SetDriver(nullptr);
}

TEST_F(ConnectionTest, DisconnectFlushAndAccessors) {
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    // Disconnecting an offline connection succeeds without asking the driver to close. Only the
    // later call, made while online, raises the close count to 1.
    EXPECT_TRUE(c.Disconnect());
    EXPECT_EQ(driver->m_closes, 0);
    EXPECT_EQ(c.Flush(), 0u);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NOT_ONLINE);
    c.SetState(CONNECTION_STATE_ONLINE);
    c.Send("abc", 3);
    c.Send("def", 3);
    // Flush returns the number of messages that left, so its 0 while offline needs the last error
    // to tell it from an empty mailbox.
    EXPECT_EQ(c.Flush(), 2u);
    EXPECT_TRUE(c.Disconnect());
    EXPECT_EQ(driver->m_closes, 1);
    EXPECT_EQ(c.GetState(), CONNECTION_STATE_OFFLINE);

    // A null callback is not taken: the call returns the current one and leaves it in place.
    EXPECT_EQ(c.SetCallback(nullptr), &callback);
    EXPECT_EQ(c.GetCallback(), &callback);
    EXPECT_FALSE(c.GetInfo(nullptr));
    EXPECT_FALSE(c.GetSendStats(nullptr));
    CONNECTION_SEND_STATS stats;
    EXPECT_TRUE(c.GetSendStats(&stats));
    EXPECT_EQ(stats.m_capacity, 20480u);
    EXPECT_EQ(c.GetReliableQueueState(), 0);

    // A clone starts offline with a mailbox of its own, so messages waiting in the source are not
    // sent by both. It is detached from the driver before it is deleted.
    CONNECTION* copy = c.Clone();
    EXPECT_EQ(copy->GetState(), CONNECTION_STATE_OFFLINE);
    EXPECT_NE(copy->GetMailbox(), c.GetMailbox());
    EXPECT_TRUE(COMM_isconnection(copy));
    copy->SetDriver(nullptr);
    delete copy;
    c.SetDriver(nullptr);
}

// A second flush while one is sending (the user's Flush beside the driver's thread) leaves the
// messages to the first: nothing leaves twice.
TEST_F(ConnectionTest, AFlushDuringAFlushSendsNothingTwice) {
    struct NestingDriver : RecordingDriver {
        CONNECTION* connection = nullptr;
        uint32_t nested = 99;
        int32_t Send(CONNECTION* c, PACKET* packet) override {
            int32_t n = RecordingDriver::Send(c, packet);
            // The second flush starts inside the first one's driver call, on the same thread, so
            // it must return at once instead of waiting for the first to end. The start value 99
            // limits this to the first send; the expected 0 shows the inner flush took nothing.
            if (nested == 99) nested = connection->FlushMailbox();
            return n;
        }
    };
    auto* nesting = new NestingDriver();
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    nesting->connection = &c;
    c.SetDriver(nesting);
    c.Send("one", 3);
    c.Send("two", 3);
    EXPECT_EQ(c.FlushMailbox(), 2u);
    EXPECT_EQ(nesting->nested, 0u);
    ASSERT_EQ(nesting->Sent().size(), 2u);
    EXPECT_EQ(nesting->Sent()[1], std::vector<uint8_t>({'t', 'w', 'o'}));
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SENT), 2);
    c.SetDriver(nullptr);
    delete nesting;
}

// The mailbox empties and refills from its start while the flush takes messages from it.
TEST_F(ConnectionTest, FlushWhileAnotherThreadSends) {
    CONNECTION_INFO info = Plain();
    info.m_mailboxSize = 0;
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    const int kMessages = 2000;
    std::atomic<int> accepted{0};
    std::thread sender([&] {
        for (int i = 0; i < kMessages;) {
            // Length and fill both follow from i, so a torn, lost or doubled message shows up:
            // message 300 is 21 bytes long (1 + 300 % 40), each of value 44 (300 & 0xFF).
            uint8_t data[40];
            std::memset(data, i & 0xFF, sizeof(data));
            // A full mailbox refuses the send; i then stays as it is and the same message is tried
            // again, so order is kept and accepted counts only stored messages.
            if (c.Send(data, 1 + i % 40))
                ++i, ++accepted;
            else
                std::this_thread::yield();
        }
    });
    while (accepted < kMessages || c.GetMailbox()->GetCount() > 0) c.FlushMailbox();
    // The loop above ends only when all messages are accepted and the mailbox is empty; an empty
    // mailbox alone may just mean that the sender is behind.
    sender.join();
    auto sent = driver->Sent();
    ASSERT_EQ(int(sent.size()), kMessages);
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(int(sent[size_t(i)].size()), 1 + i % 40) << i;
        for (uint8_t b : sent[size_t(i)]) ASSERT_EQ(b, uint8_t(i & 0xFF)) << i;
    }
    c.SetDriver(nullptr);
}

}  // namespace connection_test
