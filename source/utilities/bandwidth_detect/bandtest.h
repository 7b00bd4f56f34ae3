// The bandwidth probe: finds the first router beyond the local network on the way to a test
// server, measures the ping to it, times a burst of packets that must cross the upload link and
// then large pings for the download. Raw ICMP and UDP sockets; one probe at a time, on the
// bandwidth thread. Addresses are IPv4 in network order. Every step is logged to bandtest.txt.
#pragma once

#include <cstdint>

#include "port/sock/sock.h"

enum { BANDTEST_VERSION = 257, BANDTEST_DEFAULT_PORT = 1230, BANDTEST_MAX_HOPS = 99 };

enum {
    BANDTEST_OK = 0,
    BANDTEST_ERR_WINSOCK = 1,
    BANDTEST_ERR_ACCESS = 2,
    BANDTEST_ERR_SOCKET = 3,
    BANDTEST_ERR_BIND = 4,
    BANDTEST_ERR_TTL = 5,
    BANDTEST_ERR_ROUTERPING = 6,
    BANDTEST_ERR_FINALPING = 7,
    BANDTEST_ERR_NOROUTE = 8,
    BANDTEST_ERR_DETECTIP = 9,
    BANDTEST_ERR_VERSION = 11,
};

// The options word.
enum : uint32_t {
    BANDTEST_OPT_ICMPBURST = 1u << 0,
    BANDTEST_OPT_ROTATETTL = 1u << 1,
    BANDTEST_OPT_PROFILE = 1u << 21,
};
uint32_t BandTest_Options(uint32_t burst, uint32_t fastBurst, uint32_t fastThresholdMs, uint32_t flags = 0);
uint32_t BandTest_DefaultOptions();

// The upload in bits per second (0 on failure, 4294967295 when too fast to measure); the download
// to *download. options null: the defaults.
uint32_t BandTest_Detect(uint32_t server, uint32_t ownAddress, uint16_t port, int retries, int* error,
                         uint32_t* download, int version, const uint32_t* options);
uint32_t Upstream_Detect(uint32_t server, uint32_t ownAddress, uint16_t port, int* error, uint32_t* download,
                         uint32_t options);

// The hops to the server (at most BANDTEST_MAX_HOPS); their count when the last is the server, else 0.
int Get_Path_To_Server(uint32_t* hops, uint32_t ownAddress, uint32_t server);
// count echo requests of payloadSize bytes, each awaited up to timeoutMs; the answers' times go
// to times. Returns the number answered.
int Ping_Host(uint32_t router, uint32_t ownAddress, int count, int payloadSize, uint32_t* times, uint32_t timeoutMs);
// One arrived ICMP message, when one is waiting: an echo reply to us gives its sequence, a
// time-exceeded message about a packet to expectedDest gives 100000. False for nothing usable.
bool Get_Ping_Response(Sock::SOCKET s, uint32_t* sequence, uint32_t* responder, uint32_t expectedDest,
                       uint32_t* ownAddress);
// Reads one received IP packet of `length` bytes: an echo reply to this process's pings gives its
// sequence and sender; a time-exceeded message quoting a packet to expectedDest gives the router
// and the time-exceeded sequence. ownAddress gets the packet's destination. False for anything else.
bool Parse_Ping_Response(const uint8_t* data, int length, uint32_t* sequence, uint32_t* responder,
                         uint32_t expectedDest, uint32_t* ownAddress);
// Step 9 of a probe: the burst's bits over the total time less the ping; 4294967295 when that
// leaves no time to measure.
uint32_t BandTest_UploadFromTimes(int burst, uint32_t totalMs, double averagePing);
double Average_Ping(int count, const uint32_t* times, bool trim);
double Quickest_Ping(int count, const uint32_t* times);
bool Send_Ping(Sock::SOCKET s, uint32_t address, uint16_t sequence, const uint8_t* payload, int payloadSize);
bool Send_Raw_UDP(Sock::SOCKET s, uint32_t address, uint16_t sourcePort, uint16_t destPort, const uint8_t* payload,
                  int payloadSize);
// The Internet checksum: one's complement of the one's-complement sum of 16-bit words.
uint16_t BandTest_Checksum(const uint8_t* data, int length);
// "BandTest: " and the line, to the debug output and bandtest.txt ("\r\n" line ends).
void BandTest_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Asks a running probe to stop at its next wait; it ends with its sockets closed.
void BandTest_SetCancel(bool on);
bool BandTest_Cancelled();
