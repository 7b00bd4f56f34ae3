// Keeps numbered sub-packets in a ring built from two allocations, one for the entries and one
// table whose equal slices hold their bytes. Add gives a packet the next number, while Store files
// data under a number the caller names; both refuse a slot that is taken. Acknowledge frees
// entries from m_base up to a number and moves m_base past it, which makes room for Add again. If
// an allocation fails, the queue has zero slots and takes nothing.
#define TARN_ASSERT_FILE "cmn\\llpacket_queue"
#include "cmn/comm/llpacket_queue.h"

#include <new>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

LLPACKET_QUEUE_ENTRY::LLPACKET_QUEUE_ENTRY() : m_packet(nullptr, 0, 0) {}

// Leaves m_slotID and the two links alone: they belong to the slot, not to its contents, and must
// outlast each use.
void LLPACKET_QUEUE_ENTRY::Clear() {
    m_packet.Clear();
    m_sequence = 0;
    m_lastSend = 0;
    m_countdown = 0;
    m_interval = 0;
    m_sendCount = 0;
    m_free = 1;
}

// The entry size is rounded up to a multiple of 4: 1022 becomes (1022 + 3) & ~3 = 1024.
LLPACKET_QUEUE::LLPACKET_QUEUE(uint32_t slots, uint32_t entrySize)
    : COMM_BASE_OBJECT(COMM_TYPE_LLPACKET_QUEUE), m_slots(slots), m_entryDataSize((entrySize + 3) & ~3u) {
    if (m_slots) {
        void* raw = ::operator new(sizeof(LLPACKET_QUEUE_ENTRY) * m_slots, std::nothrow);
        m_pTable = static_cast<uint8_t*>(COMM_alloc("llpacket_queue table", int32_t(GetTableSize()), 0));
        // Either both allocations stand or neither does. With m_slots at 0 and m_pEntries null,
        // the loops below do nothing and GetEntry returns null.
        if (!raw || !m_pTable) {
            ::operator delete(raw);
            MEM_free(m_pTable);
            m_pTable = nullptr;
            m_slots = 0;
        } else {
            MEM_fill(m_pTable, 0, GetTableSize());
            m_pEntries = static_cast<LLPACKET_QUEUE_ENTRY*>(raw);
        }
    }
    for (uint32_t i = 0; i < m_slots; ++i) {
        LLPACKET_QUEUE_ENTRY* entry = new (&m_pEntries[i]) LLPACKET_QUEUE_ENTRY();
        entry->m_slotID = i;
        entry->m_packet.Attach(m_pTable + i * m_entryDataSize, 0, int32_t(m_entryDataSize), nullptr);
        entry->Clear();
    }
    for (uint32_t i = 0; i < m_slots; ++i) {
        m_pEntries[i].m_pNext = &m_pEntries[(i + 1) % m_slots];
        // m_slots is added first because the index is unsigned. For slot 0 of 3, (0 + 3 - 1) % 3 =
        // 2, whereas 0 - 1 would wrap to 4294967295 and give slot 0.
        m_pEntries[i].m_pPrev = &m_pEntries[(i + m_slots - 1) % m_slots];
    }
    Reset(COMM_msec(), 0);
}

// Placement new built the entries in raw memory, so their destructors are called by hand before it
// is released. The table goes last, since the packets point into it.
LLPACKET_QUEUE::~LLPACKET_QUEUE() {
    COMM_LOCKED locked(m_lock);
    for (uint32_t i = 0; i < m_slots; ++i) m_pEntries[i].~LLPACKET_QUEUE_ENTRY();
    ::operator delete(m_pEntries);
    m_pEntries = nullptr;
    MEM_free(m_pTable);
    m_pTable = nullptr;
    m_slots = 0;
}

bool LLPACKET_QUEUE::Reset(uint32_t time, uint32_t sequence) {
    if (!m_pEntries) return false;
    COMM_LOCKED locked(m_lock);
    m_resetTime = time;
    m_next = sequence;
    m_base = sequence;
    for (uint32_t i = 0; i < m_slots; ++i) ClearEntry(&m_pEntries[i]);
    return true;
}

// Finds the slot for a number, which may be free or hold another number, so a caller that needs
// the exact one compares m_sequence.
LLPACKET_QUEUE_ENTRY* LLPACKET_QUEUE::GetEntry(uint32_t sequence) const {
    if (!m_pEntries) return nullptr;
    return &m_pEntries[sequence % m_slots];
}

