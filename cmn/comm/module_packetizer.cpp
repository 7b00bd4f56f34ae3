// Cuts each outgoing message into chunks behind headers and joins incoming chunks into whole
// messages again. SendDown drives the sending states in one blocking loop and hands each chunk to
// the module below. ReceiveUp runs the receiving states until its packet is used up; progress
// lives in members, so a header or chunk may be split over several calls. A refused header ends in
// StreamBroken, which drops the half-built message. While ReceiveUp runs, m_receiving makes
// SendDown park packets of an unqueued connection in the mailbox.
#define TARN_ASSERT_FILE "cmn\\module_packetizer"
#include "cmn/comm/module_packetizer.h"

#include <atomic>
#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/mailbox.h"
#include "cmn/comm/packet.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/bytes.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/threads.h"

namespace TARNCOMM {

namespace {
// Shared by the packetizers of all connections. It is incremented before use, so the first message
// gets id 1 and not the 0 that FreshHeader stores.
std::atomic<uint32_t> gMessageId{0};
// Non-zero while a flush runs; FlushParked then returns at once, whichever connection it was
// called for.
std::atomic<int32_t> gFlushGuard{0};

// Three 32-bit fields, two 16-bit ones and four single bytes: 12 + 4 + 4 = 20, the header size. It
// must follow the offsets in EncodeHeader.
const char kHeaderFormat[] = "I3S2C4";
const uint32_t kStepSleepMs = 2;

PACKETIZER_HEADER FreshHeader() {
    PACKETIZER_HEADER h;
    std::memset(&h, 0, sizeof(h));
    h.m_magic = MODULE_PACKETIZER::kMagic;
    return h;
}
}  // namespace

MODULE_PACKETIZER::MODULE_PACKETIZER() : MODULE(MODULE_TYPE_PACKETIZER) {
    std::memset(&m_sendHeader, 0, sizeof(m_sendHeader));
    m_header = FreshHeader();
    m_previousHeader = FreshHeader();
    std::memset(m_gathering, 0, sizeof(m_gathering));
    BYTES_put32(m_gathering, kMagic);
}

MODULE_PACKETIZER::~MODULE_PACKETIZER() { Reset(); }

bool MODULE_PACKETIZER::Reset() {
    DropPending();
    m_sendState = SEND_START;
    m_receiveState = RECV_HEADER;
    m_headerBytes = 0;
    m_receiving = 0;
    return true;
}

void MODULE_PACKETIZER::DropPending() {
    delete m_pPendingInPacket;
    m_pPendingInPacket = nullptr;
    MEM_free(m_pInChunkBuffer);
    m_pInChunkBuffer = nullptr;
    m_chunkBytes = 0;
}

// Little-endian fields, turned to the wire order of the settings.
void MODULE_PACKETIZER::EncodeHeader(const PACKETIZER_HEADER& header, uint8_t* bytes) {
    // Written by offset, not by copying the struct, so neither padding nor the host's byte order
    // matters. Index 0x1122 becomes 0x22, 0x11 here, before COMM_tonet applies the wire order.
    BYTES_put32(bytes, header.m_magic);
    BYTES_put32(bytes + 4, header.m_id);
    BYTES_put32(bytes + 8, header.m_total);
    bytes[12] = uint8_t(header.m_index);
    bytes[13] = uint8_t(header.m_index >> 8);
    bytes[14] = uint8_t(header.m_size);
    bytes[15] = uint8_t(header.m_size >> 8);
    std::memcpy(bytes + 16, header.m_flags, 4);
    COMM_tonet(bytes, kHeaderFormat);
}

void MODULE_PACKETIZER::DecodeHeader(const uint8_t* wire, PACKETIZER_HEADER* header) {
    uint8_t bytes[kHeaderSize];
    std::memcpy(bytes, wire, kHeaderSize);
    COMM_fromnet(bytes, kHeaderFormat);
    header->m_magic = BYTES_get32(bytes);
    header->m_id = BYTES_get32(bytes + 4);
    header->m_total = BYTES_get32(bytes + 8);
    header->m_index = BYTES_get16(bytes + 12);
    header->m_size = BYTES_get16(bytes + 14);
    std::memcpy(header->m_flags, bytes + 16, 4);
}

// ---- sending ------------------------------------------------------------------------------

// A send from inside this connection's own receive callback waits in the mailbox: the stack is
// busy below us. The packet stays pending, so the connection counts the send as not done.
bool MODULE_PACKETIZER::ParkInMailbox(PACKET* packet) {
    CONNECTION* connection = GetConnection();
    const PACKET_INFO* info = packet->GetInfo();
    COMM_LOCKED locked(connection->GetSendLock());
    connection->GetMailbox()->Put(info->m_id, packet->GetData(), uint32_t(packet->GetLength()),
                                  info->m_address[0] ? info->m_address : nullptr, info->m_port);
    return true;
}

void MODULE_PACKETIZER::FlushParked() {
    if (gFlushGuard.load() != 0) return;
    ++gFlushGuard;
    GetConnection()->FlushMailbox();
    --gFlushGuard;
}

// A null packet carries no data: it flushes parked sends on an unqueued connection, then goes down
// to give the lower modules a turn.
bool MODULE_PACKETIZER::SendDown(PACKET* packet) {
    if (IsBypassed() || !GetConnection()) return PassDown(packet);
    CONNECTION_INFO info;
    GetConnection()->GetInfo(&info);
    if (!info.m_queued && m_receiving && packet) return ParkInMailbox(packet);
    if (!info.m_queued) FlushParked();
    if (!packet) return PassDown(nullptr);
    std::memset(&m_sendHeader, 0, sizeof(m_sendHeader));
    m_sendState = SEND_START;
    while (m_sendState != SEND_DONE) {
        SendStep(packet);
        AfterSendStep();
    }
    return true;
}

void MODULE_PACKETIZER::SendStep(PACKET* packet) {
    switch (m_sendState) {
    case SEND_START:
        packet->SetStatus(PACKET_STATUS_PENDING);
        // Total and id are fixed at the first chunk only: SendChunk consumes the packet, so a
        // later GetLength gives just what is left.
        if (m_sendHeader.m_index == 0) {
            m_sendHeader.m_magic = kMagic;
            m_sendHeader.m_total = uint32_t(packet->GetLength());
            m_sendHeader.m_id = ++gMessageId;
        }
        m_sendState = SEND_CHUNK;
        [[fallthrough]];
    case SEND_CHUNK:
        // A refused chunk, such as one from an empty packet, also ends the loop, but the status
        // stays pending rather than sent.
        m_sendState = SendChunk(packet, &m_sendHeader) ? SEND_CHUNK_SENT : SEND_DONE;
        break;
    case SEND_CHUNK_SENT:
        if (packet->GetLength() > 0) {
            ++m_sendHeader.m_index;
            m_sendState = SEND_START;
        } else {
            packet->SetStatus(PACKET_STATUS_SENT);
            m_sendState = SEND_DONE;
        }
        break;
    default:
        TARN_ASSERT(!"bad send state");
        m_sendState = SEND_DONE;
        break;
    }
}

// Between steps the driver's read pass keeps reception going during a long send.
void MODULE_PACKETIZER::AfterSendStep() {
    CONNECTION* connection = GetConnection();
    DRIVER* driver = connection->GetDriver();
    CONNECTION_INFO info;
    connection->GetInfo(&info);
    if (driver) {
        if (COMM_getsettings()->m_mode == 0 || info.m_queued) driver->Update(1);
    } else {
        PassDown(nullptr);
    }
    THREAD_sleep(kStepSleepMs);
}

bool MODULE_PACKETIZER::SendChunk(PACKET* packet, PACKETIZER_HEADER* header) {
    if (!packet || !packet->GetData() || packet->GetLength() == 0) return false;
    CONNECTION_INFO info;
    GetConnection()->GetInfo(&info);
    int32_t headerSize = GetTotalHeaderSize();
    // With a max packet of 4096 and 20 header bytes the room is 4076, so 10000 bytes go out as
    // 4076, 4076 and 1848.
    uint16_t room = uint16_t(info.m_maxPacket - headerSize);
    int32_t chunk = packet->GetLength() < room ? packet->GetLength() : room;
    PACKET_INFO chunkInfo = *packet->GetInfo();
    chunkInfo.m_internal = 1;
    PACKET* out = new PACKET(&chunkInfo, headerSize, chunk);
    if (!out) return false;
    header->m_size = uint16_t(chunk);
    // The chunk is filled back to front: Write puts new bytes before those already there, so the
    // payload must go in first and the header second.
    out->Write(packet->GetData(), chunk);
    // Reading to null drops the chunk from the message; SendStep then sees from the length whether
    // more is left.
    packet->Read(nullptr, chunk);
    uint8_t bytes[kHeaderSize];
    EncodeHeader(*header, bytes);
    out->Write(bytes, kHeaderSize);
    PassDown(out);
    delete out;
    return true;
}

// ---- receiving ----------------------------------------------------------------------------

bool MODULE_PACKETIZER::ReceiveUp(PACKET* packet) {
    if (IsBypassed() || !packet) return PassUp(packet);
    m_receiving = 1;
    bool needBytes = false;
    // Only the gathering steps ask for bytes. An emptied packet therefore still runs through the
    // header, chunk and message steps that its last byte made possible.
    while (!needBytes) {
        if (!ReceiveStep(packet, &needBytes)) {
            m_receiving = 0;
            return false;
        }
    }
    m_receiving = 0;
    return true;
}

bool MODULE_PACKETIZER::ReceiveStep(PACKET* packet, bool* needBytes) {
    switch (m_receiveState) {
    case RECV_HEADER:
        return GatherHeader(packet, needBytes);
    case RECV_HEADER_DONE:
        return TakeHeader();
    case RECV_CHUNK:
        GatherChunk(packet, needBytes);
        return true;
    case RECV_CHUNK_DONE:
        return TakeChunk();
    case RECV_MESSAGE_DONE:
        PassMessageUp();
        return true;
    default:
        TARN_ASSERT(!"bad receive state");
        m_receiveState = RECV_HEADER;
        return true;
    }
}

bool MODULE_PACKETIZER::GatherHeader(PACKET* packet, bool* needBytes) {
    if (packet->GetLength() == 0) {
        *needBytes = true;
        return true;
    }
    // Read gives at most what the packet holds. Fed in 7-byte pieces, the header grows to 7, 14
    // and 20; the byte left in the third piece belongs to the chunk.
    m_headerBytes += packet->Read(m_gathering + m_headerBytes, kHeaderSize - m_headerBytes);
    if (m_headerBytes == kHeaderSize) m_receiveState = RECV_HEADER_DONE;
    return true;
}

bool MODULE_PACKETIZER::HeaderIsSound(const PACKETIZER_HEADER& header) const {
    CONNECTION_INFO info;
    GetConnection()->GetInfo(&info);
    int32_t maxChunk = int32_t(info.m_maxPacket) - kHeaderSize;
    // With a max packet of 4096 a chunk of 4076 passes and 4077 does not. The limit on the total
    // also keeps its later casts to int32_t in range.
    return header.m_size != 0 && header.m_size <= maxChunk && header.m_total != 0 && header.m_total <= kMaxMessage;
}

// A header from the peer sizes two allocations: it is checked before either is made, and a
// stream that lost its framing is given up rather than read on as headers.
bool MODULE_PACKETIZER::TakeHeader() {
    PACKETIZER_HEADER header;
    DecodeHeader(m_gathering, &header);
    m_headerBytes = 0;
    m_receiveState = RECV_HEADER;
    if (header.m_magic != kMagic || !HeaderIsSound(header)) {
        StreamBroken();
        return false;
    }
    // Only the same message (same id and total) continues the pending one.
    if (m_pPendingInPacket && (header.m_id != m_header.m_id || header.m_total != m_header.m_total)) {
        // Say id 30, index 0, total 200 is pending and id 30, index 0, total 50 arrives: with the
        // old header kept, the new chunk would look like a repeat and be skipped.
        DropPending();
        m_header = FreshHeader();  // what follows is a new message, never a repeat
    }
    bool repeat = header.m_id == m_header.m_id && header.m_index == m_header.m_index;
    uint32_t have = m_pPendingInPacket ? uint32_t(m_pPendingInPacket->GetLength()) : 0;
    // A pending message is shorter than its total, so the subtraction cannot wrap. Repeats are
    // exempt as they are not appended: with 60 of 100 bytes held, the same 60-byte chunk would
    // otherwise exceed the 40 left.
    if (!repeat && header.m_size > header.m_total - have) {
        StreamBroken();
        return false;
    }
    m_previousHeader = m_header;
    m_header = header;
    TARN_ASSERT(m_pInChunkBuffer == 0);
    MEM_free(m_pInChunkBuffer);
    m_pInChunkBuffer = static_cast<uint8_t*>(COMM_alloc("chunkbuffer", header.m_size, MEM_HIGH));
    if (!m_pInChunkBuffer) {
        StreamBroken();
        return false;
    }
    m_chunkBytes = 0;
    m_receiveState = RECV_CHUNK;
    return true;
}

void MODULE_PACKETIZER::StreamBroken() {
    // The module is emptied before the owner is notified, so a callback finds no half-built
    // message.
    DropPending();
    m_receiveState = RECV_HEADER;
    m_headerBytes = 0;
    CONNECTION* connection = GetConnection();
    if (!connection) return;
    // said once: the connection is lost and reads nothing more
    if (connection->MarkLost()) connection->Notify(COMM_EVENT_ERROR, COMM_ERROR_BROKEN_STREAM, 0, connection);
}

void MODULE_PACKETIZER::GatherChunk(PACKET* packet, bool* needBytes) {
    TARN_ASSERT(m_pInChunkBuffer);
    if (m_chunkBytes < m_header.m_size) {
        if (packet->GetLength() == 0) {
            *needBytes = true;
            return;
        }
        m_chunkBytes += packet->Read(m_pInChunkBuffer + m_chunkBytes, m_header.m_size - m_chunkBytes);
    }
    if (m_chunkBytes == m_header.m_size) m_receiveState = RECV_CHUNK_DONE;
}

bool MODULE_PACKETIZER::TakeChunk() {
    bool repeat = m_header.m_id == m_previousHeader.m_id && m_header.m_index == m_previousHeader.m_index;
    // Another header is expected unless this chunk completes the message. A repeat's bytes were
    // gathered all the same, since they had to leave the stream first.
    m_receiveState = RECV_HEADER;
    if (!repeat) {
        if (!GrowPending(m_header.m_size)) {
            StreamBroken();
            return false;
        }
        m_pPendingInPacket->Write(m_pInChunkBuffer, m_header.m_size);
        if (uint32_t(m_pPendingInPacket->GetLength()) >= m_header.m_total) m_receiveState = RECV_MESSAGE_DONE;
    }
    MEM_free(m_pInChunkBuffer);
    m_pInChunkBuffer = nullptr;
    m_chunkBytes = 0;
    return true;
}

// The total a header announces is only the peer's word: the message grows with the bytes that
// really came, doubling, and reaches the total only with its last chunk.
bool MODULE_PACKETIZER::GrowPending(int32_t more) {
    int32_t have = m_pPendingInPacket ? m_pPendingInPacket->GetLength() : 0;
    int32_t room = m_pPendingInPacket ? m_pPendingInPacket->GetTotal() : 0;
    if (m_pPendingInPacket && have + more <= room) return true;
    // With a total of 65536 and 10 bytes held in a 10-byte buffer, a 4076-byte chunk gives 4086;
    // the next one needs 8162 and gets 8172. The cap cannot cut off the chunk, as TakeHeader held
    // it to the bytes still due.
    int32_t size = room * 2 > have + more ? room * 2 : have + more;
    if (size > int32_t(m_header.m_total)) size = int32_t(m_header.m_total);
    // The comm heap may refuse the packet itself as well as its buffer.
    auto* grown = new PACKET(nullptr, 0, size);
    if (!grown || !grown->GetData()) {
        delete grown;
        return false;
    }
    grown->SetMode(PACKET_MODE_ASSEMBLE);
    if (have) grown->Write(m_pPendingInPacket->GetData(), have);
    delete m_pPendingInPacket;
    m_pPendingInPacket = grown;
    return true;
}

void MODULE_PACKETIZER::PassMessageUp() {
    m_receiveState = RECV_HEADER;
    TARN_ASSERT(m_pPendingInPacket);
    if (!m_pPendingInPacket) return;
    // The copy takes the whole buffer and reads from its first byte. It has no unused tail:
    // GrowPending never goes beyond the total, and the buffer is full by now.
    PACKET* message = new PACKET(m_pPendingInPacket);
    delete m_pPendingInPacket;
    m_pPendingInPacket = nullptr;
    if (!message) return;
    // The pending message is gone and the state is back at the header before code above runs. The
    // message lives only for this call.
    PassUp(message);
    delete message;
}

}  // namespace TARNCOMM
