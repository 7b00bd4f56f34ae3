/*
 * Exercises the memory manager through its public calls, on a 1 MB region that belongs to the
 * test. The fixture rebuilds class 0 and a class 5 nested in one of its blocks before each test,
 * then makes 5 the current type, so a memtype of 0 allocates from class 5. Report text is
 * collected through the print hook, which lets a test check both the result of a call and the
 * message it gave. Tests clear that text where older messages would blur the check.
 */
#include "cmn/tarn/memstd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"

namespace memstd_test {

std::string gReports;
void capture(const char*, const char* text) { gReports += text; }

// A fresh class 0 of 1 MB and a class 5 inside it, as the game carves its classes.
struct MemTest : testing::Test {
    // Being a member, the region outlives TearDown, so the classes laid over it are reset before
    // its memory goes away.
    std::vector<uint8_t> region = std::vector<uint8_t>(1 << 20);
    void SetUp() override {
        // Must come first: MEM_initadr refuses to set up class 0 while it still exists.
        MEMCLASS_reset();
        SYS_printhook = capture;
        gReports.clear();
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        // MEM_CLASSALIGN has class bits of 0 but is not 0 itself, so it names class 0 outright
        // instead of falling back to MEM_currenttype.
        void* base = MEM_alloc("class five", 256 * 1024, MEM_CLASSALIGN);
        ASSERT_NE(base, nullptr);
        ASSERT_GT(MEMCLASS_create(5, "five", base, 256 * 1024, 16, 16, 4, 1, 1, 1), 0u);
        MEM_currenttype = 5;
    }
    void TearDown() override {
        MEMCLASS_reset();
        MEM_currenttype = 0;
        SYS_printhook = SYS_fatalhook;
    }
    // Walks the chain of all blocks and counts by signature, not through the free list, so two
    // free neighbours that failed to merge count as two.
    static int FreeBlocks(int cls) {
        MEMCLASS* c = MEMCLASS_get(cls);
        int n = 0;
        for (MEMBLOCK* b = c->first; b; b = b->next) n += b->signature == MEMSIGNATUREFB;
        return n;
    }
};

TEST_F(MemTest, AllocateNameSizeAndFree) {
    char* p = static_cast<char*>(MEM_alloc("VEHICLE MANAGER VEHICLE LIST", 1, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MEM_size(p), 1u);
    EXPECT_STREQ(MEM_getname(p), "VEHICLE MANAGER VEHICLE LIST");
    EXPECT_EQ(MEM_gettype(p) & (MEM_CLASSMASK | MEM_NAMED | MEM_SENTINEL), 5u | MEM_NAMED | MEM_SENTINEL);
    EXPECT_EQ(std::memcmp(p + 1, "BEND", 4), 0);  // the sentinel right after the data
    // A one-byte block still reserves 8 data bytes before its trailer: the next block starts
    // past header + 8 + trailer.
    void* q = MEM_alloc(nullptr, 16, 0);
    // The smallest distance is 57 bytes: 8 of data, 4 of sentinel, 29 for the 28-character name
    // with its terminator, and 16 for the next header.
    EXPECT_GE(static_cast<char*>(q) - p, 8 + 4 + 29 + 16);
    EXPECT_EQ(MEM_getname(q), nullptr);
    EXPECT_TRUE(MEM_validate());
    EXPECT_TRUE(MEM_free(p));
    EXPECT_TRUE(MEM_free(q));
    EXPECT_TRUE(MEM_free(nullptr));
    // A single free block shows that both frees merged with the untouched tail of the class.
    EXPECT_EQ(FreeBlocks(5), 1);
    EXPECT_TRUE(MEM_validate());
}

TEST_F(MemTest, DoubleFreeIsReportedAndChangesNothing) {
    void* p = MEM_alloc("a", 100, 0);
    // A live block behind p stops p from merging into the free tail when it is freed.
    void* keep = MEM_alloc("b", 100, 0);
    ASSERT_TRUE(MEM_free(p));
    uint32_t freeBefore = MEMCLASS_totalfree(5);
    gReports.clear();
    EXPECT_FALSE(MEM_free(p));
    EXPECT_NE(gReports.find("MEM_free - NOT A MEMBLOCK.  BLOCK @"), std::string::npos);
    // Either signature will do, since the report depends on what the freed header now holds.
    EXPECT_TRUE(gReports.find("'FB'") != std::string::npos || gReports.find("'OB'") != std::string::npos) << gReports;
    EXPECT_EQ(MEMCLASS_totalfree(5), freeBefore);
    EXPECT_TRUE(MEM_validate());
    MEM_free(keep);
}

TEST_F(MemTest, AlignmentAndPlacement) {
    void* a = MEM_allocalign("aligned", 10, 64, 4, 0);
    // The offset moves the aligned point 4 bytes into the data, so the pointer itself is 60 modulo
    // 64.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(a) + 4) % 64, 0u);
    void* h1 = MEM_alloc("high1", 32, 5 | MEM_HIGH);
    void* h2 = MEM_alloc("high2", 32, 5 | MEM_HIGH);
    EXPECT_GT(h1, a);
    EXPECT_LT(h2, h1);  // the second from the top sits below the first
    EXPECT_GT(reinterpret_cast<uintptr_t>(h1), reinterpret_cast<uintptr_t>(MEMCLASS_get(5)->last) - 200);
    // 48 is 32 + 16, two bits set, so it is no power of 2.
    EXPECT_EQ(MEM_allocalign("bad", 10, 48, 0, 0), nullptr);
    EXPECT_NE(gReports.find("ALIGNMENT NOT POWER OF 2"), std::string::npos);
    EXPECT_TRUE(MEM_validate());
}

TEST_F(MemTest, LargestFitTakesTheBiggestHole) {
    void* small1 = MEM_alloc("s1", 1000, 0);
    // The two 16-byte blocks stay allocated and keep the holes of 1000 and 20000 bytes from
    // merging with each other or with the tail.
    void* gap1 = MEM_alloc("g1", 16, 0);
    void* big = MEM_alloc("big", 20000, 0);
    void* gap2 = MEM_alloc("g2", 16, 0);
    MEM_free(small1);
    MEM_free(big);
    void* firstFit = MEM_alloc("ff", 500, 0);
    EXPECT_EQ(firstFit, small1);
    MEM_free(firstFit);
    void* largest = MEM_alloc("lf", 500, 5 | MEM_LARGEST);
    EXPECT_GT(largest, gap2);  // the tail of the class is the largest hole
    (void)gap1;
}

TEST_F(MemTest, AdjacentFreesMergeInAnyOrder) {
    // The orders cover a merge with the block before, with the block behind, and, when the middle
    // one goes last, with both at once.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
    for (const auto& order : orders) {
        void* p[3] = {MEM_alloc("x", 100, 0), MEM_alloc("y", 200, 0), MEM_alloc("z", 300, 0)};
        // Separates the three blocks from the free tail, so freeing them must add exactly one
        // hole.
        void* fence = MEM_alloc("fence", 8, 0);
        int before = FreeBlocks(5);
        for (int i : order) ASSERT_TRUE(MEM_free(p[i]));
        EXPECT_EQ(FreeBlocks(5), before + 1);
        EXPECT_TRUE(MEM_validate());
        MEM_free(fence);
        // With the fence gone, the hole before it and the tail behind it become one block.
        EXPECT_EQ(FreeBlocks(5), 1);
    }
}

TEST_F(MemTest, ResizeGrowsOverAFreeNeighbourAndKeepsSmallRests) {
    char* p = static_cast<char*>(MEM_alloc("grow", 100, 0));
    void* q = MEM_alloc("next", 4000, 0);
    void* fence = MEM_alloc("fence", 8, 0);
    std::memset(p, 0x5A, 100);
    MEM_free(q);
    // A size of -1 asks for all the room the block can get, here the space freed by q, without
    // moving the data.
    ASSERT_EQ(MEM_resize(p, -1), p);
    EXPECT_GT(MEM_size(p), 4000u);
    EXPECT_LT(reinterpret_cast<uintptr_t>(p) + MEM_size(p), reinterpret_cast<uintptr_t>(fence));
    EXPECT_EQ(p[99], 0x5A);
    EXPECT_STREQ(MEM_getname(p), "grow");
    EXPECT_TRUE(MEM_validate());
    uint32_t big = MEM_size(p);
    int freeBefore = FreeBlocks(5);
    MEM_resize(p, int32_t(big - 500));  // less than 768 back: kept inside the block
    EXPECT_EQ(FreeBlocks(5), freeBefore);
    MEM_resize(p, 100);  // most of it back
    EXPECT_EQ(FreeBlocks(5), freeBefore + 1);
    EXPECT_TRUE(MEM_validate());
    gReports.clear();
    EXPECT_EQ(MEM_resize(p, -5), p);
    EXPECT_EQ(MEM_size(p), 100u);  // a bad value leaves the block alone
    EXPECT_NE(gReports.find("BAD RESIZE VALUE -5"), std::string::npos);
}

TEST_F(MemTest, OverwrittenSentinelIsError3) {
    char* p = static_cast<char*>(MEM_alloc("victim", 40, 0));
    // Index 40 is the first byte past the data, the B of the sentinel, so the report shows XEND.
    p[40] = 'X';
    gReports.clear();
    EXPECT_FALSE(MEM_validate());
    EXPECT_NE(gReports.find("MEM_validate - INVALID BLOCK 'victim'"), std::string::npos) << gReports;
    EXPECT_NE(gReports.find("VALUE 'XEND'"), std::string::npos) << gReports;
    p[40] = 'B';
    EXPECT_TRUE(MEM_validate());
}

TEST_F(MemTest, BadRequestsAndPointers) {
    EXPECT_EQ(MEM_alloc("neg", -1, 0), nullptr);
    EXPECT_NE(gReports.find("INVALID SIZE REQUESTED"), std::string::npos);
    // Still positive as an int32_t, so it gets past the size check and fails for lack of memory
    // instead.
    EXPECT_EQ(MEM_alloc("huge", 0x7FFFFFF0, 0), nullptr);
    EXPECT_NE(gReports.find("OUT OF MEMORY"), std::string::npos);
    gReports.clear();
    EXPECT_EQ(MEM_tryalloc("huge", 0x7FFFFFF0, 0), nullptr);
    EXPECT_EQ(gReports, "");
    EXPECT_EQ(MEM_alloc("none", 10, 9), nullptr);
    EXPECT_NE(gReports.find("MEMORY CLASS 9 IS NOT CREATED"), std::string::npos);
    gReports.clear();
    EXPECT_EQ(MEM_size(reinterpret_cast<void*>(2047)), 0u);
    // The unsigned subtraction wraps to 100 bytes below the top of the address space, which counts
    // as a null pointer just like the low address 2047.
    EXPECT_EQ(MEM_size(reinterpret_cast<void*>(uintptr_t(0) - 100)), 0u);
    EXPECT_NE(gReports.find("MEM_size - NULL POINTER"), std::string::npos);
    // Class 0 is refused a second time rather than laid over live blocks.
    gReports.clear();
    EXPECT_EQ(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
    EXPECT_NE(gReports.find("CALLED TWICE"), std::string::npos);
    EXPECT_TRUE(MEM_validate());
}

TEST_F(MemTest, ClassesAndUserWord) {
    int n = MEMCLASS_getfree();
    EXPECT_GE(n, 2);
    EXPECT_NE(n, 5);
    // This memory dies at the end of the test body, before TearDown, so the class over it has to
    // be destroyed within the test.
    std::vector<uint8_t> own(4096);
    // Class numbers run from 0 to 63, so 64 is the first one out of range.
    EXPECT_EQ(MEMCLASS_create(64, "x", own.data(), 4096, 16, 16, 8, 1, 1, 1), 0u);
    ASSERT_GT(MEMCLASS_create(n, "user", own.data(), 4096, 4, 16, 8, 1, 0, 1), 0u);
    void* p = MEM_alloc("ignored", 20, uint32_t(n) | MEM_USERWORD);
    EXPECT_EQ(MEM_getname(p), nullptr);  // the class keeps no names
    EXPECT_TRUE(MEM_setuser(p, 0x4B4F4F42));
    EXPECT_EQ(MEM_getuser(p), 0x4B4F4F42u);
    void* q = MEM_alloc("plain", 20, uint32_t(n));
    // q was allocated without MEM_USERWORD and has no place in its trailer for the word.
    EXPECT_FALSE(MEM_setuser(q, 1));
    MEMCLASS_freeall(n);
    EXPECT_EQ(FreeBlocks(n), 1);
    EXPECT_TRUE(MEMCLASS_validate(n));
    EXPECT_TRUE(MEMCLASS_destroy(n));
    EXPECT_FALSE(MEMCLASS_destroy(n));
}

std::string gMap;
void mapPrinter(const char* format, ...) {
    char buf[512];
    va_list a;
    va_start(a, format);
    vsnprintf(buf, sizeof(buf), format, a);
    va_end(a);
    gMap += buf;
}

TEST_F(MemTest, MemoryMapListsEveryBlock) {
    MEM_alloc("CharacterSystem - actorlist", 64, 0);
    MEMCLASS_print(5, "%-34.34s %08lx %11lu %11lu %04x %04x %3s %s", mapPrinter);
    // rfind with position 0 can match at the start alone, so this checks that the map begins with
    // the heading.
    EXPECT_EQ(gMap.rfind("Name                                Address", 0), 0u);
    EXPECT_NE(gMap.find("five LOW"), std::string::npos);
    EXPECT_NE(gMap.find("CharacterSystem - actorlist"), std::string::npos);
    EXPECT_NE(gMap.find("   SPACE "), std::string::npos);
    EXPECT_NE(gMap.find("five HIGH"), std::string::npos);
    EXPECT_NE(gMap.find("\nTOTAL FREE MEMORY: "), std::string::npos);
    EXPECT_EQ(gMap.find("BAD"), std::string::npos);
    gMap.clear();
    MEMCLASS_print(40, "%s", mapPrinter);
    EXPECT_NE(gMap.find("Not initialized\n"), std::string::npos);
}

TEST_F(MemTest, ValidAddress) {
    int local = 0;
    EXPECT_TRUE(MEMSYS_validaddress(&local, 4, 0));
    EXPECT_FALSE(MEMSYS_validaddress(nullptr, 4, 0));
    EXPECT_FALSE(MEMSYS_validaddress(reinterpret_cast<void*>(16), 4, 0));
    EXPECT_FALSE(MEMSYS_validaddress(reinterpret_cast<const void*>(&MEMSYS_validaddress), 4, 0));  // code is not writable
}

}  // namespace memstd_test
