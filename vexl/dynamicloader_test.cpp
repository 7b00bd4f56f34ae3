/*
 * Builds small ELF images in memory, loads them, and compares the patched words, look-ups, printed
 * text and order of calls with fixed expectations. The logging functions given to the registries,
 * and the resolver given to a loader, write into one shared log, which shows the tests what the
 * loader called and when. The registries and the global pool are process-wide, so the fixture
 * notes what it registers and takes it out again after the test. A loader edits its image in place
 * and keeps pointing into it, so the tests declare the bytes before the loader and build a new
 * image for a new load. The last part loads thousands of randomly altered images and checks that
 * the bytes around them stay as they were.
 */
#include "vexl/dynamicloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/datakit/lib/elf.h"
#include "vexl/testenv_test.h"

namespace dynamicloader_test {

using namespace vexltest;
using namespace Vexl::Elf;
using datakit::Bytes;
using datakit::ElfOptions;
using datakit::ElfWriter;
using Vexl::DynamicLoader;
using Vexl::SymbolRecord;

// What the registered test types saw, in order.
std::vector<std::string>& Log() {
    // A function-local static exists from its first use and lives until the process ends, so
    // entries carry over between tests unless the fixture's SetUp clears them.
    static std::vector<std::string> log;
    return log;
}

// Upper case without a prefix: 0xCA gives "CA", the form the expected log entries are written in.
// Eight digits and the zero fit easily in 16 bytes.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof(text), "%X", v);
    return text;
}

// Copying the bytes lets p have any alignment and type; the loader's patched words are read back
// this way.
uint32_t Word(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Relocated words are 32 bits wide, so addresses are compared as such. The cut loses nothing,
// because the header's assertion that SymbolRecord takes 16 bytes holds only with 4-byte pointers.
uint32_t Address(const void* p) { return (uint32_t)(uintptr_t)p; }

// Test objects start with an id word, so the log can say which one a call was for.
void ConstructLogged(void* object, DynamicLoader* loader) {
    // A null loader changes the entry's text, so the tests that compare the whole log also prove
    // that a loader was passed.
    Log().push_back("construct " + Hex(Word(object)) + (loader ? "" : " without loader"));
}
// Reads the id out of the object once more, so the image must still be there when its loader is
// destroyed.
void DestroyLogged(void* object) { Log().push_back("destroy " + Hex(Word(object))); }

// Run-time allocations: texts holding "UID" are owned by the loader.
void* AllocateLogged(const char* text, DynamicLoader*, uint32_t* extra, bool* owned) {
    // The 7 stored in extra has to come back in FreeLogged. Ownership follows from the text:
    // "UID=1 red" becomes the loader's to free, while "blue" stays with the test.
    Log().push_back(std::string("allocate ") + text);
    *extra = 7;
    *owned = std::strstr(text, "UID") != nullptr;
    // A separate heap object per call, so an object that is not owned must be deleted by the test
    // that caused it.
    return new std::string(text);
}
// The text is copied into the log before the string is deleted.
void FreeLogged(void* object, uint32_t extra) {
    std::string* s = static_cast<std::string*>(object);
    Log().push_back("free " + *s + " extra " + std::to_string(extra));
    delete s;
}

// Registrations go through the helpers, or are entered in mTypes by hand, so that TearDown can
// undo them. A type left behind would make the loaders of later tests build objects of it.
class LoaderTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        Log().clear();
    }
    void TearDown() override {
        // mTypes does not say which registry a type went to, so each name is removed from both,
        // and one of the two calls usually names a type that registry lacks. Loaders local to the
        // test body are already destroyed at this point, so they could still use the registered
        // functions.
        for (const std::string& t : mTypes) {
            DynamicLoader::gSymbolTypeRegistry.Unregister(t.c_str());
            DynamicLoader::gRuntimeAllocRegistry.Unregister(t.c_str());
        }
        for (const std::string& n : mGlobals) DynamicLoader::UnregisterGlobalSymbol(n.c_str());
        // The version test switches this off in its last case; without the reset, later tests
        // would run with the assert silenced.
        DynamicLoader::gAssertOnIncompatibleElf = true;
        Env::TearDown();
    }
    void RegisterType(const char* type) {
        // The registry stores one function-pointer type for all entries, hence the casts. The
        // functions may be called only after a cast back to ConstructFunction and DestroyFunction.
        DynamicLoader::gSymbolTypeRegistry.Register(type, (Vexl::ConstructorRegistry::Function)&ConstructLogged,
                                                    (Vexl::ConstructorRegistry::Function)&DestroyLogged);
        mTypes.push_back(type);
    }
    void RegisterRuntimeType(const char* type) {
        // The same storage as for symbol types, but with the signatures of AllocateFunction and
        // FreeFunction. Mixing up the two registries would compile, since the casts hide the
        // difference.
        DynamicLoader::gRuntimeAllocRegistry.Register(type, (Vexl::ConstructorRegistry::Function)&AllocateLogged,
                                                      (Vexl::ConstructorRegistry::Function)&FreeLogged);
        mTypes.push_back(type);
    }
    // The value becomes the address the pool returns for the name. Made-up numbers serve where a
    // test only compares the patched word; where the loader has to read the object, the value must
    // be a real address.
    void RegisterGlobal(const char* name, uint32_t value) {
        DynamicLoader::RegisterGlobalSymbol(name, (const void*)(uintptr_t)value);
        mGlobals.push_back(name);
    }
    // A failed build is reported with the writer's message and the test goes on: the fatal ASSERT
    // macros work only in functions that return void.
    static Bytes Build(const ElfWriter& w, const ElfOptions& options = ElfOptions()) {
        Bytes b;
        std::string error;
        EXPECT_TRUE(w.Build(options, &b, &error)) << error;
        return b;
    }
    // Takes the bytes by non-const reference because the loader changes them and keeps pointers
    // into them; the vector must not be resized or destroyed before the loader. Returning a
    // unique_ptr lets a test end the loader at a chosen moment with reset().
    static std::unique_ptr<DynamicLoader> Load(Bytes& file, DynamicLoader::ResolverFunction resolver = nullptr) {
        return std::make_unique<DynamicLoader>(file.data(), (uint32_t)file.size(), resolver);
    }
    // A name that is not found and a symbol whose address is null both give null here. Use GetAddr
    // itself where the difference matters.
    static void* Addr(const DynamicLoader& l, const char* type, const char* name) {
        void* a = nullptr;
        return l.GetAddr(type, name, &a) ? a : nullptr;
    }
    bool WasPrinted(const std::string& text) const { return Printed().find(text) != std::string::npos; }

    std::vector<std::string> mTypes;
    std::vector<std::string> mGlobals;
};

