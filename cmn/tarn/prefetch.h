// The prefetch cache: copies data files from a slow source folder (a disc) into a cache folder
// on the local disk in the background, and keeps an index ("cache.dat") of what it holds, so
// the file device can open the local copy instead. Folders and sizes come from the file
// system's options (cmn/tarn/filesysopts.h). The game itself never starts it.
#pragma once

#include <cstdint>

enum { FCACHE_NAMELEN = 260 };
enum { FCACHE_IDLE = 1, FCACHE_BUSY = 2 };
enum { FCACHE_LISTPRIORITY = 200 };

#pragma pack(push, 1)
struct FCACHEENTRY {
    char name[FCACHE_NAMELEN];  // relative to the source and cache folders
    uint8_t cached;
};
static_assert(sizeof(FCACHEENTRY) == 261);

// "cache.dat": this header, then count entries sorted by name without regard to case.
struct FCACHEHEADER {
    int32_t headersize;  // 296
    int32_t version;     // 1
    uint32_t crc;        // CRC32_calc of the entry table
    int32_t count;
    uint64_t bytes;      // bytes held by the cache
    int32_t copied;      // bytes already copied of an interrupted copy
    char copyname[FCACHE_NAMELEN];
    uint16_t copycrc;    // CRC16_calc of those bytes, seeded with FCACHE_CRCSEED
    uint8_t reserved[6];
};
static_assert(sizeof(FCACHEHEADER) == 296);
#pragma pack(pop)

enum { FCACHE_HEADERSIZE = 296, FCACHE_VERSION = 1, FCACHE_CRCSEED = 64490, FCACHE_COPYCHUNK = 8192 };

// One file to queue: the queue is taken in ascending order key.
struct FCACHEFILE {
    const char* name;  // relative to the source folder
    uint32_t order;
    int32_t priority;  // file-system priority of the copy
};

// Starts the module and its caching thread and loads the index; true when a valid index was
// loaded (else the cache starts empty).
bool FCACHE_init(void);
// Stops the thread, drops what is still queued, saves and frees the index.
void FCACHE_shutdown(void);
bool FCACHE_isinited(void);
// Queues the files not yet cached and starts caching; files already in the cache folder are
// registered at once. Returns the number queued.
int FCACHE_queuefiles(const FCACHEFILE* files, int count);
// A list file of "%d,%d,%s" lines (ignored number, order key, name); lines with an order key
// above 1 are queued at FCACHE_LISTPRIORITY. Returns the number queued.
int FCACHE_queuelist(const char* listname, int filetype);
void FCACHE_start(void);
void FCACHE_pause(void);
int FCACHE_state(void);
// Registers a file already present in the cache folder.
bool FCACHE_addfile(const char* name);
// Writes the index when it changed.
void FCACHE_saveindex(void);

// For the file device: whether the index lists the name (after a leading ".\") and, if so,
// its cached flag and the entry's address at the time of the look-up.
bool FCACHE_lookup(const char* name, bool* cached, const void** entry);
// The cache folder ("X:\...\"), empty when no options are set.
const char* FCACHE_path(void);

// Hands a file just loaded (buffer of size bytes), or without a buffer the source folder's copy,
// to the cache; true when it is now cached.
bool CacheDataFile(const char* name, const void* buffer, int32_t size, int priority);
