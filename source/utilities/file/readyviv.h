// The archive loader: entries of the game's archives, a loose file of the same path winning.
// The headers of the last 9 archives used stay in memory, each with its archive file open.
#pragma once

#include <cstdint>

enum { READYVIV_CACHED = 9, READYVIV_FIRSTREAD = 2704 };

struct VivHeaderRecord {
    uint32_t file;    // the archive's open handle
    void* bigHeader;  // null while the record is free
    char name[260];   // as the caller passed it
};

// Creates the lock; the load calls create it too when it does not exist yet.
void ReadyViv_Init();
// The file loaded whole into a new block of memtype (the caller frees it), or null. The entry
// is looked up by the path's bare file name, or by the whole path when keepFolders is set.
void* ReadyViv_Load(const char* vivName, const char* filePath, uint32_t memtype, bool keepFolders = false);
// The same, with the block's size stored (0 with a null block).
void* ReadyViv_LoadSized(const char* vivName, const char* filePath, uint32_t memtype, int32_t* size,
                         bool keepFolders = false);
// True when every file loaded; each block (or null) is stored in order.
bool ReadyViv_LoadMany(const char* vivName, const char* const* filePaths, void** blocks, int count,
                       uint32_t memtype);
// The entry's offset inside the archive (looked up by the whole path), or -1.
int32_t ReadyViv_Locate(const char* vivName, const char* filePath, uint32_t memtype);
// Releases every cached archive header and closes the archive files.
void ReadyViv_Flush();
// Flush, then the lock is deleted.
void ReadyViv_Shutdown();

// Test seams: the cache's records and counters.
const VivHeaderRecord* ReadyViv_Record(int index);
int ReadyViv_CachedCount();
int ReadyViv_NextSlot();
