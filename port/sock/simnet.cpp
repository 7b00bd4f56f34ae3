/*
 * Plays a chain of network hops on the clock, so a caller can ping and trace without real traffic.
 * sendto works out at once when the answer is due and files it through Deliver; select and
 * recvfrom later hold that due time against the clock. Answers wait in one list shared by the ICMP
 * sockets, not one list per socket. The time at which the upload link falls free carries over
 * between sends, so earlier sends delay later answers.
 */
#include "port/sock/simnet.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "port/win/clock.h"

namespace Sock {

namespace {
const int kIpHeader = 20;
uint64_t Ms(uint32_t ms) { return uint64_t(ms) * 1000000ull; }
}  // namespace

// m_hops[i] is the parsed address of m_config[i], and the two must stay in step because sendto
// uses one index for both. At 128,000 bits per second m_nsPerBit is 7812.5.
SimNet::SimNet(const char* own, std::vector<HOP> hops, uint32_t uploadBitsPerSecond)
    : m_own(inet_addr(own)), m_config(std::move(hops)), m_nsPerBit(1e9 / double(uploadBitsPerSecond)) {
    for (const HOP& hop : m_config) m_hops.push_back(inet_addr(hop.address));
}

void SimNet::Inject(const char* from, std::vector<uint8_t> bytes) {
    m_arrivals.push_back(ARRIVAL{Clock::NowNs(), std::move(bytes), inet_addr(from)});
}

SOCKET SimNet::socket(int, int type, int protocol) {
    if (type == SOCK_RAW && refuseRaw) {
        WSASetLastError(WSAEACCES);
        return INVALID_SOCKET;
    }
    ++rawSockets;
    // Handles count up from 0x7001 and are not reused after a close.
    m_sockets[++m_next] = SIMSOCKET{protocol};
    return m_next;
}

int SimNet::bind(SOCKET s, const sockaddr_in*) { return m_sockets.count(s) ? 0 : SOCKET_ERROR; }

int SimNet::closesocket(SOCKET s) {
    m_sockets.erase(s);
    return 0;
}

int SimNet::setsockopt(SOCKET s, int level, int name, const void* value, int length) {
    auto it = m_sockets.find(s);
    if (it == m_sockets.end()) return SOCKET_ERROR;
    // Only the time-to-live has an effect; other options on an open socket are accepted and
    // dropped.
    if (level == IPPROTO_IP && name == IP_TTL && length >= 4) std::memcpy(&it->second.ttl, value, 4);
    return 0;
}

bool SimNet::gethostbyname(const char* name, uint32_t* address) {
    const uint32_t a = inet_addr(name);
    if (a == INADDR_NONE_WS) {
        WSASetLastError(WSAHOST_NOT_FOUND);
        return false;
    }
    *address = a;
    return true;
}

int SimNet::HopIndex(uint32_t address) const {
    for (size_t i = 0; i < m_hops.size(); ++i)
        if (m_hops[i] == address) return int(i);
    return -1;
}

// An ICMP message from a hop to us: our IP header in front of it.
void SimNet::Deliver(uint64_t dueNs, uint32_t from, uint8_t type, const uint8_t* rest, size_t restLength) {
    std::vector<uint8_t> bytes(kIpHeader + 4 + restLength, 0);
    // Version 4 and a header of five 32-bit words, the 20 bytes of kIpHeader. Fields not set here,
    // checksums among them, stay zero.
    bytes[0] = 0x45;
    bytes[8] = 64;
    bytes[9] = IPPROTO_ICMP;
    std::memcpy(&bytes[12], &from, 4);
    std::memcpy(&bytes[16], &m_own, 4);
    bytes[kIpHeader] = type;
    std::memcpy(&bytes[kIpHeader + 4], rest, restLength);
    m_arrivals.push_back(ARRIVAL{dueNs, std::move(bytes), from});
}

// What is sent leaves when the upload link is free; a packet that reaches its hop is answered
// from there after the hop's round trip.
int SimNet::sendto(SOCKET s, const void* data, int length, int, const sockaddr_in* to) {
    auto it = m_sockets.find(s);
    if (it == m_sockets.end() || !to) return SOCKET_ERROR;
    const uint64_t now = Clock::NowNs();
    const uint64_t departs = std::max(now, m_linkFreeNs);
    // At 7812.5 ns per bit, 100 bytes plus the header hold the link for 120 * 8 * 7812.5 ns = 7.5
    // ms. That delays the next send, not this one's answer.
    m_linkFreeNs = departs + uint64_t(double(length + kIpHeader) * 8 * m_nsPerBit);
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t dest = to->sin_addr.s_addr;
    const int target = HopIndex(dest);
    // An address outside the chain still used link time and counts as sent, but nothing answers.
    if (target < 0) return length;
    const int ttl = it->second.ttl;
    const bool echo = it->second.protocol == IPPROTO_ICMP && length >= 8 && bytes[0] == 8;
    // target counts from 0. With three hops the last is target 2: a ttl of 1 or 2 expires at hop 0
    // or 1, while 3 arrives.
    if (ttl <= target) {
        // expires at hop ttl - 1: it quotes the expired packet's header and first 8 bytes
        uint8_t quote[4 + kIpHeader + 8] = {};
        // The first 4 bytes stay zero, the unused field of a time-exceeded message, so the quoted
        // header starts at offset 4.
        quote[4] = 0x45;
        quote[4 + 9] = uint8_t(it->second.protocol);
        std::memcpy(&quote[4 + 12], &m_own, 4);
        std::memcpy(&quote[4 + 16], &dest, 4);
        std::memcpy(&quote[4 + kIpHeader], bytes, size_t(std::min(length, 8)));
        const HOP& hop = m_config[size_t(ttl - 1)];
        Deliver(departs + Ms(hop.roundTripMs), m_hops[size_t(ttl - 1)], 11, quote, sizeof quote);
        return length;
    }
    if (!echo || !m_config[size_t(target)].answersPings) return length;
    // With loseEvery 3 the third, sixth and ninth echo are lost. Each has already taken its link
    // time.
    if (loseEvery > 0 && ++m_echoes % loseEvery == 0) return length;
    // id, sequence and payload come back as they went; the reply's size adds to its way back
    const uint64_t back = uint64_t(double(length) * 8 * m_nsPerBit / 4);
    Deliver(departs + Ms(m_config[size_t(target)].roundTripMs) + back, dest, 0, bytes + 4, size_t(length - 4));
    return length;
}

bool SimNet::Waiting(const SOCKSET* set, uint64_t now, uint64_t* next) const {
    *next = UINT64_MAX;
    bool icmp = false;
    for (uint32_t i = 0; i < set->m_count; ++i) {
        auto it = m_sockets.find(set->m_sockets[i]);
        icmp |= it != m_sockets.end() && it->second.protocol == IPPROTO_ICMP;
    }
    if (!icmp) return false;
    for (const ARRIVAL& a : m_arrivals) {
        // A due arrival ends the search; otherwise next ends as the earliest due time, for select
        // to sleep until.
        if (a.dueNs <= now) return true;
        *next = std::min(*next, a.dueNs);
    }
    return false;
}

int SimNet::select(SOCKSET* readset, SOCKSET*, SOCKSET*, const TIMEVAL* timeout) {
    if (!readset) return 0;
    const uint64_t start = Clock::NowNs();
    const uint64_t limit =
        timeout ? start + uint64_t(timeout->tv_sec) * 1000000000ull + uint64_t(timeout->tv_usec) * 1000ull : UINT64_MAX;
    for (;;) {
        uint64_t next = 0;
        const uint64_t now = Clock::NowNs();
        if (Waiting(readset, now, &next)) return int(readset->m_count);
        // Tested after the arrivals, so a zero time-out still looks once and an arrival due
        // exactly at the limit is found.
        if (now >= limit) break;
        Clock::WaitUntilNs(std::min(next, limit));
    }
    readset->m_count = 0;
    return 0;
}

int SimNet::recvfrom(SOCKET s, void* buffer, int length, int, sockaddr_in* from) {
    auto it = m_sockets.find(s);
    if (it == m_sockets.end() || it->second.protocol != IPPROTO_ICMP) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    const uint64_t now = Clock::NowNs();
    auto first = m_arrivals.end();
    // The list is in order of sending, not of arrival, so the earliest due is searched for. On a
    // tie the one queued first wins.
    for (auto a = m_arrivals.begin(); a != m_arrivals.end(); ++a)
        if (a->dueNs <= now && (first == m_arrivals.end() || a->dueNs < first->dueNs)) first = a;
    if (first == m_arrivals.end()) {
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    const int n = std::min(length, int(first->bytes.size()));
    std::memcpy(buffer, first->bytes.data(), size_t(n));
    if (from) {
        std::memset(from, 0, sizeof(*from));
        from->sin_family = AF_INET;
        from->sin_addr.s_addr = first->from;
    }
    m_arrivals.erase(first);
    return n;
}

}  // namespace Sock
