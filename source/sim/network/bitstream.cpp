/*
 * Packs and unpacks bit fields in one fixed buffer, with each write passing CheckWrite and each
 * read passing CheckRead before a bit moves. A refused operation leaves the positions and the
 * buffer as they were and sets a failure flag that stays until Reset. Loading a message turns the
 * stream into a reader, because only the whole bytes are known then and not the bit at which the
 * writer stopped.
 */
#include "source/sim/network/bitstream.h"

#include <cstring>

#include "source/utilities/debug/ssassert.h"

namespace {

constexpr int32_t kMaxBitsInBuffer = BitStream::MAX_SIZE_BYTES * BitStream::BIT_DEPTH;

bool ValidWidth(int32_t numBits) { return numBits > 0 && numBits <= BitStream::MAX_BITS; }

}  // namespace

void BitStream::Reset() {
    // The other bytes keep their old content, since WriteBits assigns each byte it begins.
    m_buffer[0] = 0;
    m_bitWritePosition = 0;
    m_bitReadPosition = 0;
    m_isWritePositionPrecise = true;
    m_failed = false;
}

bool BitStream::CheckWrite(int32_t numBits) {
    const bool width = ValidWidth(numBits);
    SSASSERT_EXPR(width, "num_bits > 0 && num_bits <= MAX_BITS", "bitstream");
    // A bad width makes room false as well, and the next assert lets that pass, so the width alone
    // is reported.
    const bool room = width && m_bitWritePosition + numBits <= kMaxBitsInBuffer;
    SSASSERT_EXPR(!width || room, "m_bitWritePosition + num_bits <= MAX_SIZE_BYTES * BIT_DEPTH", "bitstream");
    SSASSERT_EXPR(m_isWritePositionPrecise, "m_isWritePositionPrecise", "bitstream");
    if (!room || !m_isWritePositionPrecise) Fail();
    return room && m_isWritePositionPrecise;
}

bool BitStream::CheckRead(int32_t numBits) {
    const bool width = ValidWidth(numBits);
    SSASSERT_EXPR(width, "num_bits > 0 && num_bits <= MAX_BITS", "bitstream");
    if (!width) {
        Fail();
        return false;
    }
    const bool inBuffer = m_bitReadPosition + numBits <= kMaxBitsInBuffer;
    SSASSERT_EXPR(inBuffer, "m_bitReadPosition + num_bits <= MAX_SIZE_BYTES * BIT_DEPTH", "bitstream");
    // After Load the end lies on a byte boundary, so padding counts as data: 85 bits sent as 11
    // bytes can be read up to bit 88.
    const bool inData = m_bitReadPosition + numBits <= m_bitWritePosition;
    SSASSERT_EXPR(!inBuffer || inData, "m_bitReadPosition + num_bits <= m_bitWritePosition", "bitstream");
    if (!inBuffer || !inData) Fail();
    return inBuffer && inData;
}

void BitStream::WriteBits(uint32_t value, int32_t numBits) {
    if (!CheckWrite(numBits)) return;
    // Moving the field to the top of the word drops the bits above numBits: 0xFFFFFFFF in 4 bits
    // becomes 0xF0000000.
    uint32_t word = numBits == 32 ? value : value << (32 - numBits);
    int32_t left = numBits;
    int32_t index = m_bitWritePosition / BIT_DEPTH;
    const int32_t filled = m_bitWritePosition % BIT_DEPTH;
    m_bitWritePosition += numBits;
    if (filled != 0) {
        // The partly filled byte is ORed; its bits beyond the old position are zero already.
        int32_t room = BIT_DEPTH - filled;
        if (room > left) room = left;
        // With 3 bits filled, seven 1 bits shift down by 27 to 0x1F and complete the byte; the 2
        // left over begin the next one as 0xC0.
        m_buffer[index] |= uint8_t(word >> (filled + 24));
        word <<= room;
        left -= room;
        ++index;
    }
    // Bytes begun here are assigned, so stale bytes of an earlier message never leak.
    for (; left > 0; left -= BIT_DEPTH, ++index) {
        m_buffer[index] = uint8_t(word >> 24);
        word <<= 8;
    }
}

void BitStream::ReadBits(uint32_t* value, int32_t numBits) {
    *value = 0;
    if (!CheckRead(numBits)) return;
    uint32_t result = 0;
    for (int32_t p = m_bitReadPosition; p < m_bitReadPosition + numBits; ++p)
        result = result << 1 | ((m_buffer[p / BIT_DEPTH] >> (7 - p % BIT_DEPTH)) & 1u);
    m_bitReadPosition += numBits;
    *value = result;
}

void BitStream::Load(const void* buffer, int32_t numBytes) {
    SSASSERT_EXPR(buffer != nullptr, "buffer != 0", "bitstream");
    const bool size = numBytes > 0 && numBytes <= MAX_SIZE_BYTES;
    SSASSERT_EXPR(size, "num_bytes > 0 && num_bytes <= MAX_SIZE_BYTES", "bitstream");
    SSASSERT_EXPR(m_isWritePositionPrecise, "m_isWritePositionPrecise", "bitstream");
    if (!buffer || !size || !m_isWritePositionPrecise) {
        Fail();
        return;
    }
    std::memcpy(m_buffer, buffer, size_t(numBytes));
    m_bitWritePosition = numBytes * BIT_DEPTH;
    // From here writes and a second Load are refused until Reset. The read position is not
    // touched, so a reader resets before it loads.
    m_isWritePositionPrecise = false;
}
