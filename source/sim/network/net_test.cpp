#include "source/sim/network/net.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/mailbox.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/nettestkit_test.h"

namespace net_test {

using namespace TARNCOMM;
using nettest::RecordingHandler;
using nettest::WaitFor;

int CountConnections() {
    int n = 0;
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection) ++n;
    return n;
}

// The listening datagram connection (the host's UDP IN).
CONNECTION_INET* ListeningDatagrams() {
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection)
        if (c->GetProtocol() == COMM_PROTOCOL_UDP && !c->IsConnected()) return static_cast<CONNECTION_INET*>(c);
    return nullptr;
}

// A raw stream socket on 127.0.0.1 at a port the system picks; listening when asked.
struct RawStream {
    explicit RawStream(bool listening) {
        s = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Sock::bind(s, &any);
        if (listening) Sock::listen(s, 4);
        Sock::getsockname(s, &any);
        port = ntohs(any.sin_port);
    }
    ~RawStream() { Close(); }
    void Close() {
        if (s != Sock::INVALID_SOCKET) Sock::closesocket(s);
        s = Sock::INVALID_SOCKET;
    }
    Sock::SOCKET s;
    uint16_t port;
};

uint32_t Queued(CONNECTION* c) { return c->GetMailbox()->GetCount(); }

int Lines(const std::string& text, const std::string& what) { return commtest::Count(text, what); }

class NetTest : public nettest::NetFixture {
protected:
    NetTest() : NetFixture("net") {}
    ClientRecord Record() {
        ClientRecord r;
        std::memset(&r, 0, sizeof(r));
        return r;
    }
};

TEST_F(NetTest, StartAndStopActOnce) {
    Net net;
    EXPECT_EQ(net.GetTCPPort(), 8511);
    EXPECT_EQ(net.GetUDPPort(), 8512);
    net.Start();
    ASSERT_TRUE(net.IsStarted());
    CONNECTION_TCP* tcp = net.GetTCPConnection();
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(CountConnections(), 3);
    net.Start();
    EXPECT_EQ(net.GetTCPConnection(), tcp);
    EXPECT_EQ(CountConnections(), 3);
    net.Stop();
    EXPECT_FALSE(net.IsStarted());
    EXPECT_FALSE(COMM_isinitialised());
    EXPECT_EQ(net.GetTCPConnection(), nullptr);
    net.Stop();
    EXPECT_FALSE(COMM_isinitialised());
}

// The listen's failure stays visible, but Stop still takes down what Start made, so no
// connection or service thread outlives the manager.
TEST_F(NetTest, AListenOnABusyPortIsLoggedAndStopStillTearsDown) {
    RawStream busy(true);
    Net net;
    net.SetTCPPort(busy.port);
    net.SetUDPPort(0);
    net.Start();
    net.Listen();
    EXPECT_FALSE(net.IsStarted());
    const std::string p = std::to_string(busy.port);
    ASSERT_NE(ListeningDatagrams(), nullptr);
    // Port 0 is the system's pick: logged, and the one a client is told, while the stored one stays.
    const uint16_t picked = ListeningDatagrams()->GetLocalPort();
    ASSERT_NE(picked, 0);
    EXPECT_EQ(net.GetListeningUDPPort(), picked);
    EXPECT_EQ(net.GetUDPPort(), 0);
    EXPECT_EQ(net.GetListeningTCPPort(), busy.port) << "the failed listen holds nothing";
    EXPECT_EQ(Log(), "Listening on TCP port: " + p + "...\nListen() failed on port " + p +
                         ", 10048(WSAEADDRINUSE)\nListening on UDP port: 0...\nThe system picked UDP port " +
                         std::to_string(picked) + "\n");
    net.Stop();
    EXPECT_FALSE(COMM_isinitialised());
    EXPECT_EQ(net.GetTCPConnection(), nullptr);
}

