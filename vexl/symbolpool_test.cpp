#include "vexl/symbolpool.h"

#include <gtest/gtest.h>

#include <string>

#include "vexl/testenv_test.h"

using namespace vexltest;

namespace {

class SymbolPoolTest : public Env {};

TEST_F(SymbolPoolTest, ManyNamesSurviveInsertsAndRemoves) {
    Vexl::SymbolPool pool;
    const int n = 500;
    auto name = [](int i) { return "symbol_" + std::to_string(i * 7919); };
    for (int i = 0; i < n; ++i) pool.Insert(name(i).c_str(), (uint32_t)i + 1);
    EXPECT_EQ(pool.GetCount(), (uint32_t)n);
    for (int i = 0; i < n; i += 3) pool.Remove(name(i).c_str());
    pool.Remove("never added");
    for (int i = 0; i < n; ++i) {
        bool found = false;
        uint32_t v = pool.Find(name(i).c_str(), &found);
        EXPECT_EQ(found, i % 3 != 0) << i;
        EXPECT_EQ(v, i % 3 != 0 ? (uint32_t)i + 1 : 0u) << i;
    }
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolEntry"), (int)pool.GetCount());
    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolEntry"), 0);
    bool found = true;
    pool.Find(name(1).c_str(), &found);
    EXPECT_FALSE(found);
}

TEST_F(SymbolPoolTest, NamesAreCopiedAndDuplicatesRefused) {
    Vexl::SymbolPool pool;
    char name[] = "gThing";
    pool.Insert(name, 10);
    name[0] = 'x';
    bool found = false;
    EXPECT_EQ(pool.Find("gThing", &found), 10u);
    EXPECT_TRUE(found);
    pool.Insert("gThing", 20);
    EXPECT_EQ(CountReports("Vexl::SymbolPool::Insert() - Duplicate global symbol name added to pool"), 1);
    EXPECT_EQ(pool.Find("gThing", nullptr), 10u);
    EXPECT_EQ(pool.GetCount(), 1u);
}

uint32_t KnowsAnswer(const char* name, bool* found) {
    *found = std::string(name) == "answer";
    return *found ? 42u : 0u;
}

TEST_F(SymbolPoolTest, AbsentNamesAskTheLookupFunctions) {
    Vexl::SymbolPool pool;
    pool.AddLookupFunction(KnowsAnswer);
    bool found = false;
    EXPECT_EQ(pool.Find("answer", &found), 42u);
    EXPECT_TRUE(found);
    pool.Insert("answer", 7);
    EXPECT_EQ(pool.Find("answer", &found), 7u);  // the pool comes first
    EXPECT_EQ(pool.Find("question", &found), 0u);
    EXPECT_FALSE(found);
}

void First() {}
void Second() {}

TEST_F(SymbolPoolTest, TypeRegistryKeepsPairs) {
    Vexl::TypeRegistry registry;
    registry.Register("Model", First, Second);
    EXPECT_EQ(registry.GetFirst("Model"), &First);
    EXPECT_EQ(registry.GetSecond("Model"), &Second);
    EXPECT_EQ(registry.GetFirst("Other"), nullptr);
    registry.Unregister("Model");
    EXPECT_EQ(registry.GetFirst("Model"), nullptr);
    EXPECT_EQ(registry.GetSecond("Model"), nullptr);
    registry.Register("A", First, Second);
    registry.Register("B", Second, First);
    registry.Clear();
    EXPECT_EQ(registry.First().GetCount() + registry.Second().GetCount(), 0u);
}

}  // namespace
