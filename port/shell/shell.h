// The launcher shell's window in the shape the game calls it: FindWindowA finds it by its class
// and window name, SendMessageA hands it WM_COPYDATA records. The shell is a program outside the
// game; here it is a sink that the setting TZ2_SHELL names:
//   file:PATH   each record is appended to the file after a 4-byte little-endian length;
//   unix:PATH   each record is one datagram, with the same length in front, to the UNIX socket
//               bound at PATH; a send waits at most kShellSendLimitMs for room;
//   none        (or no setting) no shell window exists and records go nowhere.
// The game never waits on the sink for longer than that limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/win/win.h"

enum : UINT { WM_COPYDATA = 0x4A };
enum { kShellSendLimitMs = 250 };

struct COPYDATASTRUCT {
    uintptr_t dwData;
    DWORD cbData;
    void* lpData;
};

// The shell's window when the sink exists and the names are the shell's, else null.
HWND FindWindowA(const char* className, const char* windowName);
// SendMessageA (port/win/window.h) hands messages for the shell's window here: WM_COPYDATA gives
// 1 when the sink took the record, anything else 0.
bool Shell_IsShellWindow(HWND window);
LRESULT Shell_SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The sink file's records, for tools and tests: false when the file cannot be read or a length
// runs past its end (the records before it are still given).
bool Shell_ReadSinkFile(const std::string& path, std::vector<std::vector<uint8_t>>* records, std::string* error);
