// The host against many and hostile peers over 127.0.0.1: joins and leaves, idle streams,
// broken messages and a datagram flood. Each step is bounded in count and (virtual) time, and
// after each the host must be alive, take a well-formed join, hold a bounded heap and have
// logged its refusals. Runs as the net_soak test only (TZ2_SOAK set): it takes minutes under
// the emulator.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/commtestkit.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/module_packetizer.h"
#include "cmn/tarn/memstd.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/network/server.h"

namespace netsoak_test {

using namespace TARNCOMM;
using commtest::WaitFor;

class HostEnd : public NetMessage {
protected:
    bool IsServerMachine() override { return true; }
};

std::vector<uint8_t> Frame(const std::vector<uint8_t>& body, uint32_t id, uint32_t total, uint16_t size) {
    PACKETIZER_HEADER h = {MODULE_PACKETIZER::kMagic, id, total, 0, size, {0, 0, 0, 0}};
    std::vector<uint8_t> bytes(MODULE_PACKETIZER::kHeaderSize);
    MODULE_PACKETIZER::EncodeHeader(h, bytes.data());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

std::vector<uint8_t> Framed(const std::vector<uint8_t>& message, uint32_t id) {
    return Frame(message, id, uint32_t(message.size()), uint16_t(message.size()));
}

// A peer by hand on a raw stream from a loopback address of its own choosing.
struct Peer {
    Sock::SOCKET s = Sock::INVALID_SOCKET;
    bool ended = false;
    std::vector<uint8_t> in;
    Peer(uint16_t port, const char* from = "127.0.0.1") {
        s = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in self = {};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = inet_addr(from);
        Sock::bind(s, &self);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        EXPECT_EQ(Sock::connect(s, &to), 0);
        Sock::ioctlsocket_nonblocking(s, 1);
    }
    ~Peer() { Sock::closesocket(s); }
    void Raw(const std::vector<uint8_t>& bytes) { Sock::send(s, bytes.data(), int(bytes.size()), 0); }
    void Send(const std::vector<uint8_t>& message, uint32_t id = 1) { Raw(Framed(message, id)); }
    bool Ended() {
        uint8_t buffer[4096];
        while (!ended) {
            int n = Sock::recv(s, buffer, sizeof buffer, 0);
            if (n > 0) {
                in.insert(in.end(), buffer, buffer + n);
                continue;
            }
            if (n == 0 || Sock::WSAGetLastError() != Sock::WSAEWOULDBLOCK) ended = true;
            break;
        }
        return ended;
    }
    bool Heard(uint8_t kind) { return Count(kind) > 0; }
    // The messages of the kind heard so far (whole messages of one chunk, as the host's are).
    int Count(uint8_t kind, int16_t sender = 0, bool bySender = false) {
        Ended();
        int n = 0;
        for (size_t at = 0; at + MODULE_PACKETIZER::kHeaderSize < in.size();) {
            PACKETIZER_HEADER h;
            MODULE_PACKETIZER::DecodeHeader(in.data() + at, &h);
            const uint8_t* m = in.data() + at + MODULE_PACKETIZER::kHeaderSize;
            at += MODULE_PACKETIZER::kHeaderSize + h.m_size;
            if (at > in.size() || h.m_index != 0 || m[0] != kind) continue;
            if (bySender && (h.m_size < 4 || int16_t(m[2] | m[3] << 8) != sender)) continue;
            ++n;
        }
        return n;
    }
    // A long burst on a stream that takes only so much at once: what the host answers is read
    // meanwhile, so neither end waits on the other.
    void SendAll(const std::vector<uint8_t>& bytes) {
        for (size_t at = 0; at < bytes.size();) {
            const int n = Sock::send(s, bytes.data() + at, int(bytes.size() - at), 0);
            if (n > 0) {
                at += size_t(n);
                continue;
            }
            if (Ended()) return;
            THREAD_sleep(1);
        }
    }
};

std::vector<uint8_t> Join(const char* name) {
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::snprintf(connect.name, sizeof connect.name, "%s", name);
    return NetMsg_Build(connect);
}

std::vector<uint8_t> JoinWith(const char* name, const char* password) {
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::snprintf(connect.name, sizeof connect.name, "%s", name);
    std::snprintf(connect.password, sizeof connect.password, "%s", password);
    return NetMsg_Build(connect);
}

std::vector<uint8_t> Chat(int16_t player, const std::string& text) {
    MsgClientChat chat{};
    chat.clientId = player;
    std::snprintf(chat.text, sizeof chat.text, "%s", text.c_str());
    return NetMsg_Build(chat);
}

std::vector<uint8_t> Message(uint8_t id, uint32_t length, uint8_t fill = 0) {
    std::vector<uint8_t> m(length, fill);
    if (length) m[0] = id;
    return m;
}

uint32_t HeapFree() {
    uint32_t free = 0;
    for (int cls = 0; cls < 16; ++cls)
        if (MEMCLASS_get(cls)) free += MEMCLASS_totalfree(cls);
    return free;
}

class NetSoakTest : public aitest::SystemsTest {
protected:
    NetSoakTest() : SystemsTest("netsoak") {}
    void SetUp() override {
        if (!std::getenv("TZ2_SOAK")) GTEST_SKIP() << "the soak runs as net_soak";
        SystemsTest::SetUp();
        Sock::SetLoopbackOnly(true);
        Sock::WSAStartup(0x0202);
        gNetLogFile.Close();
        std::remove(LogPath().c_str());
        nettest::ResetClients(server());
        Network::ForgetRefusals(nullptr);
        server()->GetSettings().maxPlayers = 8;
        server()->SetState(Server::SERVER_STATE_SETUP);
        host.SetTCPPort(0);
        host.SetUDPPort(0);
        host.Start();
        host.SetMessageHandler(&end);
        host.Listen();
        ASSERT_TRUE(host.IsStarted());
        tcpPort = host.GetTCPConnection()->GetLocalPort();
        for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection) {
            auto* inet = static_cast<CONNECTION_INET*>(c);
            if (c->GetProtocol() == COMM_PROTOCOL_UDP && !c->IsConnected() && inet->GetLocalPort()) udpPort = inet->GetLocalPort();
        }
        ASSERT_NE(udpPort, 0);
        baseHeap = HeapFree();
    }
    void TearDown() override {
        if (!std::getenv("TZ2_SOAK")) return;
        host.Stop();
        nettest::ResetClients(server());
        gNetLogFile.Close();
        SystemsTest::TearDown();
        Sock::WSACleanup();
        Sock::SetLoopbackOnly(false);
    }
    std::string LogPath() { return Fs_MapPath((std::string(GetSaveDataPath()) + "netlog.txt").c_str()); }
    std::string Log() {
        std::string text;
        FILE* f = std::fopen(LogPath().c_str(), "rb");
        if (!f) return text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) text.append(buffer, n);
        std::fclose(f);
        return text;
    }
    void Report(const char* step) {
        const int32_t used = int32_t(baseHeap - HeapFree());
        std::printf("soak %-28s heap +%7d bytes, %3d connections, %3d records, %d players\n", step, used,
                    int(COMM_countconnections()), server()->Count(), netgame()->Count());
    }
    // The checks after every step: alive, a join from another address is served and leaves
    // again, and the heap holds no more than a bound over what the host started with.
    void CheckHost(const char* step, const char* refusal) {
        Report(step);
        ASSERT_TRUE(host.IsStarted()) << step;
        {
            Peer joiner(tcpPort, "127.0.0.2");
            ASSERT_TRUE(WaitFor([&] { return joiner.Heard(MSG_SERVER_CONNECTIONCONTROL); })) << step;
            const int before = netgame()->Count();
            joiner.Send(Join("Checker"));
            ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == before + 1; })) << step;
        }
        ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 0 && server()->Count() == 0; })) << step;
        EXPECT_LT(int32_t(baseHeap - HeapFree()), 1 << 20) << step;
        if (refusal) {
            EXPECT_NE(Log().find(refusal), std::string::npos) << step << ": " << refusal;
        }
        Report(step);
    }

    HostEnd end;
    Net host;
    uint16_t tcpPort = 0;
    uint16_t udpPort = 0;
    uint32_t baseHeap = 0;
};

