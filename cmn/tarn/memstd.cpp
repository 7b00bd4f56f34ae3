// Manages heaps, called classes, each laid over one region of memory. A region is a chain of
// blocks with 16-byte headers in address order, held between a low and a high system block, and
// the class record itself sits in the low one. Free blocks are also linked in a ring ordered by
// address. Allocation takes a block from that ring and gives back what is left over, while freeing
// merges a block with its free neighbours. The low bits of a block's flags index the class table,
// which is how a bare data pointer leads back to its class, so a class must be created before use.
#define TARN_ASSERT_FILE "cmn\\memstd"
#include "cmn/tarn/memstd.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/win/crt.h"
#include "port/win/win.h"

// Stands in when a caller passes type 0. Its class bits also choose the class for
// MEMCLASS_largestfree(0) and MEM_dump.
uint32_t MEM_currenttype;

namespace {

// Indexed by class number, with null for a class that does not exist. MEM_restore allows for one
// class being entered in two slots.
MEMCLASS* gClasses[MEM_MAX_CLASSES];

// Written directly after a block's data when the class uses sentinels. checkBlock compares them to
// detect writes past the end.
const uint8_t kBend[4] = {0x42, 0x45, 0x4E, 0x44};
const char kDashes[] = "--------------------------------------------------------------------------------------";

inline uintptr_t A(const void* p) { return reinterpret_cast<uintptr_t>(p); }
inline uint8_t* B(uintptr_t a) { return reinterpret_cast<uint8_t*>(a); }
inline MEMBLOCK* H(uintptr_t a) { return reinterpret_cast<MEMBLOCK*>(a); }
// The distance between header and data is fixed at 16 bytes, and headerOf relies on the same
// number.
inline uint8_t* dataOf(MEMBLOCK* b) { return reinterpret_cast<uint8_t*>(b) + 16; }
inline MEMBLOCK* headerOf(const void* p) { return H(A(p) - 16); }
// The free links occupy the first 8 data bytes. This is why a block always gets room for at least
// 8 bytes, even for a request of 0.
inline MEMFREELINKS* links(MEMBLOCK* b) { return reinterpret_cast<MEMFREELINKS*>(dataOf(b)); }
inline uint32_t roundDown(uintptr_t v, uint32_t a) { return uint32_t(v & ~uintptr_t(a - 1)); }
// Works only when a is a power of two: 0x1234 with 16 gives 0x1240. The result is cut to 32 bits,
// as in roundDown.
inline uint32_t roundUp(uintptr_t v, uint32_t a) { return uint32_t((v + a - 1) & ~uintptr_t(a - 1)); }
inline bool isPow2(uint32_t v) { return v && !(v & (v - 1)); }
// Counts from header to header, so it includes the 16 header bytes and any slack. b->next must not
// be null.
inline uint32_t span(MEMBLOCK* b) { return uint32_t(A(b->next) - A(b)); }

// The ring's end marker. links() applied to it must land on c->freelinks, so that member has to
// lie 16 bytes after freesentinel in the class record. The list code can then treat the list head
// like any other block.
MEMBLOCK* sentinel(MEMCLASS* c) { return &c->freesentinel; }

// Holds the class mutex until the end of the scope, or does nothing for a class created without
// one.
struct Lock {
    MEMCLASS* c;
    explicit Lock(MEMCLASS* cls) : c(cls) {
        if (c->usemutex) MUTEX_lock(&c->mutex);
    }
    ~Lock() {
        if (c->usemutex) MUTEX_unlock(&c->mutex);
    }
};

// The trailer is the extra bytes plus the name with its terminator: extra 8 and the name "abc"
// give 12. The name is found through b->size, so this must run before the size is changed.
uint32_t trailerSize(MEMCLASS* c, MEMBLOCK* b, const uint8_t* data) {
    uint32_t t = c->extra;
    if (b->flags & MEM_NAMED) t += uint32_t(std::strlen(reinterpret_cast<const char*>(data + b->size + c->extra))) + 1;
    return t;
}

// Bytes a used block occupies after its data address: at least 8, plus its trailer.
uint32_t usedLength(MEMCLASS* c, MEMBLOCK* b) {
    uint8_t* d = dataOf(b);
    return (b->size < 8 ? 8 : b->size) + trailerSize(c, b, d);
}

// Needs no special case for the first or last block, because the sentinel closes the ring. The
// block's own links and signature are left alone, so callers restamp the signature themselves.
void unlinkFree(MEMBLOCK* b) {
    MEMFREELINKS* l = links(b);
    links(l->prevfree)->nextfree = l->nextfree;
    links(l->nextfree)->prevfree = l->prevfree;
}

// Inserts a block into the address-ordered free list, walking from the nearer end.
void insertFree(MEMCLASS* c, MEMBLOCK* b) {
    MEMBLOCK* s = sentinel(c);
    MEMBLOCK* first = c->freelinks.nextfree;
    MEMBLOCK* last = c->freelinks.prevfree;
    MEMBLOCK* after;  // b goes right after this one
    if (first == s) {
        after = s;
    } else if (A(b) < A(first) / 2 + A(last) / 2) {
        // The midpoint is built from halved addresses so that the sum cannot wrap. With free
        // blocks at 0x1000 and 0x9000, anything below 0x5000 is searched for from the low end.
        after = s;
        while (links(after)->nextfree != s && A(links(after)->nextfree) < A(b)) after = links(after)->nextfree;
    } else {
        // Walks down to the nearest free block below b. Reaching the sentinel means b becomes the
        // first entry.
        after = last;
        while (after != s && A(after) > A(b)) after = links(after)->prevfree;
    }
    MEMBLOCK* before = links(after)->nextfree;
    links(b)->nextfree = before;
    links(b)->prevfree = after;
    links(after)->nextfree = b;
    links(before)->prevfree = b;
    // A free block's size is its whole span including the header, whereas a used block's size is
    // the bytes requested. b->next must therefore be set before this function is called.
    b->size = span(b);
    // The name and sentinel bits are dropped because a free block has no trailer.
    b->flags = uint16_t((c->flags & MEM_CLASSMASK) | MEM_FREEBLOCK);
    b->signature = MEMSIGNATUREFB;
}

// Reads the name and extra count from the class, so those must be filled in first. The prev and
// next pointers are left to the caller.
void writeSystemBlock(MEMBLOCK* b, MEMCLASS* c, uint16_t flags, uint32_t size, const char* suffix) {
    b->signature = MEMSIGNATURESB;
    b->flags = flags;
    b->size = size;
    uint8_t* t = dataOf(b) + size;
    std::memset(t, 0, c->extra);
    if (flags & MEM_SENTINEL) std::memcpy(t, kBend, 4);
    // The limit of 13 includes the terminator, so long class names are cut to fit the space kept
    // for them.
    if (flags & MEM_NAMED) std::snprintf(reinterpret_cast<char*>(t + c->extra), 13, "%s %s", c->name, suffix);
}

MEMCLASS* classOfType(uint32_t memtype) { return gClasses[memtype & MEM_CLASSMASK]; }

const char* blockName(MEMCLASS* c, MEMBLOCK* b) {
    // A free block's size includes its header and no name follows it, so its trailer position
    // would be meaningless.
    if (!(b->flags & MEM_NAMED) || (b->flags & MEM_FREEBLOCK)) return "";
    return reinterpret_cast<const char*>(dataOf(b) + b->size + c->extra);
}

void printSignature(const char* fmt, MEMBLOCK* b) {
    const char* sig = reinterpret_cast<const char*>(&b->signature);
    // The first byte goes into the high half, so the number reads in the same order as the two
    // characters printed beside it.
    unsigned value = (unsigned(uint8_t(sig[0])) << 8) | uint8_t(sig[1]);
    SYS_printf(fmt, unsigned(A(dataOf(b))), sig, value);
}

// Validation of one block: 0 when sound, else the error number.
int checkBlock(MEMBLOCK* b) {
    switch (b->signature) {
        case MEMSIGNATURESB:
            return (b->flags & MEM_SYSTEMBLOCK) ? 0 : 2;
        case MEMSIGNATUREFB: {
            if (!(b->flags & MEM_FREEBLOCK)) return -1;  // fails without a message
            MEMFREELINKS* l = links(b);
            for (MEMBLOCK* n : {l->nextfree, l->prevfree}) {
                // 24 bytes are the header plus the two links. The address is tested before the
                // neighbour's signature is read, since a damaged link may point anywhere. The
                // ring's sentinel passes because it carries the system signature.
                if (!MEMSYS_validaddress(n, 24, 0)) return 1;
                if (n->signature != MEMSIGNATUREFB && n->signature != MEMSIGNATURESB) return 1;
            }
            return 0;
        }
        case MEMSIGNATUREMB:
            if ((b->flags & MEM_SENTINEL) && std::memcmp(dataOf(b) + b->size, kBend, 4) != 0) return 3;
            return 0;
        default:
            return 4;
    }
}

// Call this only after checkBlock has returned 0, because it follows the links without testing
// their addresses. Used blocks are compared along the block chain, free blocks along the free
// ring.
int checkLinks(MEMBLOCK* b) {
    if (b->signature == MEMSIGNATUREMB) {
        if (b->next && b->next->prev != b) return 5;
        if (b->prev && b->prev->next != b) return 5;
    } else if (b->signature == MEMSIGNATUREFB) {
        if (links(links(b)->nextfree)->prevfree != b || links(links(b)->prevfree)->nextfree != b) return 5;
    } else if (b->signature == MEMSIGNATURESB) {
        if (!(b->flags & MEM_SYSTEMBLOCK)) return 2;
    }
    return 0;
}

void reportValidate(int err, MEMCLASS* c, MEMBLOCK* b) {
    static const char* const kMessages[] = {
        nullptr,
        "MEM_validate - ERROR IN FREE LIST.  BLOCK '%s' ADR 0x%x, LENGTH %d\nSentinel ADR 0x%x, VALUE '%4.4s'\n",
        "MEM_validate - SYSTEM BLOCK WITH INVALID TYPE FOUND.  BLOCK '%s' ADR 0x%x, LENGTH %d\nSentinel ADR 0x%x, VALUE '%4.4s'\n",
        "MEM_validate - INVALID BLOCK '%s' ADR 0x%x, LENGTH %d\nSentinel ADR 0x%x, VALUE '%4.4s'\n",
        "MEM_validate - UNRECOGNISED SIGNATURE ON BLOCK '%s' ADR 0x%x, LENGTH %d\nSentinel ADR 0x%x, VALUE '%4.4s'\n",
        "MEM_validate - ERROR IN NEXT/PREV POINTERS AT BLOCK '%s' ADR 0x%x, LENGTH %d\nSentinel ADR 0x%x, VALUE '%4.4s'\n",
    };
    if (!SYS_reporterrors) return;
    // This error belongs to no single block, so b is null here and must not be touched.
    if (err == 6) {
        SYS_printf("MEM_validate - FREE LIST IS CORRUPT\n");
        return;
    }
    if (err < 1 || err > 5) return;
    // The name is only trusted on a block whose signature we know.
    const char* name = (b->signature == MEMSIGNATUREMB || b->signature == MEMSIGNATURESB) ? blockName(c, b) : "";
    char safeName[64];
    Crt_FormatTrunc(safeName, sizeof(safeName), "%s", name);
    uint8_t* d = dataOf(b);
    char value[5] = {};
    // With a damaged size this address may lie anywhere, so it is read only if it proves
    // accessible. Otherwise the value prints as empty.
    if (MEMSYS_validaddress(d + b->size, 4, 0)) std::memcpy(value, d + b->size, 4);
    SYS_printf(kMessages[err], safeName, unsigned(A(d)), int(b->size), unsigned(A(d + b->size)), value);
}

}  // namespace

