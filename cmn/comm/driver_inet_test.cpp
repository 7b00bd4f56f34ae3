/*
 * Exercises the internet driver through TCP and UDP connections over real loopback sockets, with
 * chosen socket calls scripted or recorded by a replaceable layer. Two recording callbacks collect
 * the events of the listening and the connecting side, and the tests judge the driver by those
 * events, by connection states and by the last error. InetTest cases run beside the driver's
 * thread, so they wait for results with WaitFor. InetManualTest cases have no such thread and run
 * each pass themselves with COMM_update or Update, which makes counts per pass exact.
 */
#include "cmn/comm/driver_inet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>

#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"

namespace driver_inet_test {

using namespace TARNCOMM;
using commtest::CommTest;
using commtest::RecordingCallback;
using commtest::WaitFor;

// Settings with the packetizer off, so that bytes on the wire are the bytes sent. The raw sockets
// in these tests rely on it: "back" must reach them as exactly four bytes.
CONNECTION_INFO Plain() {
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    return info;
}

// One recorded setsockopt call.
struct OPTION {
    int level, name, value;
};

// The real sockets, with scripted sends, a failing name look-up, broadcasts kept off the
// network and a record of what was asked.
class ScriptLayer : public Sock::Layer {
public:
    // Counts the call and then really binds, so a test can tell whether a second Listen bound
    // again.
    int bind(Sock::SOCKET s, const sockaddr_in* name) override {
        ++binds;
        return Layer::bind(s, name);
    }
    int connect(Sock::SOCKET s, const sockaddr_in* name) override {
        ++connects;
        return Layer::connect(s, name);
    }
    // Plays the next scripted result, or sends for real once the script is empty. A positive entry
    // is the count reported as sent, cut to the length offered; 0 is returned as it is; a negative
    // entry fails with that error number. Scripted bytes never reach the socket, so the far side
    // does not see them.
    int send(Sock::SOCKET s, const void* data, int length, int flags) override {
        {
            // The inner block ends before the real send, so the lock is not held during the system
            // call.
            std::lock_guard<std::mutex> l(lock);
            if (!sends.empty()) {
                int scripted = sends.front();
                sends.pop_front();
                if (scripted < 0) {
                    Sock::WSASetLastError(-scripted);
                    return Sock::SOCKET_ERROR;
                }
                return scripted < length ? scripted : length;
            }
        }
        return Layer::send(s, data, length, flags);
    }
    int recv(Sock::SOCKET s, void* buffer, int length, int flags) override {
        // The hook runs before the result is decided, so a test can change the connection while
        // the driver is inside its read.
        if (beforeRecv) beforeRecv();
        if (recvError) {
            Sock::WSASetLastError(recvError);
            // Good for one read only; the next one goes to the real socket again.
            recvError = 0;
            return Sock::SOCKET_ERROR;
        }
        return Layer::recv(s, buffer, length, flags);
    }
    int sendto(Sock::SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) override {
        // Reported as fully sent, so the driver sees a normal success while nothing leaves the
        // machine.
        if (to->sin_addr.s_addr == 0xFFFFFFFFu) {
            ++broadcasts;
            return length;
        }
        return Layer::sendto(s, data, length, flags, to);
    }
    int setsockopt(Sock::SOCKET s, int level, int name, const void* value, int length) override {
        {
            std::lock_guard<std::mutex> l(lock);
            // The value is read as an int, so an option passed through this layer must point to at
            // least that many bytes.
            options.push_back({level, name, *static_cast<const int*>(value)});
        }
        return Layer::setsockopt(s, level, name, value, length);
    }
    int select(Sock::SOCKSET* readset, Sock::SOCKSET* writeset, Sock::SOCKSET* exceptset,
               const Sock::TIMEVAL* timeout) override {
        // The count is noted before the real call, which cuts the set down to the ready sockets.
        // Calls without a read set, such as the one in CanSend, are not recorded.
        if (readset) {
            std::lock_guard<std::mutex> l(lock);
            readSelects.push_back(readset->m_count);
        }
        return Layer::select(readset, writeset, exceptset, timeout);
    }
    // Fails for any name, so the host-not-found case does not depend on the machine's name
    // service.
    bool gethostbyname(const char*, uint32_t*) override {
        Sock::WSASetLastError(Sock::WSAHOST_NOT_FOUND);
        return false;
    }
    // The values given to SO_BROADCAST so far, oldest first.
    std::vector<int> Broadcast() {
        std::lock_guard<std::mutex> l(lock);
        std::vector<int> out;
        for (const OPTION& o : options)
            if (o.level == SOL_SOCKET && o.name == SO_BROADCAST) out.push_back(o.value);
        return out;
    }

