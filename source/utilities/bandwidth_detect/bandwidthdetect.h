// The bandwidth measurement: its test servers and probe port. Module state, main thread.
#pragma once

#include <cstdint>

enum { MAX_PING_IP_LEN = 500 };

namespace BandwidthDetect {

enum : uint16_t { kDefaultPort = 1230 };

// Test server 0..2, shorter than MAX_PING_IP_LEN. Empty until set; the measurement's own
// addresses are settings, none by default.
void SetPingIp(int num, const char* ipString);
const char* GetPingIp(int num);

// Starts a measurement; none is made yet.
void Init();
// Every frame: ends a measurement that has finished.
void Update();
void Close();

// A port below 1024 is a caller's mistake: reported, and stored all the same.
void SetPort(uint16_t port);
uint16_t GetPort();

// Test seam: every value back to its start.
void ResetForTest();

}  // namespace BandwidthDetect
