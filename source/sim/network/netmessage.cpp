#include "source/sim/network/netmessage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_inet.h"
#include "cmn/comm/connection_udp.h"
#include "source/sim/network/client.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/server.h"
#include "source/utilities/system_init/systemmanager.h"

using TARNCOMM::CONNECTION;
using TARNCOMM::CONNECTION_INET;

namespace {

bool IsUdp(const CONNECTION* connection) { return connection->GetProtocol() == TARNCOMM::COMM_PROTOCOL_UDP; }
bool IsTcp(const CONNECTION* connection) { return connection->GetProtocol() == TARNCOMM::COMM_PROTOCOL_TCP; }
uint32_t OptionsOf(const CONNECTION* connection) { return IsUdp(connection) ? NET_SEND_UDP : NET_SEND_TCP; }

uint16_t RemotePortOf(CONNECTION* connection) {
    auto* inet = dynamic_cast<CONNECTION_INET*>(connection);
    return inet ? inet->GetRemotePort() : 0;
}

Client* TheClient() { return systemManager() ? client() : nullptr; }

// The server keeps the list of its clients' records.
ClientRecord ZeroRecord() {
    ClientRecord record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

// Handlers read their kind's fields at fixed offsets: a message shorter than its kind, or of a
// kind no one reads, goes no further.
bool IsWhole(const uint8_t* data, uint32_t length) {
    if (length == 0) return false;
    const MessageLayout* layout = NetMsg_GetLayout(data[0]);
    return layout && length >= layout->minLength;
}

// Every stranger's datagram reaches the one listening socket: those lines are only rate-limited.
void LogUnknown(const char* who, CONNECTION* connection) {
    if (IsUdp(connection))
        Network::LogRefusal(nullptr, "unknown %s on UDP, %s:%d", who, Network::GetConnectionAddress(connection),
                            RemotePortOf(connection));
    else
        Network::LogRefusal(connection, "unknown %s on TCP, %s", who, Network::GetConnectionAddress(connection));
}

// Stamps arrival on the stored record: only the fields this step owns, so a change the handler
// made to the record in the meantime stays.
void StampArrival(ClientList& clients, int16_t id, uint8_t messageId) {
    NetListLocked locked(clients);
    ClientRecord record = ZeroRecord();
    record.m_id = id;
    if (!clients.Get(&record, &record)) return;
    record.m_lastReceiveTime = Net::GetTime();
    record.m_lastReceivedId = messageId;
    clients.Set(&record, &record);
}

// What each connection was refused for already, and the lines of the current second: a peer
// that repeats itself, or many peers at once, cannot fill the log.
struct RefusalLog {
    std::mutex lock;
    std::deque<std::pair<const void*, const char*>> logged;
    uint32_t second = 0;
    int lines = 0;
};
RefusalLog gRefusals;
const size_t kRefusalsRemembered = 1024;
const int kRefusalLinesPerSecond = 50;

// A stream costs the host its buffers until its client joins: only so many wait at once, from
// all hosts and from one, and each only for so long.
const int kMaxWaitingStreams = 32;
const int kMaxWaitingStreamsPerAddress = 8;
const uint32_t kJoinDeadlineMs = 5000;

// The connections that have a player; read before the client list is locked, whose holders may
// wait for the player table.
std::vector<int16_t> JoinedConnections() {
    std::vector<int16_t> ids;
    NetGame* net = systemManager() ? netgame() : nullptr;
    NetPlayerInfo player;
    for (int i = 0; net && net->GetAt(nullptr, i, NETLIST_HEAD_FIRST, &player); ++i) ids.push_back(player.connectionId);
    return ids;
}

// A stream that is already being ended no longer waits.
bool IsWaiting(const ClientRecord& record, const std::vector<int16_t>& joined) {
    return !record.m_local && record.m_tcp && !record.m_tcp->IsClosingWhenFlushed() &&
           std::find(joined.begin(), joined.end(), record.m_id) == joined.end();
}

// A stream the host will not keep hears why, as a refused join does, before it ends: a client
// then knows whether to try again. Only queues: safe under the client list's lock.
void TurnAway(CONNECTION_INET* stream, uint32_t reason, const char* why) {
    ClientRecord record = ZeroRecord();
    record.m_tcp = stream;
    MsgServerChat line{};
    line.sender = Server::kServerSender;
    std::snprintf(line.text, sizeof line.text, "%s", why);
    std::vector<uint8_t> bytes = NetMsg_Build(line);
    Network::SendMessage(&record, bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
    MsgServerDisconnect disconnect{};
    disconnect.reason = reason;
    bytes = NetMsg_Build(disconnect);
    Network::SendMessage(&record, bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
    stream->CloseWhenFlushed();
}

// Streams refused at the door are told why while they end; while many are being told, a
// refused stream ends at once, so a flood of connects costs the host only a few buffers.
struct Doorstep {
    std::mutex lock;
    std::vector<const CONNECTION*> telling;
};
Doorstep gDoorstep;
const size_t kMaxStreamsTold = 32;

bool StartTelling(const CONNECTION* stream) {
    std::lock_guard<std::mutex> locked(gDoorstep.lock);
    if (gDoorstep.telling.size() >= kMaxStreamsTold) return false;
    gDoorstep.telling.push_back(stream);
    return true;
}

void DoneTelling(const CONNECTION* stream) {
    std::lock_guard<std::mutex> locked(gDoorstep.lock);
    auto& telling = gDoorstep.telling;
    telling.erase(std::remove(telling.begin(), telling.end(), stream), telling.end());
}

// The waiting streams as the door counts them: in all, from the newcomer's address, and the
// oldest of the address that holds the most.
struct Door {
    int waiting = 0;
    int fromAddress = 0;
    CONNECTION_INET* oldestOfBusiest = nullptr;
};

Door CountWaiting(ClientList& clients, const char* address) {
    Door door;
    const std::vector<int16_t> joined = JoinedConnections();
    NetListLocked locked(clients);
    std::vector<std::pair<std::string, int>> perAddress;
    std::vector<ClientRecord> waiting;
    ClientRecord record;
    for (int i = 0; clients.GetAt(nullptr, i, NETLIST_HEAD_FIRST, &record); ++i) {
        if (!IsWaiting(record, joined)) continue;
        waiting.push_back(record);
        const std::string from = record.m_tcp->GetAddressText();
        auto at = std::find_if(perAddress.begin(), perAddress.end(), [&](const auto& e) { return e.first == from; });
        if (at == perAddress.end())
            perAddress.emplace_back(from, 1);
        else
            ++at->second;
        if (from == address) ++door.fromAddress;
    }
    door.waiting = int(waiting.size());
    if (perAddress.empty()) return door;
    const auto busiest = std::max_element(perAddress.begin(), perAddress.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; });
    uint32_t oldest = 0;
    for (const ClientRecord& r : waiting) {
        if (busiest->first != r.m_tcp->GetAddressText()) continue;
        if (door.oldestOfBusiest && int32_t(r.m_acceptTime - oldest) >= 0) continue;
        door.oldestOfBusiest = r.m_tcp;
        oldest = r.m_acceptTime;
    }
    return door;
}

}  // namespace

bool NetMessage::IsServerMachine() { return IsHostingServer(); }

// ---- receiving ------------------------------------------------------------------------------

void NetMessage::OnReceive(CONNECTION* connection, const uint8_t* data, uint32_t length) {
    if (!connection || !data) return;
    if (length > Network::kMaxMessageLength || !IsWhole(data, length)) {
        if (length <= Network::kMaxMessageLength) NetDiagnostics::CountReceived(0, length, OptionsOf(connection));
        if (length == 0 || !NetMsg_GetLayout(data[0]))
            Network::LogRefusal(connection, "message refused from %s: unknown kind %d",
                                Network::GetConnectionAddress(connection), length ? int(data[0]) : -1);
        else
            Network::LogRefusal(connection, "message refused from %s: %s of %u bytes", Network::GetConnectionAddress(connection),
                                GetMessageName(data[0]), length);
        return;
    }
    if (IsServerMachine())
        ReceiveAsServer(connection, data, length);
    else
        ReceiveAsClient(connection, data, length);
}

void NetMessage::ReceiveAsServer(CONNECTION* connection, const uint8_t* data, uint32_t length) {
    Server* clients = server();
    if (!clients) return;
    ClientRecord record = ZeroRecord();
    const bool known = clients->Get(connection, &record, clients->GetConnectionMatcher());
    if (data[0] == MSG_CLIENT_ADDCONNECTION) {
        if (!known) AddConnection(connection, data);
        return;
    }
    if (!known) {
        LogUnknown("client", connection);
        NetDiagnostics::CountReceived(0, length, OptionsOf(connection));
        return;
    }
    NetDiagnostics::CountReceived(data[0], length, OptionsOf(connection));
    Network::DeliverToHandler(&record, data, length);
    StampArrival(*clients, record.m_id, data[0]);
}

// A client names its record by id; a datagram is taken only from the host the record's stream
// comes from, so no other host can take over a player's car states.
void NetMessage::AddConnection(CONNECTION* connection, const uint8_t* data) {
    Server* clients = server();
    auto* inet = dynamic_cast<CONNECTION_INET*>(connection);
    MsgClientAddConnection msg{};
    if (!inet || !NetMsg_Read(data, 6, &msg)) return;
    NetListLocked locked(*clients);
    ClientRecord record = ZeroRecord();
    record.m_id = int16_t(msg.connectionId);
    if (!clients->Get(&record, &record)) return;
    if (IsUdp(connection)) {
        if (!record.m_tcp || std::strcmp(record.m_tcp->GetAddressText(), inet->GetAddressText()) != 0) {
            NetLog_Printf("MSG_CLIENT_ADDCONNECTION refused on UDP, %s:%d\n", inet->GetAddressText(),
                          inet->GetRemotePort());
            return;
        }
        record.m_udp = static_cast<TARNCOMM::CONNECTION_UDP*>(connection);
        std::snprintf(record.m_address, sizeof(record.m_address), "%s", inet->GetAddressText());
        record.m_udpPort = inet->GetRemotePort();
        NetLog_Printf("MSG_CLIENT_ADDCONNECTION on UDP, %s:%d\n", record.m_address, record.m_udpPort);
    } else {
        record.m_tcp = inet;
        NetLog_Printf("error: MSG_CLIENT_ADDCONNECTION on TCP connection, expected on UDP!!\n");
    }
    record.m_lastReceiveTime = Net::GetTime();
    clients->Set(&record, &record);
}

// What a server sends by datagram; everything else comes by its stream, so a datagram of
// another kind is nobody's word.
static bool TravelsOverUdp(uint8_t id) {
    switch (id) {
    case MSG_PING:
    case MSG_PING_REPLY:
    case MSG_SERVER_GHOST:
    case MSG_SPAM:
    case MSG_SPAM_QUANT:
    case MSG_DISTANT_SPAM:
    case MSG_DISTANT_SPAM_QUANT:
        return true;
    default:
        return false;
    }
}

void NetMessage::ReceiveAsClient(CONNECTION* connection, const uint8_t* data, uint32_t length) {
    Client* own = TheClient();
    if (!own) return;
    ClientRecord& record = own->GetConnectionRecord();
    const bool known = connection == record.m_tcp || connection == record.m_udp;
    if (!known || (IsUdp(connection) && !TravelsOverUdp(data[0]))) {
        LogUnknown(known ? "kind from server" : "server", connection);
        NetDiagnostics::CountReceived(0, length, OptionsOf(connection));
        return;
    }
    record.m_lastReceiveTime = Net::GetTime();
    NetDiagnostics::CountReceived(data[0], length, OptionsOf(connection));
    Network::DeliverToHandler(&record, data, length);
}

// ---- connections ----------------------------------------------------------------------------

void NetMessage::OnConnected(CONNECTION* connection) {
    Client* own = TheClient();
    if (!connection || !own || IsServerMachine()) return;
    ClientRecord& record = own->GetConnectionRecord();
    if (IsTcp(connection))
        record.m_tcp = static_cast<CONNECTION_INET*>(connection);
    else if (IsUdp(connection))
        record.m_udp = static_cast<TARNCOMM::CONNECTION_UDP*>(connection);
    record.m_active = 1;
    record.m_local = 0;
    record.m_lastReceiveTime = Net::GetTime();
    if (!IsUdp(connection)) return;
    MsgClientAddConnection msg{};
    msg.connectionId = uint16_t(record.m_id);
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Network::SendMessage(&record, bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
}

void NetMessage::OnNewConnection(CONNECTION* connection) {
    Server* clients = server();
    if (!connection || !clients || !IsTcp(connection)) return;
    ClientRecord record = ZeroRecord();
    if (clients->Get(connection, &record, clients->GetConnectionMatcher())) return;
    // a new stream may sit where one that was never reported lost sat
    Network::ForgetRefusals(connection);
    DoneTelling(connection);
    Network::CloseSilentConnections();
    const char* address = Network::GetConnectionAddress(connection);
    auto* stream = static_cast<CONNECTION_INET*>(connection);
    const Door door = CountWaiting(*clients, address);
    // A full door still lets in an address with nobody waiting: the busiest address's oldest
    // stream makes room, so a few addresses that keep their streams open lock nobody out.
    if (door.waiting >= kMaxWaitingStreams && door.fromAddress == 0 && door.oldestOfBusiest) {
        NetListLocked locked(*clients);
        if (clients->Get(door.oldestOfBusiest, &record, clients->GetConnectionMatcher()) && record.m_tcp &&
            !record.m_tcp->IsClosingWhenFlushed()) {
            Network::LogRefusal(record.m_tcp, "connection closed, %s: its address holds the most of %d streams waiting, %s waits",
                                record.m_tcp->GetAddressText(), door.waiting, address);
            TurnAway(record.m_tcp, Server::kDisconnectFull, "too many streams of your address wait to join");
        }
    } else if (door.waiting >= kMaxWaitingStreams || door.fromAddress >= kMaxWaitingStreamsPerAddress) {
        Network::LogRefusal(connection, "connection refused, %d streams waiting to join (%d from %s)", door.waiting,
                            door.fromAddress, address);
        if (StartTelling(connection))
            TurnAway(stream, Server::kDisconnectFull, "too many streams wait to join");
        else
            COMM_releaseconnection(connection);
        return;
    }
    record = ZeroRecord();
    record.m_id = clients->NextClientId();
    record.m_active = 1;
    record.m_tcp = static_cast<CONNECTION_INET*>(connection);
    record.m_lastReceiveTime = Net::GetTime();
    record.m_acceptTime = record.m_lastReceiveTime;
    if (!clients->Add(&record, "listnode")) {
        NetLog_Printf("connection refused, %s: no memory for its record\n", address);
        COMM_releaseconnection(connection);
        return;
    }
    MsgServerConnectionControl msg{};
    msg.connectionId = uint16_t(record.m_id);
    msg.udpPort = gNet ? gNet->GetListeningUDPPort() : 0;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Network::SendMessage(&record, bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void NetMessage::OnConnectionLost(CONNECTION* connection) {
    if (!connection) return;
    Network::ForgetRefusals(connection);
    if (IsServerMachine())
        LoseAsServer(connection);
    else
        LoseAsClient(connection);
}

void NetMessage::LoseAsServer(CONNECTION* connection) {
    Server* clients = server();
    if (!clients) return;
    ClientRecord record = ZeroRecord();
    if (!clients->Get(connection, &record, clients->GetConnectionMatcher())) {
        DoneTelling(connection);
        // a stream without a record (refused, or its record gone) has no one else to end it
        if (IsTcp(connection) && connection->IsConnected())
            COMM_releaseconnection(connection);
        return;
    }
    if (IsTcp(connection)) {
        COMM_releaseconnection(connection);
        record.m_tcp = nullptr;
        record.m_udp = nullptr;
    } else {
        record.m_udp = nullptr;
    }
    if (record.m_tcp || record.m_udp) {
        clients->Set(&record, &record);
        return;
    }
    while (clients->RemovePlayer(record.m_id)) {
    }
    clients->Remove(&record);
}

void NetMessage::LoseAsClient(CONNECTION* connection) {
    Client* own = TheClient();
    if (own) {
        ClientRecord& record = own->GetConnectionRecord();
        const bool wasTcp = connection == record.m_tcp;
        if (wasTcp) record.m_tcp = nullptr;
        if (connection == record.m_udp) record.m_udp = nullptr;
        if (wasTcp) {
            record.m_udp = nullptr;
            own->OnConnectionLost();
        }
    }
    if (connection->GetState() != TARNCOMM::CONNECTION_STATE_OFFLINE) connection->Disconnect();
}

HeldClientRecord::HeldClientRecord(ClientList& list, int index) : m_record(ZeroRecord()) {
    NetListLocked locked(list);
    m_found = list.GetAt(nullptr, index, NETLIST_HEAD_FIRST, &m_record);
    Hold();
}

HeldClientRecord::HeldClientRecord(ClientList& list, ById key) : m_record(ZeroRecord()) {
    NetListLocked locked(list);
    ClientRecord wanted = ZeroRecord();
    wanted.m_id = key.id;
    m_found = list.Get(&wanted, &m_record);
    Hold();
}

void HeldClientRecord::Hold() {
    if (!m_found || !m_record.m_tcp) return;
    m_held = m_record.m_tcp;
    m_held->GetRefCount().AddRef();
}

HeldClientRecord::~HeldClientRecord() {
    if (m_held) m_held->GetRefCount().Release();
}

// ---- routing --------------------------------------------------------------------------------

namespace Network {

void SendMessage(ClientRecord* record, const uint8_t* data, uint32_t length, uint32_t options) {
    if (!record || !data || length == 0 || length > kMaxMessageLength) return;
    if (!record->m_local) {
        NetDiagnostics::CountSent(data[0], length, options);
        if (gNet) gNet->Send(record, data, int32_t(length), options & Net::SEND_UDP);
        return;
    }
    if (record->m_server) {
        if (Server* s = server()) s->ProcessMessage(record, data, length);
    } else if (Client* own = TheClient()) {
        own->ProcessIncomingMessage(&own->GetConnectionRecord(), data, length);
    }
}

void DeliverToHandler(ClientRecord* record, const uint8_t* data, uint32_t length) {
    if (!record || !data || length == 0) return;
    record->m_lastReceivedId = data[0];
    if (record->m_server) {
        if (Client* own = TheClient()) own->ProcessIncomingMessage(record, data, length);
    } else {
        if (Server* s = server()) s->ProcessMessage(record, data, length);
    }
}

bool Connect(const char* address, uint16_t port) {
    if (IsHostingServer()) {
        JoinLocalServer();
        return true;
    }
    Client* own = TheClient();
    if (!address || !own || !gNet) return false;
    own->ClearRecord();
    return gNet->ConnectTCP(address, port, 0);
}

void JoinLocalServer() {
    Server* clients = server();
    Client* own = TheClient();
    if (!clients || !own) return;
    ClientRecord record = ZeroRecord();
    record.m_id = clients->NextClientId();
    record.m_local = 1;
    record.m_active = 1;
    ClientRecord& toServer = own->GetConnectionRecord();
    toServer = record;
    toServer.m_server = 1;
    clients->Add(&record, "listnode");
    own->SendConnect();
}

void CloseConnection(ClientRecord* record) {
    if (!record) return;
    if (!record->m_local) {
        if (gNet) gNet->Disconnect(record);
        return;
    }
    const int16_t id = record->m_id;
    if (Server* clients = server()) {
        while (clients->RemovePlayer(id)) {
        }
        ClientRecord key = ZeroRecord();
        key.m_id = id;
        clients->Remove(&key);
    }
    if (Client* own = TheClient()) own->SetState(CLIENT_STATE_DISCONNECTED);
}

void ForgetRefusals(const CONNECTION* connection) {
    std::lock_guard<std::mutex> locked(gRefusals.lock);
    auto& logged = gRefusals.logged;
    if (!connection) {
        logged.clear();
        return;
    }
    logged.erase(std::remove_if(logged.begin(), logged.end(), [&](const auto& e) { return e.first == connection; }),
                 logged.end());
}

void LogRefusal(CONNECTION* connection, const char* format, ...) {
    {
        std::lock_guard<std::mutex> locked(gRefusals.lock);
        const std::pair<const void*, const char*> key(connection, format);
        auto& logged = gRefusals.logged;
        if (connection && std::find(logged.begin(), logged.end(), key) != logged.end()) return;
        const uint32_t second = Net::GetTime() / 1000;
        if (second != gRefusals.second) {
            gRefusals.second = second;
            gRefusals.lines = 0;
        }
        if (gRefusals.lines >= kRefusalLinesPerSecond) return;
        ++gRefusals.lines;
        if (connection) {
            if (logged.size() >= kRefusalsRemembered) logged.pop_front();
            logged.push_back(key);
        }
    }
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    NetLog_Printf("%s\n", line);
}

// Under the list's lock a record's stream is alive: the service thread takes the record out
// before it destroys the stream.
void CloseSilentConnections() {
    Server* clients = server();
    if (!clients) return;
    const std::vector<int16_t> joined = JoinedConnections();
    const uint32_t now = Net::GetTime();
    NetListLocked locked(*clients);
    ClientRecord record;
    for (int i = 0; clients->GetAt(nullptr, i, NETLIST_HEAD_FIRST, &record); ++i) {
        // a stream already sent away (a refused join) waits for its word to leave
        if (!IsWaiting(record, joined) || !record.m_active ||
            int32_t(now - record.m_acceptTime) <= int32_t(kJoinDeadlineMs))
            continue;
        LogRefusal(record.m_tcp, "connection closed, %s: no join within %u ms", record.m_tcp->GetAddressText(),
                   kJoinDeadlineMs);
        TurnAway(record.m_tcp, Server::kDisconnectHeartbeat, "no join within 5 seconds");
    }
}

const char* GetConnectionAddress(CONNECTION* connection) {
    auto* inet = dynamic_cast<CONNECTION_INET*>(connection);
    return inet ? inet->GetAddressText() : "";
}

}  // namespace Network
