// Fuzz targets of the network's messages: every kind's reader, the bit-packed car states, a
// peer's packed states into a car's queue, the server's handling of a client's message, a
// message as the connection manager hands it to the host's game, and the
// online kit's readers of the LAN queries a hosted game answers and of the servers' replies.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/game_objects/car/carnetstatequeue.h"
#include "port/online/onlinekit.h"
#include "port/win/process.h"
#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/packet.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netcarstate.h"
#include "source/utilities/bandwidth_detect/bandtest.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/fuzz/env.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

MsgSpam SampleSpam() {
    CarNetState s{};
    s.time = 1234;
    s.position[0] = 10.0f;
    s.position[1] = 2.0f;
    s.position[2] = -40.0f;
    s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
    s.velocity[2] = 30.0f;
    s.angularVelocity[1] = 0.25f;
    s.flags = 0x21;
    MsgSpam spam{};
    spam.carIndex = 3;
    spam.state = PackCarState(s);
    return spam;
}

std::vector<Bytes> CarStateSeeds() { return {NetMsg_Build(SampleSpam())}; }

// Every whole state queued, then the queue drained: a taken state must be finite.
FUZZ_TARGET(carstate, "carstate", CarStateSeeds) {
    static CarNetStateQueue queue;
    queue.Reset();
    for (size_t at = 0; at + PackedCarState::kSize <= size; at += PackedCarState::kSize) {
        const PackedCarState packed = PackedCarState_Read(data + at);
        queue.PushState(packed);
        float position[3];
        std::memcpy(position, data + at + 4, sizeof(position));
        queue.PushPosition(packed.time ^ 1, position);
    }
    CarNetState s;
    int32_t kind = 0;
    while (queue.TakeState(0, 0, &s, &kind))
        for (float v : s.velocity)
            if (!std::isfinite(v)) std::abort();
}

std::vector<Bytes> MessageSeeds() {
    CarBitStream::SetDefaultQuantizers();
    std::vector<Bytes> seeds;
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::strcpy(connect.name, "racer");
    seeds.push_back(NetMsg_Build(connect));
    MsgServerChat chat{};
    std::strcpy(chat.text, "hello");
    seeds.push_back(NetMsg_Build(chat));
    MsgServerChatWide wide{};
    wide.text[0] = u'h';
    seeds.push_back(NetMsg_Build(wide));
    seeds.push_back(NetMsg_Build(MsgServerRacerUpdate{}));
    seeds.push_back(NetMsg_Build(MsgServerClientUpdate{}));
    seeds.push_back(NetMsg_Build(MsgServerGameData{}));
    ServerSpamBitStream server;
    server.Write(SampleSpam());
    seeds.emplace_back(server.GetBuffer(), server.GetBuffer() + server.GetNumBytes());
    ClientSpamBitStream client;
    client.Write(SampleSpam().state, 7);
    seeds.emplace_back(client.GetBuffer(), client.GetBuffer() + client.GetNumBytes());
    return seeds;
}

template <class T>
void ReadAs(const uint8_t* data, size_t size) {
    T msg;
    if (NetMsg_Read(data, uint32_t(size), &msg)) {
        // What was read must write back within the kind's length rule.
        const Bytes again = NetMsg_Build(msg);
        if (!NetMsg_Check(again.data(), uint32_t(again.size()))) std::abort();
    }
}

