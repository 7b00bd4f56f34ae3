// Windows-style paths on a POSIX file system. The game names files as "c:\stdout.txt",
// "TRACKS\Tr01\foo.ini" or ".\x"; this layer turns them into host paths:
//  - a drive letter "c:\x" maps to $TZ2_ROOT/c/x (every letter alike but Z:, which is the
//    host's root folder, so that every host path has a Windows-style name); ".." stops at the
//    drive's root as it does on a drive;
//  - a path starting with one backslash is on the current drive (C:);
//  - a path starting with '/' is already a host path (our own tools and tests);
//  - other paths are relative to the working folder;
//  - backslashes become slashes, and each component is matched without regard to case: the
//    exact name first, then a cached scan of the folder; a component that does not exist keeps
//    the given case, so new files are created as named;
//  - "NUL" (any case, any folder) is the null device.
#pragma once

#include <cstdio>
#include <string>

#include "port/win/win.h"

// $TZ2_ROOT, or $XDG_DATA_HOME/tz2, or ~/.local/share/tz2.
const std::string& Fs_Root();
// Tests point the root elsewhere; pass "" to read the environment again.
void Fs_SetRoot(const std::string& root);

bool Fs_IsNullDevice(const char* winPath);

// Creates a host folder and the folders above it; true when it exists afterwards.
bool Fs_MakeDirs(const std::string& hostPath);

// The host path for a game path (see above). A drive's folder under the root is created on
// first use, so "c:\" always exists.
std::string Fs_MapPath(const char* winPath);

// The Windows-style full path of a host path: "X:\..." under $TZ2_ROOT/x, else "Z:\...".
std::string Fs_HostToWin(const std::string& hostPath);

// fopen on a game path (mode as for fopen; "t" is accepted and ignored: text files are written
// with "\n" and read with or without "\r").
FILE* Fs_fopen(const char* winPath, const char* mode);

// The Win32 error code for an errno value: 2 file not found, 3 path not found, 5 access denied,
// 6 invalid handle, 80 file exists (183 when the thing that exists is a folder or a named
// object), 112 disk full, 8 no memory, 87 bad parameter.
DWORD Fs_ErrnoToWin32(int err, bool folder = false);
// Like Fs_ErrnoToWin32, but a missing file whose folder is missing too gives 3.
DWORD Fs_ErrnoToWin32ForPath(int err, const std::string& hostPath);
