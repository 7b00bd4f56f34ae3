/*
 * Turns relocatable ELF files already in memory into usable data, working inside the caller's
 * buffer. Construction runs Initialize, which checks the file, swaps its offsets for addresses and
 * builds a name hash, then Resolve, which patches relocations and builds typed objects over their
 * symbols, and finally a version check. Undefined names are sought in other loaded files, a
 * callback, the global pool and runtime allocators, so those must be set up before the file that
 * needs them is loaded. Look-ups return pointers into the buffer, which must therefore stay in
 * place as long as the loader.
 */
#include "vexl/dynamicloader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "vexl/constructors.h"
#include "vexl/device.h"
#include "vexl/ettobject.h"
#include "vexl/model.h"
#include "vexl/print.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"

static_assert(sizeof(void*) == 4, "loaded files hold 32-bit addresses");

namespace Vexl {

// These are shared by all loaders: the pool supplies addresses for undefined names, and the two
// registries map type texts to functions that build or allocate and to those that undo it.
SymbolPool DynamicLoader::gSymbolPool;
ConstructorRegistry DynamicLoader::gSymbolTypeRegistry;
ConstructorRegistry DynamicLoader::gRuntimeAllocRegistry;
bool DynamicLoader::gAssertOnIncompatibleElf = true;

namespace {

using namespace Elf;

const char kRuntimeAlloc[] = "RUNTIME_ALLOC::";
const char kRenderMethod[] = "RenderMethod";

// The bytes the library's own object types are built over; 0 for other constructors.
uint32_t RecordSize(DynamicLoader::ConstructFunction construct) {
    // Types are recognised by the function registered for them, not by name. A result of 0
    // switches off the size and alignment checks in ConstructObjects, so a new library type with a
    // fixed record needs a line here.
    if (construct == &Model::LoaderConstruct) return sizeof(Model);
    if (construct == &Constructors::TARConstructor) return Constructors::kToolTARSize;
    if (construct == &RenderMethod::LoaderConstruct) return sizeof(RenderMethod);
    return 0;
}
const char kStampType[] = "LASTCHANGELIST";
const uint32_t kMaxTypeLength = 127;

// Every file prepared and not yet freed, most recent first.
DynamicLoader::SymbolTable* gpLoadedFiles = nullptr;

// Asserts through the platform's error report; work goes on after Ignore.
void Assert(const char* text = "") { SYS_printf("%s", text); }

// Copying through memcpy allows reads from places that are not aligned, which Resolve reports but
// still patches.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

bool Aligned(const void* p) { return ((uintptr_t)p & 3) == 0; }

// Relies on Initialize having checked that st_name lies inside the table and that the table's last
// byte is zero.
const char* NameOf(const DynamicLoader::SymbolTable* t, const Symbol& s) { return t->mpStrings + s.st_name; }

// The type follows the name's zero byte after a 0x7F; the table ends with a zero byte, so the
// type text ends inside it.
const char* TypeOf(const DynamicLoader::SymbolTable* t, const Symbol& s) {
    // For a name "foo" at offset 10 the zero byte is at 13, so the marker is looked for at 14 and
    // the type text starts at 15. Symbols without a marker get an empty string, never null, so
    // results can go straight to strcmp.
    uint32_t after = s.st_name + (uint32_t)std::strlen(t->mpStrings + s.st_name) + 1;
    if (after < t->mStringsSize && (uint8_t)t->mpStrings[after] == 0x7F) return t->mpStrings + after + 1;
    return "";
}

bool InSection(const DynamicLoader::SymbolTable* t, const Symbol& s) {
    // Index 0 marks an undefined symbol, and reserved indices such as the one for absolute symbols
    // lie above the section count, so both fail here.
    return s.st_shndx > 0 && s.st_shndx < t->mpHeader->e_shnum;
}

uint8_t* SectionData(const DynamicLoader::SymbolTable* t, uint32_t index) {
    // Gives an address only after Initialize has replaced the file offsets in sh_offset; before
    // that the field is still an offset.
    return (uint8_t*)(uintptr_t)t->mpSections[index].sh_offset;
}

// The address a look-up reports: absolute marks first, then symbols in sections.
bool SymbolAddress(const DynamicLoader::SymbolTable* t, const Symbol& s, void** address) {
    // The loader uses st_other as a mark: 1 for an absolute address and 2, set by Resolve, for a
    // name sought outside the file. The absolute test comes first because such a symbol may also
    // carry a section index. On false the output is left untouched.
    if (s.st_other == 1) {
        *address = (void*)(uintptr_t)s.st_value;
        return true;
    }
    if (InSection(t, s)) {
        // A name resolved outside the file keeps its address as a wrapped offset from section 1,
        // so the sum is taken on the address word, not on a pointer into the section.
        *address = (void*)(uintptr_t)((uint32_t)(uintptr_t)SectionData(t, s.st_shndx) + s.st_value);
        return true;
    }
    return false;
}

// Index of the first symbol of that name in a section of the file, or -1.
int32_t FindInSections(const DynamicLoader::SymbolTable* t, const char* name) {
    // Initialize puts each symbol at the head of its chain, so among duplicates the highest index
    // is returned. A name that Resolve settled outside the file also matches, because it was given
    // section 1.
    for (int32_t i = t->mBuckets[ElfHash(name)]; i >= 0; i = t->mpChains[i]) {
        const Symbol& s = t->mpSymbols[i];
        if (InSection(t, s) && std::strcmp(NameOf(t, s), name) == 0) return i;
    }
    return -1;
}

// "__TYPE:::NAME" becomes "NAME", 0, 0x7F, "TYPE", 0 in the same bytes (two shorter).
void RewriteTypedNames(char* strings, uint32_t size) {
    for (uint32_t at = 0; at < size;) {
        char* s = strings + at;
        uint32_t length = (uint32_t)std::strlen(s);
        // The step is taken with the original length, before the text is changed, so the walk
        // stays on the original string boundaries and does not stop at the new zero bytes.
        at += length + 1;
        if (length < 2 || s[0] != '_' || s[1] != '_') continue;
        const char* mark = std::strstr(s + 2, ":::");
        if (!mark) continue;
        uint32_t typeLength = (uint32_t)(mark - (s + 2));
        if (typeLength > kMaxTypeLength) {
            // Left as it is: the type would not fit the demangling buffer.
            Assert("INTERNAL ERROR - Buffer overrun error during symbol demangling\n");
            continue;
        }
        // The type is copied out first because moving the name to the front may overwrite it.
        char type[kMaxTypeLength + 1];
        std::memcpy(type, s + 2, typeLength);
        // The 5 stands for the two underscores and three colons. "__TAR:::abc" has length 11 and
        // type length 3, leaving 3 for the name; the result is "abc", 0, 0x7F, "TAR", and the last
        // 4 of the 12 original bytes become zero. The string keeps its start, so st_name offsets
        // remain valid.
        uint32_t nameLength = length - 5 - typeLength;
        std::memmove(s, mark + 3, nameLength);
        char* p = s + nameLength;
        *p++ = 0;
        *p++ = 0x7F;
        std::memcpy(p, type, typeLength);
        p += typeLength;
        std::memset(p, 0, (size_t)(s + length + 1 - p));
    }
}

struct Range {
    // Positions are 64-bit so that a 32-bit offset plus a 32-bit size cannot wrap.
    uint64_t begin, end;
    bool structural;  // read or written by the loader itself
};

// True when some range overlaps a structural one. Other sections may overlap each other.
bool StructuralOverlap(std::vector<Range>& ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    // Sorting by start lets one pass suffice with two running ends. With a structural range 0 to
    // 52, a plain one starting at 40 is caught by structuralEnd; with plain ranges 100 to 200 and
    // 150 to 250, a structural one starting at 180 is caught by anyEnd. Empty ranges cover no byte
    // and are skipped.
    uint64_t structuralEnd = 0, anyEnd = 0;
    for (const Range& r : ranges) {
        if (r.begin == r.end) continue;
        if (r.begin < structuralEnd) return true;
        if (r.structural && r.begin < anyEnd) return true;
        anyEnd = std::max(anyEnd, r.end);
        if (r.structural) structuralEnd = std::max(structuralEnd, r.end);
    }
    return false;
}

}  // namespace

uint32_t ElfHash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; *p; ++p) {
        // Characters are added as signed bytes, so those above 0x7F subtract. "ab" goes from 0x61
        // to 0x610 + 0x62 = 0x672, and the returned low byte is 0x72. Building and searching the
        // table must use this same function, and its 0 to 255 result indexes mBuckets directly.
        h = (h << 4) + (uint32_t)(int32_t)(int8_t)*p;
        uint32_t g = h & 0xF0000000u;
        if (g) h ^= g >> 24;
        h &= ~g;
    }
    return h & 0xFF;
}

