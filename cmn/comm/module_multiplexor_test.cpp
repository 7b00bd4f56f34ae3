/*
 * Drives a real UDP listener over loopback with hand-made datagrams and checks which peers appear,
 * what they send and when they end. RawPeer plays the remote side, and RecordingCallback collects
 * the events of the listener and its peers alike. Nothing moves unless a test calls Pump() or
 * Await(), which tick the comm API, or runs UpdatePeers() directly. Peers are observed through the
 * same connection list that the multiplexor walks.
 */
#include "cmn/comm/module_multiplexor.h"

#include <arpa/inet.h>

#include <map>
#include <memory>
#include <string>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/module_llpacket.h"

namespace module_multiplexor_test {

using namespace TARNCOMM;
using namespace commtest;

using commtest::Datagram;

// A plain socket on a loopback address, playing a remote peer by hand.
struct RawPeer {
    Sock::SOCKET s = Sock::INVALID_SOCKET;
    sockaddr_in self = {};
    // With port 0 the system picks a free port, and getsockname() writes it back into self for
    // Port() to report.
    RawPeer(const char* address, uint16_t port) {
        s = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        self.sin_family = AF_INET;
        self.sin_port = htons(port);
        self.sin_addr.s_addr = inet_addr(address);
        EXPECT_EQ(Sock::bind(s, &self), 0);
        EXPECT_EQ(Sock::getsockname(s, &self), 0);
        // Receive() must return at once when nothing has arrived, or Await() could not go on
        // ticking the listener that is to answer.
        Sock::ioctlsocket_nonblocking(s, 1);
    }
    ~RawPeer() { Sock::closesocket(s); }
    uint16_t Port() const { return ntohs(self.sin_port); }
    void SendTo(uint16_t port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(Sock::sendto(s, bytes.data(), int(bytes.size()), 0, &to), int(bytes.size()));
    }
    // The next datagram and its sender's port, or an empty one.
    std::vector<uint8_t> Receive(uint16_t* fromPort = nullptr) {
        uint8_t buffer[2048];
        sockaddr_in from = {};
        int n = Sock::recvfrom(s, buffer, sizeof(buffer), 0, &from);
        // An error, an empty queue and a datagram of zero bytes all come back as an empty vector.
        if (n <= 0) return {};
        if (fromPort) *fromPort = ntohs(from.sin_port);
        return std::vector<uint8_t>(buffer, buffer + n);
    }
};

class MultiplexorTest : public CommTest {
protected:
    RecordingCallback events;
    CONNECTION_UDP* listener = nullptr;

    void SetUp() override {
        settings = {0, 0};  // the test pumps the driver itself
        CommTest::SetUp();
    }
    // Turns on the link layer, which the tests need: they look up MODULE_TYPE_LLPACKET on the
    // listener and on its peers.
    static CONNECTION_INFO Reliable() {
        CONNECTION_INFO info;
        info.m_usePacketizer = 0;
        info.m_useLLPacket = 1;
        return info;
    }
    // Port 0 again: tests ask GetLocalPort() for the real one. The caller has to release the
    // connection with COMM_releaseconnection().
    CONNECTION_UDP* Listen(RecordingCallback* callback) {
        CONNECTION_INFO info = Reliable();
        auto* l = new CONNECTION_UDP(&info, callback);
        EXPECT_TRUE(l->Listen(nullptr, 0));
        return l;
    }
    // Ticks first, then tests the condition, so even an already true condition costs one tick. The
    // default 500 passes with sleeps of 10 ms wait about five seconds. A condition that is always
    // false turns this into a plain settling time, as in Pump(..., 10) for about 100 ms.
    static bool Pump(const std::function<bool()>& done, int passes = 500) {
        for (int i = 0; i < passes; ++i) {
            COMM_update();
            if (done()) return true;
            THREAD_sleep(10);
        }
        // One more look, for what arrived during the last sleep.
        return done();
    }
    // Gives up with an empty vector when the passes run out, so a missing answer shows as a failed
    // comparison in the test.
    std::vector<uint8_t> Await(RawPeer& raw, uint16_t* fromPort = nullptr) {
        std::vector<uint8_t> got;
        Pump([&] {
            got = raw.Receive(fromPort);
            return !got.empty();
        });
        return got;
    }
    // Peers of the listener in the comm API's list.
    static std::vector<CONNECTION_INET*> Peers(CONNECTION* of) {
        std::vector<CONNECTION_INET*> out;
        for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection)
            if (MODULE_MULTIPLEXOR::ListenerOf(c) == of) out.push_back(static_cast<CONNECTION_INET*>(c));
        return out;
    }
};