    // Guards sends, options and readSelects, which the driver's thread and the test may both
    // touch. The counters are atomic instead.
    std::mutex lock;
    std::deque<int> sends;
    std::vector<OPTION> options;
    std::vector<uint32_t> readSelects;
    std::atomic<int> binds{0}, connects{0}, broadcasts{0};
    // Serviced by hand only: what the user's thread does while a read is under way, and a
    // failure for the next read.
    std::function<void()> beforeRecv;
    int recvError = 0;
};

class InetTest : public CommTest {
protected:
    RecordingCallback listenerEvents, connectorEvents;
    // Has no effect until a test passes it to Sock::SetLayer.
    ScriptLayer layer;
};

// Follows one stream through its whole life: listen on a port the system picks, connect, accept, a
// message each way, and the loss seen by the accepted side when the connector goes.
TEST_F(InetTest, StreamsConnectAcceptAndCarryDataBothWays) {
    auto* listener = new CONNECTION_TCP(nullptr, &listenerEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    EXPECT_EQ(listener->GetState(), CONNECTION_STATE_ONLINE);
    uint16_t port = listener->GetLocalPort();
    ASSERT_NE(port, 0);

    auto* connector = new CONNECTION_TCP(nullptr, &connectorEvents);
    ASSERT_TRUE(connector->Connect("127.0.0.1", port, 0));
    EXPECT_EQ(connector->GetState(), CONNECTION_STATE_ONLINE);
    ASSERT_EQ(connectorEvents.CountOf(COMM_EVENT_CONNECTED), 1);
    // The connecting side is told on the calling thread, before Connect returns, so no wait is
    // needed. The accepted side is told from another thread, which is why the next step waits.
    EXPECT_EQ(connectorEvents.Of(COMM_EVENT_CONNECTED)[0].thread, std::this_thread::get_id());

    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_NEW_CONNECTION) == 1; }));
    commtest::EVENT accepted = listenerEvents.Of(COMM_EVENT_NEW_CONNECTION)[0];
    EXPECT_NE(accepted.thread, std::this_thread::get_id());
    auto* peer = reinterpret_cast<CONNECTION_INET*>(accepted.first);
    EXPECT_EQ(accepted.second, 4u);
    EXPECT_EQ(accepted.sender, peer);
    EXPECT_EQ(peer->GetState(), CONNECTION_STATE_ONLINE);
    // The ports must match crosswise. This also shows that the connector learned the local port
    // the system gave it.
    EXPECT_EQ(peer->GetRemotePort(), connector->GetLocalPort());
    EXPECT_STREQ(peer->GetAddressText(), "127.0.0.1");

    EXPECT_NE(connector->Send("ping", 4), 0u);
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_RECEIVED) == 1; }));
    EXPECT_EQ(listenerEvents.Of(COMM_EVENT_RECEIVED)[0].data, std::vector<uint8_t>({'p', 'i', 'n', 'g'}));
    EXPECT_EQ(listenerEvents.Of(COMM_EVENT_RECEIVED)[0].sender, peer);
    peer->Send("pong!", 5);
    ASSERT_TRUE(WaitFor([&] { return connectorEvents.CountOf(COMM_EVENT_RECEIVED) == 1; }));
    EXPECT_EQ(connectorEvents.Of(COMM_EVENT_RECEIVED)[0].data.size(), 5u);
    EXPECT_TRUE(WaitFor([&] { return connectorEvents.CountOf(COMM_EVENT_SENT) == 1; }));

    // the connector goes: the peer's next read finds the stream closed
    COMM_releaseconnection(connector);
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_LOST) >= 1; }));
    commtest::EVENT lost = listenerEvents.Of(COMM_EVENT_LOST)[0];
    EXPECT_EQ(lost.first, COMM_PARAM(peer));
    EXPECT_EQ(lost.sender, peer);
    EXPECT_EQ(peer->GetState(), CONNECTION_STATE_LOST);
    COMM_releaseconnection(peer);
    COMM_releaseconnection(listener);
}

