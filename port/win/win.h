// Process and system services in the shape the game calls them: the types, constants and
// entry points it used on its original platform, written over POSIX and SDL2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef void* HANDLE;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef struct HKEY__* HKEY;
typedef DWORD REGSAM;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

// ---- errors ---------------------------------------------------------------------------------
enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_WRITE_FAULT = 29,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_MORE_DATA = 234,
    ERROR_IO_PENDING = 997,
};
DWORD GetLastError();
void SetLastError(DWORD code);

enum : DWORD { FORMAT_MESSAGE_IGNORE_INSERTS = 0x200, FORMAT_MESSAGE_FROM_SYSTEM = 0x1000 };
// The system's text of an error code (from the system only; a few codes of the graphics
// device among them): its length, or 0 with the buffer untouched for a code it does not know.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD code, DWORD language, char16_t* buffer, DWORD size,
                     void* arguments);

// ---- environment, process, version ---------------------------------------------------------
// Copies the variable into buf (NUL-terminated) and returns its length; when buf is too small
// returns the size needed including the NUL; 0 (error 203) when it is not set.
DWORD GetEnvironmentVariableA(const char* name, char* buf, DWORD size);
DWORD GetModuleFileNameA(HINSTANCE module, char* buf, DWORD size);
HINSTANCE GetModuleHandleA(const char* name);
// Process entry, under virtual time: starts the program again once with address randomisation
// off, so that addresses in reports (memory dumps, fault reports) repeat from run to run.
// Returns when there is nothing to do or the new start failed.
void Win_FixAddressLayout(char** argv);
// The block the game's own heap lives in. Under virtual time it is mapped at one fixed address
// (kWinHeapBase), so that the addresses of the game's objects, which its logs print, do not move
// when the system's libraries change size between runs (the loader places them, and everything
// mapped after them, from the top down). Where that place is taken, or the clock is real, the C
// library's heap serves. Null when neither can. Release only what this gave.
inline constexpr uintptr_t kWinHeapBase = 0x90000000u;
void* Win_ReserveHeap(size_t size);
void Win_ReleaseHeap(void* block);
// A termination request from outside (SIGTERM, SIGINT) is noted rather than ending the process
// at once, so that the game can leave its loop and shut down in order. Repeats within `repeatMs`
// of the first (real time) are the same request; a later one ends the process at once.
void Win_CatchQuitSignals(unsigned repeatMs = 5000);
bool Win_QuitRequested();
// The window's close button asks the same.
void Win_RequestQuit();

// Shared by the window layer and the graphics device.
struct POINT {
    LONG x, y;
};
struct RECT {
    LONG left, top, right, bottom;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};
enum : DWORD { VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };
// Reports the cabinet's system: 5.1, NT platform.
BOOL GetVersionExA(OSVERSIONINFOA* info);

struct SYSTEM_INFO {
    DWORD dwOemId;
    DWORD dwPageSize;
    void* lpMinimumApplicationAddress;
    void* lpMaximumApplicationAddress;
    DWORD dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
void GetSystemInfo(SYSTEM_INFO* info);

// ---- time -----------------------------------------------------------------------------------
// Every clock goes through port/win/clock.h, so virtual time reaches all of them.
DWORD timeGetTime();
DWORD GetTickCount();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq);
void Sleep(DWORD ms);


// ---- debugger -------------------------------------------------------------------------------
// Debugger output goes to standard error, or to the file named by TZ2_DEBUG_LOG.
void OutputDebugStringA(const char* text);
DWORD GetCurrentProcessId();
BOOL IsDebuggerPresent();
// Breaks into an attached debugger; without one it does nothing.
void DebugBreak();

// ---- registry -------------------------------------------------------------------------------
// Kept as a text file, $TZ2_ROOT/registry.ini, in the export format of the system's registry
// editor: "[HKEY_LOCAL_MACHINE\Path\To\Key]", then "name"="text" or "name"=dword:0000abcd.
#define HKEY_CLASSES_ROOT ((HKEY)(uintptr_t)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(uintptr_t)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(uintptr_t)0x80000002u)
#define HKEY_USERS ((HKEY)(uintptr_t)0x80000003u)
enum : DWORD {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_READ = 0x20019,
    KEY_WRITE = 0x20006,
    KEY_ALL_ACCESS = 0xF003F,
    REG_NONE = 0,
    REG_SZ = 1,
    REG_DWORD = 4,
    REG_OPTION_NON_VOLATILE = 0,
};
LONG RegOpenKeyExA(HKEY root, const char* subKey, DWORD options, REGSAM sam, HKEY* result);
LONG RegCreateKeyExA(HKEY root, const char* subKey, DWORD reserved, char* cls, DWORD options,
                     REGSAM sam, void* security, HKEY* result, DWORD* disposition);
// Returns ERROR_MORE_DATA with the size needed when the buffer is too small.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegCloseKey(HKEY key);
// The registry file is read again on the next open (tests write it under their own root).
void Reg_Reload();

// ---- message boxes --------------------------------------------------------------------------
enum : UINT {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_APPLMODAL = 0x0,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,
    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct MsgBoxInfo {
    std::string title;  // UTF-8
    std::string text;   // UTF-8
    UINT type;
};
// A test hook answers every box while it is set (return one of the ID values).
using MsgBoxHook = std::function<int(const MsgBoxInfo&)>;
void Win_SetMessageBoxHook(MsgBoxHook hook);

// Narrow texts are in the language's code page (Windows-1252 here); wide texts are 16-bit.
// Every box is logged to standard error. Headless (no display or TZ2_HEADLESS=1) the answer is
// OK, Ignore or No for the three kinds of box, unless TZ2_MSGBOX names another of its buttons.
int MessageBoxA(HWND owner, const char* text, const char* title, UINT type);
int MessageBoxW(HWND owner, const char16_t* text, const char16_t* title, UINT type);

// True when a window can be shown (a display and no TZ2_HEADLESS=1).
bool Win_HasDisplay();

// ---- desktop settings -----------------------------------------------------------------------
enum : UINT {
    SPI_GETSCREENSAVEACTIVE = 0x0010,
    SPI_SETSCREENSAVEACTIVE = 0x0011,
    SPI_GETPOWEROFFACTIVE = 0x0054,
    SPI_SETPOWEROFFACTIVE = 0x0056,
    SPIF_SENDCHANGE = 0x0002,
};
// Screen saver and power-off are one switch here: SDL2's screen-saver setting.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);

enum : BYTE { VK_CAPITAL = 0x14, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91 };
enum : DWORD { KEYEVENTF_EXTENDEDKEY = 0x1, KEYEVENTF_KEYUP = 0x2 };
// Toggle states of the lock keys; there is no keyboard to flash, so presses only flip them.
short GetKeyState(int vk);
void keybd_event(BYTE vk, BYTE scan, DWORD flags, uintptr_t extra);
// Sets a lock key's toggle directly: the window's keyboard modifiers, or a headless test.
void Win_SetKeyToggle(int vk, bool on);

// The caret blink and double-click times in milliseconds: TZ2_CARET_BLINK_MS and
// TZ2_DOUBLE_CLICK_MS when set to a number, else 530 and 500 as on a fresh desktop.
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);
