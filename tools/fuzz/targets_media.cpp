// Fuzz target of the movie player: a MAD movie from memory, played to its end.
#include <cstdlib>

#include "cmn/dosk/avplayer.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "tools/datakit/lib/mad.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

void* Alloc(const char*, int32_t size, uint32_t alignment, uint32_t, uint32_t) {
    const size_t a = alignment < 16 ? 16 : alignment;
    return std::aligned_alloc(a, (size_t(size > 0 ? size : 1) + a - 1) / a * a);
}

std::vector<Bytes> MovieSeeds() {
    std::vector<Bytes> seeds;
    datakit::MadMovie m;
    m.fps = 15.0;
    for (int i = 0; i < 3; ++i) m.frames.push_back(datakit::MadFlatPicture(32, 16, 40 * i, 100, 150));
    Bytes b;
    std::string error;
    datakit::MadBuild(m, &b, &error);
    seeds.push_back(b);
    m.hasSound = true;
    m.sound.channels.assign(1, std::vector<int16_t>(3000, 7));
    m.sound.blockSamples = 500;
    b.clear();
    datakit::MadBuild(m, &b, &error);
    seeds.push_back(b);
    // Inter frames and AC terms: a key frame, a reference frame with a block mask and a moved,
    // brightened copy, a non-reference frame predicted throughout.
    datakit::StreamSegment seg{0, {}};
    datakit::MadFrame key;
    key.width = 32;
    key.macroblocks.resize(2);
    key.macroblocks[0].blocks[0].ac = {{0, 3}, {2, -1}, {0, 60}};
    seg.chunks.push_back({datakit::MAD_KEY, datakit::MadFramePayload(key, 20.0)});
    datakit::MadFrame ref = key;
    ref.tag = datakit::MAD_REF;
    ref.macroblocks[1].mvx = -5;
    ref.macroblocks[1].mvy = 3;
    ref.macroblocks[1].blocks[1].predicted = true;
    ref.macroblocks[1].blocks[4].predicted = true;
    ref.macroblocks[1].blocks[4].brightness = -7;
    seg.chunks.push_back({datakit::MAD_REF, datakit::MadFramePayload(ref, 20.0)});
    datakit::MadFrame nonref = ref;
    nonref.tag = datakit::MAD_NONREF;
    for (auto& mb : nonref.macroblocks)
        for (auto& blk : mb.blocks) blk.predicted = true;
    seg.chunks.push_back({datakit::MAD_NONREF, datakit::MadFramePayload(nonref, 20.0)});
    b.clear();
    datakit::StreamBuild({seg}, &b, nullptr, &error);
    b.resize(b.size() - 8);
    seeds.push_back(b);
    return seeds;
}

// Every chunk is taken within the input, frames come from the pool and go back to it.
FUZZ_TARGET(madmovie, "madmovie", MovieSeeds) {
    static bool started;
    if (!started) {
        started = true;
        THREAD_init();
        if (!TIMERhz) TIMERhz = 120;
    }
    DOSK::g_dosk_sys.Alloc = Alloc;
    DOSK::g_dosk_sys.Free = std::free;
    DOSK::g_dosk_sys.MemClass = 0;
    Bytes copy(data, data + size);
    DOSK::AV_PLAYER p(copy.data(), int32_t(copy.size()), 8192, nullptr, 0, 0, 1);
    DOSK::FRAME* f = p.GetFirstFrame(1, 0);
    for (int i = 0; f && i < 4096; ++i) {
        p.GetDecoder()->ReleaseFrame(f);
        f = p.GetFrame(float(i + 2));
    }
    if (f) p.GetDecoder()->ReleaseFrame(f);
}

}  // namespace
