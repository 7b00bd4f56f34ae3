// Adds an internet socket and its addresses to the general connection, and keeps output that the
// socket has not yet taken. Listen and Connect make the socket on first need, register it with the
// driver and ask the driver to open it; the result decides the state. A socket is either owned,
// and closed here, or shared from elsewhere and left open. Addresses are held in network byte
// order and converted when read.
#define TARN_ASSERT_FILE "cmn\\connection_inet"
#include "cmn/comm/connection_inet.h"

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/driver_inet.h"
#include "cmn/comm/module_multiplexor.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

namespace {
DRIVER* DriverOf(const CONNECTION_INFO* info) {
    if (info && info->m_pDriver) return info->m_pDriver;
    return COMM_defaultdriver();
}
}  // namespace

// The driver is set after the base constructor has run, so code called from there still sees none.
// No socket exists until Listen or Connect.
CONNECTION_INET::CONNECTION_INET(int32_t protocol, const CONNECTION_INFO* info, COMM_CALLBACK* callback)
    : CONNECTION(COMM_FAMILY_INET, protocol, info, callback) {
    SetDriver(DriverOf(info));
    TARN_ASSERT(GetDriver());
    m_address[0] = 0;
    std::memset(&m_remote, 0, sizeof(m_remote));
    std::memset(&m_local, 0, sizeof(m_local));
}

// A TCP copy gets its own socket from the driver copied by the base. A datagram copy opens none
// here; it takes one through ShareSocket, Listen or Connect.
CONNECTION_INET::CONNECTION_INET(const CONNECTION_INET& source) : CONNECTION(source) {
    std::memcpy(m_address, source.m_address, sizeof(m_address));
    m_remote = source.m_remote;
    m_local = source.m_local;
    if (GetProtocol() == COMM_PROTOCOL_TCP) OpenSocket();
}

// An offline connection may still hold the socket a failed Listen or Connect made. An online one
// is closed here, while it is still an internet connection for the driver: the base's destructor
// would hand the driver a connection whose internet part is gone.
CONNECTION_INET::~CONNECTION_INET() {
    // This leaves the state offline, so the Disconnect in the base's destructor returns at once.
    CONNECTION::Disconnect();
    // The driver forgets the connection before the socket closes, so it does not go on using a
    // closed handle. A shared socket is left to its owner.
    if (GetDriver()) GetDriver()->RemoveConnection(this);
    if (m_socket != Sock::INVALID_SOCKET && !m_sharedSocket) {
        if (DRIVER_INET* driver = InetDriver())
            driver->CloseSocket(m_socket);
        else
            Sock::closesocket(m_socket);
    }
    m_socket = Sock::INVALID_SOCKET;
    ClearPending();
}

// Null when there is no driver or one of another kind; the closing code then falls back to
// closesocket.
DRIVER_INET* CONNECTION_INET::InetDriver() const { return dynamic_cast<DRIVER_INET*>(GetDriver()); }

const char* CONNECTION_INET::AddressToText(uint32_t address) { return COMM_addrtotext(address); }
uint32_t CONNECTION_INET::TextToAddress(const char* text) { return COMM_texttoaddr(text); }
// Without this override the base's Clone would make a plain CONNECTION and lose the socket and
// addresses.
CONNECTION* CONNECTION_INET::Clone() { return new CONNECTION_INET(*this); }

// The result tells whether an internet driver was there; the socket itself is in m_socket.
bool CONNECTION_INET::OpenSocket() {
    DRIVER_INET* driver = InetDriver();
    if (!driver) return false;
    m_socket = driver->CreateSocket(this);
    m_sharedSocket = false;
    driver->AddConnection(this);
    return true;
}

void CONNECTION_INET::ShareSocket(Sock::SOCKET s) {
    m_socket = s;
    m_sharedSocket = true;
}

const char* CONNECTION_INET::SetAddressText(const char* text) {
    if (!text)
        m_address[0] = 0;
    else {
        std::strncpy(m_address, text, sizeof(m_address) - 1);
        // strncpy writes no terminator when the text fills the space, so a long text is cut here.
        m_address[sizeof(m_address) - 1] = 0;
    }
    return m_address;
}

void CONNECTION_INET::SetAddress(const char* text, uint16_t port) {
    SetAddressText(text);
    SetPort(port);
}

// The port is stored in network order: 80 is the bytes 00 50, which a little-endian machine would
// read as 20480 without ntohs.
uint16_t CONNECTION_INET::GetRemotePort() const { return ntohs(m_remote.sin_port); }
uint16_t CONNECTION_INET::GetLocalPort() const { return ntohs(m_local.sin_port); }
const char* CONNECTION_INET::GetRemoteAddressText() { return COMM_addrtotext(m_remote.sin_addr.s_addr); }
const char* CONNECTION_INET::GetLocalAddressText() { return COMM_addrtotext(m_local.sin_addr.s_addr); }

bool CONNECTION_INET::SetRemote(const sockaddr_in* address) {
    if (!address) return false;
    m_remote = *address;
    SetAddressText(Sock::inet_ntoa(address->sin_addr.s_addr));
    return true;
}

