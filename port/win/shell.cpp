#include "port/win/shell.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "port/fs/path.h"

HRESULT SHGetFolderPathA(void*, int folder, HANDLE, DWORD, char* path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    if ((folder & 0xFF) != CSIDL_PERSONAL) return E_INVALIDARG;
    std::string host = Fs_Root() + "/Documents";
    struct stat st;
    bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) return E_FAIL;
    if (!exists && (!(folder & CSIDL_FLAG_CREATE) || !Fs_MakeDirs(host))) return E_FAIL;
    std::string win = Fs_HostToWin(host);
    if (win.size() >= 260) return E_FAIL;
    std::memcpy(path, win.c_str(), win.size() + 1);
    return S_OK;
}
