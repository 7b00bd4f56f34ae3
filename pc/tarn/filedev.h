// The lowest file layer: a fixed table of file slots over system file handles, with optional
// whole-file mapping, in-memory files over a region (entries of mounted archives) and
// chunked transfers that a read can be stopped between. The device threads are its only
// callers for transfers; the directory calls at the end are for game code.
//
// A handle is the complement of its slot index (slot 0 is 0xFFFFFFFF), so it is never 0. A
// call with an invalid handle sets last error 6 and returns 0.
#pragma once

#include <cstdint>

// Open mode bits.
enum : uint32_t {
    FILEDEV_READONLY = 1,    // read access, others may read; else read-write, no sharing
    FILEDEV_CREATE = 2,      // with TRUNCATE: always create; alone: only a new file
    FILEDEV_TRUNCATE = 4,    // alone: truncate an existing file
    FILEDEV_MAPPED = 8,      // map the whole file (cleared when no view could be made)
    FILEDEV_UNBUFFERED = 16,
    FILEDEV_SEQUENTIAL = 32,
    FILEDEV_NOCACHE = 64,    // never open the prefetch cache's copy
};

enum { FILEDEV_MEMCHUNK = 16384, FILEDEV_DEFAULTCHUNK = 2048 };

struct FILEDEVSLOT {
    uint8_t inuse;
    uint8_t device;
    volatile uint8_t busy;  // set while a read runs; clearing it stops the read
    void* handle;           // system handle, or (void*)-1
    uint32_t mode;
    uint32_t chunk;
    void* mapping;
    uint8_t* view;
    uint32_t position;
    uint32_t size;
};
static_assert(sizeof(FILEDEVSLOT) == 32);

// Bytes of the slot table for maxfiles slots (0 means 64) and its lock.
uint32_t FILEDEV_memsize(int maxfiles);
void FILEDEV_init(int maxfiles, void* mem);
void FILEDEV_shutdown(void);

// 1 with the handle stored, 0 (last error set) when nothing was opened or the table is full.
// A mapping that could not be made still stores the handle but returns 0.
int FILEDEV_open(const char* name, uint32_t mode, uint32_t* handle);
// An in-memory file over the region (mode FILEDEV_MAPPED); a read-only region (a mounted
// archive's view) adds FILEDEV_READONLY, and writes to it then fail with ERROR_ACCESS_DENIED.
int FILEDEV_openmemory(void* address, uint32_t size, int device, uint32_t* handle, bool readonly = false);
int FILEDEV_close(uint32_t handle);
uint32_t FILEDEV_read(uint32_t handle, void* buffer, uint32_t count);
uint32_t FILEDEV_write(uint32_t handle, const void* buffer, uint32_t count);
int FILEDEV_seek(uint32_t handle, int32_t position);
uint32_t FILEDEV_tell(uint32_t handle);
int FILEDEV_info(uint32_t handle, uint32_t* mode, uint32_t* size);
int FILEDEV_setend(uint32_t handle, int32_t position);
int FILEDEV_abort(uint32_t handle);
void* FILEDEV_mappedaddress(uint32_t handle);
int FILEDEV_device(uint32_t handle);
bool FILEDEV_isinmemory(uint32_t handle);
int FILEDEV_delete(const char* name);
// True when the prefetch cache holds the name (never while it has no index).
bool FILEDEV_iscached(const char* name);

char FILEDEV_driveletter(const char* name);
int FILEDEV_drivenumber(const char* name);
uint64_t FILEDEV_freespace(const char* root);
void FILEDEV_getroot(const char* path, char* buffer);
int FILEDEV_fullpath(const char* name, char* buffer, int size);
// The letter of the logical drive whose root is the path's root, 0 when none.
char FILEDEV_drivefromlist(const char* path, char* buffer);

// Directory calls.
struct FILE_FINDDATA {
    uint32_t attributes;
    uint32_t size;
    uint32_t handle;  // 0xFFFFFFFF when no search is open
    char name[260];
};
static_assert(sizeof(FILE_FINDDATA) == 272);

int FILE_fullpath(const char* name, char* buffer);
void setdirectory(const char* path);
int getdirectory(char* buffer);
bool FILE_findfirst(const char* pattern, FILE_FINDDATA* find);
bool FILE_findnext(FILE_FINDDATA* find);
void FILE_findclose(FILE_FINDDATA* find);
