/*
 * Hands out a segment of one device buffer per draw, while each model instance's descriptor
 * remembers the byte offsets of the segments it owns. Lock takes the current instance's next slot
 * and, when that slot is still empty, has CopyVertexBuffer swap the device buffer for one a
 * segment longer. Init has to run before a multi-segment Lock, because it creates the descriptors.
 * Frame stamps tell Lock when to start again at slot 0. Backup drops the device buffer but keeps
 * the offsets, so Restore can recreate it at the grown length and refill the segments from
 * mpSourceData.
 */
#include "vexl/skinnedvertexbuffer.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "vexl/device.h"
#include "vexl/pcode.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"

namespace Vexl {

extern IDirect3DDevice8* gD3DDevice;

namespace {
// Lock compares stamps for equality alone, so Frame() - 1 means "not used this frame" even when it
// wraps to 0xFFFFFFFF at frame 0.
uint32_t Frame() { return RenderContextExtension::GetFramesSinceReset(); }
}  // namespace

SkinnedVertexBufferDescriptor::SkinnedVertexBufferDescriptor()
    : mFrameStamp(Frame() - 1), mState(0), mSlotCount(kSlots) {
    ClearSlots();
}

// The stamp is read from the memory after the record has ended, so the stores must stay.
SkinnedVertexBufferDescriptor::~SkinnedVertexBufferDescriptor() {
    *(volatile uint32_t*)&mFrameStamp = Frame() - 1;
    *(volatile uint32_t*)&mState = 0xFFFFFFFFu;
}

void SkinnedVertexBufferDescriptor::ClearSlots() {
    for (int32_t& s : mSlots) s = -1;
}

// The allocated count starts at 1 because the buffer is created with one segment. Fewer than one
// instance is raised to one, and a stride of 0 gives 0 vertices instead of a division by zero.
SkinnedVertexBuffer::SkinnedVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, bool fixedFunction,
                                         uint32_t fvf, int32_t instances, bool singleSegment)
    : VertexBuffer(length, stride, usage, fixedFunction, fvf),
      mFrameOfLastUse(Frame() - 1),
      mSegmentsAllocated(1),
      mLocksThisFrame(0),
      mSegmentLength(length),
      mVerticesPerSegment(stride ? length / stride : 0),
      mNumDescriptors(instances < 1 ? 1 : instances),
      mpDescriptors(nullptr),
      mSingleSegment(singleSegment) {}

SkinnedVertexBuffer::~SkinnedVertexBuffer() {
    if (mpDescriptors) {
        // The elements were built by placement new, so they are destroyed by hand. The block
        // begins four bytes before the first one, at the count Init stored, and is freed with the
        // size it was allocated with.
        for (int32_t i = 0; i < mNumDescriptors; ++i) mpDescriptors[i].~SkinnedVertexBufferDescriptor();
        Free(reinterpret_cast<uint8_t*>(mpDescriptors) - 4, 4 + mNumDescriptors * sizeof(SkinnedVertexBufferDescriptor));
    }
    mpDescriptors = nullptr;
    mSegmentsAllocated = mLocksThisFrame = mSegmentLength = mVerticesPerSegment = 0;
}

// A second call reports and keeps the existing descriptors. If the allocation fails, mpDescriptors
// stays null and a multi-segment Lock returns -1.
void SkinnedVertexBuffer::Init() {
    if (mpDescriptors) {
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::Init -- Initialisation error\n");
        return;
    }
    // An element count, then the elements, as an array allocation lays them out.
    uint8_t* block = static_cast<uint8_t*>(
        Alloc(4 + mNumDescriptors * sizeof(SkinnedVertexBufferDescriptor), "Vexl::SkinnedVertexBufferDescriptor new[]"));
    if (!block) return;
    std::memcpy(block, &mNumDescriptors, 4);
    mpDescriptors = reinterpret_cast<SkinnedVertexBufferDescriptor*>(block + 4);
    for (int32_t i = 0; i < mNumDescriptors; ++i) new (&mpDescriptors[i]) SkinnedVertexBufferDescriptor;
    mpDescriptors[0].mState = 0;
    // Offset 0 is the segment the buffer was created with. The other instances keep -1 in their
    // first slot and get a segment at their first Lock.
    mpDescriptors[0].mSlots[0] = 0;
}