const char* GetLibraryStamp() {
    static char stamp[64];
    // Built on the first call and kept in a static buffer. CheckVersion compares it as plain text,
    // so any change to its format makes previously stamped files mismatch.
    if (!stamp[0]) std::snprintf(stamp, sizeof(stamp), "%d.%02d.%02d %s", 4, 6, 1, "Tue_June_25th_2002");
    return stamp;
}

// ---- global pool ----------------------------------------------------------------------------

void DynamicLoader::RegisterGlobalSymbol(const char* name, const void* address) {
    // Addresses are held as 32-bit words, the size that relocations write into a file.
    gSymbolPool.AddSymbol(name, (uint32_t)(uintptr_t)address);
}

void DynamicLoader::UnregisterGlobalSymbol(const char* name) { gSymbolPool.RemoveSymbol(name); }

void* DynamicLoader::FindGlobalSymbol(const char* name, bool* found) {
    return (void*)(uintptr_t)gSymbolPool.Find(name, found);
}

namespace {

// "shape_" and up to 4 characters; false when the name would not fit.
bool ShapeSymbolName(const void* bank, int n, char (&out)[11]) {
    char name[32] = {};
    const char* longName = SHAPE_longname(SHAPE_pointer(bank, n));
    // A long name of up to 4 characters is used whole; otherwise the short name is cut to 4 and
    // loses its trailing spaces, so "AB  " becomes "shape_AB". The limit comes from the 11-byte
    // output: 6 for the prefix, 4 for the name and 1 for the zero.
    if (longName && std::strlen(longName) <= 4) {
        std::memcpy(name, longName, std::strlen(longName));
    } else {
        SHAPE_name(bank, n, name);
        name[4] = 0;
        for (int len = (int)std::strlen(name); len > 0 && name[len - 1] == ' '; --len) name[len - 1] = 0;
    }
    if (std::strlen(name) > 4) {
        SYS_printf("INTERNAL ERROR: DynamicLoader::RegisterShapes - \n    Buffer overflow while constructing shape symbol\n");
        return false;
    }
    return std::snprintf(out, sizeof out, "shape_%s", name) < int(sizeof out);
}


// Calls f(symbol name, shape) for every shape of the bank whose name can be built.
template <typename F>
void ForEachShapeSymbol(const void* bank, F f) {
    if (!bank) return;
    const int count = SHAPE_count(bank);
    for (int i = 0; i < count; ++i) {
        char symbol[11];
        if (ShapeSymbolName(bank, i, symbol)) f(symbol, SHAPE_pointer(bank, i));
    }
}

}  // namespace

void DynamicLoader::RegisterShapes(const void* bank) {
    ForEachShapeSymbol(bank, [](const char* symbol, const SHAPE* shape) {
        bool found = false;
        // The first bank to register a name keeps it; a later shape with the same name is passed
        // over.
        gSymbolPool.Find(symbol, &found);
        if (!found) AddShapeSymbol(symbol, shape);
    });
}

void DynamicLoader::UnregisterShapes(const void* bank) {
    ForEachShapeSymbol(bank, [](const char* symbol, const SHAPE* shape) {
        bool found = false;
        const uint32_t value = gSymbolPool.Find(symbol, &found);
        // The value is compared as well as the name, so a bank whose shape lost the name to an
        // earlier bank does not remove that bank's entry.
        if (found && value == uint32_t(uintptr_t(shape))) gSymbolPool.RemoveSymbol(symbol);
    });
}

int DynamicLoader::AddShapeSymbol(const char* name, const void* shape) {
    gSymbolPool.AddSymbol(name, (uint32_t)(uintptr_t)shape);
    return 0;
}

// ---- construction ---------------------------------------------------------------------------

DynamicLoader::DynamicLoader(void* file, uint32_t size, ResolverFunction resolver)
    : DynamicLoader(file, size, nullptr, 0, false, resolver) {}