// A small object: a model "car" and a texture "paint" in .data, the stamp.
ElfWriter SmallObject() {
    // Layout: word 0 is the id 0xCA, word 1 starts as 0. "car" spans all 8 bytes and "paint"
    // covers the second word, so both symbols end exactly at the section's end, and the damage
    // tests need only a small change to push one past it. The stamp comes from the ElfOptions
    // handed to Build.
    ElfWriter w;
    int d = w.AddSection(".data");
    w.AppendWord(d, 0xCA);
    w.AppendWord(d, 0);
    int car = w.AddSymbol("car", "Model", d, 0, 8);
    w.AddSymbol("paint", "Vexl::TAR", d, 4, 4);
    // The stored word is 0 and car sits at offset 0, so after loading the word at offset 4 holds
    // car's own address. Tests use this as proof that relocation ran.
    w.AddRelocation(d, 4, R_MIPS_32, car);
    return w;
}

// The header of the section of that name in a file datakit wrote.
SectionHeader* FindSection(Bytes& file, const char* name) {
    // Follows the offsets in the headers without checking them, so it is for images that are still
    // as datakit wrote them. The result points into the vector and is lost when the vector is
    // resized.
    Header* h = (Header*)file.data();
    SectionHeader* s = (SectionHeader*)(file.data() + h->e_shoff);
    const char* names = (const char*)file.data() + s[h->e_shstrndx].sh_offset;
    for (int i = 0; i < h->e_shnum; ++i)
        if (std::strcmp(names + s[i].sh_name, name) == 0) return &s[i];
    return nullptr;
}

// Compares the names as stored in the file, so before loading a typed symbol must be asked for as
// "__Model:::car". After loading the same symbol reads "car", because the loader splits the name
// in place. The first match wins.
Symbol* FindSymbol(Bytes& file, const char* name) {
    SectionHeader* st = FindSection(file, ".symtab");
    const char* names = (const char*)file.data() + FindSection(file, ".strtab")->sh_offset;
    Symbol* s = (Symbol*)(file.data() + st->sh_offset);
    for (uint32_t i = 0; i < st->sh_size / sizeof(Symbol); ++i)
        if (std::strcmp(names + s[i].st_name, name) == 0) return &s[i];
    return nullptr;
}

// ---- typed names and look-ups ---------------------------------------------------------------

TEST_F(LoaderTest, TypedNamesAreSplitIntoNameAndType) {
    ElfWriter w;
    int d = w.AddSection(".data");
    // Each word holds its own index, so the word read through a returned address tells which
    // symbol was found.
    for (uint32_t i = 0; i < 6; ++i) w.AppendWord(d, i);
    // 127 characters is the longest type the loader splits off. With 128 it reports an overrun and
    // leaves the symbol untyped under its whole name, "__" and ":::" included, which is where the
    // table expects word 5.
    const std::string type127(127, 'T'), type128(128, 'T');
    w.AddSymbol("car", "Model", d, 0, 4);
    // Starts like a typed name but has no ":::", so it must stay whole and untyped.
    w.AddSymbol("__nocolons", "", d, 4, 4);
    w.AddSymbol("plain", "", d, 8, 4);
    w.AddSymbol("paint", "Vexl::TAR", d, 12, 4);
    w.AddSymbol("long", type127, d, 16, 4);
    w.AddSymbol("toolong", type128, d, 20, 4);
    Bytes file = Build(w);
    auto l = Load(file);
    ASSERT_FALSE(l->IsRefused());

    const struct {
        std::string type, name;
        int word;  // -1: not found
    } kCases[] = {
        {"Model", "car", 0},
        {"", "car", -1},
        {"Vexl::TAR", "car", -1},
        {"", "__nocolons", 1},
        {"", "plain", 2},
        {"Vexl::TAR", "paint", 3},
        {type127, "long", 4},
        {"", "__" + type128 + ":::toolong", 5},
        {type128, "toolong", -1},
    };
    for (const auto& c : kCases) {
        void* a = Addr(*l, c.type.c_str(), c.name.c_str());
        if (c.word < 0) {
            EXPECT_EQ(a, nullptr) << c.name;
        } else {
            ASSERT_NE(a, nullptr) << c.name;
            EXPECT_EQ(Word(a), (uint32_t)c.word) << c.name;
        }
    }
    // Only "toolong" goes over the limit; a second report would mean that the 127-character type
    // was turned down too.
    EXPECT_EQ(CountReports("INTERNAL ERROR - Buffer overrun error during symbol demangling\n"), 1);

    // Rewritten in place: name, zero, 0x7F, type, zero.
    const char kRewritten[] = "car\0\x7FModel";
    // The sizeof counts the literal's closing zero, so the zero behind the type is searched for as
    // well. The new form takes 3 + 1 + 1 + 5 + 1 = 11 bytes, which fits in the 14 that
    // "__Model:::car" and its zero took.
    EXPECT_NE(std::search(file.begin(), file.end(), kRewritten, kRewritten + sizeof(kRewritten)), file.end());

    int32_t index = l->FindSymbolIndex("paint");
    SymbolRecord r = l->GetSymbolRecord(index);
    EXPECT_STREQ(r.mpName, "paint");
    EXPECT_STREQ(r.mpType, "Vexl::TAR");
    EXPECT_EQ(r.mpAddress, Addr(*l, "Vexl::TAR", "paint"));
    EXPECT_EQ(r.mDefined, 1u);
    EXPECT_EQ(l->FindSymbolIndex("absent"), -1);
}

TEST_F(LoaderTest, FindNextSymbolWalksOneType) {
    ElfWriter w;
    int d = w.AddSection(".data");
    for (uint32_t i = 0; i < 4; ++i) w.AppendWord(d, 0x100 + i);
    w.AddSymbol("a", "Model", d, 0, 4);
    w.AddSymbol("x", "Vexl::TAR", d, 4, 4);
    w.AddSymbol("b", "Model", d, 8, 4);
    w.AddSymbol("c", "Model", d, 12, 4);
    // The same name and type twice: the later symbol heads the hash chain.
    w.AddSymbol("c", "Model", d, 0, 4);
    // An absolute mark: the value is the address.
    w.AddSymbol("fixed", "Model", d, 0, 4);
    Bytes file = Build(w);
    // Has to happen before Load, while the names still have their stored form. Taken as an offset,
    // 0x1234 would lie far outside the 16 bytes of .data; with the mark the loader hands it out
    // unchanged.
    FindSymbol(file, "__Model:::fixed")->st_other = 1;
    FindSymbol(file, "__Model:::fixed")->st_value = 0x1234;
    auto l = Load(file);
    // The first "c" is at offset 12 and holds 0x103, the second at offset 0 holds 0x100, so this
    // value shows that the later one was found.
    EXPECT_EQ(Word(Addr(*l, "Model", "c")), 0x100u);
    EXPECT_EQ(Address(Addr(*l, "Model", "fixed")), 0x1234u);
    std::vector<std::string> names;
    SymbolRecord r;
    // The loop has no increment of its own: each successful call leaves i one past its match, and
    // the first failing call ends the walk. It follows symbol order and ignores the hash chains,
    // so both symbols named "c" turn up.
    for (int32_t i = 0; l->FindNextSymbol("Model", &i, &r);) names.push_back(r.mpName);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "c", "fixed"}));
    // Starting at b's own index returns b itself, whose word is 0x102, and leaves i just behind
    // it.
    int32_t i = l->FindSymbolIndex("b");
    EXPECT_EQ(Word(l->FindNextSymbolAddress("Model", &i)), 0x102u);
    EXPECT_EQ(i, l->FindSymbolIndex("b") + 1);
    EXPECT_EQ(l->FindNextSymbolAddress("Nothing", &i), nullptr);
}