TEST_F(NetTest, ConnectsReportTheirOutcomeAndAFailureLeavesNoSocket) {
    // Held bound but not listening, the port refuses connections: closed, another program could
    // take it, or the connect could pick it as its own port and join itself.
    RawStream closed(false);
    uint16_t nobody = closed.port;
    RawStream listener(true);
    Net net;
    RecordingHandler heard;
    net.Start();
    net.SetMessageHandler(&heard);
    CONNECTION_TCP* tcp = net.GetTCPConnection();

    // port 0 keeps the stored port; the lines show the port as asked
    net.SetTCPPort(nobody);
    EXPECT_FALSE(net.ConnectTCP("127.0.0.1", 0, 0));
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_OFFLINE);
    EXPECT_EQ(tcp->GetSocket(), Sock::INVALID_SOCKET);
    // the refusal itself is reported, not what closing the spent socket ran into
    EXPECT_EQ(Log().rfind("TCP Connect() failed, port 0 to 127.0.0.1:0, 10061(WSAECONNREFUSED)", 0), 0u) << Log();

    EXPECT_TRUE(net.ConnectTCP("127.0.0.1", listener.port, 0));
    EXPECT_EQ(net.GetTCPPort(), listener.port);
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_ONLINE);
    EXPECT_NE(tcp->GetSocket(), Sock::INVALID_SOCKET);
    EXPECT_NE(Log().find("TCP Connect() success, port 0 127.0.0.1:" + std::to_string(listener.port) + "\n"),
              std::string::npos);
    // the connect's report comes on the connecting thread
    ASSERT_EQ(heard.Count('C'), 1);
    EXPECT_EQ(heard.Of('C')[0].connection, tcp);
    EXPECT_EQ(heard.Of('C')[0].thread, std::this_thread::get_id());

    // an online connection is closed before it connects again
    EXPECT_TRUE(net.ConnectTCP("127.0.0.1", 0, 0));
    EXPECT_EQ(heard.Count('C'), 2);

    EXPECT_TRUE(net.ConnectUDP("127.0.0.1", 9, 0));
    EXPECT_EQ(net.GetUDPPort(), 9);
    EXPECT_NE(Log().find("UDP Connect() success, port 0 to 127.0.0.1:9\n"), std::string::npos);

    EXPECT_NE(tcp->GetLocal()->sin_port, 0);
    net.CloseConnections();
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_OFFLINE);
    EXPECT_EQ(tcp->GetLocal()->sin_port, 0);
    EXPECT_EQ(tcp->GetLocal()->sin_addr.s_addr, 0u);
    net.Stop();
}

TEST_F(NetTest, SendsPickTheirConnectionAndTakeNumbers) {
    Net net;
    RecordingHandler heard;
    net.Start();
    net.SetMessageHandler(&heard);
    // offline connections keep what is queued in their mailboxes
    net.CloseConnections();
    CONNECTION_TCP* tcp = net.GetTCPConnection();
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    auto* udp = new CONNECTION_UDP(&info, &net);
    udp->Disconnect();

    ClientRecord r = Record();
    r.m_tcp = tcp;
    const uint8_t chat[] = {26, 'h', 'i'};
    EXPECT_EQ(net.Send(&r, chat, 3, Net::SEND_NUMBERED), 0u);
    EXPECT_EQ(net.Send(&r, chat, 3, Net::SEND_NUMBERED | Net::SEND_UDP), 1u);  // no UDP: over TCP
    EXPECT_EQ(net.Send(&r, chat, 3, 0), 0u);
    EXPECT_EQ(net.Send(&r, chat, 3, Net::SEND_NUMBERED), 2u);
    EXPECT_EQ(Queued(tcp), 4u);
    EXPECT_EQ(r.m_lastSentId, 26);
    EXPECT_EQ(r.m_lastSendTime, Net::GetTime());

    r.m_udp = udp;
    std::strcpy(r.m_address, "127.0.0.1");
    r.m_udpPort = 9000;
    const uint8_t spam[] = {37, 1, 2, 3};
    EXPECT_EQ(net.Send(&r, spam, 4, Net::SEND_UDP), 0u);
    ASSERT_EQ(Queued(udp), 1u);
    EXPECT_EQ(udp->GetMailbox()->GetFirst()->GetHost(), nullptr);  // no server here: to the connected peer
    EXPECT_EQ(r.m_lastSentId, 37);

    // nothing to send on: nothing happens, but the number is taken
    ClientRecord none = Record();
    EXPECT_EQ(net.Send(&none, chat, 3, Net::SEND_NUMBERED), 3u);
    EXPECT_EQ(net.Send(nullptr, chat, 3, Net::SEND_NUMBERED), 0u);
    EXPECT_EQ(net.Send(&r, nullptr, 3, 0), 0u);
    EXPECT_EQ(Queued(tcp), 4u);
    EXPECT_EQ(Queued(udp), 1u);

    // the handler hears of the UDP connection before the TCP one
    net.Disconnect(&r);
    EXPECT_EQ(heard.Kinds(), "LL");
    EXPECT_EQ(heard.Of('L')[0].connection, udp);
    EXPECT_EQ(heard.Of('L')[1].connection, tcp);
    COMM_releaseconnection(udp);
    net.Stop();
}