// ---- start and classes ----------------------------------------------------------------------

MEMCLASS* MEMCLASS_get(int cls) { return (cls >= 0 && cls < MEM_MAX_CLASSES) ? gClasses[cls] : nullptr; }

// Lays out a region as low system block, one free block and high system block, and returns the
// free block's size, or 0 for a bad class number. The region must have room for all three, and
// classalignment must be a power of two. An existing entry for the class number is replaced.
uint32_t MEMCLASS_create(int cls, const char* name, void* base, uint32_t size, uint32_t granularity,
                         uint32_t classalignment, uint32_t extra, int sentinels, int names, int usemutex) {
    if (cls < 0 || cls >= MEM_MAX_CLASSES) {
        SYS_printf("MEMCLASS_create - CLASS NUMBER OF %d IS OUT OF RANGE. SHOULD BE 0..%d\n", cls, MEM_MAX_CLASSES);
        return 0;
    }
    if (sentinels && extra < 4) extra = 4;  // the sentinel is the first four extra bytes
    uintptr_t b = A(base);
    MEMBLOCK* low = H(b);
    // The class record lives in the region it manages, so it lasts exactly as long as that memory
    // does.
    MEMCLASS* c = reinterpret_cast<MEMCLASS*>(dataOf(low));
    std::memset(c, 0, sizeof(*c));
    Crt_FormatTrunc(c->name, sizeof(c->name), "%s", name ? name : "");
    c->granularity = granularity;
    c->classalignment = classalignment;
    c->extra = extra;
    c->flags = uint32_t(cls) | (names ? uint32_t(MEM_NAMED) : 0u) | (sentinels ? uint32_t(MEM_SENTINEL) : 0u);
    c->usemutex = usemutex ? 1 : 0;
    if (c->usemutex) MUTEX_create(&c->mutex);

    // Leaves room at the top for a 16-byte header, the extra bytes and 32 more, which hold the
    // block's short name.
    MEMBLOCK* high = H(b + size - extra - 48);
    // Skips the low block and its trailer, then aligns the first data address. With a base that is
    // a multiple of 128, extra 8 and alignment 128, base + 291 rounds down to base + 256, which
    // puts the first free header at base + 240.
    uintptr_t firstData = roundDown(b + 155 + extra + classalignment, classalignment);
    MEMBLOCK* free = H(firstData - 16);

    writeSystemBlock(low, c, uint16_t(c->flags | MEM_SYSTEMBLOCK), sizeof(MEMCLASS), "LOW");
    writeSystemBlock(high, c, uint16_t(c->flags | MEM_SYSTEMBLOCK | MEM_HIGH), 0, "HIGH");
    low->prev = nullptr;
    low->next = free;
    free->prev = low;
    free->next = high;
    high->prev = free;
    high->next = nullptr;
    c->first = low;
    c->last = high;

    MEMBLOCK* s = sentinel(c);
    s->signature = MEMSIGNATURESB;
    s->flags = uint16_t(c->flags | MEM_SYSTEMBLOCK);
    s->size = 0x7FFFFFFF;
    s->next = s->prev = nullptr;
    // Both links point at the sentinel, which is the empty ring insertFree expects.
    c->freelinks.nextfree = c->freelinks.prevfree = s;
    insertFree(c, free);
    gClasses[cls] = c;
    return free->size;
}

