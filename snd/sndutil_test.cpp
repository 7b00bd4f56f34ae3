/*
 * Checks the random generator against the platform's one seeded alike, the rounding of ties, the
 * processor word for made-up probes, list removal, and the lookup of requests and streams by
 * handle. The probe and the registered stream are shared state, so the tests that replace them put
 * null back before they finish.
 */
#include "snd/sndutil.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "cmn/tarn/rand.h"
#include "snd/sndcpu.h"
#include "snd/sndstrm.h"
#include "snd/testsupport.h"

namespace sndutil_test {

TEST(SndRand, SameSequenceAsPlatformGeneratorWithItsOwnState) {
    RAND_seed(1234);
    SNDI_randseed(1234);
    uint32_t expected[8];
    for (uint32_t& v : expected) v = RAND_get();
    RAND_seed(99);  // the platform's state is not the library's
    for (uint32_t v : expected) EXPECT_EQ(SNDI_rand(), v);
}

TEST(SndRand, VariationRange) {
    SNDI_randseed(7);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(SNDI_randvariation(0), 0);
    int32_t lo = 0, hi = 0;
    for (int i = 0; i < 4000; ++i) {
        // At the clamped range the result is four times the centred draw, so the highest possible
        // value is 65532.
        int32_t v = SNDI_randvariation(100000);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ASSERT_GE(v, -65536);
        ASSERT_LT(v, 65536);
    }
    EXPECT_LT(lo, -60000);  // the range acted as 65536
    EXPECT_GT(hi, 60000);
    // The value is ((r & 0x7FFF) - 0x4000) x range >> 14: check against the generator.
    SNDI_randseed(5);
    RAND_seed(5);
    // Both generators advance one draw per round; a second draw inside the function would put them
    // out of step.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(SNDI_randvariation(300), ((int32_t(RAND_get() & 0x7FFF) - 0x4000) * 300) >> 14);
}

TEST(SndFtoi, RoundsHalfToEven) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(SNDI_ftoi(2.5f), 2);
    EXPECT_EQ(SNDI_ftoi(3.5f), 4);
    EXPECT_EQ(SNDI_ftoi(-1.5f), -2);
}

TEST(SndFeatures, WordFromIdentification) {
    struct Case {
        SNDI_CPUPROBE probe;
        uint32_t word;
    } cases[] = {
        {{0, 5, 1u << 25, 1u << 31, 2, 1}, 1},       // no identification instruction
        {{1, 0, 1u << 25, 1u << 31, 2, 1}, 1},       // highest leaf below 1
        {{1, 1, 1u << 25, 0, 2, 1}, 3},              // SSE
        {{1, 1, 1u << 25, 0, 1, 0}, 1},              // SSE on the first 9x release
        {{1, 1, 1u << 25, 0, 1, 10}, 3},             // a later 9x release
        {{1, 1, 0, 1u << 31, 2, 1}, 5},              // 3DNow! only
        {{1, 1, 1u << 25, 1u << 31, 2, 1}, 7},
    };
    for (const Case& c : cases) {
        SNDI_setcpuprobe(&c.probe);
        EXPECT_EQ(SNDI_cpufeatures(), c.word);
        EXPECT_EQ(SNDI_detectcpu(), c.word);
        // The stored word must be made again for each row, after its probe is set.
        SNDI_initfeatures();
        EXPECT_EQ(SNDDEC_features, c.word);
    }
    SNDI_setcpuprobe(nullptr);
    EXPECT_TRUE(SNDI_hascpuid());
    EXPECT_EQ(SNDI_cpufeatures() & 3u, 3u);  // port/win reports 5.1 and every target has SSE
}

struct Node {
    SNDI_LINK link;
    int id;
};

TEST(SndList, PopAndUnlink) {
    Node a{{}, 1}, b{{}, 2}, c{{}, 3};
    a.link = {&b.link, nullptr};
    b.link = {&c.link, &a.link};
    c.link = {nullptr, &b.link};
    SNDI_LIST list{&a.link, &c.link, 3};
    // The middle node goes first, so head and tail stay and only the neighbours are joined.
    // Removing the tail then leaves one node, and the pop has to clear both ends.
    SNDI_listunlink(&list, &b.link);
    EXPECT_EQ(a.link.next, &c.link);
    EXPECT_EQ(c.link.prev, &a.link);
    SNDI_listunlink(&list, &c.link);
    EXPECT_EQ(list.tail, &a.link);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(SNDI_listpop(&list), &a.link);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(SNDI_listpop(&list), nullptr);
}

using SndStreamUtil = SndTest;

TEST_F(SndStreamUtil, FindRequestAndGreedLevel) {
    SNDI_REQUEST r1{}, r2{};
    // Both low bytes are 2, the stream's index, so only the upper bits tell the requests apart.
    r1.handle = 0x102;
    r2.handle = 0x202;
    r1.links.next = &r2.links;
    r2.links.prev = &r1.links;
    SNDI_STREAM stream{};
    stream.requests = {&r1.links, &r2.links, 2};
    SNDI_setstream(2, &stream);
    EXPECT_EQ(SNDI_findrequest(0x202), &r2);
    EXPECT_EQ(SNDI_findrequest(0x302), nullptr);  // the stream lacks it
    EXPECT_EQ(SNDI_findrequest(0x103), nullptr);  // no such stream
    EXPECT_EQ(SNDI_findrequest(-1), nullptr);
    EXPECT_EQ(SNDSTRM_greedylevel(3, 100), -8);
    SNDI_setstream(2, nullptr);
    // Once the library is closed, the start-up check answers before the stream is looked up, hence
    // -10 and not -8.
    SNDSYS_close();
    EXPECT_EQ(SNDSTRM_greedylevel(2, 100), -10);
}

}  // namespace sndutil_test