TEST_F(LoaderTest, ElfHashTakesBytesAsSigned) {
    EXPECT_EQ(Vexl::ElfHash(""), 0u);
    EXPECT_EQ(Vexl::ElfHash("printf"), 0xA6u);
    // As a signed byte 0xE9 is -23, so the hash starts as 0xFFFFFFE9. Its top four bits are folded
    // back in as 0xF0, and 0xE9 ^ 0xF0 = 0x19. Taken as unsigned, nothing would be folded and the
    // bucket would be 0xE9.
    EXPECT_EQ(Vexl::ElfHash("\xE9"), 0x19u);  // 0xE9 unsigned
    EXPECT_EQ(Vexl::ElfHash("Vexl::ViewPort::gpModelViewProjectionMatrix"), 0x58u);
}

// ---- relocations ----------------------------------------------------------------------------

TEST_F(LoaderTest, RelocationsPatchTheirPlaces) {
    // In the table, a is the word stored at the place and s the symbol's address. "32" adds them:
    // 0x10 + 0x1234FFF0 = 0x12350000. "hi16" adds the upper half of s to the low half of a, 1 +
    // 0x1234 = 0x1235, without regard to the lower half of s. "hi16 wraps" gives 0xFFFF + 2 =
    // 0x10001, stored as 0x0001. "lo16" gives 0x20 + 0xFFF0 = 0x10010, stored as 0x0010. In the
    // 16-bit forms the upper half of the word, such as 0xABCD, must survive.
    const uint32_t kJal = 0x0C000000;
    const struct {
        const char* what;
        uint32_t type, a, s, want;
        const char* message;  // printed with an assert; null: none
    } kCases[] = {
        {"32", R_MIPS_32, 0x10, 0x1234FFF0, 0x12350000, nullptr},
        {"hi16", R_MIPS_HI16, 0xABCD0001, 0x1234FFF0, 0xABCD1235, nullptr},
        {"hi16 wraps", R_MIPS_HI16, 0x5555FFFF, 0x00020000, 0x55550001, nullptr},
        {"lo16 no carry", R_MIPS_LO16, 0xABCD0020, 0x1234FFF0, 0xABCD0010, nullptr},
        {"none", R_MIPS_NONE, 0x77, 0x1000, 0x77, nullptr},
        {"16", R_MIPS_16, 0x77, 0x1000, 0x77, nullptr},
        {"rel32", R_MIPS_REL32, 0x77, 0x1000, 0x77, nullptr},
        {"26 out of range", R_MIPS_26, kJal, 0, kJal, "dlopen: Result of patching jmp instruction is outside of range"},
        {"gprel16", R_MIPS_GPREL16, 0x77, 0, 0x77, "dlopen: Cannot deal with GP relative relocations. Aborting\n"},
        {"gprel32", R_MIPS_GPREL32, 0x77, 0, 0x77, "dlopen: Cannot deal with GP relative relocations. Aborting\n"},
        {"literal", R_MIPS_LITERAL, 0x77, 0, 0x77, "dlopen: Cannot deal with MIPS_LITERAL relocation yet\n"},
        {"got16", R_MIPS_GOT16, 0x77, 0, 0x77, "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n"},
        {"type 20", 20, 0x77, 0, 0x77, "dlopen: Cannot deal with relocation type 20 yet\n"},
    };
    ElfWriter w;
    int d = w.AddSection(".data");
    int ro = w.AddSection(".rodata");
    w.AppendWord(ro, 0xAAAA);
    w.AppendWord(ro, 0xBBBB);
    w.AddSymbol("second", "", ro, 4, 4);
    int n = 0;
    for (const auto& c : kCases) {
        // Each case gets an undefined symbol of its own, so each can have its own address s in the
        // global pool.
        std::string name = std::string("S ") + c.what;
        RegisterGlobal(name.c_str(), c.s);
        uint32_t at = w.AppendWord(d, c.a);
        w.AddSymbol(c.what, "Case", d, at, 4);
        w.AddRelocation(d, at, c.type, w.AddUndefined(name));
        ++n;
    }
    // Against the section's own symbol: the stored word is an offset into the section.
    uint32_t viaSection = w.AppendWord(d, 4);
    w.AddRelocation(d, viaSection, R_MIPS_32, w.SectionSymbol(ro));
    // A jump within reach: to a symbol of the same file.
    uint32_t jump = w.AppendWord(d, kJal | 1);
    w.AddRelocation(d, jump, R_MIPS_26, w.AddSymbol("target", "", ro, 0, 4));
    Bytes file = Build(w);
    auto l = Load(file);
    ASSERT_FALSE(l->IsRefused());

    int asserts = 0;
    for (const auto& c : kCases) {
        void* place = Addr(*l, "Case", c.what);
        ASSERT_NE(place, nullptr) << c.what;
        // The jump case is left to the check further down, which first makes sure that the target
        // really was out of reach.
        if (c.type != R_MIPS_26) {
            EXPECT_EQ(Word(place), c.want) << c.what;
        }
        if (c.message) {
            EXPECT_TRUE(WasPrinted(c.message)) << c.what;
            ++asserts;
        }
    }
    // Address 0 never shares the top bits of a place in this process: the patch is still made.
    void* far = Addr(*l, "Case", "26 out of range");
    // The case works only if the place itself lies at 0x04000000 or above; lower down, address 0
    // would share its top six bits and no message would be due.
    ASSERT_NE(Address(far) & 0xFC000000u, 0u);
    EXPECT_EQ(Word(far), kJal);
    // One assert for each case with a message and no more. Several names are pooled at address 0,
    // and this count shows that they pass as resolved, since an unresolved name would assert as
    // well.
    EXPECT_EQ(CountReports(""), asserts);

    // "second" sits at offset 4 of .rodata, so 4 less is the section's base.
    uint8_t* base = (uint8_t*)Addr(*l, "", "second") - 4;
    EXPECT_EQ(Word(base), 0xAAAAu);
    // The first case's word was the first one appended to .data, so its address is the section's
    // base, and viaSection and jump are offsets from it.
    const uint8_t* words = (const uint8_t*)Addr(*l, "Case", kCases[0].what);
    EXPECT_EQ(Word(words + viaSection), Address(base) + 4);
    uint32_t t = Address(base) + 4;  // the target plus the instruction's own field (1 << 2)
    EXPECT_EQ(Word(words + jump), kJal | ((t & 0x0FFFFFFFu) >> 2));
}

