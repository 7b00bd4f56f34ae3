// Name-to-value maps of the loader: the global symbol pool (name to address) and the two type
// registries (type name to a pair of functions). Open addressing with linear probing; names
// are copied into the pool's own blocks. Main thread only.
#pragma once

#include <cstdint>

namespace Vexl {

class SymbolPool {
public:
    // Asked, in order, for a name that is not in the pool.
    typedef uint32_t (*LookupFunction)(const char* name, bool* found);
    enum { kMaxLookups = 4 };

    SymbolPool();
    ~SymbolPool();
    SymbolPool(const SymbolPool&) = delete;
    SymbolPool& operator=(const SymbolPool&) = delete;

    // A name already present asserts and keeps its old value.
    void Insert(const char* name, uint32_t value);
    void Remove(const char* name);
    // The value and found = true; else what the lookup functions answer (0 and false when none
    // knows it). found may be null.
    uint32_t Find(const char* name, bool* found) const;
    void Clear();
    uint32_t GetCount() const { return mCount; }
    // Calls f(name, value) for every entry, in table order.
    template <class F>
    void ForEach(F f) const {
        for (uint32_t i = 0; i < mCapacity; ++i)
            if (mpEntries[i].name) f(mpEntries[i].name, mpEntries[i].value);
    }
    bool AddLookupFunction(LookupFunction function);

private:
    struct Entry {
        char* name;
        uint32_t value;
    };
    int32_t Slot(const char* name) const;
    void Grow();

    Entry* mpEntries;
    uint32_t mCapacity;  // 0 or a power of two
    uint32_t mCount;
    LookupFunction mLookups[kMaxLookups];
};

// Two pools keyed by the same type name: a first and a second function per type.
class TypeRegistry {
public:
    typedef void (*Function)(void);

    void Register(const char* type, Function first, Function second);
    void Unregister(const char* type);
    Function GetFirst(const char* type) const;
    Function GetSecond(const char* type) const;
    void Clear();
    const SymbolPool& First() const { return mFirst; }
    const SymbolPool& Second() const { return mSecond; }

private:
    SymbolPool mFirst;
    SymbolPool mSecond;
};

}  // namespace Vexl
