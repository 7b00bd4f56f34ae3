/*
 * Exercises the queue with small records on the stack, reading their order back through the links
 * as a list of tags. The fixture gives each of its tests a new queue ordered by the record's
 * priority field. The tests cover both ends, priority order, searching, walks that are interrupted
 * and sorting. The last two use real threads, to show that a shared lock is one lock and that
 * simultaneous inserts lose nothing.
 */
#include "cmn/tarn/queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "cmn/tarn/print.h"
#include "pc/tarn/threads.h"

namespace queue_test {

// The link must stay the first member, because the queue treats the first word of an element as
// its link.
struct Item {
    Item* next;
    uint32_t priority;
    int tag;
};

uint32_t ByPriority(void* e, void*) { return static_cast<Item*>(e)->priority; }

// Follows the links without the lock, so use it only while no other thread changes the queue.
std::vector<int> Tags(QUEUE* q) {
    std::vector<int> tags;
    for (Item* p = static_cast<Item*>(q->head); p; p = p->next) tags.push_back(p->tag);
    return tags;
}

class Queue : public testing::Test {
protected:
    void SetUp() override { QUEUE_create(&q, ByPriority, nullptr); }
    void TearDown() override { QUEUE_destroy(&q); }
    QUEUE q;
};

TEST_F(Queue, EndsAndRemoval) {
    Item a{nullptr, 0, 1}, b{nullptr, 0, 2}, c{nullptr, 0, 3};
    QUEUE_addtail(&q, &a);
    QUEUE_addtail(&q, &b);
    QUEUE_addtail(&q, &c);
    // A null element is ignored, so the count below stays at 3.
    QUEUE_addtail(&q, nullptr);
    EXPECT_EQ(QUEUE_count(&q), 3);
    EXPECT_EQ(QUEUE_getindex(&q, 0), &a);
    EXPECT_EQ(QUEUE_getindex(&q, 3), nullptr);
    EXPECT_EQ(QUEUE_index(&q, &c), 2);
    Item stranger{nullptr, 0, 9};
    EXPECT_EQ(QUEUE_index(&q, &stranger), -1);
    EXPECT_EQ(QUEUE_index(&q, nullptr), -1);
    EXPECT_FALSE(QUEUE_remove(&q, &stranger));

    EXPECT_TRUE(QUEUE_remove(&q, &c));  // the tail: its predecessor takes over
    EXPECT_EQ(q.tail, &b);
    EXPECT_EQ(c.next, nullptr);
    // Adding the removed element again shows that the tail and its link were repaired.
    QUEUE_addtail(&q, &c);
    EXPECT_EQ(Tags(&q), (std::vector<int>{1, 2, 3}));

    EXPECT_EQ(QUEUE_removehead(&q), &a);
    EXPECT_EQ(a.next, nullptr);
    EXPECT_EQ(QUEUE_removetail(&q), &c);
    EXPECT_EQ(QUEUE_removetail(&q), &b);  // one element left: the queue empties
    EXPECT_EQ(q.head, nullptr);
    EXPECT_EQ(q.tail, nullptr);
    EXPECT_EQ(QUEUE_removehead(&q), nullptr);
    EXPECT_EQ(QUEUE_headpriority(&q), 0xFFFFFFFFu);
    // Adding to the empty queue must also set the tail, which is why b is still the tail after a
    // goes in front of it.
    QUEUE_addhead(&q, &b);
    QUEUE_addhead(&q, &a);
    EXPECT_EQ(Tags(&q), (std::vector<int>{1, 2}));
    EXPECT_EQ(q.tail, &b);
}

TEST_F(Queue, PriorityOrderPutsTheNewestOfEqualsFirst) {
    Item a{nullptr, 5, 1}, b{nullptr, 3, 2}, c{nullptr, 5, 3}, d{nullptr, 9, 4};
    for (Item* i : {&a, &b, &c, &d}) QUEUE_insert(&q, i);
    // b goes before a, then c before a because equals are placed in front, and d at the end.
    EXPECT_EQ(Tags(&q), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(q.tail, &d);
    EXPECT_EQ(QUEUE_headpriority(&q), 3u);
    EXPECT_EQ(QUEUE_toppriority(&q), 3u);
    EXPECT_EQ(QUEUE_findpriority(&q, 5), &c);
    EXPECT_EQ(QUEUE_findpriority(&q, 4), nullptr);
    EXPECT_EQ(QUEUE_fetchpriority(&q, 9), &d);
    // Fetching the last element hands the tail to the one before it.
    EXPECT_EQ(q.tail, &a);
    EXPECT_EQ(QUEUE_fetchpriority(&q, 9), nullptr);
}

TEST(QueueNoPriority, AddressIsThePriority) {
    QUEUE q;
    QUEUE_create(&q, nullptr, nullptr);
    // Array elements have rising addresses, so the expected order is the index order, whatever the
    // order of insertion.
    Item items[3] = {};
    QUEUE_insert(&q, &items[2]);
    QUEUE_insert(&q, &items[0]);
    QUEUE_insert(&q, &items[1]);
    EXPECT_EQ(QUEUE_getindex(&q, 0), &items[0]);
    EXPECT_EQ(QUEUE_getindex(&q, 2), &items[2]);
    EXPECT_EQ(QUEUE_headpriority(&q), uint32_t(reinterpret_cast<uintptr_t>(&items[0])));
    QUEUE_destroy(&q);
}

int TagIs(void* e, void* ctx) { return static_cast<Item*>(e)->tag == *static_cast<int*>(ctx); }

TEST_F(Queue, FindAndFetch) {
    Item it[5];
    for (int i = 0; i < 5; ++i) {
        it[i] = Item{nullptr, 0, i};
        QUEUE_addtail(&q, &it[i]);
    }
    int three = 3, seven = 7;
    EXPECT_EQ(QUEUE_find(&q, TagIs, &three), &it[3]);
    EXPECT_EQ(QUEUE_find(&q, nullptr, nullptr), &it[0]);
    EXPECT_EQ(QUEUE_fetch(&q, TagIs, &seven), nullptr);
    EXPECT_EQ(QUEUE_fetch(&q, TagIs, &three), &it[3]);
    // With tag 3 gone the queue holds 0, 1, 2, 4, so index 1 is tag 1 and leaves 0, 2, 4.
    EXPECT_EQ(QUEUE_fetchindex(&q, 1), &it[1]);
    EXPECT_EQ(Tags(&q), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(QUEUE_fetchnext(&q, &it[0], 1), &it[4]);  // two places on
    EXPECT_EQ(QUEUE_fetchnext(&q, &it[0], 5), nullptr);
    // Its link points into the queue on purpose: following it without first looking for the
    // stranger in the queue would take it[2].
    Item stranger{&it[2], 0, 9};
    EXPECT_EQ(QUEUE_fetchnext(&q, &stranger, 0), nullptr);  // not an element of this queue
    EXPECT_EQ(Tags(&q), (std::vector<int>{0, 2}));
    EXPECT_EQ(QUEUE_count(&q), 2);
}

// What Visit counts and does. The default stopAt of -1 matches none of the tags used here, and a
// null addOn means the walk changes nothing.
struct Walk {
    int calls = 0, stopAt = -1;
    QUEUE* q = nullptr;
    Item* addOn = nullptr;
};
int Visit(void* e, void* ctx) {
    auto* w = static_cast<Walk*>(ctx);
    ++w->calls;
    // Changes the queue from inside the walk, at tag 1.
    if (w->addOn && static_cast<Item*>(e)->tag == 1) QUEUE_addtail(w->q, w->addOn);
    return static_cast<Item*>(e)->tag != w->stopAt;
}

TEST_F(Queue, WalkStopsOnZeroOrOnAChange) {
    Item it[4];
    for (int i = 0; i < 4; ++i) {
        it[i] = Item{nullptr, 0, i};
        QUEUE_addtail(&q, &it[i]);
    }
    Walk all;
    EXPECT_EQ(QUEUE_foreach(&q, Visit, &all), -1);
    EXPECT_EQ(all.calls, 4);
    Walk third;
    third.stopAt = 2;
    // Tag 2 is the third element, so the function returns 0 on call 3.
    EXPECT_EQ(QUEUE_foreach(&q, Visit, &third), 3);
    EXPECT_EQ(QUEUE_foreachlocked(&q, Visit, &third), 3);
    Item extra{nullptr, 0, 9};
    Walk adds;
    adds.q = &q;
    adds.addOn = &extra;
    // Tag 1 is visited second, and the walk ends there without reaching tags 2 and 3 or the added
    // element.
    EXPECT_EQ(QUEUE_foreach(&q, Visit, &adds), 2);  // ends after the element that changed it
    EXPECT_TRUE(q.flags & QUEUE_CHANGED);
    QUEUE_remove(&q, &extra);
    Walk empty;
    QUEUE e;
    QUEUE_create(&e, nullptr, nullptr);
    // An empty queue counts as fully visited: -1 with no calls.
    EXPECT_EQ(QUEUE_foreach(&e, Visit, &empty), -1);
    EXPECT_EQ(empty.calls, 0);
    QUEUE_destroy(&e);
}

// The subtraction gives the right sign because the priorities used are small enough for int.
int ByPriorityOnly(void* a, void* b) {
    return int(static_cast<Item*>(a)->priority) - int(static_cast<Item*>(b)->priority);
}

TEST_F(Queue, SortIsStable) {
    const uint32_t prio[] = {3, 1, 3, 0, 1, 2, 0, 3};
    Item it[8];
    for (int i = 0; i < 8; ++i) {
        it[i] = Item{nullptr, prio[i], i};
        QUEUE_addtail(&q, &it[i]);
    }
    QUEUE_sort(&q, ByPriorityOnly);
    // Equal priorities keep their order of arrival: priority 0 belongs to tags 3 and 6, priority 1
    // to 1 and 4, priority 2 to 5, and priority 3 to 0, 2 and 7.
    EXPECT_EQ(Tags(&q), (std::vector<int>{3, 6, 1, 4, 5, 0, 2, 7}));
    EXPECT_EQ(q.tail, &it[7]);
    EXPECT_EQ(QUEUE_count(&q), 8);
}

// Globals, because the thread function takes no argument.
QUEUE gA, gB;
std::atomic<int> gGotB{-1};
// Leaves only what it entered, since a critical section must be released by the thread that holds
// it. The initial -1 in gGotB stands for a thread that never ran.
void TriesB() {
    gGotB = TryEnterCriticalSection(&gB.mutex.cs);
    if (gGotB.load()) LeaveCriticalSection(&gB.mutex.cs);
}

TEST(QueueShared, SharedQueueUsesTheSameLock) {
    THREAD_init();
    QUEUE_create(&gA, nullptr, nullptr);
    QUEUE_createshared(&gB, nullptr, nullptr, &gA);
    EXPECT_FALSE(gB.flags & QUEUE_OWNSMUTEX);
    QUEUE_lock(&gA);
    // The attempt needs a second thread: a critical section lets its owner enter again, so trying
    // from this one would succeed.
    THREAD t{};
    ASSERT_TRUE(THREAD_create(&t, TriesB, nullptr, 0, 0));
    THREAD_wait(&t, 0);
    THREAD_close(&t);
    QUEUE_unlock(&gA);
    EXPECT_EQ(gGotB.load(), FALSE);  // held through the other queue
    QUEUE_destroy(&gB);  // leaves the lock to its owner
    // The signature is still in place, so destroying the borrower did not destroy the lock.
    EXPECT_EQ(gA.mutex.signature, uint32_t(MUTEX_ALLOCATED));
    QUEUE_destroy(&gA);
}

// Several threads insert at once; the result is complete and in order.
QUEUE gShared;
// One row for each thread, so the threads share only the queue and the links.
Item gPool[4][250];
void Adder(void* p) {
    auto* items = static_cast<Item*>(p);
    for (int i = 0; i < 250; ++i) QUEUE_insert(&gShared, &items[i]);
}

TEST(QueueStress, ConcurrentAddersKeepOrderAndCount) {
    THREAD_init();
    QUEUE_create(&gShared, ByPriority, nullptr);
    // Scatters the priorities so that inserts land all over the list: in row 0, items 0, 1 and 2
    // get 0, 919 and 838. The 31 shifts each row against the others.
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 250; ++i) gPool[t][i] = Item{nullptr, uint32_t((i * 7919 + t * 31) % 1000), t * 1000 + i};
    THREAD th[4] = {};
    for (int t = 0; t < 4; ++t) ASSERT_TRUE(THREAD_createparam(&th[t], Adder, gPool[t], nullptr, 0, 0));
    // All adders must have finished before the list is read below without the lock.
    for (auto& t : th) {
        EXPECT_TRUE(THREAD_wait(&t, 0));
        THREAD_close(&t);
    }
    EXPECT_EQ(QUEUE_count(&gShared), 1000);
    int n = 0;
    uint32_t last = 0;
    for (Item* p = static_cast<Item*>(gShared.head); p; p = p->next, ++n) {
        // Equal neighbours are allowed, since different rows can produce the same priority.
        EXPECT_LE(last, p->priority);
        last = p->priority;
    }
    // Counts the elements reached through the links, separately from the stored count, so a lost
    // link or a lost increment would show.
    EXPECT_EQ(n, 1000);
    QUEUE_destroy(&gShared);
}

}  // namespace queue_test
