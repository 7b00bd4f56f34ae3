// Keeps copies of files from a source folder in a cache folder on disk, with an index of what is
// there. Queue calls check each name and put it on gQueue; a background thread, woken by a signal,
// copies the files one by one and then saves the index. A caller can also hand over a buffer to be
// written at once. The index is one sorted block shared by all threads under gIndexLock.
// FCACHE_init must come before the other calls, and FCACHE_shutdown ends the thread before it
// releases what the thread uses.
#define TARN_ASSERT_FILE "cmn\\prefetch"
#include "cmn/tarn/prefetch.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/file.h"
#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/queue.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/signals.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/crt.h"
#include "port/win/file.h"
#include "port/win/win.h"

namespace {

enum { kChannel = 7, kCacheDevice = 35, kWriteDevice = 36, kPathSize = 2 * FCACHE_NAMELEN };

const char kIndexName[] = "cache.dat";
const char kTempName[] = "C_TMP00_.DAT";

// One waiting request, allocated by queueone and freed by the thread once handled, or by
// FCACHE_shutdown if its turn never came.
struct QUEUEDFILE {
    QUEUEDFILE* link;
    char name[FCACHE_NAMELEN];
    uint32_t order;
    int32_t priority;
};

std::atomic<bool> bIsModuleInited{false};
std::atomic<bool> gBusy{false};
// Ends the current round between two files. The thread clears it itself when the round is over.
std::atomic<bool> gPause{false};
// Ends the thread, and also makes a running copy stop after the block in hand.
std::atomic<bool> gStop{false};
// True while the index differs from the saved one; FCACHE_saveindex does nothing without it.
bool gChanged = false;
MUTEX gIndexLock;
QUEUE gQueue;
SIGNAL gWake;
THREAD gThread;
// An insert replaces the whole block, so a pointer into the entries does not outlast it. It can be
// null after a failed allocation, which findentry treats as an empty index.
FCACHEHEADER* gIndex = nullptr;  // header, then the entries

// The entries start right behind the header, so index + 1, one header further on, is the first of
// them.
FCACHEENTRY* entries(FCACHEHEADER* index) { return reinterpret_cast<FCACHEENTRY*>(index + 1); }
uint32_t indexbytes(int32_t count) { return uint32_t(sizeof(FCACHEHEADER)) + uint32_t(count) * sizeof(FCACHEENTRY); }

// Leaves the block unfilled; each caller must set the header before the index is used.
FCACHEHEADER* allocindex(int32_t count) {
    return static_cast<FCACHEHEADER*>(gFileSysOpts.malloc("FCache Info", int32_t(indexbytes(count)), 0));
}

uint32_t queueorder(void* element, void*) { return static_cast<QUEUEDFILE*>(element)->order; }

void printerror(const char* what, const char* name) {
    char text[kPathSize + 64];
    Crt_FormatTrunc(text, sizeof(text), "%s %s: system error %u\n", what, name, unsigned(GetLastError()));
    OutputDebugStringA(text);
}

// dir + name, false when it does not fit a path.
bool joinpath(char* out, const char* dir, const char* name) {
    int n = snprintf(out, kPathSize, "%s%s", dir, name);
    // The limit applies to folder and name together and is half the buffer, so a path that passes
    // was not cut off.
    return n > 0 && n < FCACHE_NAMELEN;
}

// Names stay inside the source and cache folders: relative, short enough, no ".." part.
bool validname(const char* name) {
    size_t len = strnlen(name, FCACHE_NAMELEN);
    if (len == 0 || len >= FCACHE_NAMELEN) return false;
    // Refuses rooted paths and drive letters. Reading name[1] is fine because the name has at
    // least one character.
    if (name[0] == '\\' || name[0] == '/' || name[1] == ':') return false;
    for (const char* p = name; *p; ++p) {
        // Dots count as a parent step just at the start of a part: "a\..\b" is refused, while
        // "a..b" passes.
        bool start = p == name || p[-1] == '\\' || p[-1] == '/';
        if (start && p[0] == '.' && p[1] == '.' && (p[2] == '\0' || p[2] == '\\' || p[2] == '/')) return false;
    }
    return true;
}

// Binary search; the caller holds the lock. The entry's index, or -1 with the insertion point.
int32_t findentry(const char* name, int32_t* place) {
    int32_t lo = 0, hi = gIndex ? gIndex->count : 0;
    FCACHEENTRY* e = gIndex ? entries(gIndex) : nullptr;
    // Example with entries a, c, e and the name d: mid 1 is c, so lo becomes 2; mid 2 is e, so hi
    // becomes 2. The loop ends with insertion point 2, between c and e.
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        int c = _stricmp(name, e[mid].name);
        if (c == 0) return mid;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (place) *place = lo;
    return -1;
}

bool iscachedname(const char* name) {
    MUTEX_lock(&gIndexLock);
    int32_t i = findentry(name, nullptr);
    bool cached = i >= 0 && entries(gIndex)[i].cached;
    MUTEX_unlock(&gIndexLock);
    return cached;
}

// Adds an uncached entry at the name's sorted place (or finds it); its index, -1 when no memory.
int32_t InsertCacheFile(const char* name) {
    MUTEX_lock(&gIndexLock);
    int32_t place = 0;
    int32_t found = findentry(name, &place);
    if (found >= 0) {
        MUTEX_unlock(&gIndexLock);
        return found;
    }
    int32_t count = gIndex ? gIndex->count : 0;
    // The new index is built beside the old one, so a failed allocation leaves the old one intact.
    FCACHEHEADER* index = allocindex(count + 1);
    if (!index) {
        MUTEX_unlock(&gIndexLock);
        return -1;
    }
    // The whole header moves over, so a pending resume record survives the insert.
    if (gIndex)
        memcpy(index, gIndex, sizeof(FCACHEHEADER));
    else
        memset(index, 0, sizeof(FCACHEHEADER));
    index->count = count + 1;
    FCACHEENTRY* to = entries(index);
    // Example with 3 entries and place 1: entry 0 is copied, slot 1 is cleared for the new name,
    // and old entries 1 and 2 move to slots 2 and 3.
    if (gIndex) memcpy(to, entries(gIndex), size_t(place) * sizeof(FCACHEENTRY));
    memset(&to[place], 0, sizeof(FCACHEENTRY));
    // The cleared slot supplies the terminator, since at most FCACHE_NAMELEN - 1 characters are
    // copied.
    strncpy(to[place].name, name, FCACHE_NAMELEN - 1);
    if (gIndex)
        memcpy(&to[place + 1], &entries(gIndex)[place], size_t(count - place) * sizeof(FCACHEENTRY));
    if (gIndex) gFileSysOpts.free(gIndex);
    gIndex = index;
    gChanged = true;
    MUTEX_unlock(&gIndexLock);
    return place;
}

// Marks the name cached and counts its bytes once.
void markcached(const char* name, int64_t size) {
    MUTEX_lock(&gIndexLock);
    int32_t i = findentry(name, nullptr);
    // Without the test for cached, registering a 500-byte file twice would add 1000 to the total
    // that hasroom relies on.
    if (i >= 0 && !entries(gIndex)[i].cached) {
        entries(gIndex)[i].cached = 1;
        gIndex->bytes += uint64_t(size);
        gChanged = true;
    }
    MUTEX_unlock(&gIndexLock);
}

// Stores how much of which file the temporary file holds. Zero with a null name clears the record,
// because an empty copyname means there is nothing to resume.
void setresume(int32_t copied, const char* name, uint16_t crc) {
    MUTEX_lock(&gIndexLock);
    if (gIndex) {
        gIndex->copied = copied;
        memset(gIndex->copyname, 0, sizeof(gIndex->copyname));
        if (name) strncpy(gIndex->copyname, name, FCACHE_NAMELEN - 1);
        gIndex->copycrc = crc;
        gChanged = true;
    }
    MUTEX_unlock(&gIndexLock);
}

uint64_t heldbytes() {
    MUTEX_lock(&gIndexLock);
    uint64_t held = gIndex ? gIndex->bytes : 0;
    MUTEX_unlock(&gIndexLock);
    return held;
}

int64_t drivespace() {
    // The root is built from the first character of cachepath, which therefore has to start with a
    // drive letter.
    char root[4] = {gFileSysOpts.cachepath[0], ':', '\\', '\0'};
    return int64_t(FILEDEV_freespace(root));
}

bool hasroom(int64_t size) {
    // The total must stay below the limit, not reach it: with a limit of 1000 and 600 held, 399
    // bytes fit and 400 do not.
    if (heldbytes() + uint64_t(size) >= gFileSysOpts.cachesize) return false;
    // A negative minfreespace switches this check off. The subtraction is signed, so a file larger
    // than the free space gives a negative rest and is refused.
    if (gFileSysOpts.minfreespace >= 0 && drivespace() - size < gFileSysOpts.minfreespace) return false;
    return true;
}

// Creates every folder of path up to its last backslash.
void makefolders(const char* path) {
    char part[kPathSize];
    size_t len = strnlen(path, kPathSize - 1);
    // Starting at 3 skips the root: for "C:\game\cache\a.dat" it creates "C:\game" and then
    // "C:\game\cache", parents first as CreateDirectoryA needs.
    for (size_t i = 3; i < len; ++i) {
        if (path[i] != '\\' && path[i] != '/') continue;
        memcpy(part, path, i);
        part[i] = '\0';
        if (!CreateDirectoryA(part, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            printerror("FCACHE - cannot create folder", part);
    }
}

void deletefile(const char* path) {
    if (!DeleteFileA(path)) printerror("FCACHE - cannot delete", path);
}

// Opens path afresh: truncates it, else creates it.
bool createfile(const char* path, const char* caller, int priority, uint32_t* handle) {
    // Truncating needs an existing file, so a failure here is normal for a new one and leads on to
    // creating it.
    if (FILESYS_opensync(path, FILEDEV_TRUNCATE, priority, handle)) return true;
    PRINT_printf(kChannel, "%s - first open attempt failed on file %s.\n", caller, path);
    if (FILESYS_opensync(path, FILEDEV_CREATE, priority, handle)) return true;
    printerror("FCACHE - cannot create", path);
    return false;
}

// Asserts the order findentry depends on: no empty names, and each name strictly greater than the
// one before, which also rules out duplicates that differ just in case.
void FCACHE_checkindex() {
    MUTEX_lock(&gIndexLock);
    if (gIndex) {
        FCACHEENTRY* c = entries(gIndex);
        for (int32_t i = 0; i < gIndex->count; ++i) {
            FCACHEENTRY* fi = &c[i];
            TARN_ASSERT(fi->name[0] != '\0');
            if (i > 0) TARN_ASSERT(_stricmp(fi->name, c[i - 1].name) > 0);
        }
    }
    MUTEX_unlock(&gIndexLock);
}

// Copies from the source handle into the temporary file from position start on, one read
// queued ahead of each write. Returns the bytes the temporary file now holds in order.
int32_t FCACHE_copystream(uint32_t source, uint32_t temp, int32_t start, uint32_t* crc, int priority) {
    // One allocation holds two blocks, so one can be filled by the read ahead while the other is
    // being written.
    uint8_t* buffers = static_cast<uint8_t*>(gFileSysOpts.malloc("FCache Buffer", 2 * FCACHE_COPYCHUNK, 0));
    if (!buffers) return start;
    int32_t pos = start;
    int cur = 0;
    uint32_t op = FILESYS_read(source, pos, buffers, FCACHE_COPYCHUNK, priority, 0);
    while (op) {
        int status = FILESYS_waitop(op);
        int32_t n = FILESYS_completeop(op);
        op = 0;
        TARN_ASSERT(status == FILEOP_FINISHED);
        if (status != FILEOP_FINISHED || n < 0) break;
        // A short block means the end of the source, so no further read is queued. On a stop the
        // block in hand is still written, which keeps pos in step with the file.
        if (n == FCACHE_COPYCHUNK && !gStop)
            op = FILESYS_read(source, pos + n, buffers + (cur ^ 1) * FCACHE_COPYCHUNK, FCACHE_COPYCHUNK, priority, 0);
        if (n > 0) {
            FILESYS_reportmonitor(FILEMON_CACHEWRITE, kWriteDevice, uint32_t(n));
            uint8_t* block = buffers + cur * FCACHE_COPYCHUNK;
            // Leaving here keeps pos and crc at the last block fully written, which is the state a
            // later resume has to match.
            if (FILESYS_writesync(temp, pos, block, n, priority) != n) break;
            *crc = CRC16_calc(block, uint32_t(n), *crc);
            pos += n;
        }
        cur ^= 1;
    }
    // A read is still pending here after a failed write. It must be finished before the buffers it
    // fills are freed.
    if (op) {
        FILESYS_cancelop(op);
        FILESYS_waitop(op);
        FILESYS_completeop(op);
    }
    gFileSysOpts.free(buffers);
    return pos;
}

// The 16-bit CRC of the first size bytes of an open file, seeded as the copy seeds it.
bool filecrc(uint32_t handle, int32_t size, int priority, uint32_t* crc) {
    uint8_t* block = static_cast<uint8_t*>(gFileSysOpts.malloc("FCache Buffer", FCACHE_COPYCHUNK, 0));
    if (!block) return false;
    uint32_t r = FCACHE_CRCSEED;
    bool ok = true;
    for (int32_t pos = 0; pos < size && ok;) {
        // The last piece may be smaller: a size of two and a half chunks is read as two full
        // chunks and a half one.
        int32_t want = size - pos < FCACHE_COPYCHUNK ? size - pos : int32_t(FCACHE_COPYCHUNK);
        ok = FILESYS_readsync(handle, pos, block, want, priority) == want;
        if (ok) r = CRC16_calc(block, uint32_t(want), r);
        pos += want;
    }
    gFileSysOpts.free(block);
    *crc = r;
    return ok;
}

// Copies into a temporary file and moves it to its final name at the end, so a half-copied file
// does not appear under the real name. An interrupted copy leaves its position and CRC in the
// index, and the next call for the same file goes on from there.
bool FCACHE_cachefilestream(const char* name, int priority) {
    char source[kPathSize], temp[kPathSize], final[kPathSize];
    if (!joinpath(source, gFileSysOpts.cachesourcepath, name) || !joinpath(temp, gFileSysOpts.cachepath, kTempName) ||
        !joinpath(final, gFileSysOpts.cachepath, name))
        return false;
    uint32_t in = 0;
    if (!FILESYS_opensync(source, FILEDEV_READONLY | FILEDEV_NOCACHE, priority, &in)) return false;
    int32_t size = FILESYS_sizesync(in, priority);
    if (size < 0 || !hasroom(size)) {
        PRINT_printf(kChannel, "File is too large to fit into the cache or there is not enough space on the drive.\n");
        PRINT_printf(kChannel, "Cache max size = %lld bytes.  Cache current size = %lld bytes.  File size = %d bytes\n",
                     (long long)gFileSysOpts.cachesize, (long long)heldbytes(), int(size));
        PRINT_printf(kChannel, "Current drive space = %lld bytes.  Minimum drive space = %lld bytes.\n",
                     (long long)drivespace(), (long long)gFileSysOpts.minfreespace);
        FILESYS_closesync(in, priority);
        return false;
    }
    // The cache folder itself may not exist yet, and the temporary file lies directly in it.
    makefolders(temp);

    // Resume an interrupted copy of this file when the temporary file is still what it was.
    MUTEX_lock(&gIndexLock);
    // The temporary file has one fixed name, so its contents are useful just for the file recorded
    // in copyname.
    bool same = gIndex && gIndex->copyname[0] && _stricmp(gIndex->copyname, name) == 0;
    int32_t recorded = gIndex ? gIndex->copied : 0;
    uint16_t recordedcrc = gIndex ? gIndex->copycrc : 0;
    MUTEX_unlock(&gIndexLock);
    uint32_t out = 0;
    int32_t start = 0;
    uint32_t crc = FCACHE_CRCSEED;
    // Opened with flags of 0 and not through createfile, which would first try to truncate the
    // very bytes to be kept.
    if (same && recorded > 0 && recorded <= size && FILESYS_opensync(temp, 0, priority, &out)) {
        uint32_t now = 0;
        // Both the length and the CRC of the old bytes must match the record; otherwise the copy
        // starts again from the beginning.
        if (FILESYS_sizesync(out, priority) == recorded && filecrc(out, recorded, priority, &now) &&
            now == recordedcrc) {
            start = recorded;
            crc = now;
        } else {
            FILESYS_closesync(out, priority);
            out = 0;
        }
    }
    if (start == 0) {
        // The old record goes before the temporary file is overwritten, since it no longer
        // describes its contents.
        setresume(0, nullptr, 0);
        if (!createfile(temp, "FCACHE_cachefilestream", priority, &out)) {
            FILESYS_closesync(in, priority);
            return false;
        }
    }

    int32_t copied = FCACHE_copystream(in, out, start, &crc, priority);
    FILESYS_closesync(in, priority);
    FILESYS_closesync(out, priority);

    // Read errors, write errors and a stop all end up here.
    if (copied != size) {
        // Interrupted: remember how far it got.
        setresume(copied, name, uint16_t(crc));
        return false;
    }
    setresume(0, nullptr, 0);
    // Checked again because other files may have been added to the total during the copy.
    if (heldbytes() + uint64_t(size) >= gFileSysOpts.cachesize) {
        deletefile(temp);
        return false;
    }
    makefolders(final);
    // MoveFileA fails when the target exists, so a leftover file of that name has to go first.
    if (GetFileAttributesA(final) != 0xFFFFFFFF) DeleteFileA(final);
    if (!MoveFileA(temp, final)) {
        printerror("FCACHE - cannot move to", final);
        deletefile(temp);
        return false;
    }
    // The entry follows the move, so a file is marked cached once it is in place. Should the
    // insert fail, queueone can still find the file in the folder later and register it.
    if (InsertCacheFile(name) < 0) return false;
    markcached(name, size);
    return true;
}

bool cachebuffer(const char* name, const void* buffer, int32_t size, int priority) {
    char final[kPathSize];
    if (size < 0 || !joinpath(final, gFileSysOpts.cachepath, name) || !hasroom(size)) return false;
    makefolders(final);
    uint32_t h = 0;
    if (!createfile(final, "CacheDataFile", priority, &h)) return false;
    PRINT_printf(kChannel, "CacheDataFile - Writing file %s to disk cache.\n", name);
    // The entry starts out uncached, so a lookup during the write does not take the unfinished
    // file for a cached one.
    if (InsertCacheFile(name) < 0) {
        FILESYS_closesync(h, priority);
        deletefile(final);
        return false;
    }
    // An empty buffer needs no write; n is then 0, equals size, and counts as success.
    int32_t n = size > 0 ? FILESYS_writesync(h, 0, buffer, size, priority) : 0;
    FILESYS_closesync(h, priority);
    if (n == size && heldbytes() + uint64_t(size) < gFileSysOpts.cachesize) {
        markcached(name, size);
        return true;
    }
    deletefile(final);
    return false;
}

// Registers a file found in the cache folder, or queues it; true when queued.
bool queueone(const char* name, uint32_t order, int32_t priority) {
    TARN_ASSERT(name[0] != '\\');
    TARN_ASSERT(name[0] != '/');
    TARN_ASSERT(name[1] != ':');
    if (!validname(name)) return false;
    if (iscachedname(name)) return false;
    char full[kPathSize];
    if (!joinpath(full, gFileSysOpts.cachepath, name)) return false;
    // A file can be in the folder without being in the index, for example after a damaged index
    // was dropped. Registering it saves a new copy.
    if (FILE_exists(full)) {
        PRINT_printf(kChannel, "Already in cache, updating database.\n");
        FCACHE_addfile(name);
        return false;
    }
    QUEUEDFILE* f = static_cast<QUEUEDFILE*>(gFileSysOpts.malloc("FCache File", sizeof(QUEUEDFILE), 0));
    if (!f) return false;
    memset(f, 0, sizeof(*f));
    strncpy(f->name, name, FCACHE_NAMELEN - 1);
    f->order = order;
    f->priority = priority;
    QUEUE_insert(&gQueue, f);
    return true;
}

void FCACHE_thread() {
    for (;;) {
        SIGNAL_wait(&gWake);
        gBusy = true;
        while (!gPause && !gStop) {
            QUEUEDFILE* f = static_cast<QUEUEDFILE*>(QUEUE_removehead(&gQueue));
            if (!f) break;
            // The null buffer makes CacheDataFile copy from the source folder.
            CacheDataFile(f->name, nullptr, 0, f->priority);
            gFileSysOpts.free(f);
        }
        // Saved once for each round, not after each file, and also on the way out after a stop.
        FCACHE_saveindex();
        gBusy = false;
        gPause = false;
        if (gStop) break;
    }
}

// Takes a loaded "cache.dat" when it is whole and consistent.
FCACHEHEADER* checkedindex(const uint8_t* data, int32_t size) {
    if (!data || size < int32_t(sizeof(FCACHEHEADER))) return nullptr;
    FCACHEHEADER h;
    memcpy(&h, data, sizeof(h));
    if (h.headersize != FCACHE_HEADERSIZE || h.version != FCACHE_VERSION) return nullptr;
    // Dividing the space by the entry size avoids the overflow that multiplying a damaged, huge
    // count could cause.
    if (h.count < 0 || h.count > (size - int32_t(sizeof(h))) / int32_t(sizeof(FCACHEENTRY))) return nullptr;
    if (CRC32_calc(data + sizeof(h), uint32_t(h.count) * sizeof(FCACHEENTRY)) != h.crc) return nullptr;
    const FCACHEENTRY* e = reinterpret_cast<const FCACHEENTRY*>(data + sizeof(h));
    for (int32_t i = 0; i < h.count; ++i) {
        // Later code treats the names as C strings, so each needs a terminator within its field.
        if (strnlen(e[i].name, FCACHE_NAMELEN) == FCACHE_NAMELEN || e[i].name[0] == '\0') return nullptr;
        // The binary search would miss names in an unsorted index, so wrong order or a duplicate
        // rejects the whole file.
        if (i > 0 && _stricmp(e[i].name, e[i - 1].name) <= 0) return nullptr;
    }
    if (strnlen(h.copyname, FCACHE_NAMELEN) == FCACHE_NAMELEN || h.copied < 0) return nullptr;
    FCACHEHEADER* index = allocindex(h.count);
    if (index) memcpy(index, data, indexbytes(h.count));
    return index;
}

}  // namespace

// The result tells whether a saved index was loaded, not whether the module runs: starting with an
// empty cache also returns false, with bIsModuleInited set.
bool FCACHE_init(void) {
    TARN_ASSERT(bIsModuleInited == false);
    TARN_ASSERT(gFileSysOpts.cachepath[0] != '\0');
    TARN_ASSERT(gFileSysOpts.cachesize != 0);
    if (bIsModuleInited || gFileSysOpts.cachepath[0] == '\0' || gFileSysOpts.cachesize == 0) return false;

    MUTEX_create(&gIndexLock);
    QUEUE_create(&gQueue, queueorder, nullptr);
    SIGNAL_create(&gWake);
    gBusy = gPause = gStop = false;
    gChanged = false;

    char path[kPathSize];
    bool loaded = false;
    if (joinpath(path, gFileSysOpts.cachepath, kIndexName) && FILE_exists(path)) {
        int32_t size = 0;
        void* data = FILE_loadsize(path, &size, 0);
        gIndex = checkedindex(static_cast<const uint8_t*>(data), size);
        if (data) FILESYS_freemem(data);
        loaded = gIndex != nullptr;
        if (!loaded) PRINT_printf(kChannel, "FCACHE_init - %s is damaged, starting an empty cache.\n", path);
    }
    if (!gIndex) {
        gIndex = allocindex(0);
        if (gIndex) memset(gIndex, 0, sizeof(FCACHEHEADER));
        gChanged = true;
    }
    // Set before the thread is created, because CacheDataFile, which the thread calls, turns away
    // without it.
    bIsModuleInited = true;
    memset(&gThread, 0, sizeof(gThread));
    THREAD_create(&gThread, FCACHE_thread, nullptr, 0, -3);
    return loaded;
}

void FCACHE_shutdown(void) {
    TARN_ASSERT(bIsModuleInited == true);
    if (!bIsModuleInited) return;
    // Set before the signal, so the thread finds it when it wakes.
    gStop = true;
    SIGNAL_set(&gWake);
    if (gThread.signature == THREAD_ALLOCATED) {
        while (!THREAD_isfinished(&gThread)) {
            if (THREAD_iscurrent(MAIN_THREAD) && TIMERhz != 0) SYNCTASK_update(0);
            THREAD_sleep(10);
        }
        THREAD_close(&gThread);
    }
    while (void* f = QUEUE_removehead(&gQueue)) gFileSysOpts.free(f);
    QUEUE_destroy(&gQueue);
    // Returns at once if the thread's last save covered everything; otherwise it writes later
    // changes or retries a failed save.
    FCACHE_saveindex();
    // Cleared before the index is freed, so that new calls turn away at the flag.
    bIsModuleInited = false;
    MUTEX_lock(&gIndexLock);
    if (gIndex) gFileSysOpts.free(gIndex);
    gIndex = nullptr;
    MUTEX_unlock(&gIndexLock);
    SIGNAL_destroy(&gWake);
    MUTEX_destroy(&gIndexLock);
}

bool FCACHE_isinited(void) { return bIsModuleInited; }

int FCACHE_queuefiles(const FCACHEFILE* files, int count) {
    TARN_ASSERT(bIsModuleInited == true);
    if (!bIsModuleInited || !files) return 0;
    int queued = 0;
    for (int i = 0; i < count; ++i)
        if (files[i].name && queueone(files[i].name, files[i].order, files[i].priority)) ++queued;
    // Needed even when nothing was queued: queueone may have registered files already in the
    // folder, and the thread's round saves that change.
    FCACHE_start();
    return queued;
}

int FCACHE_queuelist(const char* listname, int filetype) {
    TARN_ASSERT(bIsModuleInited == true);
    TARN_ASSERT(filetype == 0);
    if (!bIsModuleInited || filetype != 0) return 0;
    int32_t size = 0;
    char* text = static_cast<char*>(FILE_loadsize(listname, &size, 0));
    if (!text) return 0;
    int queued = 0;
    for (int32_t pos = 0; pos < size;) {
        int32_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        char line[3 * FCACHE_NAMELEN];
        // A line too long for the buffer is cut, and pos still moves on past its real end.
        int32_t len = end - pos < int32_t(sizeof(line)) - 1 ? end - pos : int32_t(sizeof(line)) - 1;
        memcpy(line, text + pos, size_t(len));
        line[len] = '\0';
        int ignored = 0, order = 0;
        char name[FCACHE_NAMELEN] = {};
        // Takes lines such as "7,12,maps\one.dat": 7 is ignored, 12 is the order. Lines with an
        // order of 1 or less are skipped. %s stops at white space, so a carriage return at the end
        // does not get into the name.
        if (sscanf(line, "%d,%d,%259s", &ignored, &order, name) == 3 && order > 1 &&
            queueone(name, uint32_t(order), FCACHE_LISTPRIORITY))
            ++queued;
        pos = end + 1;
    }
    FILESYS_freemem(text);
    FCACHE_start();
    return queued;
}

void FCACHE_start(void) {
    TARN_ASSERT(bIsModuleInited == true);
    if (bIsModuleInited) SIGNAL_set(&gWake);
}

// The file being copied is still finished; the rest stays queued for a later round started by
// FCACHE_start.
void FCACHE_pause(void) {
    TARN_ASSERT(bIsModuleInited == true);
    if (bIsModuleInited) gPause = true;
}

int FCACHE_state(void) {
    TARN_ASSERT(bIsModuleInited == true);
    return gBusy ? FCACHE_BUSY : FCACHE_IDLE;
}

bool FCACHE_addfile(const char* name) {
    TARN_ASSERT(bIsModuleInited == true);
    if (!bIsModuleInited || !validname(name)) return false;
    char full[kPathSize];
    if (!joinpath(full, gFileSysOpts.cachepath, name)) return false;
    // A negative size means the file could not be found or measured, so nothing is registered.
    int32_t size = FILE_size(full);
    if (size < 0) return false;
    if (InsertCacheFile(name) < 0) return false;
    markcached(name, size);
    return true;
}

void FCACHE_saveindex(void) {
    // The copy is written outside the lock: device threads look names up under it.
    MUTEX_lock(&gIndexLock);
    if (!gChanged || !gIndex) {
        MUTEX_unlock(&gIndexLock);
        return;
    }
    gIndex->headersize = FCACHE_HEADERSIZE;
    gIndex->version = FCACHE_VERSION;
    // Covers the entries and not the header, just as checkedindex computes it when loading.
    gIndex->crc = CRC32_calc(entries(gIndex), uint32_t(gIndex->count) * sizeof(FCACHEENTRY));
    uint32_t bytes = indexbytes(gIndex->count);
    void* copy = gFileSysOpts.malloc("FCache Info", int32_t(bytes), 0);
    if (copy) memcpy(copy, gIndex, bytes);
    // Cleared while the lock is still held, so a change made during the write sets it again and
    // reaches the next save.
    gChanged = false;
    MUTEX_unlock(&gIndexLock);
    if (!copy) return;
    char path[kPathSize];
    bool saved = joinpath(path, gFileSysOpts.cachepath, kIndexName);
    if (saved) {
        makefolders(path);
        saved = FILE_save(path, copy, int32_t(bytes));
    }
    gFileSysOpts.free(copy);
    if (!saved) {
        MUTEX_lock(&gIndexLock);
        // The write failed, so the index counts as changed again and the next save retries.
        gChanged = true;
        MUTEX_unlock(&gIndexLock);
    }
}

// Returns whether the name is in the index, which is not the same as being cached: an entry whose
// write failed stays there with cached at 0. The outputs are set just when the name is found.
bool FCACHE_lookup(const char* name, bool* cached, const void** entry) {
    if (!bIsModuleInited || !name) return false;
    if (name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':')) return false;
    if (name[0] == '.' && name[1]) name += 2;
    MUTEX_lock(&gIndexLock);
    int32_t i = gIndex ? findentry(name, nullptr) : -1;
    if (i >= 0) {
        if (cached) *cached = entries(gIndex)[i].cached != 0;
        if (entry) *entry = &entries(gIndex)[i];
    }
    MUTEX_unlock(&gIndexLock);
    return i >= 0;
}

const char* FCACHE_path(void) { return gFileSysOpts.cachepath; }

bool CacheDataFile(const char* name, const void* buffer, int32_t size, int priority) {
    TARN_ASSERT(bIsModuleInited == true);
    if (!bIsModuleInited || !name) return false;
    FILESYS_reportmonitor(FILEMON_CACHE, kCacheDevice, uint32_t(uintptr_t(name)));
    PRINT_printf(kChannel, "Caching file %s... ", name);
    // This comes before the buffer is looked at, so handing over new contents for a cached name
    // returns true and writes nothing.
    if (iscachedname(name)) {
        PRINT_printf(kChannel, "Already cached.\n");
        return true;
    }
    bool ok = validname(name) &&
              (buffer ? cachebuffer(name, buffer, size, priority) : FCACHE_cachefilestream(name, priority));
    PRINT_printf(kChannel, ok ? "Done.\n" : "Failed.\n");
    FCACHE_checkindex();
    return ok;
}
