/*
 * Checks the pool, the constructor registry and the registration of bank shapes in the loader's
 * global pool. The pool tests drive a local SymbolPool through growth, probe runs, removals and
 * duplicates, and compare checksums and live block counts. The shape tests build a bank in memory,
 * register it with DynamicLoader, look names up in gSymbolPool and unregister the bank again,
 * since that pool is not local to a test.
 */
#include "vexl/symbolpool.h"

#include <gtest/gtest.h>

#include <string>

#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/shape.h"
#include "vexl/dynamicloader.h"
#include "vexl/testenv_test.h"

namespace symbolpool_test {

using namespace vexltest;
using Vexl::DynamicLoader;
using Vexl::SymbolPool;

class SymbolPoolTest : public Env {};

// Names that land in one slot of a 256-slot table, so they form one probe run.
std::vector<std::string> Colliding(int count) {
    std::vector<std::string> names;
    // The names tried are n0, n1, n2 and so on; a0 only picks the slot and is not itself in the
    // list.
    const uint32_t slot = SymbolPool::Hash("a0") % 256;
    for (int i = 0; names.size() < size_t(count); ++i) {
        std::string name = "n" + std::to_string(i);
        if (SymbolPool::Hash(name.c_str()) % 256 == slot) names.push_back(name);
    }
    return names;
}

TEST_F(SymbolPoolTest, TableStartsAt256AndDoublesWhenFull) {
    // Counts are compared as differences, so tables of other live pools do not disturb them.
    const int tables = LiveBlocksNamed("Vexl::SymbolPool::mpSymbolTable");
    SymbolPool pool;
    EXPECT_FALSE(pool.HasTable());
    // Starts true so that the check proves Find wrote false, with no table to search.
    bool found = true;
    EXPECT_EQ(pool.Find("anything", &found), 0u);
    EXPECT_FALSE(found);
    pool.AddSymbol("s0", 1);
    EXPECT_EQ(pool.GetSize(), 256u);
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolPool::mpSymbolTable") - tables, 1);
    // Adds s1 to s254, which brings the count to 255, one short of a full table.
    for (uint32_t i = 1; i < 255; ++i) pool.AddSymbol(("s" + std::to_string(i)).c_str(), i + 1);
    EXPECT_EQ(pool.GetSize(), 256u);
    // Filling the last slot makes the count equal the size, so Grow runs inside this call and
    // moves the 256 entries to 512 slots.
    pool.AddSymbol("s255", 256);  // the 256th
    EXPECT_EQ(pool.GetSize(), 512u);
    EXPECT_EQ(pool.GetCount(), 256u);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(pool.Find(("s" + std::to_string(i)).c_str(), nullptr), i + 1);
    const int entries = LiveBlocksNamed("Vexl::SymbolEntry");
    pool.Clear();
    EXPECT_EQ(entries - LiveBlocksNamed("Vexl::SymbolEntry"), 256);
    EXPECT_TRUE(pool.IsSymbolTableValid());
}

TEST_F(SymbolPoolTest, RemovingInsideAProbeRunKeepsLaterEntriesFindable) {
    SymbolPool pool;
    // The four names take successive slots and hold 10 to 13. Removing the second leaves a hole
    // that the search for the third and fourth must cross.
    const std::vector<std::string> names = Colliding(4);
    for (size_t i = 0; i < names.size(); ++i) pool.AddSymbol(names[i].c_str(), uint32_t(i + 10));
    pool.RemoveSymbol(names[1].c_str());
    for (size_t i = 0; i < names.size(); ++i) {
        bool found = false;
        EXPECT_EQ(pool.Find(names[i].c_str(), &found), i == 1 ? 0u : uint32_t(i + 10));
        EXPECT_EQ(found, i != 1);
    }
}

TEST_F(SymbolPoolTest, ChecksumReturnsAfterAddAndRemove) {
    SymbolPool pool;
    EXPECT_EQ(pool.ComputeChecksum(), 0xFFFFFFFFu);
    pool.AddSymbol("gView", 0x1000);
    const uint32_t before = pool.ComputeChecksum();
    // CRC-32 register over value bytes then name bytes, no final inversion.
    uint32_t crc = 0xFFFFFFFFu;
    // 0x1000 goes in low byte first, as 00 10 00 00. The bits are worked one at a time here, so
    // the pool's table is checked against a separate calculation.
    for (int byte : {0x00, 0x10, 0x00, 0x00, int('g'), int('V'), int('i'), int('e'), int('w')}) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    EXPECT_EQ(before, crc);
    pool.AddSymbol("gProjection", 0x2000);
    EXPECT_NE(pool.ComputeChecksum(), before);
    // Removal empties the slot, and the checksum walk skips empty slots, so no trace of the second
    // name is left.
    pool.RemoveSymbol("gProjection");
    EXPECT_EQ(pool.ComputeChecksum(), before);
    EXPECT_TRUE(pool.IsSymbolTableValid());
    // Something writing over an entry shows.
    const_cast<char*>(pool.GetName(pool.GetFirst()))[0] = 'x';
    EXPECT_FALSE(pool.IsSymbolTableValid());
}

TEST_F(SymbolPoolTest, NamesHashAsSignedBytesAndDuplicatesAreInsertedWithAMessage) {
    // 0xE9 as a signed byte is -23: h = (0 << 5) ^ 0xFFFFFFE9 ^ 0.
    EXPECT_EQ(SymbolPool::Hash("\xE9"), 0xFFFFFFE9u);
    EXPECT_EQ(SymbolPool::Hash("ab"), ((uint32_t('a') << 5) ^ 'b' ^ 'a'));
    SymbolPool pool;
    char name[] = "gThing";
    const char* copy = pool.AddSymbol(name, 10);
    // Changing the caller's buffer shows that the pool holds its own copy.
    name[0] = 'x';
    EXPECT_STREQ(copy, "gThing");
    pool.AddSymbol("gThing", 20);
    EXPECT_EQ(CountReports("Vexl::SymbolPool::Insert() - Duplicate global symbol name added to pool"), 1);
    EXPECT_EQ(pool.GetCount(), 2u);
    EXPECT_EQ(pool.Find("gThing", nullptr), 10u);  // the first in probe order
    // Takes out the entry with 10, the first match; the search then runs past the hole to the one
    // with 20.
    pool.RemoveSymbol("gThing");
    EXPECT_EQ(pool.Find("gThing", nullptr), 20u);
}

// Not called here; the two addresses serve as values to store and look up.
void First() {}
void Second() {}

TEST_F(SymbolPoolTest, ConstructorRegistryKeepsPairsAndTheResolverListIsFreed) {
    Vexl::ConstructorRegistry registry;
    registry.Register("Model", First, Second);
    EXPECT_EQ(registry.GetConstructor("Model"), &First);
    EXPECT_EQ(registry.GetDestructor("Model"), &Second);
    EXPECT_EQ(registry.GetConstructor("Other"), nullptr);
    registry.Unregister("Model");
    EXPECT_EQ(registry.GetConstructor("Model"), nullptr);
    registry.Register("A", First, Second);
    registry.Clear();
    EXPECT_EQ(registry.Constructors().GetCount() + registry.Destructors().GetCount(), 0u);

    SymbolPool pool;
    pool.AddResolver((void*)&First);
    pool.AddResolver((void*)&Second);
    // New entries go to the head, so First is the tail here and is unlinked through its previous
    // entry.
    pool.RemoveResolver((void*)&First);
    EXPECT_EQ(LiveBlocksNamed("VexlInternal::FunctionEntry new"), 1);
    pool.Clear();
    EXPECT_EQ(LiveBlocksNamed("VexlInternal::FunctionEntry new"), 0);
}

// ---- shape registration ------------------------------------------------------------------------

class ShapeSymbolTest : public Env {
protected:
    // Registered values are addresses inside the returned bytes, so a test must keep them alive
    // until it has unregistered the bank.
    datakit::Bytes Build(std::vector<datakit::ShapeSpec> shapes) {
        datakit::Bytes bytes;
        std::string error;
        EXPECT_TRUE(datakit::ShapeBankBuild(shapes, datakit::ShapeBankOptions(), &bytes, &error)) << error;
        return bytes;
    }
    static datakit::ShapeSpec Named(const std::string& name, const char* longName = nullptr) {
        datakit::ShapeSpec s;
        s.name = name;
        s.type = 0x78;
        s.width = s.height = 2;
        if (longName) {
            s.hasLongName = true;
            s.longName = longName;
        }
        return s;
    }
    static uint32_t Lookup(const char* name, bool* found) { return DynamicLoader::gSymbolPool.Find(name, found); }
};

TEST_F(ShapeSymbolTest, NamesComeFromShortLongNamesOrTheTrimmedDirectoryName) {
    // The trailing spaces of ab are dropped. The long name oak replaces tree, while bricks is
    // passed over and wall stays.
    datakit::Bytes bank = Build({Named("ab  "), Named("wall", "bricks"), Named("tree", "oak")});
    DynamicLoader::RegisterShapes(bank.data());
    bool found = false;
    EXPECT_EQ(Lookup("shape_ab", &found), uint32_t(uintptr_t(SHAPE_pointer(bank.data(), 0))));
    EXPECT_TRUE(found);
    EXPECT_EQ(Lookup("shape_wall", &found), uint32_t(uintptr_t(SHAPE_pointer(bank.data(), 1))));
    EXPECT_TRUE(found);
    EXPECT_EQ(Lookup("shape_oak", &found), uint32_t(uintptr_t(SHAPE_pointer(bank.data(), 2))));
    Lookup("shape_tree", &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(DynamicLoader::gSymbolPool.IsSymbolTableValid());
    DynamicLoader::UnregisterShapes(bank.data());
    for (const char* name : {"shape_ab", "shape_wall", "shape_oak"}) {
        Lookup(name, &found);
        EXPECT_FALSE(found) << name;
    }
}

TEST_F(ShapeSymbolTest, TheFirstBankKeepsASharedName) {
    datakit::Bytes first = Build({Named("sky")});
    datakit::Bytes second = Build({Named("sky")});
    DynamicLoader::RegisterShapes(first.data());
    DynamicLoader::RegisterShapes(second.data());
    EXPECT_TRUE(Reports().empty());  // no duplicate message: the name is skipped
    const uint32_t mine = uint32_t(uintptr_t(SHAPE_pointer(first.data(), 0)));
    EXPECT_EQ(Lookup("shape_sky", nullptr), mine);
    // The name holds an address in the first bank, so unregistering the second must leave it in
    // place.
    DynamicLoader::UnregisterShapes(second.data());
    EXPECT_EQ(Lookup("shape_sky", nullptr), mine);
    DynamicLoader::UnregisterShapes(first.data());
    bool found = true;
    Lookup("shape_sky", &found);
    EXPECT_FALSE(found);
}

}  // namespace symbolpool_test
