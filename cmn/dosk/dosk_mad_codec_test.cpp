// The MAD codec on its own, fed chunks from memory through a decoder.
#include "cmn/dosk/dosk_mad_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/dosk/madcodes.h"
#include "cmn/tarn/print.h"
#include "tools/datakit/lib/mad.h"

namespace dosk_mad_codec_test {

using datakit::Bytes;
using datakit::MadFrame;
using DOSK::MAD_FRAME;

std::string gPrinted;
void Capture(int, const char* text) { gPrinted += text; }
void* Alloc(const char*, int32_t size, uint32_t alignment, uint32_t, uint32_t) {
    const size_t a = alignment < 16 ? 16 : alignment;
    return std::aligned_alloc(a, (size_t(size > 0 ? size : 1) + a - 1) / a * a);
}

// A frame of one macroblock per 16 x 16, every coded block a flat DC.
MadFrame Flat(uint32_t tag, int dc, int width = 16, int height = 16) {
    MadFrame f;
    f.tag = tag;
    f.width = width;
    f.height = height;
    f.macroblocks.resize(size_t(width / 16 * height / 16));
    for (auto& mb : f.macroblocks)
        for (auto& b : mb.blocks) b.dc = dc;
    return f;
}
// Every block predicted with a brightness code and a motion vector.
MadFrame Predicted(uint32_t tag, int brightness, int mvx = 0, int mvy = 0, int width = 16, int height = 16) {
    MadFrame f = Flat(tag, 0, width, height);
    for (auto& mb : f.macroblocks) {
        mb.mvx = mvx;
        mb.mvy = mvy;
        for (auto& b : mb.blocks) {
            b.predicted = true;
            b.brightness = brightness;
        }
    }
    return f;
}

class MadCodecTest : public testing::Test {
protected:
    std::vector<Bytes> chunks;
    size_t next = 0;
    DOSK::DECODER* decoder = nullptr;
    DOSK::MAD_CODEC_INTERNAL* codec = nullptr;

    void SetUp() override {
        DOSK::g_dosk_sys.Alloc = Alloc;
        DOSK::g_dosk_sys.Free = std::free;
        PRINT_init();
        PRINT_setdevice(4, "capture", Capture);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        gPrinted.clear();
    }
    void TearDown() override {
        DOSK::Destroy(decoder);
        PRINT_restore();
        PRINT_init();
    }
    void Add(const MadFrame& f) { chunks.push_back(datakit::MadChunk(f, 25.0)); }
    static void Get(DOSK::DECODER*, void* context, DOSK::CHUNK** out) {
        MadCodecTest* t = static_cast<MadCodecTest*>(context);
        *out = nullptr;
        if (t->next >= t->chunks.size()) return;
        const Bytes& b = t->chunks[t->next++];
        *out = DOSK::Make<DOSK::CHUNK>("DOSK::CHUNK");
        **out = {nullptr, b.data(), uint32_t(b.size())};
    }
    static void Release(DOSK::DECODER*, void*, DOSK::CHUNK* chunk) { DOSK::Destroy(chunk); }
    // The decoder with its codec bound, as the player's first data call back leaves it.
    void Open(int32_t user = 1) {
        decoder = DOSK::Make<DOSK::DECODER>("DOSK::DECODER", DOSK::DECODER_CALLBACKS{this, Get, Release, user});
        codec = DOSK::Make<DOSK::MAD_CODEC_INTERNAL>("DOSK::MAD_CODEC_INTERNAL");
        DOSK::CHUNK* first = decoder->GetNextChunk();
        ASSERT_EQ(decoder->SetCodec(codec, first), 2);
    }
    MAD_FRAME* Decode(int target) { return static_cast<MAD_FRAME*>(decoder->DecodeFrame(target)); }
    static int Sample(const MAD_FRAME* f, int plane, int x, int y) {
        const int w = f->m_Shape[4] | f->m_Shape[5] << 8, h = f->m_Shape[6] | f->m_Shape[7] << 8;
        const uint8_t* p = f->Y();
        if (plane == 0) return p[y * w + x];
        p += w * h + (plane == 2 ? (w / 2) * (h / 2) : 0);
        return p[y * (w / 2) + x];
    }
};

TEST_F(MadCodecTest, FlatBlocksCoverTheWholeRangeAndTheShapeHeaderIsSet) {
    for (auto [dc, want] : {std::pair{-128, 0}, {127, 255}, {0, 128}, {-28, 100}}) {
        chunks.clear();
        next = 0;
        Add(Flat(datakit::MAD_KEY, dc, 32, 16));
        DOSK::Destroy(decoder);
        Open();
        MAD_FRAME* f = Decode(0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_Shape[0], DOSK::MAD_SHAPETYPE);
        EXPECT_EQ(f->m_Shape[4] | f->m_Shape[5] << 8, 32);
        EXPECT_EQ(f->m_Shape[6] | f->m_Shape[7] << 8, 16);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) wrong += Sample(f, 0, x, y) != want;
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 16; ++x) wrong += Sample(f, p, x, y) != want;
        EXPECT_EQ(wrong, 0) << dc;
        EXPECT_NEAR(codec->GetFramesPerSecond(), 25.0f, 0.001f);
        decoder->ReleaseFrame(f);
    }
}

