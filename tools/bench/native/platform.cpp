// The few platform calls the device's drawing core makes, for the native builds, which leave the
// game's 32-bit platform layer out: no window to show frames in, no desktop to change, and no
// files (the benchmark's scenes and the recorded frames load none through the device), and no
// game that waits for the display's pace.
#include "port/d3d8/profile.h"
#include "port/win/clock.h"
#include "port/win/file.h"
#include "port/win/handle.h"
#include "port/win/window.h"

void D3D8_ShowFrame(HWND, const uint32_t*, UINT, UINT, const D3DGAMMARAMP*, const std::atomic<int>*) {}
void D3D8_WaitFrameShown() {}
void Clock::SetBeforeWait(void (*)()) {}
bool Win_HasDisplay() { return false; }
bool Win_WindowJobsInline() { return false; }
void Win_ChangeCurrentDesktopMode(int, int, int) {}
HANDLE CreateFileA(const char*, DWORD, DWORD, void*, DWORD, DWORD, HANDLE) { return INVALID_HANDLE_VALUE; }
BOOL ReadFile(HANDLE, void*, DWORD, DWORD*, void*) { return FALSE; }
DWORD GetFileSize(HANDLE, DWORD*) { return INVALID_FILE_SIZE; }
BOOL CloseHandle(HANDLE) { return FALSE; }
