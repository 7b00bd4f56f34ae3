// LLPACKET_QUEUE: the sliding window of the reliable datagram layer, a fixed ring of entries that
// each hold one sub-packet and its sequence number. The entry for sequence s always lies in slot
// s modulo the slot count. The sending side keeps the sub-packets the peer has not acknowledged
// yet; the receiving side keeps those that arrived ahead of the next one expected.
#pragma once
#include <cstdint>

#include "cmn/comm/comm.h"
#include "cmn/comm/packet.h"

namespace TARNCOMM {

class LLPACKET_QUEUE_ENTRY {
public:
    LLPACKET_QUEUE_ENTRY();
    void Clear();

    uint32_t m_typeId = COMM_TYPE_LLPACKET_ENTRY;
    PACKET m_packet;  // over the entry's slice of the table, never freed
    LLPACKET_QUEUE_ENTRY* m_pPrev = nullptr;
    LLPACKET_QUEUE_ENTRY* m_pNext = nullptr;
    uint32_t m_sequence = 0;
    uint32_t m_lastSend = 0;
    int32_t m_countdown = 0;
    int32_t m_interval = 0;
    uint32_t m_slotID = 0;
    uint32_t m_sendCount = 0;
    uint8_t m_free = 1;
};

class LLPACKET_QUEUE : public COMM_BASE_OBJECT {
public:
    LLPACKET_QUEUE(uint32_t slots, uint32_t entrySize);
    ~LLPACKET_QUEUE() override;
    LLPACKET_QUEUE(const LLPACKET_QUEUE&) = delete;
    LLPACKET_QUEUE& operator=(const LLPACKET_QUEUE&) = delete;

    bool Reset(uint32_t time, uint32_t sequence);
    LLPACKET_QUEUE_ENTRY* Add(const PACKET* packet);
    LLPACKET_QUEUE_ENTRY* Store(uint32_t sequence, const void* data, int32_t length);
    bool Acknowledge(uint32_t sequence);
    bool IsEmpty() const;
    bool IsFull() const;
    LLPACKET_QUEUE_ENTRY* GetEntry(uint32_t sequence) const;
    uint32_t GetBase() const { return m_base; }
    void SetBase(uint32_t sequence) { m_base = sequence; }
    LLPACKET_QUEUE_ENTRY* GetBaseEntry() const { return GetEntry(m_base); }
    void ClearEntry(LLPACKET_QUEUE_ENTRY* entry);
    void Dump(const char* name) const;

    uint32_t GetSlots() const { return m_slots; }
    uint32_t GetEntryDataSize() const { return m_entryDataSize; }
    uint32_t GetTableSize() const { return m_slots * m_entryDataSize; }
    uint32_t GetNext() const { return m_next; }

private:
    uint32_t m_slots;
    LLPACKET_QUEUE_ENTRY* m_pEntries = nullptr;
    uint32_t m_entryDataSize;
    uint8_t* m_pTable = nullptr;
    COMM_LOCK m_lock;
    uint32_t m_resetTime = 0;
    uint32_t m_next = 0;
    uint32_t m_base = 0;
};

}  // namespace TARNCOMM
