#include "port/win/mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "port/fs/path.h"
#include "port/win/handle.h"

namespace {

struct NamedMutex : WinObject {
    int fd;
    bool holds;
    NamedMutex(int f, bool h) : fd(f), holds(h) {}
    ~NamedMutex() override { ::close(fd); }  // drops the lock with the descriptor
};

// Names may hold characters a file name cannot; keep letters, digits and ".-_".
std::string lockPath(const char* name) {
    std::string file;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                     c == '.' || c == '-' || c == '_';
        if (plain) {
            file += char(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    std::string dir = Fs_Root() + "/locks";
    Fs_MakeDirs(dir);
    return dir + "/" + file + ".lock";
}

int openLock(const char* name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    int fd = ::open(lockPath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) SetLastError(Fs_ErrnoToWin32(errno));
    return fd;
}

// True when this descriptor now holds the lock; false when someone else does.
bool tryLock(int fd) {
    int r;
    do r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

HANDLE makeHandle(int fd, bool holds) {
    return new NamedMutex(fd, holds);
}

}  // namespace

HANDLE OpenMutexA(DWORD, BOOL, const char* name) {
    int fd = openLock(name);
    if (fd < 0) return nullptr;
    if (tryLock(fd)) {
        // Nobody holds it: as far as the name goes, the mutex does not exist.
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return makeHandle(fd, false);
}

HANDLE CreateMutexA(void*, BOOL, const char* name) {
    int fd = openLock(name);
    if (fd < 0) return nullptr;
    bool holds = tryLock(fd);
    SetLastError(holds ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
    return makeHandle(fd, holds);
}
