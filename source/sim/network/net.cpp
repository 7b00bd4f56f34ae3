#include "source/sim/network/net.h"

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_tcp.h"
#include "cmn/comm/connection_udp.h"
#include "cmn/comm/driver.h"
#include "pc/tarn/threads.h"
#include "port/sock/sock.h"
#include "port/win/win.h"
#include "source/sim/network/clientlist.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/server.h"
#include "source/utilities/system_init/systemmanager.h"

using namespace TARNCOMM;

Net* gNet = nullptr;

namespace {

// Managers that hold the comm layer up; the last one to stop shuts it down. The game has one,
// a test may run a host and a client in one process.
int gCommUsers = 0;

const uint32_t kReconnectPauseMs = 10;
// What may wait to be sent to one peer beyond its mailbox: a burst of a few thousand messages.
const uint32_t kQueueLimit = 512 * 1024;

CONNECTION* ConnectionOf(COMM_PARAM param) { return reinterpret_cast<CONNECTION*>(param); }

const char* AddressTextOf(CONNECTION* connection) {
    auto* inet = dynamic_cast<CONNECTION_INET*>(connection);
    return inet ? inet->GetAddressText() : "";
}

// The driver's service thread destroys a released connection on its next pass.
template <class T>
void DestroyConnection(T*& connection) {
    if (!connection) return;
    DRIVER* driver = connection->GetDriver();
    COMM_releaseconnection(connection);
    while (driver && driver->FindBlock(connection)) THREAD_sleep(1);
    connection = nullptr;
}

}  // namespace

Net::~Net() { Stop(); }

uint32_t Net::GetTime() { return timeGetTime(); }

void Net::Start() {
    if (m_started.load()) return;
    COMM_SETTINGS* settings = COMM_getsettings();
    settings->m_mode = 1;
    if (!COMM_init(settings)) {
        m_started.store(0);
        return;
    }
    if (!m_commStarted) {
        m_commStarted = true;
        ++gCommUsers;
    }
    m_started.store(1);
    CreateConnections();
}

void Net::CreateConnections() {
    CONNECTION_INFO info;
    info.m_queueLimit = kQueueLimit;
    info.m_usePacketizer = 1;
    if (!m_tcp) m_tcp = new CONNECTION_TCP(&info, this);
    info.m_usePacketizer = 0;
    if (!m_udp) m_udp = new CONNECTION_UDP(&info, this);
    if (!m_udpIn) m_udpIn = new CONNECTION_UDP(&info, this);
}

// Keyed to what Start made, not to the started flag, which a failed Listen clears: the
// connections and the service thread must not outlive this object.
void Net::Stop() {
    if (!m_commStarted) return;
    CloseConnections();
    DestroyConnection(m_tcp);
    DestroyConnection(m_udp);
    DestroyConnection(m_udpIn);
    m_commStarted = false;
    if (--gCommUsers == 0) COMM_shutdown();
    m_started.store(0);
}

void Net::CloseConnections() {
    if (m_tcp && m_tcp->GetState() != CONNECTION_STATE_OFFLINE) m_tcp->Disconnect();
    if (m_udp && m_udp->GetState() != CONNECTION_STATE_OFFLINE) m_udp->Disconnect();
    if (m_udpIn && m_udpIn->GetState() != CONNECTION_STATE_OFFLINE) m_udpIn->Disconnect();
    if (m_tcp) std::memset(m_tcp->Local(), 0, sizeof(*m_tcp->Local()));
}

void Net::Listen() { Listen(m_tcpPort, m_udpPort); }

