#define TARN_ASSERT_FILE "cmn\\connection_tcp"
#include "cmn/comm/connection_tcp.h"

#include "cmn/comm/driver_inet.h"
#include "cmn/tarn/assert.h"

namespace TARNCOMM {

CONNECTION_TCP::CONNECTION_TCP(const CONNECTION_INFO* info, COMM_CALLBACK* callback)
    : CONNECTION_INET(COMM_PROTOCOL_TCP, info, callback) {}

CONNECTION_TCP::~CONNECTION_TCP() { Disconnect(); }

// The driver accepted a stream on this listener: the peer is a copy of the listener (same
// descriptor, callback, driver and modules) on the accepted socket.
int32_t CONNECTION_TCP::Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) {
    if (event != COMM_EVENT_INCOMING) return CONNECTION_INET::Notify(event, first, second, sender);
    auto* record = reinterpret_cast<const COMM_ACCEPT_RECORD*>(first);
    TARN_ASSERT(record);
    if (!record || record->m_socket == Sock::INVALID_SOCKET) return 0;
    auto* peer = static_cast<CONNECTION_INET*>(Clone());
    if (!peer) {
        Sock::closesocket(record->m_socket);
        return 0;
    }
    if (DRIVER_INET* driver = InetDriver()) driver->CloseSocket(peer->GetSocket());
    peer->SetSocket(record->m_socket);
    peer->SetConnected(1);
    peer->SetState(CONNECTION_STATE_ONLINE);
    peer->SetRemote(&record->m_peer);
    peer->SetLocal(GetLocal());
    if (GetCallback()) GetCallback()->Notify(COMM_EVENT_NEW_CONNECTION, COMM_PARAM(peer), 4, peer);
    return int32_t(reinterpret_cast<intptr_t>(peer));
}

}  // namespace TARNCOMM
