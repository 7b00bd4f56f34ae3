/*
 * Gives POSIX sockets the behaviour and error numbers of WinSock. A free call such as send asks
 * Current() for the layer in force and passes its arguments on; the real layer then checks the
 * start-up count, makes the system call and translates errno on failure. The start-up count, the
 * loopback switch and the chosen layer are shared by the process, while the last error and the
 * address text belong to each thread. WSAStartup must come before most calls, but shutdown and
 * closesocket work without it.
 */
#include "port/sock/sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "port/win/clock.h"
#include "port/win/win.h"

namespace Sock {

namespace {

std::atomic<int> gStarted{0};
std::atomic<bool> gLoopbackOnly{false};
// Null stands for the real layer, so nothing has to be installed before the first call.
std::atomic<Layer*> gLayer{nullptr};
// Written on failure and by WSASetLastError; a call that succeeds leaves the old value, so it
// means something only right after a failure.
thread_local int tLastError = 0;
thread_local char tAddressText[16];

// The original platform gave up a connect after about 21 s.
const int kConnectTimeoutMs = 21000;

// Several errno values share one WinSock number, so the way back is not unique. A value without a
// case of its own becomes WSAEINVAL.
int ErrorOf(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
    case EINPROGRESS:
    case EALREADY: return WSAEINPROGRESS;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET:
    case EPIPE: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

int Fail(int error) {
    tLastError = error;
    return SOCKET_ERROR;
}

// Call it straight after the failed system call, before anything else can change errno.
int FailErrno() { return Fail(ErrorOf(errno)); }

// Records the error itself, so a caller only has to return its own failure value.
bool Started() {
    if (gStarted.load() > 0) return true;
    tLastError = WSANOTINITIALISED;
    return false;
}

int Fd(SOCKET s) { return int(s); }

bool IsStream(int fd) {
    int type = 0;
    socklen_t length = sizeof(type);
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

// One readiness look; under virtual time a wait is a clock wait in 1 ms steps, so the clock
// runs the other threads (and their sends) meanwhile.
int PollFor(pollfd* fds, nfds_t count, int timeoutMs) {
    if (!Clock::IsVirtual() || timeoutMs == 0) return ::poll(fds, count, timeoutMs);
    // A negative time-out waits without end. The clock is read only when a deadline is needed.
    uint64_t deadline = timeoutMs < 0 ? UINT64_MAX : Clock::NowNs() + uint64_t(timeoutMs) * 1000000ull;
    for (;;) {
        int ready = ::poll(fds, count, 0);
        // The descriptors are looked at before the clock, so one that becomes ready just at the
        // deadline is still reported.
        if (ready != 0 || Clock::NowNs() >= deadline) return ready;
        Clock::SleepMs(1);
    }
}

int ConnectBounded(int fd, const sockaddr_in* name) {
    int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking mode makes connect return at once with EINPROGRESS, which lets the wait below
    // be bounded. A socket that was already non-blocking is waited for in the same way and keeps
    // its mode.
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int result = ::connect(fd, reinterpret_cast<const sockaddr*>(name), sizeof(*name));
    // Saved now because the later fcntl may change errno.
    int error = result == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        int ready = PollFor(&p, 1, kConnectTimeoutMs);
        if (ready <= 0) {
            error = ready == 0 ? ETIMEDOUT : errno;
        } else {
            socklen_t length = sizeof(error);
            // Becoming writable says only that the attempt has ended. SO_ERROR holds the outcome,
            // 0 when the connection stands.
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
    }
    // The caller's mode comes back on success and failure alike, before the result is returned.
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, flags);
    if (error) return Fail(ErrorOf(error));
    return 0;
}

// Adds a set to the poll list with one entry per descriptor. A socket in both the read and the
// write set gets a single entry with POLLIN and POLLOUT, and KeepReady later finds it for each
// set.
void AddPolls(const SOCKSET* set, short events, pollfd* fds, nfds_t* count) {
    if (!set) return;
    for (uint32_t i = 0; i < set->m_count && i < 64; ++i) {
        nfds_t at = 0;
        while (at < *count && fds[at].fd != Fd(set->m_sockets[i])) ++at;
        if (at == *count) fds[(*count)++] = pollfd{Fd(set->m_sockets[i]), 0, 0};
        fds[at].events |= events;
    }
}

// Keeps the sockets of the set that came back ready for one of the events.
uint32_t KeepReady(SOCKSET* set, short events, const pollfd* fds, nfds_t count) {
    if (!set) return 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < set->m_count && i < 64; ++i)
        for (nfds_t j = 0; j < count; ++j)
            if (fds[j].fd == Fd(set->m_sockets[i]) && (fds[j].revents & events)) {
                // Packs the set in place: kept is never ahead of i, so no unread socket is
                // overwritten. From {5, 7, 9} with 7 and 9 ready, the set becomes {7, 9} with a
                // count of 2.
                set->m_sockets[kept++] = set->m_sockets[i];
                break;
            }
    set->m_count = kept;
    return kept;
}

// Asked anew by each call, so SetLayer takes effect from the next call on, for handles already
// open too.
Layer* Current() {
    Layer* layer = gLayer.load();
    return layer ? layer : RealLayer();
}

}  // namespace

void SockSet_Zero(SOCKSET* set) { set->m_count = 0; }

bool SockSet_Add(SOCKSET* set, SOCKET s) {
    // Looked up before the limit, so adding a member again succeeds even when the set is full.
    if (SockSet_IsSet(set, s)) return true;
    if (set->m_count >= 64) return false;
    set->m_sockets[set->m_count++] = s;
    return true;
}

bool SockSet_IsSet(const SOCKSET* set, SOCKET s) {
    for (uint32_t i = 0; i < set->m_count && i < 64; ++i)
        if (set->m_sockets[i] == s) return true;
    return false;
}

// ---- the real layer ----------------------------------------------------------------------

SOCKET Layer::socket(int af, int type, int protocol) {
    if (!Started()) return INVALID_SOCKET;
    // Close-on-exec keeps the descriptor from passing to a program this process starts.
    int fd = ::socket(af, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    // The handle is the descriptor number itself, which Fd turns back.
    return SOCKET(fd);
}

int Layer::bind(SOCKET s, const sockaddr_in* name) {
    if (!Started()) return SOCKET_ERROR;
    if (!name) return Fail(WSAEFAULT);
    // The address is changed in a copy, so the caller's structure stays as it was.
    sockaddr_in local = *name;
    if (gLoopbackOnly.load() && local.sin_addr.s_addr == htonl(INADDR_ANY)) local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Streams only: on a Linux datagram socket the option would let a second socket bind the same
    // port.
    int one = 1;
    // A listening port comes back at once after a restart, as on the original platform.
    if (IsStream(Fd(s))) ::setsockopt(Fd(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (::bind(Fd(s), reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) return FailErrno();
    return 0;
}

int Layer::listen(SOCKET s, int backlog) {
    if (!Started()) return SOCKET_ERROR;
    // WinSock callers ask for the largest queue with 0x7FFFFFFF; that and negative values become
    // the system's own maximum.
    if (backlog > SOMAXCONN || backlog < 0) backlog = SOMAXCONN;
    if (::listen(Fd(s), backlog) != 0) return FailErrno();
    return 0;
}

SOCKET Layer::accept(SOCKET s, sockaddr_in* peer) {
    if (!Started()) return INVALID_SOCKET;
    sockaddr_in from;
    socklen_t length = sizeof(from);
    // The accepted socket does not inherit close-on-exec from the listener, so the flag is given
    // again.
    int fd = ::accept4(Fd(s), reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    if (peer) *peer = from;
    return SOCKET(fd);
}

int Layer::connect(SOCKET s, const sockaddr_in* name) {
    if (!Started()) return SOCKET_ERROR;
    if (!name) return Fail(WSAEFAULT);
    return ConnectBounded(Fd(s), name);
}

int Layer::send(SOCKET s, const void* data, int length, int flags) {
    if (!Started()) return SOCKET_ERROR;
    // Without MSG_NOSIGNAL, writing to a closed stream would raise SIGPIPE and by default end the
    // process. With it the call fails with EPIPE, reported as WSAECONNRESET.
    ssize_t sent = ::send(Fd(s), data, size_t(length), flags | MSG_NOSIGNAL);
    return sent < 0 ? FailErrno() : int(sent);
}

int Layer::recv(SOCKET s, void* buffer, int length, int flags) {
    if (!Started()) return SOCKET_ERROR;
    // On a stream, 0 means the peer has closed its side in good order; it is not an error.
    ssize_t got = ::recv(Fd(s), buffer, size_t(length), flags);
    return got < 0 ? FailErrno() : int(got);
}

int Layer::sendto(SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) {
    if (!Started()) return SOCKET_ERROR;
    if (!to) return Fail(WSAEFAULT);
    ssize_t sent = ::sendto(Fd(s), data, size_t(length), flags | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(to),
                            sizeof(*to));
    return sent < 0 ? FailErrno() : int(sent);
}

// A datagram longer than the buffer is dropped whole rather than handed on cut.
int Layer::recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr_in* from) {
    if (!Started()) return SOCKET_ERROR;
    sockaddr_in sender;
    socklen_t senderLength = sizeof(sender);
    std::memset(&sender, 0, sizeof(sender));
    // MSG_TRUNC makes the call return the datagram's full length even when the buffer is shorter:
    // 9000 for a buffer of 8192.
    ssize_t got = ::recvfrom(Fd(s), buffer, size_t(length), flags | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                             &senderLength);
    if (got < 0) return FailErrno();
    if (from) *from = sender;
    // The datagram has already left the queue, so the next call gets the one after it. The sender
    // is filled in even here.
    if (got > length) return Fail(WSAEMSGSIZE);
    return int(got);
}

// Closing works after the last clean-up too, which on the original platform had closed every
// socket itself: no descriptor is left behind.
int Layer::shutdown(SOCKET s, int how) {
    // A value other than SD_RECEIVE or SD_SEND shuts both directions.
    int posix = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(Fd(s), posix) != 0) return FailErrno();
    return 0;
}

int Layer::closesocket(SOCKET s) {
    if (::close(Fd(s)) != 0) return FailErrno();
    return 0;
}

int Layer::setsockopt(SOCKET s, int level, int name, const void* value, int length) {
    if (!Started()) return SOCKET_ERROR;
    if (level == SOL_SOCKET && name == SO_GROUP_PRIORITY) {
        OutputDebugStringA("socket group priority ignored\n");
        return 0;
    }
    if (::setsockopt(Fd(s), level, name, value, socklen_t(length)) != 0) return FailErrno();
    return 0;
}

int Layer::getsockopt(SOCKET s, int level, int name, void* value, int* length) {
    if (!Started()) return SOCKET_ERROR;
    socklen_t l = length ? socklen_t(*length) : 0;
    if (::getsockopt(Fd(s), level, name, value, &l) != 0) return FailErrno();
    // The length is written back only on success, through a socklen_t because the caller's is an
    // int.
    if (length) *length = int(l);
    return 0;
}

int Layer::getsockname(SOCKET s, sockaddr_in* name) {
    if (!Started()) return SOCKET_ERROR;
    socklen_t length = sizeof(*name);
    if (::getsockname(Fd(s), reinterpret_cast<sockaddr*>(name), &length) != 0) return FailErrno();
    return 0;
}

int Layer::ioctlsocket_nonblocking(SOCKET s, uint32_t on) {
    if (!Started()) return SOCKET_ERROR;
    int flags = ::fcntl(Fd(s), F_GETFL);
    if (flags < 0) return FailErrno();
    // Starts from the flags read above, so the descriptor's other flags survive.
    flags = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (::fcntl(Fd(s), F_SETFL, flags) != 0) return FailErrno();
    return 0;
}

int Layer::select(SOCKSET* readset, SOCKSET* writeset, SOCKSET* exceptset, const TIMEVAL* timeout) {
    if (!Started()) return SOCKET_ERROR;
    // Three sets of at most 64 sockets, so AddPolls cannot run past the end even if no socket is
    // shared between them.
    pollfd fds[192];
    nfds_t count = 0;
    AddPolls(readset, POLLIN, fds, &count);
    AddPolls(writeset, POLLOUT, fds, &count);
    AddPolls(exceptset, POLLPRI, fds, &count);
    // Microseconds round up, so a wait of 1 us becomes 1 ms and not a bare look. 2 s and 500 us
    // give 2001 ms; no time-out at all gives -1, a wait without end.
    int timeoutMs = timeout ? timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000 : -1;
    int ready = PollFor(fds, count, timeoutMs);
    // Only a failure leaves the sets as they were; after a time-out the calls below empty them.
    if (ready < 0) return FailErrno();
    // a peer that closed or reset reads as ready: recv reports it
    uint32_t total = KeepReady(readset, POLLIN | POLLHUP | POLLERR, fds, count);
    // A socket ready for both reading and writing counts twice, once for each set.
    total += KeepReady(writeset, POLLOUT | POLLERR, fds, count);
    total += KeepReady(exceptset, POLLPRI, fds, count);
    return int(total);
}

bool Layer::gethostbyname(const char* name, uint32_t* address) {
    if (!Started()) return false;
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    // getaddrinfo reports through its own codes, not through errno, so each failure is given the
    // one WinSock number.
    if (::getaddrinfo(name, nullptr, &hints, &result) != 0 || !result) {
        tLastError = WSAHOST_NOT_FOUND;
        return false;
    }
    *address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return true;
}

// Never destroyed: a thread still running while the program exits (a comm driver's service
// thread waiting in select) calls in after the static objects are gone.
Layer* RealLayer() {
    // Made on the first call; the language lets only one thread run the initialisation while
    // others wait.
    static Layer* const real = new Layer;
    return real;
}

// Only the pointer is kept, so the layer must outlive its use here and be taken out before it is
// destroyed.
void SetLayer(Layer* layer) { gLayer.store(layer); }
void SetLoopbackOnly(bool on) { gLoopbackOnly.store(on); }

// ---- the calls -----------------------------------------------------------------------------

int WSAStartup(uint16_t version) {
    // The low byte is the major version: 0x0202 passes, 0x0101 is refused. The error is the return
    // value itself; the last error and the count stay as they were.
    if ((version & 0xFF) < 2) return WSAEINVAL;
    ++gStarted;
    return 0;
}

int WSACleanup() {
    if (gStarted.load() <= 0) return Fail(WSANOTINITIALISED);
    --gStarted;
    return 0;
}

int WSAGetLastError() { return tLastError; }
void WSASetLastError(int error) { tLastError = error; }

SOCKET socket(int af, int type, int protocol) { return Current()->socket(af, type, protocol); }
int bind(SOCKET s, const sockaddr_in* name) { return Current()->bind(s, name); }
int listen(SOCKET s, int backlog) { return Current()->listen(s, backlog); }
SOCKET accept(SOCKET s, sockaddr_in* peer) { return Current()->accept(s, peer); }
int connect(SOCKET s, const sockaddr_in* name) { return Current()->connect(s, name); }
int send(SOCKET s, const void* data, int length, int flags) { return Current()->send(s, data, length, flags); }
int recv(SOCKET s, void* buffer, int length, int flags) { return Current()->recv(s, buffer, length, flags); }
int sendto(SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) {
    return Current()->sendto(s, data, length, flags, to);
}
int recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr_in* from) {
    return Current()->recvfrom(s, buffer, length, flags, from);
}
int shutdown(SOCKET s, int how) { return Current()->shutdown(s, how); }
int closesocket(SOCKET s) { return Current()->closesocket(s); }
int setsockopt(SOCKET s, int level, int name, const void* value, int length) {
    return Current()->setsockopt(s, level, name, value, length);
}
int getsockopt(SOCKET s, int level, int name, void* value, int* length) {
    return Current()->getsockopt(s, level, name, value, length);
}
int getsockname(SOCKET s, sockaddr_in* name) { return Current()->getsockname(s, name); }
int ioctlsocket_nonblocking(SOCKET s, uint32_t on) { return Current()->ioctlsocket_nonblocking(s, on); }
int select(SOCKSET* readset, SOCKSET* writeset, SOCKSET* exceptset, const TIMEVAL* timeout) {
    return Current()->select(readset, writeset, exceptset, timeout);
}

uint32_t inet_addr(const char* text) {
    if (!text) return INADDR_NONE_WS;
    in_addr a;
    if (::inet_aton(text, &a) == 0) return INADDR_NONE_WS;
    return a.s_addr;
}

const char* inet_ntoa(uint32_t address) {
    // The address is in network order, so its bytes in memory are already the four numbers from
    // left to right, whatever the machine's byte order.
    const auto* b = reinterpret_cast<const uint8_t*>(&address);
    std::snprintf(tAddressText, sizeof(tAddressText), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return tAddressText;
}

bool gethostbyname(const char* name, uint32_t* address) {
    if (!name || !address) return false;
    return Current()->gethostbyname(name, address);
}

int gethostname(char* name, int length) {
    // Asks the system directly and not the current layer, so a scripted layer does not change the
    // answer.
    if (!Started()) return SOCKET_ERROR;
    if (!name || length <= 0) return Fail(WSAEFAULT);
    if (::gethostname(name, size_t(length)) != 0) return FailErrno();
    // POSIX does not promise a terminator when the name is cut to fit, so the last byte is forced
    // to zero.
    name[length - 1] = 0;
    return 0;
}

}  // namespace Sock
