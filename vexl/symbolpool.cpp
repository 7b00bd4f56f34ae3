#include "vexl/symbolpool.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/device.h"

static_assert(sizeof(void*) == 4, "pool values hold addresses");

namespace Vexl {

namespace {

uint32_t HashName(const char* name) {
    uint32_t h = 2166136261u;
    for (const unsigned char* p = (const unsigned char*)name; *p; ++p) h = (h ^ *p) * 16777619u;
    return h;
}

}  // namespace

SymbolPool::SymbolPool() : mpEntries(nullptr), mCapacity(0), mCount(0), mLookups{} {}

SymbolPool::~SymbolPool() {
    Clear();
    if (mpEntries) Free(mpEntries, mCapacity * sizeof(Entry));
    mpEntries = nullptr;
    mCapacity = 0;
}

int32_t SymbolPool::Slot(const char* name) const {
    if (!mCapacity) return -1;
    uint32_t mask = mCapacity - 1;
    for (uint32_t i = HashName(name) & mask;; i = (i + 1) & mask) {
        if (!mpEntries[i].name) return -1;
        if (std::strcmp(mpEntries[i].name, name) == 0) return (int32_t)i;
    }
}

void SymbolPool::Grow() {
    uint32_t capacity = mCapacity ? mCapacity * 2 : 64;
    Entry* entries = (Entry*)Alloc(capacity * sizeof(Entry), "Vexl::SymbolPool");
    if (!entries) return;
    std::memset(entries, 0, capacity * sizeof(Entry));
    for (uint32_t i = 0; i < mCapacity; ++i) {
        if (!mpEntries[i].name) continue;
        uint32_t j = HashName(mpEntries[i].name) & (capacity - 1);
        while (entries[j].name) j = (j + 1) & (capacity - 1);
        entries[j] = mpEntries[i];
    }
    if (mpEntries) Free(mpEntries, mCapacity * sizeof(Entry));
    mpEntries = entries;
    mCapacity = capacity;
}

void SymbolPool::Insert(const char* name, uint32_t value) {
    if (!name) return;
    if (Slot(name) >= 0) {
        SYS_printf("Vexl::SymbolPool::Insert() - Duplicate global symbol name added to pool");
        return;
    }
    // Keep the table at most half full so probes stay short.
    if ((mCount + 1) * 2 > mCapacity) Grow();
    if ((mCount + 1) * 2 > mCapacity) return;  // out of memory: the hook has reported it
    uint32_t size = (uint32_t)std::strlen(name) + 1;
    char* copy = (char*)Alloc(size, "Vexl::SymbolEntry");
    if (!copy) return;
    std::memcpy(copy, name, size);
    uint32_t mask = mCapacity - 1;
    uint32_t i = HashName(name) & mask;
    while (mpEntries[i].name) i = (i + 1) & mask;
    mpEntries[i].name = copy;
    mpEntries[i].value = value;
    ++mCount;
}

void SymbolPool::Remove(const char* name) {
    if (!name) return;
    int32_t slot = Slot(name);
    if (slot < 0) return;
    uint32_t mask = mCapacity - 1;
    uint32_t i = (uint32_t)slot;
    Free(mpEntries[i].name, (uint32_t)std::strlen(mpEntries[i].name) + 1);
    mpEntries[i].name = nullptr;
    --mCount;
    // Shift later members of the probe run back so no lookup stops at the hole.
    for (uint32_t j = (i + 1) & mask; mpEntries[j].name; j = (j + 1) & mask) {
        uint32_t home = HashName(mpEntries[j].name) & mask;
        bool movable = (j > i) ? (home <= i || home > j) : (home <= i && home > j);
        if (movable) {
            mpEntries[i] = mpEntries[j];
            mpEntries[j].name = nullptr;
            i = j;
        }
    }
}

uint32_t SymbolPool::Find(const char* name, bool* found) const {
    if (found) *found = false;
    if (!name) return 0;
    int32_t slot = Slot(name);
    if (slot >= 0) {
        if (found) *found = true;
        return mpEntries[slot].value;
    }
    for (LookupFunction f : mLookups) {
        if (!f) continue;
        bool ok = false;
        uint32_t value = f(name, &ok);
        if (ok) {
            if (found) *found = true;
            return value;
        }
    }
    return 0;
}

void SymbolPool::Clear() {
    for (uint32_t i = 0; i < mCapacity; ++i) {
        if (!mpEntries[i].name) continue;
        Free(mpEntries[i].name, (uint32_t)std::strlen(mpEntries[i].name) + 1);
        mpEntries[i].name = nullptr;
    }
    mCount = 0;
}

bool SymbolPool::AddLookupFunction(LookupFunction function) {
    for (LookupFunction& f : mLookups)
        if (!f) {
            f = function;
            return true;
        }
    return false;
}

void TypeRegistry::Register(const char* type, Function first, Function second) {
    mFirst.Insert(type, (uint32_t)(uintptr_t)first);
    mSecond.Insert(type, (uint32_t)(uintptr_t)second);
}

void TypeRegistry::Unregister(const char* type) {
    mFirst.Remove(type);
    mSecond.Remove(type);
}

TypeRegistry::Function TypeRegistry::GetFirst(const char* type) const {
    bool found;
    uint32_t v = mFirst.Find(type, &found);
    return found ? (Function)(uintptr_t)v : nullptr;
}

TypeRegistry::Function TypeRegistry::GetSecond(const char* type) const {
    bool found;
    uint32_t v = mSecond.Find(type, &found);
    return found ? (Function)(uintptr_t)v : nullptr;
}

void TypeRegistry::Clear() {
    mFirst.Clear();
    mSecond.Clear();
}

}  // namespace Vexl
