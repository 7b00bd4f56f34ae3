/*
 * Pins down the behaviour of GContainer, GMap, GTable and GQueue with small integers cast to
 * pointers, so that a whole list can be compared as a short string. Ownership is checked by
 * counting release callbacks in gReleased, which the tests share, so each test that reads it sets
 * it to zero first. Assertion text is read from the fixture's printed. One test restarts the
 * library with little memory, and the last one drives a queue from three threads.
 */
#include "libs/plexa/include/gui/gcontain.h"

#include <thread>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"

namespace gcontain_test {

using GContainerTest = GuiTest;

// Data are small numbers disguised as pointers; 0 is never stored.
void* P(uintptr_t n) { return reinterpret_cast<void*>(n); }
uintptr_t N(const void* p) { return reinterpret_cast<uintptr_t>(p); }
// Plain subtraction gives the right sign because the test values are far below the range of int.
int CompareNumbers(const void* a, const void* b) { return int(N(a)) - int(N(b)); }

// Gives one character per slot, so order, count and emptied slots show up in one comparison. A
// null slot becomes '_'; values above 9 would run past the digits, so lists printed this way hold
// 1 to 9.
std::string Contents(const GContainer& c) {
    std::string s;
    for (uint32_t i = 0; i < c.GetCount(); ++i) s += c.GetAt(i) ? char('0' + N(c.GetAt(i))) : '_';
    return s;
}

int gReleased;
void CountRelease(void*) { ++gReleased; }

// The target index counts after the element has been taken out: moving 0 to 2 in 1234 leaves 234,
// and putting 1 at index 2 gives 2314. A target past the end (7) is refused and the order stays as
// it was.
TEST_F(GContainerTest, MoveKeepsTheOthersInOrder) {
    const struct {
        uint32_t from, to;
        int result;
        const char* after;
    } cases[] = {{0, 2, GUI_OK, "2314"}, {3, 1, GUI_OK, "1423"}, {1, 7, GUI_NOT_FOUND, "1234"},
                 {2, 2, GUI_OK, "1234"}, {3, 0, GUI_OK, "4123"}, {0, 3, GUI_OK, "2341"}};
    for (auto& c : cases) {
        GContainer list;
        for (uintptr_t n = 1; n <= 4; ++n) list.Add(P(n), nullptr);
        EXPECT_EQ(list.Move(c.from, c.to), c.result);
        EXPECT_EQ(Contents(list), c.after) << c.from << "->" << c.to;
    }
}

TEST_F(GContainerTest, BisectionFindsAndInsertsInOrder) {
    GContainer list;
    list.Add(P(1), nullptr);
    list.Add(P(3), nullptr);
    EXPECT_EQ(list.BisectIndex(CompareNumbers, P(3)), 1);
    EXPECT_EQ(list.BisectIndex(CompareNumbers, P(2)), -1);
    EXPECT_EQ(list.BisectFind(CompareNumbers, P(1)), P(1));
    EXPECT_EQ(list.InsertSorted(CompareNumbers, P(2), P(2), nullptr), GUI_OK);
    EXPECT_EQ(Contents(list), "123");

    GContainer evens;
    evens.Add(P(2), nullptr);
    evens.Add(P(6), nullptr);
    // Covers the three places a new element can land in 2,6: 4 goes between, 1 before the first
    // and 8 after the last.
    for (uintptr_t n : {4, 1, 8}) evens.InsertSorted(CompareNumbers, P(n), P(n), nullptr);
    EXPECT_EQ(Contents(evens), "12468");
    EXPECT_EQ(list.InsertSorted(nullptr, P(1), P(1), nullptr), GUI_NULL_POINTER);

    GContainer many;
    for (uintptr_t n : {2, 4, 6, 8, 10, 12, 14}) many.Add(P(n), nullptr);
    // Odd keys fall into each gap, including below 2 and above 14, and must give -1. Even keys sit
    // at n / 2 - 1, so 8 is found at index 3.
    for (uintptr_t n = 1; n <= 15; ++n) {
        uintptr_t key = n;
        EXPECT_EQ(many.BisectIndex(CompareNumbers, P(key)), n % 2 ? -1 : int(n / 2 - 1)) << n;
    }
}

// Remove gives the element back to the caller without running its release callback, while Delete
// runs it. SetAt also releases what it replaces: 1 goes when 7 takes slot 0, which brings the
// count to 2.
TEST_F(GContainerTest, RemoveHandsBackDeleteReleases) {
    GContainer list;
    gReleased = 0;
    list.Add(P(1), CountRelease);
    list.Add(P(2), CountRelease);
    list.Add(P(3), CountRelease);
    EXPECT_EQ(list.Remove(P(2)), GUI_OK);
    EXPECT_EQ(gReleased, 0);
    EXPECT_EQ(list.Delete(P(3)), GUI_OK);
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(list.Remove(P(9)), GUI_NOT_FOUND);
    EXPECT_EQ(list.Remove(nullptr), GUI_NULL_POINTER);
    EXPECT_EQ(list.RemoveAt(5), GUI_OUT_OF_BOUNDS);
    EXPECT_EQ(list.SetAt(0, P(7), nullptr), GUI_OK);
    EXPECT_EQ(gReleased, 2);
    EXPECT_EQ(Contents(list), "7");
    EXPECT_EQ(list.RemoveAt(0), GUI_OK);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GContainerTest, InsertAtTheCountAppendsAndHeldDataAsserts) {
    GContainer list;
    list.Add(P(1), nullptr);
    list.InsertAt(P(2), 1, nullptr);
    list.InsertAt(P(3), 0, nullptr);
    EXPECT_EQ(Contents(list), "312");
    EXPECT_EQ(printed, "");
    // The duplicate is reported but still inserted, so the list becomes 3112; the assertion is a
    // diagnostic and not a refusal.
    list.InsertAt(P(1), 1, nullptr);
    EXPECT_EQ(printed, "ASSERT: !IsElement(data)\n");
    EXPECT_EQ(Contents(list), "3112");
}

TEST_F(GContainerTest, SortAndSortOrder) {
    GContainer list;
    for (uintptr_t n : {3, 1, 4, 2}) list.Add(P(n), nullptr);
    // The order is computed apart from the list, which stays 3142. Sorted position 0 then yields
    // the 1 stored at index 1, and position 1 the 2 stored at index 3.
    GMap order = list.GetSortOrder(CompareNumbers);
    EXPECT_EQ(Contents(list), "3142");
    std::string sorted;
    for (uint32_t i = 0; i < 4; ++i) sorted += char('0' + N(list.GetSortedAt(i, &order)));
    EXPECT_EQ(sorted, "1234");
    // A position past the end gives null silently, whereas a missing map also asserts; printed
    // therefore holds just the one message.
    EXPECT_EQ(list.GetSortedAt(4, &order), nullptr);
    EXPECT_EQ(list.GetSortedAt(0, nullptr), nullptr);
    EXPECT_EQ(printed, "ASSERT: sort\n");
    EXPECT_EQ(list.Sort(CompareNumbers), GUI_OK);
    EXPECT_EQ(Contents(list), "1234");
    EXPECT_EQ(list.Sort(nullptr), GUI_NULL_POINTER);
}

TEST_F(GContainerTest, FailedGrowthKeepsEveryElement) {
    GUI_Restore();
    // Restarts the library with a small memory block so that growing the list soon fails.
    Start(4096 + GTEXT_WORKSIZE);
    {
        GContainer list;
        int result = GUI_OK;
        uintptr_t n = 0;
        while (result == GUI_OK && n < 10000) result = list.Add(P(++n), nullptr);
        EXPECT_EQ(result, GUI_OUT_OF_MEMORY);
        // The failing Add had already advanced n, so the list holds one element fewer than n.
        ASSERT_EQ(list.GetCount(), uint32_t(n - 1));
        for (uint32_t i = 0; i < list.GetCount(); ++i) ASSERT_EQ(N(list.GetAt(i)), i + 1);
        // No room for the shorter array either: the slot stays, empty.
        uint32_t count = list.GetCount();
        EXPECT_EQ(list.RemoveAt(1), GUI_OUT_OF_MEMORY);
        EXPECT_EQ(list.GetCount(), count);
        EXPECT_EQ(list.GetAt(1), nullptr);
        // The later elements were not shifted down: index 2 still holds 3.
        EXPECT_EQ(N(list.GetAt(2)), 3u);
    }
    // Runs after the inner block, once the list has been destroyed.
    __mGUINewCount = baseline;
}

TEST_F(GContainerTest, MapCopyAndBounds) {
    GMap map(3, 0);
    map.Set(1, 42);
    // An index beyond the three entries must not enlarge the map, and the copy keeps the same
    // bounds.
    map.Set(5, 1);
    GMap copy(map);
    uint32_t v = 0;
    EXPECT_TRUE(copy.Get(1, &v));
    EXPECT_EQ(v, 42u);
    EXPECT_FALSE(copy.Get(3, &v));
}

TEST_F(GContainerTest, TableCellsFollowColumnsAndRows) {
    gReleased = 0;
    {
        GTable table;
        table.AddColumn(P(1), nullptr);
        table.AddRow();
        table.AddRow();
        // Adding a column after the rows exist must give those rows a cell for it, which the next
        // SetCell calls rely on. Their arguments are the data, the row, then the column.
        table.AddColumn(P(2), nullptr);
        EXPECT_EQ(table.SetCell(P(5), 1, 1, CountRelease), GUI_OK);
        EXPECT_EQ(table.SetCell(P(6), 0, 1, CountRelease), GUI_OK);
        EXPECT_EQ(table.SetCell(P(5), 2, 0, nullptr), GUI_OUT_OF_BOUNDS);
        EXPECT_EQ(table.SortRows(1, CompareNumbers), GUI_OK);
        EXPECT_EQ(table.GetCell(0, 1), P(5));
        // Inserting at the front shifts the cells along with their columns, so 5 moves from column
        // 1 to column 2.
        table.InsertColumn(P(3), 0, nullptr);
        EXPECT_EQ(table.GetCell(0, 2), P(5));
        EXPECT_EQ(table.DeleteColumn(2), GUI_OK);
        EXPECT_EQ(gReleased, 2);
        EXPECT_EQ(table.GetRowCount(), 2u);
        // Two columns are left here. The rows survive until the last column goes, then the row
        // count drops to 0.
        table.DeleteColumn(0);
        table.DeleteColumn(0);
        EXPECT_EQ(table.GetRowCount(), 0u);
    }
    EXPECT_EQ(GUI_GetNewCount(), baseline);
}

using GQueueTest = GuiTest;

TEST_F(GQueueTest, EndsFollowPushAndPop) {
    GQueue q;
    EXPECT_EQ(q.Pop(), nullptr);
    q.Push(P(1), nullptr);
    EXPECT_EQ(q.PeekFront(), P(1));
    EXPECT_EQ(q.PeekBack(), P(1));
    EXPECT_EQ(q.Pop(), P(1));
    EXPECT_EQ(q.PeekFront(), nullptr);
    EXPECT_EQ(q.PeekBack(), nullptr);

    gReleased = 0;
    for (uintptr_t n = 1; n <= 5; ++n) q.Push(P(n), CountRelease);
    // The queue is now 9,1,2,3,4,5 from front to back. PopBack and Remove take out 5 and 3 without
    // releasing them, Delete releases 9, and 1,2,4 remain.
    q.PushFront(P(9), CountRelease);
    EXPECT_EQ(q.PopBack(), P(5));
    EXPECT_EQ(q.Remove(P(3)), GUI_OK);
    EXPECT_EQ(q.Delete(P(9)), GUI_OK);
    EXPECT_EQ(q.Delete(P(9)), GUI_NOT_FOUND);
    EXPECT_EQ(gReleased, 1);
    EXPECT_EQ(q.GetAt(1), P(2));
    printed.clear();
    q.RemoveIf(nullptr, nullptr);
    EXPECT_EQ(printed, "ASSERT: cmp\n");
    q.RemoveIf([](void* d, void*) { return int(N(d) % 2); }, nullptr);  // 1 and 3 go
    EXPECT_EQ(q.GetCount(), 2u);
    EXPECT_EQ(q.PeekFront(), P(2));
    EXPECT_EQ(q.PeekBack(), P(4));
    EXPECT_EQ(gReleased, 2);
}

TEST_F(GQueueTest, TwoProducersOneConsumerKeepCountAndOrder) {
    const int kEach = 2000;
    const int libraryLocks = locksLive;  // the GUI mutex and the event manager's
    {
        GQueue q;
        auto produce = [&](uintptr_t tag) {
            // The producer's tag sits above bit 16 and the sequence number below it; 2000 fits in
            // 16 bits, so the consumer can split them again.
            for (uintptr_t i = 1; i <= kEach; ++i) q.Push(P(tag << 16 | i), nullptr);
        };
        std::thread a(produce, 1), b(produce, 2);
        uintptr_t last[3] = {};
        int got = 0;
        while (got < 2 * kEach) {
            void* d = q.Pop();
            if (!d) {
                std::this_thread::yield();
                continue;
            }
            uintptr_t tag = N(d) >> 16, seq = N(d) & 0xFFFF;
            // Pushes from the two producers may interleave, but each producer's own numbers must
            // arrive without a gap, starting at 1.
            ASSERT_EQ(seq, last[tag] + 1);
            last[tag] = seq;
            ++got;
        }
        a.join();
        b.join();
        EXPECT_EQ(q.GetCount(), 0u);
    }
    EXPECT_EQ(locksLive, libraryLocks) << "the queue's lock went with it";
}

}  // namespace gcontain_test
