// PACKET: one unit of data on its way through a connection's module stack, with room in front
// for the modules' headers. In stack mode the valid bytes run from the cursor to the end (each
// write lands in front of the last); in assemble mode from the start to the cursor.
#pragma once
#include <cstdint>

#include "cmn/comm/comm.h"

namespace TARNCOMM {

enum : int32_t { PACKET_MODE_STACK = 0, PACKET_MODE_ASSEMBLE = 1 };
enum : int32_t { PACKET_STATUS_PENDING = 1, PACKET_STATUS_SENT = 3, PACKET_STATUS_QUEUED = 5 };

struct PACKET_INFO {
    uint32_t m_id;
    char m_address[256];  // empty: the connection's own address
    uint16_t m_port;
    uint32_t m_sendFlags;
    uint8_t m_internal;  // made by the layer itself: its completion is not reported
};

class PACKET;

struct PACKET_BUFFER_DESC {
    uint8_t* m_pData;
    PACKET* m_pOwner;  // null: lent from outside, never freed
    int32_t m_total;
    int32_t m_headerReserve;
    int32_t m_dataSize;
    int32_t m_cursor;
};

class PACKET : public COMM_BASE_OBJECT {
public:
    PACKET(const PACKET_INFO* info, int32_t headerReserve, int32_t dataSize);
    PACKET(const PACKET* source);
    ~PACKET() override;
    PACKET(const PACKET&) = delete;
    PACKET& operator=(const PACKET&) = delete;

    bool Allocate(int32_t headerReserve, int32_t dataSize);
    bool FreeBuffer();
    void Clear();
    bool Attach(void* buffer, int32_t headerReserve, int32_t dataSize, PACKET* owner);
    void Copy(const PACKET* source);
    void Share(PACKET* source);

    void GetBufferDesc(PACKET_BUFFER_DESC* out) const { *out = m_desc; }
    void SetBufferDesc(const PACKET_BUFFER_DESC* desc) { m_desc = *desc; }
    const PACKET_INFO* GetInfo() const { return &m_info; }
    PACKET_INFO* GetInfo() { return &m_info; }
    void SetInfo(const PACKET_INFO* info) { m_info = *info; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode);
    int32_t GetStatus() const { return m_status; }
    void SetStatus(int32_t status) { m_status = status; }
    int32_t GetSharers() const { return m_sharers; }
    int32_t AddSharer() { return ++m_sharers; }
    int32_t RemoveSharer();

    void Rewind();
    int32_t Seek(int32_t position, int32_t origin);
    uint8_t* GetData() const;
    int32_t GetLength() const;
    int32_t GetTotal() const { return m_desc.m_total; }
    int32_t GetCursor() const { return m_desc.m_cursor; }
    bool SetLength(int32_t n);
    int32_t Write(const void* source, int32_t n);
    int32_t Read(void* destination, int32_t n);

private:
    void ClearDesc();

    PACKET_BUFFER_DESC m_desc;
    PACKET_INFO m_info;
    int32_t m_sharers = 0;
    int32_t m_mode = PACKET_MODE_STACK;
    int32_t m_status = 0;
};

}  // namespace TARNCOMM
