// DRIVER_INET: the internet driver (id 1). It makes, binds, listens, connects and closes the
// sockets of internet connections, reads what arrives for them in batches of 64 sockets,
// accepts stream peers and sends whole packets. TCP sockets do not block: what a full socket
// does not take waits in the connection's pending output and leaves first on a later pass.
#pragma once
#include <cstdint>

#include "cmn/comm/driver.h"
#include "port/sock/sock.h"

namespace TARNCOMM {

class CONNECTION_INET;

// Handed to a listening connection with event 1001.
struct COMM_ACCEPT_RECORD {
    uint32_t m_socket;  // INVALID_SOCKET when none
    sockaddr_in m_peer;
    uint8_t m_reserved[4];
};
static_assert(sizeof(COMM_ACCEPT_RECORD) == 24);

class DRIVER_INET : public DRIVER {
public:
    enum : int32_t { kId = 1, kStackSize = 8192, kPriority = 2, kReceiveBufferSize = 8192, kBatch = 64 };
    enum : int32_t { kSendAttempts = 5 };
    // Datagrams one socket gives a pass at most.
    enum : int32_t { kDatagramsPerPass = 64 };

    DRIVER_INET();
    ~DRIVER_INET() override;

    bool Open(CONNECTION* connection) override;
    bool Close(CONNECTION* connection) override;
    bool CanSend(CONNECTION* connection) override;
    int32_t Send(CONNECTION* connection, PACKET* packet) override;
    bool ServiceBlock(CONNECTION_POOL* block) override;
    virtual bool Cleanup();

    Sock::SOCKET CreateSocket(CONNECTION_INET* connection);
    bool CloseSocket(Sock::SOCKET s);
    bool SetBroadcast(Sock::SOCKET s, int32_t protocol, bool on);
    bool ResolveRemote(CONNECTION_INET* connection);
    uint32_t GetSocketOption(Sock::SOCKET s, int32_t option);
    int32_t TranslateError(CONNECTION_INET* connection);
    int32_t ReadStream(CONNECTION_INET* connection);
    int32_t ReadDatagram(CONNECTION_INET* connection);
    bool SelectAndRead(Sock::SOCKSET* set, CONNECTION_INET** batch, int32_t count, const Sock::TIMEVAL* timeout);

private:
    bool OpenListening(CONNECTION_INET* connection);
    bool OpenConnected(CONNECTION_INET* connection);
    int32_t SendStream(CONNECTION_INET* connection, const uint8_t* data, int32_t length, int32_t flags);
    void PeerTooSlow(CONNECTION_INET* connection);
    int32_t SendDatagram(CONNECTION_INET* connection, const uint8_t* data, int32_t length, int32_t flags);
    bool FlushPending(CONNECTION_INET* connection);
    void AcceptPeer(CONNECTION_INET* listener);
    void DrainDatagrams(CONNECTION_INET* connection);

    CONNECTION_INET* m_batch[kBatch];
};

}  // namespace TARNCOMM
