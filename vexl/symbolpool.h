// Name-to-value maps of the loader: the global symbol pool (name to address) and the two
// constructor registries (type name to a constructor and a destructor). Open addressing with
// linear probing; a removal leaves a plain hole, so a search runs past empty slots. The pool
// keeps a checksum of its contents so the game can tell whether something wrote over it.
// Main thread only.
#pragma once

#include <cstdint>

namespace Vexl {

// The pool's own block: the value, then a copy of the name with its NUL.
struct SymbolEntry {
    uint32_t mValue;
    char mName[1];
};

namespace VexlInternal {
// The resolver list: kept for callers that register one; look-ups do not consult it.
struct FunctionEntry {
    void* mpFunction;
    FunctionEntry* mpPrev;
    FunctionEntry* mpNext;
};
}  // namespace VexlInternal

class SymbolPool {
public:
    SymbolPool();
    ~SymbolPool();
    SymbolPool(const SymbolPool&) = delete;
    SymbolPool& operator=(const SymbolPool&) = delete;

    // Slots of a pool's first table (256 at start).
    static void SetDefaultTableSize(uint32_t size);
    static uint32_t GetDefaultTableSize();

    // Copies the name into a new entry and inserts it; returns the pool's copy of the name.
    const char* AddSymbol(const char* name, uint32_t value);
    // Puts an entry into the table; a name already present is reported and inserted anyway.
    // Leaves the checksum alone.
    void Insert(const char* name, SymbolEntry* entry);
    void RemoveSymbol(const char* name);
    // The value with found true; 0 and false when absent. found may be null.
    uint32_t Find(const char* name, bool* found) const;
    // Frees every entry and the resolver list; the table stays.
    void Clear();
    bool IsSymbolTableValid() const { return ComputeChecksum() == mChecksum; }
    uint32_t ComputeChecksum() const;
    static uint32_t Hash(const char* name);

    uint32_t GetCount() const { return mCount; }
    uint32_t GetSize() const { return mSize; }
    bool HasTable() const { return mpTable != nullptr; }

    // Slot iteration: GetFirst, then GetNext until IsEnd.
    uint32_t GetFirst() const { return GetNext(UINT32_MAX); }
    uint32_t GetNext(uint32_t slot) const;
    bool IsEnd(uint32_t slot) const { return !mpTable || slot >= mSize; }
    const char* GetName(uint32_t slot) const { return mpTable[slot]->mName; }
    uint32_t GetValue(uint32_t slot) const { return mpTable[slot]->mValue; }
    template <class F>
    void ForEach(F f) const {
        for (uint32_t s = GetFirst(); !IsEnd(s); s = GetNext(s)) f(GetName(s), GetValue(s));
    }

    void AddResolver(void* function);
    void RemoveResolver(void* function);

private:
    SymbolEntry** AllocateTable(uint32_t size);
    // The slot holding the name, or -1.
    int32_t FindSlot(const char* name) const;
    void Grow();

    uint32_t mCount;
    uint32_t mSize;
    SymbolEntry** mpTable;
    uint32_t mChecksum;
    VexlInternal::FunctionEntry* mpResolvers;
};

// Two pools keyed by the same type name: the constructor and the destructor of each type.
class ConstructorRegistry {
public:
    typedef void (*Function)(void);

    void Register(const char* type, Function constructor, Function destructor);
    void Unregister(const char* type);
    Function GetConstructor(const char* type) const;
    Function GetDestructor(const char* type) const;
    void Clear();
    const SymbolPool& Constructors() const { return mConstructors; }
    const SymbolPool& Destructors() const { return mDestructors; }

private:
    SymbolPool mConstructors;
    SymbolPool mDestructors;
};

}  // namespace Vexl
