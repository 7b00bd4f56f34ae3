/*
 * Exercises NetList through small subclasses: IdList matches on id and sorts on rank, and
 * subclasses local to a test change the record size or the visit. Each test builds its own list,
 * fills it with Add and checks the results through copies or a Collect visitor. The fixture calls
 * MemClass_InitHeap once before the first test, ahead of the allocations the lists make.
 */
#include "source/sim/network/netlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/utilities/memory/memclass.h"

namespace netlist_test {

struct Record {
    int16_t id;
    int16_t rank;
    char text[12];
};

Record R(int16_t id, int16_t rank = 0) {
    Record r = {id, rank, {}};
    // The longest text, "R-32768", takes eight bytes with its terminator and fits the twelve.
    std::snprintf(r.text, sizeof(r.text), "R%d", id);
    return r;
}

class IdList : public NetList {
public:
    explicit IdList(uint32_t maxCount = 0, int32_t selectLimit = 0) {
        // The final 1 turns the lock on, so these tests also run the nested locking that happens
        // when Add or Take is called on a locked list.
        NetListConfig c = {sizeof(Record), maxCount, selectLimit, 1};
        SetConfig(&c);
    }
    int Match(const void* key, const void* record) override {
        // The bool converts to 1 or 0, and Find accepts exactly 1 as a match.
        return static_cast<const Record*>(key)->id == static_cast<const Record*>(record)->id;
    }
    int Compare(const void* a, const void* b, void*) override {
        int ra = static_cast<const Record*>(a)->rank, rb = static_cast<const Record*>(b)->rank;
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    }
};

// Collects the ids it visits; stops after 'limit' records.
struct Collect : NetListVisitor {
    std::vector<int> ids;
    int limit = 100;
    int Visit(void* record, int, int, void*) override {
        ids.push_back(static_cast<Record*>(record)->id);
        // Returns 0 once the limit is reached, which ends the walk after the record just
        // collected.
        return int(ids.size()) < limit;
    }
};

class NetListTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
};

TEST_F(NetListTest, ABoundedListDropsTheOldestAndTakesInOrder) {
    IdList list(3);
    // The cast gives the temporary an address, and it lives until the end of the statement. That
    // is long enough because Add copies the record before it returns. The fourth Add meets the
    // bound of 3 and drops id 1.
    for (int16_t i = 1; i <= 4; ++i) ASSERT_TRUE(list.Add(&(const Record&)R(i), "test"));
    EXPECT_EQ(list.Count(), 3);
    Collect all;
    list.Enumerate(NETLIST_HEAD_FIRST, nullptr, &all);
    EXPECT_EQ(all.ids, std::vector<int>({2, 3, 4}));

    Record out;
    ASSERT_TRUE(list.Take(nullptr, &out));
    EXPECT_EQ(out.id, 2);
    ASSERT_TRUE(list.Take(nullptr, &out));
    EXPECT_EQ(out.id, 3);
    // Only the id of the key counts, as IdList::Match looks at nothing else.
    Record key = R(4);
    ASSERT_TRUE(list.Take(&key, &out));
    EXPECT_STREQ(out.text, "R4");
    EXPECT_FALSE(list.Take(nullptr, &out));
}

// A record whose copy the heap refuses leaves no entry behind, and a refused larger copy keeps
// the record that was there: every reader takes an entry's record as present.
TEST_F(NetListTest, ARecordTheHeapCannotCopyLeavesNoEntry) {
    struct Refusing : IdList {
        uint32_t GetItemSize(const void* r) override {
            // The size is enormous yet still positive after Duplicate's cast to int32_t, so it
            // reaches the allocator as a request that cannot be met.
            return static_cast<const Record*>(r)->id == 9 ? 0x7FFFFF00u : uint32_t(sizeof(Record));
        }
    } list;
    Record one = R(1), huge = R(9);
    ASSERT_TRUE(list.Add(&one, "test"));
    // The node is already allocated when the record's copy fails, so Add has to free it and leave
    // the count at 1.
    EXPECT_FALSE(list.Add(&huge, "test"));
    EXPECT_EQ(list.Count(), 1);
    Record out;
    EXPECT_FALSE(list.GetAt(nullptr, 1, NETLIST_HEAD_FIRST, &out));
    // The key finds record 1, the larger size sends Set to Duplicate, and its failure returns
    // before the old block is freed.
    EXPECT_FALSE(list.Set(&one, &huge));
    ASSERT_TRUE(list.Get(&one, &out));
    EXPECT_STREQ(out.text, "R1");
}