TEST_F(LoaderTest, MisalignedPlaceAssertsAndLoadingGoesOn) {
    // A misaligned place is reported and the file still loads, whereas a place reaching past its
    // section gets the file refused, as the damage tests show.
    ElfOptions o;
    o.corrupt = datakit::ELF_CORRUPT_MISALIGNED_RELOCATION;
    Bytes file = Build(SmallObject(), o);
    auto l = Load(file);
    EXPECT_FALSE(l->IsRefused());
    EXPECT_EQ(CountReports("Misaligned data in elf file\n"), 1);
}

// ---- undefined symbols ----------------------------------------------------------------------

void* KnowsCallbackNames(const char* name, bool* found) {
    // Logged before the answer is worked out, so names the resolver does not know appear too, and
    // the test can tell that a name was never asked for.
    Log().push_back(std::string("resolver ") + name);
    *found = std::strcmp(name, "shared") == 0 || std::strcmp(name, "cb") == 0;
    // The flag is set on both paths, so a null address alone never has to mean that a name is
    // unknown.
    if (!*found) return nullptr;
    return (void*)(uintptr_t)(std::strcmp(name, "shared") == 0 ? 0x1111 : 0x2222);
}

// A file that points a word at each of the names, each word a symbol "ref NAME".
Bytes Referrer(const std::vector<std::string>& names) {
    // Not a member of the fixture, so it calls the writer directly. The "ref NAME" symbols give
    // the test a way to find the patched word of each name.
    ElfWriter w;
    int d = w.AddSection(".data");
    for (const std::string& n : names) {
        uint32_t at = w.AppendPointer(d, w.AddUndefined(n));
        w.AddSymbol("ref " + n, "", d, at, 4);
    }
    Bytes b;
    std::string error;
    EXPECT_TRUE(w.Build(ElfOptions(), &b, &error)) << error;
    return b;
}

TEST_F(LoaderTest, UndefinedNamesResolveByFileThenCallbackThenPool) {
    // The three sources give different addresses, so the patched word reveals which one answered.
    // "shared" is known to file A, the callback and the pool, "cb" to the callback and the pool,
    // "pool" to the pool alone, and "missing" to none of them.
    RegisterGlobal("shared", 0x3333);
    RegisterGlobal("cb", 0x4444);
    RegisterGlobal("pool", 0x5555);
    ElfWriter a;
    int d = a.AddSection(".data");
    a.AppendWord(d, 0xA);
    a.AddSymbol("shared", "", d, 0, 4);
    Bytes fileA = Build(a);
    auto la = Load(fileA);
    void* inA = Addr(*la, "", "shared");

    Bytes fileB = Referrer({"shared", "cb", "pool", "missing"});
    auto lb = Load(fileB, KnowsCallbackNames);
    EXPECT_EQ(Word(Addr(*lb, "", "ref shared")), Address(inA));
    EXPECT_EQ(Word(Addr(*lb, "", "ref cb")), 0x2222u);
    EXPECT_EQ(Word(Addr(*lb, "", "ref pool")), 0x5555u);
    // A name that nothing resolves leaves its word at 0, and the rest of the file still loads.
    EXPECT_EQ(Word(Addr(*lb, "", "ref missing")), 0u);
    EXPECT_TRUE(WasPrinted(
        "ERROR: DynamicLoader::Resolve - Failed to resolve undefined relocation symbol missing.\nPossible causes:\n"));
    EXPECT_EQ(CountReports(""), 1);
    // The file was not asked for names another file had.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "resolver shared"), 0);

    // A resolved symbol is marked: not the file's own, with the address it took.
    SymbolRecord r = lb->GetSymbolRecord(lb->FindSymbolIndex("cb"));  // the undefined one comes first
    EXPECT_STREQ(r.mpType, "");
    EXPECT_EQ(r.mDefined, 0u);
    EXPECT_EQ(Address(r.mpAddress), 0x2222u);

    // Loaded after the file it needs: its reference goes to the callback instead.
    la.reset();
    lb.reset();  // it holds "shared" too, as resolved
    Bytes fileC = Referrer({"shared"});
    auto lc = Load(fileC, KnowsCallbackNames);
    EXPECT_EQ(Word(Addr(*lc, "", "ref shared")), 0x1111u);
}

TEST_F(LoaderTest, RuntimeAllocationsResolveAndOwnedOnesAreFreedLast) {
    RegisterType("Model");
    RegisterRuntimeType("TestState");
    ElfWriter w;
    int d = w.AddSection(".data");
    // This object is here for its entry in the log, which places the destruction of objects
    // relative to the freeing of allocations.
    w.AddSymbol("m", "Model", d, w.AppendWord(d, 0x1), 4);
    // The text behind "RUNTIME_ALLOC::" is what the allocator receives, here "UID=1 red"; the
    // symbol's type selects the registered functions.
    uint32_t owned1 = w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::UID=1 red", "TestState"));
    uint32_t shared = w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::blue", "TestState"));
    uint32_t owned2 = w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::UID=2 green", "TestState"));
    // No functions are registered for this type, so the name ends up as an ordinary unresolved
    // one: a message, and the word stays 0.
    uint32_t unknown = w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::x", "NoSuchType"));
    Bytes file = Build(w);
    auto l = Load(file);
    const uint8_t* base = (const uint8_t*)Addr(*l, "Model", "m");
    EXPECT_EQ(*(std::string*)(uintptr_t)Word(base + owned1), "UID=1 red");
    std::string* blue = (std::string*)(uintptr_t)Word(base + shared);
    EXPECT_EQ(*blue, "blue");
    EXPECT_EQ(*(std::string*)(uintptr_t)Word(base + owned2), "UID=2 green");
    EXPECT_EQ(Word(base + unknown), 0u);
    EXPECT_TRUE(WasPrinted("Failed to resolve undefined relocation symbol RUNTIME_ALLOC::x."));
    // Four names were asked for, but only the two owned objects get an entry for later freeing.
    EXPECT_EQ(LiveBlocksNamed("Vexl::DynamicLoader::RuntimeAllocDestructorEntry new"), 2);

    Log().clear();
    l.reset();
    // The constructed object goes first, while the allocations it may point to still exist; then
    // the owned allocations go, latest first, each with the 7 its allocation gave. "blue" is
    // absent because the loader does not own it.
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy 1", "free UID=2 green extra 7", "free UID=1 red extra 7"}));
    delete blue;  // not owned by the loader
}