// The file may come in two blocks, with offsets running on from the first into the second. If
// Initialize refuses the file, the object stays usable but has no symbol table and its look-ups
// find nothing. With skipResolve no relocation is applied and no object is built until Resolve is
// called.
DynamicLoader::DynamicLoader(void* file, uint32_t firstSize, void* second, uint32_t secondSize, bool skipResolve,
                             ResolverFunction resolver)
    : mpSymbolTable(nullptr),
      mNumObjects(0),
      mpDestructors(nullptr),
      mpRuntimeAllocs(nullptr),
      mpFile((uint8_t*)file),
      mFirstSize(firstSize),
      mpSecond((uint8_t*)second),
      mSecondSize(second ? secondSize : 0),
      mRefused(0) {
    if (!Initialize(resolver)) return;
    if (!skipResolve) Resolve();
    CheckVersion();
}

DynamicLoader::~DynamicLoader() {
    // The file leaves the shared list first, so no other load can bind to it during the teardown.
    // Objects then go in reverse order of building, which leaves render methods until after the
    // objects that draw with them. Runtime allocations go last because relocated words in the
    // objects may still point at them.
    FreeSymbols();
    for (uint32_t i = mNumObjects; i-- > 0;)
        if (mpDestructors[i].mDestroy) mpDestructors[i].mDestroy(mpDestructors[i].mpObject);
    if (mpDestructors) Free(mpDestructors, mNumObjects * sizeof(DestructorEntry));
    mpDestructors = nullptr;
    mNumObjects = 0;
    while (RuntimeAllocDestructorEntry* e = mpRuntimeAllocs) {
        mpRuntimeAllocs = e->mpNext;
        if (e->mFree) e->mFree(e->mpObject, e->mExtra);
        Free(e, sizeof(RuntimeAllocDestructorEntry));
    }
}

void DynamicLoader::FreeSymbols() {
    // Unlinks the table from the doubly linked list and clears the pointer, so a second call, such
    // as the destructor's after an explicit one, does nothing. The caller's file buffer is not
    // released, here or in the destructor.
    SymbolTable* t = mpSymbolTable;
    if (!t) return;
    if (t->mpPrev)
        t->mpPrev->mpNext = t->mpNext;
    else if (gpLoadedFiles == t)
        gpLoadedFiles = t->mpNext;
    if (t->mpNext) t->mpNext->mpPrev = t->mpPrev;
    if (t->mpChains) Free(t->mpChains, t->mNumSymbols * sizeof(int32_t));
    Free(t, sizeof(SymbolTable));
    mpSymbolTable = nullptr;
}

// The bytes [offset, offset + size) of the file, all in one part; null when they are not there.
void* DynamicLoader::MapRange(uint32_t offset, uint32_t size) const {
    // A range may not cross from one block to the other. With blocks of 100 and 50 bytes, offset
    // 90 with size 20 fails, while offset 100 with size 50 maps to the start of the second. The
    // sums are 64-bit so that a huge size cannot wrap round and pass.
    if (offset < mFirstSize || !mpSecond) {
        if ((uint64_t)offset + size > mFirstSize) return nullptr;
        return mpFile + offset;
    }
    uint32_t at = offset - mFirstSize;
    if ((uint64_t)at + size > mSecondSize) return nullptr;
    return mpSecond + at;
}

bool DynamicLoader::Refuse(const char* why) {
    LevelPrintf(0, "Vexl::DynamicLoader::Initialize() - Bad ELF file at %p: %s. The file is not loaded.\n", (void*)mpFile,
           why);
    // Makes the refusal final: later calls to Initialize return false at once. The constant result
    // lets callers report and leave in one statement.
    mRefused = 1;
    return false;
}

