// MAILBOX: a connection's queue of outgoing messages in one buffer, filled from its start.
// Space is given back only when the mailbox runs empty. A record is a 28-byte header, the data
// and, when a destination was given, an address block (port, 256 characters of host text) at
// the first multiple of 4 behind the data.
#pragma once
#include <cstdint>

#include "cmn/comm/comm.h"

namespace TARNCOMM {

struct MAILBOX_ADDRESS {
    uint16_t m_port;
    char m_host[256];
};
static_assert(sizeof(MAILBOX_ADDRESS) == 258);

struct MAILBOX_MESSAGE {
    uint32_t m_reserved;
    uint32_t m_recordSize;  // to the next record's start, a multiple of 4
    uint32_t m_dataSize;
    uint32_t m_id;
    MAILBOX_ADDRESS* m_pAddress;  // null without destination
    uint8_t m_valid;
    MAILBOX_MESSAGE* m_pNext;

    uint32_t GetId() const { return m_id; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint8_t* GetData() { return m_dataSize ? reinterpret_cast<uint8_t*>(this + 1) : nullptr; }
    const char* GetHost() const { return m_pAddress ? m_pAddress->m_host : nullptr; }
    uint16_t GetPort() const { return m_pAddress ? m_pAddress->m_port : 0; }
    MAILBOX_MESSAGE* GetNext() const { return m_pNext; }
};
// Two 4-byte pointers: the capacity arithmetic counts on a 28-byte header.
static_assert(sizeof(MAILBOX_MESSAGE) == 28);

class MAILBOX : public COMM_BASE_OBJECT {
public:
    enum : uint32_t { kMinCapacity = 1310, kHeaderSize = 28 };

    explicit MAILBOX(uint32_t requestedCapacity);
    ~MAILBOX() override;
    MAILBOX(const MAILBOX&) = delete;
    MAILBOX& operator=(const MAILBOX&) = delete;

    MAILBOX_MESSAGE* Put(uint32_t id, const void* data, uint32_t dataSize, const char* host, uint16_t port);
    bool RemoveFirst();
    bool Clear();
    uint32_t GetFree(uint8_t** writePosition = nullptr) const;
    // Under the lock: another thread may be putting a message meanwhile.
    MAILBOX_MESSAGE* GetFirst() const;
    MAILBOX_MESSAGE* GetLast() const;
    uint32_t GetCount() const;
    uint32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

private:
    mutable COMM_LOCK m_lock;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_capacity;
    uint32_t m_bufferSize;
    MAILBOX_MESSAGE* m_pFirst = nullptr;
    MAILBOX_MESSAGE* m_pLast = nullptr;
    uint32_t m_count = 0;
};

}  // namespace TARNCOMM
