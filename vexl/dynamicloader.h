// The loader of the game's data files: relocatable ELF32 MIPS objects that hold data only
// (models, render methods, textures, constants). A file the caller has read into memory is
// prepared in place: its pointers are relocated, its undefined symbols resolved against files
// loaded earlier, a callback, the global symbol pool and objects allocated on demand, and every
// symbol of a registered type becomes a live object. The file's memory stays the caller's and
// must outlive the loader; a file is edited in place, so an image loads only once.
//
// Files are not trusted: every section, symbol, name and relocation is checked against the
// image before anything in it is changed, and a file that fails is refused whole (untouched,
// with a message); a refused loader finds nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "vexl/elf32.h"
#include "vexl/symbolpool.h"

namespace Vexl {

// What the look-ups hand back.
struct SymbolRecord {
    SymbolRecord() : mpName(nullptr), mpType(nullptr), mpAddress(nullptr), mDefined(0) {}
    const char* mpName;
    const char* mpType;  // "" for a symbol without a type
    void* mpAddress;     // null when the symbol has none
    uint32_t mDefined;   // 0 when the file left the symbol undefined
};
static_assert(sizeof(SymbolRecord) == 16);

// The System V hash of a name (bytes taken as signed), low 8 bits: the loader's bucket.
uint32_t ElfHash(const char* name);

// The stamp every file's "LASTCHANGELIST" symbols must carry.
const char* GetLibraryStamp();

class DynamicLoader {
public:
    // Functions of the symbol-type registry: make a live object of a loaded symbol, and end it.
    typedef void (*ConstructFunction)(void* symbol, DynamicLoader* loader);
    typedef void (*DestroyFunction)(void* object);
    // Functions of the run-time allocation registry.
    typedef void* (*AllocateFunction)(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    typedef void (*FreeFunction)(void* object, uint32_t extra);
    // The caller's resolver of undefined names: the address, found set when it knows the name.
    typedef void* (*ResolverFunction)(const char* name, bool* found);

    enum { kNumBuckets = 256 };

    // One per loaded file, in the process-wide list of loaded files.
    struct SymbolTable {
        SymbolTable* mpNext;
        SymbolTable* mpPrev;
        char* mpStrings;
        uint32_t mResolved;
        uint32_t mNumSymbols;
        Elf::Symbol* mpSymbols;
        Elf::SectionHeader* mpSections;
        Elf::Header* mpHeader;
        int32_t mBuckets[kNumBuckets];  // symbol indices, -1 when empty
        int32_t* mpChains;              // next index per symbol, -1 at the end
        ResolverFunction mResolver;
        uint32_t mStringsSize;
    };

    struct DestructorEntry {
        DestroyFunction mDestroy;
        void* mpObject;
    };
    struct RuntimeAllocDestructorEntry {
        FreeFunction mFree;
        void* mpObject;
        uint32_t mExtra;
        RuntimeAllocDestructorEntry* mpNext;
    };
    static_assert(sizeof(RuntimeAllocDestructorEntry) == 16);

    // Initialise, resolve, check the version stamp.
    DynamicLoader(void* file, uint32_t size, ResolverFunction resolver = nullptr);
    // A file in two parts: offsets at or beyond firstSize address the second part (offset minus
    // firstSize), which holds secondSize bytes. Resolving may be left for a later Resolve.
    DynamicLoader(void* file, uint32_t firstSize, void* second, uint32_t secondSize, bool skipResolve,
                  ResolverFunction resolver);
    // Frees the symbol table, destroys the constructed objects in reverse order of construction,
    // then frees the run-time allocations, most recent first.
    ~DynamicLoader();
    DynamicLoader(const DynamicLoader&) = delete;
    DynamicLoader& operator=(const DynamicLoader&) = delete;

    // Checks the file and prepares its tables; false when the file is refused.
    bool Initialize(ResolverFunction resolver);
    // Applies the relocations and constructs the objects; runs once.
    void Resolve();
    // True when every "LASTCHANGELIST" symbol carries the library's stamp and there is one.
    bool CheckVersion();
    // Drops the symbol table; the objects stay alive and look-ups find nothing.
    void FreeSymbols();
    bool IsRefused() const { return mRefused != 0; }

    // The symbol of that type and name.
    bool GetAddr(const char* type, const char* name, void** address) const;
    // The older form: any type, this file first, then the other loaded files. Warns.
    void* GetAddr(const char* name) const;
    // From *index on, the next symbol of that type; *index is left after it.
    bool FindNextSymbol(const char* type, int32_t* index, SymbolRecord* record) const;
    void* FindNextSymbolAddress(const char* type, int32_t* index) const;
    uint32_t GetSymbolCount() const;
    SymbolRecord GetSymbolRecord(int32_t index) const;
    int32_t FindSymbolIndex(const char* name) const;  // -1 when absent
    void* GetBuffer() const { return mpFile; }

    // What the objects' constructors confine their records to. The bytes from p to the end of
    // the file's data section holding it (0 when none holds it: outside the file, or in the
    // loader's own tables).
    uint32_t RoomAt(const void* p) const;
    bool Holds(const void* p, uint32_t size) const;
    // Whether relocation wrote an address into the word at place: of the file's own data, or
    // (external set) of a symbol resolved outside the file. Any other word is no address.
    bool IsAddress(const void* place, bool* external = nullptr) const;
    // A pointer word of the file: null, or an address of size bytes of the file's data, or,
    // with externalOk, of a symbol resolved outside the file.
    bool IsConfinedPointer(const void* place, uint64_t size, bool externalOk) const;
    // A pointer word of the file: null, or the address of a terminated text of the file's data.
    bool IsConfinedText(const void* place) const;
    uint32_t GetNumObjects() const { return mNumObjects; }

    // Name to address: the library's globals and what callers register.
    static SymbolPool gSymbolPool;
    // Type name to (construct, destroy).
    static ConstructorRegistry gSymbolTypeRegistry;
    // Type name to (allocate, free).
    static ConstructorRegistry gRuntimeAllocRegistry;
    // A file with a wrong or missing stamp asserts while this is on (the default).
    static bool gAssertOnIncompatibleElf;

    static void RegisterGlobalSymbol(const char* name, const void* address);
    static void UnregisterGlobalSymbol(const char* name);
    static void* FindGlobalSymbol(const char* name, bool* found);
    // A bank's shapes enter the global pool as "shape_" and the long name (when it has at most
    // 4 characters) or the directory name without trailing blanks; the first bank to register a
    // name keeps it. Unregistering removes only names that still point at this bank's shapes.
    static void RegisterShapes(const void* bank);
    static void UnregisterShapes(const void* bank);
    static int AddShapeSymbol(const char* name, const void* shape);

private:
    void* MapRange(uint32_t offset, uint32_t size) const;
    bool Refuse(const char* why);
    void ConstructObjects();
    void* ResolveUndefined(const char* name, const char* type, bool* found);

    SymbolTable* mpSymbolTable;
    uint32_t mNumObjects;
    DestructorEntry* mpDestructors;
    RuntimeAllocDestructorEntry* mpRuntimeAllocs;
    uint8_t* mpFile;
    uint32_t mFirstSize;
    uint8_t* mpSecond;
    uint32_t mSecondSize;
    uint32_t mRefused;
    // Places relocated into addresses, sorted: inside the file, and of symbols resolved outside.
    std::vector<uint32_t> mInternalPlaces;
    std::vector<uint32_t> mExternalPlaces;
};

}  // namespace Vexl
