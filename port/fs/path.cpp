/*
 * Turns Windows-style names into host paths and back, and errno values into Win32 codes.
 * Fs_MapPath picks a starting folder from the form of the name, splits the rest at either slash
 * and hands the parts to resolve, which walks them one at a time and corrects their case. When an
 * exact name is absent, findNoCase looks through a cached listing of the folder. The root and the
 * cache are shared by all callers, each behind its own lock.
 */
#include "port/fs/path.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "port/win/crt.h"

namespace {

std::mutex gRootLock;
// Empty means not yet read from the environment; guarded by gRootLock.
std::string gRoot;

// A variable that is set but empty counts as unset. With no usable HOME either, the result is
// /tmp/.local/share/tz2.
std::string rootFromEnv() {
    const char* r = std::getenv("TZ2_ROOT");
    if (r && *r) return r;
    const char* x = std::getenv("XDG_DATA_HOME");
    if (x && *x) return std::string(x) + "/tz2";
    const char* h = std::getenv("HOME");
    return std::string(h && *h ? h : "/tmp") + "/.local/share/tz2";
}

// Makes each prefix in turn: "/a/b" tries "/a" and then "/a/b". Results of mkdir are ignored
// because most prefixes normally exist already; a caller that needs to know must check afterwards,
// as Fs_MakeDirs does.
void makeDirs(const std::string& path) {
    std::string cur;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        cur = path.substr(0, j);
        if (!cur.empty()) mkdir(cur.c_str(), 0777);
        i = j + 1;
    }
}

// Folder listings for case-insensitive lookup, refreshed when the folder changes.
struct Listing {
    timespec mtime{};
    std::vector<std::string> names;
};
std::mutex gScanLock;
std::map<std::string, Listing> gScans;

// Finds the name as it is spelled on disc. If several differ only in case, the first in the
// listing wins, which is why resolve tries the exact name before calling this.
bool findNoCase(const std::string& dir, const std::string& name, std::string& found) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Held through the search as well, because li refers to the shared cache entry and another
    // thread could refill it.
    std::lock_guard<std::mutex> l(gScanLock);
    Listing& li = gScans[dir];
    if (li.mtime.tv_sec != st.st_mtim.tv_sec || li.mtime.tv_nsec != st.st_mtim.tv_nsec || li.names.empty()) {
        li.names.clear();
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) li.names.push_back(e->d_name);
            closedir(d);
        }
        // This time was read before the scan, so a file added meanwhile can show as a changed time
        // at the next lookup; a time read afterwards would hide it.
        li.mtime = st.st_mtim;
    }
    for (const std::string& n : li.names)
        if (_stricmp(n.c_str(), name.c_str()) == 0) {
            found = n;
            return true;
        }
    return false;
}

// Appends components one by one to an absolute base, resolving each without regard to case.
// floor: the length of the prefix that ".." may not climb above (a drive's root, or "/").
std::string resolve(std::string base, const std::vector<std::string>& parts, size_t floor) {
    bool missing = false;  // once a component is missing the rest cannot exist
    for (const std::string& p : parts) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            // With a drive at "/r/c" the floor is 4: from "/r/c/tracks" one ".." gives "/r/c", and
            // a second one is dropped.
            if (base.size() <= floor) continue;
            size_t cut = base.find_last_of('/');
            if (cut < floor) cut = floor;
            // For a host path the floor is 1, so ".." from "/usr" leaves "/" and not an empty
            // string.
            base.resize(cut == 0 ? 1 : cut);
            // Back in a parent that may exist, so matching by case has to start again.
            missing = false;
            continue;
        }
        std::string candidate = base == "/" ? "/" + p : base + "/" + p;
        if (!missing) {
            struct stat st;
            // lstat and not stat, so a link whose target is gone still counts as an existing name.
            if (lstat(candidate.c_str(), &st) != 0) {
                std::string found;
                if (findNoCase(base, p, found))
                    candidate = base == "/" ? "/" + found : base + "/" + found;
                else
                    missing = true;
            }
        }
        base = candidate;
    }
    return base;
}

// Leading, doubled and trailing slashes give empty parts, which resolve skips.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == '\\' || c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

}  // namespace

const std::string& Fs_Root() {
    std::lock_guard<std::mutex> l(gRootLock);
    if (gRoot.empty()) gRoot = rootFromEnv();
    return gRoot;
}

// Does not clear the folder listings, which are keyed by full path and so stay right under any
// root.
void Fs_SetRoot(const std::string& root) {
    std::lock_guard<std::mutex> l(gRootLock);
    gRoot = root;
}