TEST_F(NetTest, EventsReachTheHandlerOnlyWithWhatTheyNeed) {
    Net net;
    RecordingHandler heard;
    net.Start();
    net.SetMessageHandler(&heard);
    CONNECTION_TCP* tcp = net.GetTCPConnection();
    const uint8_t data[] = {42, 0};
    COMM_PARAM bytes = COMM_PARAM(data);
    net.Notify(COMM_EVENT_RECEIVED, bytes, 0, tcp);
    net.Notify(COMM_EVENT_RECEIVED, 0, 2, tcp);
    net.Notify(COMM_EVENT_LOST, 0, 0, tcp);  // the connection's own report names none
    net.Notify(COMM_EVENT_NEW_CONNECTION, 0, 4, tcp);
    net.Notify(COMM_EVENT_USER, bytes, 2, tcp);
    EXPECT_EQ(heard.Kinds(), "");
    net.Notify(COMM_EVENT_RECEIVED, bytes, 2, tcp);
    net.Notify(COMM_EVENT_DISCONNECTED, COMM_PARAM(static_cast<CONNECTION*>(tcp)), 4, tcp);
    EXPECT_EQ(heard.Kinds(), "RL");
    EXPECT_EQ(heard.Of('R')[0].data, std::vector<uint8_t>({42, 0}));
    EXPECT_EQ(Lines(Log(), "Connection lost, "), 1);

    // a stream whose queue is full is ended with a word; the datagram socket, shared by every
    // peer, is not
    CONNECTION_INFO plain;
    plain.m_usePacketizer = 0;
    auto* shared = new CONNECTION_UDP(&plain, &net);
    shared->SetState(CONNECTION_STATE_ONLINE);
    net.Notify(COMM_EVENT_ERROR, COMM_ERROR_QUEUE_FULL, 4096, shared);
    EXPECT_EQ(shared->GetState(), CONNECTION_STATE_ONLINE);
    shared->SetState(CONNECTION_STATE_OFFLINE);
    COMM_releaseconnection(shared);
    tcp->SetState(CONNECTION_STATE_ONLINE);
    net.Notify(COMM_EVENT_ERROR, COMM_ERROR_QUEUE_FULL, 524288, tcp);
    EXPECT_EQ(tcp->GetState(), CONNECTION_STATE_LOST);
    EXPECT_EQ(Lines(Log(), "it takes its messages too slowly (524288 bytes wait)"), 1);
    tcp->SetState(CONNECTION_STATE_OFFLINE);

    // send completions: TCP and datagrams apart
    THREAD_sleep(30);
    net.Notify(COMM_EVENT_SENT, 1, 0, tcp);
    EXPECT_EQ(net.GetLastUDPSendTime(), 0u);
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    auto* udp = new CONNECTION_UDP(&info, &net);
    net.Notify(COMM_EVENT_SENT, 1, 0, udp);
    EXPECT_EQ(net.GetLastUDPSendTime(), Net::GetTime());
    net.ResetLastUDPSendTime();
    EXPECT_EQ(net.GetLastUDPSendTime(), 0u);
    COMM_releaseconnection(udp);
    net.Stop();
}

