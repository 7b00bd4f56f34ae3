/*
 * Tests the anim factory, the preparation of raw data and the float to int conversion. The factory
 * tests swap entry 2 of the global constructor table for a stub or null, so that block handling
 * can be watched without a real anim class. Pool counters and report counts then show what each
 * call did.
 */
#include "cmn/vexl/anim/fnanim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "cmn/vexl/anim/memorypool.h"
#include "vexl/testenv_test.h"

namespace fnanim_test {

using namespace vexltest;
using VexlAnim::FnAnim;
using VexlAnim::FnMappedAnim;
using VexlAnim::MemoryPoolManager;

const char kMissing[] = "MemoryPoolManager::NewFnAnim() - missing animation type case";

// Stands in for an anim class that has not landed: a mapped anim in a type-2 block.
class TestMapped : public FnMappedAnim {
public:
    // DeleteFnAnim uses the type to choose the pool list, so it must match the block the stub
    // lives in.
    TestMapped() { mType = 2; }
    static FnAnim* Make(void* block) { return new (block) TestMapped; }
};
// Make constructs straight into the pool block, which must be large enough.
static_assert(sizeof(TestMapped) <= MemoryPoolManager::kTypeBlockSize[2]);

class FactoryTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        MemoryPoolManager::Init(2000);
        // The table is global, so TearDown puts this entry back for later tests.
        mSaved = VexlAnim::gAnimConstructors[2];
    }
    void TearDown() override {
        VexlAnim::gAnimConstructors[2] = mSaved;
        MemoryPoolManager::Shutdown();
        Env::TearDown();
    }
    VexlAnim::AnimConstructor mSaved = nullptr;
};

TEST_F(FactoryTest, UnknownAndMissingTypesGiveNull) {
    // 22 is one past the last type.
    EXPECT_EQ(MemoryPoolManager::NewFnAnim(22), nullptr);
    EXPECT_EQ(MemoryPoolManager::NewFnAnim(-1), nullptr);
    EXPECT_EQ(CountReports("MemoryPoolManager::NewFnAnim() - unknown anim type"), 2);
    VexlAnim::gAnimConstructors[2] = nullptr;
    EXPECT_EQ(MemoryPoolManager::NewFnAnim(2), nullptr);
    EXPECT_EQ(CountReports(kMissing), 1);
    // The missing constructor is noticed after a block was taken, so that block must have gone
    // back.
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
}

TEST_F(FactoryTest, CreateBindsDataAndDeleteReturnsTheBlockToItsType) {
    VexlAnim::gAnimConstructors[2] = TestMapped::Make;
    VexlAnim::AnimDataHeader data = {2, -7};
    FnAnim* a = VexlAnim::CreateFnAnim(&data);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetType(), 2);
    EXPECT_EQ(a->GetAnimId(), -7);
    EXPECT_EQ(static_cast<FnMappedAnim*>(a)->GetAnimMemoryMap(), &data);
    // One type-2 block counts as 20 bytes.
    EXPECT_EQ(MemoryPoolManager::GetUsedSize(), 20u);
    VexlAnim::DeleteFnAnim(a);
    EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
    FnAnim* again = MemoryPoolManager::NewFnAnim(2);
    // The same address shows that the freed block went back to the list for its type.
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->GetAnimId(), 0);  // not bound yet
    VexlAnim::DeleteFnAnim(again);
    // An anim without data has id 0.
    FnAnim plain;
    EXPECT_EQ(plain.GetAnimId(), 0);
}

TEST_F(FactoryTest, InitAnimMemoryMapReportsTypesItCannotPrepare) {
    struct Case {
        // Types 3 and 5 carry no data and reach the default case. A bare header is enough here,
        // because none of these types reads past it.
        uint16_t type;
        int reports;
    } cases[] = {{5, 1}, {3, 1}, {2, 0}, {13, 0}, {21, 0}};
    for (const Case& c : cases) {
        Reports().clear();
        VexlAnim::AnimDataHeader data = {c.type, 9};
        MemoryPoolManager::InitAnimMemoryMap(&data);
        EXPECT_EQ(CountReports("MemoryPoolManager::InitAnimMemoryMap() - missing animation type case"), c.reports)
            << c.type;
        EXPECT_EQ(data.mType, c.type);
        EXPECT_EQ(data.mId, 9);
    }
}

// 2.999 shifts to about 2.499 and gives 2, while 0.9999999 shifts to just above 0.5 and gives 1.
TEST(FloatToInt, TruncatesExceptJustBelowTheNextInteger) {
    struct Case {
        float x;
        int want;
    } cases[] = {{2.5f, 2}, {-2.5f, -2}, {std::nextafter(3.0f, 0.0f), 3}, {-std::nextafter(3.0f, 0.0f), -3},
                 {2.999f, 2},  {0.0f, 0},   {0.9999999f, 1},                     {7.0f, 7}};
    for (const Case& c : cases) EXPECT_EQ(VexlAnim::FloatToInt(c.x), c.want) << c.x;
}

}  // namespace fnanim_test
