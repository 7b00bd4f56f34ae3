// Skinned vertex buffers: vertices the processor rewrites at every draw. Each model instance
// drawn several times in a frame gets a segment of its own for each draw, so writing one draw's
// vertices never waits on the device drawing an earlier one. The buffer grows by a segment the
// first time an instance needs one more in a frame, and keeps it: it settles at the most draws
// a frame has seen. Main thread only.
#pragma once

#include <cstdint>

#include "vexl/buffermanager.h"

namespace Vexl {

// One per model instance: the frame it was last drawn in, its segments used that frame, and
// the byte offsets of its segments (-1: none yet).
struct SkinnedVertexBufferDescriptor {
    enum { kSlots = 64 };

    SkinnedVertexBufferDescriptor();
    ~SkinnedVertexBufferDescriptor();
    void ClearSlots();

    uint32_t mFrameStamp;
    uint32_t mState;  // segments used in that frame
    uint32_t mSlotCount;
    int32_t mSlots[kSlots];
};
static_assert(sizeof(SkinnedVertexBufferDescriptor) == 268);

class SkinnedVertexBuffer : public VertexBuffer {
public:
    // A buffer of one segment (length bytes) for `instances` model instances (at least 1).
    SkinnedVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, bool fixedFunction, uint32_t fvf,
                        int32_t instances, bool singleSegment);
    ~SkinnedVertexBuffer() override;
    void Backup() override;
    void Restore() override;

    // Once after construction: the descriptors, instance 0 owning the first segment.
    void Init();
    // A segment for the current draw, grown from the source data when the instance needs a new
    // one; the first lock of a frame is a plain lock, later ones promise not to overwrite.
    // Returns the segment's first vertex (the base vertex of the draw) with *data its memory,
    // or -1 with *data null when nothing could be locked.
    int32_t Lock(uint32_t offset, uint32_t size, uint8_t** data, const void* source);
    // The instance's source data changed: its segments are filled from it again.
    void ReuploadBufferData(int32_t instance);

    uint32_t GetSegmentLength() const { return mSegmentLength; }
    uint32_t GetSegmentsAllocated() const { return mSegmentsAllocated; }
    const SkinnedVertexBufferDescriptor* GetDescriptor(int32_t i) const { return &mpDescriptors[i]; }

private:
    // Grows the buffer by one segment holding the source data; its byte offset.
    uint32_t CopyVertexBuffer(const void* source);
    void ForgetFrame();

    uint32_t mFrameOfLastUse;
    uint32_t mSegmentsAllocated;
    uint32_t mLocksThisFrame;
    uint32_t mSegmentLength;
    uint32_t mVerticesPerSegment;
    int32_t mNumDescriptors;
    SkinnedVertexBufferDescriptor* mpDescriptors;
    bool mSingleSegment;
};

}  // namespace Vexl
