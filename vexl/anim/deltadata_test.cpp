/*
 * Checks how delta-compressed rows decode and how the shared scratch buffers are counted. Most
 * tests pack a block with datakit, view its bytes in place as DeltaCompressedData and compare the
 * output with sums worked out by hand. Reaching frame n means adding rows 0 to n - 1 to the start
 * values, or only the missing rows when the caller passes an earlier frame's values. Misuse is
 * checked through the reports that the Env fixture collects.
 */
#include "cmn/vexl/anim/deltadata.h"

#include <gtest/gtest.h>

#include <vector>

#include "cmn/vexl/anim/scratchbuffer.h"
#include "tools/datakit/lib/animbank.h"
#include "vexl/testenv_test.h"

namespace deltadata_test {

using namespace vexltest;
using VexlAnim::DeltaCompressedData;

const char kBadWidth[] = "VexlAnim::DeltaCompressedData::GetDelta() - mNumQuantBits not a valid value";

// The view points into b and owns nothing, so b must outlive it.
const DeltaCompressedData* View(const datakit::Bytes& b) { return reinterpret_cast<const DeltaCompressedData*>(b.data()); }

// Three DOFs whose deltas are q * step + offset: DOF d has step d + 1, offset 0.5, start 100 d.
datakit::Bytes ThreeDofs(uint32_t bits) {
    // Each triple is offset, step, start, and each list after them is one row with a value per
    // DOF. Six rows make seven frames, since frame 0 is the starts alone.
    return datakit::DeltaData(bits, {{0.5f, 1.0f, 0.0f}, {0.5f, 2.0f, 100.0f}, {0.5f, 3.0f, 200.0f}},
                              {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {1, 1, 1}});
}

class DeltaTest : public Env {};

TEST_F(DeltaTest, EveryWidthDecodesTheSameRowsForwardAndRestartsBackward) {
    for (uint32_t bits : {4u, 8u, 16u}) {
        datakit::Bytes b = ThreeDofs(bits);
        const DeltaCompressedData* d = View(b);
        // Rows fill whole bytes: three DOFs at 4 bits need 12 bits, so 2 bytes.
        EXPECT_EQ(d->GetRowBytes(), bits == 4 ? 2u : bits == 8 ? 3u : 6u);
        EXPECT_EQ(b.size(), d->GetSize(6));
        float out[3] = {-1, -1, -1};
        d->GetDelta(0, 3, -1, 0, out, out);  // frame 0: the starts
        EXPECT_FLOAT_EQ(out[1], 100.0f);
        d->GetDelta(0, 3, 0, 5, out, out);
        // DOF 2: 200 + (3+6+9+12+15) * 3 + 5 * 0.5
        EXPECT_FLOAT_EQ(out[2], 200.0f + 45 * 3 + 2.5f) << bits;
        float prev[3] = {out[0], out[1], out[2]};
        // Backwards restarts from frame 0 and sums rows 0..2, whatever prev holds.
        prev[0] = 1e6f;
        // DOF 0 gets 1 + 4 + 7 = 12 plus three offsets of 0.5, so 13.5; continuing from prev would
        // give about a million.
        d->GetDelta(0, 3, 5, 3, prev, out);
        EXPECT_FLOAT_EQ(out[0], 0.0f + (1 + 4 + 7) * 1 + 1.5f) << bits;
        // Same frame: nothing written.
        out[0] = -7;
        d->GetDelta(0, 3, 3, 3, prev, out);
        EXPECT_EQ(out[0], -7);
        // A single DOF from an odd start: with 4 bits the high nibble of byte 0.
        EXPECT_FLOAT_EQ(d->GetDeltaValue(1, 1, 2, 102.5f), 102.5f + 5 * 2 + 0.5f) << bits;
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(DeltaTest, FourBitRowsPackLowNibbleFirstAndNeverReadThePadding) {
    datakit::Bytes b = ThreeDofs(4);
    // Row 0 is bytes {0x21, 0x03}: set the unused high nibble of its second byte.
    b[4 + 36 + 1] |= 0xF0;
    // Row 0 follows a 4-byte header and 36 bytes of quant data, 12 per DOF. DOF 2 is the low
    // nibble of the second byte, now 0xF3, and must still decode as 3, giving 209.5.
    float v = View(b)->GetDeltaValue(2, 0, 1, 200.0f);
    EXPECT_FLOAT_EQ(v, 200.0f + 3 * 3 + 0.5f);
}

TEST_F(DeltaTest, IndexedOutputLandsByGroupAndTheWeightScalesOnlyDeltas) {
    // Eight DOFs, step 1, offset 0, start 10 d; one row of all 2s.
    std::vector<std::array<float, 3>> quant;
    for (int i = 0; i < 8; ++i) quant.push_back({0.0f, 1.0f, 10.0f * i});
    datakit::Bytes b = datakit::DeltaData(8, quant, {std::vector<uint32_t>(8, 2)});
    const DeltaCompressedData* d = View(b);
    float out[48];
    for (float& f : out) f = -1;
    const uint16_t index[2] = {12, 40};
    // Each index is the output float where a group of four begins: DOFs 0 to 3 land at 12 to 15,
    // DOFs 4 to 7 at 40 to 43. Weight 0.5 turns the row's 2 into 1 but leaves the starts whole.
    d->DecompressValuesIndexed(0, 8, -1, 1, nullptr, out, 4, index, 0.5f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(out[12 + k], 10.0f * k + 1.0f);
        EXPECT_FLOAT_EQ(out[40 + k], 10.0f * (4 + k) + 1.0f);
    }
    // Floats bordering the groups must keep their -1 fill.
    EXPECT_EQ(out[11], -1);
    EXPECT_EQ(out[16], -1);
    EXPECT_EQ(out[39], -1);
    // Continuing takes the packed previous values.
    const float prev[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    d->DecompressValuesIndexed(0, 8, 0, 1, prev, out, 4, index, 1.0f);
    EXPECT_FLOAT_EQ(out[43], 10.0f);
    EXPECT_TRUE(Reports().empty());
    // n not a multiple of v: reported, and the whole groups are still decoded.
    d->DecompressValuesIndexed(0, 6, -1, 0, nullptr, out, 4, index, 1.0f);
    EXPECT_EQ(CountReports("VexlAnim::DeltaCompressedData::DecompressValuesIndexed() - numDofs must be a multiple of "
                           "valuesPerIndex"),
              1);
    EXPECT_FLOAT_EQ(out[13], 10.0f);
}

TEST_F(DeltaTest, AnInvalidWidthWritesTheStartsAndAddsNothing) {
    datakit::Bytes b = datakit::DeltaData(5, {{1.0f, 1.0f, 42.0f}}, {{1}, {1}});
    float out = 0;
    // Adding both rows would give 42 + 2 * (1 + 1) = 46.
    View(b)->GetDelta(0, 1, -1, 2, &out, &out);
    EXPECT_EQ(out, 42.0f);
    const uint16_t index[1] = {0};
    View(b)->DecompressValuesIndexed(0, 1, -1, 2, nullptr, &out, 1, index, 1.0f);
    EXPECT_EQ(out, 42.0f);
    EXPECT_EQ(CountReports(kBadWidth), 2);
}

TEST_F(DeltaTest, TheEncoderFollowsItsFramesWithinOneStep) {
    std::vector<std::vector<float>> frames;
    for (int f = 0; f < 40; ++f) frames.push_back({0.1f * f * f, 5.0f - 0.3f * f});
    for (uint32_t bits : {4u, 8u, 16u}) {
        datakit::Bytes b = datakit::EncodeDeltaData(bits, frames);
        const DeltaCompressedData* d = View(b);
        float out[2];
        d->GetDelta(0, 2, -1, 0, out, out);
        for (int f = 1; f < 40; ++f) {
            // Decoding in place carries errors into the next frame, so the bound of one step also
            // shows that they do not pile up.
            d->GetDelta(0, 2, f - 1, f, out, out);
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(out[k], frames[f][k], d->GetQuant()[k].mStep) << bits << " " << f << " " << k;
        }
    }
}

TEST_F(DeltaTest, ScratchBuffersGrowAndAreFreedByTheirLastUser) {
    VexlAnim::ScratchBuffer* s = VexlAnim::GetScratchBuffer(1);
    ASSERT_NE(s, nullptr);
    s->Acquire(100);
    EXPECT_EQ(s->mCapacity, 100u);
    s->Acquire(60);  // fits: same buffer
    EXPECT_EQ(s->mRefCount, 2);
    EXPECT_EQ(LiveBlocksNamed("ScratchBuffer::mBuffer"), 1);
    s->Release();
    EXPECT_NE(s->mBuffer, nullptr);
    s->Release();
    EXPECT_EQ(s->mBuffer, nullptr);
    s->Acquire(50);
    EXPECT_EQ(s->mCapacity, 50u);
    EXPECT_EQ(LiveBlocksNamed("ScratchBuffer::mBuffer"), 1);
    // Growing must free the smaller block, or two would be live.
    s->Acquire(200);
    EXPECT_EQ(LiveBlocksNamed("ScratchBuffer::mBuffer"), 1);
    // Two acquires are still open here, yet the buffer is freed.
    VexlAnim::ScratchBuffer::ShutdownAll();
    EXPECT_EQ(LiveBlocksNamed("ScratchBuffer::mBuffer"), 0);
    EXPECT_EQ(VexlAnim::GetScratchBuffer(3), nullptr);
    EXPECT_EQ(VexlAnim::GetScratchBuffer(-1), nullptr);
    EXPECT_EQ(CountReports("ScratchBuffer index out of range"), 2);
}

}  // namespace deltadata_test
