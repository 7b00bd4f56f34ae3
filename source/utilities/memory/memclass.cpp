/*
 * Cuts one heap into budgeted classes and serves tagged allocations, the graphics hooks and the
 * global operator new and delete. MemClass_InitHeap reserves the heap and has MemClass_CreateAll
 * fill the CLASS_ variables, which callers then pass as the class. Class allocations go through
 * checkedAlloc or alignedClassAlloc, which update the low-water marks and assert on failure, and
 * blocks come back through MemClass_Free. The global delete asks MemClass_Owns which allocator a
 * block belongs to. Reports and dumps read the same class numbers.
 */
#include "source/utilities/memory/memclass.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/fs/path.h"
#include "port/win/crt.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/text/textsys.h"

// Constant initialisers, so these hold -1 even while constructors of other globals run.
int CLASS_AUDIO = -1, CLASS_TRACK = -1, CLASS_LEVEL = -1, CLASS_UI = -1, CLASS_CARS = -1, CLASS_RENDER = -1,
    CLASS_CHARACTER = -1, CLASS_REPLAY = -1, CLASS_DEBUG = -1, CLASS_INIFILE = -1, CLASS_SCREENSHOT = -1,
    CLASS_SAVELOAD = -1;

namespace {

// Budgets of the base table; Korean adds to UI and RENDER.
enum : uint32_t {
    // These add up to 0x6AB9000. The smallest heap is 0x7FB9000, which leaves 0x1500000 (21 MiB),
    // less the manager's overhead, to the default class. Raising a budget takes from that rest
    // unless MemClass_HeapSize grows too.
    kAudio = 0xC00000, kTrack = 0x3D00000, kLevel = 0x296000, kUI = 0xC00000, kCars = 0x800000,
    kRender = 0x832000, kCharacter = 0x17D000, kReplay = 0x64000, kDebug = 0x100000, kIniFile = 0x10000,
};

bool gHeapBuilt;
uint8_t* gHeapBase;
uint32_t gHeapSize;

uint32_t gVexlClass;       // class number, with 0x100 while high allocation is in force
// One slot only, so MemClass_BeginHighAlloc and MemClass_EndHighAlloc come in pairs that do not
// nest.
uint32_t gVexlClassSaved;
// Numbers the graphics blocks in their names; it advances even when the allocation fails.
uint32_t gVexlCounter;
char gPushedName[64];
// The class in force before MemClass_PushName; a single slot, so pushes do not nest either.
uint32_t gPushedSaved;
char gLastName[64];
char gLastArrayName[64];

// Holds the variable's address rather than its value, because class numbers are handed out at run
// time. The mark is the smallest "largest free block" seen so far, and 0x7FFFFFFF means never
// measured.
struct Label {
    const char* name;
    int* variable;
    int32_t mark;
};
// MemClass_ReportHighWater pairs these entries with its lines by index, so both lists must keep
// the same order.
Label gLabels[] = {
    {"MB_RENDER", &CLASS_RENDER, 0x7FFFFFFF},       {"MB_TRACK", &CLASS_TRACK, 0x7FFFFFFF},
    {"MB_LEVEL", &CLASS_LEVEL, 0x7FFFFFFF},         {"MB_CARS", &CLASS_CARS, 0x7FFFFFFF},
    {"MB_AUDIO", &CLASS_AUDIO, 0x7FFFFFFF},         {"MB_DEBUG", &CLASS_DEBUG, 0x7FFFFFFF},
    {"MB_CHARACTER", &CLASS_CHARACTER, 0x7FFFFFFF}, {"MB_REPLAY", &CLASS_REPLAY, 0x7FFFFFFF},
    {"MB_UI", &CLASS_UI, 0x7FFFFFFF},               {"MB_INIFILE", &CLASS_INIFILE, 0x7FFFFFFF},
    {"MB_SCREENSHOT", &CLASS_SCREENSHOT, 0x7FFFFFFF}, {"MB_SAVELOAD", &CLASS_SAVELOAD, 0x7FFFFFFF},
};

// Dump state.
char gDumpName[256];
// Opened by the first line printed and not by openDump, so a dump that prints nothing leaves no
// file.
FILE* gDumpFile;
bool gDumpOpen;
long gDumpOffset;

// Asked anew on each call. The heap size and the budgets both depend on it, so the language must
// be set before MemClass_InitHeap.
bool korean() { return TextSys_GetLanguage() == TEXT_KOREAN; }

// Takes the length from the manager, so MemClass_Free can overwrite a block without being told its
// size.
void fill(void* block, uint8_t value) {
    if (block) std::memset(block, value, MEM_size(block));
}

// Blocks are aligned as the compiler expects of operator new (__STDCPP_DEFAULT_NEW_ALIGNMENT__,
// 16 here): objects with 16-byte members are built in them without a word of their own.
void* checkedAlloc(const char* name, size_t size, uint32_t memtype) {
    // A size above 0x7FFFFFFF would not survive the cast to int32_t, so it is refused with null
    // here.
    void* block = size <= 0x7FFFFFFF
                      ? MEM_allocaligna(name, int32_t(size), __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0, memtype, true)
                      : nullptr;
    // Measured after the attempt, so the mark reflects the class with this block in it.
    MemClass_UpdateLowWater(int(memtype));
    SSASSERT(block, "%s", "");
    return block;
}

// Device 4's function while a dump is open: lines end in "\r\n" in the file.
void dumpDevice(int, const char* text) {
    if (!gDumpFile) {
        // After a failed open gDumpFile stays null, so the next line tries again.
        if (!gDumpName[0] || !(gDumpFile = Fs_fopen(gDumpName, "wb"))) {
            printf_Link("Could not open %s file.\n", gDumpName);
            return;
        }
        gDumpOpen = true;
        gDumpOffset = 0;
    }
    size_t n = std::strlen(text);
    // Text that already ends in "\r\n" passes unchanged. "AB\n" has n = 3: two characters are
    // written, then "\r\n", and the offset grows by 4. A lone "\n" is also written as it is, as
    // there is no character before it to look at.
    bool fixLine = n > 1 && text[n - 1] == '\n' && text[n - 2] != '\r';
    size_t body = fixLine ? n - 1 : n;
    std::fwrite(text, 1, body, gDumpFile);
    if (fixLine) std::fwrite("\r\n", 1, 2, gDumpFile);
    gDumpOffset += long(body + (fixLine ? 2 : 0));
}

void openDump(const char* name) {
    Crt_FormatTrunc(gDumpName, sizeof(gDumpName), ".\\%s.TXT", name ? name : "");
    gDumpOpen = false;
    // The function is set before the device is enabled, so no line can reach an earlier one.
    PRINT_setdevice(4, gDumpName, dumpDevice);
    PRINT_enabledevice(4, 1);
}

// Closing also switches device 4 off, so later alert lines do not land in the last dump.
void closeDump() {
    if (gDumpFile) {
        if (std::fclose(gDumpFile) != 0) printf_Link("Could not close %s file.\n", gDumpName);
        // A null file makes the next dump open its own.
        gDumpFile = nullptr;
    }
    gDumpName[0] = 0;
    gDumpOpen = false;
    PRINT_enabledevice(4, 0);
}

const char* kDumpFormat = "%s,%lx,%lu,%lu,%x,%x,%s,%s\r";

}  // namespace

