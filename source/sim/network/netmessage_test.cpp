#include "source/sim/network/netmessage.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <thread>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/module_packetizer.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/server.h"

namespace netmessage_test {

using namespace TARNCOMM;
using commtest::WaitFor;

// Both ends run in this process: each end's handler says which machine it stands for.
class End : public NetMessage {
public:
    explicit End(bool host) : m_host(host) {}

protected:
    bool IsServerMachine() override { return m_host; }

private:
    bool m_host;
};

CONNECTION_INET* OpenListeningDatagrams() {
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection) {
        if (c->GetProtocol() != COMM_PROTOCOL_UDP || c->IsConnected()) continue;
        auto* inet = static_cast<CONNECTION_INET*>(c);
        if (inet->GetLocalPort() != 0) return inet;
    }
    return nullptr;
}

ClientRecord RecordOf(int16_t id) {
    ClientRecord r;
    std::memset(&r, 0, sizeof(r));
    r.m_id = id;
    server()->Get(&r, &r);
    return r;
}

std::vector<uint8_t> Message(uint8_t id, uint32_t length) {
    std::vector<uint8_t> m(length, 0);
    m[0] = id;
    return m;
}

// A client by hand on a raw stream: the framing of the comm layer's packetizer, one chunk a
// message.
struct RawClient {
    Sock::SOCKET s = Sock::INVALID_SOCKET;
    std::vector<uint8_t> in;
    explicit RawClient(uint16_t port) {
        s = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        EXPECT_EQ(Sock::connect(s, &to), 0);
        Sock::ioctlsocket_nonblocking(s, 1);
    }
    ~RawClient() { Sock::closesocket(s); }
    void Send(const std::vector<uint8_t>& message, uint32_t id = 1) {
        PACKETIZER_HEADER h = {MODULE_PACKETIZER::kMagic, id, uint32_t(message.size()), 0, uint16_t(message.size()),
                               {0, 0, 0, 0}};
        std::vector<uint8_t> bytes(MODULE_PACKETIZER::kHeaderSize);
        MODULE_PACKETIZER::EncodeHeader(h, bytes.data());
        bytes.insert(bytes.end(), message.begin(), message.end());
        EXPECT_EQ(Sock::send(s, bytes.data(), int(bytes.size()), 0), int(bytes.size()));
    }
    // Reads what waits; true once the host ended the stream.
    bool Ended() {
        uint8_t buffer[4096];
        for (;;) {
            int n = Sock::recv(s, buffer, sizeof buffer, 0);
            if (n == 0) return true;
            if (n < 0) return Sock::WSAGetLastError() != Sock::WSAEWOULDBLOCK;
            in.insert(in.end(), buffer, buffer + n);
        }
    }
    // The kinds of the messages read so far.
    std::vector<uint8_t> Kinds() {
        std::vector<uint8_t> kinds;
        for (size_t at = 0; at + MODULE_PACKETIZER::kHeaderSize < in.size();) {
            PACKETIZER_HEADER h;
            MODULE_PACKETIZER::DecodeHeader(in.data() + at, &h);
            if (h.m_index == 0) kinds.push_back(in[at + MODULE_PACKETIZER::kHeaderSize]);
            at += MODULE_PACKETIZER::kHeaderSize + h.m_size;
        }
        return kinds;
    }
};

std::vector<uint8_t> Join(const char* name) {
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::snprintf(connect.name, sizeof connect.name, "%s", name);
    return NetMsg_Build(connect);
}

class NetMessageTest : public aitest::SystemsTest {
protected:
    NetMessageTest() : SystemsTest("netmessage") {}
    void SetUp() override {
        SystemsTest::SetUp();
        Sock::SetLoopbackOnly(true);
        Sock::WSAStartup(0x0202);
        gNetLogFile.Close();
        // What an earlier test's server logged is not this test's.
        std::remove(Fs_MapPath((std::string(GetSaveDataPath()) + "netlog.txt").c_str()).c_str());
        nettest::ResetClients(server());
        NetDiagnostics::Reset();
        Network::ForgetRefusals(nullptr);
        client()->ClearRecord();
    }
    void TearDown() override {
        nettest::ResetClients(server());
        gNetLogFile.Close();
        SystemsTest::TearDown();
        Sock::WSACleanup();
        Sock::SetLoopbackOnly(false);
    }
    std::string Log() {
        std::string text;
        FILE* f = Fs_fopen((std::string(GetSaveDataPath()) + "netlog.txt").c_str(), "rb");
        if (!f) return text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
        std::fclose(f);
        return text;
    }
    bool Logged(const std::string& line) { return Log().find(line) != std::string::npos; }
};

