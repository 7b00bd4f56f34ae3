/*
 * Stores copies of names with 32-bit values in an open-addressed slot table and keeps a checksum
 * of the contents. AddSymbol builds an entry, Insert probes for a slot, and Grow doubles the array
 * once its last slot fills, sending the entries back through Insert. Find and RemoveSymbol both
 * locate an entry through FindSlot. AddSymbol, RemoveSymbol and Clear store a fresh checksum after
 * their change. ConstructorRegistry keeps two such pools in step under one type name.
 */
#include "vexl/symbolpool.h"

#include <cstddef>
#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/device.h"

static_assert(sizeof(void*) == 4, "pool values hold addresses");

namespace Vexl {

namespace {

uint32_t gDefaultTableSize = 256;

// Four bytes of value, the characters and the NUL: gView takes 5 + 5 = 10. Free is given the same
// figure, so a stored name must keep its length.
uint32_t EntrySize(const char* name) { return (uint32_t)std::strlen(name) + 5; }

struct CrcTable {
    uint32_t words[256];
    CrcTable() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            words[n] = c;
        }
    }
};

// The table is built on the first call, so it is ready even when a pool is filled during static
// initialization.
uint32_t CrcByte(uint32_t crc, uint8_t byte) {
    static const CrcTable table;
    return table.words[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

}  // namespace

SymbolPool::SymbolPool()
    : mCount(0), mSize(gDefaultTableSize), mpTable(nullptr), mChecksum(0), mpResolvers(nullptr) {
    mChecksum = ComputeChecksum();
}

SymbolPool::~SymbolPool() {
    Clear();
    if (mpTable) Free(mpTable, mSize * sizeof(SymbolEntry*));
    mpTable = nullptr;
}

// Zero becomes 1 because Insert divides by the size. Pools that already have a table keep theirs.
void SymbolPool::SetDefaultTableSize(uint32_t size) { gDefaultTableSize = size ? size : 1; }
uint32_t SymbolPool::GetDefaultTableSize() { return gDefaultTableSize; }

// Bytes are sign-extended, so the result does not depend on whether char is signed. For ab, h is
// 97, then 3104 ^ 98 ^ 97 = 3107, which is slot 35 of 256.
uint32_t SymbolPool::Hash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) h = (h << 5) ^ (uint32_t)(int32_t)(int8_t)*p ^ h;
    return h;
}

SymbolEntry** SymbolPool::AllocateTable(uint32_t size) {
    SymbolEntry** table = (SymbolEntry**)Alloc(size * sizeof(SymbolEntry*), "Vexl::SymbolPool::mpSymbolTable");
    if (table) std::memset(table, 0, size * sizeof(SymbolEntry*));
    return table;
}

const char* SymbolPool::AddSymbol(const char* name, uint32_t value) {
    if (!name) return nullptr;
    SymbolEntry* entry = (SymbolEntry*)Alloc(EntrySize(name), "Vexl::SymbolEntry");
    if (!entry) return nullptr;
    entry->mValue = value;
    std::memcpy(entry->mName, name, std::strlen(name) + 1);
    Insert(entry->mName, entry);
    mChecksum = ComputeChecksum();
    return entry->mName;
}

void SymbolPool::Insert(const char* name, SymbolEntry* entry) {
    if (!name || !entry) return;
    bool found = false;
    Find(name, &found);
    if (found) SYS_printf("Vexl::SymbolPool::Insert() - Duplicate global symbol name added to pool");
    if (!mpTable) {
        mSize = gDefaultTableSize;
        mpTable = AllocateTable(mSize);
        if (!mpTable) return;
    }
    uint32_t slot = Hash(name) % mSize;
    while (mpTable[slot]) slot = (slot + 1) % mSize;
    mpTable[slot] = entry;
    if (++mCount >= mSize) Grow();
}

// Slots depend on the table size, so entries cannot be copied across as they lie. The count
// restarts at 0 because Insert counts each one again, and a duplicate name is reported again here.
void SymbolPool::Grow() {
    const uint32_t oldSize = mSize;
    SymbolEntry** old = mpTable;
    SymbolEntry** table = AllocateTable(oldSize * 2);
    if (!table) return;
    mpTable = table;
    mSize = oldSize * 2;
    mCount = 0;
    for (uint32_t i = 0; i < oldSize; ++i)
        if (old[i]) Insert(old[i]->mName, old[i]);
    Free(old, oldSize * sizeof(SymbolEntry*));
}

