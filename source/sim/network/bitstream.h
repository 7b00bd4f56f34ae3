// The packing buffer of the game protocol: fields of 1 to 32 bits, most significant bit first.
// Bit position p lies in byte p / 8 at bit 7 - p % 8, so byte-aligned fields of 8, 16, 24 and 32
// bits are stored big-endian. A sender resets, writes and sends GetNumBytes bytes of the buffer;
// a receiver resets, loads the message and reads the fields back in the writer's order.
//
// Every operation that would pass the buffer, read past the written bits or write on a loaded
// stream is refused and marks the stream failed; a reader then drops the message.
#pragma once

#include <cstdint>

class BitStream {
public:
    enum { MAX_SIZE_BYTES = 536, BIT_DEPTH = 8, MAX_BITS = 32 };

    BitStream() { Reset(); }

    void Reset();
    void WriteBits(uint32_t value, int32_t numBits);
    // Refused reads give 0.
    void ReadBits(uint32_t* value, int32_t numBits);
    void Load(const void* buffer, int32_t numBytes);

    int32_t GetNumBytes() const { return (m_bitWritePosition + BIT_DEPTH - 1) / BIT_DEPTH; }
    const uint8_t* GetBuffer() const { return m_buffer; }
    int32_t GetWritePosition() const { return m_bitWritePosition; }
    int32_t GetReadPosition() const { return m_bitReadPosition; }
    // True once any operation was refused since the last Reset.
    bool HasFailed() const { return m_failed; }

    void WriteBool(uint8_t b) { WriteBits(b, 1); }
    void WriteByte(uint8_t v) { WriteBits(v, 8); }
    void WriteShort(int16_t v) { WriteBits(uint16_t(v), 16); }
    void WriteDWORD(uint32_t v) { WriteBits(v, 32); }
    bool ReadBool() { return ReadBitsValue(1) != 0; }
    uint32_t ReadBitsValue(int32_t numBits) {
        uint32_t v = 0;
        ReadBits(&v, numBits);
        return v;
    }
    void ReadByte(uint8_t* v) { *v = uint8_t(ReadBitsValue(8)); }
    void ReadShort(int16_t* v) { *v = int16_t(uint16_t(ReadBitsValue(16))); }
    void ReadDWORD(uint32_t* v) { *v = ReadBitsValue(32); }

private:
    bool CheckWrite(int32_t numBits);
    bool CheckRead(int32_t numBits);
    void Fail() { m_failed = true; }

    uint8_t m_buffer[MAX_SIZE_BYTES];
    int32_t m_bitWritePosition;
    int32_t m_bitReadPosition;
    bool m_isWritePositionPrecise;
    bool m_failed;
};