uint32_t MemClass_HeapSize() {
    // The option adds 0x800000, which no class budget claims, so it goes to the default class. The
    // Korean 0xE00000 is exactly what MemClass_CreateAll adds: 0x600000 for UI and 0x800000 for
    // RENDER.
    uint32_t size = ArgManager::IsSet(ARG_GEDIT) ? 0x87B9000u : 0x7FB9000u;
    if (korean()) size += 0xE00000u;
    return size;
}

bool MemClass_InitHeap() {
    // A repeated call succeeds without rebuilding, so existing blocks and class numbers stay
    // valid.
    if (gHeapBuilt) return true;
    gHeapSize = MemClass_HeapSize();
    if (!MEM_initsize(gHeapSize)) return false;
    // Class 0 is the default class; its first address together with gHeapSize gives the range
    // MemClass_Owns tests.
    gHeapBase = reinterpret_cast<uint8_t*>(MEMCLASS_get(0)->first);
    gHeapBuilt = true;
    MemClass_CreateAll();
    return true;
}

bool MemClass_HeapExists() { return gHeapBuilt; }

bool MemClass_Owns(const void* block) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    // Before the heap is built no block counts as owned, so an early global delete goes to the C
    // library. The end of the range is exclusive, and null lies below it.
    return gHeapBuilt && MEMCLASS_get(0) && p >= gHeapBase && p < gHeapBase + gHeapSize;
}