int32_t SymbolPool::FindSlot(const char* name) const {
    if (!mpTable || !name) return -1;
    // Holes left by removals do not end a run, so the search may cover the whole table.
    uint32_t slot = Hash(name) % mSize;
    // An absent name therefore costs a pass over the whole table.
    for (uint32_t probes = 0; probes <= mSize; ++probes) {
        if (mpTable[slot] && std::strcmp(mpTable[slot]->mName, name) == 0) return (int32_t)slot;
        slot = (slot + 1) % mSize;
    }
    return -1;
}

// A stored value can itself be 0, so only found tells a zero symbol from a missing one.
uint32_t SymbolPool::Find(const char* name, bool* found) const {
    const int32_t slot = FindSlot(name);
    if (found) *found = slot >= 0;
    return slot >= 0 ? mpTable[slot]->mValue : 0;
}

void SymbolPool::RemoveSymbol(const char* name) {
    const int32_t slot = FindSlot(name);
    if (slot < 0) return;
    SymbolEntry* entry = mpTable[slot];
    // The size is read from the block before it goes. The caller's name may be this very copy, so
    // nothing reads it afterwards.
    Free(entry, EntrySize(entry->mName));
    mpTable[slot] = nullptr;
    --mCount;
    mChecksum = ComputeChecksum();
}

void SymbolPool::Clear() {
    if (mpTable)
        for (uint32_t i = 0; i < mSize; ++i) {
            if (!mpTable[i]) continue;
            Free(mpTable[i], EntrySize(mpTable[i]->mName));
            mpTable[i] = nullptr;
        }
    mCount = 0;
    while (mpResolvers) {
        VexlInternal::FunctionEntry* next = mpResolvers->mpNext;
        Free(mpResolvers, sizeof(VexlInternal::FunctionEntry));
        mpResolvers = next;
    }
    // An emptied pool is a valid one.
    mChecksum = ComputeChecksum();
}

// Entries are taken in slot order, value low byte first, so the same symbols lying in other slots
// can give another result.
uint32_t SymbolPool::ComputeChecksum() const {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t s = GetFirst(); !IsEnd(s); s = GetNext(s)) {
        const SymbolEntry* entry = mpTable[s];
        for (int i = 0; i < 4; ++i) crc = CrcByte(crc, uint8_t(entry->mValue >> (8 * i)));
        for (const char* p = entry->mName; *p; ++p) crc = CrcByte(crc, (uint8_t)*p);
    }
    return crc;
}

// GetFirst passes UINT32_MAX, whose + 1 wraps to 0, so the scan starts at slot 0.
uint32_t SymbolPool::GetNext(uint32_t slot) const {
    if (!mpTable) return UINT32_MAX;
    for (uint32_t s = slot + 1; s < mSize; ++s)
        if (mpTable[s]) return s;
    return mSize;
}

void SymbolPool::AddResolver(void* function) {
    auto* entry = (VexlInternal::FunctionEntry*)Alloc(sizeof(VexlInternal::FunctionEntry),
                                                      "VexlInternal::FunctionEntry new");
    if (!entry) return;
    entry->mpFunction = function;
    entry->mpPrev = nullptr;
    entry->mpNext = mpResolvers;
    if (mpResolvers) mpResolvers->mpPrev = entry;
    mpResolvers = entry;
}

void SymbolPool::RemoveResolver(void* function) {
    for (VexlInternal::FunctionEntry* e = mpResolvers; e; e = e->mpNext) {
        if (e->mpFunction != function) continue;
        if (e->mpPrev)
            e->mpPrev->mpNext = e->mpNext;
        else
            mpResolvers = e->mpNext;
        if (e->mpNext) e->mpNext->mpPrev = e->mpPrev;
        Free(e, sizeof(VexlInternal::FunctionEntry));
        // Only the newest registration of the function goes. Leaving here also keeps the loop from
        // reading the freed entry.
        return;
    }
}

void ConstructorRegistry::Register(const char* type, Function constructor, Function destructor) {
    mConstructors.AddSymbol(type, (uint32_t)(uintptr_t)constructor);
    mDestructors.AddSymbol(type, (uint32_t)(uintptr_t)destructor);
}

void ConstructorRegistry::Unregister(const char* type) {
    mConstructors.RemoveSymbol(type);
    mDestructors.RemoveSymbol(type);
}

// An unknown type yields 0 from Find and so a null function.
ConstructorRegistry::Function ConstructorRegistry::GetConstructor(const char* type) const {
    return (Function)(uintptr_t)mConstructors.Find(type, nullptr);
}

ConstructorRegistry::Function ConstructorRegistry::GetDestructor(const char* type) const {
    return (Function)(uintptr_t)mDestructors.Find(type, nullptr);
}

void ConstructorRegistry::Clear() {
    mConstructors.Clear();
    mDestructors.Clear();
}

}  // namespace Vexl