// Blocks with AC terms (coded and escaped, one past the table) against a plain inverse DCT of
// the dequantised coefficients.
TEST_F(MadCodecTest, AcBlocksMatchAReferenceInverseTransform) {
    static const uint8_t kMatrix[64] = {
        8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
        34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
        35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
    };
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        {{0, 3}},
        {{0, -4}, {1, 2}, {3, -1}},
        {{0, 20}, {0, -41}, {3, 5}, {10, -2}},  // -41 at run 0 and 5 at run 3 have no code: escaped
        {{2, 1}, {20, 1}, {30, 2}, {5, -1}},
        {{62, 1}},  // the last coefficient
    };
    for (int8_t scale : {int8_t(2), int8_t(8)}) {
        for (const auto& ac : cases) {
            chunks.clear();
            next = 0;
            MadFrame f = Flat(datakit::MAD_KEY, -10);
            f.qscale = scale;
            f.macroblocks[0].blocks[0].ac = ac;
            Add(f);
            DOSK::Destroy(decoder);
            Open();
            MAD_FRAME* frame = Decode(0);
            ASSERT_NE(frame, nullptr);
            double F[64] = {};
            F[0] = 8.0 * -10;
            int pos = 1;
            for (auto [run, level] : ac) {
                pos += run;
                const int at = DOSK::MAD_ZIGZAG[pos++];
                F[at] = level * scale * kMatrix[at] / 8.0;
            }
            int worst = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    double s = 0;
                    for (int v = 0; v < 8; ++v)
                        for (int u = 0; u < 8; ++u)
                            s += (u ? 1.0 : M_SQRT1_2) * (v ? 1.0 : M_SQRT1_2) * F[v * 8 + u] *
                                 std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
                    const int want = std::clamp(int(std::floor(s / 4 + 128.0 + 0.5)), 0, 255);
                    worst = std::max(worst, std::abs(Sample(frame, 0, x, y) - want));
                }
            EXPECT_LE(worst, 1) << "scale " << int(scale) << " case " << ac.size();
            decoder->ReleaseFrame(frame);
        }
    }
}

// Predicted blocks copy the reference with twice their brightness code added, clamped, from
// where the motion vector points (kept inside the picture).
TEST_F(MadCodecTest, PredictedBlocksCopyTheReferenceWithTheirOffset) {
    MadFrame key = Flat(datakit::MAD_KEY, 0, 32, 32);
    key.macroblocks[1].blocks[0].dc = 60;  // the top-left luma block of the second macroblock: 188
    Add(key);
    Add(Predicted(datakit::MAD_REF, 16, 0, 0, 32, 32));         // "10" + 1111: +32
    Add(Predicted(datakit::MAD_NONREF, 16, 16, 0, 32, 32));     // from one macroblock right
    Add(Predicted(datakit::MAD_NONREF, -16, -16, -16, 32, 32)); // outside the picture: clamped to it
    Open();
    MAD_FRAME* f = Decode(0);
    EXPECT_EQ(Sample(f, 0, 16, 0), 188);
    decoder->ReleaseFrame(f);
    f = Decode(1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sample(f, 0, 0, 0), 160);
    EXPECT_EQ(Sample(f, 0, 16, 0), 220);
    EXPECT_EQ(Sample(f, 1, 3, 3), 160);
    decoder->ReleaseFrame(f);
    f = Decode(2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sample(f, 0, 0, 0), 252);   // 220 + 32, from x 16
    EXPECT_EQ(Sample(f, 0, 16, 0), 252);  // x 32 lies outside: the last macroblock of the row is used
    decoder->ReleaseFrame(f);
    f = Decode(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sample(f, 0, 0, 0), 128);  // 160 - 32 from the reference's corner
    decoder->ReleaseFrame(f);
}