void MemClass_Create(uint32_t budget, const char* name, int* classVariable, bool align16) {
    // A budget of zero means the class does not exist; tagged allocations from it then assert and
    // give null.
    if (budget == 0) {
        *classVariable = -1;
        return;
    }
    int number = MEMCLASS_getfree();
    void* region = MEM_alloc(name, int32_t(budget), MEM_CLASSALIGN);
    SSASSERT(region, "out of memory");
    // On this path the variable keeps its old value, normally -1.
    if (!region || number >= MEM_MAX_CLASSES) return;
    // Filled before MEMCLASS_create takes over the region, as filling later would overwrite what
    // the manager keeps there. Memory never handed out can be told by this pattern.
    MEM_fill(region, 0xBEEFBEEF, budget);
    // The variable is set only on success, so a number of 0 or more means a usable class.
    if (MEMCLASS_create(number, name, region, budget, align16 ? 16 : 4, 16, 4, 1, 1, 1)) *classVariable = number;
}

void MemClass_CreateAll() {
    bool k = korean();
    MemClass_Create(kAudio, "MB_AUDIO", &CLASS_AUDIO, false);
    MemClass_Create(kTrack, "MB_TRACK", &CLASS_TRACK, false);
    MemClass_Create(kLevel, "MB_LEVEL", &CLASS_LEVEL, false);
    MemClass_Create(kUI + (k ? 0x600000u : 0u), "MB_UI", &CLASS_UI, false);
    MemClass_Create(kCars, "MB_CARS", &CLASS_CARS, false);
    // RENDER alone gets a granularity of 16. The Korean figure is the base 0x832000 plus 0x800000.
    MemClass_Create(k ? 0x1032000u : kRender, "MB_RENDER", &CLASS_RENDER, true);
    MemClass_Create(kCharacter, "MB_CHARACTER", &CLASS_CHARACTER, false);
    MemClass_Create(kReplay, "MB_REPLAY", &CLASS_REPLAY, false);
    MemClass_Create(kDebug, "MB_DEBUG", &CLASS_DEBUG, false);
    MemClass_Create(kIniFile, "MB_INIFILE", &CLASS_INIFILE, false);
    MemClass_Create(0, "MB_SCREENSHOT", &CLASS_SCREENSHOT, false);
    MemClass_Create(0, "MB_SAVELOAD", &CLASS_SAVELOAD, false);
    printf_Link("Unused outside of memory classes = %d\n", int(MEMCLASS_largestfree(0)));
    // Must follow the creation of RENDER, whose number is not known before.
    gVexlClass = uint32_t(CLASS_RENDER);
}

// ---- allocation -----------------------------------------------------------------------------

