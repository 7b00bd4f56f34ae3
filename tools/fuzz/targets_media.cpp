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
