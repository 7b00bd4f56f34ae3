// Splits the traffic of one UDP socket among connections by sender address. Listener and peers run
// the same class: the role follows from comparing GetConnection() with m_pListenerConnection.
// Peers are kept in no table of their own; they are found by walking the COMM_firstconnection()
// list through ListenerOf(). Arriving packets go from ReceiveUp() through FindPeer() or
// CreatePeer() to the peer's Notify(), while a null packet in SendDown() is a tick that runs
// UpdatePeers().
#define TARN_ASSERT_FILE "cmn\\module_multiplexor"
#include "cmn/comm/module_multiplexor.h"

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_inet.h"
#include "cmn/comm/driver_inet.h"
#include "cmn/comm/module_llpacket.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/assert.h"

namespace TARNCOMM {

MODULE_MULTIPLEXOR::MODULE_MULTIPLEXOR(CONNECTION* connection, int32_t bypassRequest)
    : MODULE(MODULE_TYPE_MULTIPLEXOR) {
    // Without a connection, or with a TCP one, m_pListenerConnection stays null, and SendDown()
    // and ReceiveUp() then pass packets straight through.
    if (!connection || connection->GetProtocol() == COMM_PROTOCOL_TCP) return;
    m_pListenerConnection = dynamic_cast<CONNECTION_INET*>(connection);
    m_ownsPeers = m_pListenerConnection != nullptr;
    if (!bypassRequest) return;
    for (MODULE* m = connection->GetTopModule(); m; m = m->GetLower())
        if (m != this && m->GetType() != MODULE_TYPE_MULTIPLEXOR) m->Bypass();
}

// Serves Clone(). m_ownsPeers stays false, so the end of one peer does not take its siblings
// along, and m_madeAt starts the clock for the link deadline in UpdatePeers().
MODULE_MULTIPLEXOR::MODULE_MULTIPLEXOR(CONNECTION_INET* listener)
    : MODULE(MODULE_TYPE_MULTIPLEXOR), m_pListenerConnection(listener), m_madeAt(COMM_msec()) {}

MODULE_MULTIPLEXOR::~MODULE_MULTIPLEXOR() {
    // A connection detaches its modules before destroying them, so this is where a listener's
    // peers end with it: none may send or be ticked through a listener that is gone.
    if (m_ownsPeers) DestroyPeers();
}

MODULE* MODULE_MULTIPLEXOR::Clone() { return new MODULE_MULTIPLEXOR(m_pListenerConnection); }

bool MODULE_MULTIPLEXOR::IsPeer(const CONNECTION* connection) { return ListenerOf(connection) != nullptr; }

CONNECTION_INET* MODULE_MULTIPLEXOR::ListenerOf(const CONNECTION* peer) {
    if (!peer || peer->GetFamily() != COMM_FAMILY_INET || peer->GetProtocol() != COMM_PROTOCOL_UDP ||
        peer->GetDriver())
        return nullptr;
    auto* mux = dynamic_cast<MODULE_MULTIPLEXOR*>(peer->FindModule(MODULE_TYPE_MULTIPLEXOR));
    // The listener's own multiplexor points back at the listener, which therefore does not count
    // as a peer.
    if (!mux || mux->m_pListenerConnection == peer) return nullptr;
    return mux->m_pListenerConnection;
}

// Starts again from the head after each deletion, because the deleted node's link is gone, and
// ends after a pass without a match. Needs a non-null m_pListenerConnection: ListenerOf() returns
// null for a connection that is no peer, so null would match those too.
void MODULE_MULTIPLEXOR::DestroyPeers() {
    bool found = true;
    while (found) {
        found = false;
        for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection) {
            if (ListenerOf(c) != m_pListenerConnection) continue;
            delete c;  // its destructor takes it out of the list
            found = true;
            break;
        }
    }
}

bool MODULE_MULTIPLEXOR::SendDown(PACKET* packet) {
    if (IsBypassed() || !m_pListenerConnection) return PassDown(packet);
    CONNECTION* own = GetConnection();
    bool onListener = own == m_pListenerConnection;
    if (!packet) {
        // A tick that comes down a peer's stack stops here; running UpdatePeers() from it would
        // re-enter the walk that is updating this peer.
        if (!onListener) return false;
        UpdatePeers();
        return PassDown(nullptr);
    }
    if (!onListener) {
        auto* peer = dynamic_cast<CONNECTION_INET*>(own);
        if (!peer) return false;
        PACKET_INFO* info = packet->GetInfo();
        std::strncpy(info->m_address, peer->GetRemoteAddressText(), sizeof(info->m_address) - 1);
        info->m_address[sizeof(info->m_address) - 1] = 0;
        info->m_port = peer->GetRemotePort();
    }
    if (MODULE* lower = GetLower()) {
        // The module acts under the listener for the length of the call. own must be put back,
        // since the role checks compare GetConnection() and would otherwise take the peer for its
        // listener.
        SetConnection(m_pListenerConnection);
        bool sent = lower->SendDown(packet);
        SetConnection(own);
        return sent;
    }
    return m_pListenerConnection->DriverSend(packet) > 0;
}

