/*
 * Loads single files, taking a loose file on disk first and otherwise an entry of a viv archive.
 * Archives stay open in a small ring of records, each pairing a checked header with its file
 * handle. A load finds or opens the record through GetArchive, looks the entry up in the header
 * and reads its bytes into a new block. One lock guards the records and both counters, and the
 * internal helpers that touch them rely on the caller holding it. ReadyViv_Flush closes the cached
 * archives, and ReadyViv_Shutdown also removes the lock.
 */
#include "source/utilities/file/readyviv.h"

#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/filesysopts.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "port/win/sync.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"

namespace {

// Added to the caller's memory type for header blocks; entry blocks use the caller's type
// unchanged.
enum { HEADER_HIGH = 0x100 };

CRITICAL_SECTION gLock;
bool gLockMade = false;
// A non-null bigHeader marks a record as in use. Such a record owns both the header block and the
// open handle.
VivHeaderRecord gRecords[READYVIV_CACHED];
int gCount = 0;
// The slot to fill next. Cache hits do not move it, so the archive opened earliest is replaced
// first, however often it is used.
int gNext = 0;

void* Allocate(const char* name, uint32_t size, uint32_t memtype) {
    // The allocator takes a signed 32-bit size, so anything larger is refused before the cast
    // could turn it negative.
    if (!gFileSysOpts.malloc || size > 0x7fffffffu) return nullptr;
    return gFileSysOpts.malloc(name, int32_t(size), memtype);
}
void Release(void* block) {
    if (block && gFileSysOpts.free) gFileSysOpts.free(block);
}

void ReleaseRecord(VivHeaderRecord* r) {
    // Makes a repeated release harmless and lets ReadyViv_Flush walk over empty slots.
    if (!r->bigHeader) return;
    Release(r->bigHeader);
    FILESYS_closesync(r->file, 100);
    r->bigHeader = nullptr;
    r->file = 0;
    r->name[0] = 0;
}

// Reads and checks the archive's header; null when the archive cannot be used.
void* ReadHeader(const char* vivName, uint32_t handle, uint32_t memtype) {
    uint32_t flags = memtype | HEADER_HIGH;
    int32_t filesize = FILESYS_sizesync(handle, 99);
    if (filesize <= 0) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(Allocate(vivName, READYVIV_FIRSTREAD, flags));
    if (!block) return nullptr;
    // A small archive may be shorter than the first read; the header still has to fit in it.
    int32_t first = filesize < READYVIV_FIRSTREAD ? filesize : READYVIV_FIRSTREAD;
    int32_t n = FCache_ReadFile(handle, 0, block, first, 99);
    // Headers come from outside: their sizes and entries are checked against the file.
    uint32_t size = n == first ? BIG_checkheader(block, uint32_t(n), uint64_t(filesize)) : 0;
    // The header runs past the first read. If n were 1000 and size 1500, a 1500-byte block would
    // get the first 1000 bytes copied and the other 500 read from offset 1000.
    if (size > uint32_t(n)) {
        uint8_t* whole = static_cast<uint8_t*>(Allocate(vivName, size, flags));
        if (whole) {
            memcpy(whole, block, size_t(n));
            int32_t rest = int32_t(size) - n;
            // The first check saw only part of the header, so the complete one is checked again
            // and must report the same size.
            if (FCache_ReadFile(handle, n, whole + n, rest, 99) != rest ||
                BIG_checkheader(whole, size, uint64_t(filesize)) != size) {
                Release(whole);
                whole = nullptr;
            }
        }
        // The first block is finished with whether or not the larger one worked out; in the
        // failing case the function returns null.
        Release(block);
        return whole;
    }
    if (size == 0) {
        Release(block);
        return nullptr;
    }
    return block;
}

VivHeaderRecord* GetArchive(const char* vivName, uint32_t memtype) {
    // Archive names are compared with case, unlike entry names, so another spelling opens a record
    // of its own.
    for (int i = 0; i < gCount; ++i)
        if (gRecords[i].bigHeader && strcmp(gRecords[i].name, vivName) == 0) return &gRecords[i];
    // Checked before the file is opened, so that the strcpy below fits with its terminator and no
    // handle needs closing.
    if (strlen(vivName) >= sizeof(gRecords[0].name)) return nullptr;
    uint32_t handle = 0;
    if (!FCache_OpenFile(vivName, FILEDEV_READONLY, 100, &handle)) return nullptr;
    void* header = ReadHeader(vivName, handle, memtype);
    if (!header) {
        FILESYS_closesync(handle, 99);
        return nullptr;
    }
    // The slot is given up only once the new archive is known to be usable.
    VivHeaderRecord* r = &gRecords[gNext];
    // Until the ring is full, gNext equals gCount and points at an empty slot. After that it
    // points at the oldest record, whose header and handle must go before they are overwritten.
    if (gCount == READYVIV_CACHED) ReleaseRecord(r);
    else ++gCount;
    gNext = (gNext + 1) % READYVIV_CACHED;
    strcpy(r->name, vivName);
    r->bigHeader = header;
    r->file = handle;
    return r;
}

// The entry's offset and size; false when the archive has no such entry. The count comes from
// the file: the walk also ends with the real directory.
bool FindEntry(const VivHeaderRecord* r, const char* entryName, int* offset, int* size) {
    int count = BIG_count(r->bigHeader);
    for (int i = 0; i < count; ++i) {
        int o = 0, s = 0;
        const char* name = BIG_findentry(r->bigHeader, nullptr, i, &o, &s);
        if (!name) break;
        if (_stricmp(name, entryName) == 0) {
            *offset = o;
            *size = s;
            return true;
        }
    }
    return false;
}

// "\cars\a.bin" gives "a.bin", or "cars\a.bin" when folders are kept, because a leading backslash
// is dropped either way.
const char* EntryName(const char* filePath, bool keepFolders) {
    const char* slash = strrchr(filePath, '\\');
    if (!keepFolders && slash) return slash + 1;
    return filePath[0] == '\\' ? filePath + 1 : filePath;
}

void* LoadEntry(VivHeaderRecord* r, const char* filePath, uint32_t memtype, bool keepFolders, int32_t* loaded) {
    SSASSERT(r, "info");
    if (!r) return nullptr;
    SSASSERT(r->bigHeader, "info->bigHeader");
    SSASSERT(filePath, "filePath");
    // Repeats the asserted conditions, so a call still ends in null where an assert lets execution
    // continue.
    if (!r->bigHeader || !filePath) return nullptr;
    const char* entryName = EntryName(filePath, keepFolders);
    int offset = 0, size = 0;
    if (!FindEntry(r, entryName, &offset, &size)) return nullptr;
    SSASSERT(offset, "offset");
    if (offset == 0 || size == 0) return nullptr;
    void* block = Allocate(entryName, uint32_t(size), memtype);
    if (!block) return nullptr;
    // Only the whole entry will do: a short read would hand out stale bytes.
    if (FCache_ReadFile(r->file, offset, block, size, 100) != size) {
        Release(block);
        return nullptr;
    }
    *loaded = size;
    return block;
}

}  // namespace

