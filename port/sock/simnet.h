// A simulated network behind the socket layer, on the virtual clock, for the bandwidth probe's
// tests: raw ICMP and UDP sockets, a chain of hops with their round-trip times, an upload link
// of a given rate that queues what is sent, loss, echo replies and time-exceeded messages when a
// packet's time-to-live runs out. Nothing reaches a real socket.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/sock/sock.h"

namespace Sock {

class SimNet : public Layer {
public:
    struct HOP {
        const char* address;
        uint32_t roundTripMs;
        bool answersPings;
    };
    // own: this machine; hops: in order, the last the server.
    SimNet(const char* own, std::vector<HOP> hops, uint32_t uploadBitsPerSecond);

    bool refuseRaw = false;  // raw sockets need rights this user has not
    int loseEvery = 0;       // every n-th echo request is lost (0: none)
    int rawSockets = 0;      // opened so far

    int OpenCount() const { return int(m_sockets.size()); }
    // A datagram for the ICMP sockets, arriving now as given.
    void Inject(const char* from, std::vector<uint8_t> bytes);

    SOCKET socket(int af, int type, int protocol) override;
    int bind(SOCKET s, const sockaddr_in* name) override;
    int sendto(SOCKET s, const void* data, int length, int flags, const sockaddr_in* to) override;
    int recvfrom(SOCKET s, void* buffer, int length, int flags, sockaddr_in* from) override;
    int closesocket(SOCKET s) override;
    int setsockopt(SOCKET s, int level, int name, const void* value, int length) override;
    int select(SOCKSET* readset, SOCKSET* writeset, SOCKSET* exceptset, const TIMEVAL* timeout) override;
    bool gethostbyname(const char* name, uint32_t* address) override;

private:
    struct ARRIVAL {
        uint64_t dueNs;
        std::vector<uint8_t> bytes;
        uint32_t from;
    };
    struct SIMSOCKET {
        int protocol;
        int ttl = 128;
    };
    void Deliver(uint64_t dueNs, uint32_t from, uint8_t type, const uint8_t* icmpRest, size_t restLength);
    int HopIndex(uint32_t address) const;
    bool Waiting(const SOCKSET* set, uint64_t now, uint64_t* next) const;

    uint32_t m_own;
    std::vector<uint32_t> m_hops;
    std::vector<HOP> m_config;
    double m_nsPerBit;
    uint64_t m_linkFreeNs = 0;
    int m_echoes = 0;
    uint32_t m_next = 0x7000;
    std::map<SOCKET, SIMSOCKET> m_sockets;
    std::vector<ARRIVAL> m_arrivals;  // all for the ICMP sockets
};

}  // namespace Sock
