// Gives disk files and blocks of memory one handle-based interface for opening, reading, writing
// and seeking. A fixed table of slots, placed in memory the caller hands to FILEDEV_init, holds
// the state of open files. FILEDEV_open tries the prefetch cache's copy before the named file, and
// FILEDEV_openmemory wraps an address; transfers then either copy through a view or call the
// system. The lock covers taking and releasing slots, not the transfers themselves. The path,
// directory and find helpers work without the table.
#define TARN_ASSERT_FILE "pc\\filedev"
#include "pc/tarn/filedev.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/mutex2.h"
#include "cmn/tarn/prefetch.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "port/win/file.h"

namespace {

// This and filelock point into the one block given to FILEDEV_init, so neither is freed here. Null
// means not initialised.
FILEDEVSLOT* winfiles = nullptr;
int maxwinfiles = 0;
MUTEX* filelock = nullptr;

// A handle is the complement of its slot's index: slot 0 is 0xFFFFFFFF, slot 5 is 0xFFFFFFFA.
// Handle 0 becomes index 0xFFFFFFFF, which the range check refuses, so 0 can stand for no file.
FILEDEVSLOT* slotof(uint32_t handle) {
    uint32_t index = ~handle;
    if (!winfiles || index >= uint32_t(maxwinfiles) || !winfiles[index].inuse) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &winfiles[index];
}

// The first free slot, cleared and marked in use; -1 when the table is full.
int allocslot() {
    if (!winfiles) return -1;
    // Search and marking happen under one hold of the lock; otherwise two threads could take the
    // same free slot.
    MUTEX_lock(filelock);
    int h = -1;
    for (int i = 0; i < maxwinfiles; ++i) {
        if (!winfiles[i].inuse) {
            h = i;
            break;
        }
    }
    if (h >= 0) {
        memset(&winfiles[h], 0, sizeof(FILEDEVSLOT));
        winfiles[h].inuse = 1;
        // The zero left by the clearing would pass for a system handle: FILEDEV_close and
        // FILEDEV_seek compare with INVALID_HANDLE_VALUE to see whether there is one.
        winfiles[h].handle = INVALID_HANDLE_VALUE;
        winfiles[h].mapping = INVALID_HANDLE_VALUE;
    }
    MUTEX_unlock(filelock);
    return h;
}

void freeslot(FILEDEVSLOT* f) {
    MUTEX_lock(filelock);
    f->inuse = 0;
    MUTEX_unlock(filelock);
}

// Transfers are cut into pieces of one sector as the drive reports it. Device 3 asks about drive
// C; a number outside 1 to 26 or a failed query gives the default.
uint32_t chunkofdevice(int device) {
    char root[4] = {char('@' + device), ':', '\\', '\0'};
    DWORD spc, bps, fc, tc;
    if (device < 1 || device > 26 || !GetDiskFreeSpaceA(root, &spc, &bps, &fc, &tc)) return FILEDEV_DEFAULTCHUNK;
    return bps ? uint32_t(bps) : uint32_t(FILEDEV_MEMCHUNK);
}

// The full form of a name; false when there is none or it does not fit (the buffer is then
// left unwritten).
bool fullpathof(const char* name, char (&full)[MAX_PATH]) {
    DWORD n = GetFullPathNameA(name, sizeof(full), full, nullptr);
    // When the buffer is too small the system returns the size it would need, so a result that is
    // not below the buffer's size is a failure.
    return n != 0 && n < sizeof(full);
}

}  // namespace

// Has to agree with the layout in FILEDEV_init: the lock first, the slots directly behind it.
uint32_t FILEDEV_memsize(int maxfiles) {
    if (maxfiles <= 0) maxfiles = 64;
    return uint32_t(maxfiles) * sizeof(FILEDEVSLOT) + sizeof(MUTEX);
}

void FILEDEV_init(int maxfiles, void* mem) {
    TARN_ASSERT(maxfiles != 0);
    TARN_ASSERT(mem != NULL);
    if (maxfiles <= 0 || !mem) return;
    // Initialising again closes the files of the old table before the pointers to it are replaced.
    if (winfiles) FILEDEV_shutdown();
    filelock = static_cast<MUTEX*>(mem);
    winfiles = reinterpret_cast<FILEDEVSLOT*>(static_cast<uint8_t*>(mem) + sizeof(MUTEX));
    memset(winfiles, 0, size_t(maxfiles) * sizeof(FILEDEVSLOT));
    maxwinfiles = maxfiles;
    MUTEX_create(filelock);
}