// A taken slot means a full window: with 4 slots, number 4 needs slot 0, which number 0 holds
// until acknowledged. m_next advances only on success, so a refused packet uses up no number.
LLPACKET_QUEUE_ENTRY* LLPACKET_QUEUE::Add(const PACKET* packet) {
    if (!packet || !m_pEntries) return nullptr;
    uint32_t slotID = m_next % m_slots;
    LLPACKET_QUEUE_ENTRY* entry = GetEntry(m_next);
    TARN_ASSERT(slotID == entry->m_slotID);
    if (!entry->m_free) return nullptr;
    COMM_LOCKED locked(m_lock);
    int32_t dataSize = packet->GetLength();
    TARN_ASSERT(dataSize <= int32_t(m_entryDataSize));
    if (dataSize > int32_t(m_entryDataSize)) return nullptr;
    entry->m_sequence = m_next;
    entry->m_free = 0;
    entry->m_sendCount = 0;
    entry->m_countdown = 0;
    entry->m_packet.SetInfo(packet->GetInfo());
    entry->m_packet.Rewind();
    entry->m_packet.Write(packet->GetData(), dataSize);
    ++m_next;
    return entry;
}

// A taken slot is refused whether it holds the same number or another that shares the slot. m_next
// and m_base stay as they are.
LLPACKET_QUEUE_ENTRY* LLPACKET_QUEUE::Store(uint32_t sequence, const void* data, int32_t length) {
    LLPACKET_QUEUE_ENTRY* entry = GetEntry(sequence);
    if (!entry || !entry->m_free) return nullptr;
    if (length < 0 || length > int32_t(m_entryDataSize)) return nullptr;
    COMM_LOCKED locked(m_lock);
    entry->Clear();
    entry->m_sequence = sequence;
    entry->m_packet.Rewind();
    entry->m_packet.Write(data, length);
    entry->m_free = 0;
    return entry;
}

// With 8 slots and 3 to 6 queued, Acknowledge(5) follows the links from slot 3, clears 3, 4 and 5
// and sets m_base to 6.
bool LLPACKET_QUEUE::Acknowledge(uint32_t sequence) {
    LLPACKET_QUEUE_ENTRY* base = GetBaseEntry();
    if (!base || sequence < m_base) return false;
    // the slot must hold that very sub-packet: a stale number would free newer ones unsent
    LLPACKET_QUEUE_ENTRY* acknowledged = GetEntry(sequence);
    if (acknowledged->m_free || acknowledged->m_sequence != sequence) return false;
    COMM_LOCKED locked(m_lock);
    LLPACKET_QUEUE_ENTRY* entry = base;
    for (uint32_t i = 0; i < m_slots; ++i) {
        bool last = entry == acknowledged;
        ClearEntry(entry);
        if (last) break;
        entry = entry->m_pNext;
    }
    m_base = sequence + 1;
    return true;
}

// With zero slots both this and IsFull return true, as neither loop finds an entry to object.
bool LLPACKET_QUEUE::IsEmpty() const {
    for (uint32_t i = 0; i < m_slots; ++i)
        if (!m_pEntries[i].m_free) return false;
    return true;
}

bool LLPACKET_QUEUE::IsFull() const {
    for (uint32_t i = 0; i < m_slots; ++i)
        if (m_pEntries[i].m_free) return false;
    return true;
}

void LLPACKET_QUEUE::ClearEntry(LLPACKET_QUEUE_ENTRY* entry) {
    if (entry) entry->Clear();
}

void LLPACKET_QUEUE::Dump(const char* name) const {
    COMM_printf("LLPACKET QUEUE: %s\n", name ? name : " ");
    for (uint32_t i = 0; i < m_slots; ++i) {
        const LLPACKET_QUEUE_ENTRY& entry = m_pEntries[i];
        char text[9] = "_empty_ ";
        if (!entry.m_free) {
            // At most 8 bytes are shown, which leaves the ninth char of text for the terminator.
            int32_t n = entry.m_packet.GetLength() < 8 ? entry.m_packet.GetLength() : 8;
            MEM_copy(text, entry.m_packet.GetData(), uint32_t(n));
            text[n] = 0;
        }
        COMM_printf("   %c [%2d]: %s  pID=%d\n", &entry == GetBaseEntry() ? '*' : ' ', int(entry.m_slotID),
                    entry.m_free ? "_empty_    " : text, int(entry.m_sequence));
    }
}

}  // namespace TARNCOMM
