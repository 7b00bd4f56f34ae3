#include "cmn/vexl/anim/scratchbuffer.h"

#include "cmn/tarn/print.h"
#include "vexl/device.h"

namespace VexlAnim {

static ScratchBuffer gScratchBuffers[ScratchBuffer::kNumBuffers];

ScratchBuffer* GetScratchBuffer(int index) {
    if (index < 0 || index >= ScratchBuffer::kNumBuffers) {
        SYS_printf("ScratchBuffer index out of range");
        return nullptr;
    }
    return &gScratchBuffers[index];
}

void ScratchBuffer::ShutdownAll() {
    for (ScratchBuffer& b : gScratchBuffers) {
        if (b.mBuffer) Vexl::Free(b.mBuffer, b.mCapacity);
        b.mBuffer = nullptr;
        b.mCapacity = 0;
        b.mRefCount = 0;
    }
}

}  // namespace VexlAnim
