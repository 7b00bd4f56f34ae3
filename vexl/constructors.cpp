/*
 * Builds textures for loaded files in two ways: in place over a 48-byte tool record, or as a fresh
 * array described by a properties text. Both turn a shape name into a pool symbol and look it up
 * in the global pool, then in the loading file, then fall back to the dummy shape. For an array,
 * the properties are applied one at a time to its first element, which is then copied into the
 * others. An array has to be ended with the count its constructor reported, while a texture built
 * over a record is only destroyed, since its memory is the file's.
 */
#include "vexl/constructors.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "cmn/tarn/assert.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/print.h"
#include "vexl/properties.h"
#include "vexl/symbolpool.h"
#include "vexl/tar.h"

using Vexl::LevelPrintf;
using Vexl::Property;
using Vexl::TAR;

static_assert(sizeof(TAR) <= Constructors::kToolTARSize, "a TAR is built over a tool record");

namespace Constructors {

namespace {

// "shape_" and up to 4 characters of the name: the pool's name of a loaded shape.
std::string ShapeSymbol(const char* name) {
    // strnlen stops at 4, so the name needs no terminator when it fills all four characters.
    // Longer names are cut: "brick" gives "shape_bric", the same symbol as "brics".
    return "shape_" + std::string(name, strnlen(name, 4));
}

// The global pool, then the loading file's "SHAPE" symbols, else the dummy (with its message).
SHAPE* LookUp(const std::string& symbol, Vexl::DynamicLoader* loader, bool* found) {
    bool inPool = false;
    const uint32_t address = Vexl::DynamicLoader::gSymbolPool.Find(symbol.c_str(), &inPool);
    *found = true;
    // A symbol that is in the pool with address 0 counts as missing, and the search goes on in the
    // file.
    if (inPool && address) return reinterpret_cast<SHAPE*>(uintptr_t(address));
    void* inFile = nullptr;
    if (loader && loader->GetAddr("SHAPE", symbol.c_str(), &inFile) && inFile) return static_cast<SHAPE*>(inFile);
    *found = false;
    // The + 6 steps over "shape_" to the bare name. The result is then the dummy, so callers that
    // must tell it from a real shape look at found.
    LevelPrintf(11, "Shape %4.4s not found. Using dummy texture!\n", symbol.c_str() + 6);
    return Vexl::TARPrivate::GetDummyShape();
}

struct Enum {
    const char* name;
    uint32_t value;
};
const Enum kTAREnums[] = {{"Vexl::CM_WRAP", 1},     {"Vexl::CM_MIRROR", 2},      {"Vexl::CM_CLAMP", 3},
                          {"Vexl::FM_POINT", 1},    {"Vexl::FM_BILINEAR", 2},    {"Vexl::FM_ANISOTROPIC", 3},
                          {"Vexl::MMM_OFF", 0},     {"Vexl::MMM_NEAREST", 1},    {"Vexl::MMM_LINEAR", 2}};
const Enum kPCEnums[] = {{"Vexl::STAGE_ONE", 0},   {"Vexl::STAGE_TWO", 1},     {"Vexl::STAGE_THREE", 2},
                         {"Vexl::STAGE_FOUR", 3},  {"Vexl::STAGE_FIVE", 4},    {"Vexl::STAGE_SIX", 5},
                         {"Vexl::PCCM_WRAP", 1},   {"Vexl::PCCM_MIRROR", 2},   {"Vexl::PCCM_CLAMP", 3},
                         {"Vexl::PCCM_BORDER", 4}, {"Vexl::PCCM_CLAMPTOEDGE", 5}};

// A null or unknown text gives false and leaves value untouched. The caller needs that result,
// because 0 is also a valid value, as for Vexl::MMM_OFF.
template <size_t N>
bool Parse(const char* text, const Enum (&table)[N], uint32_t* value) {
    for (const Enum& e : table)
        if (text && std::strcmp(text, e.name) == 0) {
            *value = e.value;
            return true;
        }
    return false;
}

// What the property callbacks share during one runtime allocation. array stays null until a
// SHAPENAME has been accepted, and that is how failure is recognised at the end.
struct Build {
    Vexl::DynamicLoader* loader;
    TAR* array = nullptr;
    uint32_t count = 1;
    bool destroy = false;
};

// A count the heap can take: at least 1, and the array's bytes within a 32-bit size.
bool ReadCount(const char* text, uint32_t* count) {
    char* end = nullptr;
    const long n = std::strtol(text ? text : "", &end, 10);
    // The upper limit is 0x7FFFFFFF / 48 = 44739242 textures, or 2147483616 bytes, so count *
    // kToolTARSize can't overflow. Null, empty or non-numeric text reads as 0 and is refused.
    if (n < 1 || n > long(0x7FFFFFFF / kToolTARSize)) return false;
    *count = uint32_t(n);
    return true;
}

void ApplyRuntimeProperty(const Property& p, void* context) {
    Build& b = *static_cast<Build*>(context);
    if (std::strcmp(p.name, "UID") == 0) {
        b.destroy = true;
        return;
    }
    if (std::strcmp(p.name, "SHAPENAME") == 0) {
        // Takes two values, the shape's name and the number of textures. Once an array exists,
        // further SHAPENAME properties are ignored; after a refused one, array is still null and a
        // later one can succeed.
        if (b.array || p.count != 2) return;
        uint32_t count = 0;
        if (!ReadCount(p.values[1], &count)) {
            LevelPrintf(0, "Vexl ERROR - TAR count '%s' of shape '%s' refused\n", p.values[1], p.values[0]);
            return;
        }
        bool found = false;
        SHAPE* shape = LookUp(ShapeSymbol(p.values[0]), b.loader, &found);
        if (!shape) {
            ASSERT_fail("constructors", __LINE__, "shape");
            return;
        }
        void* block = Vexl::Alloc(count * kToolTARSize, "Constructors::RuntimeAllocTARConstructor - TAR");
        if (!block) {
            LevelPrintf(0, "Vexl ERROR - no room for %u TARs of shape '%s'\n", count, p.values[0]);
            return;
        }
        b.count = count;
        // Only the first element is built here. The rest are copied from it after the whole text
        // has been read, so they also get the properties that come after SHAPENAME.
        b.array = ::new (block) TAR(shape);
        if (b.array->GetShape() != shape)
            LevelPrintf(0, "TAR construction failed with Shape '%s'. Forgot to stampack the shape?\n", p.values[0]);
        return;
    }
    if (!b.array) return;  // properties before the shape are ignored
    if (std::strcmp(p.name, "CLUTNAME") == 0 && p.count == 1) {
        bool found = false;
        SHAPE* clut = LookUp(ShapeSymbol(p.values[0]), b.loader, &found);
        // The look-up returns a dummy shape on failure, so found has to be checked to keep the
        // dummy from being swapped in as a clut.
        if (found)
            b.array->SwapClut(clut);
        else
            LevelPrintf(0, "Vexl WARNING - Clut '%s' requested but no clut provided.\n", p.values[0]);
        return;
    }
    // The prefix decides the target: names starting with PCEXTOBJ go to the texture's extension,
    // all others to the texture itself.
    if (std::strncmp(p.name, "PCEXTOBJ", 8) != 0) {
        ApplyTARFunction(b.array, p);
        return;
    }
    Vexl::TARExtension* ext = b.array->GetExtension();
    if (p.count == 1 && std::strcmp(p.name, "PCEXTOBJ_SetStage") == 0)
        ext->SetStage(ParsePCEnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "PCEXTOBJ_SetClampU") == 0)
        ext->SetClampU(ParsePCEnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "PCEXTOBJ_SetClampV") == 0)
        ext->SetClampV(ParsePCEnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "PCEXTOBJ_SetClampW") == 0)
        ext->SetClampW(ParsePCEnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "PCEXTOBJ_SetAnisotropy") == 0)
        ext->SetAnisotropy(uint32_t(std::strtol(p.values[0], nullptr, 10)));
    else
        LevelPrintf(0, "Vexl WARNING: Ignoring invalid TAR function %s\n", p.name);
}

}  // namespace

