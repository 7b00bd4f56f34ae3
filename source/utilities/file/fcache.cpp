/*
 * Passes file calls on to the platform file system, finds the install folder through the registry
 * and guards the prefetch cache's calls. FCache_Locate has to succeed before FCache_Start can
 * return 0, because the free-space check takes its drive from the folder that FCache_Locate
 * stored. The cache calls share no state with that part; each asks first whether the cache is
 * initialised.
 */
#include "source/utilities/file/fcache.h"

#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/prefetch.h"
#include "pc/tarn/filesys.h"
#include "port/win/file.h"
#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"

namespace {

enum { kInstallDirSize = 500 };
char gInstallDir[kInstallDirSize + 1];
bool gLocated = false;

// Tried in this order; the second is opened only when the first cannot be.
const char* const kInstallKeys[] = {
    "Software\\Qv Games\\Korvane Zelmora 2",
    "Software\\Qv Games\\Korvane Ombrevive 2",
};

// gInstallDir is written only after every step has succeeded, so a failed read leaves the earlier
// folder in place.
bool ReadInstallRecord() {
    DEBUGPRINTF("GetEntriesFromRegistry\n");
    HKEY key = nullptr;
    LONG err = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKeys[0], 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) err = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstallKeys[1], 0, KEY_READ, &key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegOpenKeyEx failed with error code %d.\n", int(err));
        return false;
    }
    char dir[kInstallDirSize + 1] = {};
    // One byte less than the buffer holds, which keeps room for the terminator: registry text may
    // be stored without one.
    DWORD size = kInstallDirSize;
    DWORD type = 0;
    err = RegQueryValueExA(key, "Install Dir", nullptr, &type, reinterpret_cast<BYTE*>(dir), &size);
    RegCloseKey(key);
    if (err != ERROR_SUCCESS) {
        DEBUGPRINTF("  RegQueryValueEx(Install Dir) failed with error code %d.\n", int(err));
        return false;
    }
    dir[size < DWORD(kInstallDirSize) ? size : DWORD(kInstallDirSize)] = 0;
    // The long form exists only for a folder that exists.
    char full[kInstallDirSize + 1];
    // On success the result is the length without the terminator, so at most 500 characters plus
    // one are copied. A result of 501 or more is the size a larger buffer would need, and full
    // then holds no path.
    DWORD n = GetLongPathNameA(dir, full, sizeof(full));
    if (n == 0 || n >= sizeof(full)) return false;
    std::memcpy(gInstallDir, full, n + 1);
    DEBUGPRINTF("  Install Dir = <%s>\n", gInstallDir);
    return true;
}

bool HasFreeSpace() {
    char root[4] = {};
    // Takes the drive root, such as "C:\", from the stored folder; the zeroed fourth byte ends it.
    std::memcpy(root, gInstallDir, 3);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return false;
    // The first factor is widened so that the whole product is 64-bit: 8 sectors of 512 bytes in
    // 4,000,000 clusters are 16,384,000,000 bytes, too many for 32 bits.
    uint64_t free = uint64_t(sectorsPerCluster) * bytesPerSector * freeClusters;
    return free >= uint64_t(FCACHE_MIN_FREE_MB) * 1024 * 1024;
}

}  // namespace

bool FCache_FileExists(const char* name) { return FILE_exists(name); }
void* FCache_LoadFile(const char* name, uint32_t memtype) { return FILE_load(name, memtype); }
void* FCache_LoadFileSized(const char* name, int32_t* size, uint32_t memtype) {
    return FILE_loadsize(name, size, memtype);
}
int32_t FCache_LoadFileAt(const char* name, void* buffer, int32_t maximum) {
    return FILE_loadat(name, buffer, maximum);
}
bool FCache_OpenFile(const char* name, uint32_t mode, int priority, uint32_t* handle) {
    return FILESYS_opensync(name, mode, priority, handle);
}
int32_t FCache_ReadFile(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority) {
    return FILESYS_readsync(handle, position, buffer, count, priority);
}
// A missing file and an empty one both give 0; only the message tells them apart.
int32_t FCache_FileSize(const char* name, int32_t* size) {
    int32_t n = name && FILE_exists(name) ? FILE_size(name) : -1;
    if (n < 0) {
        DEBUGPRINTF("FILE_size - unable to open file %s\n", name ? name : "");
        n = 0;
    }
    if (size) *size = n;
    return n;
}

bool FCache_Locate() {
    if (!ReadInstallRecord()) return false;
    gLocated = true;
    return true;
}

// The location is checked first, since HasFreeSpace needs a filled gInstallDir.
int FCache_Start() {
    if (!gLocated) return 6;
    if (!HasFreeSpace()) return 5;
    return 0;
}

const char* FCache_InstallDir() { return gInstallDir; }

void FCache_Reset() {
    gLocated = false;
    gInstallDir[0] = 0;
}

// The prefetch cache's calls act only while it runs.
bool FCache_RegisterCached(const char* name) { return FCACHE_isinited() && FCACHE_addfile(name); }
int FCache_CacheState() { return FCACHE_isinited() ? FCACHE_state() : 0; }
void FCache_Stop() {
    if (FCACHE_isinited()) FCACHE_shutdown();
}
// Queues one name per call with its index beside it, so a name that is refused does not hold back
// the rest.
bool FCache_QueueFiles(int count, const char* const* names) {
    if (!FCACHE_isinited() || count <= 0 || !names) return false;
    int queued = 0;
    for (int i = 0; i < count; ++i) {
        FCACHEFILE file = {names[i], uint32_t(i), FCACHE_LISTPRIORITY};
        queued += FCACHE_queuefiles(&file, 1);
    }
    return queued > 0;
}
bool FCache_QueueList(const char* listName) { return FCACHE_isinited() && FCACHE_queuelist(listName, 0) > 0; }
void FCache_Pause() {
    if (FCACHE_isinited()) FCACHE_pause();
}
void FCache_Resume() {
    if (FCACHE_isinited()) FCACHE_start();
}
