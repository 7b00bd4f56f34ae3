#include "vexl/skinnedvertexbuffer.h"

#include "vexl/rendercontext.h"

namespace Vexl {

SkinnedVertexBufferDescriptor::SkinnedVertexBufferDescriptor()
    : mFrameStamp(RenderContextExtension::GetFramesSinceReset() - 1), mState(0), mSlotCount(kSlots) {
    ClearSlots();
}

// The stamp is read from the memory after the record has ended, so the stores must stay.
SkinnedVertexBufferDescriptor::~SkinnedVertexBufferDescriptor() {
    *(volatile uint32_t*)&mFrameStamp = RenderContextExtension::GetFramesSinceReset() - 1;
    *(volatile uint32_t*)&mState = 0xFFFFFFFFu;
}

void SkinnedVertexBufferDescriptor::ClearSlots() {
    for (int32_t& s : mSlots) s = -1;
}

}  // namespace Vexl
