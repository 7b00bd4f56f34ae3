/*
 * Checks which segment a skinned buffer hands out per draw, against a Direct3D 8 device that
 * records its calls. Draw locks and unlocks as a renderer would, then pairs the byte offset with
 * the flags of the last recorded lock. NextFrame separates the frames, so a test can tell first
 * use from reuse. The buffers come from BufferManager, and TearDown cleans them up there before it
 * counts leaked blocks.
 */
#include "vexl/skinnedvertexbuffer.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/d3d8/recorder.h"
#include "vexl/pcode.h"
#include "vexl/testenv_test.h"

namespace skinnedvertexbuffer_test {

using namespace vexltest;
using Vexl::BufferManager;
using Vexl::SkinnedVertexBuffer;

// A segment is four vertices of 16 bytes, 64 in all, so base vertex 4 stands for byte offset 64.
const uint32_t kStride = 16, kSegment = 4 * kStride;

class SkinnedTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        // Two instances of four vertices: instance i's bytes are all 0x10 + i.
        mSource.resize(2 * kSegment);
        for (uint32_t i = 0; i < mSource.size(); ++i) mSource[i] = uint8_t(0x10 + i / kSegment);
    }
    void TearDown() override {
        Vexl::gCurrentModelInstance = 0;
        // Must come before the two counts, because the tests leave their buffers to the manager.
        BufferManager::Cleanup();
        EXPECT_EQ(LiveBlocksNamed("Vexl::SkinnedVertexBuffer new"), 0);
        EXPECT_EQ(LiveBlocksNamed("Vexl::SkinnedVertexBufferDescriptor new[]"), 0);
        DeviceEnv::TearDown();
    }
    SkinnedVertexBuffer* Make(int32_t instances) {
        return BufferManager::GetSkinnedVertexBuffer(instances, kSegment, kStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                     D3DFVF_XYZ, mSource.data(), true, false);
    }
    // Locks a segment, as a draw does: its byte offset, and the lock's flags.
    std::pair<uint32_t, uint32_t> Draw(SkinnedVertexBuffer* b) {
        uint8_t* data = nullptr;
        const int32_t base = b->Lock(0, 0, &data, mSource.data());
        EXPECT_NE(data, nullptr);
        b->Unlock();
        const D3D8CallRecord* lock = nullptr;
        // The last match is kept: growing the buffer records locks of its own before the one on
        // the segment.
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "VertexBuffer.Lock") lock = &c;
        return {uint32_t(base) * kStride, lock ? lock->args[4] : ~0u};
    }
    void NextFrame() {
        mRc->BeginFrame();
        mRc->EndFrame();
    }
    std::vector<uint8_t> mSource;
};

TEST_F(SkinnedTest, AnInstanceDrawnThreeTimesGrowsThreeSegmentsAndKeepsThem) {
    SkinnedVertexBuffer* b = Make(1);
    NextFrame();
    std::vector<std::pair<uint32_t, uint32_t>> first, second;
    for (int i = 0; i < 3; ++i) first.push_back(Draw(b));
    // One segment from creation plus two grown ones: 3 * 64 = 192 bytes.
    EXPECT_EQ(b->GetLength(), 3 * kSegment);
    NextFrame();
    for (int i = 0; i < 3; ++i) second.push_back(Draw(b));
    EXPECT_EQ(b->GetLength(), 3 * kSegment);  // no growth the second time
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {0, 0}, {kSegment, D3DLOCK_NOOVERWRITE}, {2 * kSegment, D3DLOCK_NOOVERWRITE}};
    EXPECT_EQ(first, want);
    EXPECT_EQ(second, want);
}

TEST_F(SkinnedTest, InstancesTakeTheirOwnDescriptors) {
    SkinnedVertexBuffer* b = Make(2);
    NextFrame();
    Vexl::gCurrentModelInstance = 1;
    // Init gave offset 0 to instance 0, so instance 1 grows the buffer and lands at 64 although it
    // draws first.
    EXPECT_EQ(Draw(b).first, kSegment);  // instance 1 has no segment yet: a new one
    Vexl::gCurrentModelInstance = 0;
    EXPECT_EQ(Draw(b).first, 0u);
    EXPECT_EQ(b->GetDescriptor(1)->mSlots[0], int32_t(kSegment));
    // An instance past the descriptors is refused: its segments would lie outside them.
    Vexl::gCurrentModelInstance = 9;
    uint8_t* data = nullptr;
    // Cleared so that the single report counted below is the refused lock's own.
    Reports().clear();
    EXPECT_EQ(b->Lock(0, 0, &data, mSource.data()), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(SkinnedTest, ASixtyFifthDrawOfAFrameIsRefused) {
    SkinnedVertexBuffer* b = Make(1);
    NextFrame();
    // Uses up slots 0 to 63, which leaves the buffer at 64 * 64 = 4096 bytes; the refused lock
    // must not grow it further.
    for (int i = 0; i < 64; ++i) Draw(b);
    Reports().clear();
    uint8_t* data = nullptr;
    EXPECT_EQ(b->Lock(0, 0, &data, mSource.data()), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(b->GetLength(), 64 * kSegment);
    EXPECT_EQ(Reports().size(), 1u);
}

// After a lost device every instance's segments hold its own data again.
TEST_F(SkinnedTest, RestoreRefillsEveryInstance) {
    SkinnedVertexBuffer* b = Make(2);
    NextFrame();
    Vexl::gCurrentModelInstance = 1;
    Draw(b);
    // The second draw of the frame adds another segment, so instance 1 now owns offsets 64 and
    // 128.
    Draw(b);
    Vexl::gCurrentModelInstance = 0;
    RestartAfterLoss();
    ASSERT_EQ(D3D8Rec::Last("Reset")->result, D3D_OK);
    uint8_t* data = nullptr;
    // The base class's Lock is named explicitly because the skinned one hides it and would give a
    // single segment, not the whole buffer.
    ASSERT_TRUE(b->VertexBuffer::Lock(0, b->GetLength(), &data, D3DLOCK_READONLY));
    EXPECT_EQ(data[0], 0x10);  // instance 0's segment
    // Draw passes the start of mSource, which is instance 0's data, so these segments were grown
    // holding 0x10. Finding 0x11 shows that Restore refilled them from instance 1's part.
    EXPECT_EQ(data[kSegment], 0x11);  // instance 1's segments
    EXPECT_EQ(data[2 * kSegment + 5], 0x11);
    b->Unlock();
}

}  // namespace skinnedvertexbuffer_test