// Told to close once flushed, a stream sends what it was given and then ends: the peer reads
// all of it, then the end; the closing side reports itself lost, so its owner releases it.
TEST_F(InetTest, ACloseAfterTheFlushDeliversEverythingThenEndsTheStream) {
    auto* listener = new CONNECTION_TCP(nullptr, &listenerEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    auto* connector = new CONNECTION_TCP(nullptr, &connectorEvents);
    ASSERT_TRUE(connector->Connect("127.0.0.1", listener->GetLocalPort(), 0));
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_NEW_CONNECTION) == 1; }));
    auto* peer = reinterpret_cast<CONNECTION_INET*>(listenerEvents.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
    const std::vector<uint8_t> last = Bytes(3000);
    peer->Send(last.data(), int32_t(last.size()));
    peer->CloseWhenFlushed();
    // Waiting for the loss first makes the count below final: the end of the stream comes after
    // all its data, so nothing more can arrive.
    ASSERT_TRUE(WaitFor([&] { return connectorEvents.CountOf(COMM_EVENT_LOST) >= 1; }));
    ASSERT_EQ(connectorEvents.CountOf(COMM_EVENT_RECEIVED), 1);
    EXPECT_EQ(connectorEvents.Of(COMM_EVENT_RECEIVED)[0].data, last);
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_LOST) >= 1; }));
    EXPECT_EQ(listenerEvents.Of(COMM_EVENT_LOST)[0].first, COMM_PARAM(peer));
    COMM_releaseconnection(peer);
    COMM_releaseconnection(connector);
    COMM_releaseconnection(listener);
}