TEST_F(NetSoakTest, AHostOutlastsManyAndHostilePeers) {
    Report("start");

    // 50 clients join and leave in turn; every fifth leaves in the middle of a message
    for (int i = 0; i < 50; ++i) {
        Peer client(tcpPort);
        ASSERT_TRUE(WaitFor([&] { return client.Heard(MSG_SERVER_CONNECTIONCONTROL); })) << i;
        client.Send(Join("Racer"));
        ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 1; })) << i;
        if (i % 5 == 4) {
            std::vector<uint8_t> half = Framed(Message(MSG_CLIENT_CHAT, 72), 2);
            half.resize(half.size() / 2);
            client.Raw(half);
        }
        // leaving: the stream closes with the peer
    }
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
    CheckHost("50 in turn", nullptr);

    // 16 at once: eight play, the rest are told the house is full or refused at the door
    {
        std::vector<std::unique_ptr<Peer>> crowd;
        for (int i = 0; i < 16; ++i) {
            crowd.push_back(std::make_unique<Peer>(tcpPort));
            crowd.back()->Send(Join("Crowd"));
        }
        ASSERT_TRUE(WaitFor([&] {
            int settled = 0;
            for (auto& p : crowd) settled += p->Ended() || p->Heard(MSG_SERVER_CLIENTJOINED);
            return settled == 16;
        }));
        EXPECT_LE(netgame()->Count(), 8);
        Report("16 at once");
    }
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0 && netgame()->Count() == 0; }));
    CheckHost("16 at once, gone", nullptr);

    // 400 idle streams: a few wait, the rest are refused, the waiting ones end after 5 seconds
    {
        std::vector<std::unique_ptr<Peer>> idle;
        for (int i = 0; i < 400; ++i) idle.push_back(std::make_unique<Peer>(tcpPort));
        ASSERT_TRUE(WaitFor([&] {
            int ended = 0;
            for (auto& p : idle) ended += p->Ended();
            return ended >= 392;
        }));
        Report("400 idle");
        EXPECT_LE(server()->Count(), 8);
        THREAD_sleep(5100);
        Network::CloseSilentConnections();
        ASSERT_TRUE(WaitFor([&] {
            int ended = 0;
            for (auto& p : idle) ended += p->Ended();
            return ended == 400;
        }));
    }
    CheckHost("400 idle, ended", "connection closed, 127.0.0.1: no join within 5000 ms");

    // broken framing, and streams that end in the middle of a message, each on a stream of its own
    {
        const std::vector<std::vector<uint8_t>> streams = {
            Frame({}, 1, 0, 0),                                  // length 0
            Frame(Message(MSG_CLIENT_CHAT, 8), 1, 4, 8),         // longer than its frame
            Frame(Message(MSG_CLIENT_CHAT, 64), 1, 0xFFFF, 64),  // announces 0xFFFF, sends 64
            Frame(Message(MSG_CLIENT_CHAT, 64), 1, 0xFFFFFFFFu, 64),
            std::vector<uint8_t>(24, 0x5A),                      // no framing at all
        };
        {
            std::vector<std::unique_ptr<Peer>> broken;
            for (const auto& bytes : streams) {
                broken.push_back(std::make_unique<Peer>(tcpPort));
                broken.back()->Raw(bytes);
            }
            THREAD_sleep(200);
            Report("broken framing");
        }
        ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
        const std::vector<std::vector<uint8_t>> messages = {
            Message(MSG_CLIENT_CHAT, 3),                        // short
            Message(231, 16),                                   // unknown id
            Message(MSG_SPAM, MsgSpam::kSize, 0xC8),            // car index 200
            Message(MSG_CLIENT_REQUESTCAR, 200, 0xFF),          // player -1, a car beyond the table
            Message(MSG_FOCUS, 8, 0x7F),                        // player 32639
            Message(MSG_CLIENT_CONNECT, 92, 'A'),               // name and password unterminated
            Message(MSG_CLIENT_CHAT, 2000, 'B'),                // chat beyond its field, unterminated
            Message(MSG_SERVER_CHAT, 64),                       // the server's kinds
            Message(MSG_SERVER_DISCONNECT, 8),
            Message(MSG_SERVER_GAMEDATA, 300),
        };
        Peer player(tcpPort);
        player.Send(Join("Target"));
        ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 1; }));
        uint32_t id = 2;
        for (const auto& m : messages) player.Send(m, id++);
        player.Send(Message(MSG_PING, 8), id++);
        ASSERT_TRUE(WaitFor([&] { return player.Heard(MSG_PING_REPLY); }));
        Report("malformed");
    }
    ASSERT_TRUE(WaitFor([&] { return server()->Count() == 0; }));
    CheckHost("malformed, gone", "broken framing");
    const std::string log = Log();
    for (const char* refusal : {"unknown kind 231", "is not a client's", "MSG_CLIENT_CHAT of 3 bytes"})
        EXPECT_NE(log.find(refusal), std::string::npos) << refusal;

    // 10,000 datagrams from a stranger at the host's one datagram socket
    {
        Sock::SOCKET raw = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(udpPort);
        std::vector<uint8_t> datagram = Message(MSG_SPAM, MsgSpam::kSize, 0x5A);
        for (int i = 0; i < 10000; ++i) {
            datagram[1] = uint8_t(i);
            datagram[MsgSpam::kSize - 1] = uint8_t(i >> 8);
            Sock::sendto(raw, datagram.data(), int(datagram.size()), 0, &to);
            if (i % 500 == 499) THREAD_sleep(10);
        }
        THREAD_sleep(100);
        Sock::closesocket(raw);
        Report("10000 datagrams");
    }
    CheckHost("10000 datagrams, after", "unknown client on UDP, 127.0.0.1:");
}