// The answer comes from stat, so a plain file standing at that path gives false.
bool Fs_MakeDirs(const std::string& hostPath) {
    makeDirs(hostPath);
    struct stat st;
    return stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Fs_IsNullDevice(const char* winPath) {
    if (!winPath) return false;
    // Ends up at the start of the last component; a colon counts too, so "c:nul" is the device.
    // The fourth character is looked at only after three have matched, which keeps short names
    // within bounds.
    const char* last = winPath;
    for (const char* p = winPath; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
    // "NUL" and "NUL.ext" name the device wherever they stand.
    return _strnicmp(last, "nul", 3) == 0 && (last[3] == 0 || last[3] == '.');
}

std::string Fs_MapPath(const char* winPath) {
    if (!winPath) return std::string();
    if (Fs_IsNullDevice(winPath)) return "/dev/null";
    std::string path(winPath);
    char letter = 0;
    std::string rest;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'))) {
        // Setting bit 0x20 lowers an ASCII letter, so "C:" and "c:" share one folder.
        letter = char(path[0] | 0x20);
        // "c:x" without a slash is taken from the drive's root, just like "c:\x".
        rest = path.substr(2);
    } else if (!path.empty() && path[0] == '\\') {
        letter = 'c';
        rest = path;
    }
    if (letter == 'z') return resolve("/", split(rest), 1);
    if (letter) {
        std::string drive = Fs_Root() + "/" + letter;
        // Made before resolving, so that even the bare drive has a folder to look in.
        makeDirs(drive);
        return resolve(drive, split(rest), drive.size());
    }
    if (!path.empty() && path[0] == '/') return resolve("/", split(path.substr(1)), 1);
    char cwd[4096];
    std::string here = getcwd(cwd, sizeof(cwd)) ? cwd : "/";
    // The floor is the host's root here, so ".." may climb out of the working folder and out of a
    // drive's folder.
    return resolve(here, split(path), 1);
}

// With the root at "/r", "/r/c/a.txt" becomes "C:\a.txt" and "/etc/hosts" becomes "Z:\etc\hosts".
// "/r/cache" is no drive, as more than one letter follows the root. A folder "/r/z" is also named
// from the host's root, because Fs_MapPath sends Z: there.
std::string Fs_HostToWin(const std::string& hostPath) {
    const std::string& root = Fs_Root();
    std::string win;
    if (hostPath.size() >= root.size() + 2 && hostPath.compare(0, root.size(), root) == 0 &&
        hostPath[root.size()] == '/' && std::isalpha((unsigned char)hostPath[root.size() + 1]) &&
        (hostPath.size() == root.size() + 2 || hostPath[root.size() + 2] == '/') &&
        std::tolower((unsigned char)hostPath[root.size() + 1]) != 'z') {
        win = std::string(1, char(std::toupper((unsigned char)hostPath[root.size() + 1]))) + ":" +
              hostPath.substr(root.size() + 2);
    } else {
        win = "Z:" + hostPath;
    }
    for (char& c : win)
        if (c == '/') c = '\\';
    // A drive's own folder leaves just "C:", which needs its backslash to name the root.
    if (win.size() == 2) win += '\\';
    return win;
}

FILE* Fs_fopen(const char* winPath, const char* mode) {
    std::string m;
    for (const char* p = mode; p && *p; ++p)
        if (*p != 't') m += *p;
    FILE* f = std::fopen(Fs_MapPath(winPath).c_str(), m.c_str());
    // Uses the plain mapping, so a missing folder gives 2 here and not 3.
    if (!f) SetLastError(Fs_ErrnoToWin32(errno));
    return f;
}

DWORD Fs_ErrnoToWin32(int err, bool folder) {
    switch (err) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EBUSY: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case EEXIST:
        // The folder flag matters for these two values only.
        case ENOTEMPTY: return folder ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
        case ENOSPC:
        case EDQUOT: return ERROR_DISK_FULL;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        default: return 31;  // ERROR_GEN_FAILURE
    }
}

// For "/r/c/no/x" the parent "/r/c/no" is checked; a name without a slash is checked against the
// working folder. Other errors go straight to the plain mapping.
DWORD Fs_ErrnoToWin32ForPath(int err, const std::string& hostPath) {
    if (err == ENOENT) {
        size_t cut = hostPath.find_last_of('/');
        std::string parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : hostPath.substr(0, cut));
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    }
    return Fs_ErrnoToWin32(err);
}
