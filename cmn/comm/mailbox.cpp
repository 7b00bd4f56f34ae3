// Keeps outgoing messages as linked records laid end to end in one zeroed buffer. Put writes
// behind m_pLast, GetFirst hands out the oldest record and RemoveFirst unlinks it, so the usual
// round is Put, GetFirst, RemoveFirst. Because the write position comes from m_pLast alone, it
// returns to the buffer's start only once the list is empty. The methods that touch the list take
// m_lock, some of them while already holding it.
#define TARN_ASSERT_FILE "cmn\\mailbox"
#include "cmn/comm/mailbox.h"

#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

namespace {
uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }
}  // namespace

MAILBOX::MAILBOX(uint32_t requestedCapacity) : COMM_BASE_OBJECT(COMM_TYPE_MAILBOX) {
    m_capacity = requestedCapacity < kMinCapacity ? uint32_t(kMinCapacity) : requestedCapacity;
    // The extra 28 bytes are not part of the capacity. They take up the rounding to multiples of
    // 4, by which a record may end past the capacity, as one of 1312 bytes does in a box of 1310.
    m_bufferSize = m_capacity + kHeaderSize;
    m_pBuffer = static_cast<uint8_t*>(COMM_alloc("mail box buffer", int32_t(m_bufferSize), 0));
    if (m_pBuffer)
        MEM_fill(m_pBuffer, 0, m_bufferSize);
    else
        m_capacity = 0;  // refuses every message
}

MAILBOX::~MAILBOX() {
    Clear();
    MEM_free(m_pBuffer);
}

// Under the lock: the sending thread asks while the driver's thread takes messages out.
uint32_t MAILBOX::GetFree(uint8_t** writePosition) const {
    COMM_LOCKED locked(m_lock);
    uint8_t* at = m_pBuffer;
    uint32_t free = m_capacity;
    if (m_pLast) {
        at = reinterpret_cast<uint8_t*>(m_pLast) + m_pLast->m_recordSize;
        uint32_t used = uint32_t(at - m_pBuffer);
        free = used > m_capacity ? 0 : m_capacity - used;
    }
    if (writePosition) *writePosition = at;
    return free;
}

MAILBOX_MESSAGE* MAILBOX::Put(uint32_t id, const void* data, uint32_t dataSize, const char* host, uint16_t port) {
    COMM_LOCKED locked(m_lock);
    uint8_t* at;
    // GetFree takes m_lock a second time on this thread, so the lock has to be re-entrant.
    GetFree(&at);
    uint32_t offset = RoundUp4(uint32_t(at - m_pBuffer));
    uint64_t needed = uint64_t(dataSize) + kHeaderSize + (host ? sizeof(MAILBOX_ADDRESS) : 0);
    // The offset is tested first, since otherwise the unsigned subtraction would wrap. needed has
    // 64 bits so that a huge dataSize cannot overflow it and seem to fit.
    if (!m_pBuffer || offset > m_capacity || needed > m_capacity - offset) {
        COMM_setlasterror(COMM_ERROR_MAILBOX_FULL);
        return nullptr;
    }
    auto* message = reinterpret_cast<MAILBOX_MESSAGE*>(m_pBuffer + offset);
    message->m_id = id;
    message->m_dataSize = dataSize;
    if (dataSize) MEM_copy(message + 1, data, dataSize);
    uint32_t end = kHeaderSize + dataSize;
    message->m_pAddress = nullptr;
    if (host) {
        uint32_t blockAt = RoundUp4(end);
        auto* address = reinterpret_cast<MAILBOX_ADDRESS*>(reinterpret_cast<uint8_t*>(message) + blockAt);
        address->m_port = port;
        // 255 characters at most, so the text always ends inside the block
        std::strncpy(address->m_host, host, sizeof(address->m_host) - 1);
        address->m_host[sizeof(address->m_host) - 1] = 0;
        message->m_pAddress = address;
        end = blockAt + sizeof(MAILBOX_ADDRESS);
    }
    message->m_recordSize = RoundUp4(end);
    message->m_valid = 1;
    message->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = message;
    else
        m_pFirst = message;
    m_pLast = message;
    ++m_count;
    return message;
}

bool MAILBOX::RemoveFirst() {
    COMM_LOCKED locked(m_lock);
    MAILBOX_MESSAGE* message = m_pFirst;
    if (!message) return true;
    m_pFirst = message->m_pNext;
    // With m_pLast cleared as well, the next Put starts at offset 0 again.
    if (!m_pFirst) m_pLast = nullptr;
    if (message->m_dataSize) MEM_fill(message + 1, 0, message->m_dataSize);
    --m_count;
    return true;
}

MAILBOX_MESSAGE* MAILBOX::GetFirst() const {
    COMM_LOCKED locked(m_lock);
    return m_pFirst;
}

MAILBOX_MESSAGE* MAILBOX::GetLast() const {
    COMM_LOCKED locked(m_lock);
    return m_pLast;
}

uint32_t MAILBOX::GetCount() const {
    COMM_LOCKED locked(m_lock);
    return m_count;
}

bool MAILBOX::Clear() {
    COMM_LOCKED locked(m_lock);
    // RemoveFirst leaves the headers of removed records in the buffer, and they outlast a Clear of
    // an empty box because the fill is skipped.
    if (m_pFirst && m_pBuffer) MEM_fill(m_pBuffer, 0, m_bufferSize);
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_count = 0;
    return true;
}

}  // namespace TARNCOMM
