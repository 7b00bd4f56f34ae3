// The bandwidth measurement: runs the probe against up to three test servers on a thread of its
// own when the player turns to Internet play, and keeps the results in kilobits per second.
// Module state; the main thread reads the results only once the thread has ended.
#pragma once

#include <cstdint>

enum { MAX_PING_IP_LEN = 500 };

namespace BandwidthDetect {

enum : uint16_t { kDefaultPort = 1230 };
enum { kNeverStarted = 0, kMeasuring = 1, kDone = 2 };

// Starts a measurement on the bandwidth thread.
void Init();
// Every frame: ends a measurement whose thread has finished.
void Update();
// Stops a running measurement (it ends at its next wait) and keeps a result in the history.
void Close();
// A new measurement once the last has finished; nothing while one runs.
void Retest();
int GetState();

// The results once done, else 0.
int32_t GetUpKbps();
int32_t GetDownKbps();
// The measured upload and the history's average: the smaller of the two, or the one known.
int32_t GetUsableUpKbps();

// One measurement against one server (a dotted address or a host name), in kilobits per second.
void DetectBW(const char* ipString, int32_t* up, int32_t* down);
// Every digit after the second becomes 0: 1234 gives 1200.
int32_t KeepTwoDigits(int32_t value);

// Test server 0..2, shorter than MAX_PING_IP_LEN. Empty until set: no server is built in, and an
// empty one is skipped.
void SetPingIp(int num, const char* ipString);
const char* GetPingIp(int num);

// A port below 1024 is a caller's mistake: reported, and stored all the same.
void SetPort(uint16_t port);
uint16_t GetPort();

// Test seam: a finished measurement with these results and this history average.
void SetResultsForTest(int32_t upKbps, int32_t historicalAverage);
// Test seam: every value back to its start (no measurement may be running).
void ResetForTest();

}  // namespace BandwidthDetect