// Two frames with user value 1: released frames come back, across every kind of frame, and at
// the end the reference goes back too.
TEST_F(MadCodecTest, APoolOfTwoNeverRunsOutAndEmptiesAtTheEnd) {
    const uint32_t tags[] = {datakit::MAD_KEY, datakit::MAD_REF, datakit::MAD_NONREF, datakit::MAD_NONREF,
                             datakit::MAD_REF, datakit::MAD_KEY, datakit::MAD_NONREF};
    for (uint32_t t : tags) Add(t == datakit::MAD_KEY ? Flat(t, 5) : Predicted(t, 1));
    Open(1);
    for (size_t i = 0; i < std::size(tags); ++i) {
        MAD_FRAME* f = Decode(int(i));
        ASSERT_NE(f, nullptr) << i;
        decoder->ReleaseFrame(f);
    }
    EXPECT_EQ(Decode(7), nullptr);
    EXPECT_EQ(gPrinted.find("out of frames"), std::string::npos) << gPrinted;
    DOSK::Destroy(decoder);
    decoder = nullptr;
    EXPECT_EQ(gPrinted.find("Warning"), std::string::npos) << gPrinted;
}

TEST_F(MadCodecTest, KeptFramesRunThePoolDryAndAreReportedAtTheEnd) {
    Add(Flat(datakit::MAD_KEY, 0));
    Add(Flat(datakit::MAD_KEY, 0));
    Open(0);  // one frame
    MAD_FRAME* f = Decode(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Decode(1), nullptr);  // the caller still holds the only frame
    EXPECT_NE(gPrinted.find("MAD_CODEC_INTERNAL::CreateIorP() out of frames did you call CODEC::ReleaseFrame"),
              std::string::npos);
    DOSK::Destroy(decoder);
    decoder = nullptr;
    EXPECT_NE(gPrinted.find(" DOSK:: Warning: in ~MAD_FRAME() m_ReferenceCount >= 1 "), std::string::npos);
}

// A caller far behind skips to the next key frame; one two frames behind skips at most two
// non-reference frames. The frames are told apart by their brightness.
TEST_F(MadCodecTest, LateCallersSkip) {
    const std::pair<uint32_t, int> far[] = {{datakit::MAD_KEY, 0}, {datakit::MAD_REF, 1}, {datakit::MAD_NONREF, 2},
                                            {datakit::MAD_REF, 3}, {datakit::MAD_KEY, 40}, {datakit::MAD_NONREF, 5}};
    for (auto [t, v] : far) Add(t == datakit::MAD_KEY ? Flat(t, v) : Predicted(t, v));
    Open();
    decoder->ReleaseFrame(Decode(0));
    MAD_FRAME* f = Decode(7);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(codec->GetFrameNumber(), 5);
    EXPECT_EQ(Sample(f, 0, 0, 0), 168);
    decoder->ReleaseFrame(f);

    DOSK::Destroy(decoder);
    chunks.clear();
    next = 0;
    const std::pair<uint32_t, int> near[] = {{datakit::MAD_KEY, 0},    {datakit::MAD_NONREF, 1}, {datakit::MAD_NONREF, 2},
                                             {datakit::MAD_NONREF, 3}, {datakit::MAD_REF, 4}};
    for (auto [t, v] : near) Add(t == datakit::MAD_KEY ? Flat(t, v) : Predicted(t, v));
    Open();
    decoder->ReleaseFrame(Decode(0));
    f = Decode(4);  // takes frame 2, skips it and frame 3, decodes frame 4 (the third "MADe")
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(codec->GetFrameNumber(), 4);
    EXPECT_EQ(Sample(f, 0, 0, 0), 134);
    decoder->ReleaseFrame(f);
}

// Damaged movies: sizes that are not whole macroblocks are refused; foreign tags give no frame;
// a bitstream cut short reads zeros.
TEST_F(MadCodecTest, DamagedMoviesGiveNoFrameOrStayInside) {
    MadFrame odd = Flat(datakit::MAD_KEY, 0);
    Add(odd);
    chunks[0][16] = 17;  // width 17
    Open();
    EXPECT_EQ(Decode(0), nullptr);
    DOSK::Destroy(decoder);

    chunks.clear();
    next = 0;
    MadFrame key = Flat(datakit::MAD_KEY, 0, 64, 64);
    key.macroblocks[0].blocks[0].ac = {{0, 5}, {3, 2}};
    Add(key);
    chunks[0].resize(24 + 3);  // the bitstream stops inside the first block
    chunks[0][4] = uint8_t(chunks[0].size());
    Add(Flat(0x5A44414Du, 0));  // "MADZ"
    Open();
    MAD_FRAME* f = Decode(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sample(f, 0, 63, 63), 128);  // the rest decodes as zeros
    decoder->ReleaseFrame(f);
    EXPECT_EQ(Decode(1), nullptr);
    EXPECT_NE(gPrinted.find("Assertion Failed: 0\n"), std::string::npos) << gPrinted;
}

}  // namespace dosk_mad_codec_test