// ---- objects --------------------------------------------------------------------------------

TEST_F(LoaderTest, RegisteredTypesAreBuiltRenderMethodsFirstAndEndInReverse) {
    RegisterType("Model");
    RegisterType("RenderMethod");
    RegisterGlobal("ext model", 0x12345678);
    // Three techniques, the middle one invalid, so exactly one warning is due. Both objects are
    // static because the pool holds the address until TearDown, after the test body has ended.
    static uint8_t valid[] = {1, 0, 1};
    static vexltest::EffectWords effect = {nullptr, 0, 3, valid};
    RegisterGlobal("test effect", Address(&effect));

    ElfWriter w;
    int d = w.AddSection(".data");
    // A 16-byte record: the id, two zero words, and at offset 12 the pointer to an effect, or 0
    // when effectSymbol is negative. Only method1 gets an effect; method2 shows that a null
    // pointer brings no warning.
    auto object = [&](uint32_t id, const char* name, const char* type, int effectSymbol) {
        uint32_t at = w.AppendWord(d, id);
        for (int i = 0; i < 2; ++i) w.AppendWord(d, 0);
        if (effectSymbol >= 0)
            w.AppendPointer(d, effectSymbol);
        else
            w.AppendWord(d, 0);
        w.AddSymbol(name, type, d, at, 16);
    };
    object(0x1, "model1", "Model", -1);
    object(0x2, "method1", "RenderMethod", w.AddUndefined("test effect"));
    object(0x3, "other", "Unregistered", -1);
    object(0x4, "model2", "Model", -1);
    object(0x5, "method2", "RenderMethod", -1);
    // An undefined symbol of a registered type. It resolves to an address outside the file and
    // must not be constructed, which is why the log and the count stop at four objects.
    w.AppendPointer(d, w.AddUndefined("ext model", "Model"));
    Bytes file = Build(w);
    auto l = Load(file);
    // In the file the order is 1, 2, 3, 4, 5. Both render methods move ahead of the models, file
    // order is kept within each group, and 3 is skipped because its type is not registered.
    EXPECT_EQ(Log(), (std::vector<std::string>{"construct 2", "construct 5", "construct 1", "construct 4"}));
    EXPECT_EQ(l->GetNumObjects(), 4u);
    const char kWarning[] =
        "******* WARNING *******\n  Unable to find a valid technique for method1.\n  Write a fallback technique "
        "before attempting to use this rendermethod.\n";
    EXPECT_TRUE(WasPrinted(kWarning));
    EXPECT_EQ(Printed().find(kWarning), Printed().rfind(kWarning));  // one invalid technique, one warning
    EXPECT_EQ(LiveBlocksNamed("Vexl::dynamic destructor list"), 1);

    Log().clear();
    l.reset();
    // The exact reverse of construction, so the models end before the render methods that were
    // built ahead of them.
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy 4", "destroy 1", "destroy 5", "destroy 2"}));
    EXPECT_EQ(LiveBlocksNamed("Vexl::dynamic destructor list"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::HashPointer new"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::dynamic symbols"), 0);
}

TEST_F(LoaderTest, FreeSymbolsKeepsObjectsButEndsLookups) {
    // Only "Model" is registered, so of file A's two symbols just "car" becomes an object; "paint"
    // can still be looked up.
    RegisterType("Model");
    Bytes fileA = Build(SmallObject());
    auto la = Load(fileA);
    ElfWriter b;
    int d = b.AddSection(".data");
    b.AddSymbol("own", "", d, b.AppendWord(d, 0xB), 4);
    Bytes fileB = Build(b);
    auto lb = Load(fileB);

    // The older look-up: this file, then the others; it warns every time.
    EXPECT_EQ(Word(lb->GetAddr("own")), 0xBu);
    EXPECT_EQ(Word(lb->GetAddr("car")), 0xCAu);
    EXPECT_EQ(lb->GetAddr("nowhere"), nullptr);
    EXPECT_TRUE(WasPrinted("WARNING: DynamicLoader::GetAddr('car') - Avoid using this definition of GetAddr().\n"
                           "    It will soon be deprecated.\n"));

    la->FreeSymbols();
    EXPECT_EQ(la->GetSymbolCount(), 0u);
    EXPECT_EQ(Addr(*la, "Model", "car"), nullptr);
    // Freeing A's symbols takes its file out of the other loader's search as well.
    EXPECT_EQ(lb->GetAddr("car"), nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"construct CA"}));
    // The object outlived its symbol table: "destroy CA" appears only now, when the loader itself
    // ends.
    la.reset();
    EXPECT_EQ(Log(), (std::vector<std::string>{"construct CA", "destroy CA"}));
}

// ---- version stamp --------------------------------------------------------------------------

TEST_F(LoaderTest, VersionStampIsChecked) {
    const std::string kOld = "4.05.00 Mon_Jan_1st_2001";
    const struct {
        const char* what;
        std::string stamp, extra;  // extra: a second stamp symbol
        bool assertOn;
        const char* first;  // first line printed; null: the check passes
        std::string fileStamp;
    } kCases[] = {
        {"current", datakit::kElfStamp, "", true, nullptr, ""},
        {"missing", "", "", true, "Vexl DYNAMIC LOADER ERROR: Version MISSING ELF file. (File loaded at address ",
         "(null)"},
        {"old", kOld, "", true, "Vexl DYNAMIC LOADER ERROR: Version mismatch in dynamic loader.", kOld},
        {"one of two old", datakit::kElfStamp, kOld, true,
         "Vexl DYNAMIC LOADER ERROR: Version mismatch in dynamic loader.", kOld},
        {"old, quiet", kOld, "", false, "Vexl DYNAMIC LOADER ERROR: Version mismatch in dynamic loader.", kOld},
    };
    for (const auto& c : kCases) {
        // Reports and printed text pile up across the cases, so each case starts by emptying both;
        // otherwise an earlier case's message could satisfy a later check.
        Reports().clear();
        Printed().clear();
        DynamicLoader::gAssertOnIncompatibleElf = c.assertOn;
        ElfWriter w = SmallObject();
        // A stamp symbol carries the stamp as its name and has the type "LASTCHANGELIST". With a
        // current and an old one in the same file, the old one alone must make the check fail.
        if (!c.extra.empty()) w.AddAbsolute(c.extra, "LASTCHANGELIST", 0);
        ElfOptions o;
        o.stamp = c.stamp;
        Bytes file = Build(w, o);
        auto l = Load(file);
        // A wrong or missing stamp is reported but never refuses the file; the caller learns of it
        // from CheckVersion.
        EXPECT_FALSE(l->IsRefused()) << c.what;
        EXPECT_EQ(l->CheckVersion(), c.first == nullptr) << c.what;
        if (!c.first) {
            EXPECT_EQ(Printed(), "") << c.what;
            continue;
        }
        EXPECT_TRUE(WasPrinted(c.first)) << c.what;
        EXPECT_TRUE(WasPrinted("Vexl DYNAMIC LOADER ERROR: ELF FILE stamped:\t" + c.fileStamp + "\n")) << c.what;
        EXPECT_TRUE(WasPrinted("Vexl DYNAMIC LOADER ERROR: Vexl LIB stamped:\t4.06.01 Tue_June_25th_2002\n"))
            << c.what;
        // Once from the constructor, once from the call above; the file stays loaded.
        EXPECT_EQ(CountReports("Vexl DYNAMIC LOADER ERROR: INCOMPATIBLE ELF - Please recompile it.\n"),
                  c.assertOn ? 2 : 0)
            << c.what;
        EXPECT_NE(Addr(*l, "Model", "car"), nullptr) << c.what;
    }
}