void* operator new(size_t size, const char* name, int cls) noexcept {
    // When these asserts are ignored, only a negative class ends the call; a missing or blank name
    // still gets its block.
    SSASSERT(cls > -1, "Invalid Memclass Type\n");
    SSASSERT(name && (strlen(name) > 0), "Invalid Memclass name\n");
    SSASSERT(!name || strcmp(name, " ") != 0, "Invalid Memclass name, not descriptive\n");
    if (cls < 0) return nullptr;
    Crt_FormatTrunc(gLastName, sizeof(gLastName), "%s", name ? name : "");
    void* block = checkedAlloc(name && *name ? name : nullptr, size, uint32_t(cls));
    // Runs before the constructor, so members it leaves unset read as 0xCD bytes.
    fill(block, 0xCD);
    return block;
}

// Same steps as the single-object form, but the name is kept in gLastArrayName.
void* operator new[](size_t size, const char* name, int cls) noexcept {
    SSASSERT(cls > -1, "Invalid Memclass Type\n");
    SSASSERT(name && (strlen(name) > 0), "Invalid Memclass name\n");
    SSASSERT(!name || strcmp(name, " ") != 0, "Invalid Memclass name, not descriptive\n");
    if (cls < 0) return nullptr;
    Crt_FormatTrunc(gLastArrayName, sizeof(gLastArrayName), "%s", name ? name : "");
    void* block = checkedAlloc(name && *name ? name : nullptr, size, uint32_t(cls));
    fill(block, 0xCD);
    return block;
}

// Only reached when a constructor throws, which the game's code never does.
void operator delete(void* block, const char*, int) noexcept { MemClass_Free(block); }
void operator delete[](void* block, const char*, int) noexcept { MemClass_Free(block); }

namespace {
// Like checkedAlloc, but with the type's own alignment in place of the default. The caller passes
// the buffer that records the name, so one body serves the single and the array form.
void* alignedClassAlloc(size_t size, std::align_val_t alignment, const char* name, int cls, char* last,
                        size_t lastSize) {
    SSASSERT(cls > -1, "Invalid Memclass Type\n");
    SSASSERT(name && (strlen(name) > 0), "Invalid Memclass name\n");
    if (cls < 0) return nullptr;
    Crt_FormatTrunc(last, lastSize, "%s", name ? name : "");
    void* block = size <= 0x7FFFFFFF ? MEM_allocaligna(name && *name ? name : nullptr, int32_t(size),
                                                       uint32_t(alignment), 0, uint32_t(cls), true)
                                     : nullptr;
    MemClass_UpdateLowWater(cls);
    SSASSERT(block, "%s", "");
    fill(block, 0xCD);
    return block;
}
}  // namespace

// The compiler chooses this form for types whose alignment exceeds
// __STDCPP_DEFAULT_NEW_ALIGNMENT__.
void* operator new(size_t size, std::align_val_t alignment, const char* name, int cls) noexcept {
    return alignedClassAlloc(size, alignment, name, cls, gLastName, sizeof(gLastName));
}
void* operator new[](size_t size, std::align_val_t alignment, const char* name, int cls) noexcept {
    return alignedClassAlloc(size, alignment, name, cls, gLastArrayName, sizeof(gLastArrayName));
}
void operator delete(void* block, std::align_val_t, const char*, int) noexcept { MemClass_Free(block); }
void operator delete[](void* block, std::align_val_t, const char*, int) noexcept { MemClass_Free(block); }

void* MemClass_NewUntagged(size_t size) {
    // Gives null without an assert while RENDER does not exist, unlike the tagged forms.
    if (CLASS_RENDER < 0) return nullptr;
    void* block = checkedAlloc("vexl new", size, uint32_t(CLASS_RENDER));
    fill(block, 0xCD);
    return block;
}

// Relies on MemClass_PushName for both name and class, and returns the block without the 0xCD
// fill.
void* MemClass_AllocPushed(size_t size) { return checkedAlloc(gPushedName, size, MEM_currenttype); }