// Class 0 gets 8 extra bytes: four for the sentinel and four for the user word of MEM_setuser.
// Granularity is 16 and class alignment 128.
uint32_t MEM_initadr(void* base, uint32_t size) {
    if (gClasses[0]) {
        // Re-creating class 0 would lay a new class over live blocks: refuse.
        SYS_printf("MEM_initadr - MB_RAM CLASS IS ALREADY CREATED.  MEM_init CALLED TWICE?\n");
        return 0;
    }
    return MEMCLASS_create(0, "RAM", base, size, 16, 128, 8, 1, 1, 1);
}

uint32_t MEM_initsize(uint32_t size) {
    SYS_addexitfunc(MEM_restore);
    if (gClasses[0]) {
        SYS_printf("MEM_initadr - MB_RAM CLASS IS ALREADY CREATED.  MEM_init CALLED TWICE?\n");
        return 0;
    }
    void* base = Win_ReserveHeap(size);
    if (!base) return 0;
    uint32_t r = MEM_initadr(base, size);
    if (!r) {
        Win_ReleaseHeap(base);
        return 0;
    }
    // Set after creation because MEMCLASS_create zeroes the record. MEM_restore uses it to know
    // which regions to give back to the system.
    gClasses[0]->osbase = base;
    return r;
}

