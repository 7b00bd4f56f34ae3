/*
 * Checks the heap through its returned addresses, its header fields and its descriptor table, on a
 * fresh heap of 409600 bytes per test. The figures follow from blocks rounded up to 16 bytes and a
 * limit that drops by 8 per block. Later tests cover peak use, clamping and the printed map,
 * including that the lock is released on failure.
 */
#include <cstring>
#include <string>

#include "snd/sndheap.h"
#include "snd/sndsys.h"
#include "snd/testsupport.h"

namespace sndheap_test {

using SndHeapTest = SndTest;

TEST_F(SndHeapTest, FreshHeapAndFirstBlock) {
    const SNDI_HEAP* h = SNDI_heap();
    EXPECT_EQ(h->database, Base() + 32);
    EXPECT_EQ(h->tabletop, Base() + kHeapBytes - 8);
    EXPECT_EQ(h->limit, 409553);
    EXPECT_EQ(h->lowestroom, 409585);
    // 100 is rounded up to 112. The descriptor takes the limit from 409553 to 409545, and 409545 -
    // 112 leaves 409433 as the lowest room.
    void* p = SNDI_alloc(100);
    EXPECT_EQ(uintptr_t(p), h->database);
    EXPECT_EQ(h->count, -1);
    EXPECT_EQ(reinterpret_cast<const SNDI_HEAPDESC*>(uintptr_t(h->tabletop))->size, 112u);
    EXPECT_EQ(h->limit, 409545);
    EXPECT_EQ(h->lowestroom, 409433);
}

TEST_F(SndHeapTest, FreedGapIsReusedAndTableStaysInAddressOrder) {
    const SNDI_HEAP* h = SNDI_heap();
    void* a = SNDI_alloc(32);
    void* b = SNDI_alloc(48);
    void* c = SNDI_alloc(64);
    int32_t lowest = h->lowestroom;
    SNDI_free(b);
    EXPECT_EQ(h->limit, 409553 - 16);
    EXPECT_EQ(h->lowestroom, lowest);  // never rises
    // 40 rounds up to 48, exactly the gap left between offsets 32 and 80.
    EXPECT_EQ(SNDI_alloc(40), b);
    // Free in another order and refill: descriptors stay sorted by offset.
    SNDI_free(a);
    SNDI_free(c);
    void* d = SNDI_alloc(16);
    EXPECT_EQ(d, a);
    // The 16 bytes free between the new block and b are too few, so this one goes behind b, at
    // offset 80 where c was.
    void* e = SNDI_alloc(64);
    EXPECT_EQ(e, c);
    const SNDI_HEAPDESC* top = reinterpret_cast<const SNDI_HEAPDESC*>(uintptr_t(h->tabletop));
    for (int32_t k = 1; k < -h->count; ++k) EXPECT_LT(top[-k + 1].offset, top[-k].offset);
    SNDI_free(reinterpret_cast<void*>(uintptr_t(h->database) + 8));  // not a block start
    EXPECT_EQ(h->count, -3);
}

TEST_F(SndHeapTest, RequestLargerThanAnyGapChangesNothing) {
    const SNDI_HEAP* h = SNDI_heap();
    SNDI_alloc(1000);
    SNDI_HEAP before = *h;
    // 409000 rounds up to 409008, but behind the first block only 409537 - 1008 = 408529 bytes are
    // left. A refusal must leave the whole header untouched.
    EXPECT_EQ(SNDI_alloc(409000), nullptr);
    EXPECT_EQ(0, std::memcmp(&before, h, sizeof(before)));
}

TEST_F(SndHeapTest, TableNeverGrowsIntoTheHighestBlock) {
    const SNDI_HEAP* h = SNDI_heap();
    void* small[4];
    for (void*& p : small) p = SNDI_alloc(16);
    SNDI_free(small[0]);
    SNDI_free(small[2]);
    // With two blocks left the limit is 409537, so this asks for 409456 bytes; placed at offset
    // 64, they end at 409520.
    uint8_t* big = static_cast<uint8_t*>(SNDI_alloc(uint32_t(h->limit - 64 - 8) & ~15u));
    ASSERT_NE(big, nullptr);
    SNDI_alloc(16);
    // Refused although offset 32 is free: one more descriptor would put the limit at 409513, below
    // the end of the big block.
    SNDI_alloc(16);
    const SNDI_HEAPDESC* top = reinterpret_cast<const SNDI_HEAPDESC*>(uintptr_t(h->tabletop));
    uintptr_t lowestDesc = uintptr_t(top + h->count + 1);
    const SNDI_HEAPDESC* last = top + h->count + 1;
    EXPECT_LE(uintptr_t(h->database) + last->offset + last->size, lowestDesc);
}

TEST_F(SndHeapTest, UsageInPercent) {
    // Set directly to get a round figure: (409600 - 40960) * 100 / 409600 is 90.
    const_cast<SNDI_HEAP*>(SNDI_heap())->lowestroom = 40960;
    EXPECT_EQ(SNDSYS_heapusage(), 90);
    EXPECT_EQ(SNDSYS_close(), 90);
    EXPECT_EQ(SNDSYS_heapusage(), -10);
}

TEST_F(SndHeapTest, ClampCutsAtTheLimit) {
    int32_t off = 409500, size = 100;
    // 409553 - 409500 leaves 53 bytes. The second call fits, so it returns the limit and keeps the
    // size.
    EXPECT_EQ(SNDI_heapclamp(&off, &size), 53);
    EXPECT_EQ(size, 53);
    size = 10;
    EXPECT_EQ(SNDI_heapclamp(&off, &size), 409553);
    EXPECT_EQ(size, 10);
}

const char kMapHeader[] = "\nSND library main RAM heap map.\n------------------------------\n";

TEST_F(SndHeapTest, MapTextEmptyAndWithBlocks) {
    char buf[512];
    EXPECT_EQ(SNDI_printheapmap(buf, sizeof(buf)), 0);
    EXPECT_EQ(std::string(buf), std::string(kMapHeader) + "   Total main RAM in use: 0\n\n");
    // The map shows rounded sizes: 112 + 16 + 1008 = 1136.
    SNDI_alloc(100);
    SNDI_alloc(16);
    SNDI_alloc(1000);
    EXPECT_EQ(SNDI_printheapmap(buf, sizeof(buf)), 0);
    EXPECT_EQ(std::string(buf), std::string(kMapHeader) +
                                    "addr: 0      size: 112\n"
                                    "addr: 112    size: 16\n"
                                    "addr: 128    size: 1008\n"
                                    "   Total main RAM in use: 1136\n\n");
    EXPECT_EQ(SNDI_locknesting(), 0);
}

TEST_F(SndHeapTest, MapIntoSmallBuffers) {
    char buf[160];  // at least the largest size passed below
    std::memset(buf, 'x', sizeof(buf));
    // One byte short of the heading and its terminator; the call returns before it writes
    // anything.
    EXPECT_EQ(SNDI_printheapmap(buf, 63), -6);
    EXPECT_EQ(buf[0], 'x');
    // An entry here takes 22 characters and the heading 63. Of 100 bytes 15 remain after one
    // entry, under the 30 asked for; of 150 bytes 21 remain after three, under the 32 for the
    // total.
    for (int i = 0; i < 3; ++i) SNDI_alloc(16);
    // Room for the header and one entry only: fails in the walk with the lock released.
    EXPECT_EQ(SNDI_printheapmap(buf, 100), -6);
    EXPECT_EQ(SNDI_locknesting(), 0);
    // Room for every entry but not the total line.
    EXPECT_EQ(SNDI_printheapmap(buf, 150), -6);
    EXPECT_EQ(SNDI_locknesting(), 0);
}

TEST_F(SndHeapTest, MapToStandardOutputAndUnlockAll) {
    SNDI_alloc(16);
    testing::internal::CaptureStdout();
    // Locked twice, so releasing a single level would not bring the nesting to 0.
    SNDSYS_lock();
    SNDSYS_lock();
    SNDI_unlockall();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(SNDI_locknesting(), 0);
    EXPECT_EQ(out, std::string(kMapHeader) + "addr: 0      size: 16\n   Total main RAM in use: 16\n\n");
}

TEST(SndBufPrintf, AdvancesPositionAndIgnoresNullFormat) {
    char text[32] = {};
    char* pos = text;
    EXPECT_EQ(SNDI_bufprintf(&pos, "%d-%s", 12, "ab"), 5);
    EXPECT_EQ(pos, text + 5);
    // A null format must leave both the position and the text as they were.
    EXPECT_EQ(SNDI_bufprintf(&pos, nullptr), 0);
    EXPECT_EQ(pos, text + 5);
    EXPECT_STREQ(text, "12-ab");
}

}  // namespace sndheap_test
