/*
 * Runs the buffer manager on the test device and checks what a caller can observe: reported
 * messages, buffer counts, buffer contents and recorded Direct3D calls. The fixture sets up the
 * device and frame buffers before each test, then cleans up the manager and checks that no buffer
 * blocks remain. The tests cover table growth, refilling after a lost device, length limits,
 * stream bindings, cleanup before a reset, and the slot memory of buffer types.
 */
#include "vexl/buffermanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vexl/rendercontrol.h"
#include "vexl/testenv_test.h"

namespace buffermanager_test {

using namespace vexltest;
using Vexl::BufferManager;
using Vexl::VertexBuffer;

// Repeats the message in the vertex buffer table of the manager; a change to the wording there has
// to be made here too.
const char kSpaceMessage[] =
    "Insufficient space allocated for vertex buffers\nDefault is 255\nIncrease space by calling "
    "Device::SetMaxNumVertexBuffers prior to calling Device::Init\n";

class BufferTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
    }
    void TearDown() override {
        // Must come before the block counts, since buffers a test left in the tables are freed
        // here.
        BufferManager::Cleanup();
        EXPECT_EQ(LiveBlocksNamed("Vexl::VertexBuffer new"), 0);
        EXPECT_EQ(LiveBlocksNamed("Vexl::IndexBuffer new"), 0);
        DeviceEnv::TearDown();
    }
    static std::vector<uint8_t> Contents(VertexBuffer* buffer) {
        uint8_t* data = nullptr;
        std::vector<uint8_t> out;
        // A failed lock gives an empty vector, so comparing it with a non-empty source fails the
        // test instead of reading through a null pointer.
        if (!buffer->Lock(0, buffer->GetLength(), &data, D3DLOCK_READONLY)) return out;
        out.assign(data, data + buffer->GetLength());
        buffer->Unlock();
        return out;
    }
};

TEST_F(BufferTest, TheLastSlotPrintsTheSpaceMessageAndAFullTableStillTracksItsBuffers) {
    ASSERT_EQ(BufferManager::GetVertexBufferSlots(), 255u);
    const int32_t before = BufferManager::GetNumVertexBuffers();
    std::vector<VertexBuffer*> buffers;
    // Starts from the present count because setup may already have created buffers. The loop stops
    // at 254 live ones, one short of the message.
    for (int i = before; i < 254; ++i) buffers.push_back(BufferManager::GetVertexBuffer(16, 16, 0, D3DFVF_XYZ, true, 0));
    EXPECT_EQ(CountReports(kSpaceMessage), 0);
    buffers.push_back(BufferManager::GetVertexBuffer(16, 16, 0, D3DFVF_XYZ, true, 0));  // the 255th
    EXPECT_EQ(CountReports(kSpaceMessage), 1);
    ASSERT_NE(buffers.back()->mpBuffer, nullptr);
    // Finds no free slot among 255, so the table doubles to 510. A count of 256 shows that the
    // buffer was recorded and not dropped.
    buffers.push_back(BufferManager::GetVertexBuffer(16, 16, 0, D3DFVF_XYZ, true, 0));  // the 256th
    EXPECT_EQ(BufferManager::GetNumVertexBuffers(), 256);
    // Tracked: the reset takes it along, so the device can be reset at all.
    BufferManager::BackupBuffers();
    EXPECT_EQ(buffers.back()->mpBuffer, nullptr);
    BufferManager::RestoreBuffers();
    EXPECT_NE(buffers.back()->mpBuffer, nullptr);
    for (VertexBuffer*& b : buffers) BufferManager::FreeVertexBuffer(&b, 0);
    EXPECT_EQ(BufferManager::GetNumVertexBuffers(), before);
}