TEST_F(MultiplexorTest, EachSenderGetsItsOwnPeer) {
    listener = Listen(&events);
    uint16_t port = listener->GetLocalPort();
    // The listener's link module is bypassed while the peer's, checked further down, is active:
    // links are kept by the peers alone.
    EXPECT_EQ(listener->FindModule(MODULE_TYPE_LLPACKET)->GetMode(), MODULE_MODE_BYPASS);
    RawPeer a("127.0.0.1", 0);
    a.SendTo(port, Datagram(0, 0x42, 0x08));
    std::vector<uint8_t> reply = Await(a);
    // The answer repeats link id 0x42 and adds 0x04 to the request's flags: 0x08 becomes 0x0C.
    ASSERT_EQ(reply, Datagram(0, 0x42, 0x0C));
    auto made = events.Of(COMM_EVENT_NEW_CONNECTION);
    ASSERT_EQ(made.size(), 1u);
    auto* peer = reinterpret_cast<CONNECTION_INET*>(made[0].first);
    EXPECT_EQ(Peers(listener), std::vector<CONNECTION_INET*>{peer});
    EXPECT_EQ(peer->GetDriver(), nullptr);
    EXPECT_EQ(peer->IsConnected(), 0);
    EXPECT_EQ(peer->GetRemotePort(), a.Port());
    EXPECT_EQ(peer->FindModule(MODULE_TYPE_LLPACKET)->GetMode(), MODULE_MODE_ACTIVE);

    // the same sender reaches the same peer, and its data goes up the peer's stack
    a.SendTo(port, Datagram(0, 0x42, 1, {"hello"}));
    std::vector<uint8_t> ack = Await(a);
    // The acknowledgement is marked by the same 0x04, here added to the data's flag: 1 becomes
    // 0x05.
    EXPECT_EQ(ack, Datagram(0, 0x42, 0x05));
    auto received = events.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::string(received[0].data.begin(), received[0].data.end()), "hello");
    EXPECT_EQ(received[0].sender, peer);
    // Still one new connection, so the second datagram was matched to its peer by FindPeer() and
    // made no other.
    EXPECT_EQ(events.CountOf(COMM_EVENT_NEW_CONNECTION), 1);

    // the same port on another host is another sender
    RawPeer b("127.0.0.2", a.Port());
    b.SendTo(port, Datagram(0, 0x43, 0x08));
    EXPECT_EQ(Await(b), Datagram(0, 0x43, 0x0C));
    ASSERT_EQ(events.CountOf(COMM_EVENT_NEW_CONNECTION), 2);
    auto* second = reinterpret_cast<CONNECTION_INET*>(events.Of(COMM_EVENT_NEW_CONNECTION)[1].first);
    EXPECT_NE(second, peer);
    EXPECT_STREQ(second->GetRemoteAddressText(), "127.0.0.2");

    // a peer's own send leaves through the listener's socket to that peer
    peer->Send("out", 3);
    uint16_t from = 0;
    std::vector<uint8_t> out = Await(a, &from);
    EXPECT_EQ(out, Datagram(0, 0x42, 1, {"out"}));
    EXPECT_EQ(from, port);
    // Looked at after a has its datagram, to show that the send went to one peer and not to both.
    EXPECT_TRUE(b.Receive().empty());
    COMM_releaseconnection(listener);
}

TEST_F(MultiplexorTest, AnOfflinePeerIsReportedLostOnce) {
    listener = Listen(&events);
    RawPeer a("127.0.0.1", 0);
    a.SendTo(listener->GetLocalPort(), Datagram(0, 0x42, 0x08));
    ASSERT_TRUE(Pump([&] { return events.CountOf(COMM_EVENT_NEW_CONNECTION) == 1; }));
    auto* peer = reinterpret_cast<CONNECTION*>(events.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
    testing::internal::CaptureStderr();
    // Forces the state by hand; the next tick finds it in UpdatePeers(), moves it to LOST and
    // reports it.
    peer->SetState(CONNECTION_STATE_OFFLINE);
    ASSERT_TRUE(Pump([&] { return events.CountOf(COMM_EVENT_LOST) == 1; }));
    // Ten more passes give a second report the chance to show up, which the counts below would
    // catch.
    Pump([] { return false; }, 10);
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "MUX Update CONNECTION_STATE_OFFLINE\n"), 1);
    auto lost = events.Of(COMM_EVENT_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].first, 0u);
    EXPECT_EQ(lost[0].sender, peer);
    // The loss does not delete the peer: it stays in the list, no longer updated, until it is
    // released or its listener ends.
    EXPECT_EQ(peer->GetState(), CONNECTION_STATE_LOST);
    COMM_releaseconnection(listener);
}

