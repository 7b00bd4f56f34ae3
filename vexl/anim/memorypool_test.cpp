/*
 * Checks the block pool, the library's start and shutdown, and the statistics records that outlive
 * the banks they describe. Pool tests start a pool of a chosen size and compare used bytes,
 * outstanding counts and reports after each step. Statistics tests feed AllStat with bank records
 * built in memory, while the last test loads a real bank image through the dynamic loader. The
 * pool is static state shared by the tests, so each one that starts it must also shut it down.
 */
#include "cmn/vexl/anim/memorypool.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/fnanim.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/skeleton.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace memorypool_test {

using namespace vexltest;
using VexlAnim::AllStat;
using VexlAnim::AnimBank;
using VexlAnim::BankStat;
using VexlAnim::MemoryPoolManager;

const char kOutOfPool[] = "ran out of pool memory, increase VexlAnim::Init() value";

class PoolTest : public Env {
protected:
    // Each test picks its own size, because the exhaustion test depends on the exact number of
    // bytes left.
    void StartPool(uint32_t size) {
        MemoryPoolManager::Init(size);
        mStarted = true;
    }
    void TearDown() override {
        if (mStarted) {
            // Runs even after a failed ASSERT, so the next test does not inherit this pool.
            MemoryPoolManager::Shutdown();
        }
        Env::TearDown();
    }
    bool mStarted = false;
};

TEST_F(PoolTest, SizeClassBlocksCarryTheirClassAndTakeItsRoom) {
    StartPool(20000);
    // Sizes are divided by 16 and rounded down: 16 already falls in class 1, 100 / 16 gives 6, and
    // 4095 is the largest size accepted, in class 255.
    struct Case {
        uint32_t size, cls;
    } cases[] = {{0, 0}, {16, 1}, {100, 6}, {4095, 255}};
    for (const Case& c : cases) {
        uint32_t before = MemoryPoolManager::GetUsedSize();
        uint8_t* b = static_cast<uint8_t*>(MemoryPoolManager::NewBlock(c.size));
        ASSERT_NE(b, nullptr) << c.size;
        uint32_t header;
        // The class number sits in the four bytes directly before the returned pointer.
        std::memcpy(&header, b - 4, 4);
        EXPECT_EQ(header, c.cls) << c.size;
        // For size 100 this is 7 * 16 + 4 = 116 bytes.
        EXPECT_EQ(MemoryPoolManager::GetUsedSize() - before, (c.cls + 1) * 16 + 4) << c.size;
        // A freed block serves the next request of its class.
        MemoryPoolManager::DeleteBlock(b);
        // Asks for the smallest size of the class, such as 96 for class 6, to show that the class
        // and not the exact size decides the reuse.
        EXPECT_EQ(MemoryPoolManager::NewBlock(c.cls * 16), b) << c.size;
        MemoryPoolManager::DeleteBlock(b);
    }
    EXPECT_TRUE(Reports().empty());
    uint32_t used = MemoryPoolManager::GetUsedSize();
    // Sizes 0 and 15 share class 0, whose list still holds the block from the first case, so the
    // used size must not grow.
    void* zero = MemoryPoolManager::NewBlock(0);
    MemoryPoolManager::DeleteBlock(zero);
    EXPECT_EQ(MemoryPoolManager::NewBlock(15), zero);
    MemoryPoolManager::DeleteBlock(zero);
    EXPECT_EQ(MemoryPoolManager::GetUsedSize(), used);
    EXPECT_EQ(MemoryPoolManager::NewBlock(4096), nullptr);
    EXPECT_EQ(CountReports("MemoryPoolManager::NewBlock() - size too big to allocate"), 1);
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
}

TEST_F(PoolTest, TypeBlocksAreReusedOnlyByTheirOwnType) {
    StartPool(1000);
    void* a = MemoryPoolManager::NewBlockByIdx(2);
    MemoryPoolManager::DeleteBlockByIdx(2, a);
    EXPECT_EQ(MemoryPoolManager::NewBlockByIdx(2), a);
    MemoryPoolManager::DeleteBlockByIdx(2, a);
    // Type 0 has the same size, yet gets a block of its own.
    void* b = MemoryPoolManager::NewBlockByIdx(0);
    EXPECT_NE(b, a);
    // Two blocks of 20 bytes each, types 2 and 0; the repeated requests for type 2 took nothing
    // more.
    EXPECT_EQ(MemoryPoolManager::GetUsedSize(), 40u);
    // Nor do size-class requests take type blocks.
    EXPECT_NE(MemoryPoolManager::NewBlock(0), a);
    // The type 0 block and the size-class block are still out, while the type 2 block was
    // returned.
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 2);
}