TEST_F(NetListTest, GetAtWalksInEachOrder) {
    IdList list;
    // Ranks 5, 1, 5, 0 give ids 4, 2, 1, 3 ascending and 1, 3, 2, 4 descending. Ids 1 and 3 tie,
    // and keep their list order in both directions.
    Record records[] = {R(1, 5), R(2, 1), R(3, 5), R(4, 0)};
    for (Record& r : records) list.Add(&r, "test");
    Record out;
    const struct {
        int index, order, id;
    } cases[] = {{0, NETLIST_TAIL_FIRST, 4}, {0, NETLIST_HEAD_FIRST, 1}, {0, NETLIST_ASCENDING, 4},
                 {2, NETLIST_ASCENDING, 1},  {3, NETLIST_ASCENDING, 3},  {0, NETLIST_DESCENDING, 1},
                 {1, NETLIST_DESCENDING, 3}, {3, NETLIST_DESCENDING, 4}};
    for (const auto& c : cases) {
        ASSERT_TRUE(list.GetAt(nullptr, c.index, c.order, &out)) << c.index << " " << c.order;
        EXPECT_EQ(out.id, c.id) << c.index << " " << c.order;
    }
    // One past the last index, a negative index and an order beyond 3 are all refused.
    EXPECT_FALSE(list.GetAt(nullptr, 4, NETLIST_HEAD_FIRST, &out));
    EXPECT_FALSE(list.GetAt(nullptr, -1, NETLIST_HEAD_FIRST, &out));
    EXPECT_FALSE(list.GetAt(nullptr, 0, 4, &out));

    struct OddOnly : NetListFilter {
        int Accept(const void* r, void*) override { return static_cast<const Record*>(r)->id % 2; }
    } odd;
    EXPECT_TRUE(list.GetAt(nullptr, 2, NETLIST_HEAD_FIRST, &out, nullptr, nullptr, &odd));
    EXPECT_EQ(out.id, 3);
    // Index 1 holds id 2, which the filter refuses; GetAt does not go on to id 3.
    EXPECT_FALSE(list.GetAt(nullptr, 1, NETLIST_HEAD_FIRST, &out, nullptr, nullptr, &odd));
}

TEST_F(NetListTest, EnumerateStopsWhenTheVisitorSaysSo) {
    IdList list;
    for (int16_t i = 1; i <= 3; ++i) list.Add(&(const Record&)R(i), "test");
    Collect two;
    two.limit = 2;
    list.Enumerate(NETLIST_HEAD_FIRST, nullptr, &two);
    EXPECT_EQ(two.ids.size(), 2u);
    // the default visitor stops at once
    struct CountingList : IdList {
        int visits = 0;
        int Visit(void*, int, int, void*) override {
            ++visits;
            return 0;
        }
    };
    CountingList counting;
    for (int16_t i = 1; i <= 3; ++i) counting.Add(&(const Record&)R(i), "test");
    // With no visitor object the list calls its own Visit, here the override, whose 0 ends the
    // walk after one record.
    counting.Enumerate(NETLIST_TAIL_FIRST, nullptr);
    EXPECT_EQ(counting.visits, 1);
}

TEST_F(NetListTest, SetKeepsTheSelectionAndSelectionsHonourTheLimit) {
    IdList list(0, 1);
    for (int16_t i = 1; i <= 3; ++i) list.Add(&(const Record&)R(i), "test");
    Record one = R(1), two = R(2);
    EXPECT_TRUE(list.SetSelection(&one, NETLIST_SELECT));
    // With a limit of 1, selecting record 2 clears record 1, so the count stays at 1.
    EXPECT_TRUE(list.SetSelection(&two, NETLIST_SELECT));
    EXPECT_EQ(list.GetSelectedCount(), 1);
    Record selected;
    ASSERT_TRUE(list.GetSelected(&selected));
    EXPECT_EQ(selected.id, 2);
    Record renamed = R(2);
    std::strcpy(renamed.text, "renamed");
    // The sizes are equal, so the record is overwritten in place. The selection flag sits in the
    // node and is not touched.
    EXPECT_TRUE(list.Set(&two, &renamed));
    ASSERT_TRUE(list.GetSelected(&selected));
    EXPECT_STREQ(selected.text, "renamed");
    EXPECT_TRUE(list.SetSelection(&two, NETLIST_TOGGLE));
    EXPECT_EQ(list.GetSelectedCount(), 0);
    // Resets the flag raised by the steps above, so the next check sees only what the repeated
    // unselect does.
    list.TakeChanged();
    EXPECT_TRUE(list.SetSelection(&two, NETLIST_UNSELECT));
    EXPECT_EQ(list.TakeChanged(), 0);  // nothing changed

    IdList none(0, -1);
    none.Add(&one, "test");
    // A limit of -1 refuses the selection before the key is even looked up.
    EXPECT_FALSE(none.SetSelection(&one, NETLIST_SELECT));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(list.TakeChanged(), 1);
}

TEST_F(NetListTest, ALargerRecordGetsABlockOfItsOwn) {
    // records of growing size, as a list of variable records sizes them
    struct SizedList : NetList {
        SizedList() {
            // The 8 only has to be non-zero to make the list copy records; the real size comes
            // from the first word of each record.
            NetListConfig c = {8, 0, 0, 0};
            SetConfig(&c);
        }
        uint32_t GetItemSize(const void* r) override { return static_cast<const uint32_t*>(r)[0]; }
        int Match(const void* key, const void* r) override {
            return static_cast<const uint32_t*>(key)[1] == static_cast<const uint32_t*>(r)[1];
        }
    } list;
    // The first word is the size in bytes and the second is the key, so both arrays are the same
    // record to Match.
    uint32_t small[2] = {8, 7};
    uint32_t large[4] = {16, 7, 0xAB, 0xCD};
    list.Add(small, "test");
    EXPECT_TRUE(list.Set(small, large));
    uint32_t out[4] = {};
    ASSERT_TRUE(list.Get(small, out));
    // The stored record now reports 16 bytes, so Get copies four words; with only the old eight
    // bytes, out[3] would still be 0.
    EXPECT_EQ(out[3], 0xCDu);
    // Get turns a null key away before Match, which would dereference it.
    EXPECT_FALSE(list.Get(nullptr, out));
    EXPECT_TRUE(list.Remove(small));
    EXPECT_FALSE(list.Remove(small));
}

}  // namespace netlist_test