TEST_F(MultiplexorTest, EveryListenerTicksEveryPeerAndPeersEndWithTheirListener) {
    RecordingCallback otherEvents;
    listener = Listen(&events);
    CONNECTION_UDP* other = Listen(&otherEvents);
    RawPeer a("127.0.0.1", 0);
    a.SendTo(listener->GetLocalPort(), Datagram(0, 0x42, 0x08));
    // Both datagrams leave from the same socket, so address, port and link id are equal and just
    // the listener tells the peers apart.
    a.SendTo(other->GetLocalPort(), Datagram(0, 0x42, 0x08));
    ASSERT_TRUE(Pump([&] { return Peers(listener).size() == 1 && Peers(other).size() == 1; }));
    // two listeners hearing one sender keep a peer each
    EXPECT_NE(Peers(listener)[0], Peers(other)[0]);

    Peers(listener)[0]->SetState(CONNECTION_STATE_OFFLINE);
    auto* mux = static_cast<MODULE_MULTIPLEXOR*>(other->FindModule(MODULE_TYPE_MULTIPLEXOR));
    // Called directly on the other listener's module, without a pump, so the loss reported next
    // can have come from no other tick.
    mux->UpdatePeers();
    EXPECT_EQ(events.CountOf(COMM_EVENT_LOST), 1);

    // Fetched before the release, because the list can no longer supply the pointer once the
    // listener has taken its peers along.
    CONNECTION_INET* gone = Peers(listener)[0];
    COMM_releaseconnection(listener);
    ASSERT_TRUE(Pump([&] { return !COMM_isconnection(listener); }));
    EXPECT_FALSE(COMM_isconnection(gone));
    EXPECT_EQ(Peers(other).size(), 1u);
    COMM_releaseconnection(other);
    ASSERT_TRUE(Pump([&] { return COMM_firstconnection() == nullptr; }));
}

// A peer costs the host its queues: only a well-formed request for a link makes one, and only
// while the listener has room.
TEST_F(MultiplexorTest, OnlyALinkRequestMakesAPeerAndOnlyWhileThereIsRoom) {
    listener = Listen(&events);
    const uint16_t port = listener->GetLocalPort();
    RawPeer stranger("127.0.0.1", 0);
    // Each entry fails one test in IsLinkRequest(). The data, the request with a tail and the
    // short one have the wrong length; 0x0C carries the reply bit, 0x10 lacks the handshake bit,
    // and the third has link id 0.
    const std::vector<std::vector<uint8_t>> notRequests = {
        Datagram(0, 0x42, 1, {"data"}),   // data before any link
        Datagram(0, 0x42, 0x0C),          // a reply nobody asked for
        Datagram(0, 0, 0x08),             // a request without link id
        Datagram(0, 0x42, 0x10),          // a ping
        Datagram(0, 0x42, 0x08, {"x"}),   // a request with a tail
        {0x08, 0x01, 0x02},               // too short for a header
    };
    for (const auto& d : notRequests) stranger.SendTo(port, d);
    // A refused datagram gives no sign to wait for, so a fixed number of passes lets them all be
    // read.
    Pump([] { return false; }, 10);
    EXPECT_TRUE(Peers(listener).empty());
    EXPECT_EQ(events.CountOf(COMM_EVENT_NEW_CONNECTION), 0);

    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<RawPeer>> raws;
    // The <= makes 65 senders for 64 places, with link ids from 0x100 to 0x140.
    for (int i = 0; i <= MODULE_MULTIPLEXOR::kMaxPeers; ++i) {
        // The sockets stay open until the test ends, so each sender keeps a port of its own.
        // Holding them by pointer lets the vector grow without copying a RawPeer, whose destructor
        // would close the socket.
        raws.push_back(std::make_unique<RawPeer>("127.0.0.1", 0));
        raws.back()->SendTo(port, Datagram(0, 0x100 + i, 0x08));
    }
    Pump([&] { return Peers(listener).size() >= size_t(MODULE_MULTIPLEXOR::kMaxPeers); });
    // The first pump may stop as soon as 64 peers exist; these passes let the 65th request arrive
    // and be refused.
    Pump([] { return false; }, 10);
    EXPECT_EQ(Peers(listener).size(), size_t(MODULE_MULTIPLEXOR::kMaxPeers));
    EXPECT_EQ(Count(testing::internal::GetCapturedStderr(), "MUX: peer refused"), 1);
    COMM_releaseconnection(listener);
}