void TARConstructor(void* record, Vexl::DynamicLoader* loader) {
    if (!record) return;
    // The TAR is built over the record and overwrites it, so the tool's fields are saved first and
    // read from this copy afterwards.
    uint8_t tool[kToolTARSize];
    std::memcpy(tool, record, sizeof(tool));
    // The fifth byte stays 0 and ends a name that fills all four.
    char name[5] = {};
    std::memcpy(name, tool + 4, 4);
    const std::string symbol = ShapeSymbol(name);
    bool found = false;
    SHAPE* shape = LookUp(symbol, loader, &found);
    TAR* tar = ::new (record) TAR(shape);
    // The tool's anisotropy word lies where the TAR keeps its own.
    std::memcpy(&tar->mMaxAnisotropy, tool + 20, 4);
    if (tar->GetShape() != shape)
        LevelPrintf(0, "Shape '%s' could not be used. No Vexl Comment block on shape.\n", symbol.c_str());
    uint32_t u, v;
    std::memcpy(&u, tool + 28, 4);
    std::memcpy(&v, tool + 32, 4);
    // The tool's 1 means wrap and becomes 1, its 0 means clamp and becomes 3, as in the enum
    // tables. U sets both the TAR's own mode and the extension's, V only the extension's. Any
    // other value is logged and leaves the mode as the constructor set it.
    if (u == 0 || u == 1) {
        tar->SetClampMode(u ? 1 : 3);
        tar->GetExtension()->SetClampU(u ? 1 : 3);
    } else {
        LevelPrintf(0, "Constructors::TARConstructor() -- ERROR: Invalid U wrap/clamp setting '%d'. See Vexl::FilterMode.\n",
                    int(u));
    }
    if (v == 0 || v == 1)
        tar->GetExtension()->SetClampV(v ? 1 : 3);
    else
        LevelPrintf(0, "Constructors::TARConstructor() -- ERROR: Invalid V wrap/clamp setting '%d'. See Vexl::FilterMode.\n",
                    int(v));
}