bool MODULE_MULTIPLEXOR::ReceiveUp(PACKET* packet) {
    if (IsBypassed() || !packet || !m_pListenerConnection) return PassUp(packet);
    // A peer's multiplexor lets the packet go up; splitting it again would find the same peer and
    // hand it over without end.
    if (GetConnection() != m_pListenerConnection) return PassUp(packet);
    CONNECTION_INET* peer = FindPeer();
    if (!peer) {
        // A peer costs its queues: only a sender that asks for a link gets one, and only while
        // there is room.
        if (!IsLinkRequest(packet)) return false;
        if (CountPeers() >= kMaxPeers) {
            if (!m_fullLogged) COMM_printf("MUX: peer refused, %d peers already\n", int(kMaxPeers));
            m_fullLogged = true;
            return false;
        }
        // There was room again, so the next time the listener fills up is logged anew.
        m_fullLogged = false;
        peer = CreatePeer();
    }
    if (!peer) return false;
    return peer->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(packet->GetData()), COMM_PARAM(packet->GetLength()), peer) != 0;
}

// Just the handshake and reply bits are compared: flags 0x08 pass, 0x0C fails as a reply, and 0x10
// masks to 0. The exact length is tested first, so DecodeHeader() never sees a short packet.
bool MODULE_MULTIPLEXOR::IsLinkRequest(const PACKET* packet) {
    if (packet->GetLength() != MODULE_LLPACKET::kWireHeaderSize) return false;
    LLPACKET_HEADER header = MODULE_LLPACKET::DecodeHeader(packet->GetData());
    const uint8_t kinds = MODULE_LLPACKET::kFlagHandshake | MODULE_LLPACKET::kFlagReply;
    return (header.m_flags & kinds) == MODULE_LLPACKET::kFlagHandshake && header.m_linkId != 0;
}

int32_t MODULE_MULTIPLEXOR::CountPeers() const {
    int32_t count = 0;
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection)
        if (ListenerOf(c) == m_pListenerConnection) ++count;
    return count;
}

// The listener's remote address is the sender of the datagram just received.
CONNECTION_INET* MODULE_MULTIPLEXOR::FindPeer() {
    if (!m_pListenerConnection) return nullptr;
    const sockaddr_in* sender = m_pListenerConnection->GetRemote();
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection) {
        if (ListenerOf(c) != m_pListenerConnection) continue;
        auto* peer = static_cast<CONNECTION_INET*>(c);
        const sockaddr_in* remote = peer->GetRemote();
        // Address and port must both match, so one host can hold several peers through different
        // ports. Both sides are in network byte order and need no conversion.
        if (remote->sin_port == sender->sin_port && remote->sin_addr.s_addr == sender->sin_addr.s_addr) return peer;
    }
    return nullptr;
}

CONNECTION_INET* MODULE_MULTIPLEXOR::CreatePeer() {
    TARN_ASSERT(m_pListenerConnection);
    if (!m_pListenerConnection) return nullptr;
    COMM_ACCEPT_RECORD record;
    std::memset(&record, 0, sizeof(record));
    record.m_socket = m_pListenerConnection->GetSocket();
    record.m_peer = *m_pListenerConnection->GetRemote();
    int32_t made = m_pListenerConnection->Notify(COMM_EVENT_INCOMING, COMM_PARAM(&record), sizeof(record), this);
    auto* peer = reinterpret_cast<CONNECTION_INET*>(intptr_t(made));
    // ListenerOf() rejects a connection that has a driver, so without this FindPeer() and
    // CountPeers() would miss the peer.
    if (peer) peer->SetDriver(nullptr);
    return peer;
}

// Walks the peers of every listener, not just its own, so with two listeners a peer is updated by
// both.
void MODULE_MULTIPLEXOR::UpdatePeers() {
    CONNECTION* next = nullptr;
    for (CONNECTION* c = COMM_firstconnection(); c; c = next) {
        // Read before the switch, since the DELETE case frees c.
        next = c->m_pNextConnection;
        if (!IsPeer(c)) continue;
        switch (c->GetState()) {
        case CONNECTION_STATE_OFFLINE:
            COMM_printf("MUX Update CONNECTION_STATE_OFFLINE\n");
            // Set before the callback runs, so the callback sees LOST and later passes fall to the
            // default case: one report per loss.
            c->SetState(CONNECTION_STATE_LOST);
            if (c->GetCallback()) c->GetCallback()->Notify(COMM_EVENT_LOST, 0, 0, c);
            break;
        case CONNECTION_STATE_DELETE:
            // released, perhaps from inside its own report: nothing of it runs any more
            delete c;
            break;
        case 3:
        case CONNECTION_STATE_ONLINE:
        case CONNECTION_STATE_CLOSING: {
            auto* link = dynamic_cast<MODULE_LLPACKET*>(c->FindModule(MODULE_TYPE_LLPACKET));
            auto* mux = static_cast<MODULE_MULTIPLEXOR*>(c->FindModule(MODULE_TYPE_MULTIPLEXOR));
            // An age of 5000 ms is still allowed, 5001 is not. The peer goes OFFLINE without an
            // Update(), and the next pass reports it as lost.
            if (link && !link->IsLinked() && COMM_msec() - mux->m_madeAt > kLinkDeadlineMs) {
                COMM_printf("MUX: peer %s:%d never linked\n", static_cast<CONNECTION_INET*>(c)->GetRemoteAddressText(),
                            int(static_cast<CONNECTION_INET*>(c)->GetRemotePort()));
                c->SetState(CONNECTION_STATE_OFFLINE);
                break;
            }
            c->Update();
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace TARNCOMM
