/*
 * Keeps a fixed set of reference-counted scratch buffers that grow on demand and give their memory
 * back when the last holder releases them.
 */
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

// Growing frees the old block without copying it, so earlier pointers and contents are lost. The
// count rises even if allocation fails, so each Acquire needs its Release.
void ScratchBuffer::Acquire(uint32_t size) {
    ++mRefCount;
    if (size <= mCapacity) return;
    if (mBuffer) Vexl::Free(mBuffer, mCapacity);
    mBuffer = static_cast<uint8_t*>(Vexl::Alloc(size, "ScratchBuffer::mBuffer"));
    mCapacity = mBuffer ? size : 0;
}

void ScratchBuffer::Release() {
    --mRefCount;
    if (mBuffer && mRefCount <= 0) {
        Vexl::Free(mBuffer, mCapacity);
        mBuffer = nullptr;
        mCapacity = 0;
    }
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
