// CONNECTION_INET: a connection over the internet driver, with its address text, its socket,
// the remote and local socket addresses, Listen and Connect.
#pragma once
#include <netinet/in.h>

#include <cstdint>

#include "cmn/comm/connection.h"
#include "port/sock/sock.h"

namespace TARNCOMM {

class DRIVER_INET;

class CONNECTION_INET : public CONNECTION {
public:
    // Unsent stream bytes beyond this mean the peer stopped reading: the connection is lost.
    enum : int32_t { kPendingLimit = 256 * 1024 };

    CONNECTION_INET(int32_t protocol, const CONNECTION_INFO* info, COMM_CALLBACK* callback);
    CONNECTION_INET(const CONNECTION_INET& source);
    ~CONNECTION_INET() override;

    const char* AddressToText(uint32_t address) override;
    uint32_t TextToAddress(const char* text) override;
    CONNECTION* Clone() override;
    virtual bool Listen(const char* host, uint16_t port);
    virtual bool Connect(const char* host, uint16_t port, uint16_t localPort);

    bool OpenSocket();
    const char* SetAddressText(const char* text);
    void SetAddress(const char* text, uint16_t port);
    const char* GetAddressText() const { return m_address; }
    Sock::SOCKET GetSocket() const { return m_socket; }
    void SetSocket(Sock::SOCKET s) { m_socket = s; }
    const sockaddr_in* GetRemote() const { return &m_remote; }
    const sockaddr_in* GetLocal() const { return &m_local; }
    sockaddr_in* Remote() { return &m_remote; }
    sockaddr_in* Local() { return &m_local; }
    uint16_t GetRemotePort() const;
    uint16_t GetLocalPort() const;
    const char* GetRemoteAddressText();
    const char* GetLocalAddressText();
    bool SetRemote(const sockaddr_in* address);
    bool SetLocal(const sockaddr_in* address);

    // Stream bytes a full socket did not take, sent first on the next pass.
    int32_t GetPendingLength() const { return m_pendingLength; }
    bool HasUnsentOutput() const override { return m_pendingLength > 0; }
    void EndOutput() override;
    const uint8_t* GetPending() const { return m_pPending; }
    bool AppendPending(const uint8_t* data, int32_t length);
    void ConsumePending(int32_t length);
    void ClearPending();
    // A copy of a datagram listener uses the listener's socket and never closes it itself.
    void ShareSocket(Sock::SOCKET s);

protected:
    DRIVER_INET* InetDriver() const;
    void CloseSpentSocket();

private:
    char m_address[256];
    Sock::SOCKET m_socket = Sock::INVALID_SOCKET;
    sockaddr_in m_remote;
    sockaddr_in m_local;
    uint8_t* m_pPending = nullptr;
    int32_t m_pendingLength = 0;
    bool m_sharedSocket = false;
};

}  // namespace TARNCOMM