// ---- sections -------------------------------------------------------------------------------

TEST_F(LoaderTest, SectionKindsAreReportedAndLoadingGoesOn) {
    // These are oddities the loader complains about, or passes over, without refusing the file. An
    // unknown type is printed in decimal, so 0x12345 appears as 74565. The empty SHT_RELA and
    // SHT_NOBITS sections and the processor-specific ones must pass in silence.
    const struct {
        const char* what;
        datakit::ElfCorrupt corrupt;
        uint32_t extraType;  // a further section of this type with 8 bytes; 0: none
        uint32_t extraSize;
        const char* printed;  // null: nothing printed
        const char* report;   // null: no assert
    } kCases[] = {
        {"wrong type", datakit::ELF_CORRUPT_WRONG_TYPE, 0, 0, nullptr,
         "Vexl::DynamicLoader::Initialize() - Bad magic numbers in ELF file"},
        {"wrong machine", datakit::ELF_CORRUPT_WRONG_MACHINE, 0, 0, nullptr,
         "Vexl::DynamicLoader::Initialize() - Bad magic numbers in ELF file"},
        {"program header", datakit::ELF_CORRUPT_PROGRAM_HEADER, 0, 0, nullptr,
         "Vexl::DynamicLoader::Initialize() - Program header in elf file. Not supported."},
        {"rela with entries", datakit::ELF_CORRUPT_RELA_WITH_ENTRIES, 0, 0,
         "dlopen: non empty SHT_RELA section seen. Not supported.\n", ""},
        {"nobits with data", datakit::ELF_CORRUPT_NOBITS_WITH_DATA, 0, 0,
         "dlopen: SHT_NOBITS section with data seen. Not supported.\n", ""},
        {"notes", datakit::ELF_CORRUPT_UNKNOWN_SECTION_TYPE, 0, 0,
         "Unknown section type 7 (section 2). Aborting dynamic loading.\n", ""},
        {"hash", datakit::ELF_CORRUPT_NONE, SHT_HASH, 8, "dlopen: SHT_HASH section seen. Not supported.\n", ""},
        {"shlib", datakit::ELF_CORRUPT_NONE, SHT_SHLIB, 8, "dlopen: SHT_SHLIB section seen. Not supported.\n", ""},
        {"dynsym", datakit::ELF_CORRUPT_NONE, SHT_DYNSYM, 8, "dlopen: SHT_DYNSYM section seen. Not supported.\n", ""},
        {"dynamic", datakit::ELF_CORRUPT_NONE, SHT_DYNAMIC, 8, nullptr, ""},
        {"type 0x12345", datakit::ELF_CORRUPT_NONE, 0x12345, 8,
         "Unknown section type 74565 (section 2). Aborting dynamic loading.\n", ""},
        {"empty rela", datakit::ELF_CORRUPT_NONE, SHT_RELA, 0, nullptr, nullptr},
        {"empty nobits", datakit::ELF_CORRUPT_NONE, SHT_NOBITS, 0, nullptr, nullptr},
        {"processor-specific", datakit::ELF_CORRUPT_NONE, SHT_PROC_B, 8, nullptr, nullptr},
        {"processor-specific 2", datakit::ELF_CORRUPT_NONE, SHT_PROC_D, 8, nullptr, nullptr},
    };
    for (const auto& c : kCases) {
        Reports().clear();
        Printed().clear();
        ElfWriter w = SmallObject();
        if (c.extraType) w.AddSection(".extra", Bytes(c.extraSize), c.extraType);
        ElfOptions o;
        o.corrupt = c.corrupt;
        Bytes file = Build(w, o);
        auto l = Load(file);
        EXPECT_FALSE(l->IsRefused()) << c.what;
        void* car = Addr(*l, "Model", "car");
        ASSERT_NE(car, nullptr) << c.what;
        // The complaint must not cut the loading short: the relocation in .data was still applied.
        EXPECT_EQ(Word((uint8_t*)car + 4), Address(car)) << c.what;
        EXPECT_EQ(Printed(), c.printed ? c.printed : "") << c.what;
        // Compares the whole list, so an additional or repeated report fails the case too.
        EXPECT_EQ(Reports(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}) << c.what;
    }
}

