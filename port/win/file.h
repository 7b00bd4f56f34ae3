// Files and folders in the shape the game calls them, over POSIX. Paths are the game's
// Windows-style paths (see port/fs/path.h); drive Z: is the host's root folder, so a host
// folder outside $TZ2_ROOT still has a full Windows-style path.
#pragma once

#include <cstdint>

#include "port/win/handle.h"
#include "port/win/win.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

enum : DWORD {
    GENERIC_READ = 0x80000000u,
    GENERIC_WRITE = 0x40000000u,
    FILE_SHARE_READ = 1,
    FILE_SHARE_WRITE = 2,
    CREATE_NEW = 1,
    CREATE_ALWAYS = 2,
    OPEN_EXISTING = 3,
    OPEN_ALWAYS = 4,
    TRUNCATE_EXISTING = 5,
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_FLAG_NO_BUFFERING = 0x20000000u,
    FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u,
    FILE_BEGIN = 0,
    FILE_CURRENT = 1,
    FILE_END = 2,
    INVALID_SET_FILE_POINTER = 0xFFFFFFFFu,
    INVALID_FILE_SIZE = 0xFFFFFFFFu,
    PAGE_READONLY = 0x02,
    PAGE_READWRITE = 0x04,
    FILE_MAP_WRITE = 0x2,
    FILE_MAP_READ = 0x4,
    FILE_CASE_SENSITIVE_SEARCH = 0x1,
    FILE_CASE_PRESERVED_NAMES = 0x2,
    FILE_UNICODE_ON_DISK = 0x4,
    MAX_PATH = 260,
};

HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD disposition, DWORD flags,
                   HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, DWORD* high);
BOOL FlushFileBuffers(HANDLE file);
BOOL DeleteFileA(const char* name);
BOOL MoveFileA(const char* from, const char* to);
enum : DWORD { MOVEFILE_REPLACE_EXISTING = 1 };
// With MOVEFILE_REPLACE_EXISTING an existing file is replaced in one step.
BOOL MoveFileExA(const char* from, const char* to, DWORD flags);
BOOL CreateDirectoryA(const char* name, void* security);
BOOL RemoveDirectoryA(const char* name);
DWORD GetFileAttributesA(const char* name);  // 0xFFFFFFFF when missing

// Whole-file mapping; the view stays valid after the mapping handle is closed.
HANDLE CreateFileMappingA(HANDLE file, void* security, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          const char* name);
void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, DWORD bytes);
BOOL UnmapViewOfFile(const void* view);

// "X:\..." full paths; relative names take the current folder and its drive.
DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart);
DWORD GetLongPathNameA(const char* name, char* buffer, DWORD size);
DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize, DWORD* serial,
                           DWORD* maxComponent, DWORD* flags, char* fsName, DWORD fsNameSize);
DWORD GetLogicalDrives();
DWORD GetLogicalDriveStringsA(DWORD size, char* buffer);
BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);
BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree);
// Test hook: report this many free bytes on every drive (negative: the real figure).
void Win_SetFreeSpaceOverride(int64_t bytes);

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};
static_assert(sizeof(WIN32_FIND_DATAA) == 320);
// Patterns: '*' and '?' in the last part, matched without regard to case ("*.*" matches all).
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL FindClose(HANDLE search);