// Asks for 0x4000000 bytes, which is 64 MiB.
uint32_t MEM_init(void) {
    uint32_t r = MEM_initsize(0x4000000);
    if (!r) SYS_printf("MEM_init - UNABLE TO ALLOCATE %d BYTES OF MEMORY\n", 0x4000000);
    return r;
}

// Classes 0 and 1 are not handed out. When the table is full the result is MEM_MAX_CLASSES, a
// number MEMCLASS_create refuses.
int MEMCLASS_getfree(void) {
    for (int i = 2; i < MEM_MAX_CLASSES; ++i)
        if (!gClasses[i]) return i;
    SYS_printf("MEMCLASS_getfree - NO FREE CLASSES.  %d IS MAXIMUM\n", MEM_MAX_CLASSES);
    return MEM_MAX_CLASSES;
}

// Wipes the record but does not release the region, which is left to the caller. osbase is put
// back after the wipe so that the region can still be found through it.
bool MEMCLASS_destroy(int cls) {
    MEMCLASS* c = MEMCLASS_get(cls);
    if (!c) return false;
    if (c->usemutex) MUTEX_destroy(&c->mutex);
    void* osbase = c->osbase;
    std::memset(c, 0, sizeof(*c));
    c->osbase = osbase;
    gClasses[cls] = nullptr;
    return true;
}

void MEMCLASS_freeall(int cls) {
    MEMCLASS* c = MEMCLASS_get(cls);
    if (!c) return;
    MEMBLOCK* b = c->first;
    while (b) {
        if (b->signature != MEMSIGNATUREMB || (b->flags & (MEM_FREEBLOCK | MEM_SYSTEMBLOCK))) {
            b = b->next;
            continue;
        }
        // The block below is used or system (free neighbours are always merged), so it stays
        // put while this one is freed and merged: go on from it.
        MEMBLOCK* before = b->prev;
        // A block that could not be freed would still be in the chain and be met again without
        // end, so the walk stops here.
        if (!MEM_free(dataOf(b))) return;
        b = before->next;
    }
}

// Only forgets the classes. Regions, mutexes and blocks are left as they are.
void MEMCLASS_reset(void) { std::memset(gClasses, 0, sizeof(gClasses)); }

void MEM_restore(void) {
    // Clears the later of two slots that hold the same class, so that it is destroyed and released
    // only once.
    for (int i = 1; i < MEM_MAX_CLASSES; ++i)
        for (int j = 0; j < i; ++j)
            if (gClasses[i] && gClasses[i] == gClasses[j]) {
                gClasses[i] = nullptr;
                break;
            }
    // Goes downwards so that class 0 comes last. A class whose region was allocated from class 0
    // is then destroyed while its record is still in valid memory.
    for (int i = MEM_MAX_CLASSES - 2; i >= 0; --i) {
        MEMCLASS* c = gClasses[i];
        if (!c) continue;
        // Read before the destroy and released after it, because the destroy writes to the record
        // inside that region.
        void* osbase = c->osbase;
        MEMCLASS_destroy(i);
        if (osbase) Win_ReleaseHeap(osbase);
    }
}

// ---- allocation -----------------------------------------------------------------------------