// Files are closed while the table and the lock still exist, since FILEDEV_close uses both. A
// second call finds no table and returns.
void FILEDEV_shutdown(void) {
    if (!winfiles) return;
    for (int i = 0; i < maxwinfiles; ++i)
        if (winfiles[i].inuse) FILEDEV_close(~uint32_t(i));
    MUTEX_destroy(filelock);
    winfiles = nullptr;
    filelock = nullptr;
    maxwinfiles = 0;
}

int FILEDEV_open(const char* name, uint32_t mode, uint32_t* handle) {
    *handle = 0;
    int h = allocslot();
    if (h < 0) {
        // The table is full: the open fails like any other.
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return 0;
    }
    FILEDEVSLOT* f = &winfiles[h];
    f->mode = mode;
    DWORD access, share, disposition;
    // A read-only open lets others read the file meanwhile; a writable one shares it with nobody.
    if (mode & FILEDEV_READONLY) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
    } else {
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
    }
    // Create with truncate accepts an old file or none, and create alone fails if the file exists.
    // Without create the file must exist, and truncate then empties it.
    if (mode & FILEDEV_CREATE)
        disposition = (mode & FILEDEV_TRUNCATE) ? CREATE_ALWAYS : CREATE_NEW;
    else
        disposition = (mode & FILEDEV_TRUNCATE) ? TRUNCATE_EXISTING : OPEN_EXISTING;
    DWORD attributes = (mode & FILEDEV_UNBUFFERED) ? FILE_FLAG_NO_BUFFERING : FILE_ATTRIBUTE_NORMAL;
    if (mode & FILEDEV_SEQUENTIAL) attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    f->device = uint8_t(FILEDEV_drivenumber(name));

    // The prefetch cache's local copy wins over the slow source.
    HANDLE sys = INVALID_HANDLE_VALUE;
    if (!(mode & FILEDEV_NOCACHE) && FILEDEV_iscached(name)) {
        // The cache path is put in front of the name, so a leading dot and separator are dropped:
        // ./maps/a becomes maps/a.
        const char* rel = name[0] == '.' && name[1] ? name + 2 : name;
        char cached[2 * MAX_PATH];
        int n = snprintf(cached, sizeof(cached), "%s%s", FCACHE_path(), rel);
        // A combined path that is too long leaves sys invalid, and the named file is opened
        // instead.
        if (n > 0 && n < int(MAX_PATH)) {
            sys = CreateFileA(cached, access, share, nullptr, disposition, attributes, nullptr);
            // The slot now belongs to the cache's drive, so the chunk size below is taken from
            // there.
            if (sys != INVALID_HANDLE_VALUE) f->device = uint8_t(FILEDEV_drivenumber(cached));
        }
    }
    // Reached for names that are not cached and also when the cached copy could not be opened.
    if (sys == INVALID_HANDLE_VALUE) sys = CreateFileA(name, access, share, nullptr, disposition, attributes, nullptr);

    f->chunk = chunkofdevice(f->device);
    if (sys == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        freeslot(f);
        SetLastError(error);
        return 0;
    }
    int result = 1;
    f->size = GetFileSize(sys, nullptr);
    if (mode & FILEDEV_MAPPED) {
        bool ro = mode & FILEDEV_READONLY;
        f->mapping = CreateFileMappingA(sys, nullptr, ro ? PAGE_READONLY : PAGE_READWRITE, 0, 0, nullptr);
        // A failed mapping comes back as null, while the slot marks "none" with
        // INVALID_HANDLE_VALUE; it is converted so that FILEDEV_close does not try to close it.
        if (f->mapping) {
            f->view = static_cast<uint8_t*>(MapViewOfFile(f->mapping, ro ? FILE_MAP_READ : FILE_MAP_WRITE, 0, 0, f->size));
        } else {
            f->mapping = INVALID_HANDLE_VALUE;
        }
        // The file itself is open even if mapping failed: the result is 0, but the handle is still
        // handed out and has to be closed. With no view, transfers go through the system.
        if (!f->view) {
            result = 0;
            f->mode &= ~uint32_t(FILEDEV_MAPPED);
        }
    }
    f->handle = sys;
    *handle = ~uint32_t(h);
    return result;
}

