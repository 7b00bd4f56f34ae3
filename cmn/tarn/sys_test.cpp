/*
 * Checks the exit function table, the memory routines under different CPU flags, and the two CRCs.
 * The exit callbacks append numbers to the shared gRan, so its contents after SYS_runexitfuncs
 * show which ones ran and in what order. Both gRan and the table outlive a single test, so the
 * tests clear gRan first and empty the table by running it. The memory tests write the global CPU
 * flags to steer the choice of variant, and a FlagsGuard puts them back.
 */
#include "cmn/tarn/sys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pc/tarn/cpu.h"

namespace sys_test {

std::vector<int> gRan;
void f1() { gRan.push_back(1); }
void f2() { gRan.push_back(2); }
void f3() { gRan.push_back(3); }
void late() { gRan.push_back(99); }
void registersLate() {
    gRan.push_back(4);
    SYS_addexitfunc(late);  // lands in the lowest empty slot, below this one
}

// f1, f2 and f3 take slots 0, 1 and 2 and the second f2 adds nothing, so a walk from the top gives
// 3, 2, 1. The second run finds no entries because the first one emptied the table.
TEST(ExitFuncs, RunLastRegisteredFirstAndOnce) {
    gRan.clear();
    SYS_addexitfunc(f1);
    SYS_addexitfunc(f2);
    SYS_addexitfunc(f2);  // already there
    SYS_addexitfunc(f3);
    SYS_runexitfuncs();
    EXPECT_EQ(gRan, (std::vector<int>{3, 2, 1}));
    gRan.clear();
    SYS_runexitfuncs();
    EXPECT_TRUE(gRan.empty());
}

TEST(ExitFuncs, CallbackRegisteredDuringTheWalkRunsWhenItLandsLower) {
    gRan.clear();
    SYS_addexitfunc(f1);
    SYS_addexitfunc(registersLate);
    SYS_removeexitfunc(f1);  // slot 0 is free again, below registersLate
    SYS_runexitfuncs();
    EXPECT_EQ(gRan, (std::vector<int>{4, 99}));
}

// 64 distinct functions fill the table; the 65th is dropped.
template <int N>
void numbered() { gRan.push_back(N); }
// The comma fold calls from left to right, so 0 is registered first and 64 last, which makes 64
// the one dropped.
template <int... I>
void addAll(std::integer_sequence<int, I...>) { (SYS_addexitfunc(numbered<I>), ...); }

TEST(ExitFuncs, SixtyFifthIsDropped) {
    SYS_runexitfuncs();  // start from an empty table whatever ran before
    gRan.clear();
    addAll(std::make_integer_sequence<int, 65>{});
    SYS_runexitfuncs();
    ASSERT_EQ(gRan.size(), 64u);
    EXPECT_EQ(gRan.front(), 63);
    EXPECT_EQ(gRan.back(), 0);
}

// EXPECT_EXIT matches its pattern against the child's stderr, so the message has to go there.
void sayBye() { std::fputs("bye", stderr); }

TEST(ExitFuncs, ExitRunsCallbacksAndEndsWithZero) {
    EXPECT_EXIT(
        {
            SYS_addexitfunc(sayBye);
            SYS_exit();
        },
        testing::ExitedWithCode(0), "bye");
}

// Copies the flags when constructed and restores them at scope end, which also covers the early
// return of a failed ASSERT. The order in saved must agree between the initializer and the
// destructor.
struct FlagsGuard {
    int32_t saved[5] = {ISMMX, ISK3D, ISSSE, ISSSE2, ISMOVNT};
    ~FlagsGuard() { ISMMX = saved[0], ISK3D = saved[1], ISSSE = saved[2], ISSSE2 = saved[3], ISMOVNT = saved[4]; }
};

TEST(Mem, EveryVariantGivesTheSameBytes) {
    FlagsGuard guard;
    struct Flags {
        int mmx, sse, movnt;
        MEM_VARIANT copy, clear;
    } table[] = {{0, 0, 0, MEM_VARIANT_PLAIN, MEM_VARIANT_PLAIN},
                 {1, 0, 0, MEM_VARIANT_MMX, MEM_VARIANT_MMX},
                 {1, 1, 0, MEM_VARIANT_SSE, MEM_VARIANT_SSE},
                 {1, 1, 1, MEM_VARIANT_MOVNT, MEM_VARIANT_SSE},
                 {0, 0, 1, MEM_VARIANT_MOVNT, MEM_VARIANT_MOVNT}};
    std::vector<uint8_t> src(300);
    // 7 is odd, so the values repeat only after 256 bytes and a copy shifted by a few bytes would
    // not compare equal.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
    for (const Flags& f : table) {
        ISMMX = f.mmx, ISSSE = f.sse, ISMOVNT = f.movnt;
        EXPECT_EQ(MEM_copyvariant(), f.copy);
        EXPECT_EQ(MEM_clearvariant(), f.clear);
        for (uint32_t off : {0u, 1u, 3u, 13u})
            for (uint32_t n : {0u, 1u, 7u, 31u, 64u, 257u}) {
                // The largest case ends at 13 + 257 = 270, inside the 332 bytes, so reading
                // dst[off + n] stays in bounds.
                std::vector<uint8_t> dst(300 + 32, 0xEE);
                MEM_copy(dst.data() + off, src.data(), n);
                ASSERT_EQ(std::memcmp(dst.data() + off, src.data(), n), 0);
                ASSERT_EQ(dst[off + n], 0xEE);  // nothing past the end
                // Only the low byte of the value counts: 0x1A5 fills with 0xA5.
                MEM_fill(dst.data() + off, 0x1A5, n);
                for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(dst[off + i], 0xA5);
                MEM_clear(dst.data() + off, n);
                for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(dst[off + i], 0);
                ASSERT_EQ(dst[off + n], 0xEE);
            }
    }
}

TEST(Mem, MoveHandlesOverlapBothWays) {
    FlagsGuard guard;
    for (int sse : {0, 1}) {
        ISSSE = sse, ISMOVNT = sse;
        uint8_t up[80], down[80];
        for (int i = 0; i < 80; ++i) up[i] = down[i] = uint8_t(i);
        MEM_move(up + 1, up, 10);  // destination inside the source: copied backwards
        for (int i = 0; i < 11; ++i) EXPECT_EQ(up[i], i == 0 ? 0 : i - 1);
        MEM_move(down, down + 3, 70);
        for (int i = 0; i < 70; ++i) ASSERT_EQ(down[i], i + 3);
        uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The source comes first here, unlike in MEM_move: bytes 1 to 4 land at index 2, and 7 and
        // 8 stay.
        MEM_bcopy(b, b + 2, 4);
        EXPECT_EQ(std::memcmp(b, "\1\2\1\2\3\4\7\10", 8), 0);
    }
}

TEST(Crc, KnownValuesAndEdges) {
    const char* text = "123456789";
    EXPECT_EQ(CRC16_calc(text, 9, 0), 0xBB3Du);  // the CRC-16/ARC check value
    EXPECT_EQ(CRC16_calc(text, 0, 0x12345), 0x2345u);
    // Carried on from a part: whole four-byte steps from a running value, then the rest.
    EXPECT_EQ(CRC16_calc(text + 1, 8, CRC16_calc(text, 1, 0)), 0xBB3Du);
    // The added 0x50000 lies above bit 15 and must not change the result.
    EXPECT_EQ(CRC16_calc(text + 3, 6, CRC16_calc(text, 3, 0) | 0x50000), 0xBB3Du);
    EXPECT_EQ(CRC32_calc(text, 3), 0u);
    // Shift-in form: the first four bytes preload the register, the rest are shifted in.
    // (Value worked out independently from that definition.)
    EXPECT_EQ(CRC32_calc(text, 9), 0x74527081u);
    uint8_t zeros[4] = {};
    EXPECT_EQ(CRC32_calc(zeros, 4), 0u);  // ~(~0)
}

}  // namespace sys_test
