// The file system's option block: the memory callbacks every table, name copy and mount record
// comes from, and the settings of the prefetch cache.
#pragma once

#include <cstdint>

typedef void* (*FILESYS_MALLOC)(const char* name, int32_t size, uint32_t memtype);
typedef bool (*FILESYS_FREE)(void* block);

struct FILESYSOPTS {
    int32_t size;  // sizeof(FILESYSOPTS); a shorter block leaves the rest cleared
    FILESYS_MALLOC malloc;
    FILESYS_FREE free;
    char cachepath[260];  // "X:\...\" or empty
    uint64_t cachesize;
    char cachesourcepath[260];
    int64_t minfreespace;  // negative: no drive check
};
static_assert(sizeof(FILESYSOPTS) == 548);

extern FILESYSOPTS gFileSysOpts;

bool FILESYS_setopts(const FILESYSOPTS* options);
void FILESYS_getopts(FILESYSOPTS* options);