void MemClass_Free(void* block) {
    if (!block) return;
    // Must come before MEM_free: the size is read from the live block, and the manager may reuse
    // its bytes afterwards.
    fill(block, 0xCD);
    MEM_free(block);
}

void MemClass_PushName(const char* name, int cls) {
    Crt_FormatTrunc(gPushedName, sizeof(gPushedName), "%s", name ? name : "");
    gPushedSaved = MEM_currenttype;
    // This is the manager's own variable, so it stays changed for everyone who reads it until
    // MemClass_PopName.
    MEM_currenttype = uint32_t(cls);
}

void MemClass_PopName() {
    gPushedName[0] = 0;
    MEM_currenttype = gPushedSaved;
}

void* MemClass_VexlAlloc(size_t size, const char* name) {
    char tagged[128];
    // During high allocation the class carries an extra flag and no longer equals CLASS_RENDER. A
    // block numbered 17 is then named "H 17 font" instead of "17 font".
    bool plain = gVexlClass == uint32_t(CLASS_RENDER);
    Crt_FormatTrunc(tagged, sizeof(tagged), plain ? "%u %s" : "H %u %s", gVexlCounter, name ? name : "");
    ++gVexlCounter;
    void* block = checkedAlloc(tagged, size, gVexlClass);
    // 0xCB, not the 0xCD of the tagged forms, and only over the bytes asked for.
    if (block) std::memset(block, 0xCB, size);
    return block;
}

void MemClass_VexlFree(void* block) { MemClass_Free(block); }

void MemClass_BeginHighAlloc() {
    gVexlClassSaved = gVexlClass;
    gVexlClass = uint32_t(CLASS_RENDER) | MEM_HIGH;
}

void MemClass_EndHighAlloc() { gVexlClass = gVexlClassSaved; }

// ---- reports --------------------------------------------------------------------------------

void MemClass_UpdateLowWater(int cls) {
    // Drops flags such as the 0x100 of high allocation: 0x106 & 63 = 6.
    int number = cls & 63;
    if (number == 0) return;  // the default class has no label
    // The largest single free block, not the sum of free memory, so fragmentation lowers it too.
    int32_t largest = int32_t(MEMCLASS_largestfree(number));
    for (Label& l : gLabels)
        if (*l.variable == number && largest < l.mark) l.mark = largest;
}

// Compares without masking, so pass a plain class number. An unknown class gives the same value as
// one never measured.
int32_t MemClass_LowWater(int cls) {
    for (Label& l : gLabels)
        if (*l.variable == cls) return l.mark;
    return 0x7FFFFFFF;
}

// The figures are the largest free block at each class's tightest moment, not memory used. A class
// never measured prints 2147483647.
void MemClass_ReportHighWater() {
    static const char* const kLines[] = {
        " MB_RENDER     %u\n", " MB_TRACK      %u\n", " MB_LEVEL      %u\n", " MB_CARS       %u\n",
        " MB_AUDIO      %u\n", " MB_DEBUG      %u\n", " MB_CHARACTER  %u\n", " MB_REPLAY     %u\n",
        " MB_UI         %u\n", " MB_INIFILE    %u\n", " MB_SCREENSHOT %u\n", " MB_SAVELOAD   %u\n\n"};
    PRINT_todevice(2, 2, "\n H i g h    W a t e r\n");
    for (size_t i = 0; i < sizeof(kLines) / sizeof(kLines[0]); ++i) {
        char line[64];
        Crt_FormatTrunc(line, sizeof(line), kLines[i], unsigned(gLabels[i].mark));
        PRINT_todevice(2, 2, line);
    }
}