// A received message as every reader sees it.
FUZZ_TARGET(netmessage, "netmessage", MessageSeeds) {
    if (size > NET_MAX_MESSAGE_SIZE) return;
    CarBitStream::SetDefaultQuantizers();
    const uint32_t n = uint32_t(size);
    NetMsg_Check(data, n);
    ReadAs<MsgServerGameData>(data, size);
    ReadAs<MsgServerClientJoined>(data, size);
    ReadAs<MsgServerClientUpdate>(data, size);
    ReadAs<MsgServerClientRemove>(data, size);
    ReadAs<MsgServerRacerUpdate>(data, size);
    ReadAs<MsgServerConnectionControl>(data, size);
    ReadAs<MsgServerCarData>(data, size);
    ReadAs<MsgServerChat>(data, size);
    ReadAs<MsgServerStats>(data, size);
    ReadAs<MsgServerDisconnect>(data, size);
    ReadAs<MsgClientConnect>(data, size);
    ReadAs<MsgClientRequestCar>(data, size);
    ReadAs<MsgClientObserve>(data, size);
    ReadAs<MsgClientChat>(data, size);
    ReadAs<MsgClientAddConnection>(data, size);
    ReadAs<MsgClientGameState>(data, size);
    ReadAs<MsgClientRequestName>(data, size);
    ReadAs<MsgServerLapKO>(data, size);
    ReadAs<MsgLapCompletedStats>(data, size);
    ReadAs<MsgDirectedMessage>(data, size);
    ReadAs<MsgFocus>(data, size);
    ReadAs<MsgSpam>(data, size);
    ReadAs<MsgDistantSpam>(data, size);
    ReadAs<MsgSpamBlock>(data, size);
    ReadAs<MsgPing>(data, size);
    ReadAs<MsgPingReply>(data, size);
    ReadAs<MsgClientVote>(data, size);
    ReadAs<MsgPingReport>(data, size);
    ReadAs<MsgServerGhost>(data, size);
    ReadAs<MsgClientGhost>(data, size);
    ReadAs<MsgServerAddDummyCar>(data, size);
    ReadAs<MsgServerFormatMsg>(data, size);
    ReadAs<MsgServerChatWide>(data, size);
    ReadAs<MsgClientChatWide>(data, size);
    ReadAs<MsgServerRaceResultUpdate>(data, size);
    MsgSpam spam;
    ClientSpamBitStream client;
    client.Read(data, n, &spam);
    ServerSpamBitStream server;
    server.Read(data, n, &spam);
    MsgDistantSpam distant;
    ServerSmallSpamBitStream small;
    small.Read(data, n, &distant);
}

}  // namespace

// ---- the server's handling of a client's message ----------------------------------------------