// The host's own player: no socket, and each side's handler runs on the sender's thread.
TEST_F(NetMessageTest, OnAHostTheLocalPlayerJoinsByDirectCalls) {
    server()->SetRunning(true);
    ASSERT_TRUE(Network::Connect("10.0.0.1", 8511));
    const ClientRecord& toServer = client()->GetConnectionRecord();
    EXPECT_EQ(toServer.m_id, 1);
    EXPECT_EQ(toServer.m_local, 1u);
    EXPECT_EQ(toServer.m_server, 1u);
    EXPECT_EQ(toServer.m_tcp, nullptr);
    ClientRecord mine = RecordOf(1);
    EXPECT_EQ(mine.m_local, 1u);
    EXPECT_EQ(mine.m_server, 0u);
    const std::vector<nettest::HeardMessage> heard = nettest::Heard(server());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].bytes.size(), 92u);
    EXPECT_EQ(heard[0].bytes[0], MSG_CLIENT_CONNECT);
    EXPECT_STREQ(reinterpret_cast<const char*>(heard[0].bytes.data() + 8), "SERVER");

    // The join itself was answered the same way: the new player, to every client.
    ASSERT_GE(nettest::Received(client()).size(), 1u);
    EXPECT_EQ(nettest::Received(client())[0][0], MSG_SERVER_CLIENTJOINED);
    EXPECT_STREQ(reinterpret_cast<const char*>(nettest::Received(client())[0].data() + 6), "SERVER");
    EXPECT_EQ((NetDiagnostics::GetCombined().GetSentCount() + NetDiagnostics::GetCombined().GetReceivedCount()), 0u) << "nothing went over the network";
    EXPECT_FALSE(Logged("Connect()"));

    netgame()->OnPlayerJoined(5, "Host", 1);
    Network::CloseConnection(&mine);
    EXPECT_EQ(server()->Count(), 0);
    EXPECT_EQ(netgame()->Count(), 0) << "the client's players leave with it";
    EXPECT_EQ(client()->GetState(), CLIENT_STATE_DISCONNECTED);
    server()->SetRunning(false);
}

