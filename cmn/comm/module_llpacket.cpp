// Runs a reliable link over two LLPACKET_QUEUE windows, one for each direction. SendDown queues a
// packet, or takes null as a tick, and uses the time since its last call to drive either Handshake
// or ServiceSendQueue, so resending depends on someone calling it regularly. ReceiveUp reads the
// header and branches to OnHandshake, OnPing or OnData, which change the link state, the ping
// countdowns or the queues. m_sendLock covers queueing and servicing; m_receiveLock covers the
// whole handling of a datagram, including the events and deliveries it causes.
#define TARN_ASSERT_FILE "cmn\\module_llpacket"
#include "cmn/comm/module_llpacket.h"

#include <cstring>

#include "cmn/comm/connection.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/assert.h"

namespace TARNCOMM {

namespace {
const char kHeaderFormat[] = "I2";
const char kLengthFormat[] = "S1";
// Must not exceed 3: SendDue counts sub-packets in the two low flag bits, and a fourth would carry
// into kFlagReply.
const int32_t kSubPacketsPerDatagram = 3;

// Zero stands for no link yet, so a counter that reads zero must not become the id.
uint32_t NewLinkId() {
    uint32_t id = COMM_cputicks();
    return id ? id : 1;
}
}  // namespace

// Members are set up in the order of their declaration, so m_lastCheck is ready when
// m_lastSendDown copies it, and the raised slot count and entry size are ready when the queues are
// built in the body.
MODULE_LLPACKET::MODULE_LLPACKET(uint16_t slots, uint16_t entrySize)
    : MODULE(MODULE_TYPE_LLPACKET),
      m_lastCheck(COMM_msec()),
      m_lastSendDown(m_lastCheck),
      m_slots(slots ? slots : 1),
      m_entryDataSize(entrySize < kMinEntrySize ? uint16_t(kMinEntrySize) : entrySize) {
    m_pSendQueue = new LLPACKET_QUEUE(m_slots, m_entryDataSize);
    m_pReceiveQueue = new LLPACKET_QUEUE(m_slots, m_entryDataSize);
}

MODULE_LLPACKET::~MODULE_LLPACKET() {
    delete m_pSendQueue;
    delete m_pReceiveQueue;
}

// The copy gets the same sizes but empty queues and no link; it has to do its own handshake.
MODULE* MODULE_LLPACKET::Clone() { return new MODULE_LLPACKET(m_slots, m_entryDataSize); }

void MODULE_LLPACKET::EncodeHeader(const LLPACKET_HEADER& header, uint8_t out[kWireHeaderSize]) {
    // Works on a copy, so the caller's header stays in host order.
    LLPACKET_HEADER wire = header;
    COMM_tonet(&wire, kHeaderFormat);
    std::memcpy(out, &wire, kWireHeaderSize);
}

LLPACKET_HEADER MODULE_LLPACKET::DecodeHeader(const uint8_t in[kWireHeaderSize]) {
    LLPACKET_HEADER header;
    std::memcpy(&header, in, kWireHeaderSize);
    COMM_fromnet(&header, kHeaderFormat);
    return header;
}

int32_t MODULE_LLPACKET::GetQueueState(int32_t which) const {
    const LLPACKET_QUEUE* queue = which == 0 ? m_pReceiveQueue : which == 1 ? m_pSendQueue : nullptr;
    if (!queue || queue->GetSlots() == 0) return 0;
    return queue->IsFull() ? 2 : 1;
}

void MODULE_LLPACKET::ReportEvent(int32_t event) {
    CONNECTION* connection = GetConnection();
    if (connection) connection->Notify(event, COMM_PARAM(connection), 4, connection);
}

void MODULE_LLPACKET::ResetSendQueue() { m_pSendQueue->Reset(COMM_msec(), 0); }

// ---- sending ----

bool MODULE_LLPACKET::SendBare(const LLPACKET_HEADER& header) {
    // The header is the whole datagram here. The packet belongs to this method and is deleted as
    // soon as PassDown returns, so the layers below must not keep the pointer.
    PACKET* packet = new PACKET(nullptr, GetTotalHeaderSize(), kWireHeaderSize);
    if (!packet) return false;
    uint8_t wire[kWireHeaderSize];
    EncodeHeader(header, wire);
    packet->Write(wire, kWireHeaderSize);
    bool sent = PassDown(packet);
    delete packet;
    return sent;
}

bool MODULE_LLPACKET::SendHandshake(uint32_t sequence, bool reply) {
    // m_linkId must be set before this call. The flags come out as 0x08 for a request and 0x0C for
    // a reply.
    LLPACKET_HEADER header = {sequence, m_linkId, uint8_t(kFlagHandshake | (reply ? kFlagReply : 0)), {0, 0, 0}};
    return SendBare(header);
}

bool MODULE_LLPACKET::SendPing(bool reply) {
    // Pings carry link id 0, and OnPing does not compare ids, so a ping is answered even before a
    // link stands.
    LLPACKET_HEADER header = {0, 0, uint8_t(kKindPing | (reply ? kFlagReply : 0)), {0, 0, 0}};
    return SendBare(header);
}

bool MODULE_LLPACKET::SendDown(PACKET* packet) {
    if (IsBypassed()) return PassDown(packet);
    CONNECTION* connection = GetConnection();
    if (!connection) return false;
    bool result = true;
    {
        COMM_LOCKED locked(m_sendLock);
        bool refused = false;
        if (packet) {
            // a packet is never split: the layer above must keep to the entry size
            if (packet->GetLength() > int32_t(m_entryDataSize)) {
                connection->Notify(COMM_EVENT_ERROR, COMM_ERROR_PACKET_OVERFLOW, packet->GetInfo()->m_id, connection);
                refused = true;
            } else if (!m_pSendQueue->Add(packet)) {
                connection->Notify(COMM_EVENT_ERROR, COMM_ERROR_QUEUE_FULL, packet->GetInfo()->m_id, connection);
                refused = true;
            } else {
                packet->SetStatus(PACKET_STATUS_QUEUED);
            }
            result = !refused;
        }
        // A refused packet leaves m_lastSendDown alone, so the time passed is charged in full to
        // the countdowns at the next call. An accepted packet is in the queue even without a link
        // and goes out once the handshake is done.
        if (!refused) {
            uint32_t now = COMM_msec();
            uint32_t elapsed = now - m_lastSendDown;
            m_lastSendDown = now;
            result = IsLinked() ? ServiceSendQueue(elapsed) : Handshake(elapsed, packet);
        }
    }
    // A tick drops the result of the servicing above and goes on to the modules below, whether or
    // not something was due here.
    if (packet) return result;
    if (connection->GetProtocol() == COMM_PROTOCOL_UDP && IsLinked()) KeepAlive();
    return PassDown(nullptr);
}

// Not linked: a passive side waits for the peer's request; a connected one asks again at a
// doubling interval and gives up once the interval would pass 64 seconds.
bool MODULE_LLPACKET::Handshake(uint32_t elapsed, PACKET* packet) {
    if (!GetConnection()->IsConnected()) return false;
    m_handshakeCountdown -= int32_t(elapsed);
    if (m_handshakeCountdown <= 0) {
        // The id is made once and kept for the repeats, so a reply to an earlier request still
        // matches.
        if (m_linkId == 0) m_linkId = NewLinkId();
        // The request carries the base of the send window, and the peer starts its receive window
        // there.
        SendHandshake(m_pSendQueue->GetBase(), false);
        // The countdown starts at 0, so the first call asks at once. The waits are 240, 480 and so
        // on up to 240 << 8 = 61440; the tenth request would give 122880, which is over 64000 and
        // ends in the report.
        m_handshakeCountdown = kFirstInterval << m_handshakeAttempts;
        if (m_handshakeCountdown > kGiveUpInterval) {
            ReportEvent(COMM_EVENT_DISCONNECTED);
            return false;
        }
        ++m_handshakeAttempts;
    }
    if (packet) packet->SetStatus(PACKET_STATUS_SENT);
    return true;
}

void MODULE_LLPACKET::KeepAlive() {
    uint32_t now = COMM_msec();
    // The unsigned difference stays right when the millisecond counter wraps. This clock is
    // separate from m_lastSendDown, which also moves when packets are sent.
    int32_t elapsed = int32_t(now - m_lastCheck);
    m_lastCheck = now;
    // One of two countdowns runs at a time: the wait for a reply while a ping is out, otherwise
    // the pause before the next ping.
    if (m_pingOutstanding) {
        m_pingReplyCountdown -= elapsed;
    } else {
        m_keepAliveCountdown -= elapsed;
        if (m_keepAliveCountdown <= 0) {
            m_pingReplyCountdown = kPingReply;
            m_pingOutstanding = 1;
            SendPing(false);
        }
    }
    if (m_pingReplyCountdown <= 0 && m_pingOutstanding) {
        m_pingOutstanding = 0;
        // Three expired pings are counted and the fourth is reported.
        if (m_unansweredPings >= 3) {
            m_unansweredPings = 0;
            ReportEvent(COMM_EVENT_DISCONNECTED);
        } else {
            ++m_unansweredPings;
            // Makes the next tick send a new ping without the usual pause.
            m_keepAliveCountdown = 0;
        }
    }
}

// The first entry from the base whose resend countdown ran out, or null; *givenUp when that
// entry has had its last try.
LLPACKET_QUEUE_ENTRY* MODULE_LLPACKET::FindDue(uint32_t elapsed, bool* givenUp) {
    *givenUp = false;
    LLPACKET_QUEUE_ENTRY* base = m_pSendQueue->GetBaseEntry();
    LLPACKET_QUEUE_ENTRY* entry = base;
    do {
        // The first free entry is taken as the end of the window.
        if (entry->m_free) return nullptr;
        entry->m_countdown -= int32_t(elapsed);
        // An entry is given up after its tenth send, whose interval is 240 << 9 = 122880; the
        // ninth had 61440, still below the limit of 64000. The last interval is waited out before
        // this is noticed.
        if (entry->m_countdown <= 0) {
            *givenUp = entry->m_interval >= kGiveUpInterval;
            return entry;
        }
        entry = entry->m_pNext;
    } while (entry != base);
    return nullptr;
}

bool MODULE_LLPACKET::ServiceSendQueue(uint32_t elapsed) {
    if (m_pSendQueue->IsEmpty()) return false;
    bool givenUp;
    // Finds at most one due entry, so one call sends at most one data datagram.
    LLPACKET_QUEUE_ENTRY* due = FindDue(elapsed, &givenUp);
    if (!due) return PassDown(nullptr);
    if (givenUp) {
        m_pSendQueue->ClearEntry(due);
        // The link is marked down before the event, so a callback that asks IsLinked already sees
        // it gone. The reset then drops the remaining entries, which belonged to the old link.
        m_linkState = 0;
        ReportEvent(COMM_EVENT_DISCONNECTED);
        ResetSendQueue();
        return false;
    }
    return SendDue(due);
}

// One datagram: the due entry and up to two older ones towards the base, oldest first.
bool MODULE_LLPACKET::SendDue(LLPACKET_QUEUE_ENTRY* due) {
    PACKET* datagram = new PACKET(nullptr, GetTotalHeaderSize(), kSubPacketsPerDatagram * m_entryDataSize + 1);
    if (!datagram) return false;
    LLPACKET_HEADER header = {0, m_linkId, 0, {0, 0, 0}};
    LLPACKET_QUEUE_ENTRY* base = m_pSendQueue->GetBaseEntry();
    uint32_t now = COMM_msec();
    LLPACKET_QUEUE_ENTRY* entry = due;
    // Write puts bytes in front of what is there, so the walk goes from the newest entry back to
    // the oldest, and for each the data is written before its length. After the last round
    // m_sequence holds the oldest number, which is that of the first sub-packet.
    for (int32_t taken = 0; taken < kSubPacketsPerDatagram && entry && !entry->m_free; ++taken) {
        datagram->SetInfo(entry->m_packet.GetInfo());
        header.m_sequence = entry->m_sequence;
        int32_t size = entry->m_packet.GetLength();
        TARN_ASSERT(size < 65536);
        datagram->Write(entry->m_packet.GetData(), size);
        uint16_t length = uint16_t(size);
        COMM_tonet(&length, kLengthFormat);
        datagram->Write(&length, 2);
        entry->m_lastSend = now;
        // Entries that merely ride along are treated as sent too: their interval doubles and their
        // countdown starts again.
        entry->m_interval = kFirstInterval << entry->m_sendCount;
        entry->m_countdown = entry->m_interval;
        ++entry->m_sendCount;
        ++header.m_flags;
        // The entries form a ring, and stepping back from the base would lead to its far end.
        if (entry == base) break;
        entry = entry->m_pPrev;
    }
    uint8_t wire[kWireHeaderSize];
    EncodeHeader(header, wire);
    datagram->Write(wire, kWireHeaderSize);
    PassDown(datagram);
    delete datagram;
    return true;
}

// ---- receiving ----

bool MODULE_LLPACKET::ReceiveUp(PACKET* packet) {
    if (IsBypassed() || !packet) return PassUp(packet);
    // Held until the datagram is dealt with, so the sub-packets of two datagrams cannot mix on
    // their way up.
    COMM_LOCKED locked(m_receiveLock);
    // a datagram too short for its header carries nothing of this layer
    if (packet->GetLength() < kWireHeaderSize) return false;
    uint8_t wire[kWireHeaderSize];
    packet->Read(wire, kWireHeaderSize);
    LLPACKET_HEADER header = DecodeHeader(wire);
    // The handshake bit is tested before the kind, so it wins when both are set.
    if (header.m_flags & kFlagHandshake) return OnHandshake(&header);
    if ((header.m_flags & 0xF0) == kKindPing) return OnPing(&header);
    return OnData(&header, packet);
}

bool MODULE_LLPACKET::OnHandshake(const LLPACKET_HEADER* header) {
    if (header->m_flags & kFlagReply) {
        // A reply answers our own request: none outstanding, or another link's, moves nothing.
        if (IsLinked() || m_handshakeAttempts == 0 || header->m_linkId != m_linkId) return false;
    }
    m_pReceiveQueue->SetBase(header->m_sequence);
    if (!(header->m_flags & kFlagReply)) {
        if (m_linkId != 0 && IsLinked() && header->m_linkId != m_linkId) {
            // the peer started afresh
            m_linkState = 0;
            ReportEvent(COMM_EVENT_DISCONNECTED);
            ResetSendQueue();
        }
        if (!IsLinked()) {
            // The peer's id is adopted before the reply, because SendHandshake puts m_linkId into
            // the header.
            m_linkId = header->m_linkId;
            SendHandshake(header->m_sequence, true);
        }
    }
    if (!IsLinked()) {
        m_linkState = 1;
        ReportEvent(COMM_EVENT_CONNECTED);
    }
    return true;
}

bool MODULE_LLPACKET::OnPing(const LLPACKET_HEADER* header) {
    TARN_ASSERT(header);
    if (!header) return false;
    if (!(header->m_flags & kFlagReply)) {
        SendPing(true);
    } else {
        m_pingOutstanding = 0;
        m_keepAliveCountdown = kKeepAlive;
        m_pingReplyCountdown = kPingReply;
    }
    return true;
}

bool MODULE_LLPACKET::OnData(const LLPACKET_HEADER* header, PACKET* packet) {
    if (!packet || header->m_linkId != m_linkId) return false;
    // Tested before the body is read: an acknowledgement repeats the count bits of the datagram it
    // answers but has no sub-packets behind it.
    if (header->m_flags & kFlagReply) {
        m_pSendQueue->Acknowledge(header->m_sequence);
        return true;
    }
    if (!StoreSubPackets(header, packet)) return false;
    DeliverInOrder(header);
    return true;
}

// Stores the sub-packets at or above the receive base; false when there was none. A length
// that runs past the end of the datagram ends it: what follows cannot be trusted.
bool MODULE_LLPACKET::StoreSubPackets(const LLPACKET_HEADER* header, PACKET* packet) {
    int32_t count = header->m_flags & kFlagCount;
    bool any = false;
    uint32_t sequence = header->m_sequence;
    for (int32_t i = 0; i < count; ++i, ++sequence) {
        uint16_t length = 0;
        if (packet->GetLength() < 2) break;
        packet->Read(&length, 2);
        COMM_fromnet(&length, kLengthFormat);
        if (length > packet->GetLength()) break;
        // Only the window's slots: a number far ahead would hold a slot that its turn never reaches.
        if (sequence - m_pReceiveQueue->GetBase() < m_pReceiveQueue->GetSlots()) {
            // Numbers below the base are left out by the same unsigned test: with base 7, number 5
            // gives 0xFFFFFFFE, far above the slot count.
            m_pReceiveQueue->Store(sequence, packet->GetData(), length);
            any = true;
        }
        // Skips the body even when it was not stored, so that the next read finds the following
        // length.
        packet->Read(nullptr, length);
    }
    return any;
}

// Acknowledges the newest sub-packet of the run that starts at the receive base, then passes
// the run up in order. A gap at the base holds everything back.
void MODULE_LLPACKET::DeliverInOrder(const LLPACKET_HEADER* header) {
    LLPACKET_QUEUE_ENTRY* base = m_pReceiveQueue->GetBaseEntry();
    uint32_t expected = m_pReceiveQueue->GetBase();
    LLPACKET_QUEUE_ENTRY* newest = nullptr;
    int32_t run = 0;
    for (LLPACKET_QUEUE_ENTRY* entry = base; !entry->m_free && entry->m_sequence == expected;) {
        newest = entry;
        ++run;
        ++expected;
        entry = entry->m_pNext;
        // Ends the walk after one full round when all slots belong to the run.
        if (entry == base) break;
    }
    if (!newest) return;
    // With base 4 and numbers 5 and 6 already stored, the arrival of 4 gives a run of three, one
    // acknowledgement for 6 and a new base of 7. It confirms arrival only: it goes out before
    // PassUp, whose result is ignored.
    LLPACKET_HEADER ack = {newest->m_sequence, header->m_linkId, uint8_t(header->m_flags | kFlagReply), {0, 0, 0}};
    SendBare(ack);
    m_pReceiveQueue->SetBase(newest->m_sequence + 1);
    // Starts from the entry remembered above, since the queue's base has already moved past the
    // run.
    LLPACKET_QUEUE_ENTRY* entry = base;
    for (int32_t i = 0; i < run; ++i) {
        LLPACKET_QUEUE_ENTRY* next = entry->m_pNext;
        PassUp(&entry->m_packet);
        m_pReceiveQueue->ClearEntry(entry);
        entry = next;
    }
}

}  // namespace TARNCOMM
