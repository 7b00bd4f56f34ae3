// MODULE_LLPACKET: the reliable datagram layer. It opens a link to the peer with a handshake,
// numbers every outgoing sub-packet and keeps it in the send window until the peer acknowledges
// it, resends with a doubling interval, packs up to three sub-packets into one datagram, puts
// arriving sub-packets back in order before passing them up, and checks the link with pings.
//
// A datagram starts with a 12-byte header: sequence number and link id (32-bit, wire order),
// the flags byte and three zero bytes. A data datagram's body is its sub-packets, each a 16-bit
// length in wire order followed by that many bytes, with consecutive sequence numbers upward
// from the header's.
#pragma once
#include <cstdint>

#include "cmn/comm/llpacket_queue.h"
#include "cmn/comm/module.h"

namespace TARNCOMM {

struct LLPACKET_HEADER {
    uint32_t m_sequence;
    uint32_t m_linkId;
    uint8_t m_flags;  // bits 0-1 sub-packet count, bit 2 reply/ack, bit 3 handshake, bits 4-7 kind
    uint8_t m_zero[3];
};
static_assert(sizeof(LLPACKET_HEADER) == 12);

class MODULE_LLPACKET : public MODULE {
public:
    enum : int32_t { kHeaderSize = 18, kMinEntrySize = 22, kWireHeaderSize = 12 };
    enum : uint8_t { kFlagCount = 0x03, kFlagReply = 0x04, kFlagHandshake = 0x08, kKindPing = 0x10 };
    enum : int32_t { kFirstInterval = 240, kGiveUpInterval = 64000, kKeepAlive = 2000, kPingReply = 2000 };

    MODULE_LLPACKET(uint16_t slots, uint16_t entrySize);
    ~MODULE_LLPACKET() override;
    MODULE* Clone() override;
    int32_t GetHeaderSize() const override { return kHeaderSize; }
    bool SendDown(PACKET* packet) override;
    bool ReceiveUp(PACKET* packet) override;

    // 0 without that queue (0 the receive queue, 1 the send queue), 2 when it is full, else 1.
    int32_t GetQueueState(int32_t which) const;
    bool SendHandshake(uint32_t sequence, bool reply);
    bool SendPing(bool reply);
    bool ServiceSendQueue(uint32_t elapsed);
    bool OnHandshake(const LLPACKET_HEADER* header);
    bool OnPing(const LLPACKET_HEADER* header);
    bool OnData(const LLPACKET_HEADER* header, PACKET* packet);
    void ResetSendQueue();

    uint16_t GetSlots() const { return m_slots; }
    uint16_t GetEntrySize() const { return m_entryDataSize; }
    bool IsLinked() const { return m_linkState == 1; }
    uint32_t GetLinkId() const { return m_linkId; }
    LLPACKET_QUEUE* GetSendQueue() const { return m_pSendQueue; }
    LLPACKET_QUEUE* GetReceiveQueue() const { return m_pReceiveQueue; }

    static void EncodeHeader(const LLPACKET_HEADER& header, uint8_t out[kWireHeaderSize]);
    static LLPACKET_HEADER DecodeHeader(const uint8_t in[kWireHeaderSize]);

private:
    void ReportEvent(int32_t event);
    bool SendBare(const LLPACKET_HEADER& header);
    bool Handshake(uint32_t elapsed, PACKET* packet);
    void KeepAlive();
    LLPACKET_QUEUE_ENTRY* FindDue(uint32_t elapsed, bool* givenUp);
    bool SendDue(LLPACKET_QUEUE_ENTRY* due);
    bool StoreSubPackets(const LLPACKET_HEADER* header, PACKET* packet);
    void DeliverInOrder(const LLPACKET_HEADER* header);

    uint32_t m_unansweredPings = 0;
    int32_t m_keepAliveCountdown = kKeepAlive;
    int32_t m_pingReplyCountdown = kPingReply;
    uint32_t m_lastCheck;
    uint8_t m_pingOutstanding = 0;
    int32_t m_linkState = 0;
    int32_t m_handshakeCountdown = 0;
    uint32_t m_handshakeAttempts = 0;
    uint32_t m_lastSendDown;
    COMM_LOCK m_sendLock;
    COMM_LOCK m_receiveLock;
    uint16_t m_slots;
    uint16_t m_entryDataSize;
    uint32_t m_linkId = 0;
    LLPACKET_QUEUE* m_pSendQueue = nullptr;
    LLPACKET_QUEUE* m_pReceiveQueue = nullptr;
};

}  // namespace TARNCOMM
