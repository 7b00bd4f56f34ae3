// Shell special folders. The user's documents folder is $TZ2_ROOT/Documents, named by its
// Windows-style full path.
#pragma once

#include "port/win/win.h"

typedef LONG HRESULT;
enum : LONG {
    S_OK = 0,
    E_FAIL = LONG(0x80004005u),
    E_INVALIDARG = LONG(0x80070057u),
};
enum : int {
    CSIDL_PERSONAL = 0x0005,      // the user's documents
    CSIDL_FLAG_CREATE = 0x8000,   // create the folder when missing
};

// path: MAX_PATH characters. E_FAIL when the folder does not exist (or cannot be made with
// CSIDL_FLAG_CREATE); E_INVALIDARG for a folder this system does not have.
HRESULT SHGetFolderPathA(void* window, int folder, HANDLE token, DWORD flags, char* path);