// Port 0 asks the system for one; the line after says which it gave.
void Net::Listen(uint16_t tcpPort, uint16_t udpPort) {
    NetLog_Printf("Listening on TCP port: %d...\n", tcpPort);
    if (!m_tcp || !m_tcp->Listen(nullptr, tcpPort)) {
        int error = Sock::WSAGetLastError();
        NetLog_Printf("Listen() failed on port %d, %d(%s)\n", tcpPort, error, GetWSAErrorName(error));
        m_started.store(0);
    } else if (tcpPort == 0) {
        NetLog_Printf("The system picked TCP port %d\n", GetListeningTCPPort());
    }
    NetLog_Printf("Listening on UDP port: %d...\n", udpPort);
    if (!m_udpIn || !m_udpIn->Listen(nullptr, udpPort)) {
        int error = Sock::WSAGetLastError();
        NetLog_Printf("Listen() failed on UDP port %d, %d(%s)\n", udpPort, error, GetWSAErrorName(error));
        m_started.store(0);
    } else if (udpPort == 0) {
        NetLog_Printf("The system picked UDP port %d\n", GetListeningUDPPort());
    }
}

uint16_t Net::GetListeningTCPPort() const {
    return m_tcp && m_tcp->GetState() == CONNECTION_STATE_ONLINE && !m_tcp->IsConnected() ? m_tcp->GetLocalPort() : m_tcpPort;
}

uint16_t Net::GetListeningUDPPort() const {
    return m_udpIn && m_udpIn->GetState() == CONNECTION_STATE_ONLINE ? m_udpIn->GetLocalPort() : m_udpPort;
}

bool Net::ConnectTCP(const char* address, uint16_t port, uint16_t localPort) {
    if (port) m_tcpPort = port;
    static const ConnectLines lines = {"TCP Connect() failed, port %d to %s:%d, %d(%s)\n",
                                       "TCP Connect() success, port %d %s:%d\n"};
    return Connect(m_tcp, lines, address, port, m_tcpPort, localPort);
}

bool Net::ConnectUDP(const char* address, uint16_t port, uint16_t localPort) {
    if (port) m_udpPort = port;
    static const ConnectLines lines = {"UDP Connect() failed, port %d to %s:%d, %d(%s)\n",
                                       "UDP Connect() success, port %d to %s:%d\n"};
    return Connect(m_udp, lines, address, port, m_udpPort, localPort);
}

// The lines show the port as asked, 0 when the stored one was used.
bool Net::Connect(CONNECTION_INET* connection, const ConnectLines& lines, const char* address, uint16_t port,
                  uint16_t storedPort, uint16_t localPort) {
    if (!connection) return false;
    if (connection->GetState() != CONNECTION_STATE_OFFLINE) {
        connection->Disconnect();
        THREAD_sleep(kReconnectPauseMs);
    }
    // An earlier stream's port is still held after its close, also when the server ended it
    // (a refused password): let the system pick a new one.
    if (connection->GetProtocol() == COMM_PROTOCOL_TCP) std::memset(connection->Local(), 0, sizeof(sockaddr_in));
    bool connected = connection->Connect(address, storedPort, localPort);
    const char* shown = address ? address : "";
    if (!connected) {
        int error = Sock::WSAGetLastError();
        NetLog_Printf(lines.failed, localPort, shown, port, error, GetWSAErrorName(error));
        // closes whatever socket the attempt left
        connection->SetState(CONNECTION_STATE_LOST);
        connection->Disconnect();
        THREAD_sleep(kReconnectPauseMs);
    } else {
        NetLog_Printf(lines.success, localPort, shown, port);
    }
    return connected;
}

uint32_t Net::Send(ClientRecord* record, const void* data, int32_t length, uint32_t flags) {
    if (!record) return 0;
    uint32_t now = GetTime();
    record->m_lastSendTime = now;
    m_lastSendTime.store(now);
    if (data && length > 0) record->m_lastSentId = *static_cast<const uint8_t*>(data);

    CONNECTION_INET* connection = record->m_tcp;
    bool addressed = false;
    if ((flags & SEND_UDP) && record->m_udp) {
        connection = record->m_udp;
        // a server answers every client from its one listening socket
        addressed = IsHostingServer();
    }
    uint32_t result = (flags & SEND_NUMBERED) ? m_sequence.fetch_add(1) : 0;
    if (!connection || !data || length <= 0) return result;
    if (addressed)
        record->m_udp->SendTo(data, length, record->m_address, record->m_udpPort);
    else
        connection->Send(data, length);
    return result;
}