// The slot gets a view but no system handle. The memory stays the caller's: it must outlive the
// handle, and closing does not release it.
int FILEDEV_openmemory(void* address, uint32_t size, int device, uint32_t* handle, bool readonly) {
    *handle = 0;
    int h = allocslot();
    if (h < 0) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return 0;
    }
    FILEDEVSLOT* f = &winfiles[h];
    f->mode = FILEDEV_MAPPED | (readonly ? uint32_t(FILEDEV_READONLY) : 0u);
    f->chunk = FILEDEV_MEMCHUNK;
    f->view = static_cast<uint8_t*>(address);
    f->size = size;
    f->device = uint8_t(device);
    *handle = ~uint32_t(h);
    return 1;
}

int FILEDEV_close(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    // A slot without a system handle wraps the caller's memory, so there is nothing to unmap.
    // Otherwise view, mapping and file go in the reverse order of their creation.
    if (f->handle != INVALID_HANDLE_VALUE) {
        if (f->view) UnmapViewOfFile(f->view);
        if (f->mapping != INVALID_HANDLE_VALUE) CloseHandle(f->mapping);
        CloseHandle(f->handle);
    }
    f->view = nullptr;
    f->handle = INVALID_HANDLE_VALUE;
    f->mapping = INVALID_HANDLE_VALUE;
    // Comes last, because once inuse is 0 another thread may claim the slot, and later writes
    // would damage its new contents.
    freeslot(f);
    return 1;
}

uint32_t FILEDEV_read(uint32_t handle, void* buffer, uint32_t count) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    // Keeps the subtraction below from wrapping. With size 100 and position 90, a request for 20
    // bytes is cut to 10.
    if (f->position > f->size) f->position = f->size;
    if (count > f->size - f->position) count = f->size - f->position;
    if (count == 0) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    f->busy = 1;
    while (count > 0) {
        // FILEDEV_abort clears busy from another thread; the read stops before its next chunk and
        // returns the bytes it has so far.
        if (!f->busy) break;
        uint32_t chunk = count < f->chunk ? count : f->chunk;
        uint32_t got = 0;
        if (f->view) {
            memcpy(out, f->view + f->position, chunk);
            got = chunk;
            Sleep(0);
        } else {
            DWORD n = 0;
            if (!ReadFile(f->handle, out, chunk, &n, nullptr)) {
                // Pending is not an error here: the same chunk is tried again after a millisecond,
                // with count and position unchanged.
                if (GetLastError() == ERROR_IO_PENDING) {
                    Sleep(1);
                    continue;
                }
                f->busy = 0;
                // A real error returns 0, even when earlier chunks have already been copied and
                // the position has moved.
                return 0;
            }
            got = n;
        }
        f->position += got;
        out += got;
        total += got;
        count -= got;
        if (f->position > f->size) f->position = f->size;
        // A chunk that came back short means there is no more to get for now, so the loop ends
        // rather than asking again.
        if (got < chunk) break;
    }
    f->busy = 0;
    return total;
}

uint32_t FILEDEV_write(uint32_t handle, const void* buffer, uint32_t count) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    // A read-only view (an archive's entry, a file mapped for reading) cannot take a write:
    // refused as the system refuses one to a disk file opened for reading.
    if (f->view && (f->mode & FILEDEV_READONLY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // A view cannot grow, so the request is cut at its end. A disk file has no such limit, and its
    // recorded size follows the position further down.
    if (f->view) {
        if (f->position > f->size) f->position = f->size;
        if (count > f->size - f->position) count = f->size - f->position;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    uint32_t total = 0;
    while (count > 0) {
        uint32_t chunk = count < f->chunk ? count : f->chunk;
        uint32_t put = 0;
        if (f->view) {
            memcpy(f->view + f->position, in, chunk);
            put = chunk;
            Sleep(0);
        } else {
            DWORD n = 0;
            if (!WriteFile(f->handle, in, chunk, &n, nullptr)) {
                if (GetLastError() == ERROR_IO_PENDING) {
                    Sleep(1);
                    continue;
                }
                return 0;
            }
            put = n;
        }
        f->position += put;
        in += put;
        total += put;
        count -= put;
        if (f->position > f->size) f->size = f->position;
        if (put < chunk) break;
    }
    return total;
}

// Positions are kept between 0 and the size: with 100 bytes, 150 goes to 100 and -5 to 0. The
// system's file pointer is moved along, since ReadFile and WriteFile work from there and not from
// the slot's position.
int FILEDEV_seek(uint32_t handle, int32_t position) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    if (position < 0) position = 0;
    if (uint32_t(position) > f->size) position = int32_t(f->size);
    f->position = uint32_t(position);
    if (f->handle != INVALID_HANDLE_VALUE) SetFilePointer(f->handle, position, nullptr, FILE_BEGIN);
    return 1;
}

uint32_t FILEDEV_tell(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    if (f->handle != INVALID_HANDLE_VALUE) {
        DWORD p = SetFilePointer(f->handle, 0, nullptr, FILE_CURRENT);
        return p == INVALID_SET_FILE_POINTER ? 0 : p;
    }
    return f->position;
}

int FILEDEV_info(uint32_t handle, uint32_t* mode, uint32_t* size) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    if (mode) *mode = f->mode;
    if (size) *size = f->size;
    return 1;
}

