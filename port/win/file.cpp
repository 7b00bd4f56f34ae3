/*
 * Serves the Win32 file calls with POSIX ones: names are mapped to host paths, and failures are
 * turned into Win32 codes for GetLastError. File, mapping and search handles point at tagged
 * objects that own their descriptor or name list, and a checked lookup turns a handle back into
 * its object before use. Serial ports branch off to their own code when opened, written or
 * flushed. Mapped views are plain addresses, so their lengths are kept in a table under a mutex
 * for the later unmapping. A search reads its folder once at the start and then filters the stored
 * names.
 */
#include "port/win/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/serial/serial.h"
#include "port/win/crt.h"
#include "port/win/handle.h"

namespace {

// The tag tells the handle types apart after the lookup. The base destructor is virtual, so
// deleting through a base pointer still closes the descriptor a derived object holds.
struct Object : WinObject {
    enum Kind : uint32_t { FILE_OBJ = 1, MAPPING_OBJ, SEARCH_OBJ } kind;
    explicit Object(Kind k) : kind(k) {}
};

// Owns fd. The writable flag holds the access the caller asked for, which can be narrower than the
// mode the descriptor was opened with.
struct FileObj : Object {
    int fd;
    bool writable;
    FileObj(int f, bool w) : Object(FILE_OBJ), fd(f), writable(w) {}
    ~FileObj() override {
        if (fd >= 0) ::close(fd);
    }
};

// size is between 1 and 0x7FFFFFFF, as CreateFileMappingA checks, and it bounds the views made
// from this object.
struct MappingObj : Object {
    int fd;  // a duplicate, so the mapping outlives the file handle
    bool writable;
    uint32_t size;
    MappingObj(int f, bool w, uint32_t s) : Object(MAPPING_OBJ), fd(f), writable(w), size(s) {}
    ~MappingObj() override {
        if (fd >= 0) ::close(fd);
    }
};

// next is the index of the first name not yet tested. Since names is a snapshot, files created or
// deleted during the search do not shift the position.
struct SearchObj : Object {
    std::string folder;  // host folder
    std::string pattern;
    std::vector<std::string> names;
    size_t next = 0;
    SearchObj() : Object(SEARCH_OBJ) {}
};

std::mutex gLock;
std::map<const void*, size_t> gViews;  // mapped view -> length
// A negative value means the real free space is reported; 0 is a valid override and plays a full
// disk.
std::atomic<int64_t> gFreeOverride{-1};

// Returns null for INVALID_HANDLE_VALUE, for objects of other WinObject families and for a handle
// of the wrong kind. T must be the type that belongs to kind, because the final cast relies on the
// tag alone.
template <typename T>
T* as(HANDLE h, Object::Kind kind) {
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    Object* o = dynamic_cast<Object*>(Win_Object(h));
    return (o && o->kind == kind) ? static_cast<T*>(o) : nullptr;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

// Reads errno, so it has to run before another library call can change it. With a path, the code
// is chosen for that path as well as for the error.
BOOL failErrno(const std::string& path = std::string()) {
    SetLastError(path.empty() ? Fs_ErrnoToWin32(errno) : Fs_ErrnoToWin32ForPath(errno, path));
    return FALSE;
}

// Matches the whole name against * (any run, also empty) and ? (exactly one character), ignoring
// the case of ASCII letters only. For example *.TXT matches a.txt: the star tries the suffix
// a.txt, fails on the first letter, then succeeds with .txt.
bool wildMatch(const char* pat, const char* name) {
    // "*.*" also matches names without a dot, as the system's search does.
    if (std::strcmp(pat, "*.*") == 0) return true;
    while (*pat) {
        if (*pat == '*') {
            ++pat;
            if (!*pat) return true;
            // Tries the rest of the pattern at each remaining position; the empty tail is tried
            // after the loop, for patterns that end in further stars.
            for (const char* n = name; *n; ++n)
                if (wildMatch(pat, n)) return true;
            return wildMatch(pat, "");
        }
        if (!*name) return false;
        char a = *pat, b = *name;
        if (a >= 'A' && a <= 'Z') a = char(a + 32);
        if (b >= 'A' && b <= 'Z') b = char(b + 32);
        if (a != '?' && a != b) return false;
        ++pat;
        ++name;
    }
    // The pattern is used up, so a name with characters left over does not match: ab against abc
    // fails here.
    return *name == 0;
}

void fillFind(const std::string& folder, const std::string& name, WIN32_FIND_DATAA* data) {
    std::memset(data, 0, sizeof(*data));
    struct stat st;
    std::string full = folder + "/" + name;
    // An entry that cannot be examined, such as a link without a target, is still reported by
    // name, with zero attributes and size.
    if (stat(full.c_str(), &st) == 0) {
        data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        if (!S_ISDIR(st.st_mode)) {
            // The size is split into halves: 5 GiB is 0x140000000, which gives low 0x40000000 and
            // high 1.
            data->nFileSizeLow = DWORD(uint64_t(st.st_size));
            data->nFileSizeHigh = DWORD(uint64_t(st.st_size) >> 32);
        }
        if (access(full.c_str(), W_OK) != 0 && !S_ISDIR(st.st_mode)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    Crt_FormatTrunc(data->cFileName, sizeof(data->cFileName), "%s", name.c_str());
}

bool nextMatch(SearchObj* s, WIN32_FIND_DATAA* data) {
    while (s->next < s->names.size()) {
        // The index moves on before the test, so the next call resumes behind a match instead of
        // returning it again.
        const std::string& n = s->names[s->next++];
        if (wildMatch(s->pattern.c_str(), n.c_str())) {
            fillFind(s->folder, n, data);
            return true;
        }
    }
    return false;
}

// Returns 0 when the query fails and then leaves total untouched. Block counts are widened to 64
// bits before multiplying, since the byte count can pass 4 GiB; f_bavail is the share open to
// ordinary users.
uint64_t freeBytes(const std::string& host, uint64_t* total) {
    struct statvfs v;
    if (statvfs(host.c_str(), &v) != 0) return 0;
    if (total) *total = uint64_t(v.f_blocks) * v.f_frsize;
    return uint64_t(v.f_bavail) * v.f_frsize;
}

}  // namespace

// On failure this returns INVALID_HANDLE_VALUE, not null. For files the share mode has no effect;
// it is only passed on to serial ports.
HANDLE CreateFileA(const char* name, DWORD access, DWORD share, void*, DWORD disposition, DWORD, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Tested before the mapping, so that a port name is not turned into a file on the host.
    if (Serial_IsPortName(name)) return Serial_Open(name, access, share, disposition);
    std::string host = Fs_MapPath(name);
    bool write = access & GENERIC_WRITE;
    int flags = write ? O_RDWR : O_RDONLY;
    switch (disposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
        case OPEN_EXISTING: break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Truncating needs a descriptor open for writing, so these modes open read-write even for a
    // caller that asked only to read. The object still gets write as false, and WriteFile refuses
    // it.
    if ((flags & (O_CREAT | O_TRUNC)) && !write) flags = (flags & ~O_ACCMODE) | O_RDWR;
    // A read-only file (no write bit) refuses writers even to the superuser, as the attribute does.
    struct stat existing;
    if ((flags & O_ACCMODE) == O_RDWR && ::stat(host.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        !(existing.st_mode & 0222)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(host.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        failErrno(host);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // POSIX opens a folder for reading without complaint; here that is refused with access denied,
    // and the descriptor is closed first.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return new FileObj(fd, write);
}

// Loops because one read may deliver less than asked for. Reaching the end of the file is a
// success with a short count: asking for 100 bytes with 30 left sets *read to 30 and returns TRUE.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* read, void*) {
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (read) *read = 0;
    if (!f) return fail(ERROR_INVALID_HANDLE);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failErrno();
        }
        if (n == 0) break;
        done += size_t(n);
    }
    if (read) *read = DWORD(done);
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* written, void*) {
    // A port handle is not a FileObj, so it must branch off before the lookup below would reject
    // it.
    if (Serial_IsPort(file)) return Serial_Write(file, buffer, count, written);
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (written) *written = 0;
    if (!f) return fail(ERROR_INVALID_HANDLE);
    // The descriptor itself may allow writing here, so the caller's requested access has to be
    // checked separately.
    if (!f->writable) return fail(ERROR_ACCESS_DENIED);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes from earlier rounds are already written, so their count is reported even
            // though the call fails.
            if (written) *written = DWORD(done);
            return failErrno();
        }
        done += size_t(n);
    }
    if (written) *written = DWORD(done);
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // With high given, distance is the unsigned low half: high 1 and distance 0 mean 4 GiB, and -1
    // in both means one byte back. Without high, distance is a signed 32-bit offset.
    int64_t off = high ? ((int64_t(*high) << 32) | uint32_t(distance)) : int64_t(distance);
    int whence = method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(f->fd, off_t(off), whence);
    if (r < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // a negative position is refused as on the system
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = LONG(uint64_t(r) >> 32);
    // A valid position can have 0xFFFFFFFF as its low half, the same value as the failure result.
    // Clearing the last error lets the caller tell them apart.
    SetLastError(ERROR_SUCCESS);
    return DWORD(uint64_t(r));
}

// Cuts the file at the current position, or extends it with zero bytes when the position lies past
// the end.
BOOL SetEndOfFile(HANDLE file) {
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (!f) return fail(ERROR_INVALID_HANDLE);
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) return failErrno();
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    struct stat st;
    if (!f || fstat(f->fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (high) *high = DWORD(uint64_t(st.st_size) >> 32);
    return DWORD(uint64_t(st.st_size));
}

BOOL FlushFileBuffers(HANDLE file) {
    if (Serial_IsPort(file)) return Serial_Flush(file);
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (!f) return fail(ERROR_INVALID_HANDLE);
    return ::fsync(f->fd) == 0 ? TRUE : failErrno();
}

BOOL DeleteFileA(const char* name) {
    std::string host = Fs_MapPath(name);
    return ::unlink(host.c_str()) == 0 ? TRUE : failErrno(host);
}

BOOL MoveFileA(const char* from, const char* to) {
    std::string a = Fs_MapPath(from), b = Fs_MapPath(to);
    struct stat st;
    // lstat also finds a link whose target is gone, so such a name counts as taken too.
    if (::lstat(b.c_str(), &st) == 0) return fail(ERROR_ALREADY_EXISTS);  // never replaces
    return ::rename(a.c_str(), b.c_str()) == 0 ? TRUE : failErrno(a);
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return MoveFileA(from, to);
    std::string a = Fs_MapPath(from), b = Fs_MapPath(to);
    struct stat st;
    // POSIX rename may replace an empty folder with another folder, so an existing folder as the
    // target is refused beforehand.
    if (::stat(b.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
    return ::rename(a.c_str(), b.c_str()) == 0 ? TRUE : failErrno(a);
}

BOOL CreateDirectoryA(const char* name, void*) {
    std::string host = Fs_MapPath(name);
    if (::mkdir(host.c_str(), 0777) == 0) return TRUE;
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : Fs_ErrnoToWin32ForPath(errno, host));
    return FALSE;
}

BOOL RemoveDirectoryA(const char* name) {
    std::string host = Fs_MapPath(name);
    // rmdir removes only empty folders; one with contents fails and is left as it is.
    return ::rmdir(host.c_str()) == 0 ? TRUE : failErrno(host);
}

DWORD GetFileAttributesA(const char* name) {
    std::string host = Fs_MapPath(name);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        failErrno(host);
        return 0xFFFFFFFFu;
    }
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Write protection is the file's own mode, not whether this process may write it: a run as
    // root sees it too.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? DWORD(FILE_ATTRIBUTE_NORMAL) : DWORD(FILE_ATTRIBUTE_READONLY);
}

// Failures return null here, unlike CreateFileA. The mapping may not ask for more access than the
// file handle was opened with.
HANDLE CreateFileMappingA(HANDLE file, void*, DWORD protect, DWORD sizeHigh, DWORD sizeLow, const char*) {
    FileObj* f = as<FileObj>(file, Object::FILE_OBJ);
    if (!f) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool writable = protect == PAGE_READWRITE;
    if (writable && !f->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    struct stat st;
    if (fstat(f->fd, &st) != 0) {
        failErrno();
        return nullptr;
    }
    uint64_t size = (uint64_t(sizeHigh) << 32) | sizeLow;
    // A requested size of 0 means the whole file as it is now.
    if (size == 0) size = uint64_t(st.st_size);
    if (size == 0 || size > 0x7FFFFFFFull) {
        SetLastError(1006);  // ERROR_FILE_INVALID: an empty file cannot be mapped
        return nullptr;
    }
    // A mapping larger than the file grows it: 4096 bytes over a 100-byte file extends the file to
    // 4096 if writable, and is refused if read-only. Without this, touching pages past the end
    // would raise a bus error.
    if (size > uint64_t(st.st_size) && (!writable || ::ftruncate(f->fd, off_t(size)) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    int fd = ::dup(f->fd);
    if (fd < 0) {
        failErrno();
        return nullptr;
    }
    return new MappingObj(fd, writable, uint32_t(size));
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, DWORD bytes) {
    MappingObj* m = as<MappingObj>(mapping, Object::MAPPING_OBJ);
    if (!m || offsetHigh) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = access & FILE_MAP_WRITE;
    if (write && !m->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The offset is compared first so that the subtraction cannot wrap around. With size 4096 and
    // offset 1024, up to 3072 bytes may be asked for.
    if (offsetLow > m->size || (bytes && bytes > m->size - offsetLow)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A count of 0 maps from the offset to the end. mmap itself refuses a zero length and an
    // offset that is not a multiple of the page size.
    size_t len = bytes ? bytes : m->size - offsetLow;
    void* p = ::mmap(nullptr, len, write ? (PROT_READ | PROT_WRITE) : PROT_READ, MAP_SHARED, m->fd, off_t(offsetLow));
    if (p == MAP_FAILED) {
        failErrno();
        return nullptr;
    }
    std::lock_guard<std::mutex> l(gLock);
    // munmap needs the length, but the Win32 call gives only the address, so it is remembered
    // here.
    gViews[p] = len;
    return p;
}

// Takes only the exact address that MapViewOfFile returned; an address inside a view is refused.
BOOL UnmapViewOfFile(const void* view) {
    size_t len;
    {
        std::lock_guard<std::mutex> l(gLock);
        auto it = gViews.find(view);
        if (it == gViews.end()) return fail(ERROR_INVALID_PARAMETER);
        len = it->second;
        // The entry goes before the memory is released. Once the range is free, another thread may
        // map at the same address, and its new entry must not be the one erased.
        gViews.erase(it);
    }
    ::munmap(const_cast<void*>(view), len);
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof(cwd))) {
        failErrno();
        return 0;
    }
    std::string win = Fs_HostToWin(cwd);
    // A buffer that is too small gets the needed size including the terminator, while success
    // returns the length without it. For a 7-character folder, size 7 returns 8 and copies
    // nothing; size 8 returns 7.
    if (!buffer || size <= win.size()) return DWORD(win.size() + 1);
    std::memcpy(buffer, win.c_str(), win.size() + 1);
    return DWORD(win.size());
}

BOOL SetCurrentDirectoryA(const char* path) {
    std::string host = Fs_MapPath(path);
    return ::chdir(host.c_str()) == 0 ? TRUE : failErrno(host);
}

// Works on the text alone, so the file need not exist. With C:\GAME\DATA as the current folder,
// ..\save\.\a.dat becomes C:\GAME\save\a.dat, and filePart points at a.dat.
DWORD GetFullPathNameA(const char* name, DWORD size, char* buffer, char** filePart) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Resolve against the current folder and drive, folding "." and "..", as the system does
    // without looking at the disk.
    std::string in(name);
    for (char& c : in)
        if (c == '/') c = '\\';
    std::string base;
    if (in.size() >= 2 && in[1] == ':') {
        base = std::string(1, char(std::toupper((unsigned char)in[0]))) + ":";
        in = in.substr(2);
        // A drive without a leading backslash is relative to the current folder if that is on the
        // same drive; otherwise it counts from the root, so D:x gives D:\x while the current drive
        // is C.
        if (in.empty() || in[0] != '\\') {
            char cur[4096];
            if (GetCurrentDirectoryA(sizeof(cur), cur) && std::toupper((unsigned char)cur[0]) == base[0])
                in = std::string(cur + 2) + "\\" + in;
            else
                in = "\\" + in;
        }
    } else {
        char cur[4096];
        if (!GetCurrentDirectoryA(sizeof(cur), cur)) return 0;
        base = std::string(cur, 2);
        if (in[0] != '\\') in = std::string(cur + 2) + "\\" + in;
    }
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the end so that the last part is stored as well; the size test comes
    // first and keeps that step from reading a character.
    for (size_t i = 0; i <= in.size(); ++i) {
        if (i == in.size() || in[i] == '\\') {
            if (part == "..") {
                // Going up from the root stays at the root.
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                // Empty parts are dropped, which also absorbs the doubled backslash that arises
                // when the current folder is itself a root.
                parts.push_back(part);
            }
            part.clear();
        } else {
            part += in[i];
        }
    }
    std::string full = base;
    for (const std::string& p : parts) full += "\\" + p;
    // A root needs its backslash, and one at the end of the input is kept; with no parts left,
    // only one is added.
    if (parts.empty() || (!in.empty() && in.back() == '\\')) full += "\\";
    if (!buffer || size <= full.size()) return DWORD(full.size() + 1);
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    if (filePart) {
        char* slash = std::strrchr(buffer, '\\');
        *filePart = (slash && slash[1]) ? slash + 1 : nullptr;
    }
    return DWORD(full.size());
}

// Checks that the path exists and then returns the name as given, without expanding or changing
// the case of any part.
DWORD GetLongPathNameA(const char* name, char* buffer, DWORD size) {
    std::string host = Fs_MapPath(name);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) {
        failErrno(host);
        return 0;
    }
    size_t len = std::strlen(name);
    if (!buffer || size <= len) return DWORD(len + 1);
    std::memcpy(buffer, name, len + 1);
    return DWORD(len);
}

// Only the existence of root depends on the disk; the rest are fixed answers, the same for each
// drive. Outputs passed as null are skipped.
BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize, DWORD* serial,
                           DWORD* maxComponent, DWORD* flags, char* fsName, DWORD fsNameSize) {
    std::string host = Fs_MapPath(root);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return failErrno(host);
    if (volumeName && volumeNameSize) Crt_FormatTrunc(volumeName, volumeNameSize, "%s", "TZ2");
    if (serial) *serial = 0x7A320001u;
    if (maxComponent) *maxComponent = 255;
    if (flags) *flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    if (fsName && fsNameSize) Crt_FormatTrunc(fsName, fsNameSize, "%s", "NTFS");
    return TRUE;
}

DWORD GetLogicalDrives() {
    // Bit 0 is drive A. Z is set without looking, and the loop tests the folders a to y under the
    // root.
    DWORD mask = 1u << ('z' - 'a');
    for (char c = 'a'; c < 'z'; ++c) {
        struct stat st;
        std::string d = Fs_Root() + "/" + c;
        if (::stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) mask |= 1u << (c - 'a');
    }
    mask |= 1u << 2;  // C: always exists (mapping a path on it creates its folder)
    return mask;
}

// Builds a list of terminated strings closed by an extra zero. With only C and Z present it holds
// 8 bytes: a size below 9 returns 9, otherwise the list is copied and 8 is returned.
DWORD GetLogicalDriveStringsA(DWORD size, char* buffer) {
    std::string list;
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i)) {
            list += char('A' + i);
            list += ":\\";
            list += '\0';
        }
    if (!buffer || size < list.size() + 1) return DWORD(list.size() + 1);
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = 0;
    return DWORD(list.size());
}

void Win_SetFreeSpaceOverride(int64_t bytes) { gFreeOverride = bytes; }

BOOL GetDiskFreeSpaceExA(const char* root, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
    std::string host = Fs_MapPath(root ? root : "C:\\");
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return failErrno(host);
    uint64_t all = 0;
    uint64_t free = freeBytes(host, &all);
    int64_t o = gFreeOverride.load();
    if (o >= 0) free = uint64_t(o);
    if (freeToCaller) *freeToCaller = free;
    if (totalFree) *totalFree = free;
    // An override can exceed the real disk, so the total is raised to keep it from falling below
    // the free space.
    if (total) *total = all > free ? all : free;
    return TRUE;
}

BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters) {
    uint64_t free = 0, total = 0;
    if (!GetDiskFreeSpaceExA(root, &free, &total, nullptr)) return FALSE;
    // 4 KB sectors, one per cluster; the counts saturate as the old call's did.
    const uint64_t sector = 4096;
    if (sectorsPerCluster) *sectorsPerCluster = 1;
    if (bytesPerSector) *bytesPerSector = DWORD(sector);
    // Partial clusters are dropped: 10000 free bytes count as 2 clusters.
    if (freeClusters) *freeClusters = DWORD(std::min<uint64_t>(free / sector, 0xFFFFFFFFu));
    if (totalClusters) *totalClusters = DWORD(std::min<uint64_t>(total / sector, 0xFFFFFFFFu));
    return TRUE;
}

// Splits the pattern at the last separator into a folder and a wildcard for its entries. The
// returned handle owns the list of names and has to be released with FindClose.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string p(pattern);
    size_t cut = p.find_last_of("\\/");
    std::string folderWin = cut == std::string::npos ? "." : p.substr(0, cut + 1);
    // A drive with no separator searches that drive's mapped folder: C:*.txt splits into C: and
    // *.txt.
    if (cut == std::string::npos && p.size() >= 2 && p[1] == ':') {
        folderWin = p.substr(0, 2);
        p = p.substr(2);
    } else if (cut != std::string::npos) {
        p = p.substr(cut + 1);
    }
    auto* s = new SearchObj;
    s->folder = Fs_MapPath(folderWin.c_str());
    s->pattern = p;
    DIR* d = ::opendir(s->folder.c_str());
    if (!d) {
        // The added leaf makes the error code be chosen as for an entry inside the folder, not for
        // the folder itself.
        failErrno(s->folder + "/x");
        delete s;
        return INVALID_HANDLE_VALUE;
    }
    while (dirent* e = ::readdir(d)) s->names.push_back(e->d_name);
    ::closedir(d);
    // The first match is delivered by the opening call, so an empty result is a failure here and
    // no handle remains to be closed.
    if (!nextMatch(s, data)) {
        delete s;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return s;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data) {
    SearchObj* s = as<SearchObj>(search, Object::SEARCH_OBJ);
    if (!s) return fail(ERROR_INVALID_HANDLE);
    // Running out of names leaves the object alive; the caller still has to close the search.
    if (!nextMatch(s, data)) return fail(18);  // ERROR_NO_MORE_FILES
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    SearchObj* s = as<SearchObj>(search, Object::SEARCH_OBJ);
    if (!s) return fail(ERROR_INVALID_HANDLE);
    // The handle is the object itself, so it must not be used again after this.
    delete s;
    return TRUE;
}