void* MEM_allocaligna(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memtype,
                      bool report) {
    // Class 0 must exist even when the request names another class.
    if (!gClasses[0]) {
        if (report) SYS_printf("MEM_alloc - MEMORY MANAGER NOT INITIALIZED\nrequested: %d\n", size);
        return nullptr;
    }
    if (memtype == 0) memtype = MEM_currenttype;
    if (alignment && !isPow2(alignment)) {
        if (report) SYS_printf("MEM_alloc - ALIGNMENT NOT POWER OF 2\n");
        return nullptr;
    }
    MEMCLASS* c = classOfType(memtype);
    if (!c) {
        SYS_printf("MEM_allocaligna - MEMORY CLASS %d IS NOT CREATED.\n", int(memtype & MEM_CLASSMASK));
        return nullptr;
    }
    if (size < 0) {
        if (SYS_reporterrors)
            SYS_printf("MEM_alloc - INVALID SIZE REQUESTED\nrequested '%s': %d\navailable: %d. memtype %04x MB_LOW\n",
                       name ? name : "", size, int(MEMCLASS_largestfree(int(memtype & MEM_CLASSMASK))), memtype);
        return nullptr;
    }
    Lock lock(c);
    // An explicit alignment wins, then the class alignment if the type asks for it, then the
    // granularity.
    uint32_t a = alignment ? alignment : ((memtype & MEM_CLASSALIGN) ? c->classalignment : c->granularity);
    uint32_t trailer = c->extra + ((c->flags & MEM_NAMED) && name ? uint32_t(std::strlen(name)) + 1 : 0);
    // Summed in 64 bits so that a huge size cannot wrap to a small one. The total adds the header
    // and the worst alignment loss: size 100 with the name "abc", extra 8 and alignment 16 needs
    // 112, and 112 + 16 + 15 = 143 in total.
    uint64_t need64 = uint64_t(uint32_t(size) < 8 ? 8 : uint32_t(size)) + trailer;
    uint64_t total64 = need64 + 16 + (a - 1);
    MEMBLOCK* s = sentinel(c);
    MEMBLOCK* found = nullptr;
    bool high = memtype & MEM_HIGH;
    if (total64 <= 0x7FFFFFFFull) {
        uint32_t total = uint32_t(total64);
        if (!(memtype & MEM_LARGEST)) {
            // First fit from the chosen end: the lowest block that is large enough, or the highest
            // for MEM_HIGH. Both f->size and total include the header.
            for (MEMBLOCK* f = high ? links(s)->prevfree : links(s)->nextfree; f != s;
                 f = high ? links(f)->prevfree : links(f)->nextfree)
                if (f->size >= total) {
                    found = f;
                    break;
                }
        } else {
            // Starting one below the total makes the first comparison a size check too. Only a
            // strictly larger block replaces the choice, so on a tie the one met first stays.
            uint32_t best = total - 1;
            for (MEMBLOCK* f = high ? links(s)->prevfree : links(s)->nextfree; f != s;
                 f = high ? links(f)->prevfree : links(f)->nextfree)
                if (f->size - 16 > best) {
                    best = f->size - 16;
                    found = f;
                }
        }
    }
    if (!found) {
        if (report)
            SYS_printf("MEM_alloc - OUT OF MEMORY\nrequested '%s': %d\navailable: %d. memtype %04x\n", name ? name : "",
                       size, int(MEMCLASS_largestfree(int(memtype & MEM_CLASSMASK))), memtype);
        return nullptr;
    }
    uint32_t need = uint32_t(need64);
    uint32_t total = uint32_t(total64);
    MEMBLOCK* b = found;
    uint32_t bspan = b->size;
    // The neighbours are saved now because the new header may overlap the old one and overwrite
    // these fields.
    MEMBLOCK* oldNext = b->next;
    MEMBLOCK* oldPrev = b->prev;
    unlinkFree(b);
    b->flags &= uint16_t(~MEM_FREEBLOCK);
    // Restamps the old header. The new one may land at another address, and the stale one must not
    // pass for a free or used block.
    b->signature = MEMSIGNATUREOB;

    // It is data + offset that gets aligned, not data itself. From the low end, a block at 0x1000
    // with alignment 0x80 and offset 0 gives 0x108F rounded down to 0x1080, so the header is at
    // 0x1070. MEM_HIGH places the data as near the top of the block as alignment allows.
    uintptr_t data = high ? roundDown(A(b) + offset + bspan - need, a) - offset
                          : roundDown(A(b) + offset + a + 15, a) - offset;
    MEMBLOCK* h = H(data - 16);
    h->prev = oldPrev;
    h->next = oldNext;
    // The chain now skips from the block below straight to h. Bytes between the old and the new
    // header count as slack of the block below until releaseArea reclaims them.
    if (oldPrev) oldPrev->next = h;
    if (oldNext) oldNext->prev = h;

    // Splits only if more than granularity + 47 bytes remain, so at least 64 with a granularity of
    // 16. A smaller rest stays as slack instead of becoming a tiny free block.
    if (bspan - total > c->granularity + 47) {
        if (!high) {
            MEMBLOCK* r = H(roundUp(data + need, c->granularity));
            r->prev = h;
            r->next = oldNext;
            h->next = r;
            if (oldNext) oldNext->prev = r;
            insertFree(c, r);
        } else {
            // The old header stays as the free lower part. b->next must point to h before
            // insertFree, which takes the size from it.
            b->prev = oldPrev;
            b->next = h;
            h->prev = b;
            if (oldPrev) oldPrev->next = b;
            insertFree(c, b);
        }
    }

    uint32_t flags = memtype | (c->flags & (MEM_NAMED | MEM_SENTINEL));
    // Without this, later calls would look for a name after the trailer and read whatever lies
    // there.
    if (!name) flags &= ~uint32_t(MEM_NAMED);
    h->signature = MEMSIGNATUREMB;
    h->flags = uint16_t(flags);
    h->size = uint32_t(size);
    // The trailer starts right at the requested size without rounding, so even a one-byte overrun
    // hits the sentinel. Zeroing the extra bytes also starts the user word at 0; the data area
    // itself is not cleared.
    uint8_t* t = B(data) + size;
    std::memset(t, 0, c->extra);
    if (flags & MEM_SENTINEL) std::memcpy(t, kBend, 4);
    if (flags & MEM_NAMED) std::memcpy(t + c->extra, name, std::strlen(name) + 1);
    return B(data);
}

