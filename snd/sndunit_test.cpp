/*
 * Checks both uses of the unit links: chains ordered by key, and explicit input and output
 * connections. The units are plain locals and no sample is processed; the destroy function only
 * records the order of release.
 */
#include "snd/sndunit.h"

#include <gtest/gtest.h>

#include <vector>

namespace sndunit_test {

std::vector<SNDUNIT*> gDestroyed;
void Record(SNDUNIT* u) { gDestroyed.push_back(u); }

SNDUNIT Unit(uint16_t key) {
    SNDUNIT u{};
    u.key = key;
    return u;
}

std::vector<uint16_t> Keys(SNDUNIT* head) {
    std::vector<uint16_t> keys;
    for (SNDUNIT* u = head; u; u = u->source) keys.push_back(u->key);
    return keys;
}

TEST(SndChain, InsertKeepsKeyOrderAndEqualKeysGoFirst) {
    SNDUNIT a = Unit(240), b = Unit(200), c = Unit(40), d = Unit(200);
    SNDUNIT* head = nullptr;
    SNDI_unitinsert(&head, &a);
    SNDI_unitinsert(&head, &b);
    SNDI_unitinsert(&head, &c);
    EXPECT_EQ(Keys(head), (std::vector<uint16_t>{40, 200, 240}));
    // The second unit with key 200 lands in front of the first. Both link directions are checked
    // by hand, as Keys walks only source.
    SNDI_unitinsert(&head, &d);
    EXPECT_EQ(c.source, &d);
    EXPECT_EQ(d.source, &b);
    EXPECT_EQ(d.consumer1, &c);
    EXPECT_EQ(b.consumer1, &d);
    EXPECT_EQ(head, &c);
}

TEST(SndChain, Remove) {
    SNDUNIT a = Unit(40), b = Unit(160), c = Unit(240), stray = Unit(80);
    SNDUNIT* head = nullptr;
    for (SNDUNIT* u : {&a, &b, &c}) SNDI_unitinsert(&head, u);
    // This unit was never inserted, so removing it must leave the chain alone.
    SNDI_unitremove(&head, &stray);
    EXPECT_EQ(Keys(head), (std::vector<uint16_t>{40, 160, 240}));
    SNDI_unitremove(&head, &b);
    EXPECT_EQ(Keys(head), (std::vector<uint16_t>{40, 240}));
    EXPECT_EQ(c.consumer1, &a);
    SNDI_unitremove(&head, &a);
    EXPECT_EQ(head, &c);
}

TEST(SndGraph, ConnectDisconnect) {
    SNDUNIT s = Unit(0), t = Unit(0), d = Unit(0);
    EXPECT_EQ(SNDI_unitconnect(&s, &d, 2, 1), 0);
    EXPECT_EQ(d.source, &s);
    EXPECT_EQ(s.consumer2, &d);
    EXPECT_EQ(d.tag, 2);
    EXPECT_EQ(SNDI_unitconnect(&t, &d, 1, 1), -1);  // input taken
    EXPECT_EQ(d.source, &s);
    EXPECT_EQ(t.consumer1, nullptr);
    EXPECT_EQ(d.tag, 2);
    EXPECT_EQ(SNDI_unitconnect(&t, &d, 3, 2), -1);
    // s hangs on output 2, so naming output 1 fails and must clear neither end; the call after it
    // needs both links intact.
    EXPECT_EQ(SNDI_unitdisconnect(&s, &d, 1, 1), -1);  // links do not match
    EXPECT_EQ(SNDI_unitdisconnect(&s, &d, 2, 1), 0);
    EXPECT_EQ(d.source, nullptr);
    EXPECT_EQ(s.consumer2, nullptr);
}

TEST(SndGraph, DestroyTreeDestroysSharedSourceOnce) {
    SNDUNIT shared = Unit(0), left = Unit(0), right = Unit(0), top = Unit(0);
    for (SNDUNIT* u : {&shared, &left, &right, &top}) u->destroy = Record;
    left.source = &shared;
    right.source = &shared;
    top.source = &left;
    top.source2 = &right;
    gDestroyed.clear();
    SNDI_unitdestroytree(&top);
    // Sources come first, and shared appears once, because the walk through left has already
    // marked it when right is reached.
    EXPECT_EQ(gDestroyed, (std::vector<SNDUNIT*>{&shared, &left, &right, &top}));
    EXPECT_EQ(top.destroyed, 1);
    gDestroyed.clear();
    // The single-unit call ignores the destroyed flag, which the tree walk has set on left.
    EXPECT_EQ(SNDI_unitdestroy(&left), 0);
    EXPECT_EQ(gDestroyed.size(), 1u);
}

}  // namespace sndunit_test
