#include "source/sim/network/netmessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/server.h"

namespace {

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

CONNECTION_INET* ListeningDatagrams() {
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
        server()->ResetClients();
        NetDiagnostics::Reset();
        client()->ClearRecord();
    }
    void TearDown() override {
        server()->ResetClients();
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
    const std::vector<Server::HeardMessage> heard = server()->GetHeard();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].bytes.size(), 92u);
    EXPECT_EQ(heard[0].bytes[0], MSG_CLIENT_CONNECT);
    EXPECT_STREQ(reinterpret_cast<const char*>(heard[0].bytes.data() + 8), "SERVER");

    // The join itself was answered the same way: the new player, to every client.
    ASSERT_GE(client()->GetReceived().size(), 1u);
    EXPECT_EQ(client()->GetReceived()[0][0], MSG_SERVER_CLIENTJOINED);
    EXPECT_STREQ(reinterpret_cast<const char*>(client()->GetReceived()[0].data() + 6), "SERVER");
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
    EXPECT_EQ(Log(), "") << "dropped without a line";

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
    EXPECT_TRUE(server()->GetHeard().empty());
    EXPECT_TRUE(client()->GetReceived().empty());
    EXPECT_EQ(Log(), "");

    // a whole message from a connection no record holds
    const std::vector<uint8_t> state = Message(MSG_CLIENT_GAMESTATE, 6);
    host.OnReceive(stranger, state.data(), uint32_t(state.size()));
    EXPECT_TRUE(Logged("unknown client on UDP, "));
    guest.OnReceive(stranger, state.data(), uint32_t(state.size()));
    EXPECT_TRUE(Logged("unknown server on UDP, "));
    EXPECT_TRUE(server()->GetHeard().empty());
    EXPECT_TRUE(client()->GetReceived().empty());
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
        const size_t before = client()->GetReceived().size();
        guest.OnReceive(datagrams, c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(client()->GetReceived().size(), before + (c.taken ? 1 : 0)) << int(c.bytes[0]);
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
    EXPECT_TRUE(server()->GetHeard().empty()) << "not routed further";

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
    CONNECTION_INET* udpIn = ListeningDatagrams();
    ASSERT_NE(udpIn, nullptr);
    const uint16_t udpPort = udpIn->GetLocalPort();
    guest.Start();
    guest.SetMessageHandler(&clientEnd);

    Client* own = client();
    ASSERT_TRUE(guest.ConnectTCP("127.0.0.1", tcpPort, 0));
    EXPECT_EQ(own->GetConnectionRecord().m_tcp, guest.GetTCPConnection());
    EXPECT_EQ(own->GetConnectionRecord().m_active, 1u);
    ASSERT_TRUE(WaitFor([&] { return own->GetReceived().size() == 1; }));
    const std::vector<uint8_t> control = own->GetReceived()[0];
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
        for (const Server::HeardMessage& h : server()->GetHeard()) n += h.clientId == 1 && h.bytes == state;
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return statesHeard() == 1; }));
    EXPECT_EQ(server()->GetHeard()[0].bytes[0], MSG_CLIENT_CONNECT);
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

}  // namespace