// The file is cut or extended at the system's current file pointer; position is merely where to
// seek afterwards. With the pointer at 40 in a file of 100 bytes, a position of 10 leaves size 40
// and position 10.
int FILEDEV_setend(uint32_t handle, int32_t position) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    if (f->view || f->handle == INVALID_HANDLE_VALUE) return 0;
    if (!SetEndOfFile(f->handle)) return 0;
    f->size = GetFileSize(f->handle, nullptr);
    if (f->position > f->size) f->position = f->size;
    return FILEDEV_seek(handle, position);
}

// Returns whether a read was under way. Writing neither sets nor tests busy, so it runs to its end
// regardless.
int FILEDEV_abort(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    if (!f) return 0;
    int was = f->busy;
    f->busy = 0;
    return was;
}

void* FILEDEV_mappedaddress(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    return f ? f->view : nullptr;
}

int FILEDEV_device(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    return f ? f->device : 0;
}

bool FILEDEV_isinmemory(uint32_t handle) {
    FILEDEVSLOT* f = slotof(handle);
    return f && f->handle == INVALID_HANDLE_VALUE;
}

int FILEDEV_delete(const char* name) { return DeleteFileA(name); }

bool FILEDEV_iscached(const char* name) {
    bool cached = false;
    const void* entry = nullptr;
    if (!FCACHE_lookup(name, &cached, &entry)) return false;
    // Reported for any entry the lookup finds, even if the flag returned afterwards says it is not
    // cached.
    FILESYS_reportmonitor(FILEMON_CACHEHIT, FILEDEV_drivenumber(FCACHE_path()), uint32_t(uintptr_t(entry)));
    return cached;
}

// A relative name is completed from the current directory first. Names containing '|' and full
// paths without a drive colon, such as network ones, give 0.
char FILEDEV_driveletter(const char* name) {
    if (strchr(name, '|')) return 0;
    char full[MAX_PATH];
    if (!fullpathof(name, full)) return 0;
    if (strlen(full) < 2 || full[1] != ':') return 0;
    return char(toupper(uint8_t(full[0])));
}

int FILEDEV_drivenumber(const char* name) {
    char c = FILEDEV_driveletter(name);
    // 'A' is 65, so A gives 1 and C gives 3, leaving 0 for no drive.
    return c ? c - 64 : 0;
}

uint64_t FILEDEV_freespace(const char* root) {
    uint64_t free = 0, total = 0, totalfree = 0;
    if (GetDiskFreeSpaceExA(root, &free, &total, &totalfree)) return free;
    DWORD spc, bps, fc, tc;
    // The cast comes first so that the product is formed in 64 bits: 8 sectors of 512 bytes times
    // 2,000,000 clusters is 8,192,000,000.
    if (GetDiskFreeSpaceA(root, &spc, &bps, &fc, &tc)) return uint64_t(spc) * bps * fc;
    return 0;
}

// Cuts a path after its root, separator included: C:/games/x becomes C:/, and //server/share/dir
// becomes //server/share/. A path without a separator is kept whole. The buffer must hold MAX_PATH
// characters.
void FILEDEV_getroot(const char* path, char* buffer) {
    strncpy(buffer, path, MAX_PATH - 1);
    buffer[MAX_PATH - 1] = '\0';
    auto slash = [](char c) { return c == '\\' || c == '/'; };
    char* p = buffer;
    if (slash(p[0]) && slash(p[1])) {
        p += 2;
        int separators = 0;
        while (*p) {
            if (slash(*p) && ++separators == 2) {
                p[1] = '\0';
                return;
            }
            ++p;
        }
        return;
    }
    for (; *p; ++p) {
        if (slash(*p)) {
            p[1] = '\0';
            return;
        }
    }
}