void Net::Disconnect(ClientRecord* record) {
    if (!record) return;
    if (record->m_tcp && record->m_tcp->GetState() != CONNECTION_STATE_OFFLINE && !record->m_tcp->Disconnect()) {
        int error = Sock::WSAGetLastError();
        NetLog_Printf("Disconnect() failed, %d(%s)\n", error, GetWSAErrorName(error));
    }
    if (record->m_udp && record->m_udp->GetState() != CONNECTION_STATE_OFFLINE) record->m_udp->Disconnect();
    NetMessage* handler = m_handler.load();
    if (!handler) return;
    if (record->m_udp) handler->OnConnectionLost(record->m_udp);
    if (record->m_tcp) handler->OnConnectionLost(record->m_tcp);
}

int32_t Net::Notify(int32_t event, COMM_PARAM first, COMM_PARAM second, COMM_BASE_OBJECT* sender) {
    NetMessage* handler = m_handler.load();
    CONNECTION* from = dynamic_cast<CONNECTION*>(sender);
    switch (event) {
    case COMM_EVENT_RECEIVED:
        if (from && from->GetProtocol() == COMM_PROTOCOL_UDP && first && int32_t(second) > 0)
            m_lastUDPArrivalTime.store(GetTime());
        if (first && int32_t(second) > 0 && handler)
            handler->OnReceive(from, reinterpret_cast<const uint8_t*>(first), uint32_t(second));
        break;
    case COMM_EVENT_NEW_CONNECTION:
        if (!first) break;
        if (handler) handler->OnNewConnection(ConnectionOf(first));
        NetLog_Printf("new connection, %s \n", AddressTextOf(ConnectionOf(first)));
        break;
    case COMM_EVENT_CONNECTED:
        if (from && handler) handler->OnConnected(from);
        break;
    case COMM_EVENT_DISCONNECTED:
    case COMM_EVENT_LOST: {
        // only the driver's state pass names the connection; the connection's own report does not
        if (!first) break;
        if (handler) handler->OnConnectionLost(ConnectionOf(first));
        int error = Sock::WSAGetLastError();
        NetLog_Printf("Connection lost, %s %d(%s)\n", AddressTextOf(ConnectionOf(first)), error,
                      GetWSAErrorName(error));
        break;
    }
    case COMM_EVENT_ERROR:
        if (first == COMM_ERROR_BROKEN_STREAM && from)
            Network::LogRefusal(from, "stream refused, %s: broken framing", AddressTextOf(from));
        if (first == COMM_ERROR_PACKET_OVERFLOW && from)
            Network::LogRefusal(nullptr, "datagram refused on %s: longer than %u bytes", AddressTextOf(from),
                                unsigned(second));
        // A stream that does not take what it is sent is ended rather than left to miss
        // messages; datagrams, which may be lost anyway, are only counted out in the log.
        if (first == COMM_ERROR_QUEUE_FULL && from && from->GetProtocol() == COMM_PROTOCOL_TCP) {
            Network::LogRefusal(from, "connection ended, %s: it takes its messages too slowly (%u bytes wait)",
                                AddressTextOf(from), unsigned(second));
            if (from->MarkLost()) from->EndOutput();
        } else if (first == COMM_ERROR_QUEUE_FULL && from) {
            Network::LogRefusal(from, "datagrams dropped, %s: %u bytes wait to be sent", AddressTextOf(from),
                                unsigned(second));
        }
        break;
    case COMM_EVENT_SENT:
        if (from && from->GetProtocol() == COMM_PROTOCOL_TCP)
            m_lastTCPSentTime.store(GetTime());
        else
            m_lastUDPSentTime.store(GetTime());
        break;
    default:
        break;
    }
    return 0;
}
