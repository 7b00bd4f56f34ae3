// What the online-service wrappers share: the game's name, key and version as the service sees
// them, the ports the service uses, the pacing of its HTTP work and the front-end diagnostics
// switch. Module state, main thread.
#pragma once

#include <cstdint>

namespace GameSpyCommon {

enum : uint16_t { kDefaultBaseQueryPort = 61220 };

// Takes the game key from the online kit's settings and sends the kit's lines to the network log.
void Init();
// Warns when the kit has not closed every socket it opened.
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

// The service's HTTP work, at most once per 100 ms; the first call only starts the pacing.
void Think();
// With the diagnostics switch on: a chat line from no player and a debug line.
void DebugOut(const char* text);

// A message box of a text id for the online-service modules, with %s of the text replaced by
// insert (when given): the mouse cursor shown and game keys read as released while it is up.
// Without a front end nothing is shown and the result is 0.
int ShowMessageBox(int textId, uint32_t style, const char* insert);
// Test seam: boxes go to this function instead (null: real boxes again).
void SetMessageBoxForTest(int (*show)(int textId, uint32_t style, const char* insert));

// Test seam: every value back to its start.
void ResetForTest();

}  // namespace GameSpyCommon