// Takes a listening UDP connection through empty, normal and oversized datagrams from a plain
// socket, then checks where its own sends go.
TEST_F(InetTest, DatagramsTakeTheSenderAsRemote) {
    Sock::SetLayer(&layer);
    CONNECTION_INFO info = Plain();
    auto* udp = new CONNECTION_UDP(&info, &listenerEvents);
    EXPECT_EQ(udp->GetState(), CONNECTION_STATE_ONLINE);
    ASSERT_TRUE(udp->Listen(nullptr, 0));
    EXPECT_EQ(udp->GetState(), CONNECTION_STATE_ONLINE);
    EXPECT_EQ(udp->IsConnected(), 0);
    // A second Listen on a connection that already listens must succeed without another bind, so
    // the count has to stay as it is.
    int binds = layer.binds;
    EXPECT_TRUE(udp->Listen(nullptr, 0));
    EXPECT_EQ(layer.binds, binds);

    // A socket the driver knows nothing about plays the peer. It is bound to port 0, and
    // getsockname then tells which port it got.
    Sock::SOCKET raw = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(Sock::bind(raw, &from), 0);
    ASSERT_EQ(Sock::getsockname(raw, &from), 0);
    // The listener is bound to all interfaces, an address one cannot sensibly send to, so only its
    // port is kept and the loopback address is put in.
    sockaddr_in to = *udp->GetLocal();
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // an empty datagram is legal: it is skipped and the connection stays online
    ASSERT_EQ(Sock::sendto(raw, "", 0, 0, &to), 0);
    ASSERT_EQ(Sock::sendto(raw, "dgram", 5, 0, &to), 5);
    // Two datagrams were sent but only one event is due: the empty one went first and must have
    // been passed over by now.
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_RECEIVED) == 1; }));
    EXPECT_EQ(udp->GetState(), CONNECTION_STATE_ONLINE);
    EXPECT_STREQ(udp->GetAddressText(), "127.0.0.1");
    EXPECT_EQ(udp->GetRemotePort(), ntohs(from.sin_port));
    // A wrongly reported loss could come a little late, so it is given time to show before the
    // count is taken.
    THREAD_sleep(50);
    EXPECT_EQ(listenerEvents.CountOf(COMM_EVENT_LOST), 0);
    // the longest datagram there is: dropped and said so, its error left for no later report
    std::vector<uint8_t> longest(65507, 0x5A);
    // 65507 is the 65535-byte limit of an IPv4 packet less 20 bytes of IP header and 8 of UDP
    // header. It is far more than the driver's 8192-byte buffer, so the read fails as too long.
    ASSERT_EQ(Sock::sendto(raw, longest.data(), int(longest.size()), 0, &to), int(longest.size()));
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_ERROR) == 1; }));
    EXPECT_EQ(listenerEvents.Of(COMM_EVENT_ERROR)[0].first, COMM_PARAM(COMM_ERROR_PACKET_OVERFLOW));
    EXPECT_NE(Sock::WSAGetLastError(), Sock::WSAEMSGSIZE);
    EXPECT_EQ(listenerEvents.CountOf(COMM_EVENT_RECEIVED), 1);
    EXPECT_EQ(udp->GetState(), CONNECTION_STATE_ONLINE);

    // a plain Send answers the last sender; SendTo with a null host is the same
    udp->SendTo("back", 4, nullptr, 0);
    uint8_t buffer[16];
    // Polled first because the raw socket blocks: a recvfrom with nothing to read would hang the
    // test instead of failing it.
    EXPECT_TRUE(WaitFor([&] {
        Sock::SOCKSET set;
        Sock::SockSet_Zero(&set);
        Sock::SockSet_Add(&set, raw);
        Sock::TIMEVAL now = {0, 0};
        return Sock::select(&set, nullptr, nullptr, &now) > 0;
    }));
    EXPECT_EQ(Sock::recvfrom(raw, buffer, sizeof(buffer), 0, nullptr), 4);

    // broadcasting is switched on for the broadcast text only
    udp->SendBroadcast("all", 3, 9);
    ASSERT_TRUE(WaitFor([&] { return layer.broadcasts == 1; }));
    udp->SendTo("one", 3, "127.0.0.1", ntohs(from.sin_port));
    // The three are "back", "all" and "one". Once all are reported, the option record is complete
    // and can be read.
    ASSERT_TRUE(WaitFor([&] { return listenerEvents.CountOf(COMM_EVENT_SENT) == 3; }));
    std::vector<int> broadcast = layer.Broadcast();
    ASSERT_GE(broadcast.size(), 2u);
    EXPECT_EQ(broadcast[broadcast.size() - 2], 1);
    EXPECT_EQ(broadcast.back(), 0);
    Sock::closesocket(raw);
    COMM_releaseconnection(udp);
}

