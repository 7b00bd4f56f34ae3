// Opens a datagram socket at construction and sends to the current remote or to a named host. When
// an arrival is announced on a connection using llpacket, it clones itself into a peer that works
// on the same socket with a remote address of its own; other events go to the base class.
#define TARN_ASSERT_FILE "cmn\\connection_udp"
#include "cmn/comm/connection_udp.h"

#include "cmn/comm/driver_inet.h"
#include "cmn/tarn/assert.h"

namespace TARNCOMM {

namespace {
const char kBroadcastAddress[] = "255.255.255.255";
}

CONNECTION_UDP::CONNECTION_UDP(const CONNECTION_INFO* info, COMM_CALLBACK* callback)
    : CONNECTION_INET(COMM_PROTOCOL_UDP, info, callback) {
    OpenSocket();
    SetState(CONNECTION_STATE_ONLINE);
}

CONNECTION_UDP::CONNECTION_UDP(const CONNECTION_UDP& source) : CONNECTION_INET(source) {
    ShareSocket(source.GetSocket());
}

CONNECTION_UDP::~CONNECTION_UDP() { Disconnect(); }

CONNECTION* CONNECTION_UDP::Clone() { return new CONNECTION_UDP(*this); }

// Peers of a datagram listener exist only behind the multiplexor, which llpacket brings.
int32_t CONNECTION_UDP::Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) {
    CONNECTION_INFO info;
    GetInfo(&info);
    if (event != COMM_EVENT_INCOMING || !info.m_useLLPacket) return CONNECTION_INET::Notify(event, first, second, sender);
    auto* record = reinterpret_cast<const COMM_ACCEPT_RECORD*>(first);
    TARN_ASSERT(record);
    if (!record || record->m_socket == Sock::INVALID_SOCKET) return 0;
    auto* peer = static_cast<CONNECTION_UDP*>(Clone());
    if (!peer) return 0;
    peer->SetConnected(0);
    // A copy does not start online, so the state is set here, before the callback learns of the
    // peer.
    peer->SetState(CONNECTION_STATE_ONLINE);
    peer->SetRemote(&record->m_peer);
    peer->SetLocal(GetLocal());
    if (GetCallback()) GetCallback()->Notify(COMM_EVENT_NEW_CONNECTION, COMM_PARAM(peer), 4, peer);
    return int32_t(reinterpret_cast<intptr_t>(peer));
}

uint32_t CONNECTION_UDP::SendTo(const void* data, int32_t length, const char* host, uint16_t port) {
    if (!data || length < 1) return 0;
    // Without a host the message goes to the current remote address through the ordinary Send.
    if (!host) return Send(data, length);
    return SendAddressed(data, length, host, port);
}

uint32_t CONNECTION_UDP::SendBroadcast(const void* data, int32_t length, uint16_t port) {
    // Without a driver the broadcast is refused with 0 and nothing is queued.
    if (!GetDriver()) return 0;
    return SendTo(data, length, kBroadcastAddress, port);
}

}  // namespace TARNCOMM
