/*
 * Runs the memory classes on a real heap: sizes, budgets, tagged and hooked allocations,
 * ownership, dumps and reports. The fixture builds the heap once for the suite and, for each test,
 * installs a message box hook that answers Ignore and collects the texts in boxes, so a test can
 * count the asserts it caused. The heap and its marks outlive each test, so the checks do not
 * depend on an empty class.
 */
#include "source/utilities/memory/memclass.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <utility>
#include <fstream>
#include <sstream>
#include <string>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/text/textsys.h"

namespace memclass_test {

// The heap is built once per process, as in the game.
struct MemClassTest : testing::Test {
    static void SetUpTestSuite() {
        // Options and language come first, because MemClass_InitHeap takes the heap size and the
        // budgets from them.
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
        ASSERT_TRUE(MemClass_HeapExists());
    }
    std::vector<std::string> boxes;
    void SetUp() override {
        SYS_printhook = minimc::SysPrintHook;  // as the game installs it: reports become boxes
        Win_SetMessageBoxHook([this](const MsgBoxInfo& b) {
            boxes.push_back(b.text);
            // Ignore lets the code after a failed assert run, which is what the tests of bad tags
            // look at.
            return IDIGNORE;
        });
    }
    void TearDown() override {
        // The hook holds this fixture's pointer, so it must not outlast the test.
        Win_SetMessageBoxHook(nullptr);
        SYS_printhook = SYS_fatalhook;
    }
};

// Only computes sizes and builds nothing, so it needs no fixture and may try settings the running
// heap does not have.
TEST(MemClassSize, HeapFollowsOptionsAndLanguage) {
    struct Case {
        bool gedit;
        int language;
        uint32_t size;
    } cases[] = {{false, TEXT_ENGLISH, 0x7FB9000}, {true, TEXT_ENGLISH, 0x87B9000},
                 {false, TEXT_KOREAN, 0x7FB9000 + 0xE00000}, {true, TEXT_KOREAN, 0x87B9000 + 0xE00000}};
    for (const Case& c : cases) {
        ArgManager::Clear();
        char prog[] = "tz2", opt[] = "-gedit";
        char* argv[] = {prog, opt};
        // With a count of 1 the parser sees the program name alone, so the option is absent.
        ArgManager::Parse(c.gedit ? 2 : 1, argv);
        TextSys_SetLanguage(c.language);
        EXPECT_EQ(MemClass_HeapSize(), c.size);
    }
    // Both settings are global; they are put back for the tests that follow.
    ArgManager::Clear();
    TextSys_SetLanguage(TEXT_ENGLISH);
}

TEST_F(MemClassTest, ClassesHaveTheirBudgets) {
    struct Case {
        int cls;
        uint32_t budget;
    } cases[] = {{CLASS_AUDIO, 0xC00000}, {CLASS_TRACK, 0x3D00000}, {CLASS_UI, 0xC00000}, {CLASS_RENDER, 0x832000},
                 {CLASS_INIFILE, 0x10000}};
    for (const Case& c : cases) {
        // Also stops a class that was not created, -1, from being looked up below.
        ASSERT_GE(c.cls, 2);
        // The class's extent, whatever earlier tests left allocated in it.
        const MEMCLASS* m = MEMCLASS_get(c.cls);
        uint32_t extent = uint32_t(reinterpret_cast<const uint8_t*>(m->last) - reinterpret_cast<const uint8_t*>(m->first));
        EXPECT_LE(extent, c.budget);
        // The manager keeps part of the region for itself, so the extent falls short of the
        // budget, but by less than 512 bytes.
        EXPECT_GT(extent, c.budget - 512) << c.cls;
    }
    EXPECT_EQ(CLASS_SCREENSHOT, -1);
    EXPECT_EQ(CLASS_SAVELOAD, -1);
    EXPECT_EQ(MEMCLASS_get(CLASS_RENDER)->granularity, 16u);
    EXPECT_EQ(MEMCLASS_get(CLASS_AUDIO)->granularity, 4u);
    EXPECT_TRUE(MEM_validate());
}

// The value 7 shows that the constructor ran after the 0xCD fill.
struct Widget {
    int a = 7;
};

TEST_F(MemClassTest, TaggedAllocationNamesFillsAndFrees) {
    uint8_t* raw = new ("CharacterSystem - actorlist", CLASS_CHARACTER) uint8_t[64];
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(MemClass_Owns(raw));
    EXPECT_STREQ(MEM_getname(raw), "CharacterSystem - actorlist");
    for (int i = 0; i < 64; ++i) ASSERT_EQ(raw[i], 0xCD);
    EXPECT_LT(MemClass_LowWater(CLASS_CHARACTER), 0x7FFFFFFF);
    auto* w = new ("VEHICLE MANAGER VEHICLE LIST", CLASS_LEVEL) Widget;
    EXPECT_EQ(w->a, 7);
    // A plain delete reaches the global operator delete, which must recognise the block as the
    // heap's own.
    delete w;
    raw[0] = 1;
    delete[] raw;
    for (int i = 8; i < 64; ++i) ASSERT_EQ(raw[i], 0xCD) << i;  // past the free-list links
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(MEM_validate());
}

TEST_F(MemClassTest, BadTagsAssertAndStillBehave) {
    // Called directly as a function, so a block is made but no object is constructed in it.
    void* p = operator new(16, " ", CLASS_UI);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid Memclass name, not descriptive"), std::string::npos);
    EXPECT_NE(p, nullptr);  // allocated after Ignore
    MemClass_Free(p);
    boxes.clear();
    // The tagged operator is noexcept, so the new-expression checks for null and skips the
    // constructor.
    Widget* none = new ("never", CLASS_SCREENSHOT) Widget;  // the class was never created
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Invalid Memclass Type"), std::string::npos);
    boxes.clear();
    // 256 MiB still fits an int32_t, so the request passes the size check and fails in the
    // manager, against a class of 64 KiB.
    EXPECT_EQ(operator new(0x10000000, "too big", CLASS_INIFILE), nullptr);
    ASSERT_EQ(boxes.size(), 2u);  // the manager's report, then the "block" assert
    EXPECT_NE(boxes[0].find("MEM_alloc - OUT OF MEMORY"), std::string::npos);
}

TEST_F(MemClassTest, GraphicsHooksAndHighAllocation) {
    uint8_t* a = static_cast<uint8_t*>(MemClass_VexlAlloc(40, "Vexl::GeoPrimState new"));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(a[i], 0xCB);
    std::string name = MEM_getname(a);
    EXPECT_NE(name.find(" Vexl::GeoPrimState new"), std::string::npos);
    // Without high allocation the name begins with the counter's digits.
    EXPECT_NE(name[0], 'H');
    MemClass_BeginHighAlloc();
    uint8_t* b = static_cast<uint8_t*>(MemClass_VexlAlloc(40, "font"));
    MemClass_EndHighAlloc();
    EXPECT_EQ(std::string(MEM_getname(b)).rfind("H ", 0), 0u);
    // 0x400000 is about half of the render budget of 0x832000, so the two blocks must come from
    // opposite ends.
    EXPECT_GT(b, a + 0x400000);  // from the top of the render class
    MemClass_VexlFree(a);
    MemClass_VexlFree(b);
    MemClass_VexlFree(nullptr);
    void* u = MemClass_NewUntagged(8);
    EXPECT_STREQ(MEM_getname(u), "vexl new");
    MemClass_Free(u);
    MemClass_PushName("FE pushed", CLASS_UI);
    void* pushed = MemClass_AllocPushed(12);
    // Popping first shows that the block keeps its name after the pushed one is cleared.
    MemClass_PopName();
    EXPECT_STREQ(MEM_getname(pushed), "FE pushed");
    // The mask leaves the class number without the flags stored beside it.
    EXPECT_EQ(MEM_gettype(pushed) & 63, uint32_t(CLASS_UI));
    MemClass_Free(pushed);
}

TEST_F(MemClassTest, SystemBlocksStillGoToTheSystem) {
    int* sys = new int(5);  // global blocks come from the C library
    EXPECT_FALSE(MemClass_Owns(sys));
    delete sys;  // and the replaced delete hands them back there
    int* array = new (std::nothrow) int[7];
    ASSERT_NE(array, nullptr);
    EXPECT_FALSE(MemClass_Owns(array));
    delete[] array;
}

// The global new and delete that pair up must come from one place, else a block is freed by
// another allocator than made it.
TEST(MemClassGlobal, NewAndDeleteAreReplacedTogether) {
    using New = void* (*)(size_t);
    using Delete = void (*)(void*) noexcept;
    // The casts pick one overload each, since the bare operator names are ambiguous.
    const std::pair<void*, void*> pairs[] = {
        {reinterpret_cast<void*>(static_cast<New>(&::operator new)),
         reinterpret_cast<void*>(static_cast<Delete>(&::operator delete))},
        {reinterpret_cast<void*>(static_cast<New>(&::operator new[])),
         reinterpret_cast<void*>(static_cast<Delete>(&::operator delete[]))},
    };
    for (const auto& [made, freed] : pairs) {
        Dl_info a{}, b{};
        // dladdr returns 0 on failure; otherwise dli_fname names the binary that holds the
        // function, which must be the same for both halves of a pair.
        ASSERT_NE(dladdr(made, &a), 0);
        ASSERT_NE(dladdr(freed, &b), 0);
        EXPECT_STREQ(a.dli_fname, b.dli_fname);
    }
}

TEST_F(MemClassTest, DumpWritesEveryClassAndSwitchesTheDeviceOff) {
    MemClass_DumpAll("memory");
    std::ifstream f(Fs_MapPath(".\\memory.TXT"));
    std::stringstream ss;
    ss << f.rdbuf();
    std::string text = ss.str();
    // Searching backwards from position 0 can only match at the start, so this tests the beginning
    // of the file.
    EXPECT_EQ(text.rfind("MEMCOUNT\r\n", 0), 0u);
    // The dump shows class names cut to seven characters.
    EXPECT_NE(text.find("MB_AUDI LOW"), std::string::npos);
    EXPECT_NE(text.find("MB_INIF HIGH"), std::string::npos);
    EXPECT_NE(text.find("Not initialized"), std::string::npos);  // the screenshot class
    EXPECT_NE(text.find("TOTAL FREE MEMORY"), std::string::npos);
    EXPECT_EQ(PRINT_isdeviceenabled(4), 0);
    // Nothing is printed for class 0, and the file is opened by the first line, so none may exist
    // afterwards.
    MemClass_DumpClass("nothing", 0);
    std::ifstream none(Fs_MapPath(".\\nothing.TXT"));
    EXPECT_FALSE(none.good());
}

TEST_F(MemClassTest, ReportsPrintTheirLines) {
    testing::internal::CaptureStdout();
    MemClass_ReportUnused();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("MB_RENDER Unused\t= "), std::string::npos) << out;
    EXPECT_NE(out.find("\tof\t8593408"), std::string::npos);  // 0x832000
    // A class that does not exist gets no line.
    EXPECT_EQ(out.find("MB_SAVELOAD"), std::string::npos);
}

}  // namespace memclass_test
