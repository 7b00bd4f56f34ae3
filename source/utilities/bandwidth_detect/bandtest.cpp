#include "source/utilities/bandwidth_detect/bandtest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/mmtimer.h"
#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"

namespace {

const uint32_t kTimeExceeded = 100000;
const int kBurstPayload = 466;
const int kLargePing = 540;
const int kMaxPayload = 550;
enum { ICMP_ECHOREPLY = 0, ICMP_ECHO = 8, ICMP_TIMXCEED = 11 };

Sock::SOCKET gUdp = Sock::INVALID_SOCKET;
Sock::SOCKET gIcmp = Sock::INVALID_SOCKET;
uint32_t gPingSequence = 0;  // runs on for the whole program
uint32_t gPingsSent, gPingsLost, gGoodSamples, gQualitySamples;
uint8_t gPayload[640];
bool gLogStarted = false;
std::atomic<bool> gCancel{false};

uint32_t Now() { return timeGetTime(); }

void FillPayload() {
    for (uint8_t& b : gPayload) b = uint8_t(crt_rand());
}

const char* AddressText(uint32_t address) { return Sock::inet_ntoa(address); }

uint16_t ProcessId16() { return uint16_t(GetCurrentProcessId()); }

bool SetTtl(Sock::SOCKET s, int ttl) { return Sock::setsockopt(s, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0; }

// Waits up to timeoutMs for a response that done() accepts; false at the time-out or when told
// to stop.
template <typename Done>
bool AwaitResponse(uint32_t timeoutMs, uint32_t expectedDest, uint32_t* ownAddress, Done done) {
    const uint32_t start = Now();
    for (;;) {
        if (gCancel.load()) return false;
        uint32_t sequence = 0, responder = 0;
        if (Get_Ping_Response(gIcmp, &sequence, &responder, expectedDest, ownAddress) && done(sequence, responder))
            return true;
        const uint32_t elapsed = Now() - start;
        if (elapsed >= timeoutMs) return false;
        Sock::SOCKSET set;
        Sock::SockSet_Zero(&set);
        Sock::SockSet_Add(&set, gIcmp);
        const uint32_t slice = std::min<uint32_t>(timeoutMs - elapsed, 50);
        Sock::TIMEVAL tv = {int32_t(slice / 1000), int32_t(slice % 1000 * 1000)};
        Sock::select(&set, nullptr, nullptr, &tv);
    }
}

void CloseSockets() {
    if (gUdp != Sock::INVALID_SOCKET) Sock::closesocket(gUdp);
    if (gIcmp != Sock::INVALID_SOCKET) Sock::closesocket(gIcmp);
    gUdp = gIcmp = Sock::INVALID_SOCKET;
    Sock::WSACleanup();
}

int OpenSockets() {
    const int rc = Sock::WSAStartup(0x0202);
    if (rc != 0) {
        BandTest_Log("WSAStartup failed: error code %d\n", rc);
        return BANDTEST_ERR_WINSOCK;
    }
    gUdp = Sock::socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
    if (gUdp != Sock::INVALID_SOCKET) gIcmp = Sock::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (gUdp == Sock::INVALID_SOCKET || gIcmp == Sock::INVALID_SOCKET) {
        const int error = Sock::WSAGetLastError();
        BandTest_Log("socket failed with error code %d\n", error);
        CloseSockets();
        return error == Sock::WSAEACCES ? BANDTEST_ERR_ACCESS : BANDTEST_ERR_SOCKET;
    }
    int priority = 50;
    if (Sock::setsockopt(gUdp, SOL_SOCKET, Sock::SO_GROUP_PRIORITY, &priority, sizeof priority) != 0)
        BandTest_Log("Unable to set priority on UDP socket - error code %d\n", Sock::WSAGetLastError());
    priority = 1;
    if (Sock::setsockopt(gIcmp, SOL_SOCKET, Sock::SO_GROUP_PRIORITY, &priority, sizeof priority) != 0)
        BandTest_Log("Unable to set priority on ICMP socket - error code %d\n", Sock::WSAGetLastError());
    return BANDTEST_OK;
}

// One echo request to the address, awaited up to timeoutMs; its time or -1.
int PingOnce(uint32_t address, uint32_t ownAddress, int payloadSize, uint32_t timeoutMs) {
    const uint16_t sequence = uint16_t(gPingSequence++);
    const uint32_t sent = Now();
    if (!Send_Ping(gIcmp, address, sequence, gPayload, payloadSize)) return -1;
    const bool answered = AwaitResponse(timeoutMs, address, &ownAddress, [&](uint32_t s, uint32_t from) {
        return s == sequence && from == address;
    });
    return answered ? int(Now() - sent) : -1;
}

// Step 5: the first hop beyond our /16 that answers a ping.
int FindRouter(const uint32_t* hops, int count, uint32_t ownAddress, uint32_t* firstTime) {
    for (int i = count > 3 ? 2 : 0; i < count; ++i) {
        if ((ntohl(hops[i]) >> 16) == (ntohl(ownAddress) >> 16)) continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int t = PingOnce(hops[i], ownAddress, 0, 2000);
            if (t >= 0) {
                *firstTime = uint32_t(t);
                return i;
            }
        }
    }
    return -1;
}

// Step 6 and the download's pings: the count and time-out follow the first answer's time.
int PingSeries(uint32_t router, uint32_t ownAddress, uint32_t first, int payloadSize, uint32_t fastBelow,
               uint32_t fastTimeout, int fastCount, uint32_t slowAbove, uint32_t* times) {
    int count = 15;
    uint32_t timeout = 3 * first;
    if (first < fastBelow) {
        count = fastCount;
        timeout = fastTimeout;
    } else if (first > slowAbove) {
        count = 6;
    }
    return Ping_Host(router, ownAddress, count, payloadSize, times, timeout < 1 ? 1 : timeout);
}

bool SendBurst(Sock::SOCKET test, uint32_t server, int burst, int routerTtl, int pathLength, uint32_t options,
               int* error) {
    const int wrap = std::max(routerTtl, pathLength - 1);
    int ttl = routerTtl;
    for (int i = 0; i < burst; ++i) {
        if (options & BANDTEST_OPT_ROTATETTL) {
            ttl = ttl >= wrap ? routerTtl : ttl + 1;
            if (!SetTtl(test, ttl)) {
                BandTest_Log("Upstream_Detect 2: ");
                BandTest_Log("setsockopt failed to set IP_TTL = %d on test socket - error code %d\n", ttl,
                             Sock::WSAGetLastError());
                *error = BANDTEST_ERR_TTL;
            }
        }
        FillPayload();
        if (options & BANDTEST_OPT_ICMPBURST)
            Send_Ping(test, server, 0, gPayload, kBurstPayload);
        else
            Send_Raw_UDP(test, server, 1234, 4321, gPayload, kBurstPayload);
    }
    return true;
}

// Step 10: the download from large pings, once the upload is known.
void MeasureDownload(uint32_t router, uint32_t ownAddress, uint32_t upload, double oldAverage, int* error,
                     uint32_t* download) {
    BandTest_Log("Detecting downstream bandwidth - method 2\n");
    const uint32_t drainStart = Now();
    uint32_t lastHeard = Now();
    while (Now() - drainStart < 3000 && Now() - lastHeard <= 500 && !gCancel.load()) {
        if (AwaitResponse(50, 0, &ownAddress, [](uint32_t, uint32_t) { return true; })) lastHeard = Now();
    }
    if (!SetTtl(gIcmp, 255)) {
        BandTest_Log("Upstream_Detect 4: ");
        BandTest_Log("setsockopt failed to set IP_TTL = %d - error code %d\n", 255, Sock::WSAGetLastError());
        *error = BANDTEST_ERR_TTL;
        return;
    }
    FillPayload();
    int first = PingOnce(router, ownAddress, kLargePing, std::max<uint32_t>(uint32_t(5 * oldAverage), 200));
    for (int i = 0; i < 2 && first < 0; ++i) first = PingOnce(router, ownAddress, kLargePing, 2000);
    uint32_t times[64];
    int answered = 0;
    if (first >= 0) {
        BandTest_Log("Sending large pings\n");
        answered = PingSeries(router, ownAddress, uint32_t(first), kLargePing, 100, 200, 50, 250, times);
    }
    if (first < 0 || answered == 0) {
        BandTest_Log("Failed to ping external router\n");
        *error = BANDTEST_ERR_ROUTERPING;
        return;
    }
    BandTest_Log("Quickest ping came in after %.2f ms\n", Quickest_Ping(answered, times));
    const double newAverage = Average_Ping(answered, times, true);
    BandTest_Log("Average ping time to external router is now %.2f ms\n", newAverage);
    const double timeUp = 540000.0 / (upload / 8.0);
    BandTest_Log("Time upstream is %.1f ms\n", timeUp);
    const double timeDown = newAverage - timeUp - oldAverage;
    if (timeDown > 0) *download = uint32_t(1000.0 / timeDown * 4320.0);
    BandTest_Log("Down = %d\n", int(*download));
}

}  // namespace

