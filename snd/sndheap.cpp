/*
 * Manages one block of memory as a first-fit heap whose bookkeeping sits outside the data.
 * Descriptors are kept in address order in a table that grows down from the top of the block, and
 * gaps are not recorded but found as the space between neighbours. SNDI_alloc inserts a
 * descriptor, SNDI_free removes it, and both move the limit by the 8 bytes it takes. The map
 * functions walk the same table under the library lock.
 */
#include "snd/sndheap.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "snd/sndsys.h"

namespace {

SNDI_HEAP* gHeap;

SNDI_HEAPDESC* Desc(int32_t k) {
    return reinterpret_cast<SNDI_HEAPDESC*>(uintptr_t(gHeap->tabletop)) + k;
}

// The count is stored negated, so Desc(gHeap->count) is the next free slot of the table.
int32_t Blocks() { return -gHeap->count; }

// Descriptor i of the blocks in address order (0 = lowest address).
SNDI_HEAPDESC* Nth(int32_t i) { return Desc(-i); }

uint32_t EndOf(const SNDI_HEAPDESC* d) { return d->offset + d->size; }

// First gap of at least size bytes below cut; -1 when none. Also the insertion place.
int32_t FindGap(uint32_t size, int32_t cut, int32_t* place) {
    uint32_t start = 0;
    for (int32_t i = 0; i < Blocks(); ++i) {
        // A gap is cut off at the cut, so no block can reach into the room the table needs.
        int32_t end = int32_t(Nth(i)->offset) < cut ? int32_t(Nth(i)->offset) : cut;
        // With blocks at 0 (size 32) and 80 (size 64), a request for 48 fits between them: start
        // 32, place 1.
        if (end - int32_t(start) >= int32_t(size)) {
            *place = i;
            return int32_t(start);
        }
        start = EndOf(Nth(i));
    }
    if (cut - int32_t(start) >= int32_t(size)) {
        *place = Blocks();
        return int32_t(start);
    }
    return -1;
}

}  // namespace

void SNDI_heapinit(void* block, uint32_t size) {
    uintptr_t base = uintptr_t(block);
    gHeap = static_cast<SNDI_HEAP*>(block);
    gHeap->database = uint32_t((base + 24 + 15) & ~uintptr_t(15));
    gHeap->tabletop = uint32_t(base + size - 8);
    gHeap->size = size;
    // 47 is the 24-byte header, at most 15 bytes of alignment and the first descriptor's 8. Data
    // below the limit thus stays clear of the next free descriptor slot for any alignment of the
    // block.
    gHeap->limit = int32_t(size) - 47;
    // Starts above the limit, so the first allocation is sure to lower it.
    gHeap->lowestroom = int32_t(size) - 15;
    gHeap->count = 0;
}

void SNDI_heapforget(void) { gHeap = nullptr; }

const SNDI_HEAP* SNDI_heap(void) { return gHeap; }

void* SNDI_alloc(uint32_t size) {
    // Anything larger would round up to 0x80000000 or wrap, and the sizes are compared as signed
    // numbers.
    if (!gHeap || size > 0x7FFFFFF0u) return nullptr;
    size = (size + 15) & ~15u;
    // Every block must stay below the limit that holds after its own descriptor is added, or a
    // later descriptor would be written over the top of the highest block.
    int32_t cut = gHeap->limit - 8;
    if (Blocks() > 0 && int32_t(EndOf(Nth(Blocks() - 1))) > cut) return nullptr;
    int32_t place = 0;
    int32_t start = FindGap(size, cut, &place);
    if (start < 0) return nullptr;
    // Moves from the last entry down, so none is overwritten before it has been copied.
    for (int32_t i = Blocks(); i > place; --i) *Nth(i) = *Nth(i - 1);
    *Nth(place) = SNDI_HEAPDESC{uint32_t(start), size};
    gHeap->count -= 1;
    gHeap->limit -= 8;
    // Uses the limit already lowered for the new descriptor: a first block of 112 in a heap of
    // 409600 leaves 409545 - 112 = 409433.
    int32_t room = gHeap->limit - (start + int32_t(size));
    if (room < gHeap->lowestroom) gHeap->lowestroom = room;
    return reinterpret_cast<void*>(uintptr_t(gHeap->database + uint32_t(start)));
}

void SNDI_free(void* address) {
    if (!gHeap || !address) return;
    uint32_t offset = uint32_t(uintptr_t(address)) - gHeap->database;
    for (int32_t i = 0; i < Blocks(); ++i) {
        if (Nth(i)->offset != offset) continue;
        // Closing the table is all it takes to merge free space, because the gap now runs between
        // the remaining neighbours.
        for (int32_t j = i; j < Blocks() - 1; ++j) *Nth(j) = *Nth(j + 1);
        gHeap->count += 1;
        gHeap->limit += 8;
        return;
    }
}