void* MEM_alloc(const char* name, int32_t size, uint32_t memtype) {
    return MEM_allocaligna(name, size, 0, 0, memtype, true);
}
// Like MEM_alloc, but running out of memory returns null without a report.
void* MEM_tryalloc(const char* name, int32_t size, uint32_t memtype) {
    return MEM_allocaligna(name, size, 0, 0, memtype, false);
}
void* MEM_allocalign(const char* name, int32_t size, uint32_t alignment, uint32_t offset, uint32_t memtype) {
    return MEM_allocaligna(name, size, alignment, offset, memtype, true);
}
void* MEM_allocsize(int32_t size) { return MEM_allocaligna(nullptr, size, 0, 0, MEM_currenttype, true); }
void* MEM_tryallocsize(int32_t size) { return MEM_allocaligna(nullptr, size, 0, 0, MEM_currenttype, false); }

// ---- blocks ---------------------------------------------------------------------------------

bool MEM_ptrok(const void* p) {
    uintptr_t a = A(p);
    // Treats the first and last 2048 bytes of the address space as null, which also catches small
    // offsets from a null pointer.
    if (a < 2048 || a > uintptr_t(0) - 2048) {
        SYS_printf("MEM_size - NULL POINTER\n");
        return false;
    }
    return true;
}

namespace {

// Frees the area [area, end) (headers already unlinked as needed) and returns alignment slack
// of the used block below it to the free space.
void releaseArea(MEMCLASS* c, MEMBLOCK* area, MEMBLOCK* prev, MEMBLOCK* next) {
    // Finds where the used block below really ends and moves the free area down to that point.
    // With its data at 0x1010, size 20 and a trailer of 8, it ends at 0x102C, rounded up to
    // 0x1030. A free area that began at 0x1070 then begins at 0x1030.
    if (prev && prev->signature == MEMSIGNATUREMB && !(prev->flags & (MEM_FREEBLOCK | MEM_SYSTEMBLOCK))) {
        uintptr_t end = roundUp(A(dataOf(prev)) + usedLength(c, prev), c->granularity);
        if (end < A(area)) {
            area->signature = MEMSIGNATUREOB;
            area = H(end);
        }
    }
    // The links must be in place before insertFree, which measures the area through next.
    area->prev = prev;
    area->next = next;
    if (prev) prev->next = area;
    if (next) next->prev = area;
    insertFree(c, area);
}

}  // namespace

// Null counts as success. The class comes from the header's flags before the signature is checked,
// because the lock that guards the check belongs to the class.
bool MEM_free(void* p) {
    if (!p) return true;
    MEMBLOCK* b = headerOf(p);
    MEMCLASS* c = gClasses[b->flags & MEM_CLASSMASK];
    if (!c) {
        if (SYS_reporterrors)
            printSignature("MEM_free - NOT A MEMBLOCK. MEMCLASS NULL. BLOCK @ 0x%08x, SIGNATURE '%2.2s' (0x%02x)\n", b);
        return false;
    }
    Lock lock(c);
    if (b->signature != MEMSIGNATUREMB) {
        if (SYS_reporterrors)
            printSignature("MEM_free - NOT A MEMBLOCK.  BLOCK @ 0x%08x, SIGNATURE '%2.2s' (0x%02x)\n", b);
        return false;
    }
    // A second free of the same pointer now fails the signature test instead of linking the block
    // twice.
    b->signature = MEMSIGNATUREOB;
    MEMBLOCK* area = b;
    MEMBLOCK* prev = b->prev;
    MEMBLOCK* next = b->next;
    // A free block below takes over the whole area, so its header becomes the start. The system
    // blocks at both ends carry another signature, which stops merging at the edge of the region.
    if (prev && prev->signature == MEMSIGNATUREFB) {
        unlinkFree(prev);
        prev->signature = MEMSIGNATUREOB;
        area = prev;
        prev = prev->prev;
    }
    // The block above is absorbed by stepping over it, so two free blocks do not end up side by
    // side.
    if (next && next->signature == MEMSIGNATUREFB) {
        unlinkFree(next);
        next->signature = MEMSIGNATUREOB;
        next = next->next;
    }
    releaseArea(c, area, prev, next);
    return true;
}

// Returns the size requested, or set by the last resize, not the space the block occupies.
uint32_t MEM_size(const void* p) {
    if (!MEM_ptrok(p)) return 0;
    MEMBLOCK* mb = headerOf(p);
    TARN_ASSERT(mb->signature == MEMSIGNATUREMB);
    return mb->size;
}

uint32_t MEM_gettype(const void* p) { return MEM_ptrok(p) ? headerOf(p)->flags : 0; }

// Points into the block's own trailer, so the name is valid only until the block is freed or
// resized.
const char* MEM_getname(const void* p) {
    if (!MEM_ptrok(p)) return nullptr;
    MEMBLOCK* b = headerOf(p);
    MEMCLASS* c = gClasses[b->flags & MEM_CLASSMASK];
    if (!c || !(b->flags & MEM_NAMED)) return nullptr;
    return reinterpret_cast<const char*>(static_cast<const uint8_t*>(p) + b->size + c->extra);
}