bool DynamicLoader::Initialize(ResolverFunction resolver) {
    // A repeated call reports the earlier outcome. This matters because a prepared image holds
    // addresses where the checks below expect offsets.
    if (mpSymbolTable || mRefused) return mpSymbolTable != nullptr;
    // Everything is checked before the first byte of the file changes, so a refused file is
    // left as it was.
    if (!mpFile || mFirstSize < sizeof(Header) || !Aligned(mpFile)) return Refuse("no room for an ELF header");
    Header* h = (Header*)mpFile;
    // A wrong type or machine is reported, but loading continues; only the structural checks below
    // can refuse the file.
    if (h->e_type != ET_REL || h->e_machine != EM_MIPS)
        Assert("Vexl::DynamicLoader::Initialize() - Bad magic numbers in ELF file");
    if (h->e_phoff != 0) Assert("Vexl::DynamicLoader::Initialize() - Program header in elf file. Not supported.");

    const uint32_t count = h->e_shnum;
    auto pastEnd = [&](const char* why) {
        Assert("Attempted to get data past end of data section. Bad ELF file?\n");
        return Refuse(why);
    };
    SectionHeader* sections = (SectionHeader*)MapRange(h->e_shoff, count * (uint32_t)sizeof(SectionHeader));
    if (count && !sections) return pastEnd("the section headers lie outside the file");
    if (count && !Aligned(sections)) return Refuse("the section headers are not on a 4-byte boundary");

    // Section names.
    const char* names = nullptr;
    uint32_t namesSize = 0;
    if (count) {
        if (h->e_shstrndx >= count) return Refuse("no section name table");
        const SectionHeader& n = sections[h->e_shstrndx];
        names = (const char*)MapRange(n.sh_offset, n.sh_size);
        namesSize = n.sh_size;
        if (!names) return pastEnd("the section name table lies outside the file");
        // A zero in the last byte guarantees that a name starting anywhere inside the table ends
        // inside it, which the strcmp calls below depend on.
        if (!namesSize || names[namesSize - 1]) return Refuse("the section name table is not terminated");
    }

    // Each section's bytes, by type as the loader handles it.
    std::vector<uint8_t*> data(count);
    std::vector<uint32_t> extent(count);  // bytes of the section inside the file
    std::vector<uint32_t> rels;
    int32_t symtab = -1, strtab = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const SectionHeader& s = sections[i];
        if (s.sh_name >= namesSize) return Refuse("a section name lies outside the name table");
        const char* name = names + s.sh_name;
        // Unsupported section types are reported and then passed over rather than refused. Their
        // bytes still have to lie inside the file, as tested after the switch.
        switch (s.sh_type) {
            case SHT_NULL:
            case SHT_PROGBITS:
                break;
            case SHT_SYMTAB:
                // The first section with both the right type and the right name is taken; later
                // ones are ignored.
                if (symtab < 0 && std::strcmp(name, ".symtab") == 0) symtab = (int32_t)i;
                break;
            case SHT_STRTAB:
                if (strtab < 0 && std::strcmp(name, ".strtab") == 0) strtab = (int32_t)i;
                break;
            case SHT_RELA:
                if (s.sh_size) {
                    LevelPrintf(0, "dlopen: non empty SHT_RELA section seen. Not supported.\n");
                    Assert();
                }
                break;
            case SHT_HASH:
                LevelPrintf(0, "dlopen: SHT_HASH section seen. Not supported.\n");
                Assert();
                break;
            case SHT_DYNAMIC:
                Assert();
                break;
            case SHT_NOBITS:
                if (s.sh_size) {
                    LevelPrintf(0, "dlopen: SHT_NOBITS section with data seen. Not supported.\n");
                    Assert();
                }
                break;
            case SHT_REL:
                rels.push_back(i);
                break;
            case SHT_SHLIB:
                LevelPrintf(0, "dlopen: SHT_SHLIB section seen. Not supported.\n");
                Assert();
                break;
            case SHT_DYNSYM:
                LevelPrintf(0, "dlopen: SHT_DYNSYM section seen. Not supported.\n");
                Assert();
                break;
            case SHT_PROC_A:
            case SHT_PROC_B:
            case SHT_PROC_C:
            case SHT_PROC_D:
                break;
            default:
                LevelPrintf(0, "Unknown section type %d (section %d). Aborting dynamic loading.\n", (int)s.sh_type, (int)i);
                Assert();
                break;
        }
        // A no-bits section has no bytes in the file, whatever its size says.
        extent[i] = s.sh_type == SHT_NOBITS ? 0 : s.sh_size;
        data[i] = (uint8_t*)MapRange(s.sh_offset, extent[i]);
        if (!data[i]) return pastEnd("a section lies outside the file");
    }

    if (symtab < 0) {
        LevelPrintf(0, "dlopen: Failed to find a symbol table. Aborting\n");
        Assert();
        return Refuse("no symbol table");
    }
    const SectionHeader& st = sections[symtab];
    Symbol* symbols = (Symbol*)data[symtab];
    const uint32_t numSymbols = extent[symtab] / sizeof(Symbol);
    if (!Aligned(symbols)) return Refuse("the symbol table is not on a 4-byte boundary");
    // The link is used as an index into data when the tables are converted below, so it must be in
    // range even though the names themselves are read from .strtab.
    if (st.sh_link >= count) return Refuse("the symbol table names no section for its strings");
    if (strtab < 0) return Refuse("no symbol name table");
    char* strings = (char*)data[strtab];
    const uint32_t stringsSize = extent[strtab];
    if (!stringsSize || strings[stringsSize - 1]) return Refuse("the symbol name table is not terminated");

    for (uint32_t i = 0; i < numSymbols; ++i) {
        const Symbol& s = symbols[i];
        if (s.st_name >= stringsSize) return Refuse("a symbol name lies outside the name table");
        // An absolute mark's value is an address, not a place in its section.
        if (s.st_shndx > 0 && s.st_shndx < count && s.st_other != 1) {
            uint32_t room = extent[s.st_shndx];
            // Subtracting after the first comparison avoids an overflowing sum. In a section of
            // 100 bytes, a symbol at 96 with size 8 is refused because only 4 bytes remain.
            if (s.st_value > room || s.st_size > room - s.st_value) return Refuse("a symbol lies outside its section");
        }
    }

    // The loader's own tables (header, section headers, names, symbols, relocations) must stand
    // apart from each other and from every other section, where relocations and constructed
    // objects write, so nothing written later can change what was checked here.
    std::vector<uint8_t> structural(count, 0);
    structural[h->e_shstrndx] = structural[symtab] = structural[strtab] = 1;
    for (uint32_t r : rels) {
        const SectionHeader& s = sections[r];
        const uint32_t entries = extent[r] / sizeof(Rel);
        if (!entries) continue;
        const Rel* rel = (const Rel*)data[r];
        if (!Aligned(rel)) return Refuse("a relocation section is not on a 4-byte boundary");
        // Requiring this one symbol table makes the index check below valid for the symbols that
        // Resolve will read.
        if (s.sh_link != (uint32_t)symtab) return Refuse("a relocation section does not use the symbol table");
        if (s.sh_info >= count) return Refuse("a relocation section names no section");
        uint32_t room = extent[s.sh_info];
        for (uint32_t e = 0; e < entries; ++e) {
            if ((rel[e].r_info >> 8) >= numSymbols) return Refuse("a relocation names no symbol");
            // A patch may touch 4 bytes, so with 8 bytes of room the permitted offsets run from 0
            // to 4. Testing room first keeps the subtraction from wrapping.
            if (room < 4 || rel[e].r_offset > room - 4) return Refuse("a relocation place lies outside its section");
        }
        structural[r] = 1;
    }
    // This is a second loop because all relocation sections must be marked structural before any
    // target can be judged. Sections too small for one entry were skipped above, so their sh_info
    // is unchecked and must not be used as an index.
    for (uint32_t r : rels)
        if (extent[r] >= sizeof(Rel) && structural[sections[r].sh_info])
            return Refuse("a relocation section patches the file's own tables");
    // Turns a mapped pointer back into its position in the file, counting both blocks as one run.
    // When there is a second block, the address just past the first is not counted as part of the
    // first, in line with MapRange.
    auto offsetOf = [&](const void* p) -> uint64_t {
        const uint8_t* b = (const uint8_t*)p;
        if (b >= mpFile && b <= mpFile + mFirstSize && (!mpSecond || b < mpFile + mFirstSize)) return b - mpFile;
        return (uint64_t)mFirstSize + (uint64_t)(b - mpSecond);
    };
    std::vector<Range> ranges;
    auto add = [&](const void* p, uint32_t size, bool isStructural) {
        uint64_t at = offsetOf(p);
        ranges.push_back({at, at + size, isStructural});
    };
    add(mpFile, sizeof(Header), true);
    if (count) add(sections, count * (uint32_t)sizeof(SectionHeader), true);
    for (uint32_t i = 0; i < count; ++i) add(data[i], extent[i], structural[i] != 0);
    if (StructuralOverlap(ranges)) return Refuse("sections overlap the file's own tables");

    // Both allocations come before the image is changed, so running out of memory also leaves the
    // file as it was.
    SymbolTable* t = (SymbolTable*)Alloc(sizeof(SymbolTable), "Vexl::HashPointer new");
    int32_t* chains = numSymbols ? (int32_t*)Alloc(numSymbols * sizeof(int32_t), "Vexl::dynamic symbols") : nullptr;
    if (!t || (numSymbols && !chains)) {
        Free(chains, numSymbols * sizeof(int32_t));
        Free(t, sizeof(SymbolTable));
        return Refuse("out of memory for its symbol table");
    }

    // The file is sound: point the tables at the data.
    for (uint32_t i = 0; i < count; ++i) sections[i].sh_offset = (uint32_t)(uintptr_t)data[i];
    sections[symtab].sh_link = (uint32_t)(uintptr_t)data[st.sh_link];
    for (uint32_t r : rels) {
        SectionHeader& s = sections[r];
        // Resolve reads both fields as pointers. A relocation section without entries may hold
        // numbers out of range; those stay as they are, and Resolve never follows them because it
        // has no entries to apply.
        if (s.sh_link < count) s.sh_link = (uint32_t)(uintptr_t)data[s.sh_link];
        if (s.sh_info < count) s.sh_info = (uint32_t)(uintptr_t)data[s.sh_info];
    }
    // Has to happen before the hash is built, since symbols are filed and looked up under the bare
    // name, without the type.
    RewriteTypedNames(strings, stringsSize);

    std::memset(t, 0, sizeof(SymbolTable));
    t->mpStrings = strings;
    t->mStringsSize = stringsSize;
    t->mNumSymbols = numSymbols;
    t->mpSymbols = symbols;
    t->mpSections = sections;
    t->mpHeader = h;
    t->mpChains = chains;
    t->mResolver = resolver;
    // Index 0 is a valid symbol, so the end of a chain is marked by -1 and the zeros from memset
    // will not do. If symbols 3 and 7 share a bucket, the chain reads 7, 3, -1.
    for (int32_t& b : t->mBuckets) b = -1;
    for (uint32_t i = 0; i < numSymbols; ++i) {
        uint32_t b = ElfHash(strings + symbols[i].st_name);
        chains[i] = t->mBuckets[b];
        t->mBuckets[b] = (int32_t)i;
    }
    // New files go to the front, so searches across files meet the most recently loaded first. The
    // table's own mpPrev is already null from the memset.
    t->mpNext = gpLoadedFiles;
    if (gpLoadedFiles) gpLoadedFiles->mpPrev = t;
    gpLoadedFiles = t;
    mpSymbolTable = t;
    return true;
}