// A connection to one host takes that host's datagrams only: a stranger's neither arrives nor
// turns the connection's answers to the stranger.
TEST_F(InetTest, AConnectedDatagramRoadTakesOnlyItsHost) {
    Sock::SetLayer(&layer);
    // Makes a loopback UDP socket on a free port and writes the address it got back through the
    // pointer.
    auto bound = [](sockaddr_in* at) {
        Sock::SOCKET s = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        *at = {};
        at->sin_family = AF_INET;
        at->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(Sock::bind(s, at), 0);
        EXPECT_EQ(Sock::getsockname(s, at), 0);
        return s;
    };
    CONNECTION_INFO info = Plain();
    auto* udp = new CONNECTION_UDP(&info, &connectorEvents);
    sockaddr_in hostAt, strangerAt;
    Sock::SOCKET host = bound(&hostAt), stranger = bound(&strangerAt);
    ASSERT_TRUE(udp->Connect("127.0.0.1", ntohs(hostAt.sin_port), 0));
    // The host learns the connection's port from its first datagram.
    udp->Send("hi", 2);
    sockaddr_in client = {};
    uint8_t buffer[16];
    ASSERT_TRUE(WaitFor([&] {
        Sock::SOCKSET set;
        Sock::SockSet_Zero(&set);
        Sock::SockSet_Add(&set, host);
        Sock::TIMEVAL now = {0, 0};
        return Sock::select(&set, nullptr, nullptr, &now) > 0;
    }));
    // The sender's address lands in client, and both raw sockets use it below to reach the
    // connection.
    ASSERT_EQ(Sock::recvfrom(host, buffer, sizeof(buffer), 0, &client), 2);

    // The stranger sends first on purpose. Its datagram is ahead in the queue, so once the host's
    // has been reported, a count of one proves the other was read and dropped and is not merely
    // late.
    ASSERT_EQ(Sock::sendto(stranger, "\x0B", 1, 0, &client), 1);
    ASSERT_EQ(Sock::sendto(host, "host", 4, 0, &client), 4);
    ASSERT_TRUE(WaitFor([&] { return connectorEvents.CountOf(COMM_EVENT_RECEIVED) >= 1; }));
    const auto received = connectorEvents.Of(COMM_EVENT_RECEIVED);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].data, (std::vector<uint8_t>{'h', 'o', 's', 't'}));
    EXPECT_EQ(udp->GetRemotePort(), ntohs(hostAt.sin_port));
    EXPECT_STREQ(udp->GetRemoteAddressText(), "127.0.0.1");
    Sock::closesocket(host);
    Sock::closesocket(stranger);
    COMM_releaseconnection(udp);
}

// Goes through the ways to fail: no host, an unknown name, a port that refuses, and a port already
// taken. Each must leave the state offline and the last error set by Connect or Listen.
TEST_F(InetTest, ConnectAndListenFailures) {
    Sock::SetLayer(&layer);
    auto* tcp = new CONNECTION_TCP(nullptr, &connectorEvents);
    EXPECT_FALSE(tcp->Connect(nullptr, 1, 0));
    EXPECT_EQ(tcp->GetSocket(), Sock::INVALID_SOCKET);

    EXPECT_FALSE(tcp->Connect("no.such.host", 80, 0));
    // The failed look-up must stop the attempt before any connect call. The last error is the
    // general connect failure, not the driver's host-not-found code, which has been replaced by
    // then.
    EXPECT_EQ(layer.connects, 0);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_CONNECT_FAILED);
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_OFFLINE);
    EXPECT_EQ(tcp->GetSocket(), Sock::INVALID_SOCKET);

    // a port nobody listens on: refused
    Sock::SOCKET probe = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 and closing again yields a port that was free a moment ago, so the connect
    // is very likely to be refused.
    Sock::bind(probe, &any);
    Sock::getsockname(probe, &any);
    Sock::closesocket(probe);
    EXPECT_FALSE(tcp->Connect("127.0.0.1", ntohs(any.sin_port), 0));
    // Still one: the two attempts before this one never got as far as connect.
    EXPECT_EQ(layer.connects, 1);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_CONNECT_FAILED);
    EXPECT_EQ(tcp->GetSocket(), Sock::INVALID_SOCKET);  // the next Connect makes a new one

    auto* first = new CONNECTION_TCP(nullptr, &listenerEvents);
    // Empty text is accepted like a null address and means all interfaces.
    ASSERT_TRUE(first->Listen("", 0));
    auto* second = new CONNECTION_TCP(nullptr, &listenerEvents);
    EXPECT_FALSE(second->Listen(nullptr, first->GetLocalPort()));
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_LISTEN_FAILED);
    EXPECT_EQ(second->GetState(), CONNECTION_STATE_OFFLINE);
    for (CONNECTION* c : {static_cast<CONNECTION*>(tcp), static_cast<CONNECTION*>(first), static_cast<CONNECTION*>(second)})
        COMM_releaseconnection(c);
}

