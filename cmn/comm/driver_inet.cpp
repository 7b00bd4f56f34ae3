// Opens, closes, writes and reads the sockets of internet connections, both TCP and UDP. Open
// resolves the remote address and then binds or connects; only a connection that got through is
// added to the driver. ServiceBlock walks a block of connections, gathers their sockets into
// m_batch and hands them to SelectAndRead, which reads the ready ones into the shared buffer and
// reports through Notify. In the other direction Send writes datagrams straight out, while a
// stream may leave bytes in its pending output for ServiceBlock to flush. TranslateError reads the
// last socket error, so it must run before another socket call replaces it.
#define TARN_ASSERT_FILE "cmn\\driver_inet"
#include "cmn/comm/driver_inet.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection_inet.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/assert.h"

namespace TARNCOMM {

namespace {

// One buffer for every read; the data is handed on before the next read.
uint8_t gReceiveBuffer[DRIVER_INET::kReceiveBufferSize];

const char kBroadcastText[] = "255.255.255.255";
// In an address field this value has three meanings: the broadcast address, inet_addr's answer to
// text it cannot parse, and no address given. ResolveRemote, OpenListening and OpenConnected each
// settle which one applies.
const uint32_t kAllOnes = 0xFFFFFFFFu;

// The cast is not checked at run time, so the caller must already know the connection belongs to
// the internet family; Open and CanSend compare GetFamily first.
CONNECTION_INET* InetOf(CONNECTION* connection) { return static_cast<CONNECTION_INET*>(connection); }

// A closing connection still counts as readable, so it keeps its place in the read pass until its
// state changes.
bool IsReadable(int32_t state) {
    return state == 3 || state == CONNECTION_STATE_ONLINE || state == CONNECTION_STATE_CLOSING;
}

}  // namespace

DRIVER_INET::DRIVER_INET() : DRIVER(kId) {
    std::memset(m_batch, 0, sizeof(m_batch));
    if (Sock::WSAStartup(0x0202) != 0) {
        int error = Sock::WSAGetLastError();
        TARN_ASSERT(error != 0);
        COMM_setlasterror(COMM_ERROR_STARTUP);
    }
    // The thread comes after the batch is cleared and the socket library is asked for, because a
    // pass uses both.
    StartThread(nullptr, this, kStackSize, kPriority);
    Start();
}

DRIVER_INET::~DRIVER_INET() {
    // Socket calls need the library that Cleanup gives up, so the driver is stopped first. Inside
    // a destructor the virtual Cleanup call reaches this class's version, not an override further
    // down.
    Stop();
    Cleanup();
}

// The result is true even when the library reports a failure; that shows only in the last error.
bool DRIVER_INET::Cleanup() {
    if (Sock::WSACleanup() != 0) COMM_setlasterror(COMM_ERROR_CLEANUP);
    return true;
}

// Makes the socket for the connection's protocol but does not store it in the connection; the
// caller gets the handle, or INVALID_SOCKET on failure. Only TCP sockets are made non-blocking.
// UDP sockets stay blocking, which is why DrainDatagrams asks select before each further read.
Sock::SOCKET DRIVER_INET::CreateSocket(CONNECTION_INET* connection) {
    if (!connection) return Sock::INVALID_SOCKET;
    Sock::SOCKET s = Sock::INVALID_SOCKET;
    if (connection->GetProtocol() == COMM_PROTOCOL_TCP) {
        s = Sock::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (s != Sock::INVALID_SOCKET) {
            int one = 1;
            Sock::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
            Sock::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            // A peer that stops reading must not stall every connection's pass.
            Sock::ioctlsocket_nonblocking(s, 1);
        }
    } else if (connection->GetProtocol() == COMM_PROTOCOL_UDP) {
        s = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    } else {
        TARN_ASSERT(!"unknown protocol");
        return Sock::INVALID_SOCKET;
    }
    // There is a connection here, but null is passed so that a failed creation only records the
    // error and cannot mark the connection lost.
    if (s == Sock::INVALID_SOCKET) TranslateError(nullptr);
    return s;
}

bool DRIVER_INET::CloseSocket(Sock::SOCKET s) {
    if (s == Sock::INVALID_SOCKET) return false;
    // Ending the sending side first lets a TCP peer read what was already sent and then see the
    // end of the stream.
    Sock::shutdown(s, Sock::SD_SEND);
    if (Sock::closesocket(s) != 0) {
        TranslateError(nullptr);
        return false;
    }
    return true;
}

// Any protocol but UDP trips the assertion and leaves the socket alone, yet the answer is still
// true. The result of setsockopt is not reported either.
bool DRIVER_INET::SetBroadcast(Sock::SOCKET s, int32_t protocol, bool on) {
    TARN_ASSERT(protocol == COMM_PROTOCOL_UDP);
    if (protocol != COMM_PROTOCOL_UDP) return true;
    int value = on ? 1 : 0;
    Sock::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
    return true;
}

// Fills the connection's remote address from its address text and port. Dotted text is parsed
// directly and a name goes through a look-up. Empty text leaves the address at all ones and counts
// as success.
bool DRIVER_INET::ResolveRemote(CONNECTION_INET* connection) {
    const char* text = connection->GetAddressText();
    bool broadcast = std::strcmp(text, kBroadcastText) == 0;
    // Set on each resolve, off as well as on, so a socket that once sent to the broadcast address
    // does not keep the permission for its next ordinary target.
    if (connection->GetProtocol() == COMM_PROTOCOL_UDP) SetBroadcast(connection->GetSocket(), COMM_PROTOCOL_UDP, broadcast);
    sockaddr_in* remote = connection->Remote();
    std::memset(remote, 0, sizeof(*remote));
    remote->sin_family = AF_INET;
    remote->sin_port = htons(connection->GetPort());
    remote->sin_addr.s_addr = kAllOnes;
    if (!text[0]) return true;
    remote->sin_addr.s_addr = Sock::inet_addr(text);
    if (remote->sin_addr.s_addr == kAllOnes && !broadcast) {
        uint32_t address;
        if (!Sock::gethostbyname(text, &address)) {
            COMM_setlasterror(COMM_ERROR_HOST_NOT_FOUND);
            return false;
        }
        remote->sin_addr.s_addr = address;
    }
    return true;
}

// Returns 0 on failure, which a caller cannot tell from an option whose value is 0. Only the
// invalid socket sets the COMM error here.
uint32_t DRIVER_INET::GetSocketOption(Sock::SOCKET s, int32_t option) {
    if (s == Sock::INVALID_SOCKET) {
        COMM_setlasterror(COMM_ERROR_INVALID_SOCKET);
        return 0;
    }
    uint32_t value = 0;
    int length = sizeof(value);
    if (Sock::getsockopt(s, SOL_SOCKET, option, &value, &length) != 0) return 0;
    return value;
}

// Turns the last socket error into a COMM code, stores it as the last COMM error and returns it.
// Errors without a code of their own pass through as the raw number. The connection may be null
// when there is none whose state should change.
int32_t DRIVER_INET::TranslateError(CONNECTION_INET* connection) {
    int error = Sock::WSAGetLastError();
    int32_t code;
    switch (error) {
    case Sock::WSAEADDRINUSE: code = COMM_ERROR_ADDRESS_IN_USE; break;
    case Sock::WSAENETDOWN: code = COMM_ERROR_NETWORK_DOWN; break;
    case Sock::WSAECONNREFUSED: code = COMM_ERROR_REFUSED; break;
    case Sock::WSANOTINITIALISED: code = COMM_ERROR_NOT_STARTED; break;
    // A reset ends a stream, so a TCP connection is marked lost. On a UDP socket it says nothing
    // about the connection as a whole, so only the number is recorded.
    case Sock::WSAECONNRESET:
        code = error;
        if (connection && connection->GetProtocol() == COMM_PROTOCOL_TCP) connection->MarkLost();
        break;
    default: code = error; break;
    }
    COMM_setlasterror(code);
    return code;
}

// ---- open and close -----------------------------------------------------------------------

bool DRIVER_INET::Open(CONNECTION* connection) {
    if (!connection) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    if (connection->GetFamily() != COMM_FAMILY_INET) {
        COMM_setlasterror(COMM_ERROR_WRONG_FAMILY);
        return false;
    }
    CONNECTION_INET* inet = InetOf(connection);
    if (inet->GetSocket() == Sock::INVALID_SOCKET) {
        COMM_setlasterror(COMM_ERROR_INVALID_SOCKET);
        return false;
    }
    // The result is not tested: a failed look-up leaves the remote address at all ones, and
    // OpenConnected refuses a TCP connect to that value with the same error code.
    ResolveRemote(inet);
    inet->Local()->sin_family = AF_INET;
    bool opened = inet->IsConnected() ? OpenConnected(inet) : OpenListening(inet);
    if (!opened) return false;
    // Reached only after a successful open, so a failed one is not added to the driver. The socket
    // is not closed on failure; it stays with the connection.
    AddConnection(connection);
    return true;
}

// For a listener the remote address holds the address and port to bind. It is copied to the local
// side, bound, and for TCP put into listening; UDP needs the bind alone.
bool DRIVER_INET::OpenListening(CONNECTION_INET* connection) {
    sockaddr_in* remote = connection->Remote();
    // No address was given, so listen on all interfaces; binding to all ones would ask for the
    // broadcast address.
    if (remote->sin_addr.s_addr == kAllOnes) remote->sin_addr.s_addr = htonl(INADDR_ANY);
    *connection->Local() = *remote;
    if (Sock::bind(connection->GetSocket(), connection->Local()) != 0) {
        TranslateError(connection);
        return false;
    }
    if (connection->GetProtocol() == COMM_PROTOCOL_TCP && Sock::listen(connection->GetSocket(), 0x7FFFFFFF) != 0) {
        TranslateError(connection);
        return false;
    }
    // port 0 asks the system for one: keep the one it chose
    Sock::getsockname(connection->GetSocket(), connection->Local());
    return true;
}

bool DRIVER_INET::OpenConnected(CONNECTION_INET* connection) {
    // A local port of 0 means the caller did not choose one, so the bind is skipped and the system
    // picks a port later.
    if (connection->GetLocal()->sin_port != 0 && Sock::bind(connection->GetSocket(), connection->GetLocal()) != 0) {
        TranslateError(connection);
        return false;
    }
    // UDP makes no connect call. Each sendto names the remote address, and ReadDatagram drops what
    // comes from any other sender.
    if (connection->GetProtocol() != COMM_PROTOCOL_TCP) return true;
    if (connection->GetRemote()->sin_addr.s_addr == kAllOnes) {
        COMM_setlasterror(COMM_ERROR_HOST_NOT_FOUND);
        return false;
    }
    if (Sock::connect(connection->GetSocket(), connection->GetRemote()) != 0) {
        TranslateError(connection);
        return false;
    }
    Sock::getsockname(connection->GetSocket(), connection->Local());
    return true;
}

// Under the driver's lock, so a pass in progress never meets a half-closed connection.
bool DRIVER_INET::Close(CONNECTION* connection) {
    if (!connection) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    COMM_LOCKED locked(GetLock());
    CONNECTION_INET* inet = InetOf(connection);
    // Taken out of the driver before its socket goes. The socket field is then set to
    // INVALID_SOCKET, which Send, CanSend and ServiceBlock test, so a closed handle that the
    // system may give out again is not used through this connection.
    RemoveConnection(connection);
    CloseSocket(inet->GetSocket());
    inet->SetSocket(Sock::INVALID_SOCKET);
    inet->ClearPending();
    return true;
}

// ---- sending ------------------------------------------------------------------------------

bool DRIVER_INET::CanSend(CONNECTION* connection) {
    if (!connection || connection->GetFamily() != COMM_FAMILY_INET) return false;
    CONNECTION_INET* inet = InetOf(connection);
    if (inet->GetSocket() == Sock::INVALID_SOCKET) return false;
    Sock::SOCKSET writeset;
    Sock::SockSet_Zero(&writeset);
    Sock::SockSet_Add(&writeset, inet->GetSocket());
    // A zero timeout makes select a poll: it answers whether the socket takes data now and does
    // not wait.
    Sock::TIMEVAL now = {0, 0};
    return Sock::select(nullptr, &writeset, nullptr, &now) != 0;
}

// Returns the number of bytes taken over, or 0 when there is no packet, connection or socket, or
// the connection is offline or lost. For a stream, taken over includes bytes that only wait in the
// pending output.
int32_t DRIVER_INET::Send(CONNECTION* connection, PACKET* packet) {
    if (!packet || !connection) return 0;
    if (connection->GetState() == CONNECTION_STATE_OFFLINE || connection->GetState() == CONNECTION_STATE_LOST) return 0;
    CONNECTION_INET* inet = InetOf(connection);
    if (inet->GetSocket() == Sock::INVALID_SOCKET) return 0;
    const PACKET_INFO* info = packet->GetInfo();
    // A UDP packet may carry its own target. It replaces the connection's remote address and
    // stays, so later packets without an address go there too until something else replaces it.
    if (connection->GetProtocol() == COMM_PROTOCOL_UDP && info->m_address[0]) {
        inet->SetAddress(info->m_address, info->m_port);
        ResolveRemote(inet);
    }
    const uint8_t* data = packet->GetData();
    int32_t length = packet->GetLength();
    if (connection->GetProtocol() == COMM_PROTOCOL_TCP) return SendStream(inet, data, length, int32_t(info->m_sendFlags));
    return SendDatagram(inet, data, length, int32_t(info->m_sendFlags));
}

// A peer that leaves more unread than the pending output holds is ended, and its owner hears
// why: a stream never loses a message without a word.
void DRIVER_INET::PeerTooSlow(CONNECTION_INET* connection) {
    // Only the call in which MarkLost returns true sends the event, so the owner does not hear of
    // the same loss again on every further send.
    if (connection->MarkLost())
        connection->Notify(COMM_EVENT_ERROR, COMM_ERROR_QUEUE_FULL, COMM_PARAM(connection->GetPendingLength()),
                           connection);
}

// Whatever a full socket does not take waits in the pending output, behind what already waits
// there, so the stream stays whole; the packet counts as taken over.
int32_t DRIVER_INET::SendStream(CONNECTION_INET* connection, const uint8_t* data, int32_t length, int32_t flags) {
    int32_t sent = 0;
    int32_t failures = 0;
    // Older bytes must leave first. If some still wait, the new data is queued whole behind them
    // without trying the socket, since a direct send could overtake them.
    if (!FlushPending(connection)) {
        if (connection->AppendPending(data, length)) return length;
        PeerTooSlow(connection);
        return 0;
    }
    // Progress resets the failure count, so the limit is on failures in a row. With 500 bytes and
    // results of 300 and 200 the loop ends after two calls; with 100 and then five failures it
    // returns 100.
    while (sent < length && failures < kSendAttempts) {
        int result = Sock::send(connection->GetSocket(), data + sent, length - sent, flags);
        if (result > 0) {
            sent += result;
            failures = 0;
            continue;
        }
        // A full socket is not a failure. If 120 of 500 bytes went out, the other 380 are queued
        // and 500 is returned; only if the queue refuses them is the true count of 120 returned.
        if (result == Sock::SOCKET_ERROR && Sock::WSAGetLastError() == Sock::WSAEWOULDBLOCK) {
            if (connection->AppendPending(data + sent, length - sent)) return length;
            PeerTooSlow(connection);
            return sent;
        }
        if (result == Sock::SOCKET_ERROR) TranslateError(connection);
        ++failures;
    }
    return sent;
}

// Sends straight to the remote address with the same limit on failures in a row, but with no
// pending output. A length of 0 makes no call and returns 0.
int32_t DRIVER_INET::SendDatagram(CONNECTION_INET* connection, const uint8_t* data, int32_t length, int32_t flags) {
    int32_t sent = 0;
    int32_t failures = 0;
    while (sent < length && failures < kSendAttempts) {
        int result = Sock::sendto(connection->GetSocket(), data + sent, length - sent, flags, connection->GetRemote());
        if (result > 0) {
            sent += result;
            failures = 0;
            continue;
        }
        if (result == Sock::SOCKET_ERROR) TranslateError(connection);
        ++failures;
    }
    return sent;
}

// True once nothing waits any more.
bool DRIVER_INET::FlushPending(CONNECTION_INET* connection) {
    while (connection->GetPendingLength() > 0) {
        int result = Sock::send(connection->GetSocket(), connection->GetPending(), connection->GetPendingLength(), 0);
        if (result > 0) {
            connection->ConsumePending(result);
            continue;
        }
        // A full socket is the expected reason to stop and is not reported. Whatever stops the
        // loop, the remaining bytes keep their place for a later flush.
        if (result == Sock::SOCKET_ERROR && Sock::WSAGetLastError() != Sock::WSAEWOULDBLOCK) TranslateError(connection);
        return false;
    }
    return true;
}

// ---- reading ------------------------------------------------------------------------------

bool DRIVER_INET::ServiceBlock(CONNECTION_POOL* block) {
    if (!block) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    Sock::SOCKSET readset;
    Sock::SockSet_Zero(&readset);
    Sock::TIMEVAL timeout = {0, 0};
    int32_t count = 0;
    // The driver's state is tested at each slot, so a stop ends the walk early; connections
    // already gathered are still read after the loop.
    for (int32_t i = 0; i < CONNECTION_POOL::kSlots && GetState() == DRIVER_STATE_RUNNING; ++i) {
        CONNECTION* connection = block->Get(i);
        if (!connection) continue;
        CONNECTION_INET* inet = InetOf(connection);
        int32_t state = connection->GetState();
        // These states are skipped quietly. They are sorted out before the IsReadable test so that
        // its assertion fires only for a state value that has no meaning.
        if (inet->GetSocket() == Sock::INVALID_SOCKET || state == CONNECTION_STATE_OFFLINE ||
            state == CONNECTION_STATE_LOST || state == CONNECTION_STATE_DELETE)
            continue;
        if (!IsReadable(state)) {
            TARN_ASSERT(!"connection state outside 0 to 5");
            continue;
        }
        if (inet->GetPendingLength() > 0) FlushPending(inet);
        Sock::SockSet_Add(&readset, inet->GetSocket());
        m_batch[count++] = inet;
        CONNECTION_INFO info;
        connection->GetInfo(&info);
        if (info.m_useSelectTimeout) {
            // Seconds and microseconds are raised separately. One connection asking for 1 s and 0
            // µs and another for 0 s and 500000 µs give the batch a wait of 1.5 s.
            if (int32_t(info.m_timeoutSeconds) > timeout.tv_sec) timeout.tv_sec = int32_t(info.m_timeoutSeconds);
            if (int32_t(info.m_timeoutMicroseconds) > timeout.tv_usec) timeout.tv_usec = int32_t(info.m_timeoutMicroseconds);
        }
        // A full batch is read at once, before count could index past the end of m_batch. Set,
        // timeout and count then start afresh: 70 connections make one batch of 64 and one of 6.
        if (count == kBatch) {
            SelectAndRead(&readset, m_batch, count, &timeout);
            Sock::SockSet_Zero(&readset);
            timeout = {0, 0};
            count = 0;
        }
    }
    if (count > 0) SelectAndRead(&readset, m_batch, count, &timeout);
    return true;
}

bool DRIVER_INET::SelectAndRead(Sock::SOCKSET* set, CONNECTION_INET** batch, int32_t count, const Sock::TIMEVAL* timeout) {
    if (Sock::select(set, nullptr, nullptr, timeout) <= 0) return false;
    bool read = false;
    for (int32_t i = 0; i < count; ++i) {
        CONNECTION_INET* connection = batch[i];
        // select leaves only the ready sockets in the set, so the others in the batch are passed
        // over.
        if (!Sock::SockSet_IsSet(set, connection->GetSocket())) continue;
        if (connection->GetProtocol() == COMM_PROTOCOL_TCP)
            ReadStream(connection);
        else
            DrainDatagrams(connection);
        read = true;
    }
    return read;
}

// One socket takes every racer's car states: a pass reads what waits, up to a bound, so that
// the socket's backlog never outgrows the pass rate.
void DRIVER_INET::DrainDatagrams(CONNECTION_INET* connection) {
    // The caller's select already found this socket ready, so the first read needs no check of its
    // own. The loop starts at 1 to count it towards the bound.
    ReadDatagram(connection);
    for (int32_t n = 1; n < kDatagramsPerPass; ++n) {
        Sock::SOCKET s = connection->GetSocket();
        int32_t state = connection->GetState();
        // Socket and state are fetched again each turn, because the handler called from the last
        // read may have changed either.
        if (s == Sock::INVALID_SOCKET || !IsReadable(state)) return;
        Sock::SOCKSET one;
        Sock::SockSet_Zero(&one);
        Sock::SockSet_Add(&one, s);
        Sock::TIMEVAL now = {0, 0};
        if (Sock::select(&one, nullptr, nullptr, &now) <= 0) return;
        // Only an error ends the drain. A result of 0 stands for an empty, oversized or foreign
        // datagram, and others may wait behind it.
        if (ReadDatagram(connection) == Sock::SOCKET_ERROR) return;
    }
}

// Takes one peer per call; others stay in the backlog and make the listener ready again on the
// next pass.
void DRIVER_INET::AcceptPeer(CONNECTION_INET* listener) {
    COMM_ACCEPT_RECORD record;
    std::memset(&record, 0, sizeof(record));
    record.m_socket = Sock::accept(listener->GetSocket(), &record.m_peer);
    if (record.m_socket == Sock::INVALID_SOCKET) return;
    int one = 1;
    // The accepted socket did not come from CreateSocket, so its no-delay and non-blocking modes
    // are set here.
    Sock::setsockopt(record.m_socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    Sock::ioctlsocket_nonblocking(record.m_socket, 1);
    // The record lives on this stack frame, so the receiver must take the socket and address out
    // of it before Notify returns.
    listener->Notify(COMM_EVENT_INCOMING, COMM_PARAM(&record), sizeof(record), this);
}

// Makes one recv call, up to 8192 bytes; anything beyond that keeps the socket ready for the next
// pass. A result of 0 from recv is the peer's orderly end and loses the connection, while a
// would-block error changes nothing. A listener accepts instead and returns 0.
int32_t DRIVER_INET::ReadStream(CONNECTION_INET* connection) {
    if (!connection->IsConnected()) {
        AcceptPeer(connection);
        return 0;
    }
    int result = Sock::recv(connection->GetSocket(), gReceiveBuffer, kReceiveBufferSize, 0);
    if (result > 0)
        connection->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(gReceiveBuffer), COMM_PARAM(result), connection);
    else if (result == 0)
        connection->MarkLost();
    else if (Sock::WSAGetLastError() != Sock::WSAEWOULDBLOCK)
        TranslateError(connection);
    return result;
}

// An empty datagram is legal and carries nothing: it neither reaches the user nor loses the
// connection, which a datagram read never does.
int32_t DRIVER_INET::ReadDatagram(CONNECTION_INET* connection) {
    sockaddr_in sender;
    std::memset(&sender, 0, sizeof(sender));
    int result = Sock::recvfrom(connection->GetSocket(), gReceiveBuffer, kReceiveBufferSize, 0, &sender);
    if (result > 0) {
        // A listener learns each datagram's sender (its peers are told apart by it); a connection
        // to one host takes that host's datagrams only and keeps its address.
        const sockaddr_in* remote = connection->GetRemote();
        if (!connection->IsConnected())
            connection->SetRemote(&sender);
        else if (sender.sin_addr.s_addr != remote->sin_addr.s_addr || sender.sin_port != remote->sin_port)
            return 0;
        connection->Notify(COMM_EVENT_RECEIVED, COMM_PARAM(gReceiveBuffer), COMM_PARAM(result), connection);
    } else if (result == Sock::SOCKET_ERROR && Sock::WSAGetLastError() == Sock::WSAEMSGSIZE) {
        // Longer than any message: read and dropped, and said so; the error is not left for a
        // later line to name.
        Sock::WSASetLastError(0);
        connection->Notify(COMM_EVENT_ERROR, COMM_ERROR_PACKET_OVERFLOW, COMM_PARAM(kReceiveBufferSize), connection);
        return 0;
    } else if (result == Sock::SOCKET_ERROR) {
        TranslateError(connection);
    }
    return result;
}

}  // namespace TARNCOMM