// ---- resolving ------------------------------------------------------------------------------

void* DynamicLoader::ResolveUndefined(const char* name, const char* type, bool* found) {
    *found = false;
    // The search order decides which definition wins: other loaded files, then this file's
    // callback, then the global pool, then a runtime allocator. This file is skipped because the
    // name is undefined in it.
    for (SymbolTable* other = gpLoadedFiles; other; other = other->mpNext) {
        if (other == mpSymbolTable) continue;
        int32_t i = FindInSections(other, name);
        if (i >= 0) {
            *found = true;
            void* address = nullptr;
            SymbolAddress(other, other->mpSymbols[i], &address);
            return address;
        }
    }
    if (mpSymbolTable->mResolver) {
        bool known = false;
        void* address = mpSymbolTable->mResolver(name, &known);
        // The flag decides, not the address, so a callback may deliberately supply a null address
        // for a known name.
        if (known) {
            *found = true;
            return address;
        }
    }
    bool pooled = false;
    void* address = FindGlobalSymbol(name, &pooled);
    if (pooled) {
        *found = true;
        return address;
    }
    // The length without the closing zero. For "RUNTIME_ALLOC::foo" the allocator chosen by the
    // symbol's type receives "foo".
    const size_t prefix = sizeof(kRuntimeAlloc) - 1;
    if (std::strncmp(name, kRuntimeAlloc, prefix) == 0) {
        AllocateFunction allocate = (AllocateFunction)gRuntimeAllocRegistry.GetConstructor(type);
        if (allocate) {
            uint32_t extra = 0;
            bool owned = false;
            void* object = allocate(name + prefix, this, &extra, &owned);
            // Objects the allocator marks as owned are recorded together with their extra value,
            // and the destructor releases them, newest first. Others are used without being
            // tracked.
            if (object && owned) {
                FreeFunction release = (FreeFunction)gRuntimeAllocRegistry.GetDestructor(type);
                RuntimeAllocDestructorEntry* e = (RuntimeAllocDestructorEntry*)Alloc(
                    sizeof(RuntimeAllocDestructorEntry), "Vexl::DynamicLoader::RuntimeAllocDestructorEntry new");
                if (!e) {
                    // Nobody could free it later.
                    if (release) release(object, extra);
                    return nullptr;
                }
                e->mFree = release;
                e->mpObject = object;
                e->mExtra = extra;
                e->mpNext = mpRuntimeAllocs;
                mpRuntimeAllocs = e;
            }
            if (object) {
                *found = true;
                return object;
            }
        }
    }
    return nullptr;
}

