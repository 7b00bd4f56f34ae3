/*
 * Tests name registration, array growth and handler lists of the event registry. Expected ids
 * follow the order of registration, while the mapping is checked for name order. Block counts by
 * allocation name show whether copies and outgrown arrays are freed.
 */
#include "cmn/vexl/anim/eventregistry.h"

#include <gtest/gtest.h>

#include <string>

#include "vexl/testenv_test.h"

namespace eventregistry_test {

using namespace vexltest;
using VexlAnim::AnimEventHandler;
using VexlAnim::AnimEventRegistry;

class EventRegistryTest : public Env {};

TEST_F(EventRegistryTest, IdsFollowFirstRegistrationWhileTheMappingStaysSorted) {
    AnimEventRegistry r;
    int32_t id = -5;
    EXPECT_TRUE(r.RegisterEvent("event.footstep", &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(r.GetCapacity(), 50);
    EXPECT_TRUE(r.RegisterEvent("event.attack", &id));
    EXPECT_EQ(id, 1);
    EXPECT_STREQ(r.GetMapping()[0].mpName, "attack");
    EXPECT_STREQ(r.GetMapping()[1].mpName, "footstep");
    EXPECT_STREQ(r.GetEventName(0), "footstep");
    EXPECT_TRUE(r.RegisterEvent("event.footstep", &id));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(r.GetNumEvents(), 2);

    // The odd starting value shows that a refused symbol leaves id unwritten.
    id = -5;
    EXPECT_FALSE(r.RegisterEvent("footstep", &id));
    EXPECT_FALSE(r.RegisterEvent(nullptr, &id));
    EXPECT_EQ(id, -5);
    EXPECT_EQ(r.GetNumEvents(), 2);
    EXPECT_EQ(r.FindEvent("footstep"), 0);
    // Lookups take the stored name, so the full symbol is unknown.
    EXPECT_EQ(r.FindEvent("event.footstep"), -1);
    // The repeated footstep made no second copy.
    EXPECT_EQ(LiveBlocksNamed("eventName"), 2);
}

TEST_F(EventRegistryTest, GrowsWhileOneSlotIsFreeAndFreesEverythingWithItsSize) {
    {
        // The inner scope runs the destructor before the final block count.
        AnimEventRegistry r;
        int32_t id = 0;
        // Registered in falling order, so every insertion shifts the whole mapping.
        for (int i = 49; i >= 1; --i) ASSERT_TRUE(r.RegisterEvent(("event.e" + std::to_string(100 + i)).c_str(), &id));
        EXPECT_EQ(r.GetCapacity(), 50);
        // The loop stored 49 names, which fit in 50 slots; this one finds just one slot free and
        // triggers the growth.
        ASSERT_TRUE(r.RegisterEvent("event.e100", &id));
        EXPECT_EQ(id, 49);
        EXPECT_EQ(r.GetCapacity(), 100);
        for (int i = 0; i < 50; ++i) {
            // e149 came first and has id 0, e100 came last and has id 49.
            EXPECT_EQ(r.FindEvent(("e" + std::to_string(100 + i)).c_str()), 49 - i);
            EXPECT_EQ(r.GetMapping()[i].mId, 49 - i);
        }
        // One block each means the outgrown arrays were freed.
        EXPECT_EQ(LiveBlocksNamed("eventMapping"), 1);
        EXPECT_EQ(LiveBlocksNamed("eventNames"), 1);
    }
    // The counting free hook checks every size.
    EXPECT_EQ(LiveBlocksNamed("eventName") + LiveBlocksNamed("eventMapping") + LiveBlocksNamed("eventNames"), 0);
}

TEST_F(EventRegistryTest, HandlerListsAddAtTheHeadAndUnlink) {
    AnimEventRegistry r;
    int32_t id = 0;
    r.RegisterEvent("event.hit", &id);
    // Heads must start as null, because the first handler added links to whatever the entry holds.
    AnimEventHandler* table[2] = {};
    AnimEventHandler a, b, c, stranger;
    EXPECT_FALSE(r.AddHandler(table, "miss", &a));
    for (AnimEventHandler* h : {&a, &b, &c}) EXPECT_TRUE(r.AddHandler(table, "hit", h));
    EXPECT_EQ(table[0], &c);
    EXPECT_EQ(c.mpNext, &b);

    // False is kept for unknown names; an absent handler still gives true.
    EXPECT_TRUE(r.RemoveHandler(table, "hit", &stranger));
    EXPECT_EQ(table[0], &c);
    EXPECT_EQ(b.mpNext, &a);
    // The list is c, b, a: this unlinks from the middle, the next removal from the head.
    EXPECT_TRUE(r.RemoveHandler(table, "hit", &b));
    EXPECT_EQ(c.mpNext, &a);
    EXPECT_TRUE(r.RemoveHandler(table, "hit", &c));
    EXPECT_EQ(table[0], &a);

    r.AddHandler(table, "hit", &b);
    EXPECT_TRUE(r.ClearHandlers(table, "hit"));
    EXPECT_EQ(table[0], nullptr);
    EXPECT_EQ(a.mpNext, nullptr);
    EXPECT_EQ(b.mpNext, nullptr);
    EXPECT_FALSE(r.ClearHandlers(table, "miss"));
    EXPECT_TRUE(r.RemoveHandler(table, "hit", &a));  // an empty list
}

}  // namespace eventregistry_test
