#include "source/utilities/bandwidth_detect/bandwidthdetect.h"

#include <cstring>

#include "source/utilities/debug/ssassert.h"

namespace BandwidthDetect {
namespace {

char m_pingIp[3][MAX_PING_IP_LEN];
uint16_t m_port = kDefaultPort;

}  // namespace

void Init() { DEBUGPRINTF("BandwidthDetect::Init\n"); }
void Update() {}
void Close() { DEBUGPRINTF("BandwidthDetect::Close\n"); }

void SetPingIp(int num, const char* ipString) {
    SSASSERT_EXPR(num >= 0 && num <= 2, "num >= 0 && num <= 2", "bandwidthdetect");
    SSASSERT_EXPR(ipString != nullptr, "ip_string != NULL", "bandwidthdetect");
    if (num < 0 || num > 2 || !ipString) return;
    const size_t length = std::strlen(ipString);
    SSASSERT_EXPR(length < MAX_PING_IP_LEN, "::strlen(ip_string) < MAX_PING_IP_LEN", "bandwidthdetect");
    const size_t kept = length < MAX_PING_IP_LEN ? length : MAX_PING_IP_LEN - 1;
    std::memcpy(m_pingIp[num], ipString, kept);
    m_pingIp[num][kept] = 0;
}

const char* GetPingIp(int num) {
    SSASSERT_EXPR(num >= 0 && num <= 2, "num >= 0 && num <= 2", "bandwidthdetect");
    return num >= 0 && num <= 2 ? m_pingIp[num] : "";
}

void SetPort(uint16_t port) {
    SSASSERT_EXPR(port >= 1024, "port >= 1024", "bandwidthdetect");
    m_port = port;
}

uint16_t GetPort() { return m_port; }

void ResetForTest() {
    std::memset(m_pingIp, 0, sizeof m_pingIp);
    m_port = kDefaultPort;
}

}  // namespace BandwidthDetect
