// What the online-service wrappers share: the game's version as the service sees it, the ports
// the service uses and the front-end diagnostics switch. Module state, main thread.
#pragma once

#include <cstdint>

namespace GameSpyCommon {

enum : uint16_t { kDefaultBaseQueryPort = 61220 };

void Init();
// The service's sockets are ours and close with the connection manager: only the log line.
void Close();

void SetVersionString(const char* text);
const char* GetVersionString();

// Ports below 1024 are a caller's mistake: reported, and stored all the same.
void SetBaseQueryPortInternet(uint16_t value);
void SetBaseQueryPortLan(uint16_t value);
void SetLocalTCPPort(uint16_t value);
void SetLocalUDPPort(uint16_t value);
uint16_t GetBaseQueryPortInternet();
uint16_t GetBaseQueryPortLan();
// 0 when none is set.
uint16_t GetLocalTCPPort();
uint16_t GetLocalUDPPort();

void SetShowFEDiags(bool on);
bool GetShowFEDiags();

// Test seam: every value back to its start.
void ResetForTest();

}  // namespace GameSpyCommon