void TARDestructor(void* object) {
    if (object) static_cast<TAR*>(object)->~TAR();
}

void* RuntimeAllocTARConstructor(const char* text, Vexl::DynamicLoader* loader, uint32_t* count, bool* destroy) {
    Build b{loader};
    Vexl::ForEachProperty(text, "Constructors::RuntimeAllocTARConstructor text", ApplyRuntimeProperty, &b);
    if (!b.array) {
        LevelPrintf(0, "Vexl ERROR - Runtime allocation of TAR in TAR constructor failed. Construction properties:\n'%s'\n",
                    text ? text : "");
        ASSERT_fail("constructors", __LINE__, "0");
        // With a count of 0, destroy false and a null result, the caller is left with nothing to
        // end.
        if (count) *count = 0;
        if (destroy) *destroy = false;
        return nullptr;
    }
    uint8_t* base = reinterpret_cast<uint8_t*>(b.array);
    // Elements lie kToolTARSize apart, which may be more than sizeof(TAR), so the array must be
    // stepped through in bytes and not indexed as a TAR pointer.
    for (uint32_t i = 1; i < b.count; ++i) ::new (base + i * kToolTARSize) TAR(*b.array);
    if (count) *count = b.count;
    // Every array is the file's: ended when the file goes, "UID" or not (without it the
    // arrays of every load were never freed).
    if (destroy) *destroy = true;
    return b.array;
}

// count must be the one reported at construction: it sets both how many destructors run and the
// size handed to Free.
void RuntimeAllocTARDestructor(void* array, uint32_t count) {
    if (!array) return;
    uint8_t* base = static_cast<uint8_t*>(array);
    for (uint32_t i = 0; i < count; ++i) reinterpret_cast<TAR*>(base + i * kToolTARSize)->~TAR();
    Vexl::Free(array, count * kToolTARSize);
}

// A known name with any number of values other than one ends in the warning too, and the texture
// is left unchanged.
void ApplyTARFunction(TAR* tar, const Property& p) {
    if (p.count == 1 && std::strcmp(p.name, "SetClampMode") == 0)
        tar->SetClampMode(ParseTAREnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "SetFilterMode") == 0)
        tar->SetFilterMode(ParseTAREnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "SetMIPMAPMode") == 0)
        tar->SetMIPMAPMode(ParseTAREnum(p.values[0]));
    else if (p.count == 1 && std::strcmp(p.name, "SetMIPMAPLODBias") == 0)
        tar->SetMIPMAPLODBias(float(std::strtod(p.values[0], nullptr)));
    else
        LevelPrintf(0, "Vexl WARNING: Ignoring invalid TAR function %s\n", p.name);
}

// The 0 given for an unknown name equals Vexl::MMM_OFF, so only the message and the assert tell
// the two apart.
uint32_t ParseTAREnum(const char* text) {
    uint32_t value = 0;
    if (Parse(text, kTAREnums, &value)) return value;
    LevelPrintf(0, "INTERNAL ERROR: Invalid TAR api function parameter '%s'\n", text ? text : "");
    ASSERT_fail("constructors", __LINE__, "0");
    return 0;
}

// Here the 0 for an unknown name equals Vexl::STAGE_ONE.
uint32_t ParsePCEnum(const char* text) {
    uint32_t value = 0;
    if (Parse(text, kPCEnums, &value)) return value;
    LevelPrintf(0, "INTERNAL ERROR: Invalid TAR value %s\n", text ? text : "");
    ASSERT_fail("constructors", __LINE__, "0");
    return 0;
}

// Builds nothing and leaves the record as it is; the message is its only effect.
void ShapeConstructor(void*, Vexl::DynamicLoader*) {
    LevelPrintf(0, "Shape's in the ELF file are not currently supported on PC!\n");
}
void ShapeDestructor(void*) {}

}  // namespace Constructors
