/*
 * Checks the bit order, the round trip, the byte count and each kind of refusal of the bit stream.
 * The refusal tests read gAssertExpression to see which check spoke, then look at the failure flag
 * and the position, which a refused operation must not move.
 */
#include "source/sim/network/bitstream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/utilities/debug/ssassert.h"

namespace bitstream_test {

std::vector<uint8_t> Bytes(const BitStream& s) { return {s.GetBuffer(), s.GetBuffer() + s.GetNumBytes()}; }

// No assert gives an empty text, so a missing one shows up as a failed comparison and not as a
// null string.
std::string LastAssert() { return gAssertExpression ? gAssertExpression : ""; }

TEST(BitStream, WritesFieldsMostSignificantBitFirst) {
    struct Field {
        uint32_t value;
        int bits;
    };
    const struct {
        std::vector<Field> fields;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {{{1, 1}}, {0x80}},
        {{{0x27, 8}, {0x1234, 16}}, {0x27, 0x12, 0x34}},
        {{{0b101, 3}, {0b1111111, 7}}, {0xBF, 0xC0}},
        {{{0xFFFFFFFF, 4}}, {0xF0}},
        {{{0, 5}, {0xDEADBEEF, 32}}, {0x06, 0xF5, 0x6D, 0xF7, 0x78}},
    };
    // Each case gets a new stream, and its bytes include the zero padding of the last one: 3 + 7
    // bits give 0xBF, 0xC0 with 6 padding bits.
    for (const auto& c : cases) {
        BitStream s;
        for (const Field& f : c.fields) s.WriteBits(f.value, f.bits);
        EXPECT_EQ(Bytes(s), c.bytes);
        EXPECT_FALSE(s.HasFailed());
    }
}

TEST(BitStream, ReadsBackWhatWasWrittenAtAnyOffset) {
    BitStream s;
    s.WriteBits(0b10110, 5);
    s.WriteDWORD(0xDEADBEEF);
    s.WriteShort(-2);
    s.WriteBool(1);
    s.WriteBits(0x7FFFFFFF, 31);
    // 5 + 32 + 16 + 1 + 31 bits are 85, which round up to 11 bytes. The first 5 bits put the later
    // fields off the byte boundaries.
    EXPECT_EQ(s.GetWritePosition(), 85);
    EXPECT_EQ(s.GetNumBytes(), 11);
    BitStream r;
    r.Load(s.GetBuffer(), s.GetNumBytes());
    EXPECT_EQ(r.ReadBitsValue(5), 0b10110u);
    uint32_t dword = 0;
    r.ReadDWORD(&dword);
    EXPECT_EQ(dword, 0xDEADBEEFu);
    int16_t shortValue = 0;
    r.ReadShort(&shortValue);
    EXPECT_EQ(shortValue, -2);
    EXPECT_TRUE(r.ReadBool());
    EXPECT_EQ(r.ReadBitsValue(31), 0x7FFFFFFFu);
    EXPECT_FALSE(r.HasFailed());
}

TEST(BitStream, CountsBytesRoundedUp) {
    BitStream s;
    for (int i = 0; i < 63; ++i) s.WriteBool(1);
    // (63 + 7) / 8 is 8, so the unfinished last byte counts as a whole one.
    EXPECT_EQ(s.GetNumBytes(), 8);
}

TEST(BitStream, ReusedStreamLeaksNoStaleBits) {
    BitStream s;
    s.WriteDWORD(0xFFFFFFFF);
    s.Reset();
    // One bit assigns the first byte over the old 0xFF; the 12 zeros then fill its other 7 bits
    // and begin the second byte, which must be assigned too or it would still read 0xFF.
    s.WriteBits(1, 1);
    s.WriteBits(0, 12);
    EXPECT_EQ(Bytes(s), (std::vector<uint8_t>{0x80, 0x00}));
}

TEST(BitStream, RefusesToPassTheBuffer) {
    BitStream s;
    for (int i = 0; i < BitStream::MAX_SIZE_BYTES; ++i) s.WriteByte(0xAA);
    // 536 bytes of 8 bits: the buffer may be filled to its last bit without a failure.
    EXPECT_EQ(s.GetWritePosition(), 4288);
    EXPECT_FALSE(s.HasFailed());
    // The expression is a global, so it is cleared just before the operation whose assert is
    // wanted.
    gAssertExpression = nullptr;
    s.WriteBool(1);
    EXPECT_EQ(LastAssert(), "m_bitWritePosition + num_bits <= MAX_SIZE_BYTES * BIT_DEPTH");
    EXPECT_TRUE(s.HasFailed());
    EXPECT_EQ(s.GetWritePosition(), 4288);
}

TEST(BitStream, RefusesReadsPastTheLoadedBytes) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BitStream s;
    s.Load(bytes, 8);
    EXPECT_EQ(s.ReadBitsValue(32), 0x01020304u);
    EXPECT_EQ(s.ReadBitsValue(32), 0x05060708u);
    EXPECT_FALSE(s.HasFailed());
    gAssertExpression = nullptr;
    // One bit past the 64 loaded ones fails on the written end, well before the end of the buffer.
    EXPECT_EQ(s.ReadBitsValue(1), 0u);
    EXPECT_EQ(LastAssert(), "m_bitReadPosition + num_bits <= m_bitWritePosition");
    EXPECT_TRUE(s.HasFailed());
    EXPECT_EQ(s.GetReadPosition(), 64);
}

TEST(BitStream, RefusesWritesOnALoadedStreamUntilReset) {
    const uint8_t bytes[2] = {0x12, 0x34};
    BitStream s;
    s.Load(bytes, 2);
    gAssertExpression = nullptr;
    s.WriteByte(0xFF);
    EXPECT_EQ(LastAssert(), "m_isWritePositionPrecise");
    EXPECT_EQ(s.GetBuffer()[0], 0x12);
    EXPECT_EQ(s.GetWritePosition(), 16);
    s.Reset();
    s.WriteByte(0xFF);
    EXPECT_FALSE(s.HasFailed());
    EXPECT_EQ(s.GetBuffer()[0], 0xFF);
}

TEST(BitStream, RefusesBadWidthsAndLoads) {
    // Larger than the stream's 536 bytes, so that the length of 537 still lies within this array.
    const uint8_t bytes[600] = {};
    const struct {
        const char* what;
        void (*op)(BitStream&, const uint8_t*);
        const char* expression;
    } cases[] = {
        {"0 bits", [](BitStream& s, const uint8_t*) { s.WriteBits(1, 0); }, "num_bits > 0 && num_bits <= MAX_BITS"},
        {"33 bits", [](BitStream& s, const uint8_t*) { s.ReadBitsValue(33); }, "num_bits > 0 && num_bits <= MAX_BITS"},
        {"null", [](BitStream& s, const uint8_t*) { s.Load(nullptr, 4); }, "buffer != 0"},
        {"none", [](BitStream& s, const uint8_t* b) { s.Load(b, 0); }, "num_bytes > 0 && num_bytes <= MAX_SIZE_BYTES"},
        {"537", [](BitStream& s, const uint8_t* b) { s.Load(b, 537); }, "num_bytes > 0 && num_bytes <= MAX_SIZE_BYTES"},
    };
    for (const auto& c : cases) {
        BitStream s;
        gAssertExpression = nullptr;
        c.op(s, bytes);
        EXPECT_EQ(LastAssert(), c.expression) << c.what;
        EXPECT_TRUE(s.HasFailed()) << c.what;
        EXPECT_EQ(s.GetWritePosition(), 0) << c.what;
    }
}

}  // namespace bitstream_test
