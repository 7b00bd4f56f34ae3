// The skinned vertex buffer. So far: its slot-descriptor record, which stamps itself with the
// frame count so slots of a reset device are told from fresh ones.
#pragma once

#include <cstdint>

namespace Vexl {

struct SkinnedVertexBufferDescriptor {
    enum { kSlots = 64 };

    SkinnedVertexBufferDescriptor();
    ~SkinnedVertexBufferDescriptor();
    void ClearSlots();

    uint32_t mFrameStamp;
    uint32_t mState;
    uint32_t mSlotCount;
    int32_t mSlots[kSlots];
};
static_assert(sizeof(SkinnedVertexBufferDescriptor) == 268);

}  // namespace Vexl
