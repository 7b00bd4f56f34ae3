/*
 * Maps the documents folder to a directory under Fs_Root and takes "open" requests, which it
 * records and, when the environment allows, passes to xdg-open.
 */
#include "port/win/shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "port/fs/path.h"

HRESULT SHGetFolderPathA(void*, int folder, HANDLE, DWORD, char* path) {
    if (!path) return E_INVALIDARG;
    path[0] = 0;
    // The low byte selects the folder and the flags lie above it: 0x8005 & 0xFF is 5,
    // CSIDL_PERSONAL.
    if ((folder & 0xFF) != CSIDL_PERSONAL) return E_INVALIDARG;
    std::string host = Fs_Root() + "/Documents";
    struct stat st;
    bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) return E_FAIL;
    if (!exists && (!(folder & CSIDL_FLAG_CREATE) || !Fs_MakeDirs(host))) return E_FAIL;
    std::string win = Fs_HostToWin(host);
    // The 260 characters include the NUL, so 259 is the longest path that fits.
    if (win.size() >= 260) return E_FAIL;
    std::memcpy(path, win.c_str(), win.size() + 1);
    return S_OK;
}

namespace {
std::vector<std::string> gOpenCalls;
}  // namespace

intptr_t ShellExecuteA(void*, const char* verb, const char* file, const char*, const char*, int) {
    if (!file || (verb && std::strcmp(verb, "open") != 0)) return 2;
    // Recorded ahead of the address checks, so a call refused below is listed too.
    gOpenCalls.push_back(file);
    const char* allow = std::getenv("TZ2_OPEN_ADDRESSES");
    if (!allow || std::strcmp(allow, "1") != 0) return 33;
    if (std::strncmp(file, "https://", 8) != 0) return 2;
    for (const char* c = file; *c; ++c)
        if (*c <= ' ' || *c == 0x7F) return 2;
    // the address is one argument of the opener: no shell reads it
    pid_t child = 0;
    // The argument array takes pointers to writable characters, hence local copies instead of
    // literals.
    char opener[] = "xdg-open";
    std::string address = file;
    char* argv[] = {opener, address.data(), nullptr};
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv, environ) != 0) return 2;
    return 42;
}

const std::vector<std::string>& Shell_OpenCalls() { return gOpenCalls; }
void Shell_ClearOpenCalls() { gOpenCalls.clear(); }
