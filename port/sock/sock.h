// The socket layer the comm code speaks: WinSock-shaped calls (start-up count, per-thread last
// error with WinSock's numbers, sockets as 32-bit handles, readiness of up to 64 sockets per
// call) over POSIX sockets. It is the only road to sockets.
//
// Linux differences handled here: readiness by poll, no SIGPIPE, SO_REUSEADDR on listening TCP
// sockets, a connect bounded to about 21 s, a datagram longer than the receive buffer dropped,
// not cut. Under virtual time a readiness wait with a time-out is a clock wait.
//
// Tests may bind the any-address as 127.0.0.1 (SetLoopbackOnly) and may put a scripted layer in
// front of the real one (SetLayer).
#pragma once
#include <netinet/in.h>

#include <cstdint>

namespace Sock {

typedef uint32_t SOCKET;
const SOCKET INVALID_SOCKET = 0xFFFFFFFFu;
const int SOCKET_ERROR = -1;
const uint32_t INADDR_NONE_WS = 0xFFFFFFFFu;

enum : int {
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
};

enum : int { SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2 };

// Windows' socket-group priority: no such thing here, so setting it is noted and ignored.
const int SO_GROUP_PRIORITY = 0x2002;

// A set of up to 64 sockets, as one readiness call takes.
struct SOCKSET {
    uint32_t m_count;
    SOCKET m_sockets[64];
};
void SockSet_Zero(SOCKSET* set);
bool SockSet_Add(SOCKSET* set, SOCKET s);  // once per distinct socket; false when full
bool SockSet_IsSet(const SOCKSET* set, SOCKET s);

struct TIMEVAL {
    int32_t tv_sec;
    int32_t tv_usec;
};

// The calls, behind one interface so a test can script what real sockets cannot.
class Layer {
public:
    virtual ~Layer() = default;
    virtual SOCKET socket(int af, int type, int protocol);
    virtual int bind(SOCKET s, const sockaddr_in* name);
    virtual int listen(SOCKET s, int backlog);
    virtual SOCKET accept(SOCKET s, sockaddr_in* peer);
    virtual int connect(SOCKET s, const sockaddr_in* name);
    virtual int send(SOCKET s, const void* data, int length, int flags);
    virtual int recv(SOCKET s, void* buffer, int length, int flags);
    virtual int sendto(SOCKET s, const void* data, int length, int flags, const sockaddr_in* to);
    virtual int recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr_in* from);
    virtual int shutdown(SOCKET s, int how);
    virtual int closesocket(SOCKET s);
    virtual int setsockopt(SOCKET s, int level, int name, const void* value, int length);
    virtual int getsockopt(SOCKET s, int level, int name, void* value, int* length);
    virtual int getsockname(SOCKET s, sockaddr_in* name);
    // Non-blocking mode on (1) or off (0).
    virtual int ioctlsocket_nonblocking(SOCKET s, uint32_t on);
    // Ready sockets stay in the sets; returns their count, 0 at the time-out.
    virtual int select(SOCKSET* readset, SOCKSET* writeset, SOCKSET* exceptset, const TIMEVAL* timeout);
    virtual bool gethostbyname(const char* name, uint32_t* address);
};

// The real layer; SetLayer(null) puts it back.
Layer* RealLayer();
void SetLayer(Layer* layer);

// Tests: the any-address binds as 127.0.0.1, so nothing listens beyond loopback.
void SetLoopbackOnly(bool on);

int WSAStartup(uint16_t version);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr_in* name);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr_in* peer);
int connect(SOCKET s, const sockaddr_in* name);
int send(SOCKET s, const void* data, int length, int flags);
int recv(SOCKET s, void* buffer, int length, int flags);
int sendto(SOCKET s, const void* data, int length, int flags, const sockaddr_in* to);
int recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr_in* from);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int name, const void* value, int length);
int getsockopt(SOCKET s, int level, int name, void* value, int* length);
int getsockname(SOCKET s, sockaddr_in* name);
int ioctlsocket_nonblocking(SOCKET s, uint32_t on);
int select(SOCKSET* readset, SOCKSET* writeset, SOCKSET* exceptset, const TIMEVAL* timeout);

// Address in network order; INADDR_NONE_WS for text that is no dotted address.
uint32_t inet_addr(const char* text);
// Dotted text in a per-thread buffer.
const char* inet_ntoa(uint32_t address);
// IPv4 only: the first address of the name, in network order.
bool gethostbyname(const char* name, uint32_t* address);
int gethostname(char* name, int length);

}  // namespace Sock