TEST_F(BufferTest, AStaticBufferHoldsItsSourceAgainAfterALostDevice) {
    // The manager keeps only a pointer to this vector, so it must outlive the restart, which reads
    // it again.
    std::vector<uint8_t> source(48);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 3);
    VertexBuffer* buffer = BufferManager::GetVertexBuffer(48, 12, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, source.data(), true);
    EXPECT_EQ(buffer->GetBytesUsed(), 48u);
    EXPECT_EQ(buffer->GetSourceData(), source.data());
    RestartAfterLoss();
    // A reset succeeds only if the default-pool buffers were released first, so its result also
    // tests the backup.
    ASSERT_EQ(D3D8Rec::Count("Reset"), 1u);
    EXPECT_EQ(D3D8Rec::Last("Reset")->result, D3D_OK);
    EXPECT_EQ(Contents(buffer), source);
    BufferManager::FreeVertexBuffer(&buffer, 0);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(BufferTest, InsertDataAndRoomStayInsideTheBuffer) {
    VertexBuffer* buffer = BufferManager::GetVertexBuffer(64, 16, D3DUSAGE_DYNAMIC, D3DFVF_XYZ, true, 0);
    const uint8_t big[80] = {};
    // 80 bytes don't fit in 64: the call reports and returns before locking, and the bytes used
    // stay 0.
    buffer->InsertData(big, sizeof big);
    EXPECT_EQ(CountReports("Vexl Error -- VertexBuffer::InsertData -- data length to copy greater than VB size\n"), 1);
    EXPECT_EQ(buffer->GetBytesUsed(), 0u);
    buffer->InsertData(big, 32);
    EXPECT_EQ(buffer->GetBytesUsed(), 32u);
    EXPECT_TRUE(buffer->HasRoom(0, 3));
    EXPECT_FALSE(buffer->HasRoom(0, 4));  // 4 x 16 is the whole length
    // One vertex already there plus three more is again 4 x 16 = 64, which the strict comparison
    // refuses.
    EXPECT_FALSE(buffer->HasRoom(1, 3));
    // Stands in for the time between backup and restore, when the object exists without a Direct3D
    // buffer.
    buffer->Backup();
    uint8_t* data = nullptr;
    EXPECT_FALSE(buffer->Lock(0, 16, &data, 0));
    EXPECT_EQ(CountReports("VertexBuffer::Lock failed -- buffer pointer"), 1);
    BufferManager::FreeVertexBuffer(&buffer, 0);
}

TEST_F(BufferTest, FreeingTheBufferOfStreamZeroForgetsTheBinding) {
    VertexBuffer* buffer = BufferManager::GetVertexBuffer(64, 16, 0, D3DFVF_XYZ, true, 0);
    RenderControl::SetStreamSource(0, buffer);
    BufferManager::FreeVertexBuffer(&buffer, 0);
    // Clears the record after the first binding, so that the single call counted below can only
    // come from binding the new buffer, even if it got the old address.
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    VertexBuffer* next = BufferManager::GetVertexBuffer(64, 16, 0, D3DFVF_XYZ, true, 0);
    RenderControl::SetStreamSource(0, next);
    EXPECT_EQ(D3D8Rec::Count("SetStreamSource"), 1u);
    RenderControl::SetStreamSource(0, nullptr);
    BufferManager::FreeVertexBuffer(&next, 0);
}

TEST_F(BufferTest, CleanupLeavesNothingThatStopsAReset) {
    // Starts at a value other than 0, so that the check below proves it was written.
    uint32_t offset = 7;
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    BufferManager::GetIndexBuffer(sizeof indices, indices, &offset, true);
    EXPECT_EQ(offset, 0u);
    // Neither result is kept: Cleanup has to find both buffers through the tables alone.
    BufferManager::GetVertexBuffer(64, 16, 0, D3DFVF_XYZ, true, 0);
    BufferManager::Cleanup();
    EXPECT_FALSE(BufferManager::IsInitialised());
    RestartAfterLoss();
    ASSERT_EQ(D3D8Rec::Count("Reset"), 1u);
    EXPECT_EQ(D3D8Rec::Last("Reset")->result, D3D_OK);
}

TEST_F(BufferTest, BufferTypesKeepOneSlotTableAndCompareByFormatAndStride) {
    // The empty braces zero mpSlots, which Set needs to see that there is no table yet.
    Vexl::VertexBufferType a{}, b{};
    a.Set(D3DFVF_XYZ, 12, 0, 0);
    uint32_t* slots = a.mpSlots;
    ASSERT_NE(slots, nullptr);
    a.Set(D3DFVF_XYZ | D3DFVF_DIFFUSE, 16, 1, 0);
    EXPECT_EQ(a.mpSlots, slots);  // set again: the table stays
    EXPECT_EQ(vexltest::LiveBlocksNamed("VertexBufferType"), 1);
    b.Set(D3DFVF_XYZ | D3DFVF_DIFFUSE, 16, 0, 0);
    // The third word differs, 1 against 0, yet the records are equal because only format and
    // stride count.
    EXPECT_TRUE(a == b);
    b.Set(D3DFVF_XYZ | D3DFVF_DIFFUSE, 20, 0, 0);
    EXPECT_FALSE(a == b);
    a.Free();
    b.Free();
    // Freeing twice is intended: the first call cleared the pointer, so this one does nothing.
    b.Free();
    EXPECT_EQ(a.mpSlots, nullptr);
    EXPECT_EQ(vexltest::LiveBlocksNamed("VertexBufferType"), 0);
}

}  // namespace buffermanager_test