// A stream that never sends its join hears nothing of the game, not even on a server with a
// password: neither who joined nor what they say.
TEST_F(NetSoakTest, AStreamThatNeverJoinedHearsNothing) {
    std::snprintf(server()->GetSettings().password, 24, "secret");
    Peer listener(tcpPort, "127.0.0.3");
    ASSERT_TRUE(WaitFor([&] { return listener.Heard(MSG_SERVER_CONNECTIONCONTROL); }));
    Peer talker(tcpPort), hearer(tcpPort, "127.0.0.2");
    talker.Send(JoinWith("Talker", "secret"));
    ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 1; }));
    hearer.Send(JoinWith("Hearer", "secret"));
    ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 2; }));
    NetPlayerInfo first;
    ASSERT_TRUE(netgame()->GetAt(nullptr, 0, NETLIST_HEAD_FIRST, &first));
    talker.Send(Chat(first.clientId, "only for players"), 2);
    ASSERT_TRUE(WaitFor([&] { return hearer.Heard(MSG_SERVER_CHAT); }));
    // The listener's stream ends once its time to join is up: what it heard until then is all.
    THREAD_sleep(5100);
    Network::CloseSilentConnections();
    ASSERT_TRUE(WaitFor([&] { return listener.Ended(); }));
    EXPECT_FALSE(listener.Heard(MSG_SERVER_CLIENTJOINED));
    EXPECT_FALSE(listener.Heard(MSG_SERVER_CLIENTUPDATE));
    // The host's own lines (sender -2) may tell it why it ends; no player's line reaches it.
    for (size_t at = 0; at + MODULE_PACKETIZER::kHeaderSize < listener.in.size();) {
        PACKETIZER_HEADER h;
        MODULE_PACKETIZER::DecodeHeader(listener.in.data() + at, &h);
        const uint8_t* m = listener.in.data() + at + MODULE_PACKETIZER::kHeaderSize;
        if (h.m_index == 0 && m[0] == MSG_SERVER_CHAT && h.m_size >= 4) {
            EXPECT_EQ(int16_t(m[2] | m[3] << 8), Server::kServerSender) << "a player's chat";
        }
        at += MODULE_PACKETIZER::kHeaderSize + h.m_size;
    }
}