// What arrives is checked before anything reads it.
TEST_F(NetMessageTest, BadMessagesAndStrangersGoNoFurther) {
    End host(true), guest(false);
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    auto* stranger = new CONNECTION_UDP(&info, gNet);
    stranger->Disconnect();

    const std::vector<uint8_t> huge = Message(MSG_CLIENT_CHAT, 70000);
    host.OnReceive(stranger, huge.data(), uint32_t(huge.size()));
    EXPECT_EQ((NetDiagnostics::GetCombined().GetSentCount() + NetDiagnostics::GetCombined().GetReceivedCount()), 0u);
    EXPECT_TRUE(Logged("message refused from : MSG_CLIENT_CHAT of 70000 bytes\n"));

    struct Case {
        std::vector<uint8_t> bytes;
        const char* what;
    };
    const Case cases[] = {
        {{}, "empty"},
        {{MSG_CLIENT_GAMESTATE}, "the id alone"},
        {Message(MSG_CLIENT_ADDCONNECTION, 5), "one byte short"},
        {Message(MSG_SERVER_RACERUPDATE, 104), "the short racer update"},
        {Message(200, 8), "no such kind"},
    };
    const uint8_t none = 0;
    for (const Case& c : cases) {
        const uint32_t before = NetDiagnostics::GetMessageStat(0).GetReceivedCount();
        host.OnReceive(stranger, c.bytes.empty() ? &none : c.bytes.data(), uint32_t(c.bytes.size()));
        guest.OnReceive(stranger, c.bytes.empty() ? &none : c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(NetDiagnostics::GetMessageStat(0).GetReceivedCount(), before + 2) << c.what;
    }
    EXPECT_TRUE(nettest::Heard(server()).empty());
    EXPECT_TRUE(nettest::Received(client()).empty());
    // each reason once for the connection, however often it comes
    EXPECT_EQ(commtest::Count(Log(), "message refused from "), 2);
    EXPECT_TRUE(Logged("message refused from : unknown kind -1\n"));

    // a whole message from a connection no record holds
    const std::vector<uint8_t> state = Message(MSG_CLIENT_GAMESTATE, 6);
    host.OnReceive(stranger, state.data(), uint32_t(state.size()));
    EXPECT_TRUE(Logged("unknown client on UDP, "));
    guest.OnReceive(stranger, state.data(), uint32_t(state.size()));
    EXPECT_TRUE(Logged("unknown server on UDP, "));
    EXPECT_TRUE(nettest::Heard(server()).empty());
    EXPECT_TRUE(nettest::Received(client()).empty());
    COMM_releaseconnection(stranger);
}

// The server's datagram road carries only the kinds a server sends by datagram: a stranger
// who reaches the client's datagram port cannot deny a car or end the game.
TEST_F(NetMessageTest, OnlyDatagramKindsComeByDatagram) {
    End guest(false);
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    auto* datagrams = new CONNECTION_UDP(&info, gNet);
    datagrams->Disconnect();
    ClientRecord& record = client()->GetConnectionRecord();
    record.m_active = 1;
    record.m_udp = datagrams;
    const struct {
        std::vector<uint8_t> bytes;
        bool taken;
    } cases[] = {
        {Message(MSG_SERVER_CARREQUESTDENIED, 4), false},
        {Message(MSG_SERVER_DISCONNECT, 8), false},
        {Message(MSG_SERVER_GAMEDATA, 104), false},
        {Message(MSG_PING_REPLY, 8), true},
        {Message(MSG_PING, 8), true},
    };
    for (const auto& c : cases) {
        const size_t before = nettest::Received(client()).size();
        guest.OnReceive(datagrams, c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(nettest::Received(client()).size(), before + (c.taken ? 1 : 0)) << int(c.bytes[0]);
    }
    EXPECT_TRUE(Logged("unknown kind from server on UDP, "));
    client()->ClearRecord();
    COMM_releaseconnection(datagrams);
}

// A record's datagrams are taken only from the host its stream comes from.
TEST_F(NetMessageTest, AddConnectionChecksTheSender) {
    End host(true);
    CONNECTION_INFO info;
    info.m_usePacketizer = 1;
    auto* stream = new CONNECTION_TCP(&info, gNet);
    stream->Disconnect();
    info.m_usePacketizer = 0;
    auto* datagrams = new CONNECTION_UDP(&info, gNet);
    datagrams->Disconnect();

    ClientRecord r;
    std::memset(&r, 0, sizeof(r));
    r.m_id = 4;
    r.m_active = 1;
    server()->Add(&r, "listnode");
    const std::vector<uint8_t> add = {MSG_CLIENT_ADDCONNECTION, 0, 4, 0, 0, 0};

    host.OnReceive(datagrams, add.data(), uint32_t(add.size()));  // the record has no stream
    EXPECT_EQ(RecordOf(4).m_udp, nullptr);
    EXPECT_TRUE(Logged("MSG_CLIENT_ADDCONNECTION refused on UDP"));

    host.OnReceive(stream, add.data(), uint32_t(add.size()));
    EXPECT_EQ(RecordOf(4).m_tcp, stream);
    EXPECT_TRUE(Logged("error: MSG_CLIENT_ADDCONNECTION on TCP connection, expected on UDP!!\n"));
    EXPECT_TRUE(nettest::Heard(server()).empty()) << "not routed further";

    const std::vector<uint8_t> other = {MSG_CLIENT_ADDCONNECTION, 0, 9, 0, 0, 0};
    host.OnReceive(datagrams, other.data(), uint32_t(other.size()));  // no such record
    EXPECT_EQ(server()->Count(), 1);
    server()->Clear();
    COMM_releaseconnection(stream);
    COMM_releaseconnection(datagrams);
}

// Two ends over 127.0.0.1: the stream, the control answer, the datagram connection, the loss
// of each.
TEST_F(NetMessageTest, AHostAndAClientConnectOverLoopback) {
    // A server in set-up takes the client's join, which follows the control answer.
    server()->SetState(Server::SERVER_STATE_SETUP);
    End hostEnd(true), clientEnd(false);
    Net host, guest;
    host.SetTCPPort(0);
    host.SetUDPPort(0);
    host.Start();
    host.SetMessageHandler(&hostEnd);
    host.Listen();
    ASSERT_TRUE(host.IsStarted());
    const uint16_t tcpPort = host.GetTCPConnection()->GetLocalPort();
    CONNECTION_INET* udpIn = OpenListeningDatagrams();
    ASSERT_NE(udpIn, nullptr);
    const uint16_t udpPort = udpIn->GetLocalPort();
    guest.Start();
    guest.SetMessageHandler(&clientEnd);

    Client* own = client();
    ASSERT_TRUE(guest.ConnectTCP("127.0.0.1", tcpPort, 0));
    EXPECT_EQ(own->GetConnectionRecord().m_tcp, guest.GetTCPConnection());
    EXPECT_EQ(own->GetConnectionRecord().m_active, 1u);
    ASSERT_TRUE(WaitFor([&] { return nettest::Received(own).size() == 1; }));
    const std::vector<uint8_t> control = nettest::Received(own)[0];
    ASSERT_EQ(control.size(), 6u);
    EXPECT_EQ(control[0], MSG_SERVER_CONNECTIONCONTROL);
    EXPECT_EQ(control[2] | control[3] << 8, 1) << "the first client id";
    EXPECT_EQ(RecordOf(1).m_active, 1u);

    own->GetConnectionRecord().m_id = 1;
    ASSERT_TRUE(guest.ConnectUDP("127.0.0.1", udpPort, 0));
    ASSERT_TRUE(WaitFor([&] { return RecordOf(1).m_udp != nullptr; }));
    EXPECT_TRUE(Logged("MSG_CLIENT_ADDCONNECTION on UDP, 127.0.0.1:"));
    EXPECT_EQ(std::string(RecordOf(1).m_address), "127.0.0.1");

    const std::vector<uint8_t> state = {MSG_CLIENT_GAMESTATE, 0, 1, 0, 5, 0};
    Network::SendMessage(&own->GetConnectionRecord(), state.data(), 6, NET_SEND_UDP);
    // the client answered the connection control with its connect before, and its own
    // pings may come between
    auto statesHeard = [&] {
        int n = 0;
        for (const nettest::HeardMessage& h : nettest::Heard(server())) n += h.clientId == 1 && h.bytes == state;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return statesHeard() == 1; }));
    EXPECT_EQ(nettest::Heard(server())[0].bytes[0], MSG_CLIENT_CONNECT);
    EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_CLIENT_GAMESTATE).GetSentCount(), 1u);
    EXPECT_EQ(NetDiagnostics::GetMessageStat(MSG_CLIENT_GAMESTATE).GetReceivedCount(), 1u);

    // a datagram from another port of the same host is a stranger
    Sock::SOCKET raw = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(udpPort);
    Sock::sendto(raw, reinterpret_cast<const char*>(state.data()), 6, 0, &to);
    ASSERT_TRUE(WaitFor([&] { return Logged("unknown client on UDP, 127.0.0.1:"); }));
    Sock::closesocket(raw);

    // losing the datagrams keeps the record; losing the stream ends it and its players
    netgame()->OnPlayerJoined(3, "Guest", 1);
    Network::SendMessage(&own->GetConnectionRecord(), state.data(), 6, NET_SEND_UDP);
    ASSERT_TRUE(WaitFor([&] { return statesHeard() == 2; }));
    hostEnd.OnConnectionLost(udpIn);
    EXPECT_EQ(server()->Count(), 1);
    EXPECT_EQ(RecordOf(1).m_udp, nullptr);
    EXPECT_NE(RecordOf(1).m_tcp, nullptr);

    guest.Stop();
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
    EXPECT_EQ(netgame()->Count(), 0);
    host.Stop();
}

