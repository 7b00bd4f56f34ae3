// MODULE_PACKETIZER: message boundaries over a byte stream. Each message leaves as chunks of
// at most the connection's max packet, each behind a 20-byte header (magic "PKTZ", message id,
// total size, chunk index, chunk size, four flag bytes), and is gathered again from whatever
// pieces the stream delivers.
#pragma once
#include <cstdint>

#include "cmn/comm/module.h"

namespace TARNCOMM {

class PACKET;

struct PACKETIZER_HEADER {
    uint32_t m_magic;
    uint32_t m_id;
    uint32_t m_total;
    uint16_t m_index;
    uint16_t m_size;
    uint8_t m_flags[4];
};

class MODULE_PACKETIZER : public MODULE {
public:
    enum : int32_t { kHeaderSize = 20 };
    enum : uint32_t { kMagic = 0x5A544B50 };
    // The largest message the game sends; anything larger is a broken or hostile stream.
    enum : uint32_t { kMaxMessage = 65536 };

    MODULE_PACKETIZER();
    ~MODULE_PACKETIZER() override;

    bool Reset() override;
    MODULE* Clone() override { return new MODULE_PACKETIZER(); }
    bool SendDown(PACKET* packet) override;
    bool ReceiveUp(PACKET* packet) override;
    int32_t GetHeaderSize() const override { return kHeaderSize; }
    bool SendChunk(PACKET* packet, PACKETIZER_HEADER* header);
    bool IsReceiving() const { return m_receiving != 0; }

    static void EncodeHeader(const PACKETIZER_HEADER& header, uint8_t* bytes);
    static void DecodeHeader(const uint8_t* bytes, PACKETIZER_HEADER* header);

private:
    enum : int32_t { SEND_START = 0, SEND_CHUNK = 1, SEND_CHUNK_SENT = 3, SEND_DONE = 4 };
    enum : int32_t { RECV_HEADER = 0, RECV_HEADER_DONE = 1, RECV_CHUNK = 2, RECV_CHUNK_DONE = 3, RECV_MESSAGE_DONE = 4 };

    bool ParkInMailbox(PACKET* packet);
    void FlushParked();
    void SendStep(PACKET* packet);
    void AfterSendStep();
    bool ReceiveStep(PACKET* packet, bool* needBytes);
    bool GatherHeader(PACKET* packet, bool* needBytes);
    bool TakeHeader();
    bool HeaderIsSound(const PACKETIZER_HEADER& header) const;
    void GatherChunk(PACKET* packet, bool* needBytes);
    bool TakeChunk();
    bool GrowPending(int32_t more);
    void PassMessageUp();
    void DropPending();
    void StreamBroken();

    int32_t m_sendState = SEND_START;
    PACKETIZER_HEADER m_sendHeader;
    uint8_t m_receiving = 0;
    int32_t m_receiveState = RECV_HEADER;
    PACKETIZER_HEADER m_header;
    uint8_t m_gathering[kHeaderSize];
    PACKETIZER_HEADER m_previousHeader;
    int32_t m_headerBytes = 0;
    uint8_t* m_pInChunkBuffer = nullptr;
    int32_t m_chunkBytes = 0;
    PACKET* m_pPendingInPacket = nullptr;
};

}  // namespace TARNCOMM