namespace {

enum : int16_t { kFuzzLocal = 1, kFuzzSender = 2, kFuzzOther = 3 };

std::vector<Bytes> ServerSeeds() {
    CarBitStream::SetDefaultQuantizers();
    std::vector<Bytes> seeds;
    MsgClientConnect connect{};
    connect.version = NET_PROTOCOL_VERSION;
    std::strcpy(connect.name, "racer");
    seeds.push_back(NetMsg_Build(connect));
    MsgClientRequestCar request{};
    request.clientId = kFuzzSender;
    seeds.push_back(NetMsg_Build(request));
    MsgClientChat chat{};
    chat.clientId = kFuzzSender;
    std::strcpy(chat.text, "hello");
    seeds.push_back(NetMsg_Build(chat));
    MsgLapCompletedStats lap{};
    lap.clientId = kFuzzSender;
    seeds.push_back(NetMsg_Build(lap));
    MsgDirectedMessage directed{};
    directed.clientId = kFuzzSender;
    directed.one = 2;
    directed.addressee = kFuzzOther;
    std::strcpy(directed.text, "psst");
    seeds.push_back(NetMsg_Build(directed));
    MsgSpam spam = SampleSpam();
    spam.clientId = kFuzzSender;
    seeds.push_back(NetMsg_Build(spam));
    ClientSpamBitStream quantised;
    quantised.Write(spam.state, kFuzzSender);
    seeds.emplace_back(quantised.GetBuffer(), quantised.GetBuffer() + quantised.GetNumBytes());
    MsgClientGhost ghost{};
    ghost.ghostedClientId = kFuzzSender;
    ghost.senderId = kFuzzOther;
    seeds.push_back(NetMsg_Build(ghost));
    MsgClientVote vote{};
    vote.clientId = kFuzzSender;
    vote.kind = VOTE_REMOVE_PLAYER;
    vote.value = kFuzzOther;
    seeds.push_back(NetMsg_Build(vote));
    MsgClientGameState state{};
    state.clientId = kFuzzSender;
    seeds.push_back(NetMsg_Build(state));
    return seeds;
}

// The game's systems once; each run starts from a loading server with a host and two guests,
// the sender's player driving car 0.
Server* ReadyServer() {
    if (!fuzz::StartSystems() || !server() || !netgame()) return nullptr;
    Server* s = server();
    s->ResetClients();
    s->ResetSettings();
    s->SetRunning(true);
    s->SetState(Server::SERVER_STATE_LOADINGCARS);
    netgame()->Clear();
    gameRules()->SetNumCars(1);
    for (int16_t id : {kFuzzLocal, kFuzzSender, kFuzzOther}) {
        ClientRecord record{};
        record.m_id = id;
        record.m_local = id == kFuzzLocal;
        record.m_active = 1;
        s->Add(&record, "client");
        netgame()->OnPlayerJoined(id, "player", id);
    }
    netgame()->Change(kFuzzSender, [](NetPlayerInfo& p) {
        p.carIndex = 0;
        p.state = CLIENT_STATE_RACER;
    });
    return s;
}

FUZZ_TARGET(servermessage, "servermessage", ServerSeeds) {
    if (size == 0 || size > NET_MAX_MESSAGE_SIZE) return;
    Server* s = ReadyServer();
    if (!s) return;
    ClientRecord from{};
    from.m_id = kFuzzSender;
    s->Get(&from, &from);
    s->ProcessMessage(&from, data, uint32_t(size));
    s->SetRunning(false);
}

// ---- a message as the connection manager hands it to the host's game ---------------------------

class FuzzHostEnd : public NetMessage {
protected:
    bool IsServerMachine() override { return true; }
};

// The sender's connections exist without sockets: whatever the host answers goes nowhere.
class NowhereDriver : public TARNCOMM::DRIVER {
public:
    NowhereDriver() : DRIVER(6) {}
    bool Open(TARNCOMM::CONNECTION*) override { return true; }
    bool Close(TARNCOMM::CONNECTION*) override { return true; }
    int32_t Send(TARNCOMM::CONNECTION*, TARNCOMM::PACKET* packet) override { return packet->GetLength(); }
    bool ServiceBlock(TARNCOMM::CONNECTION_POOL*) override { return true; }
};

class Nobody : public TARNCOMM::COMM_CALLBACK {
public:
    int32_t Notify(int32_t, TARNCOMM::COMM_PARAM, TARNCOMM::COMM_PARAM, TARNCOMM::COMM_BASE_OBJECT*) override { return 0; }
};

std::vector<Bytes> ReceiveSeeds() {
    std::vector<Bytes> seeds;
    for (Bytes message : ServerSeeds()) {
        for (uint8_t way : {0, 1}) {
            Bytes seed = {way};
            seed.insert(seed.end(), message.begin(), message.end());
            seeds.push_back(seed);
        }
    }
    MsgClientAddConnection add{};
    add.connectionId = uint16_t(kFuzzSender);
    Bytes seed = {1};
    const Bytes bytes = NetMsg_Build(add);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    seeds.push_back(seed);
    return seeds;
}

// The first byte picks the way in (bit 0: the datagram socket, bit 1 with it: from a port the
// record does not hold); the rest is the message.
FUZZ_TARGET(netreceive, "netreceive", ReceiveSeeds) {
    if (size < 1) return;
    Server* s = ReadyServer();
    if (!s) return;
    static Nobody nobody;
    static TARNCOMM::CONNECTION_TCP* stream = nullptr;
    static TARNCOMM::CONNECTION_UDP* datagrams = nullptr;
    if (!stream) {
        if (!COMM_isinitialised()) {
            COMM_SETTINGS manual = {0, 0};
            COMM_init(&manual);
        }
        TARNCOMM::CONNECTION_INFO info;
        info.m_pDriver = new NowhereDriver();
        stream = new TARNCOMM::CONNECTION_TCP(&info, &nobody);
        info.m_usePacketizer = 0;
        datagrams = new TARNCOMM::CONNECTION_UDP(&info, &nobody);
    }
    stream->Reset();
    datagrams->Reset();
    sockaddr_in from = {};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(data[0] & 2 ? 40001 : 40000);
    datagrams->SetRemote(&from);
    ClientRecord sender{};
    sender.m_id = kFuzzSender;
    s->Get(&sender, &sender);
    sender.m_tcp = stream;
    sender.m_udp = datagrams;
    std::snprintf(sender.m_address, sizeof sender.m_address, "127.0.0.1");
    sender.m_udpPort = 40000;
    s->Set(&sender, &sender);
    FuzzHostEnd host;
    TARNCOMM::CONNECTION* way = data[0] & 1 ? static_cast<TARNCOMM::CONNECTION*>(datagrams) : stream;
    host.OnReceive(way, data + 1, uint32_t(size - 1));
    s->ResetClients();
    s->SetRunning(false);
}

std::vector<Bytes> ClientSeeds() {
    CarBitStream::SetDefaultQuantizers();
    std::vector<Bytes> seeds;
    MsgServerConnectionControl control{};
    control.connectionId = uint16_t(kFuzzSender);
    seeds.push_back(NetMsg_Build(control));
    MsgServerGameData game{};
    std::strcpy(game.gameName, "server");
    seeds.push_back(NetMsg_Build(game));
    MsgServerRacerUpdate racer{};
    racer.clientId = kFuzzSender;
    racer.carIndex = 0;
    seeds.push_back(NetMsg_Build(racer));
    MsgServerChat chat{};
    chat.sender = kFuzzOther;
    std::strcpy(chat.text, "hello");
    seeds.push_back(NetMsg_Build(chat));
    MsgServerGhost ghost{};
    ghost.carIndex = 1;
    ghost.ghostTicks = 20;
    seeds.push_back(NetMsg_Build(ghost));
    MsgSpam spam = SampleSpam();
    spam.clientId = kFuzzOther;
    seeds.push_back(NetMsg_Build(spam));
    return seeds;
}

// The server's messages to a joined client, handled as they arrive and then on the main thread;
// nothing a message says may end the fuzzing process.
FUZZ_TARGET(clientmessage, "clientmessage", ClientSeeds) {
    if (size == 0 || size > NET_MAX_MESSAGE_SIZE) return;
    if (!ReadyServer()) return;
    Client* c = client();
    if (!c) return;
    Win_SetExitProcessHook([](UINT) {});
    c->SetActive(true);
    c->SetState(CLIENT_STATE_RACER);
    ClientRecord& record = c->GetConnectionRecord();
    record.m_id = kFuzzLocal;
    record.m_active = 1;
    c->ProcessIncomingMessage(&record, data, uint32_t(size));
    c->RunMainThreadWork();
    c->SetActive(false);
    server()->SetRunning(false);
}

std::vector<Bytes> PairSeeds() {
    const char* texts[] = {"\\hostname\\Demo\\numplayers\\2\\maxplayers\\8\\gametype\\race",
                           "\\servers\\127.0.0.1:6500\\127.0.0.1:6501", "\\key\\"};
    std::vector<Bytes> seeds;
    for (const char* t : texts) seeds.emplace_back(t, t + std::strlen(t));
    return seeds;
}

// A server's reply: every key and value within its bounds, and the look-up finds each key read.
FUZZ_TARGET(onlinepairs, "onlinepairs", PairSeeds) {
    const Online::PAIRS pairs = Online::ParsePairs(reinterpret_cast<const char*>(data), size);
    for (const auto& pair : pairs) {
        if (pair.first.empty() || pair.first.size() > size_t(Online::kMaxKey)) std::abort();
        if (pair.second.size() > size_t(Online::kMaxValue)) std::abort();
        if (!Online::FindValue(pairs, pair.first.c_str())) std::abort();
    }
}

std::vector<Bytes> QuerySeeds() {
    const char* texts[] = {"\\status\\", "\\basic\\\\info\\", "\\players\\"};
    std::vector<Bytes> seeds;
    for (const char* t : texts) seeds.emplace_back(t, t + std::strlen(t));
    seeds.push_back(seeds[0]);
    seeds.back().resize(360, 0);
    return seeds;
}

// A query from anyone on the network: only the four reply bits, and none for anything that is
// not query words followed by zero bytes.
FUZZ_TARGET(onlinequery, "onlinequery", QuerySeeds) {
    if (size > 4096) return;
    const int asks = Online::ParseQuery(reinterpret_cast<const char*>(data), int(size));
    if (asks & ~(Online::ASK_BASIC | Online::ASK_INFO | Online::ASK_RULES | Online::ASK_PLAYERS)) std::abort();
    if (asks && (size == 0 || data[0] != '\\')) std::abort();
}

// The bandwidth probe's raw ICMP socket receives whatever reaches the machine: an echo reply and
// a time-exceeded message with its quoted header as seeds, 20-byte IP headers in front.
std::vector<Bytes> PingSeeds() {
    Bytes echo(28, 0), exceeded(56, 0);
    for (Bytes* b : {&echo, &exceeded}) {
        (*b)[0] = 0x45;
        (*b)[9] = 1;
    }
    echo[20] = 0;        // echo reply
    exceeded[20] = 11;   // time exceeded
    exceeded[28] = 0x45;  // the quoted header
    return {echo, exceeded};
}

FUZZ_TARGET(pingresponse, "pingresponse", PingSeeds) {
    if (size > 1024) return;
    uint32_t sequence = 0, responder = 0, own = 0;
    Parse_Ping_Response(data, int(size), &sequence, &responder, 0, &own);
}

}  // namespace