TEST_F(PoolTest, ExhaustionGivesNullAndNeverCutsPastTheEnd) {
    // Type 0 takes 20 of the 30 bytes, which leaves too little for each request that follows.
    StartPool(30);
    ASSERT_NE(MemoryPoolManager::NewBlockByIdx(0), nullptr);
    EXPECT_EQ(MemoryPoolManager::NewBlockByIdx(1), nullptr);
    // One failed request is reported twice, first where the cut fails and then where the list is
    // found empty.
    EXPECT_EQ(CountReports(std::string("MemoryPoolManager::AllocateIdxBlock() - ") + kOutOfPool), 1);
    EXPECT_EQ(CountReports(std::string("MemoryPoolManager::NewBlockByIdx() - ") + kOutOfPool), 1);
    EXPECT_EQ(MemoryPoolManager::NewBlock(0), nullptr);  // needs 20, 10 are left
    EXPECT_EQ(CountReports(std::string("MemoryPoolManager::NewBlock() - ") + kOutOfPool), 1);
    EXPECT_EQ(MemoryPoolManager::GetUsedSize(), 20u);
    EXPECT_EQ(MemoryPoolManager::GetFreePoolSize(), 10u);
    // Failed requests must not be counted, so only the first block is outstanding.
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 1);
}

TEST_F(PoolTest, ForeignBlocksAndUnknownTypesAreRefused) {
    StartPool(1000);
    // The tests pass the second element, so that the word in front of it also belongs to the
    // array. That word is zero, a valid class number, so the address check alone has to refuse the
    // pointer.
    uint32_t outside[8] = {};
    void* a = MemoryPoolManager::NewBlockByIdx(3);
    MemoryPoolManager::DeleteBlockByIdx(3, outside + 1);
    // Here the pointer is good and the type is not; the report is the same one as for a foreign
    // pointer, hence the two counted below.
    MemoryPoolManager::DeleteBlockByIdx(22, a);
    MemoryPoolManager::DeleteBlock(outside + 1);
    EXPECT_EQ(CountReports("MemoryPoolManager::DeleteBlockByIdx() - pointer is not part of the pool"), 2);
    EXPECT_EQ(CountReports("MemoryPoolManager::DeleteBlock() - pointer is not part of the pool"), 1);
    // Refused deletions leave the count alone, so the type 3 block is still outstanding.
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 1);
    // The lists stayed clean: the next type-3 block is a fresh one.
    EXPECT_NE(MemoryPoolManager::NewBlockByIdx(3), static_cast<void*>(outside + 1));
    EXPECT_EQ(MemoryPoolManager::NewBlockByIdx(22), nullptr);
    EXPECT_EQ(CountReports("MemoryPoolManager::AllocateIdxBlock() - block idx out of range"), 1);
}

TEST_F(PoolTest, ResetWithOutstandingBlocksReportsAndKeepsTheCount) {
    StartPool(1000);
    MemoryPoolManager::NewBlockByIdx(4);
    MemoryPoolManager::NewBlock(10);
    MemoryPoolManager::Reset();
    EXPECT_EQ(CountReports("VexlAnim::MemoryPoolManager::Reset() - Pool can not have outstanding blocks when reset"),
              1);
    // Reset() rewinds the pool but does not clear the count; only Init() sets it back to zero.
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 2);
    EXPECT_EQ(MemoryPoolManager::GetUsedSize(), 0u);
}

class LibraryTest : public Env {};

