// Keeps one buffer with a cursor that is used in two ways. In stack mode the data runs from the
// cursor to the end, and Write puts new bytes in front, as headers need. In assemble mode it runs
// from the start to the cursor, and Write appends. GetData, GetLength, Read and Write all follow
// the mode, while m_pOwner decides who frees the buffer.
#define TARN_ASSERT_FILE "cmn\\packet"
#include "cmn/comm/packet.h"

#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

PACKET::PACKET(const PACKET_INFO* info, int32_t headerReserve, int32_t dataSize) : COMM_BASE_OBJECT(COMM_TYPE_PACKET) {
    ClearDesc();
    std::memset(&m_info, 0, sizeof(m_info));
    // If this fails the packet still exists but has no buffer: GetData gives null, which callers
    // have to check.
    Allocate(headerReserve, dataSize);
    if (info) m_info = *info;
}

PACKET::PACKET(const PACKET* source) : COMM_BASE_OBJECT(COMM_TYPE_PACKET) {
    ClearDesc();
    std::memset(&m_info, 0, sizeof(m_info));
    TARN_ASSERT(source);
    if (source) Copy(source);
}

PACKET::~PACKET() { FreeBuffer(); }

void PACKET::ClearDesc() { std::memset(&m_desc, 0, sizeof(m_desc)); }

bool PACKET::Allocate(int32_t headerReserve, int32_t dataSize) {
    ClearDesc();
    if (headerReserve < 0 || dataSize < 0) return false;
    m_desc.m_headerReserve = headerReserve;
    m_desc.m_dataSize = dataSize;
    m_desc.m_total = headerReserve + dataSize;
    if (m_desc.m_total == 0) return false;
    // Rounds up to a multiple of 4 with at least one spare byte: 100 gives 104, 103 gives 104, 104
    // gives 108.
    int32_t size = (m_desc.m_total + 4) & ~3;
    m_desc.m_pData = static_cast<uint8_t*>(COMM_alloc("PACKET::buffer", size, MEM_HIGH));
    if (!m_desc.m_pData) {
        ClearDesc();
        return false;
    }
    MEM_fill(m_desc.m_pData, 0, uint32_t(size));
    m_desc.m_pOwner = this;
    Clear();
    return true;
}

bool PACKET::FreeBuffer() {
    if (m_desc.m_pData) {
        // Only the owner frees. A sharer just lowers the owner's count, so the owner must still
        // exist then; a buffer attached without an owner is left alone.
        if (m_desc.m_pOwner == this)
            MEM_free(m_desc.m_pData);
        else if (m_desc.m_pOwner)
            m_desc.m_pOwner->RemoveSharer();
    }
    ClearDesc();
    return true;
}

int32_t PACKET::RemoveSharer() {
    --m_sharers;
    TARN_ASSERT(m_sharers >= 0);
    return m_sharers;
}

void PACKET::Clear() {
    if (m_desc.m_total > 0 && m_desc.m_pData) MEM_fill(m_desc.m_pData, 0, uint32_t(m_desc.m_total));
    Rewind();
}

bool PACKET::Attach(void* buffer, int32_t headerReserve, int32_t dataSize, PACKET* owner) {
    m_desc.m_pData = static_cast<uint8_t*>(buffer);
    m_desc.m_pOwner = owner;
    m_desc.m_headerReserve = headerReserve;
    m_desc.m_dataSize = dataSize;
    m_desc.m_total = headerReserve + dataSize;
    // In stack mode this makes the whole attached buffer count as data, in assemble mode none of
    // it.
    m_desc.m_cursor = 0;
    return true;
}

// The copy's every byte is valid: the whole source buffer is written in stack mode.
void PACKET::Copy(const PACKET* source) {
    FreeBuffer();
    if (!source) return;
    if (source->m_desc.m_pData && source->m_desc.m_total > 0 &&
        Allocate(source->m_desc.m_headerReserve, source->m_desc.m_dataSize)) {
        int32_t mode = m_mode;
        m_mode = PACKET_MODE_STACK;
        // From the end, writing the whole buffer moves the cursor down to 0.
        m_desc.m_cursor = m_desc.m_total;
        Write(source->m_desc.m_pData, source->m_desc.m_total);
        m_mode = mode;
    }
    m_info = source->m_info;
}