// Streams that never join cost the host their buffers: only so many wait at once from one
// address, each only a few seconds; a refused or sent-away stream is ended, and its record goes.
TEST_F(NetMessageTest, StreamsThatDoNotJoinAreBoundedAndEnded) {
    server()->SetState(Server::SERVER_STATE_SETUP);
    End hostEnd(true);
    Net host;
    host.SetTCPPort(0);
    host.SetUDPPort(0);
    host.Start();
    host.SetMessageHandler(&hostEnd);
    host.Listen();
    ASSERT_TRUE(host.IsStarted());
    const uint16_t port = host.GetTCPConnection()->GetLocalPort();

    RawClient player(port);
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 1; }));
    player.Send(Join("Racer"));
    ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 1; }));
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 10; ++i) idle.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(WaitFor([&] { return Logged("connection refused, 8 streams waiting to join (8 from 127.0.0.1)"); }));
    EXPECT_EQ(server()->Count(), 9) << "the player's and eight waiting";
    ASSERT_TRUE(WaitFor([&] { return idle[8]->Ended() && idle[9]->Ended(); }));
    // a refused stream is told why, as a refused join is
    const std::vector<uint8_t> turnedAway = {MSG_SERVER_CHAT, MSG_SERVER_DISCONNECT};
    EXPECT_EQ(idle[8]->Kinds(), turnedAway);

    // a few seconds later the silent ones are ended; the player stays
    THREAD_sleep(5100);
    Network::CloseSilentConnections();
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 1; }));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(WaitFor([&] { return idle[i]->Ended(); })) << i;
        EXPECT_EQ(idle[i]->Kinds(), (std::vector<uint8_t>{MSG_SERVER_CONNECTIONCONTROL, MSG_SERVER_CHAT,
                                                           MSG_SERVER_DISCONNECT})) << i;
    }
    EXPECT_TRUE(Logged("connection closed, 127.0.0.1: no join within 5000 ms"));
    EXPECT_FALSE(player.Ended());

    // one player a connection: a second join is refused, the first player stays
    player.Send(Join("Again"), 2);
    ASSERT_TRUE(WaitFor([&] { return Logged("join refused, client 1: a player already"); }));
    EXPECT_EQ(netgame()->Count(), 1);
    // what a client may not send is named in the log, once
    const std::vector<uint8_t> serverOnly = Message(MSG_SERVER_CHAT, 64);
    for (uint32_t id = 3; id < 6; ++id) player.Send(serverOnly, id);
    player.Send({231, 0, 0, 0}, 6);
    ASSERT_TRUE(WaitFor([&] { return Logged("message refused from 127.0.0.1: unknown kind 231"); }));
    EXPECT_EQ(commtest::Count(Log(), "is not a client's"), 1);

    // a client sent away hears why, then its stream ends and its record goes
    ClientRecord record = RecordOf(1);
    ASSERT_NE(record.m_tcp, nullptr);
    server()->SendDisconnect(&record, Server::kDisconnectVoted);
    ASSERT_TRUE(WaitFor([&] { return player.Ended(); }));
    EXPECT_EQ(player.Kinds().back(), MSG_SERVER_DISCONNECT);
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
    host.Stop();
}

// A record the main thread holds keeps its stream: the service thread destroys a lost stream
// only once the hold is let go.
TEST_F(NetMessageTest, AHeldRecordKeepsItsStreamUntilLetGo) {
    End hostEnd(true);
    Net host;
    host.SetTCPPort(0);
    host.SetUDPPort(0);
    host.Start();
    host.SetMessageHandler(&hostEnd);
    host.Listen();
    ASSERT_TRUE(host.IsStarted());
    auto guest = std::make_unique<RawClient>(host.GetTCPConnection()->GetLocalPort());
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 1; }));
    CONNECTION* stream = nullptr;
    {
        HeldClientRecord held(*server(), 0);
        ASSERT_TRUE(held);
        stream = held.Get().m_tcp;
        guest.reset();
        ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
        THREAD_sleep(200);
        EXPECT_TRUE(COMM_isconnection(stream));
        EXPECT_NE(held.Get().m_tcp->Send("late", 4), 0u) << "a send to the held stream is harmless";
    }
    ASSERT_TRUE(WaitFor([&] { return !COMM_isconnection(stream); }));
    host.Stop();
}

}  // namespace netmessage_test