uint32_t BandTest_Options(uint32_t burst, uint32_t fastBurst, uint32_t fastThresholdMs, uint32_t flags) {
    return (flags & (BANDTEST_OPT_ICMPBURST | BANDTEST_OPT_ROTATETTL | BANDTEST_OPT_PROFILE)) |
           (fastBurst & 0x7F) << 2 | (burst & 0x7F) << 9 | (fastThresholdMs & 0x1F) << 16;
}

uint32_t BandTest_DefaultOptions() { return BandTest_Options(20, 50, 15); }

void BandTest_SetCancel(bool on) { gCancel.store(on); }
bool BandTest_Cancelled() { return gCancel.load(); }

uint16_t BandTest_Checksum(const uint8_t* data, int length) {
    uint32_t sum = 0;
    int i = 0;
    for (; i + 1 < length; i += 2) sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (i < length) sum += uint32_t(data[i]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

bool Send_Ping(Sock::SOCKET s, uint32_t address, uint16_t sequence, const uint8_t* payload, int payloadSize) {
    SSASSERT_EXPR(payloadSize < kMaxPayload, "payload_size < 550", "bandtest");
    if (payloadSize < 0 || payloadSize >= kMaxPayload) return false;
    uint8_t packet[8 + kMaxPayload] = {ICMP_ECHO, 0};
    const uint16_t id = ProcessId16();
    packet[4] = uint8_t(id >> 8);
    packet[5] = uint8_t(id);
    packet[6] = uint8_t(sequence >> 8);
    packet[7] = uint8_t(sequence);
    if (payloadSize) std::memcpy(packet + 8, payload, size_t(payloadSize));
    const uint16_t sum = BandTest_Checksum(packet, 8 + payloadSize);
    packet[2] = uint8_t(sum >> 8);
    packet[3] = uint8_t(sum);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    if (Sock::sendto(s, packet, 8 + payloadSize, 0, &to) == 8 + payloadSize) {
        ++gPingsSent;
        return true;
    }
    BandTest_Log("sendto failed with error code %d\n", Sock::WSAGetLastError());
    return false;
}

bool Send_Raw_UDP(Sock::SOCKET s, uint32_t address, uint16_t sourcePort, uint16_t destPort, const uint8_t* payload,
                  int payloadSize) {
    SSASSERT_EXPR(payloadSize < kMaxPayload, "payload_size < 550", "bandtest");
    SSASSERT_EXPR(s != Sock::INVALID_SOCKET, "socket != INVALID_SOCKET", "bandtest");
    SSASSERT_EXPR(sourcePort >= 1024, "source_port >= 1024", "bandtest");
    SSASSERT_EXPR(destPort >= 1024, "dest_port >= 1024", "bandtest");
    SSASSERT_EXPR(address != 0, "address != NULL", "bandtest");
    if (payloadSize < 0 || payloadSize >= kMaxPayload || s == Sock::INVALID_SOCKET) return false;
    uint8_t packet[8 + kMaxPayload] = {};
    const int length = 8 + payloadSize;
    packet[0] = uint8_t(sourcePort >> 8);
    packet[1] = uint8_t(sourcePort);
    packet[2] = uint8_t(destPort >> 8);
    packet[3] = uint8_t(destPort);
    packet[4] = uint8_t(length >> 8);
    packet[5] = uint8_t(length);
    if (payloadSize) std::memcpy(packet + 8, payload, size_t(payloadSize));
    const uint16_t sum = BandTest_Checksum(packet, length);
    packet[6] = uint8_t(sum >> 8);
    packet[7] = uint8_t(sum);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    if (Sock::sendto(s, packet, length, 0, &to) == length) return true;
    BandTest_Log("Send_Raw_UDP - sendto failed with error code %d\n", Sock::WSAGetLastError());
    return false;
}

bool Get_Ping_Response(Sock::SOCKET s, uint32_t* sequence, uint32_t* responder, uint32_t expectedDest,
                       uint32_t* ownAddress) {
    Sock::SOCKSET set;
    Sock::SockSet_Zero(&set);
    Sock::SockSet_Add(&set, s);
    Sock::TIMEVAL none = {0, 0};
    if (Sock::select(&set, nullptr, nullptr, &none) <= 0) {
        Clock::Spin();
        return false;
    }
    uint8_t data[1024];
    sockaddr_in from = {};
    const int got = Sock::recvfrom(s, data, int(sizeof data), 0, &from);
    if (got < 0) {
        BandTest_Log("recvfrom failed with error code %d\n", Sock::WSAGetLastError());
        return false;
    }
    return Parse_Ping_Response(data, got, sequence, responder, expectedDest, ownAddress);
}

bool Parse_Ping_Response(const uint8_t* data, int got, uint32_t* sequence, uint32_t* responder, uint32_t expectedDest,
                         uint32_t* ownAddress) {
    if (got < 28) {
        BandTest_Log("Get_Ping_Response - packet header too small\n");
        return false;
    }
    const int ihl = (data[0] & 0x0F) * 4;
    if (got < ihl + 8) {
        BandTest_Log("Get_Ping_Response - packet header reported size too big\n");
        return false;
    }
    if (data[9] != IPPROTO_ICMP) BandTest_Log("Protocol is %d\n", data[9]);
    std::memcpy(ownAddress, data + 16, 4);
    const uint8_t* icmp = data + ihl;
    const uint16_t id = uint16_t(icmp[4] << 8 | icmp[5]);
    if (icmp[0] == ICMP_ECHOREPLY && id == ProcessId16()) {
        *sequence = uint32_t(icmp[6] << 8 | icmp[7]);
        std::memcpy(responder, data + 12, 4);
        return true;
    }
    if (icmp[0] == ICMP_TIMXCEED) {
        // the expired packet's header is quoted behind the 8 bytes of the message
        if (got < ihl + 8 + 20) {
            BandTest_Log("Get_Ping_Response - packet header reported size too big\n");
            return false;
        }
        uint32_t quotedDest;
        std::memcpy(&quotedDest, icmp + 8 + 16, 4);
        if (quotedDest != expectedDest) return false;
        std::memcpy(responder, data + 12, 4);
        BandTest_Log("Received ICMP_TIME_EXCEEDED from %s\n", AddressText(*responder));
        *sequence = kTimeExceeded;
        return true;
    }
    BandTest_Log("Type is %d\n", icmp[0]);
    return false;
}

int Get_Path_To_Server(uint32_t* hops, uint32_t ownAddress, uint32_t server) {
    int count = 0;
    for (int ttl = 1; ttl <= BANDTEST_MAX_HOPS && !gCancel.load(); ++ttl) {
        BandTest_Log("About to call setsockopt on socket %d with IP_TTL = %d\n", int(gIcmp), ttl);
        if (!SetTtl(gIcmp, ttl)) {
            BandTest_Log("Get_Path_To_Server 1: ");
            BandTest_Log("setsockopt failed to set IP_TTL = %d - error code %d\n", ttl, Sock::WSAGetLastError());
            return 0;
        }
        BandTest_Log("Sending ping with TTL = %d\n", ttl);
        const uint16_t sequence = uint16_t(ttl - 1);
        Send_Ping(gIcmp, server, sequence, gPayload, 0);
        uint32_t got = 0, responder = 0;
        const bool answered = AwaitResponse(1500, server, &ownAddress, [&](uint32_t s, uint32_t from) {
            got = s;
            responder = from;
            return s == kTimeExceeded || s == sequence;
        });
        if (!answered) {
            BandTest_Log("Failed to get any response to ping with TTL = %d\n", ttl);
            continue;
        }
        hops[count++] = responder;
        if (responder == server || got == sequence) break;
    }
    return count > 0 && hops[count - 1] == server ? count : 0;
}

int Ping_Host(uint32_t router, uint32_t ownAddress, int count, int payloadSize, uint32_t* times, uint32_t timeoutMs) {
    BandTest_Log("About to call setsockopt with IP_TTL = %d\n", 255);
    if (!SetTtl(gIcmp, 255)) {
        BandTest_Log("Ping_Host 1: ");
        BandTest_Log("setsockopt failed to set IP_TTL = %d - error code %d\n", 255, Sock::WSAGetLastError());
        return 0;
    }
    int answered = 0;
    for (int i = 0; i < count && !gCancel.load(); ++i) {
        FillPayload();
        const uint32_t sequence = gPingSequence;
        const int t = PingOnce(router, ownAddress, payloadSize, timeoutMs);
        if (t < 0) {
            BandTest_Log("Failed to get response to reference ping %d\n", int(sequence));
            ++gPingsLost;
            continue;
        }
        BandTest_Log("Ping time %d to external router %s ; %d is %d ms\n", answered, AddressText(router), 0, t);
        times[answered++] = uint32_t(t);
    }
    if (answered > 5) {
        const double average = Average_Ping(answered, times, true);
        const double share = average < 30 ? 0.5 : average < 100 ? 0.35 : 0.25;
        gQualitySamples += uint32_t(answered);
        for (int i = 0; i < answered; ++i)
            if (times[i] >= average - average * share && times[i] <= average + average * share) ++gGoodSamples;
    }
    return answered;
}

double Average_Ping(int count, const uint32_t* times, bool trim) {
    if (count <= 0) return 0;
    std::vector<uint32_t> values(times, times + count);
    if (trim && values.size() > 2) {
        std::sort(values.begin(), values.end());
        values.erase(values.begin());
        values.pop_back();
    }
    double mean = 0;
    for (uint32_t v : values) mean += v;
    mean /= double(values.size());
    if (values.size() > 5) {
        const double bound = mean * (mean < 10 ? 0.3 : 0.25);
        double sum = 0;
        int within = 0;
        for (uint32_t v : values)
            if (v >= mean - bound && v <= mean + bound) {
                sum += v;
                ++within;
            }
        if (within > 3) mean = sum / within;
    }
    return mean;
}

double Quickest_Ping(int count, const uint32_t* times) {
    double quickest = 1000000;
    for (int i = 0; i < count; ++i) quickest = std::min<double>(quickest, times[i]);
    return quickest;
}

void BandTest_Log(const char* format, ...) {
    char line[1024];
    int n = std::snprintf(line, sizeof line, "BandTest: ");
    va_list a;
    va_start(a, format);
    std::vsnprintf(line + n, sizeof line - size_t(n), format, a);
    va_end(a);
    OutputDebugStringA(line);
    char program[260] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    char* slash = std::strrchr(program, '\\');
    if (slash) slash[1] = 0;
    const std::string path = Fs_MapPath((std::string(program) + "savedata\\bandtest.txt").c_str());
    FILE* file = std::fopen(path.c_str(), gLogStarted ? "ab" : "wb");
    if (!file) return;
    gLogStarted = true;
    for (const char* c = line; *c; ++c) {
        if (*c == '\n') std::fputc('\r', file);
        std::fputc(*c, file);
    }
    std::fclose(file);
}

uint32_t Upstream_Detect(uint32_t server, uint32_t ownAddress, uint16_t port, int* error, uint32_t* download,
                         uint32_t options) {
    const uint32_t runStart = Now();
    if (port == 0) port = BANDTEST_DEFAULT_PORT;
    crt_srand(Now());
    FillPayload();
    *error = OpenSockets();
    if (*error) return 0;
    struct Closer {
        ~Closer() { CloseSockets(); }
    } closer;

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (Sock::bind(gUdp, &local) != 0) {
        BandTest_Log("bind failed with error code %d\n", Sock::WSAGetLastError());
        *error = BANDTEST_ERR_BIND;
        return 0;
    }

    if (ownAddress == 0) {
        BandTest_Log("Detecting my IP\n");
        const uint32_t start = Now();
        Send_Ping(gIcmp, server, 50, gPayload, 0);
        uint32_t got = 0, responder = 0;
        if (!AwaitResponse(2500, server, &ownAddress, [&](uint32_t s, uint32_t from) {
                got = s;
                responder = from;
                return true;
            })) {
            BandTest_Log("Failed to get response to IP detect ping\n");
            *error = BANDTEST_ERR_DETECTIP;
            return 0;
        }
        if (got != 50) {
            BandTest_Log("Unexpected response to IP detect ping\n");
            *error = BANDTEST_ERR_DETECTIP;
            return 0;
        }
        BandTest_Log("Detected my IP as %s\n", AddressText(ownAddress));
        BandTest_Log("Took %d ms to discover my IP address\n", int(Now() - start));
    }

    uint32_t hops[BANDTEST_MAX_HOPS];
    uint32_t stepStart = Now();
    const int pathLength = Get_Path_To_Server(hops, ownAddress, server);
    BandTest_Log("Took %d ms to find path to server\n", int(Now() - stepStart));
    if (pathLength == 0) {
        BandTest_Log("Failed to get path to server\n");
        *error = BANDTEST_ERR_NOROUTE;
        return 0;
    }
    BandTest_Log("Found path to server...\n");
    for (int i = 0; i < pathLength; ++i) BandTest_Log("   %02d : %s\n", i, AddressText(hops[i]));

    uint32_t firstTime = 0;
    const int routerIndex = FindRouter(hops, pathLength, ownAddress, &firstTime);
    if (routerIndex < 0) {
        BandTest_Log("Failed to find external router\n");
        *error = BANDTEST_ERR_NOROUTE;
        return 0;
    }
    const uint32_t router = hops[routerIndex];
    const int routerHop = routerIndex + 1;

    stepStart = Now();
    uint32_t times[64];
    const int answered = PingSeries(router, ownAddress, firstTime, 0, 50, 100, 50, 100, times);
    if (answered == 0) {
        BandTest_Log("Failed to ping external router\n");
        *error = BANDTEST_ERR_ROUTERPING;
        return 0;
    }
    const double averagePing = Average_Ping(answered, times, true);
    BandTest_Log("Average ping time to external router is %.2f ms\n", averagePing);
    BandTest_Log("Took %d ms to find average ping\n", int(Now() - stepStart));

    int burst = int(options >> 9 & 0x7F);
    uint32_t finalTimeout = 8000;
    if (double(options >> 16 & 0x1F) > averagePing) {
        burst = int(options >> 2 & 0x7F);
        finalTimeout = 4000;
    }
    Sock::SOCKET test = (options & BANDTEST_OPT_ICMPBURST) ? gIcmp : gUdp;
    BandTest_Log("About to call setsockopt with IP_TTL = %d\n", routerHop + 1);
    if (!SetTtl(test, routerHop + 1)) {
        BandTest_Log("Upstream_Detect 1: ");
        BandTest_Log("setsockopt failed to set IP_TTL = %d on test socket - error code %d\n", routerHop + 1,
                     Sock::WSAGetLastError());
        *error = BANDTEST_ERR_TTL;
        return 0;
    }
    int receiveBuffer = 128000;
    if (Sock::setsockopt(test, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer) != 0)
        BandTest_Log("setsockopt failed to set SO_RECVBUF with error code %d\n", Sock::WSAGetLastError());
    BandTest_Log("Sending %d 500 byte UDP packets\n", burst);
    const uint32_t burstStart = Now();
    SendBurst(test, server, burst, routerHop + 1, pathLength, options, error);
    BandTest_Log("Took %d ms to send bulk packets\n", int(Now() - burstStart));

    if (!SetTtl(gIcmp, 255)) {
        BandTest_Log("Upstream_Detect 3: ");
        BandTest_Log("setsockopt failed to set IP_TTL = %d - error code %d\n", 255, Sock::WSAGetLastError());
    }
    const uint32_t finalStart = Now();
    Send_Ping(gIcmp, router, 5, gPayload, 0);
    Send_Ping(gIcmp, router, 6, gPayload, 0);
    if (!AwaitResponse(finalTimeout, router, &ownAddress,
                       [&](uint32_t s, uint32_t from) { return from == router && (s == 5 || s == 6); })) {
        BandTest_Log("Failed to get final ping response in %d seconds\n", int(finalTimeout / 1000));
        *error = BANDTEST_ERR_FINALPING;
        return 0;
    }
    const uint32_t total = Now() - burstStart;
    BandTest_Log("Ping time to external router is now %d ms\n", int(Now() - finalStart));
    BandTest_Log("Total time to send %d bytes plus send and receive ping is %d ms\n", burst * 500, int(total));

    const uint32_t upload = BandTest_UploadFromTimes(burst, total, averagePing);
    *error = BANDTEST_OK;
    BandTest_Log("Took %d ms to get new ping time\n", int(Now() - finalStart));

    uint32_t down = 0;
    if (upload >= 9 && upload <= 575999) {
        int downError = BANDTEST_OK;
        MeasureDownload(router, ownAddress, upload, averagePing, &downError, &down);
        if (downError) {
            *error = downError;
            *download = upload;
            return upload;
        }
    }
    if (down > 100000)
        BandTest_Log("Downstream bandwidth from external router is %.1f kilobits per second\n", down / 1024.0);
    else
        BandTest_Log("Downstream bandwidth from external router is %d bits per second\n", int(down));
    *download = std::max(down, upload);
    BandTest_Log("Total time to detect bandwidth = %d ms\n", int(Now() - runStart));
    return upload;
}

uint32_t BandTest_UploadFromTimes(int burst, uint32_t totalMs, double averagePing) {
    const double net = double(totalMs) - averagePing;
    const uint32_t whole = net < 0 ? 0 : uint32_t(net);
    if (whole == 0 || whole > 268435456u) {
        BandTest_Log("Upstream bandwidth is huge :-)\n");
        return 0xFFFFFFFFu;
    }
    // the 500-byte packet of the formula is what the history's values were measured with
    const uint32_t upload = uint32_t(uint64_t(burst) * 500 * 8 * 1000 / whole);
    if (upload > 100000)
        BandTest_Log("Upstream bandwidth to external router is %.1f kilobits per second\n", upload / 1024.0);
    else
        BandTest_Log("Upstream bandwidth to external router is %d bits per second\n", int(upload));
    return upload;
}

uint32_t BandTest_Detect(uint32_t server, uint32_t ownAddress, uint16_t port, int retries, int* error,
                         uint32_t* download, int version, const uint32_t* options) {
    if (version != BANDTEST_VERSION) {
        *error = BANDTEST_ERR_VERSION;
        return 0;
    }
    *error = BANDTEST_OK;
    timeBeginPeriod(1);
    gPingsSent = gPingsLost = gGoodSamples = gQualitySamples = 0;
    const uint32_t opts = options ? *options : BandTest_DefaultOptions();
    uint32_t upload = 0;
    for (int attempt = 0; attempt <= retries && !gCancel.load(); ++attempt) {
        if (attempt > 0) BandTest_Log("Retry %d\n", attempt);
        upload = Upstream_Detect(server, ownAddress, port, error, download, opts);
        if (upload != 0) {
            if (gPingsSent) BandTest_Log("Packet loss: %d percent\n", int(gPingsLost * 100 / gPingsSent));
            if (gQualitySamples)
                BandTest_Log("Connection quality: %d percent\n", int(gGoodSamples * 100 / gQualitySamples));
            break;
        }
        if (*error >= BANDTEST_ERR_WINSOCK && *error <= BANDTEST_ERR_BIND) break;
        if (*error < BANDTEST_ERR_TTL || *error > BANDTEST_ERR_DETECTIP) BandTest_Log("Failed with error code %d\n", *error);
    }
    timeEndPeriod(1);
    return upload;
}