void MemClass_ReportUnused() {
    struct Row {
        const char* format;
        int* variable;
        uint32_t budget;
    } const rows[] = {
        {"MB_AUDIO Unused\t\t= %d\tof\t%d\n", &CLASS_AUDIO, kAudio},
        {"MB_TRACK Unused\t\t= %d\tof\t%d\n", &CLASS_TRACK, kTrack},
        {"MB_LEVEL Unused\t\t= %d\tof\t%d\n", &CLASS_LEVEL, kLevel},
        {"MB_CARS Unused\t\t= %d\tof\t%d\n", &CLASS_CARS, kCars},
        {"MB_RENDER Unused\t= %d\tof\t%d\n", &CLASS_RENDER, kRender},
        {"MB_CHARACTER Unused = %d\tof\t%d\n", &CLASS_CHARACTER, kCharacter},
        {"MB_REPLAY Unused\t= %d\tof\t%d\n", &CLASS_REPLAY, kReplay},
        {"MB_DEBUG Unused\t\t= %d\tof\t%d\n", &CLASS_DEBUG, kDebug},
        {"MB_INIFILE Unused\t= %d\tof\t%d\n", &CLASS_INIFILE, kIniFile},
        {"MB_UI Unused\t\t= %d\tof\t%d\n", &CLASS_UI, kUI},
        {"MB_SAVELOAD Unused\t= %d\tof\t%d\n", &CLASS_SAVELOAD, 0},
    };
    printf_Link("----------------------MEM------------------------------\n");
    printf_Link("default Unused\t\t= %d\tof\t???\n", int(MEMCLASS_largestfree(0)));
    for (const Row& r : rows)
        if (*r.variable >= 0) printf_Link(r.format, int(MEMCLASS_largestfree(*r.variable)), int(r.budget));
    printf_Link("-------------------------------------------------------\n");
}

// ---- dumps ----------------------------------------------------------------------------------

void MemClass_DumpAll(const char* name) {
    openDump(name);
    PRINT_printf(2, "MEMCOUNT\r\n");
    MEMCLASS_print(0, kDumpFormat, ASSERT_printf);
    int* const order[] = {&CLASS_TRACK, &CLASS_LEVEL, &CLASS_CARS,   &CLASS_RENDER,  &CLASS_AUDIO,
                          &CLASS_CHARACTER, &CLASS_REPLAY, &CLASS_DEBUG, &CLASS_UI, &CLASS_INIFILE,
                          &CLASS_SCREENSHOT};
    // A class that was never created is passed as 64, beyond the numbers a 6-bit class can have,
    // so it still gets an entry in the dump.
    for (int* v : order)
        if (*v != 0) MEMCLASS_print(*v < 0 ? 64 : *v, kDumpFormat, ASSERT_printf);
    closeDump();
}

void MemClass_DumpClass(const char* name, int cls) {
    openDump(name);
    // Class 0 prints nothing here, so no file appears for it.
    if (cls != 0) MEMCLASS_print(cls, kDumpFormat, ASSERT_printf);
    closeDump();
}

// ---- global new and delete ------------------------------------------------------------------
// One allocator makes and frees every global block: blocks of the heap (tagged new) go back to
// their class; everything else comes from the C library and goes back to it.

namespace {

void* systemAlloc(size_t size) noexcept {
    for (;;) {
        // malloc(0) may return null, which would look like a failure, so at least one byte is
        // requested.
        if (void* block = std::malloc(size ? size : 1)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) return nullptr;
        // The handler may free memory or install another handler; the loop then tries again, and
        // ends with null once no handler is set.
        handler();
    }
}

}  // namespace

void* operator new(size_t size) {
    void* block = systemAlloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return systemAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return systemAlloc(size); }

void operator delete(void* block) noexcept {
    // Code that writes a plain delete for a tagged block arrives here, so the address decides
    // which allocator gets it back.
    if (MemClass_Owns(block))
        MemClass_Free(block);
    else
        std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
// The size is ignored, as both allocators know the sizes of their own blocks.
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }
// Over-aligned objects from the classes come back here too: the heap's blocks go back to it,
// the C library's aligned ones to free.
void operator delete(void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::align_val_t) noexcept { operator delete(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { operator delete(block); }