// The user word is the second four of the extra bytes, hence the need for at least 8. A result of
// 0 can mean either an unset word or a block without one. It is copied bytewise because an odd
// block size leaves it unaligned.
uint32_t MEM_getuser(const void* p) {
    if (!MEM_ptrok(p)) return 0;
    MEMBLOCK* b = headerOf(p);
    MEMCLASS* c = gClasses[b->flags & MEM_CLASSMASK];
    if (!c || !(b->flags & MEM_USERWORD) || c->extra < 8) return 0;
    uint32_t w;
    std::memcpy(&w, static_cast<const uint8_t*>(p) + b->size + 4, 4);
    return w;
}

bool MEM_setuser(void* p, uint32_t word) {
    if (!MEM_ptrok(p)) return false;
    MEMBLOCK* b = headerOf(p);
    MEMCLASS* c = gClasses[b->flags & MEM_CLASSMASK];
    if (!c || !(b->flags & MEM_USERWORD) || c->extra < 8) return false;
    std::memcpy(static_cast<uint8_t*>(p) + b->size + 4, &word, 4);
    return true;
}

// Resizes in place and returns the same pointer. If there is too little room the block grows only
// as far as it can, so a caller must check MEM_size afterwards. A size of -1 asks for all the room
// there is.
void* MEM_resize(void* p, int32_t newsize) {
    if (!MEM_ptrok(p)) return nullptr;
    MEMBLOCK* b = headerOf(p);
    MEMCLASS* c = gClasses[b->flags & MEM_CLASSMASK];
    if (!c || b->signature != MEMSIGNATUREMB) {
        SYS_printf("MEM_resize - NOT A MEMBLOCK\n");
        return p;
    }
    if (newsize < -1) {
        // A bad value leaves the block as it was.
        SYS_printf("MEM_resize - BAD RESIZE VALUE %d\n", newsize);
        return p;
    }
    Lock lock(c);
    MEMBLOCK* next = b->next;
    // Absorbs a free block above first, so that its space counts as room for growing and the rest
    // left by shrinking joins it.
    if (next && next->signature == MEMSIGNATUREFB) {
        unlinkFree(next);
        next->signature = MEMSIGNATUREOB;
        next = next->next;
        b->next = next;
        if (next) next->prev = b;
    }
    uint8_t* data = dataOf(b);
    // Measured while b->size still has the old value, since the name is found through it.
    uint32_t trailer = trailerSize(c, b, data);
    uint32_t room = uint32_t(A(next) - A(data));
    // For -1 this is a size meant to exceed the room, so that the next step cuts it to what is
    // available.
    uint32_t want = newsize == -1 ? 0x40000000u : uint32_t(newsize);
    if (uint64_t(trailer) + (want < 8 ? 8 : want) > room) want = room - trailer;
    // The sentinel, user word and name must stay directly behind the data. Shrinking from 100 to
    // 40 with a trailer of 12 moves bytes 100 to 111 down to 40. The two ranges can overlap, hence
    // MEM_move.
    MEM_move(data + want, data + b->size, trailer);
    b->size = want;
    uintptr_t end = roundUp(A(data) + (want < 8 ? 8 : want) + trailer, 16);
    if (end < A(next)) {
        uint32_t rest = roundDown(A(next) - end, 16);
        // A rest of 768 bytes or less stays with this block as slack, even if it came from the
        // free block just absorbed. It is reclaimed when the block above is freed.
        if (rest > 768) {
            MEMBLOCK* r = H(end);
            r->prev = b;
            r->next = next;
            b->next = r;
            if (next) next->prev = r;
            insertFree(c, r);
        }
    }
    return p;
}

// ---- inspection -----------------------------------------------------------------------------

uint32_t MEMCLASS_largestfree(int cls) {
    // Here 0 means the class of the current type, while MEMCLASS_totalfree takes 0 as class 0. The
    // result includes the 16-byte header, so a request of that size does not fit. No lock is
    // taken, and MEM_allocaligna calls this while holding it.
    MEMCLASS* c = MEMCLASS_get(cls == 0 ? int(MEM_currenttype & MEM_CLASSMASK) : cls);
    if (!c) return 0;
    uint32_t best = 0;
    MEMBLOCK* s = sentinel(c);
    for (MEMBLOCK* f = links(s)->nextfree; f != s; f = links(f)->nextfree)
        if (f->size > best) best = f->size;
    return best;
}

uint32_t MEMCLASS_totalfree(int cls) {
    MEMCLASS* c = MEMCLASS_get(cls);
    if (!c) return 0;
    uint32_t sum = 0;
    MEMBLOCK* s = sentinel(c);
    // Headers are subtracted here, so the sum is lower than the total MEMCLASS_print shows.
    for (MEMBLOCK* f = links(s)->nextfree; f != s; f = links(f)->nextfree) sum += f->size - 16;
    return sum;
}

