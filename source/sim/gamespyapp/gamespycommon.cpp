#include "source/sim/gamespyapp/gamespycommon.h"

#include <cstdio>
#include <cstring>

#include "source/utilities/debug/ssassert.h"

namespace GameSpyCommon {
namespace {

char m_versionString[30];
uint16_t m_baseQueryPortInternet = kDefaultBaseQueryPort;
uint16_t m_baseQueryPortLan = kDefaultBaseQueryPort;
uint16_t m_localTCPPort = 0;
uint16_t m_localUDPPort = 0;
bool m_showFEDiags = false;

void StorePort(uint16_t* port, const char* name, uint16_t value) {
    DEBUGPRINTF("GameSpyCommon::%s(%d)\n", name, int(value));
    SSASSERT_EXPR(value >= 1024, "value >= 1024 && value < 65536", "gamespycommon");
    *port = value;
}

}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyCommon::Init\n");
    char version[16];
    std::snprintf(version, sizeof version, "%d", 240);
    SetVersionString(version);
}

void Close() { DEBUGPRINTF("GameSpyCommon::Close\n"); }

void SetVersionString(const char* text) {
    DEBUGPRINTF("GameSpyCommon::SetVersionString\n");
    SSASSERT_EXPR(text != nullptr, "text != 0", "gamespycommon");
    if (!text) return;
    SSASSERT_EXPR(std::strlen(text) < sizeof(m_versionString), "::strlen(text) < sizeof(m_versionString)",
                  "gamespycommon");
    std::snprintf(m_versionString, sizeof m_versionString, "%s", text);
}

const char* GetVersionString() { return m_versionString; }

void SetBaseQueryPortInternet(uint16_t value) { StorePort(&m_baseQueryPortInternet, "SetBaseQueryPortInternet", value); }
void SetBaseQueryPortLan(uint16_t value) { StorePort(&m_baseQueryPortLan, "SetBaseQueryPortLan", value); }
void SetLocalTCPPort(uint16_t value) { StorePort(&m_localTCPPort, "SetLocalTCPPort", value); }
void SetLocalUDPPort(uint16_t value) { StorePort(&m_localUDPPort, "SetLocalUDPPort", value); }
uint16_t GetBaseQueryPortInternet() { return m_baseQueryPortInternet; }
uint16_t GetBaseQueryPortLan() { return m_baseQueryPortLan; }
uint16_t GetLocalTCPPort() { return m_localTCPPort; }
uint16_t GetLocalUDPPort() { return m_localUDPPort; }

void SetShowFEDiags(bool on) { m_showFEDiags = on; }
bool GetShowFEDiags() { return m_showFEDiags; }

void ResetForTest() {
    m_versionString[0] = 0;
    m_baseQueryPortInternet = kDefaultBaseQueryPort;
    m_baseQueryPortLan = kDefaultBaseQueryPort;
    m_localTCPPort = 0;
    m_localUDPPort = 0;
    m_showFEDiags = false;
}

}  // namespace GameSpyCommon