TEST_F(LibraryTest, StartUpTakesItsBlocksAndShutdownGivesThemBack) {
    // The second round also shows that the library can be started again after a shutdown, this
    // time without statistics.
    for (bool stats : {true, false}) {
        VexlAnim::Init(5000, stats);
        EXPECT_EQ(LiveBlocksNamed("VexlAnim Memory Pool"), 1);
        EXPECT_EQ(LiveBlocksNamed("VexlAnim::FnAnimFactory new"), 1);
        EXPECT_EQ(LiveBlocksNamed("VexlAnim::AllStat new"), stats ? 1 : 0);
        EXPECT_EQ(VexlAnim::gpAllStat != nullptr, stats);
        EXPECT_NE(Vexl::DynamicLoader::gSymbolTypeRegistry.GetConstructor("AnimationBank"), nullptr);
        MemoryPoolManager::NewBlock(100);
        // 100 bytes fall in class 6, which takes 7 * 16 + 4 = 116.
        EXPECT_EQ(VexlAnim::GetUsedPoolSize(), 116u);
        Printed().clear();
        VexlAnim::PrintStatistics();
        // Without statistics gpAllStat is null, and printing and resetting quietly do nothing.
        EXPECT_EQ(Printed().empty(), !stats);
        VexlAnim::ResetStatistics();
        MemoryPoolManager::DeleteBlock(MemoryPoolManager::NewBlock(100));
        VexlAnim::Shutdown();
        for (const char* name : {"VexlAnim Memory Pool", "VexlAnim::FnAnimFactory new", "VexlAnim::AllStat new"})
            EXPECT_EQ(LiveBlocksNamed(name), 0) << name;
        EXPECT_EQ(VexlAnim::gpAllStat, nullptr);
        EXPECT_EQ(Vexl::DynamicLoader::gSymbolTypeRegistry.GetConstructor("AnimationBank"), nullptr);
    }
}

// ---------------------------------------------------------------------------------------------

// A bank record over n anim data blocks of type 2.
struct FakeBank {
    // The bank points into the two vectors, and the table into data, so both get their full length
    // up front and a FakeBank must not be copied.
    explicit FakeBank(int n) : data(n), table(n) {
        for (int i = 0; i < n; ++i) {
            data[i] = {2, static_cast<int16_t>(i)};
            table[i] = &data[i];
        }
        bank = {0, n, 0, table.data(), nullptr, nullptr};
    }
    std::vector<VexlAnim::AnimDataHeader> data;
    std::vector<void*> table;
    AnimBank bank;
};

class StatTest : public Env {};

TEST_F(StatTest, RecordsSurviveUnloadAndMatchByNameAndCount) {
    AllStat stats;
    FakeBank x(3), y(4);
    BankStat* first = stats.AddBank(&x.bank, "bank");
    stats.RemoveBank(&x.bank);
    // Removal only detaches the bank; the record stays, so a later load under the same name goes
    // on counting in it.
    EXPECT_EQ(first->mpBank, nullptr);
    EXPECT_EQ(stats.AddBank(&x.bank, "bank"), first);
    EXPECT_EQ(first->mLoads, 2);
    // The same name with another anim count is another bank.
    BankStat* other = stats.AddBank(&y.bank, "bank");
    EXPECT_NE(other, first);
    EXPECT_EQ(stats.GetNumBanks(), 2);
    // An anim is looked up by the address of its data, and its position in the bank's table picks
    // the entry.
    EXPECT_EQ(stats.GetAnimStat(&y.data[3]), &other->mpAnimStats[3]);
    stats.RemoveBank(&y.bank);
    EXPECT_EQ(stats.GetAnimStat(&y.data[3]), nullptr);
    // The first bank is still attached, so its pointer alone finds the record without a name.
    EXPECT_EQ(stats.FindBank(&x.bank, nullptr), first);
}

TEST_F(StatTest, TheHundredAndFirstBankIsNotTracked) {
    AllStat stats;
    FakeBank b(1);
    char name[16];
    for (int i = 0; i < 100; ++i) {
        // The buffer is rewritten for each bank, so the records have to keep their own copy of the
        // name for this test to pass.
        std::snprintf(name, sizeof(name), "b%d", i);
        ASSERT_NE(stats.AddBank(&b.bank, name), nullptr);
        // The bank is detached each time, so it is the kept records that fill the limit and not
        // loaded banks.
        stats.RemoveBank(&b.bank);
    }
    EXPECT_EQ(stats.AddBank(&b.bank, "late"), nullptr);
    EXPECT_EQ(CountReports("Too many banks to track statistics.\n"), 1);
    // A known name still finds its record.
    EXPECT_NE(stats.AddBank(&b.bank, "b7"), nullptr);
}