// Damaged files are refused whole: nothing in them changes and nothing is kept.
TEST_F(LoaderTest, DamagedFilesAreRefusedUntouched) {
    // .data has 8 bytes, so small changes are enough: "paint" moved to 8 would end at 12, "car"
    // with size 12 runs 4 over, and a relocation at 6 would patch up to byte 10. 40 bytes cannot
    // hold an ELF32 header, which takes 52. A size of 0xFFFFFFF0 shows that the end must not be
    // computed in 32 bits: offset 52 plus that size would wrap to 36 and look valid.
    const struct {
        const char* what;
        void (*damage)(Bytes&);
        const char* report;  // the assert before the refusal, if any
    } kCases[] = {
        {"too short", [](Bytes& f) { f.resize(40); }, nullptr},
        {"section headers past the end", [](Bytes& f) { ((Header*)f.data())->e_shoff = (uint32_t)f.size() - 8; },
         "Attempted to get data past end of data section. Bad ELF file?\n"},
        {"name table index", [](Bytes& f) { ((Header*)f.data())->e_shstrndx = 99; }, nullptr},
        {"section past the end", [](Bytes& f) { FindSection(f, ".data")->sh_offset = (uint32_t)f.size() - 4; },
         "Attempted to get data past end of data section. Bad ELF file?\n"},
        {"section size wraps", [](Bytes& f) { FindSection(f, ".data")->sh_size = 0xFFFFFFF0u; },
         "Attempted to get data past end of data section. Bad ELF file?\n"},
        {"no symbol table", [](Bytes& f) { FindSection(f, ".symtab")->sh_type = SHT_PROGBITS; }, ""},
        {"no symbol names", [](Bytes& f) { FindSection(f, ".strtab")->sh_type = SHT_PROGBITS; }, nullptr},
        {"names not terminated",
         [](Bytes& f) {
             // The table's last byte is the zero ending its last name; without it, reading that
             // name would run on past the section.
             SectionHeader* s = FindSection(f, ".strtab");
             f[s->sh_offset + s->sh_size - 1] = 'x';
         },
         nullptr},
        {"symbol name offset", [](Bytes& f) { FindSymbol(f, "__Vexl::TAR:::paint")->st_name = 0x10000; }, nullptr},
        {"symbol past its section", [](Bytes& f) { FindSymbol(f, "__Vexl::TAR:::paint")->st_value = 8; }, nullptr},
        {"symbol size past its section", [](Bytes& f) { FindSymbol(f, "__Model:::car")->st_size = 12; }, nullptr},
        {"relocation place",
         [](Bytes& f) { ((Rel*)(f.data() + FindSection(f, ".rel.data")->sh_offset))->r_offset = 6; }, nullptr},
        {"relocation symbol",
         [](Bytes& f) { ((Rel*)(f.data() + FindSection(f, ".rel.data")->sh_offset))->r_info = RelInfo(99, 2); },
         nullptr},
        {"relocation symbol table",
         [](Bytes& f) { FindSection(f, ".rel.data")->sh_link = (uint32_t)(FindSection(f, ".data") - FindSection(f, "")); },
         nullptr},
        {"relocation into the symbol table",
         [](Bytes& f) {
             // Relocations aimed at the symbol table would rewrite the tables the loader itself
             // works from, after they had been checked.
             FindSection(f, ".rel.data")->sh_info = (uint32_t)(FindSection(f, ".symtab") - FindSection(f, ""));
         },
         nullptr},
        {"relocation target index", [](Bytes& f) { FindSection(f, ".rel.data")->sh_info = 999; }, nullptr},
        {"data over the section headers",
         [](Bytes& f) {
             // With .data laid over the section headers, patching a data word would change a
             // header that was already checked.
             SectionHeader* d = FindSection(f, ".data");
             d->sh_offset = ((Header*)f.data())->e_shoff;
         },
         nullptr},
    };
    // With the type registered, an object built before the refusal would show up in the log, which
    // must stay empty.
    RegisterType("Model");
    for (const auto& c : kCases) {
        Reports().clear();
        Printed().clear();
        Bytes file = Build(SmallObject());
        c.damage(file);
        // Taken after the damage and before the load, so the comparison shows what the loader
        // itself changed, byte for byte.
        const Bytes before = file;
        auto l = Load(file);
        EXPECT_TRUE(l->IsRefused()) << c.what;
        EXPECT_TRUE(WasPrinted("Bad ELF file")) << c.what;
        EXPECT_EQ(file, before) << c.what;
        EXPECT_EQ(l->GetSymbolCount(), 0u) << c.what;
        EXPECT_EQ(Addr(*l, "Model", "car"), nullptr) << c.what;
        // A null report in the table means that the reports are not checked for that case, not
        // that there are none.
        if (c.report) {
            EXPECT_EQ(CountReports(c.report), 1) << c.what;
        }
        EXPECT_EQ(LiveBlocksNamed("Vexl::HashPointer new"), 0) << c.what;
        EXPECT_TRUE(Log().empty()) << c.what;
    }
    // A file without a symbol table says so before it is refused.
    Bytes file = Build(SmallObject());
    FindSection(file, ".symtab")->sh_type = SHT_PROGBITS;
    Printed().clear();
    Load(file);
    EXPECT_TRUE(WasPrinted("dlopen: Failed to find a symbol table. Aborting\n"));
}

// ---- files in two parts ---------------------------------------------------------------------

TEST_F(LoaderTest, SecondPartHoldsOffsetsPastTheFirst) {
    Bytes whole = Build(SmallObject());
    // Split where the symbol table starts: header, data and relocations in the first part.
    const uint32_t split = FindSection(whole, ".symtab")->sh_offset;
    // Two vectors are two separate allocations, so an offset taken straight from the first part
    // would miss the second. File offset split + 16 has to be found at byte 16 of second.
    Bytes first(whole.begin(), whole.begin() + split);
    Bytes second(whole.begin() + split, whole.end());
    {
        // With skipResolve set, the tables are ready and look-ups work, but the data words still
        // hold what the file stored.
        DynamicLoader l(first.data(), split, second.data(), (uint32_t)second.size(), true, nullptr);
        ASSERT_FALSE(l.IsRefused());
        void* car = Addr(l, "Model", "car");
        ASSERT_NE(car, nullptr);
        EXPECT_GE((uint8_t*)car, first.data());
        EXPECT_LT((uint8_t*)car, first.data() + split);
        EXPECT_EQ(Word((uint8_t*)car + 4), 0u);  // not resolved yet
        l.Resolve();
        EXPECT_EQ(Word((uint8_t*)car + 4), Address(car));
        // Applying the relocations again would add car's address to a word that already holds it,
        // giving twice the address.
        l.Resolve();  // once only
        EXPECT_EQ(Word((uint8_t*)car + 4), Address(car));
    }
    // Without the second part the tables are missing.
    Bytes again(whole.begin(), whole.begin() + split);
    DynamicLoader alone(again.data(), split, nullptr, 0, false, nullptr);
    EXPECT_TRUE(alone.IsRefused());
    EXPECT_EQ(CountReports("Attempted to get data past end of data section. Bad ELF file?\n"), 1);
    // A split inside a section leaves that section in neither part.
    Bytes whole2 = Build(SmallObject());
    // The symbol table starts at split, so this cut leaves 8 of its bytes in the first part. The
    // two parts lie side by side in memory here, yet a section must still fit wholly into one of
    // them.
    const uint32_t inside = split + 8;
    DynamicLoader torn(whole2.data(), inside, whole2.data() + inside, (uint32_t)whole2.size() - inside, false,
                       nullptr);
    EXPECT_TRUE(torn.IsRefused());
}

// ---- mutated files --------------------------------------------------------------------------

