// MODULE_LLPACKET: the reliable datagram layer. Until its windows are built it passes packets
// through untouched; its header room and its queue settings are already those of the layer.
#pragma once
#include <cstdint>

#include "cmn/comm/module.h"

namespace TARNCOMM {

class MODULE_LLPACKET : public MODULE {
public:
    enum : int32_t { kHeaderSize = 18, kMinEntrySize = 22 };
    MODULE_LLPACKET(uint16_t slots, uint16_t entrySize);
    MODULE* Clone() override;
    int32_t GetHeaderSize() const override { return kHeaderSize; }
    // Whether the send queue has room for another sub-packet.
    bool HasFreeSendEntry() const { return true; }
    uint16_t GetSlots() const { return m_slots; }
    uint16_t GetEntrySize() const { return m_entrySize; }

private:
    uint16_t m_slots;
    uint16_t m_entrySize;
};

}  // namespace TARNCOMM