bool MEMCLASS_validate(int cls) {
    MEMCLASS* c = MEMCLASS_get(cls);
    if (!c) return false;
    int err = 0;
    MEMBLOCK* bad = nullptr;
    {
        Lock lock(c);
        // Stops at the first fault, since pointers beyond a damaged block cannot be relied on. The
        // links are checked only once the block itself is sound.
        for (MEMBLOCK* b = c->first; b && !err; b = b->next) {
            err = checkBlock(b);
            if (!err) err = checkLinks(b);
            if (err) bad = b;
        }
        if (!err) {
            MEMBLOCK* s = sentinel(c);
            // Follows the free ring forwards and then backwards. Both walks must pass only free
            // blocks and end at the sentinel; stopping anywhere else is error 6.
            MEMBLOCK* f = links(s)->nextfree;
            while (f != s && f->signature == MEMSIGNATUREFB && (f->flags & MEM_FREEBLOCK)) f = links(f)->nextfree;
            if (f != s) err = 6;
            f = links(s)->prevfree;
            while (!err && f != s && f->signature == MEMSIGNATUREFB && (f->flags & MEM_FREEBLOCK))
                f = links(f)->prevfree;
            if (!err && f != s) err = 6;
        }
    }
    // Printing happens after the lock has been released. The error -1 fails the check without a
    // message.
    if (err > 0) reportValidate(err, c, bad);
    return err == 0;
}

bool MEM_validate(void) {
    for (int i = 0; i < MEM_MAX_CLASSES; ++i)
        if (gClasses[i] && !MEMCLASS_validate(i)) return false;
    return true;
}

void MEMCLASS_print(int cls, const char* format, MEM_PRINTER printer) {
    printer("Name                                Address        Size      Actual Type  CRC Sentinel\n");
    printer("%s\n", kDashes);
    MEMCLASS* c = MEMCLASS_get(cls);
    if (!c) {
        printer("Not initialized\n");
        return;
    }
    uint32_t totalFree = 0;
    for (MEMBLOCK* b = c->first; b; b = b->next) {
        bool isFree = b->signature == MEMSIGNATUREFB;
        uint8_t* d = dataOf(b);
        // The last block has no next to measure against, so its actual size prints as 0.
        uint32_t actual = b->next ? span(b) : 0;
        uint32_t crc = 0;
        if (isFree) {
            totalFree += b->size;
            // Skips the 8 bytes of links, so the checksum does not change when only the ring
            // around the block does. 24 is the header plus those links.
            if (b->size > 24) crc = CRC16_calc(d + 8, b->size - 24, 0xFBEA);
        } else if (b->signature == MEMSIGNATUREMB && b->size) {
            crc = CRC16_calc(d, b->size, 0xFBEA);
        }
        int err = checkBlock(b);
        char user[8] = {};
        if (b->signature == MEMSIGNATUREMB && (b->flags & MEM_USERWORD) && c->extra >= 8) {
            uint32_t w;
            std::memcpy(&w, d + b->size + 4, 4);
            if (w) Crt_FormatTrunc(user, sizeof(user), "%.4s", reinterpret_cast<const char*>(&w));
        }
        // The format must take these arguments in this order: name, address, size, actual size,
        // flags, checksum, state and user text.
        printer(format, isFree ? "   SPACE " : blockName(c, b), (unsigned long)A(d), (unsigned long)b->size,
                (unsigned long)actual, unsigned(b->flags), unsigned(crc), err == 0 ? "ok" : "BAD", user);
        printer("\n");
    }
    printer("\nTOTAL FREE MEMORY: %ld ($%08lx)\n", long(totalFree), (unsigned long)totalFree);
    printer("%s\n", kDashes);
}

// Each line formatted into 512 bytes and printed unchanged on the alert channel.
void MEMCLASS_dump(int cls) { MEMCLASS_print(cls, "%-34.34s %08lx %11lu %11lu %04x %04x %3s %s", ASSERT_printf); }

void MEM_dump(void) { MEMCLASS_dump(int(MEM_currenttype & MEM_CLASSMASK)); }

bool MEMSYS_validaddress(const void* address, uint32_t size, uint32_t) {
    if (!address) return false;
    // hi is one past the last byte. A range that wraps around the address space is refused.
    uintptr_t lo = A(address), hi = lo + size;
    if (hi < lo) return false;
    // Inside a class region: the region is ours and writable.
    for (MEMCLASS* c : gClasses)
        if (c && lo >= A(c->first) && hi <= A(c->last) + 64) return true;
    // Elsewhere ask the system's map of the process.
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    bool ok = false;
    char line[512];
    // The lowest address not yet covered. Neighbouring mappings can cover a range together: 0x1F00
    // to 0x2100 passes over 0x1000-0x2000 and then 0x2000-0x3000. A gap leaves this address
    // unmatched, and the result stays false.
    uintptr_t need = lo;
    while (std::fgets(line, sizeof(line), maps)) {
        unsigned long long a = 0, b = 0;
        char perms[8] = {};
        if (std::sscanf(line, "%llx-%llx %7s", &a, &b, perms) != 3) continue;
        if (need >= a && need < b) {
            // Memory that is mapped but not both readable and writable counts as invalid.
            if (perms[0] != 'r' || perms[1] != 'w') break;
            need = uintptr_t(b);
            if (need >= hi) {
                ok = true;
                break;
            }
        }
    }
    std::fclose(maps);
    return ok;
}
