// One-call file operations: test, size, load whole (into a new block or a caller's buffer),
// load many, load a BIG archive's directory, save, and load packed files. Each runs as one
// atomic sequence of synchronous file-system operations on the name's device.
//
// Pairs: the reporting form prints "<operation> - <message>" through SYS_printf on failure,
// the quiet form only returns its failure value.
#pragma once

#include <cstdint>

enum { FILE_DEFAULTPRIORITY = 100 };
enum { FILE_BIGHEADERREAD = 2704 };  // first read of a BIG archive's directory

// Memory type bits beyond the memory manager's.
enum : uint32_t {
    FILE_MEMCACHE = 0x10000,  // hand the loaded file to the prefetch cache
    FILE_MEMNOCACHEINMEMORY = 1,  // with FILE_MEMCACHE: not when it came from an archive in memory
};

bool FILE_exists(const char* name);
int32_t FILE_sizereport(const char* name);
int32_t FILE_size(const char* name);
void* FILE_loadreport(const char* name, uint32_t memtype);
void* FILE_load(const char* name, uint32_t memtype);
void* FILE_loadsizereport(const char* name, int32_t* size, uint32_t memtype);
void* FILE_loadsize(const char* name, int32_t* size, uint32_t memtype);
// A maximum of 0 or less reads the whole file.
int32_t FILE_loadatreport(const char* name, void* buffer, int32_t maximum);
int32_t FILE_loadat(const char* name, void* buffer, int32_t maximum);
bool FILE_scatterload(int count, const char* const* names, void** blocks, uint32_t memtype);
bool FILE_scatterloadquiet(int count, const char* const* names, void** blocks, uint32_t memtype);
void* FILE_loadbigheader(const char* name, uint32_t memtype);
void* FILE_loadbigheaderquiet(const char* name, uint32_t memtype);
bool FILE_save(const char* name, const void* buffer, int32_t size);
bool FILE_savequiet(const char* name, const void* buffer, int32_t size);

// Packed files.
int32_t FILE_unpacksize(const char* name);
int32_t FILE_packedsize(const char* name);
void* FILE_loadpack(const char* name, uint32_t memtype);
void* FILE_loadpackquiet(const char* name, uint32_t memtype);
int32_t FILE_loadpackat(const char* name, void* buffer, int32_t maximum);
int32_t FILE_loadpackatquiet(const char* name, void* buffer, int32_t maximum);