// Calls the driver's helpers directly, without any traffic, and checks both the returned code and
// the last error.
TEST_F(InetTest, ErrorTranslation) {
    auto* driver = static_cast<DRIVER_INET*>(COMM_defaultdriver());
    ASSERT_NE(driver, nullptr);
    const struct {
        int winsock;
        int32_t comm;
    } cases[] = {{Sock::WSAEADDRINUSE, COMM_ERROR_ADDRESS_IN_USE}, {Sock::WSAENETDOWN, COMM_ERROR_NETWORK_DOWN},
                 {Sock::WSAECONNREFUSED, COMM_ERROR_REFUSED}, {Sock::WSANOTINITIALISED, COMM_ERROR_NOT_STARTED},
                 {Sock::WSAETIMEDOUT, Sock::WSAETIMEDOUT}};
    for (const auto& c : cases) {
        // TranslateError takes its input from the last socket error, so each case plants one
        // first. The last case has no COMM code of its own and must come back unchanged.
        Sock::WSASetLastError(c.winsock);
        EXPECT_EQ(driver->TranslateError(nullptr), c.comm) << c.winsock;
        EXPECT_EQ(COMM_lasterror(), c.comm);
    }
    CONNECTION_INFO info = Plain();
    auto* udp = new CONNECTION_UDP(&info, &listenerEvents);
    Sock::WSASetLastError(Sock::WSAECONNRESET);
    driver->TranslateError(udp);
    EXPECT_EQ(udp->GetState(), CONNECTION_STATE_ONLINE);  // datagrams are never lost by a reset
    EXPECT_EQ(driver->GetSocketOption(Sock::INVALID_SOCKET, SO_TYPE), 0u);
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_INVALID_SOCKET);
    // The wrong protocol still answers true; the printed assertion is the only sign, so the next
    // line counts it.
    EXPECT_TRUE(driver->SetBroadcast(udp->GetSocket(), COMM_PROTOCOL_TCP, true));
    EXPECT_EQ(commtest::Count(commtest::Printed(), "Assertion Failed: protocol == COMM_PROTOCOL_UDP"), 1);
    COMM_releaseconnection(udp);
}

// Scripted sends, serviced by hand (no driver thread).
class InetManualTest : public InetTest {
protected:
    void SetUp() override {
        settings = {0, 0};
        InetTest::SetUp();
        Sock::SetLayer(&layer);
    }
};