void ReadyViv_Init() {
    if (gLockMade) return;
    InitializeCriticalSection(&gLock);
    gLockMade = true;
}

void* ReadyViv_Load(const char* vivName, const char* filePath, uint32_t memtype, bool keepFolders) {
    int32_t size = 0;
    return ReadyViv_LoadSized(vivName, filePath, memtype, &size, keepFolders);
}

// The size pointer is written at once and must not be null. It stays 0 whenever the result is
// null.
void* ReadyViv_LoadSized(const char* vivName, const char* filePath, uint32_t memtype, int32_t* size,
                         bool keepFolders) {
    *size = 0;
    SSASSERT(vivName, "vivName");
    SSASSERT(filePath, "filePath");
    if (!vivName || !filePath) return nullptr;
    // A loose file wins without the archive being opened or the lock taken. If loading it fails,
    // the result is null and the archive is not tried.
    if (FILE_exists(filePath)) {
        void* addr = FCache_LoadFileSized(filePath, size, memtype);
        SSASSERT(addr, "error loading viv");
        if (!addr) *size = 0;
        return addr;
    }
    ReadyViv_Init();
    // Held until the entry has been read: another thread opening an archive could otherwise
    // replace the record and close its handle in the middle of the read.
    EnterCriticalSection(&gLock);
    VivHeaderRecord* r = GetArchive(vivName, memtype);
    void* block = r ? LoadEntry(r, filePath, memtype, keepFolders, size) : nullptr;
    LeaveCriticalSection(&gLock);
    return block;
}

// A failure does not stop the loop. Failed places hold null, and the blocks that did load remain
// the caller's to free even when the result is false. A count of 0 gives true.
bool ReadyViv_LoadMany(const char* vivName, const char* const* filePaths, void** blocks, int count,
                       uint32_t memtype) {
    bool all = true;
    for (int i = 0; i < count; ++i) {
        blocks[i] = ReadyViv_Load(vivName, filePaths[i], memtype);
        if (!blocks[i]) all = false;
    }
    return all;
}

int32_t ReadyViv_Locate(const char* vivName, const char* filePath, uint32_t memtype) {
    if (!vivName || !filePath) return -1;
    ReadyViv_Init();
    EnterCriticalSection(&gLock);
    VivHeaderRecord* r = GetArchive(vivName, memtype);
    int offset = 0, size = 0;
    // The path is matched whole, without the folder stripping that loading does, and loose files
    // are not considered. A missing archive or entry gives -1.
    int32_t result = r && FindEntry(r, filePath, &offset, &size) ? offset : -1;
    LeaveCriticalSection(&gLock);
    return result;
}

void ReadyViv_Flush() {
    // A flush may come before the lock was ever made, so it is entered only if it exists.
    if (gLockMade) EnterCriticalSection(&gLock);
    for (VivHeaderRecord& r : gRecords) ReleaseRecord(&r);
    gCount = 0;
    gNext = 0;
    if (gLockMade) LeaveCriticalSection(&gLock);
}

void ReadyViv_Shutdown() {
    // Has to come before the lock is deleted, since the flush enters it. A later load makes the
    // lock anew.
    ReadyViv_Flush();
    if (!gLockMade) return;
    DeleteCriticalSection(&gLock);
    gLockMade = false;
}

// A valid index gives the slot even when it is empty; a null bigHeader tells the two apart.
const VivHeaderRecord* ReadyViv_Record(int index) {
    return index >= 0 && index < READYVIV_CACHED ? &gRecords[index] : nullptr;
}
int ReadyViv_CachedCount() { return gCount; }
int ReadyViv_NextSlot() { return gNext; }
