// TARN's memory manager: large regions managed as memory classes, carved into blocks with a
// 16-byte header in front, an end sentinel and the owner's name behind. The free list of each
// class is kept in address order; allocation is first fit from either end or largest fit.
//
// Only explicit calls reach this heap: the global operator new stays the system's, so the C++
// runtime, the test framework and static constructors never depend on it.
#pragma once

#include <cstdint>

#include "cmn/tarn/mutex2.h"

enum { MEM_MAX_CLASSES = 64 };

// Memory type bits (the low 16 bits are stored in every block).
enum : uint32_t {
    MEM_CLASSMASK = 0x003F,
    MEM_HIGH = 0x0100,         // place at the high end
    MEM_LARGEST = 0x0200,      // take the largest free block
    MEM_CLASSALIGN = 0x0400,   // class alignment by default
    MEM_USERWORD = 0x0800,     // the trailer holds a user word
    MEM_NAMED = 0x1000,        // the owner's name is in the trailer
    MEM_SENTINEL = 0x2000,     // "BEND" follows the data
    MEM_FREEBLOCK = 0x4000,
    MEM_SYSTEMBLOCK = 0x8000,
};

// Block signatures, two characters in memory order.
enum : uint16_t {
    MEMSIGNATUREMB = 0x424D,  // "MB" used
    MEMSIGNATUREFB = 0x4246,  // "FB" free
    MEMSIGNATURESB = 0x4253,  // "SB" system
    MEMSIGNATUREOB = 0x424F,  // "OB" obsolete header
};

struct MEMBLOCK {
    uint16_t signature;
    uint16_t flags;
    uint32_t size;  // used: the size asked for; free or system: span to the next header
    MEMBLOCK* next;
    MEMBLOCK* prev;
};
static_assert(sizeof(MEMBLOCK) == 16);

// A free block's first data bytes.
struct MEMFREELINKS {
    MEMBLOCK* nextfree;
    MEMBLOCK* prevfree;
};

struct MEMCLASS {
    char name[8];
    MEMBLOCK* first;  // the LOW system block
    MEMBLOCK* last;   // the HIGH system block
    MEMBLOCK freesentinel;
    MEMFREELINKS freelinks;  // the sentinel's links: first and last free block
    uint32_t granularity;
    uint32_t classalignment;
    uint32_t extra;
    uint32_t flags;
    uint8_t usemutex;
    MUTEX mutex;
    void* osbase;
};

extern uint32_t MEM_currenttype;

// Start and classes.
uint32_t MEM_initadr(void* base, uint32_t size);
uint32_t MEM_initsize(uint32_t size);
uint32_t MEM_init(void);
uint32_t MEMCLASS_create(int cls, const char* name, void* base, uint32_t size, uint32_t granularity,
                         uint32_t classalignment, uint32_t extra, int sentinels, int names, int usemutex);
int MEMCLASS_getfree(void);
bool MEMCLASS_destroy(int cls);
void MEMCLASS_freeall(int cls);
void MEMCLASS_reset(void);
void MEM_restore(void);
MEMCLASS* MEMCLASS_get(int cls);

// Allocation. memtype 0 means MEM_currenttype; alignment 0 the class default.
void* MEM_allocaligna(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memtype,
                      bool report);
void* MEM_alloc(const char* name, int32_t size, uint32_t memtype);
void* MEM_tryalloc(const char* name, int32_t size, uint32_t memtype);
void* MEM_allocalign(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memtype);
void* MEM_allocsize(int32_t size);
void* MEM_tryallocsize(int32_t size);

// Blocks.
bool MEM_ptrok(const void* p);
bool MEM_free(void* p);
uint32_t MEM_size(const void* p);
uint32_t MEM_gettype(const void* p);
const char* MEM_getname(const void* p);
uint32_t MEM_getuser(const void* p);
bool MEM_setuser(void* p, uint32_t word);
void* MEM_resize(void* p, int32_t newsize);

// Inspection.
uint32_t MEMCLASS_largestfree(int cls);
uint32_t MEMCLASS_totalfree(int cls);
bool MEMCLASS_validate(int cls);
bool MEM_validate(void);
typedef void (*MEM_PRINTER)(const char* format, ...);
void MEMCLASS_print(int cls, const char* format, MEM_PRINTER printer);
void MEMCLASS_dump(int cls);
void MEM_dump(void);
bool MEMSYS_validaddress(const void* address, uint32_t size, uint32_t reserved);
static_assert(sizeof(MEMCLASS) == 92);