void DynamicLoader::Resolve() {
    SymbolTable* t = mpSymbolTable;
    if (!t || t->mResolved) return;
    // Set before the work starts, so relocation happens once. A second pass would add the symbol
    // addresses again to words that already contain them.
    t->mResolved = 1;
    const Header* h = t->mpHeader;
    for (uint32_t r = 0; r < h->e_shnum; ++r) {
        const SectionHeader& rs = t->mpSections[r];
        if (rs.sh_type != SHT_REL) continue;
        const uint32_t entries = rs.sh_size / sizeof(Rel);
        const Rel* rel = (const Rel*)(uintptr_t)rs.sh_offset;
        Symbol* symbols = (Symbol*)(uintptr_t)rs.sh_link;
        uint8_t* target = (uint8_t*)(uintptr_t)rs.sh_info;
        for (uint32_t e = 0; e < entries; ++e) {
            // The upper 24 bits of r_info hold the symbol index and the low 8 the relocation type.
            // The symbol is taken by reference because an outside result is written back to it.
            Symbol& sym = symbols[rel[e].r_info >> 8];
            const uint32_t type = rel[e].r_info & 0xFF;
            const char* name = NameOf(t, sym);

            uint32_t S = 0;
            uint32_t kind = sym.st_info & 0xF;
            int known = 0;  // 1: of the file's own data, 2: resolved outside the file
            if (kind <= STT_SECTION) {
                if (InSection(t, sym)) {
                    S = (uint32_t)(uintptr_t)SectionData(t, sym.st_shndx) + sym.st_value;
                    // A name resolved by an earlier relocation now looks as if it belonged to
                    // section 1. The mark 2 keeps later uses of it counted as external, and spares
                    // them a new search.
                    known = sym.st_other == 2 ? 2 : 1;
                } else {
                    sym.st_other = 2;
                    bool found = false;
                    void* address = ResolveUndefined(name, TypeOf(t, sym), &found);
                    if (found) {
                        S = (uint32_t)(uintptr_t)address;
                        known = 2;
                        // Stores the address relative to section 1, so that the ordinary section
                        // sum gives it back. With section 1 at 0x2000 and an address of 0x1000 the
                        // value wraps to 0xFFFFF000, and adding 0x2000 returns 0x1000. A file with
                        // no section 1 cannot hold the result, so each use searches again.
                        if (h->e_shnum > 1) {
                            sym.st_shndx = 1;
                            sym.st_value = S - (uint32_t)(uintptr_t)SectionData(t, 1);
                        }
                    } else {
                        LevelPrintf(0,
                               "ERROR: DynamicLoader::Resolve - Failed to resolve undefined relocation symbol %s.\n"
                               "Possible causes:\n"
                               "    - You forgot to add the symbol to the global symbol pool before loading this "
                               "ELF.\n"
                               "    - You forgot to provide an address if using an address callback function.\n"
                               "    - You forgot to load another ELF that contains the symbol before loading this "
                               "ELF.\n"
                               "      ie. forgot to load vexlrm.o before a model ELF.\n"
                               "    - There is a problem with the ELF file\n",
                               name);
                        Assert();
                        // After a failure the patch goes ahead with the symbol's raw value, but
                        // known stays 0, so the place is not recorded as an address and IsAddress
                        // rejects it.
                        S = sym.st_value;
                    }
                }
            } else {
                LevelPrintf(0, "dlopen: Relocation to a symbol type I don't understand! (symbol %s type %d)\n", name,
                       (int)kind);
                Assert();
            }

            uint8_t* P = target + rel[e].r_offset;
            if (!Aligned(P)) Assert("Misaligned data in elf file\n");
            // These relocation entries carry no addend of their own; it is the word already at the
            // place.
            const uint32_t A = Load32(P);
            switch (type) {
                case R_MIPS_NONE:
                case R_MIPS_16:
                case R_MIPS_REL32:
                    break;
                case R_MIPS_32:
                    // A stored 8 against a symbol at 0x1000 becomes 0x1008. Just this relocation
                    // type writes a whole address, so these are the places recorded for the
                    // IsAddress test.
                    Store32(P, A + S);
                    if (known == 1) mInternalPlaces.push_back((uint32_t)(uintptr_t)P);
                    if (known == 2) mExternalPlaces.push_back((uint32_t)(uintptr_t)P);
                    break;
                case R_MIPS_26: {
                    const uint32_t T = S + ((A << 2) & 0x0FFFFFFFu);
                    const uint32_t next = (uint32_t)(uintptr_t)P + 4;
                    if ((T & 0xFC000000u) != (next & 0xFC000000u)) {
                        LevelPrintf(0,
                               "dlopen: Result of patching jmp instruction is outside of range of possible jump. (%x "
                               "vs. %x) Aborting.\n",
                               next, T);
                        Assert();
                    }
                    // The jump field counts words, and the top 6 bits of the instruction are kept.
                    // With an instruction word of 0x0C000000 and a symbol at 0x00100000, the
                    // target shifted right by 2 is 0x40000 and the word becomes 0x0C040000.
                    Store32(P, (A & 0xFC000000u) | ((T & 0x0FFFFFFFu) >> 2));
                    break;
                }
                case R_MIPS_HI16:
                    Store16(P, (uint16_t)(Load16(P) + ((S >> 16) & 0xFFFF)));
                    break;
                case R_MIPS_LO16:
                    Store16(P, (uint16_t)(Load16(P) + (S & 0xFFFF)));
                    break;
                case R_MIPS_GPREL16:
                case R_MIPS_GPREL32:
                    LevelPrintf(0, "dlopen: Cannot deal with GP relative relocations. Aborting\n");
                    Assert();
                    break;
                case R_MIPS_LITERAL:
                    LevelPrintf(0, "dlopen: Cannot deal with MIPS_LITERAL relocation yet\n");
                    Assert();
                    break;
                case R_MIPS_GOT16:
                    LevelPrintf(0, "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n");
                    Assert();
                    break;
                default:
                    LevelPrintf(0, "dlopen: Cannot deal with relocation type %d yet\n", (int)type);
                    Assert();
                    break;
            }
        }
    }
    // IsAddress uses a binary search, so both lists must be sorted before any object is built:
    // constructors receive this loader and may ask it about their pointers. Building comes last so
    // that they see fully relocated data.
    std::sort(mInternalPlaces.begin(), mInternalPlaces.end());
    std::sort(mExternalPlaces.begin(), mExternalPlaces.end());
    ConstructObjects();
}

// ---- confinement ----------------------------------------------------------------------------

uint32_t DynamicLoader::RoomAt(const void* p) const {
    const SymbolTable* t = mpSymbolTable;
    if (!t || !p) return 0;
    const uintptr_t at = (uintptr_t)p;
    for (uint32_t i = 1; i < t->mpHeader->e_shnum; ++i) {
        const SectionHeader& s = t->mpSections[i];
        if (s.sh_type == SHT_NULL || s.sh_type == SHT_NOBITS || s.sh_type == SHT_SYMTAB || s.sh_type == SHT_STRTAB ||
            s.sh_type == SHT_REL || s.sh_type == SHT_RELA)
            continue;
        const uintptr_t begin = s.sh_offset;
        if (at >= begin && at - begin < s.sh_size) return (uint32_t)(s.sh_size - (at - begin));
    }
    return 0;
}

bool DynamicLoader::Holds(const void* p, uint32_t size) const {
    const uint32_t room = RoomAt(p);
    // The first test makes a size of 0 still require an address inside a data section.
    return room > 0 && size <= room;
}