TEST_F(StatTest, ResetKeepsFramesAndPrintUsesTheTableLayout) {
    AllStat stats;
    FakeBank b(2);
    BankStat* rec = stats.AddBank(&b.bank, "walk");
    rec->mNameLookups = 4;
    // In order: evaluations, delta sums, frames, creations and cycles, as the second row of the
    // expected table shows.
    rec->mpAnimStats[1] = {5, 6, 7, 8, 9};
    Printed().clear();
    stats.Print();
    EXPECT_EQ(Printed(),
              "Animation Statistics: 1 banks\n"
              "BankName: walk\n"
              "#AnimNameLookups: 4\n"
              "#Loads: 1\n"
              "#Anims: 2\n"
              "Animation     #Evals    #DeltaSums    #Frames   #Creates          #CPUCycles\n"
              "        0          0             0          0          0                   0\n"
              "        1          5             6          7          8                   9\n");
    stats.Reset();
    const VexlAnim::AnimStat& s = rec->mpAnimStats[1];
    // The sum covers every counter of the entry except the frames, which are checked separately.
    EXPECT_EQ(s.mEvals + s.mDeltaSums + s.mCreates + s.mCycles, 0);
    EXPECT_EQ(s.mFrames, 7);
}

// A bank file: two type-2 anims, their table and the bank record under an "AnimationBank"
// symbol, and a three-bone skeleton.
datakit::Bytes BankFile() {
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    int self = w.SectionSymbol(d);
    // Two empty sample channels: no DOFs, no frames.
    uint32_t anim0 = w.AppendWord(d, 2 | (11u << 16));
    w.AppendWord(d, 0);
    // The low 16 bits hold the type, 2, and the high 16 bits the second header field, 12 here and
    // 11 for the first anim.
    uint32_t anim1 = w.AppendWord(d, 2 | (12u << 16));
    w.AppendWord(d, 0);
    uint32_t table = w.AppendPointer(d, self, anim0);
    w.AppendPointer(d, self, anim1);
    // Six words follow, 24 bytes as given to AddSymbol(): the anim count is the second and the
    // table pointer the fourth, the same order FakeBank uses.
    uint32_t bank = w.AppendWord(d, 0);
    w.AppendWord(d, 2);
    w.AppendWord(d, 0);
    w.AppendPointer(d, self, table);
    w.AppendWord(d, 0);
    w.AppendWord(d, 0);
    w.AddSymbol("walk", "AnimationBank", d, bank, 24);
    std::vector<datakit::SkeletonBone> bones(3);
    // The bones form a chain, 0 to 1 to 2, and the last one is named so that the test can look it
    // up.
    bones[1].parent = 0;
    bones[2].parent = 1;
    bones[2].name = "hand";
    datakit::AddSkeleton(&w, "body", bones);
    datakit::Bytes out;
    std::string error;
    EXPECT_TRUE(w.Build(datakit::ElfOptions(), &out, &error)) << error;
    return out;
}

TEST_F(LibraryTest, LoadedBanksAreLinkedToOneStatisticsRecordAcrossLoads) {
    VexlAnim::Init(1000, true);
    for (int load = 1; load <= 2; ++load) {
        datakit::Bytes file = BankFile();
        {
            // The inner scope ends the loader, and with it the bank, before the file bytes it was
            // given go away.
            Vexl::DynamicLoader loader(file.data(), static_cast<uint32_t>(file.size()));
            void* p = nullptr;
            ASSERT_TRUE(loader.GetAddr("AnimationBank", "walk", &p));
            AnimBank* bank = static_cast<AnimBank*>(p);
            ASSERT_NE(bank->mpStat, nullptr);
            EXPECT_EQ(bank->mpStat->mLoads, load);
            EXPECT_EQ(bank->mpStat->mpBank, bank);
            EXPECT_STREQ(bank->mpStat->mBankFileName, "walk");
            EXPECT_EQ(VexlAnim::gpAllStat->GetAnimStat(bank->mpAnims[1]), &bank->mpStat->mpAnimStats[1]);

            ASSERT_TRUE(loader.GetAddr("Skeleton", "body", &p));
            // The third word of the skeleton is its bone count.
            EXPECT_EQ(static_cast<const int32_t*>(p)[2], 3);
            ASSERT_TRUE(loader.GetAddr("Bone", "hand", &p));
            // The bone's first word is its index, 2 for the last in the chain.
            EXPECT_EQ(*static_cast<const int32_t*>(p), 2);
        }
        // With the loader gone the record must no longer point at the bank.
        EXPECT_EQ(VexlAnim::gpAllStat->GetBank(0)->mpBank, nullptr);
    }
    // Both loads had the same name and anim count, so they share one record.
    EXPECT_EQ(VexlAnim::gpAllStat->GetNumBanks(), 1);
    EXPECT_TRUE(Reports().empty());
    VexlAnim::Shutdown();
}

}  // namespace memorypool_test
