#include "cmn/comm/module_llpacket.h"

namespace TARNCOMM {

MODULE_LLPACKET::MODULE_LLPACKET(uint16_t slots, uint16_t entrySize)
    : MODULE(MODULE_TYPE_LLPACKET),
      m_slots(slots ? slots : 1),
      m_entrySize(entrySize < kMinEntrySize ? uint16_t(kMinEntrySize) : entrySize) {}

MODULE* MODULE_LLPACKET::Clone() { return new MODULE_LLPACKET(m_slots, m_entrySize); }

}  // namespace TARNCOMM