bool CONNECTION_INET::SetLocal(const sockaddr_in* address) {
    if (!address) return false;
    m_local = *address;
    // Only the port of the given address is kept; a socket bound to all interfaces would otherwise
    // show 0.0.0.0.
    m_local.sin_addr.s_addr = COMM_localaddress();
    return true;
}

bool CONNECTION_INET::Listen(const char* host, uint16_t port) {
    if (m_socket == Sock::INVALID_SOCKET) OpenSocket();
    // Already listening: the call succeeds and a new host or port is ignored. A new connection
    // gets past this test because it starts with the connected flag at 1.
    if (!IsConnected() && GetState() == CONNECTION_STATE_ONLINE) return true;
    SetConnected(0);
    SetAddress(host, port);
    CONNECTION_INFO info;
    GetInfo(&info);
    // Pushed last, the multiplexor sits at the bottom and is the first to see incoming datagrams.
    if (GetProtocol() == COMM_PROTOCOL_UDP && info.m_useLLPacket) PushModule(new MODULE_MULTIPLEXOR(this, 1));
    if (GetDriver() && GetDriver()->Open(this)) {
        SetState(CONNECTION_STATE_ONLINE);
        return true;
    }
    SetState(CONNECTION_STATE_OFFLINE);
    COMM_setlasterror(COMM_ERROR_LISTEN_FAILED);
    return false;
}

bool CONNECTION_INET::Connect(const char* host, uint16_t port, uint16_t localPort) {
    if (!host) return false;
    if (m_socket == Sock::INVALID_SOCKET) OpenSocket();
    SetConnected(1);
    SetAddress(host, port);
    if (localPort != 0) {
        m_local.sin_family = AF_INET;
        m_local.sin_port = htons(localPort);
        m_local.sin_addr.s_addr = COMM_localaddress();
    }
    if (GetDriver() && GetDriver()->Open(this)) {
        // Going through Notify sets the online state and tells the user, unless the connection was
        // released meanwhile. Listen sets the state directly and raises no such event.
        Notify(COMM_EVENT_CONNECTED, 0, 0, this);
        return true;
    }
    // a stream socket that failed to connect is spent: the next Connect makes a new one
    if (GetProtocol() == COMM_PROTOCOL_TCP) CloseSpentSocket();
    SetState(CONNECTION_STATE_OFFLINE);
    COMM_setlasterror(COMM_ERROR_CONNECT_FAILED);
    return false;
}

void CONNECTION_INET::CloseSpentSocket() {
    // The caller reports why the connect failed: the shutdown of a socket that never connected
    // must not overwrite that error.
    const int error = Sock::WSAGetLastError();
    if (GetDriver()) GetDriver()->RemoveConnection(this);
    if (DRIVER_INET* driver = InetDriver())
        driver->CloseSocket(m_socket);
    else if (m_socket != Sock::INVALID_SOCKET)
        Sock::closesocket(m_socket);
    // The invalid mark makes the next Connect call OpenSocket, which also registers the connection
    // with the driver again.
    m_socket = Sock::INVALID_SOCKET;
    Sock::WSASetLastError(error);
}

bool CONNECTION_INET::AppendPending(const uint8_t* data, int32_t length) {
    if (length <= 0) return true;
    // Comparing with the space left avoids the signed overflow that adding a huge length to the
    // pending count could cause. An exact fit is accepted; a refusal leaves the buffer as it was.
    if (length > kPendingLimit - m_pendingLength) return false;
    auto* grown = static_cast<uint8_t*>(COMM_alloc("pending output", m_pendingLength + length, 0));
    if (!grown) return false;
    if (m_pendingLength) MEM_copy(grown, m_pPending, uint32_t(m_pendingLength));
    MEM_copy(grown + m_pendingLength, data, uint32_t(length));
    // The old buffer goes only after its bytes are in the new one, so a failed allocation above
    // loses nothing.
    MEM_free(m_pPending);
    m_pPending = grown;
    m_pendingLength += length;
    return true;
}

void CONNECTION_INET::EndOutput() {
    // Ends the sending side alone: the peer sees the end of the stream, while data can still be
    // received.
    if (GetProtocol() == COMM_PROTOCOL_TCP && m_socket != Sock::INVALID_SOCKET) Sock::shutdown(m_socket, Sock::SD_SEND);
}

void CONNECTION_INET::ConsumePending(int32_t length) {
    if (length >= m_pendingLength) {
        ClearPending();
        return;
    }
    // The ranges may overlap, hence memmove. With 10 bytes pending and 4 consumed, the last 6 move
    // to the front; consuming 10 or more frees the buffer.
    std::memmove(m_pPending, m_pPending + length, size_t(m_pendingLength - length));
    m_pendingLength -= length;
}

void CONNECTION_INET::ClearPending() {
    MEM_free(m_pPending);
    m_pPending = nullptr;
    m_pendingLength = 0;
}

}  // namespace TARNCOMM
