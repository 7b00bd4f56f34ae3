// The SND library's heap: one block the game hands over, carved first-fit into 16-byte granules.
// A six-word header sits at the block start; 8-byte descriptors grow down from the block top
// in address order, so the data area and the table compete for the same room.
#pragma once

#include <cstdint>

struct SNDI_HEAP {
    uint32_t database;    // first 16-byte boundary at or after the block + 24
    uint32_t tabletop;    // descriptor 0: block + size - 8
    uint32_t size;
    int32_t limit;        // bytes usable from the data base; 8 less per descriptor
    int32_t lowestroom;   // smallest room ever left above a newly placed block
    int32_t count;        // 0 or minus the number of blocks
};
struct SNDI_HEAPDESC {
    uint32_t offset;  // from the data base
    uint32_t size;
};
static_assert(sizeof(void*) == 4, "the heap header stores 32-bit addresses");
static_assert(sizeof(SNDI_HEAP) == 24);
static_assert(sizeof(SNDI_HEAPDESC) == 8);

void SNDI_heapinit(void* block, uint32_t size);
void SNDI_heapforget(void);
const SNDI_HEAP* SNDI_heap(void);
void* SNDI_alloc(uint32_t size);
// Addresses that do not start a block are ignored.
void SNDI_free(void* address);
void SNDI_memclear(void* address, uint32_t bytes);
int32_t SNDI_heapclamp(int32_t* offset, int32_t* size);
// Peak use in percent; -10 before start-up.
int SNDSYS_heapusage(void);
int SNDSYS_heapmap(void);
void SNDI_unlockall(void);

// The heap map: into buf (at least 64 bytes) or, with a null buf, to the standard output.
// 0, or -6 when the buffer is too small.
int SNDI_printheapmap(char* buf, int32_t size);
// Formats at *position and moves it past the text; a null position prints to the standard
// output. Returns the characters written; 0 for a null format.
int SNDI_bufprintf(char** position, const char* format, ...);