int FILEDEV_fullpath(const char* name, char* buffer, int size) {
    if (size <= 0) return 0;
    DWORD n = GetFullPathNameA(name, DWORD(size), buffer, nullptr);
    if (n == 0 || n >= DWORD(size)) {
        // Without a full form the caller still gets the name as given, cut to fit, together with
        // the result 0.
        int limit = size < int(MAX_PATH) ? size : int(MAX_PATH);
        strncpy(buffer, name, size_t(limit - 1));
        buffer[limit - 1] = '\0';
        return 0;
    }
    char root[MAX_PATH];
    FILEDEV_getroot(buffer, root);
    DWORD flags = 0;
    if (!GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return 0;
    // On a volume that does not preserve case, upper case gives one spelling for the same file.
    if (!(flags & FILE_CASE_PRESERVED_NAMES))
        for (char* p = buffer; *p; ++p) *p = char(toupper(uint8_t(*p)));
    if (flags & FILE_UNICODE_ON_DISK) return 1;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(buffer, &data);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        char* last = buffer;
        for (char* p = buffer; *p; ++p)
            if (*p == '\\' || *p == '/') last = p + 1;
        // The space left behind the last separator, so a longer name from the disk cannot run past
        // the buffer. A file that does not exist keeps its typed name.
        size_t room = size_t(size) - size_t(last - buffer);
        strncpy(last, data.cFileName, room - 1);
        last[room - 1] = '\0';
    }
    return 1;
}

char FILEDEV_drivefromlist(const char* path, char* buffer) {
    char full[MAX_PATH];
    if (!path || !fullpathof(path, full))
        if (!GetCurrentDirectoryA(sizeof(full), full)) return 0;
    FILEDEV_getroot(full, buffer);
    // Room for 26 entries of four characters, such as "C:\" with its NUL, and the NUL that ends
    // the list.
    char list[26 * 4 + 2] = {};
    GetLogicalDriveStringsA(sizeof(list), list);
    DWORD mask = GetLogicalDrives();
    const char* s = list;
    for (int i = 0; i < 26 && *s; ++i) {
        // The list has entries just for drives that exist, so s must not advance for a clear bit.
        // With C and D present, the first string is compared at i = 2 and the second at i = 3.
        if (!(mask & (1u << i))) continue;
        if (_stricmp(s, buffer) == 0) return char('A' + i);
        s += strlen(s) + 1;
    }
    return 0;
}

int FILE_fullpath(const char* name, char* buffer) { return FILEDEV_fullpath(name, buffer, MAX_PATH); }

void setdirectory(const char* path) {
    if (!SetCurrentDirectoryA(path)) SYS_printf("setdirectory - FAILED ON '%s'\n", path);
}

int getdirectory(char* buffer) {
    DWORD n = GetCurrentDirectoryA(512, buffer);
    // Success returns the length without the NUL, at most 511 here; a larger value is the size
    // that would have been needed. The buffer must hold 512 characters.
    if (n == 0 || n > 511) {
        buffer[0] = '\0';
        SYS_printf("getdirectory - FAILED TO FETCH, OR WAS TOO LONG (%d CHAR).\n", int(n));
        return 0;
    }
    return int(n);
}

namespace {
void fillfind(FILE_FINDDATA* find, const WIN32_FIND_DATAA& data) {
    find->attributes = data.dwFileAttributes;
    find->size = data.nFileSizeLow;
    memcpy(find->name, data.cFileName, sizeof(find->name));
    // The copy has a fixed length, so a name that fills it needs its terminator set.
    find->name[sizeof(find->name) - 1] = '\0';
}
}  // namespace

bool FILE_findfirst(const char* pattern, FILE_FINDDATA* find) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) {
        // This mark makes FILE_findnext and FILE_findclose harmless after a failed start.
        find->handle = 0xFFFFFFFFu;
        return false;
    }
    find->handle = uint32_t(uintptr_t(search));
    fillfind(find, data);
    return true;
}

bool FILE_findnext(FILE_FINDDATA* find) {
    if (find->handle == 0xFFFFFFFFu) return false;
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(uintptr_t(find->handle)), &data)) return false;
    fillfind(find, data);
    return true;
}

void FILE_findclose(FILE_FINDDATA* find) {
    if (find->handle != 0xFFFFFFFFu) FindClose(reinterpret_cast<HANDLE>(uintptr_t(find->handle)));
    // Marks the search as ended, so closing twice does not pass the old handle on again.
    find->handle = 0xFFFFFFFFu;
}