bool DynamicLoader::IsConfinedPointer(const void* place, uint64_t size, bool externalOk) const {
    // A null word is accepted as an absent pointer. Any other word must have been written by a
    // relocation, so a plain number that happens to resemble an address is rejected. Pointers out
    // of the file pass only if the caller allows them, and without a size check, because the
    // extent of their target is unknown here.
    const uint32_t word = Load32((const uint8_t*)place);
    if (!word) return true;
    bool external = false;
    if (!IsAddress(place, &external)) return false;
    if (external) return externalOk;
    // The size is 64-bit so that a caller can pass a count times a record size without wrapping;
    // anything beyond 32 bits is refused before the cast.
    return size <= 0xFFFFFFFFu && Holds((const void*)(uintptr_t)word, (uint32_t)size);
}

bool DynamicLoader::IsConfinedText(const void* place) const {
    if (!IsConfinedPointer(place, 1, false)) return false;
    const char* text = (const char*)(uintptr_t)Load32((const uint8_t*)place);
    // The terminating zero must be found within the section that holds the text; otherwise a later
    // strlen would run on into other data. Null text is accepted, as with other pointers.
    return !text || std::memchr(text, 0, RoomAt(text)) != nullptr;
}

bool DynamicLoader::IsAddress(const void* place, bool* external) const {
    const uint32_t at = (uint32_t)(uintptr_t)place;
    // Takes the address of the word, not its content. If a place is in both lists, it is reported
    // as external.
    const bool outside = std::binary_search(mExternalPlaces.begin(), mExternalPlaces.end(), at);
    if (external) *external = outside;
    return outside || std::binary_search(mInternalPlaces.begin(), mInternalPlaces.end(), at);
}

// ---- objects --------------------------------------------------------------------------------

void DynamicLoader::ConstructObjects() {
    SymbolTable* t = mpSymbolTable;
    // Only symbols the file defines inside its data become objects: an absolute mark could point
    // anywhere, a no-bits section has no bytes, and the loader's own tables must stay as checked.
    auto constructible = [&](const Symbol& s) {
        // Mark 1 is an absolute address, and mark 2 is a name that had to be sought elsewhere;
        // neither has bytes in this file to build over.
        if (!InSection(t, s) || s.st_other == 1 || s.st_other == 2) return false;
        uint32_t kind = t->mpSections[s.st_shndx].sh_type;
        if (kind == SHT_NOBITS || kind == SHT_SYMTAB || kind == SHT_STRTAB || kind == SHT_REL || kind == SHT_RELA)
            return false;
        // The object is built over the symbol's bytes: a record that does not fit in its
        // section would be built over whatever follows.
        uint32_t need = RecordSize((ConstructFunction)gSymbolTypeRegistry.GetConstructor(TypeOf(t, s)));
        if (need && (s.st_value > t->mpSections[s.st_shndx].sh_size ||
                     t->mpSections[s.st_shndx].sh_size - s.st_value < need)) {
            LevelPrintf(0, "DynamicLoader -- %s is too small for a %s (%u bytes), left unbuilt\n", NameOf(t, s),
                   TypeOf(t, s), (unsigned)need);
            return false;
        }
        // Objects are built in place, and their records hold words.
        if (need && (reinterpret_cast<uintptr_t>(SectionData(t, s.st_shndx)) + s.st_value) % 4 != 0) {
            LevelPrintf(0, "DynamicLoader -- %s lies off a word boundary for a %s, left unbuilt\n", NameOf(t, s),
                        TypeOf(t, s));
            return false;
        }
        return true;
    };
    // Objects are built over their bytes, so no two may share any: a record laid over one built
    // before it would rewrite what that one checked. The later is left unbuilt. A type of no
    // known size is taken to hold its first byte.
    std::map<uintptr_t, uintptr_t> claimed;  // start -> end of every record to be built
    auto claim = [&](const uint8_t* object, uint32_t need, const Symbol& s) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(object);
        const uintptr_t end = start + (need ? need : 1);
        // Claimed records never overlap, so checking the neighbour on each side is enough. With
        // 100 to 140 claimed, a record from 120 to 130 clashes with the one before it, whose end
        // 140 lies past 120, and a record from 90 to 110 clashes with the one after it, whose
        // start 100 lies before 110.
        auto next = claimed.lower_bound(start);
        const bool clash = (next != claimed.end() && next->first < end) ||
                           (next != claimed.begin() && std::prev(next)->second > start);
        if (clash) {
            LevelPrintf(0, "DynamicLoader -- %s overlaps another object, left unbuilt\n", NameOf(t, s));
            return false;
        }
        claimed.emplace(start, end);
        return true;
    };
    // Render methods first: the other objects draw with them.
    std::vector<uint32_t> order;
    // Pass 0 accepts render methods and pass 1 everything else. All selection ends before the
    // first constructor runs, so a constructor cannot affect which records are chosen. Because
    // claims follow the same order, a render method wins an overlap with another type whatever
    // their symbol indices.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < t->mNumSymbols; ++i) {
            const Symbol& s = t->mpSymbols[i];
            const char* type = TypeOf(t, s);
            if (!constructible(s) || (std::strcmp(type, kRenderMethod) == 0) != (pass == 0)) continue;
            ConstructFunction construct = (ConstructFunction)gSymbolTypeRegistry.GetConstructor(type);
            if (!construct) continue;
            if (claim(SectionData(t, s.st_shndx) + s.st_value, RecordSize(construct), s)) order.push_back(i);
        }
    }
    if (order.empty()) return;
    mpDestructors =
        (DestructorEntry*)Alloc(uint32_t(order.size()) * sizeof(DestructorEntry), "Vexl::dynamic destructor list");
    // Without the list nothing could be destroyed later, so no object is built at all.
    if (!mpDestructors) return;

    for (uint32_t i : order) {
        const Symbol& s = t->mpSymbols[i];
        const char* type = TypeOf(t, s);
        ConstructFunction construct = (ConstructFunction)gSymbolTypeRegistry.GetConstructor(type);
        uint8_t* object = SectionData(t, s.st_shndx) + s.st_value;
        construct(object, this);
        // A type may be registered without a destructor; the loader's destructor tests for that.
        // The count rises after each build, so it always matches the filled entries.
        mpDestructors[mNumObjects].mDestroy = (DestroyFunction)gSymbolTypeRegistry.GetDestructor(type);
        mpDestructors[mNumObjects].mpObject = object;
        ++mNumObjects;
        if (std::strcmp(type, kRenderMethod) != 0) continue;
        // The method's fourth word is its effect; warn of techniques this device cannot run.
        if (t->mpSections[s.st_shndx].sh_size < s.st_value + 16u) continue;
        const ETTObject* effect = (const ETTObject*)(uintptr_t)Load32(object + 12);
        const uint32_t techniques = effect ? effect->GetNumTechniques() : 0;
        for (uint32_t k = 0; k < techniques; ++k)
            if (!effect->IsTechniqueValid(k))
                LevelPrintf(0,
                       "******* WARNING *******\n  Unable to find a valid technique for %s.\n  Write a fallback "
                       "technique before attempting to use this rendermethod.\n",
                       NameOf(t, s));
    }
}

