// Shell special folders and the shell's "open" call. The user's documents folder is $TZ2_ROOT/Documents, named by its
// Windows-style full path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/win/hresult.h"
#include "port/win/win.h"

enum : int {
    CSIDL_PERSONAL = 0x0005,      // the user's documents
    CSIDL_FLAG_CREATE = 0x8000,   // create the folder when missing
};

// path: MAX_PATH characters. E_FAIL when the folder does not exist (or cannot be made with
// CSIDL_FLAG_CREATE); E_INVALIDARG for a folder this system does not have.
HRESULT SHGetFolderPathA(void* window, int folder, HANDLE token, DWORD flags, char* path);

// The shell's "open": never starts a program. It records the call and, when TZ2_OPEN_ADDRESSES
// is 1, hands an https address (nothing else) to the desktop's opener. The result is above 32
// when the call was taken (recorded, or handed on), 2 for a file or verb it does not take.
intptr_t ShellExecuteA(void* window, const char* verb, const char* file, const char* parameters,
                       const char* directory, int show);
// Test seam: the files of the calls so far, oldest first; clearing forgets them.
const std::vector<std::string>& Shell_OpenCalls();
void Shell_ClearOpenCalls();
