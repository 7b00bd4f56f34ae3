// The movie path's load: a 640 x 480 datakit movie (a key frame with AC terms every 10 frames,
// moved and brightened copies between) decoded by the MAD codec and converted to the 15-bit
// texture format. "fps" is frames decoded and converted per second of work.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/dosk/yuvconvert.h"
#include "tools/datakit/lib/mad.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 30;

std::vector<datakit::Bytes> gChunks;
size_t gNext;

// std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
// 20 bytes at alignment 4 become 32 at 16. A size of zero or less still gets one full unit.
void* Alloc(const char*, int32_t size, uint32_t alignment, uint32_t, uint32_t) {
    const size_t a = alignment < 16 ? 16 : alignment;
    return std::aligned_alloc(a, (size_t(size > 0 ? size : 1) + a - 1) / a * a);
}
// The chunk only points at the bytes held in gChunks, so that vector must stay unchanged while a
// decoder runs. A null chunk marks the end of the movie.
void Get(DOSK::DECODER*, void*, DOSK::CHUNK** out) {
    *out = nullptr;
    if (gNext >= gChunks.size()) return;
    const datakit::Bytes& b = gChunks[gNext++];
    *out = DOSK::Make<DOSK::CHUNK>("DOSK::CHUNK");
    **out = {nullptr, b.data(), uint32_t(b.size())};
}
void Release(DOSK::DECODER*, void*, DOSK::CHUNK* chunk) { DOSK::Destroy(chunk); }

void Build() {
    for (int f = 0; f < kFrames; ++f) {
        datakit::MadFrame frame;
        frame.tag = f % 10 ? datakit::MAD_REF : datakit::MAD_KEY;
        frame.width = kWidth;
        frame.height = kHeight;
        frame.macroblocks.resize(size_t(kWidth / 16 * kHeight / 16));
        for (size_t m = 0; m < frame.macroblocks.size(); ++m) {
            datakit::MadMacroblock& mb = frame.macroblocks[m];
            mb.mvx = 2;
            mb.mvy = -1;
            for (int b = 0; b < 6; ++b) {
                datakit::MadBlock& blk = mb.blocks[b];
                // Varies the DC from block to block within -100 to 99: macroblock 30, block 1
                // gives 223 % 200 - 100 = -77.
                blk.dc = int(m * 7 + size_t(b) * 13) % 200 - 100;
                blk.ac = {{0, 3}, {1, -2}, {4, 1}, {0, 1}};
                // Key frames predict nothing; in the others two blocks of every three are
                // predicted.
                blk.predicted = frame.tag != datakit::MAD_KEY && (m + size_t(b)) % 3 != 0;
                blk.brightness = 1;
            }
        }
        gChunks.push_back(datakit::MadChunk(frame, 30.0));
    }
}

void BM_MovieDecodeConvert(benchmark::State& state) {
    DOSK::g_dosk_sys.Alloc = Alloc;
    DOSK::g_dosk_sys.Free = std::free;
    // The library may call this function several times while it settles the iteration count; the
    // encoded movie is built once and kept.
    if (gChunks.empty()) Build();
    static std::vector<uint8_t> texture(1024 * 512 * 2 + 16);
    int64_t frames = 0;
    for (auto _ : state) {
        // Rewinds the movie before the new decoder asks for its first chunk.
        gNext = 0;
        auto* decoder = DOSK::Make<DOSK::DECODER>("DOSK::DECODER", DOSK::DECODER_CALLBACKS{nullptr, Get, Release, 1});
        auto* codec = DOSK::Make<DOSK::MAD_CODEC_INTERNAL>("DOSK::MAD_CODEC_INTERNAL");
        decoder->SetCodec(codec, decoder->GetNextChunk());
        for (int f = 0; f < kFrames; ++f) {
            auto* frame = static_cast<DOSK::MAD_FRAME*>(decoder->DecodeFrame(f));
            if (!frame) break;
            const uint8_t* y = frame->Y();
            // The three planes lie back to back: 307200 bytes of Y, then two of 76800, the last
            // starting at 384000.
            DOSK::YUV_convert(y, y + kWidth * kHeight, y + kWidth * kHeight * 5 / 4, kWidth, kWidth, kHeight,
                              texture.data(), 1024 * 2, DOSK::YUV_RGB1555);
            decoder->ReleaseFrame(frame);
            ++frames;
        }
        decoder->DecodeFrame(kFrames);
        DOSK::Destroy(decoder);
    }
    // Counts only frames that really decoded, over all iterations; decoder setup and teardown are
    // in the measured time.
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MovieDecodeConvert)->Unit(benchmark::kMillisecond);

}  // namespace