// A stamp is a symbol of a special type whose name is the version text. All stamps in the file
// must equal the library's, and a file without one also counts as incompatible. The outcome is
// reported and returned, but the file stays loaded, and the constructor ignores the result.
bool DynamicLoader::CheckVersion() {
    SymbolTable* t = mpSymbolTable;
    if (!t) return false;
    const char* stamp = GetLibraryStamp();
    const char* fileStamp = nullptr;
    bool mismatch = false;
    for (uint32_t i = 0; i < t->mNumSymbols; ++i) {
        const Symbol& s = t->mpSymbols[i];
        if (std::strcmp(TypeOf(t, s), kStampType) != 0) continue;
        fileStamp = NameOf(t, s);
        if (std::strcmp(fileStamp, stamp) != 0) {
            mismatch = true;
            break;
        }
    }
    if (fileStamp && !mismatch) return true;
    if (mismatch)
        LevelPrintf(0, "Vexl DYNAMIC LOADER ERROR: Version mismatch in dynamic loader. (File loaded at address %p)\n",
               (void*)mpFile);
    else
        LevelPrintf(0, "Vexl DYNAMIC LOADER ERROR: Version MISSING ELF file. (File loaded at address %p)\n", (void*)mpFile);
    LevelPrintf(0, "Vexl DYNAMIC LOADER ERROR: ELF FILE stamped:\t%s\n", fileStamp ? fileStamp : "(null)");
    LevelPrintf(0, "Vexl DYNAMIC LOADER ERROR: Vexl LIB stamped:\t%s\n", stamp);
    if (gAssertOnIncompatibleElf) Assert("Vexl DYNAMIC LOADER ERROR: INCOMPATIBLE ELF - Please recompile it.\n");
    return false;
}

// ---- look-ups -------------------------------------------------------------------------------

bool DynamicLoader::GetAddr(const char* type, const char* name, void** address) const {
    const SymbolTable* t = mpSymbolTable;
    if (!t || !name) return false;
    if (!type) type = "";
    for (int32_t i = t->mBuckets[ElfHash(name)]; i >= 0; i = t->mpChains[i]) {
        const Symbol& s = t->mpSymbols[i];
        if (std::strcmp(NameOf(t, s), name) != 0 || std::strcmp(TypeOf(t, s), type) != 0) continue;
        void* a;
        if (!SymbolAddress(t, s, &a)) continue;
        if (address) *address = a;
        return true;
    }
    return false;
}

void* DynamicLoader::GetAddr(const char* name) const {
    LevelPrintf(0,
           "WARNING: DynamicLoader::GetAddr('%s') - Avoid using this definition of GetAddr().\n"
           "    It will soon be deprecated.\n"
           "    Instead, use the other definition of GetAddr() as shown in the\n"
           "    \"Book II->Using_Models->Loading\" section of the documentation.\n",
           name ? name : "");
    if (!name) return nullptr;
    if (const SymbolTable* t = mpSymbolTable) {
        // Looks at names alone, ignoring types: this file first, then the other loaded files from
        // newest to oldest. The global pool is not consulted.
        int32_t i = FindInSections(t, name);
        void* address = nullptr;
        if (i >= 0 && SymbolAddress(t, t->mpSymbols[i], &address)) return address;
    }
    for (const SymbolTable* other = gpLoadedFiles; other; other = other->mpNext) {
        if (other == mpSymbolTable) continue;
        int32_t i = FindInSections(other, name);
        void* address = nullptr;
        if (i >= 0 && SymbolAddress(other, other->mpSymbols[i], &address)) return address;
    }
    return nullptr;
}

SymbolRecord DynamicLoader::GetSymbolRecord(int32_t index) const {
    SymbolRecord r;
    const SymbolTable* t = mpSymbolTable;
    // An index out of range gives a record as it was default-constructed. In a valid record the
    // name and type point into the file's string table, so they last only as long as that memory.
    if (!t || index < 0 || (uint32_t)index >= t->mNumSymbols) return r;
    const Symbol& s = t->mpSymbols[index];
    r.mpName = NameOf(t, s);
    r.mpType = TypeOf(t, s);
    SymbolAddress(t, s, &r.mpAddress);
    r.mDefined = s.st_other != 2;
    return r;
}

bool DynamicLoader::FindNextSymbol(const char* type, int32_t* index, SymbolRecord* record) const {
    const SymbolTable* t = mpSymbolTable;
    if (!t || !index) return false;
    if (!type) type = "";
    // The index is a cursor that the caller starts at 0 and passes back unchanged. With matches at
    // 2 and 5 it moves to 3, then 6, then to the symbol count, where further calls keep returning
    // false.
    for (int32_t i = *index < 0 ? 0 : *index; (uint32_t)i < t->mNumSymbols; ++i) {
        if (std::strcmp(TypeOf(t, t->mpSymbols[i]), type) != 0) continue;
        *index = i + 1;
        if (record) *record = GetSymbolRecord(i);
        return true;
    }
    *index = (int32_t)t->mNumSymbols;
    return false;
}

void* DynamicLoader::FindNextSymbolAddress(const char* type, int32_t* index) const {
    SymbolRecord r;
    return FindNextSymbol(type, index, &r) ? r.mpAddress : nullptr;
}

uint32_t DynamicLoader::GetSymbolCount() const { return mpSymbolTable ? mpSymbolTable->mNumSymbols : 0; }

int32_t DynamicLoader::FindSymbolIndex(const char* name) const {
    const SymbolTable* t = mpSymbolTable;
    if (!t || !name) return -1;
    // The chain lists higher indices first; the answer is the lowest.
    int32_t found = -1;
    // Unlike FindInSections, this also accepts symbols with no section, so the index may belong to
    // a name that has no address.
    for (int32_t i = t->mBuckets[ElfHash(name)]; i >= 0; i = t->mpChains[i])
        if (std::strcmp(NameOf(t, t->mpSymbols[i]), name) == 0) found = i;
    return found;
}

}  // namespace Vexl