// The offset and size arguments are ignored: a lock covers one whole segment, chosen here.
int32_t SkinnedVertexBuffer::Lock(uint32_t, uint32_t, uint8_t** data, const void* source) {
    *data = nullptr;
    // With a single segment there is no descriptor to consult; each lock returns the same memory
    // and base vertex 0.
    if (mSingleSegment) {
        if (mSegmentLength != mLength) SYS_printf("Vexl Error -- SkinnedVertexBuffer::Lock -- Internal Vexl failure\n");
        if (!mpBuffer || FAILED(mpBuffer->Lock(0, mSegmentLength, data, 0))) {
            SYS_printf("SkinnedVertexBuffer::Lock -- call failed");
            *data = nullptr;
            return -1;
        }
        return 0;
    }
    if (!mpDescriptors) return -1;
    // A buffer with one descriptor serves whichever instance is current, so gCurrentModelInstance
    // matters only when there are several.
    const int32_t which = mNumDescriptors == 1 ? 0 : int32_t(gCurrentModelInstance);
    if (which < 0 || which >= mNumDescriptors) {
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::Lock -- model instance %d has no descriptor\n", which);
        return -1;  // its segments would lie outside the descriptors
    }
    SkinnedVertexBufferDescriptor& d = mpDescriptors[which];
    const uint32_t frame = Frame();
    // The descriptor's first lock in a new frame goes back to slot 0, so segments grown in earlier
    // frames are reused in the same order.
    if (d.mFrameStamp != frame) {
        mLocksThisFrame = 0;
        d.mFrameStamp = frame;
        d.mState = 0;
    }
    if (mSegmentsAllocated < mLocksThisFrame)
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::Lock -- Num Buffers used exceeds the number of vertex buffer s by "
                   "more than 1\n");
    const uint32_t slot = d.mState;
    if (slot >= SkinnedVertexBufferDescriptor::kSlots) {
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::Lock -- This is an uber skinning optimization that has some "
                   "hardcoded values.\n Call Vexl Support for further information\n.");
        return -1;  // no 65th segment: the lock is refused
    }
    ++d.mState;
    // Growth happens here alone. With one instance and 64-byte segments, slots 0, 1 and 2 get
    // offsets 0, 64 and 128.
    if (d.mSlots[slot] == -1) {
        d.mSlots[slot] = int32_t(CopyVertexBuffer(source));
        ++mSegmentsAllocated;
    }
    const uint32_t offset = uint32_t(d.mSlots[slot]);
    if (mSegmentLength && offset % mSegmentLength != 0)
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::Lock -- Buffer offset is not interger multiple of segment "
                   "length\n");
    // Tested after the growth step, since CopyVertexBuffer may have replaced mpBuffer.
    if (!mpBuffer) {
        SYS_printf("SkinnedVertexBuffer::Lock failed -- buffer pointer");
        return -1;
    }
    // The no-overwrite promise holds because mState has moved on to a slot not locked since the
    // last reset. Wherever mState is reset, mLocksThisFrame is cleared too, so the first lock
    // after it is a plain one.
    const uint32_t flags = mLocksThisFrame == 0 ? 0u : uint32_t(D3DLOCK_NOOVERWRITE);
    if (FAILED(mpBuffer->Lock(offset, mSegmentLength, data, flags))) {
        SYS_printf("SkinnedVertexBuffer::Lock -- call failed");
        *data = nullptr;
        return -1;
    }
    ++mLocksThisFrame;
    mFrameOfLastUse = frame;
    // Converts bytes to a vertex index: offset 128 with a stride of 16 gives base vertex 8.
    return mStride ? int32_t(offset / mStride) : 0;
}

// The new segment goes at the end, so its offset is the old length: growing 64 bytes by 64 gives a
// 128-byte buffer and returns 64. Earlier bytes keep their positions, which keeps the offsets in
// the descriptors valid.
uint32_t SkinnedVertexBuffer::CopyVertexBuffer(const void* source) {
    if (mSegmentsAllocated == 0) SYS_printf("Vexl Error -- SkinnedVertexBuffer::CopyVertexBuffer -- num vertex buffers == 0\n");
    const uint32_t oldLength = mLength;
    const uint32_t newLength = mLength + mSegmentLength;
    IDirect3DVertexBuffer8* grown = nullptr;
    if (!gD3DDevice || FAILED(gD3DDevice->CreateVertexBuffer(newLength, mUsage, mFVF, D3DPOOL_DEFAULT, &grown))) {
        SYS_printf("%s", (mUsage & D3DUSAGE_SOFTWAREPROCESSING) ? "Software vertex buffer creation failed"
                                                                : "Hardware vertex buffer creation failed");
        return oldLength;  // the slot names a segment the buffer lacks; its lock fails and reports
    }
    uint8_t* from = nullptr;
    uint8_t* into = nullptr;
    if (mpBuffer && SUCCEEDED(mpBuffer->Lock(0, oldLength, &from, D3DLOCK_NOOVERWRITE))) {
        if (SUCCEEDED(grown->Lock(0, oldLength, &into, D3DLOCK_DISCARD))) {
            std::memcpy(into, from, oldLength);
            grown->Unlock();
        }
        mpBuffer->Unlock();
    }
    if (SUCCEEDED(grown->Lock(oldLength, mSegmentLength, &into, D3DLOCK_NOOVERWRITE))) {
        // Without a source the segment is still added, but nothing is written to it.
        if (source) std::memcpy(into, source, mSegmentLength);
        grown->Unlock();
    }
    // The old buffer is let go only now, after its bytes have been copied out.
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = grown;
    // Restore creates the buffer at mLength, so the growth must be recorded here to survive a
    // device reset.
    mLength = mBytesUsed = newLength;
    // The old buffer is gone, so a stream binding remembered for it must not be taken as current.
    RenderControl::ClearStreamCache();
    return oldLength;
}