// Eight silent streams from each of five addresses, each opened again as the host ends it, fill
// every waiting place: a join from another address still gets in.
TEST_F(NetSoakTest, FiveAddressesCannotLockEveryoneOut) {
    std::vector<std::unique_ptr<Peer>> crowd;
    const char* const from[] = {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"};
    for (const char* address : from)
        for (int i = 0; i < 8; ++i) crowd.push_back(std::make_unique<Peer>(tcpPort, address));
    ASSERT_TRUE(WaitFor([&] {
        int ended = 0;
        for (auto& p : crowd) ended += p->Ended();
        return ended >= 8 && server()->Count() == 32;
    }));
    Report("lockout, door full");
    auto reopen = [&] {
        for (size_t i = 0; i < crowd.size(); ++i)
            if (crowd[i]->Ended()) crowd[i] = std::make_unique<Peer>(tcpPort, from[i / 8]);
    };
    Peer joiner(tcpPort, "127.0.0.2");
    ASSERT_TRUE(WaitFor([&] {
        reopen();
        return joiner.Ended() || joiner.Heard(MSG_SERVER_CONNECTIONCONTROL);
    }));
    ASSERT_FALSE(joiner.Ended()) << "the newcomer was turned away at the door";
    joiner.Send(Join("Newcomer"));
    ASSERT_TRUE(WaitFor([&] {
        reopen();
        return netgame()->Count() == 1;
    }));
    int kept = 0;
    ClientRecord record;
    for (int i = 0; server()->GetAt(nullptr, i, NETLIST_HEAD_FIRST, &record); ++i)
        kept += record.m_tcp && !record.m_tcp->IsClosingWhenFlushed();
    EXPECT_LE(kept, 33) << "the bound still holds: 32 waiting and the newcomer";
    EXPECT_NE(Log().find("its address holds the most"), std::string::npos);
    Report("lockout, newcomer in");
}

// One player sends 3,000 chat lines at once, then 3,000 pings. Chat is rate-limited: the sender
// hears so, once; every line the host relays reaches the other player, or the slow peer is
// ended with a logged reason; every ping is answered.
TEST_F(NetSoakTest, ABurstArrivesWholeOrEndsTheSlowPeerWithAWord) {
    nettest::ClearSent(server());
    Peer talker(tcpPort), hearer(tcpPort, "127.0.0.2");
    talker.Send(Join("Talker"));
    ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 1; }));
    hearer.Send(Join("Hearer"));
    ASSERT_TRUE(WaitFor([&] { return netgame()->Count() == 2; }));
    NetPlayerInfo speaking, listening;
    ASSERT_TRUE(netgame()->GetAt(nullptr, 0, NETLIST_HEAD_FIRST, &speaking));
    ASSERT_TRUE(netgame()->GetAt(nullptr, 1, NETLIST_HEAD_FIRST, &listening));
    if (listening.name[0] == 'T') std::swap(speaking, listening);
    enum { kBurst = 3000 };
    std::vector<uint8_t> lines, pings;
    for (uint32_t i = 0; i < kBurst; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "line %04u", unsigned(i));
        const std::vector<uint8_t> line = Framed(Chat(speaking.clientId, text), 2 + i);
        lines.insert(lines.end(), line.begin(), line.end());
        MsgPing ping{};
        ping.clock = i;
        const std::vector<uint8_t> framed = Framed(NetMsg_Build(ping), 2 + kBurst + i);
        pings.insert(pings.end(), framed.begin(), framed.end());
    }
    talker.SendAll(lines);
    talker.SendAll(pings);
    ASSERT_TRUE(WaitFor([&] { return talker.Ended() || talker.Count(MSG_PING_REPLY) == kBurst; }))
        << talker.Count(MSG_PING_REPLY) << " of " << kBurst << " pings answered";
    Report("burst");
    if (talker.Ended()) {
        EXPECT_NE(Log().find("connection ended, 127.0.0.1: it takes its messages too slowly"), std::string::npos);
    } else {
        EXPECT_EQ(talker.Count(MSG_SERVER_CHAT, Server::kServerSender, true), 1) << "told once to slow down";
    }
    EXPECT_NE(Log().find("chat refused from player"), std::string::npos);
    const uint32_t relayed = nettest::SentCount(server(), listening.connectionId, MSG_SERVER_CHAT);
    EXPECT_GE(relayed, uint32_t(Server::kChatBurst));
    ASSERT_TRUE(WaitFor([&] {
        return hearer.Ended() || hearer.Count(MSG_SERVER_CHAT, speaking.clientId, true) == int(relayed);
    })) << hearer.Count(MSG_SERVER_CHAT, speaking.clientId, true) << " of " << relayed << " relayed lines";
    if (hearer.Ended()) {
        EXPECT_NE(Log().find("connection ended, 127.0.0.2: it takes its messages too slowly"), std::string::npos);
    }
}

}  // namespace netsoak_test
