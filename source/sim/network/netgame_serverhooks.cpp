/*
 * Holds process-wide server state behind free functions: the client list, the id counter and a log
 * of received messages. The counter is atomic and the log has its own lock, while the list gets no
 * locking here. Removing a player goes through the network game's table; disconnecting a client
 * goes through Network.
 */
#include "source/sim/network/netgame_serverhooks.h"

#include <atomic>
#include <mutex>

#include "source/sim/network/clientlist.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netmessage.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

ClientList& Clients() {
    static ClientList list;
    return list;
}

std::atomic<int16_t> gNextClientId{1};
std::mutex gHeardLock;
std::vector<ServerHeard> gHeard;

}  // namespace

ClientList* Server_GetClientList() { return &Clients(); }

int16_t Server_NextClientId() { return gNextClientId.fetch_add(1); }

void Server_ProcessMessage(ClientRecord* record, const uint8_t* data, uint32_t length) {
    if (!record || !data) return;
    std::lock_guard<std::mutex> lock(gHeardLock);
    // The oldest entry goes first, so the log stays at 64: a 65th message pushes out the first.
    if (gHeard.size() >= 64) gHeard.erase(gHeard.begin());
    gHeard.push_back({record->m_id, std::vector<uint8_t>(data, data + length)});
}

std::vector<ServerHeard> Server_GetHeard() {
    std::lock_guard<std::mutex> lock(gHeardLock);
    return gHeard;
}

int Server_RemovePlayer(int16_t connectionId) {
    NetGame* net = systemManager() ? netgame() : nullptr;
    return net && net->RemoveOneOfConnection(connectionId) ? 1 : 0;
}

void Server_DisconnectConnection(ClientRecord* record, uint32_t reason) {
    if (!record) return;
    MsgServerDisconnect msg{};
    msg.reason = reason;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    // The reason must be sent before the close, which ends the record's connections.
    Network::SendMessage(record, bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
    Network::CloseConnection(record);
}

void Server_ResetHooks() {
    Clients().Clear();
    gNextClientId.store(1);
    std::lock_guard<std::mutex> lock(gHeardLock);
    gHeard.clear();
}