void SkinnedVertexBuffer::ReuploadBufferData(int32_t instance) {
    // An index out of range falls back to instance 0; one past the end is reported only if there
    // are several descriptors.
    if (instance < 0) instance = 0;
    if (instance >= mNumDescriptors) {
        instance = 0;
        if (mNumDescriptors > 1) SYS_printf("SkinnedVertexBuffer::ReuploadBufferData -- reupload failure\n");
    }
    if (!mpSourceData) {
        SYS_printf("Vexl Error -- SkinnedVertexBuffer::ReuploadBufferData -- Fatal Error!");
        return;
    }
    if (!mpDescriptors) return;
    mLocksThisFrame = 0;
    SkinnedVertexBufferDescriptor& d = mpDescriptors[instance];
    // Marks the instance as unused this frame, so its next Lock starts at slot 0 with a plain
    // lock.
    d.mFrameStamp = Frame() - 1;
    d.mState = 0;
    if (!mpBuffer) {
        SYS_printf("SkinnedVertexBuffer::ReuploadBufferDataXXXXX -- lock call failed");
        return;
    }
    // Only this instance's segments are refilled: the others keep what their draws wrote.
    uint8_t* into = nullptr;
    // The source holds one segment per instance, back to back: with 64-byte segments instance 1
    // starts at byte 64. The product is taken in 64 bits so it cannot wrap.
    const uint8_t* source = static_cast<const uint8_t*>(mpSourceData) + uint64_t(instance) * mSegmentLength;
    // Slots are filled from the front, so the first -1 ends the list. Each segment of the instance
    // receives the same source bytes.
    for (uint32_t slot = 0; slot < SkinnedVertexBufferDescriptor::kSlots && d.mSlots[slot] != -1; ++slot) {
        const uint32_t offset = uint32_t(d.mSlots[slot]);
        if (mSegmentLength && offset % mSegmentLength != 0)
            SYS_printf("Vexl Error -- SkinnedVertexBuffer::ReuploadBufferData -- bad data\n");
        if (FAILED(mpBuffer->Lock(offset, mSegmentLength, &into, 0))) {
            SYS_printf("SkinnedVertexBuffer::ReuploadBufferData -- lock call failed");
            // One segment that cannot be locked does not keep the rest from being refilled.
            continue;
        }
        std::memcpy(into, source, mSegmentLength);
        if (FAILED(mpBuffer->Unlock())) SYS_printf("VertexBuffer::ReuploadBufferData -- Unlock call failed");
    }
}

// Resets the use counters but leaves mSlots alone: the instances still own their segments and need
// not grow the buffer again.
void SkinnedVertexBuffer::ForgetFrame() {
    mLocksThisFrame = 0;
    mFrameOfLastUse = Frame() - 1;
    for (int32_t i = 0; mpDescriptors && i < mNumDescriptors; ++i) {
        mpDescriptors[i].mFrameStamp = Frame() - 1;
        mpDescriptors[i].mState = 0;
    }
}

void SkinnedVertexBuffer::Backup() {
    // Direct3D 8 refuses to reset a device while default-pool resources exist, so the buffer has
    // to be released first.
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = nullptr;
    ForgetFrame();
}

void SkinnedVertexBuffer::Restore() {
    // At the grown length; the source covers one segment per instance, so it is copied per
    // segment, not as a whole.
    if (!gD3DDevice || FAILED(gD3DDevice->CreateVertexBuffer(mLength, mUsage, mFVF, D3DPOOL_DEFAULT, &mpBuffer))) {
        SYS_printf("%s", (mUsage & D3DUSAGE_SOFTWAREPROCESSING) ? "Software vertex buffer creation failed"
                                                                : "Hardware vertex buffer creation failed");
        // Null makes ReuploadBufferData and Lock report and give up instead of using a buffer that
        // was not created.
        mpBuffer = nullptr;
    }
    for (int32_t i = 0; i < mNumDescriptors; ++i) ReuploadBufferData(i);
    ForgetFrame();
}

}  // namespace Vexl