// Feeds SendStream scripted results to check the partial send, the limit on failures and the
// hand-over to the pending output.
TEST_F(InetManualTest, SendsRetryPartialAndFailingResults) {
    auto* listener = new CONNECTION_TCP(nullptr, &listenerEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    auto* tcp = new CONNECTION_TCP(nullptr, &connectorEvents);
    ASSERT_TRUE(tcp->Connect("127.0.0.1", listener->GetLocalPort(), 0));
    auto* driver = static_cast<DRIVER_INET*>(tcp->GetDriver());

    std::vector<uint8_t> data(500, 1);
    PACKET packet(nullptr, 0, 500);
    packet.Write(data.data(), 500);
    // The first call takes 300 of 500 bytes, the second is offered the remaining 200 and takes
    // them.
    layer.sends = {300, 200};
    EXPECT_EQ(tcp->DriverSend(&packet), 500);
    EXPECT_EQ(packet.GetStatus(), PACKET_STATUS_SENT);

    PACKET failing(nullptr, 0, 500);
    failing.Write(data.data(), 500);
    // After 100 bytes come five results without progress, errors and zeros alike. That reaches
    // kSendAttempts, so the driver gives up and returns 100.
    layer.sends = {100, -Sock::WSAECONNABORTED, 0, -Sock::WSAECONNABORTED, 0, -Sock::WSAECONNABORTED};
    EXPECT_EQ(driver->Send(tcp, &failing), 100);

    // a full socket: the rest waits and the packet counts as taken over
    PACKET blocked(nullptr, 0, 500);
    blocked.Write(data.data(), 500);
    // The first Send uses two entries: 120 bytes go out, then the socket is full and 380 wait. The
    // third entry meets the flush at the start of the next Send, so all 500 of its bytes queue
    // behind them, making 880.
    layer.sends = {120, -Sock::WSAEWOULDBLOCK, -Sock::WSAEWOULDBLOCK};
    EXPECT_EQ(driver->Send(tcp, &blocked), 500);
    EXPECT_EQ(tcp->GetPendingLength(), 380);
    EXPECT_EQ(driver->Send(tcp, &packet), 500);  // behind what waits, never past it
    EXPECT_EQ(tcp->GetPendingLength(), 880);
    // The script is used up, so this pass flushes the 880 bytes through the real socket.
    COMM_update();
    EXPECT_EQ(tcp->GetPendingLength(), 0);
    for (CONNECTION* c : {static_cast<CONNECTION*>(tcp), static_cast<CONNECTION*>(listener)}) COMM_releaseconnection(c);
    COMM_update();
}

TEST_F(InetManualTest, APeerThatStopsReadingIsLost) {
    auto* listener = new CONNECTION_TCP(nullptr, &listenerEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    int small = 4096;
    // Set before the connect, so the far end starts with the small buffer. Together with the small
    // send buffer below it makes the stream fill early.
    Sock::setsockopt(listener->GetSocket(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    CONNECTION_INFO info = Plain();
    info.m_queued = 0;
    auto* tcp = new CONNECTION_TCP(&info, &connectorEvents);
    ASSERT_TRUE(tcp->Connect("127.0.0.1", listener->GetLocalPort(), 0));
    Sock::setsockopt(tcp->GetSocket(), SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    std::vector<uint8_t> chunk(8000, 5);
    // nobody reads on the far side: the socket fills, the rest waits, then the bound is passed
    for (int i = 0; i < 400 && tcp->GetState() == CONNECTION_STATE_ONLINE; ++i) tcp->Send(chunk.data(), 8000);
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_LOST);
    // An append that would pass the limit is refused and loses the connection, so the limit itself
    // is not crossed.
    EXPECT_LE(tcp->GetPendingLength(), int32_t(CONNECTION_INET::kPendingLimit));
    // the owner hears why, once: the stream dropped no message without a word
    const auto errors = connectorEvents.Of(COMM_EVENT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, COMM_PARAM(COMM_ERROR_QUEUE_FULL));
    for (CONNECTION* c : {static_cast<CONNECTION*>(tcp), static_cast<CONNECTION*>(listener)}) COMM_releaseconnection(c);
    COMM_update();
}

// The user may release a connection while the read pass is reading it; a stream that ends or
// is reset in that read must not turn the release into a loss, or the connection would never go.
TEST_F(InetManualTest, AReleaseDuringTheReadIsKeptWhenTheStreamFails) {
    CONNECTION_INFO info = Plain();  // no packetizer: its sends would run a read pass of their own
    auto* listener = new CONNECTION_TCP(&info, &listenerEvents);
    ASSERT_TRUE(listener->Listen(nullptr, 0));
    DRIVER* driver = listener->GetDriver();
    const struct {
        const char* what;
        bool reset;
    } cases[] = {{"peer closed", false}, {"peer reset", true}};
    for (const auto& c : cases) {
        listenerEvents.Clear();
        connectorEvents.Clear();
        auto* tcp = new CONNECTION_TCP(&info, &connectorEvents);
        ASSERT_TRUE(tcp->Connect("127.0.0.1", listener->GetLocalPort(), 0)) << c.what;
        // One pass by hand accepts the peer.
        COMM_update();
        ASSERT_EQ(listenerEvents.CountOf(COMM_EVENT_NEW_CONNECTION), 1) << c.what;
        auto* peer = reinterpret_cast<CONNECTION*>(listenerEvents.Of(COMM_EVENT_NEW_CONNECTION)[0].first);
        // something to read on the connection: the end of the stream, or data whose read fails
        if (c.reset)
            peer->Send("x", 1);
        else
            COMM_releaseconnection(peer);
        COMM_update();
        // The release happens inside the driver's recv call, after select found the socket ready
        // and before ReadStream acts on the result.
        layer.beforeRecv = [&] { COMM_releaseconnection(tcp); };
        // The byte sent by the peer only makes the socket readable; the read itself is made to
        // fail with a reset.
        if (c.reset) layer.recvError = Sock::WSAECONNRESET;
        COMM_update();
        layer.beforeRecv = nullptr;
        // The connection must have left the driver's blocks, and without a loss event, since its
        // owner had already let it go.
        EXPECT_EQ(driver->FindBlock(tcp), nullptr) << c.what;
        EXPECT_EQ(connectorEvents.CountOf(COMM_EVENT_LOST), 0) << c.what;
        // In the other case the peer was released earlier, to end the stream.
        if (c.reset) COMM_releaseconnection(peer);
        COMM_update();
    }
    COMM_releaseconnection(listener);
    COMM_update();
}

TEST_F(InetManualTest, DestroyingAnOfflineConnectionClosesTheSocketItStillHolds) {
    auto* first = new CONNECTION_TCP(nullptr, &listenerEvents);
    ASSERT_TRUE(first->Listen(nullptr, 0));
    auto* second = new CONNECTION_TCP(nullptr, &listenerEvents);
    // The port is taken, so the bind fails and the connection stays offline, but it keeps the
    // socket made for the attempt.
    EXPECT_FALSE(second->Listen(nullptr, first->GetLocalPort()));
    EXPECT_EQ(second->GetState(), CONNECTION_STATE_OFFLINE);
    Sock::SOCKET held = second->GetSocket();
    ASSERT_NE(held, Sock::INVALID_SOCKET);
    delete second;
    // fcntl fails on a descriptor that is no longer open, which shows the destructor closed it.
    // Nothing may open a descriptor in between, as the number could be reused.
    EXPECT_EQ(fcntl(int(held), F_GETFD), -1);
    COMM_releaseconnection(first);
    COMM_update();
}

// A batch holds 64 sockets, so 70 connections need one select for 64 and one for the remaining 6.
// The UDP connections are online from construction and need no Listen to be part of the pass.
TEST_F(InetManualTest, SeventyConnectionsTakeTwoReadinessCalls) {
    CONNECTION_INFO info = Plain();
    std::vector<CONNECTION_UDP*> all;
    for (int i = 0; i < 70; ++i) all.push_back(new CONNECTION_UDP(&info, &listenerEvents));
    DRIVER* driver = COMM_defaultdriver();
    // Drops anything recorded while the connections were made, so only the one pass below is
    // counted.
    layer.readSelects.clear();
    driver->Update(DRIVER_UPDATE_READ);
    EXPECT_EQ(layer.readSelects, std::vector<uint32_t>({64, 6}));
    for (CONNECTION_UDP* c : all) COMM_releaseconnection(c);
    COMM_update();
}

// The host's one datagram socket takes every racer's states: a pass reads all that wait, up to
// its bound, where it used to read one.
TEST_F(InetManualTest, APassReadsTheWaitingDatagramsUpToItsBound) {
    CONNECTION_INFO info = Plain();
    auto* udp = new CONNECTION_UDP(&info, &listenerEvents);
    ASSERT_TRUE(udp->Listen(nullptr, 0));
    Sock::SOCKET raw = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to = *udp->GetLocal();
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int extra = 10;
    // 64 + 10 = 74 datagrams wait in the socket before the first pass. That pass must stop at 64,
    // and the second takes the last 10 and ends when its poll finds nothing more.
    for (int i = 0; i < DRIVER_INET::kDatagramsPerPass + extra; ++i) ASSERT_EQ(Sock::sendto(raw, "d", 1, 0, &to), 1);
    DRIVER* driver = COMM_defaultdriver();
    driver->Update(DRIVER_UPDATE_READ);
    EXPECT_EQ(listenerEvents.CountOf(COMM_EVENT_RECEIVED), DRIVER_INET::kDatagramsPerPass);
    driver->Update(DRIVER_UPDATE_READ);
    EXPECT_EQ(listenerEvents.CountOf(COMM_EVENT_RECEIVED), DRIVER_INET::kDatagramsPerPass + extra);
    Sock::closesocket(raw);
    COMM_releaseconnection(udp);
    COMM_update();
}

}  // namespace driver_inet_test