uint8_t* gImageBegin = nullptr;
// Globals, because the registered functions are plain function pointers with no argument for the
// test's own data. Both ends must be set before the loader is made, since its constructor already
// calls ConstructChecked.
uint8_t* gImageEnd = nullptr;
int gOutside = 0;
// Looks only at the address and does not read the object, which could lie anywhere. Wrong
// addresses are counted and checked once after all rounds.
void ConstructChecked(void* object, DynamicLoader*) {
    if ((uint8_t*)object < gImageBegin || (uint8_t*)object >= gImageEnd) ++gOutside;
}
void DestroyChecked(void* object) {
    if ((uint8_t*)object < gImageBegin || (uint8_t*)object >= gImageEnd) ++gOutside;
}
// One static object answers every allocation, so the thousands of rounds need no heap objects and
// FreeStatic has nothing to do.
uint32_t gRuntimeObject;
void* AllocateStatic(const char*, DynamicLoader*, uint32_t* extra, bool* owned) {
    *extra = 0;
    *owned = true;
    return &gRuntimeObject;
}
void FreeStatic(void*, uint32_t) {}

TEST_F(LoaderTest, MutatedFilesNeverWriteOutsideTheirImage) {
    // An earlier file the mutants may resolve against.
    Bytes earlierFile = Build(SmallObject());
    // Must come before the registration below: its "car" lies outside the mutated images, and if
    // the checked functions were already registered for "Model", it would be counted as a stray
    // object.
    auto earlier = Load(earlierFile);

    DynamicLoader::gSymbolTypeRegistry.Register("Model", (Vexl::ConstructorRegistry::Function)&ConstructChecked,
                                                (Vexl::ConstructorRegistry::Function)&DestroyChecked);
    DynamicLoader::gRuntimeAllocRegistry.Register("State", (Vexl::ConstructorRegistry::Function)&AllocateStatic,
                                                  (Vexl::ConstructorRegistry::Function)&FreeStatic);
    // The functions were registered directly and not through the helpers, so the names are entered
    // by hand for TearDown to remove.
    mTypes = {"Model", "State"};
    RegisterGlobal("pooled", 0x4000);

    ElfWriter w;
    int d = w.AddSection(".data");
    int ro = w.AddSection(".rodata");
    for (uint32_t i = 0; i < 8; ++i) w.AppendWord(ro, i * 0x01010101u);
    // The base file takes in the relocation types that patch a word and the sources of an address:
    // its own symbol, a section symbol, an earlier file, the pool and a run-time allocation. A
    // mutation can therefore strike any of these paths.
    int local = w.AddSymbol("table", "Model", ro, 0, 16);
    w.AddSymbol("m", "Model", d, w.AppendWord(d, 1), 4);
    w.AppendPointer(d, local, 4);
    w.AppendPointer(d, w.SectionSymbol(ro), 8);
    w.AppendPointer(d, w.AddUndefined("car", "Model"));
    w.AppendPointer(d, w.AddUndefined("pooled"));
    w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::UID=1", "State"));
    uint32_t hi = w.AppendWord(d, 0x3C010000);
    w.AddRelocation(d, hi, R_MIPS_HI16, local);
    uint32_t lo = w.AppendWord(d, 0x24210000);
    w.AddRelocation(d, lo, R_MIPS_LO16, local);
    uint32_t jal = w.AppendWord(d, 0x0C000000);
    w.AddRelocation(d, jal, R_MIPS_26, local);
    w.AddSection(".bss", Bytes(), SHT_NOBITS);
    const Bytes base = Build(w);

    const size_t kGuard = 64;
    const uint8_t kFill = 0xA5;
    // The fixed seed gives the same mutations on each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 rng(20021);
    // Values at the edges of checks: zero, the signed and unsigned 32-bit limits, the 16-bit
    // limit, a value that wraps when a little is added, and offsets at or just before the end of
    // the image.
    const uint32_t kInteresting[] = {0,          1,          4,          0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u,
                                     0xFFFF,     0x10000,    (uint32_t)base.size(), (uint32_t)base.size() - 1,
                                     (uint32_t)base.size() - 4, 0xFFFFFFF0u};
    int refused = 0;
    const int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<uint8_t> buffer(kGuard + base.size() + kGuard, kFill);
        uint8_t* image = buffer.data() + kGuard;
        std::memcpy(image, base.data(), base.size());
        uint32_t size = (uint32_t)base.size();
        // One to four changes per image, so damage can also come in combinations.
        int mutations = 1 + (int)(rng() % 4);
        for (int m = 0; m < mutations; ++m) {
            // Half of the draws overwrite an aligned word with an edge value, since offsets and
            // sizes in the file are 4-byte fields. A quarter change a single byte, and a quarter
            // cut up to 31 bytes off the end. Later mutations in the round work within the
            // shortened size.
            switch (rng() % 4) {
                case 0:
                    image[rng() % size] = (uint8_t)rng();
                    break;
                case 1:
                case 2: {
                    uint32_t at = (uint32_t)(rng() % (size / 4)) * 4;
                    uint32_t v = kInteresting[rng() % (sizeof(kInteresting) / sizeof(kInteresting[0]))];
                    std::memcpy(image + at, &v, 4);
                    break;
                }
                default:
                    size -= (uint32_t)(rng() % 32);
                    break;
            }
        }
        // Copies the guards and the mutated image just before loading, as the reference for the
        // comparison below.
        const std::vector<uint8_t> mutated = buffer;
        gImageBegin = image;
        // Uses the shortened size, so an object placed in the cut-off tail counts as outside.
        gImageEnd = image + size;
        Reports().clear();
        Printed().clear();
        {
            DynamicLoader l(image, size, nullptr);
            refused += l.IsRefused();
            SymbolRecord r;
            // The results are not needed: the walk is there to show that looking through a damaged
            // symbol table ends and does no harm.
            for (int32_t i = 0; l.FindNextSymbol("Model", &i, &r);) {
            }
            for (uint32_t i = 0; i < l.GetSymbolCount(); ++i) l.GetSymbolRecord((int32_t)i);
            l.FindSymbolIndex("m");
        }
        // Outside the image: the guards and the bytes cut off its end.
        for (size_t i = 0; i < buffer.size(); ++i)
            if (i < kGuard || i >= kGuard + size) {
                // Comparing bytes reveals stray writes but not stray reads. The check runs after
                // the loader is destroyed, so its destructor is covered too.
                ASSERT_EQ(buffer[i], mutated[i]) << "round " << round << " byte " << i;
            }
    }
    EXPECT_EQ(gOutside, 0);
    // Most mutants still load, so the deeper paths ran too.
    EXPECT_GT(refused, kRounds / 10);
    // Together the two bounds ask for more than 300 and fewer than 2700 refusals in 3000 rounds,
    // so neither the refusing nor the loading path can go largely untested without the test
    // failing.
    EXPECT_LT(refused, kRounds * 9 / 10);
    // The earlier loader holds tables of its own, so it must go before the counts of live blocks
    // can reach zero.
    earlier.reset();
    EXPECT_EQ(LiveBlocksNamed("Vexl::HashPointer new"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::dynamic symbols"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::dynamic destructor list"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::DynamicLoader::RuntimeAllocDestructorEntry new"), 0);
}

}  // namespace dynamicloader_test