void SNDI_memclear(void* address, uint32_t bytes) { std::memset(address, 0, bytes); }

// The result is the cut size when the range was too long, but the limit itself when it fitted; the
// size to use is in *size either way.
int32_t SNDI_heapclamp(int32_t* offset, int32_t* size) {
    if (*offset + *size > gHeap->limit) {
        *size = gHeap->limit - *offset;
        return *size;
    }
    return gHeap->limit;
}

int SNDSYS_heapusage(void) {
    if (!SNDI_initialised() || !gHeap) return SND_ERR_NOTINIT;
    // The lowest room never rises, so this is the peak. The product is formed in 64 bits because a
    // size times 100 can exceed 32.
    return int((int64_t(gHeap->size) - gHeap->lowestroom) * 100 / gHeap->size);
}

int SNDSYS_heapmap(void) {
    if (SNDI_initialised()) SNDI_printheapmap(nullptr, 0);
    return SND_OK;
}

void SNDI_unlockall(void) {
    while (SNDI_locknesting() > 0) SNDSYS_unlock();
    SNDSYS_heapmap();
}

int SNDI_bufprintf(char** position, const char* format, ...) {
    if (!format) return 0;
    va_list args;
    va_start(args, format);
    int n;
    if (position) {
        n = std::vsprintf(*position, format, args);
        // Leaves the position on the terminator, so the next call continues the text.
        if (n > 0) *position += n;
    } else {
        n = std::vprintf(format, args);
    }
    va_end(args);
    return n;
}

namespace {

// The debug output hook: nothing listens on this platform.
int DebugOutput(char*, int32_t) { return 0; }

// A buffered line is written only when it fits in the room left, terminator included.
bool Put(char** pos, int32_t* room, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(*pos, size_t(*room), format, args);
    va_end(args);
    // vsnprintf returns the full length even when it cuts the text, so n == room already means the
    // last character was lost. The partial line is then removed.
    if (n < 0 || n >= *room) {
        **pos = 0;
        return false;
    }
    *pos += n;
    *room -= n;
    return true;
}

const char* const kHeader[3] = {"\n", "SND library main RAM heap map.\n", "------------------------------\n"};

int PrintToBuffer(char* buf, int32_t size) {
    // The three heading lines take 1 + 31 + 31 characters, 64 bytes with the terminator, so their
    // results need no check.
    if (size < 64) return SND_ERR_DRIVER;
    char* pos = buf;
    int32_t room = size;
    for (const char* line : kHeader) Put(&pos, &room, "%s", line);
    // Held for the whole walk, so the entries and the total describe one state of the heap. Each
    // way out has to release it.
    SNDSYS_lock();
    int32_t total = 0;
    int32_t count = gHeap ? -gHeap->count : 0;
    for (int32_t k = 0; k < count; ++k) {
        SNDI_HEAPDESC d = *Desc(-k);
        total += int32_t(d.size);
        if (room < 30 || !Put(&pos, &room, "addr: %-6i size: %i\n", int32_t(d.offset), int32_t(d.size))) {
            SNDSYS_unlock();
            return SND_ERR_DRIVER;
        }
    }
    SNDSYS_unlock();
    if (room < 32 || !Put(&pos, &room, "   Total main RAM in use: %i\n\n", total)) return SND_ERR_DRIVER;
    return DebugOutput(pos, room) ? SND_ERR_DRIVER : SND_OK;
}

int PrintToStdout() {
    for (const char* line : kHeader) SNDI_bufprintf(nullptr, "%s", line);
    int32_t total = 0;
    for (int32_t k = 0;; ++k) {
        // Each entry is read under the lock and printed outside it.
        SNDSYS_lock();
        // The count is read again for each entry, since the heap may change while the lock is
        // released for printing.
        bool more = gHeap && k < -gHeap->count;
        SNDI_HEAPDESC d = more ? *Desc(-k) : SNDI_HEAPDESC{};
        SNDSYS_unlock();
        if (!more) break;
        total += int32_t(d.size);
        SNDI_bufprintf(nullptr, "addr: %-6i size: %i\n", int32_t(d.offset), int32_t(d.size));
    }
    SNDI_bufprintf(nullptr, "   Total main RAM in use: %i\n\n", total);
    std::fflush(stdout);
    return DebugOutput(nullptr, 0) ? SND_ERR_DRIVER : SND_OK;
}

}  // namespace

int SNDI_printheapmap(char* buf, int32_t size) { return buf ? PrintToBuffer(buf, size) : PrintToStdout(); }