// Released from inside its own report (here the old link's end when the sender starts afresh),
// a peer lives on until the module that reported has finished with it.
TEST_F(MultiplexorTest, APeerReleasedInsideItsOwnReportEndsOnTheListenersNextPass) {
    listener = Listen(&events);
    const uint16_t port = listener->GetLocalPort();
    RawPeer a("127.0.0.1", 0);
    a.SendTo(port, Datagram(0, 0x42, 0x08));
    ASSERT_EQ(Await(a), Datagram(0, 0x42, 0x0C));
    auto* peer = reinterpret_cast<CONNECTION*>(events.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
    bool released = false, listedAfter = false;
    events.OnEvent([&](const EVENT& e) {
        // The released flag keeps a repeated report from releasing the peer twice.
        if (e.event != COMM_EVENT_DISCONNECTED || e.sender != peer || released) return;
        released = true;
        COMM_releaseconnection(peer);
        // Recorded inside the handler, as the peer must still be listed here; the deletion waits
        // for the DELETE case in UpdatePeers().
        listedAfter = COMM_isconnection(peer);
    });
    // Same sender but a new link id, so FindPeer() leads to the existing peer, whose old link 0x42
    // ends with the report awaited here.
    a.SendTo(port, Datagram(5, 0x43, 0x08));
    ASSERT_TRUE(Pump([&] { return released; }));
    EXPECT_TRUE(listedAfter);
    ASSERT_TRUE(Pump([&] { return !COMM_isconnection(peer); }));
    // events outlives this test body, while the handler refers to its local variables, so it must
    // be taken off before they go.
    events.OnEvent(nullptr);
    EXPECT_TRUE(Peers(listener).empty());
    COMM_releaseconnection(listener);
}

// A peer that never links would hold its queues for good: five seconds after it was made it goes
// offline, while a linked one as old stays.
TEST_F(MultiplexorTest, APeerThatDoesNotLinkWithinFiveSecondsGoesOffline) {
    listener = Listen(&events);
    RawPeer a("127.0.0.1", 0);
    a.SendTo(listener->GetLocalPort(), Datagram(0, 0x42, 0x08));
    ASSERT_EQ(Await(a), Datagram(0, 0x42, 0x0C));
    auto* linked = reinterpret_cast<CONNECTION*>(events.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
    auto* mux = static_cast<MODULE_MULTIPLEXOR*>(listener->FindModule(MODULE_TYPE_MULTIPLEXOR));
    // Made without a datagram: the listener's remote address is still a's, but no request reaches
    // the new peer's link module, so it stays unlinked.
    CONNECTION* unlinked = mux->CreatePeer();
    ASSERT_NE(unlinked, nullptr);
    ASSERT_FALSE(static_cast<MODULE_LLPACKET*>(unlinked->FindModule(MODULE_TYPE_LLPACKET))->IsLinked());
    // An unlinked peer is already ONLINE, which is why the deadline asks IsLinked() and not the
    // state.
    ASSERT_EQ(unlinked->GetState(), CONNECTION_STATE_ONLINE);

    testing::internal::CaptureStderr();
    THREAD_sleep(MODULE_MULTIPLEXOR::kLinkDeadlineMs);
    mux->UpdatePeers();
    EXPECT_EQ(unlinked->GetState(), CONNECTION_STATE_ONLINE);  // at the deadline itself it may still link
    THREAD_sleep(1);
    mux->UpdatePeers();
    // Two passes are needed: the first takes the peer past its deadline to OFFLINE, the second
    // turns that into LOST and reports it.
    mux->UpdatePeers();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(unlinked->GetState(), CONNECTION_STATE_LOST);
    auto lost = events.Of(COMM_EVENT_LOST);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].sender, unlinked);
    EXPECT_EQ(Count(printed, "never linked"), 1);
    // This peer is older than the other one, so age alone does not end a peer that has linked.
    EXPECT_EQ(linked->GetState(), CONNECTION_STATE_ONLINE);
    COMM_releaseconnection(listener);
}

}  // namespace module_multiplexor_test
