// Shared by the online kit's tests and the server browser's: the kit's settings written to the
// registry, a query port range the system picks, a scripted responder and a layer that counts
// what is sent and read.
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>

#include "port/online/online.h"
#include "port/sock/sock.h"
#include "port/win/win.h"

namespace onlinetest {

inline void SetSetting(const char* name, const std::string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, Online::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(key);
    Online::ReloadSettings();
}

inline void ClearSettings() {
    for (const char* name : {"ServiceAddress", "ServicePort", "LanTarget", "BindAddress", "GameKey", "TestGameKey", "ProductId",
                             "DistributionId", "DownloadPage", "DownloadHost", "UpdaterName"})
        SetSetting(name, "");
}

// A UDP socket on 127.0.0.1 at a port the system picks (or the given one).
class UdpPeer {
public:
    explicit UdpPeer(uint16_t port = 0) {
        Sock::WSAStartup(0x0202);
        m_socket = Sock::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        m_bound = Sock::bind(m_socket, &a) == 0;
        Sock::ioctlsocket_nonblocking(m_socket, 1);
        Sock::getsockname(m_socket, &a);
        m_port = ntohs(a.sin_port);
    }
    ~UdpPeer() {
        Sock::closesocket(m_socket);
        Sock::WSACleanup();
    }
    bool Bound() const { return m_bound; }
    uint16_t Port() const { return m_port; }
    // One datagram that has arrived, or false.
    bool Receive(std::string* data, sockaddr_in* from = nullptr) {
        char buffer[4096];
        sockaddr_in sender = {};
        const int got = Sock::recvfrom(m_socket, buffer, int(sizeof(buffer)), 0, &sender);
        if (got < 0) return false;
        data->assign(buffer, size_t(got));
        if (from) *from = sender;
        return true;
    }
    void SendTo(uint16_t port, const std::string& data) {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        Sock::sendto(m_socket, data.data(), int(data.size()), 0, &to);
    }
    // Answers every query that has arrived with the reply; the count answered.
    int Answer(const std::string& reply) {
        int n = 0;
        std::string query;
        sockaddr_in from = {};
        while (Receive(&query, &from)) {
            Sock::sendto(m_socket, reply.data(), int(reply.size()), 0, &from);
            ++n;
        }
        return n;
    }

private:
    Sock::SOCKET m_socket;
    uint16_t m_port = 0;
    bool m_bound = false;
};

// The first of eleven query ports, all free just now: the system hands out the first, and the
// ten above it are tried too, since other programs' sockets may hold one of them.
inline uint16_t PickBasePort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        UdpPeer probe;
        if (probe.Port() >= 65000) continue;
        bool free = true;
        for (int i = 1; i <= 10 && free; ++i) free = UdpPeer(uint16_t(probe.Port() + i)).Bound();
        if (free) return probe.Port();
    }
    return 40000;
}

// Counts the datagrams sent and read, then sends and reads them as the real layer does.
class CountingLayer : public Sock::Layer {
public:
    int sends = 0;
    int reads = 0;
    int sendto(Sock::SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) override {
        ++sends;
        return Sock::RealLayer()->sendto(s, data, length, flags, to);
    }
    int recvfrom(Sock::SOCKET s, void* buffer, int length, int flags, sockaddr_in* from) override {
        const int got = Sock::RealLayer()->recvfrom(s, buffer, length, flags, from);
        if (got >= 0) ++reads;
        return got;
    }
};

}  // namespace onlinetest