// A host and a client in one process: two managers over one comm layer.
TEST_F(NetTest, AHostAndAClientTalkOverBothTransports) {
    RecordingHandler hostHeard, clientHeard;
    Net host, client;
    host.SetTCPPort(0);
    host.SetUDPPort(0);
    host.Start();
    host.SetMessageHandler(&hostHeard);
    host.Listen();
    ASSERT_TRUE(host.IsStarted());
    uint16_t tcpPort = host.GetTCPConnection()->GetLocalPort();
    CONNECTION_INET* udpIn = ListeningDatagrams();
    ASSERT_NE(udpIn, nullptr);
    uint16_t udpPort = udpIn->GetLocalPort();

    client.Start();
    client.SetMessageHandler(&clientHeard);
    ASSERT_TRUE(client.ConnectTCP("127.0.0.1", tcpPort, 0));
    ASSERT_TRUE(client.ConnectUDP("127.0.0.1", udpPort, 0));
    ASSERT_EQ(clientHeard.Kinds(), "CC");
    EXPECT_EQ(clientHeard.Of('C')[0].connection, client.GetTCPConnection());
    EXPECT_EQ(clientHeard.Of('C')[1].thread, std::this_thread::get_id());
    ASSERT_TRUE(WaitFor([&] { return hostHeard.Count('N') == 1; }));
    nettest::HEARD accepted = hostHeard.Of('N')[0];
    EXPECT_NE(accepted.thread, std::this_thread::get_id());
    EXPECT_NE(Log().find("new connection, 127.0.0.1 \n"), std::string::npos);

    // the client's record of its server
    ClientRecord toServer = Record();
    toServer.m_server = 1;
    toServer.m_tcp = client.GetTCPConnection();
    toServer.m_udp = static_cast<CONNECTION_UDP*>(clientHeard.Of('C')[1].connection);
    const std::vector<uint8_t> hello = {20, 1, 2, 3, 4, 5};
    const std::vector<uint8_t> state = {37, 9, 8, 7};
    client.Send(&toServer, hello.data(), int32_t(hello.size()), 0);
    client.Send(&toServer, state.data(), int32_t(state.size()), Net::SEND_UDP);
    ASSERT_TRUE(WaitFor([&] { return hostHeard.Count('R') == 2; }));
    for (const nettest::HEARD& h : hostHeard.Of('R')) {
        EXPECT_NE(h.thread, std::this_thread::get_id());
        if (h.connection == accepted.connection)
            EXPECT_EQ(h.data, hello);
        else
            EXPECT_EQ(h.data, state);
    }
    ASSERT_EQ(hostHeard.Of('R')[0].connection == udpIn ? 0 : 1, hostHeard.Of('R')[1].connection == udpIn ? 1 : 0);

    // the host's record of its client, as the datagram left it
    ClientRecord toClient = Record();
    toClient.m_tcp = static_cast<CONNECTION_INET*>(accepted.connection);
    toClient.m_udp = static_cast<CONNECTION_UDP*>(udpIn);
    std::strcpy(toClient.m_address, udpIn->GetAddressText());
    toClient.m_udpPort = udpIn->GetRemotePort();
    const std::vector<uint8_t> control = {8, 0, 1, 0, 0x40, 0x21};
    const std::vector<uint8_t> relay = {38, 1};
    host.Send(&toClient, control.data(), int32_t(control.size()), 0);
    host.Send(&toClient, relay.data(), int32_t(relay.size()), Net::SEND_UDP);
    ASSERT_TRUE(WaitFor([&] { return clientHeard.Count('R') == 2; }));
    for (const nettest::HEARD& h : clientHeard.Of('R'))
        EXPECT_EQ(h.data, h.connection == client.GetTCPConnection() ? control : relay);

    // the client goes: its stream is lost on the host, once on every pass, until the host acts
    client.Stop();
    ASSERT_TRUE(WaitFor([&] { return hostHeard.Count('L') >= 3; }));
    EXPECT_EQ(hostHeard.Of('L')[0].connection, accepted.connection);
    EXPECT_GE(Lines(Log(), "Connection lost, 127.0.0.1 "), 2);
    host.Stop();
    EXPECT_FALSE(COMM_isinitialised());
}

}  // namespace net_test