void PACKET::Share(PACKET* source) {
    FreeBuffer();
    if (!source) return;
    m_desc = source->m_desc;
    m_info = source->m_info;
    source->AddSharer();
}

void PACKET::SetMode(int32_t mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    // The cursor means something else in each mode, so a change starts over with length 0.
    Rewind();
}

void PACKET::Rewind() { m_desc.m_cursor = m_mode == PACKET_MODE_ASSEMBLE ? 0 : m_desc.m_total; }

int32_t PACKET::Seek(int32_t position, int32_t origin) {
    // 64 bits keep the sum from overflowing before it is clamped to 0..total. Origin 2 counts back
    // from the end: with a total of 100, position 20 gives 80.
    int64_t cursor;
    if (origin == 1)
        cursor = int64_t(m_desc.m_cursor) + position;
    else if (origin == 2)
        cursor = int64_t(m_desc.m_total) - position;
    else
        cursor = position;
    if (cursor < 0) cursor = 0;
    if (cursor > m_desc.m_total) cursor = m_desc.m_total;
    m_desc.m_cursor = int32_t(cursor);
    return m_desc.m_cursor;
}

uint8_t* PACKET::GetData() const {
    if (!m_desc.m_pData) return nullptr;
    return m_mode == PACKET_MODE_ASSEMBLE ? m_desc.m_pData : m_desc.m_pData + m_desc.m_cursor;
}

int32_t PACKET::GetLength() const {
    return m_mode == PACKET_MODE_ASSEMBLE ? m_desc.m_cursor : m_desc.m_total - m_desc.m_cursor;
}

bool PACKET::SetLength(int32_t n) {
    bool within = n <= m_desc.m_total;
    if (!within) n = m_desc.m_total;
    if (n < 0) n = 0;
    // In stack mode with a total of 120, length 100 puts the cursor at 20.
    m_desc.m_cursor = m_mode == PACKET_MODE_ASSEMBLE ? n : m_desc.m_total - n;
    return within;
}

// Writes all n bytes or none. A null source only moves the cursor, leaving the bytes as they are.
// With 120 bytes in stack mode, 100 of data move the cursor to 20, and a 20-byte header then fills
// the front.
int32_t PACKET::Write(const void* source, int32_t n) {
    if (n <= 0) return 0;
    if (!m_desc.m_pData) {
        COMM_setlasterror(COMM_ERROR_NO_BUFFER);
        TARN_ASSERT(m_desc.m_pData);
        return 0;
    }
    if (m_mode == PACKET_MODE_ASSEMBLE) {
        if (n > m_desc.m_total - m_desc.m_cursor) {
            COMM_setlasterror(COMM_ERROR_PACKET_OVERFLOW);
            TARN_ASSERT(n <= m_desc.m_total - m_desc.m_cursor);
            return 0;
        }
        if (source) MEM_copy(m_desc.m_pData + m_desc.m_cursor, source, uint32_t(n));
        m_desc.m_cursor += n;
        return n;
    }
    if (n > m_desc.m_cursor) {
        COMM_setlasterror(COMM_ERROR_PACKET_OVERFLOW);
        TARN_ASSERT(n <= m_desc.m_cursor);
        return 0;
    }
    m_desc.m_cursor -= n;
    if (source) MEM_copy(m_desc.m_pData + m_desc.m_cursor, source, uint32_t(n));
    return n;
}

int32_t PACKET::Read(void* destination, int32_t n) {
    if (n <= 0) return 0;
    if (!m_desc.m_pData) {
        COMM_setlasterror(COMM_ERROR_NO_BUFFER);
        return 0;
    }
    // Unlike Write, a read may be short: it gives what there is, and gathering from a stream
    // relies on that.
    if (n > GetLength()) n = GetLength();
    if (n <= 0) return 0;
    if (m_mode == PACKET_MODE_ASSEMBLE) {
        // Assemble mode takes bytes back from the end, the last written first; stack mode takes
        // them from the front. A null destination just drops them.
        m_desc.m_cursor -= n;
        if (destination) MEM_copy(destination, m_desc.m_pData + m_desc.m_cursor, uint32_t(n));
    } else {
        if (destination) MEM_copy(destination, m_desc.m_pData + m_desc.m_cursor, uint32_t(n));
        m_desc.m_cursor += n;
    }
    return n;
}

}  // namespace TARNCOMM
