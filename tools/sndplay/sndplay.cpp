// Plays one patch of a sound bank, or every sound of a sound stream file, through the sound
// library, started as the game starts it: through SDL2 audio when there is a device, headless
// into the null sink (and its WAV file when TZ2_SOUND_WAV names one). Without a file it plays a
// built-in one-second tone.
//   sndplay [bank.bnk [patch] | stream.asf]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "port/win/win.h"
#include "snd/sndbank.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "tools/datakit/lib/sndbank.h"

namespace {

alignas(16) uint8_t gMemory[409600];

datakit::Bytes Tone() {
    std::vector<int16_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(12000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 22050.0));
    datakit::BankLayer layer;
    layer.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(samples.size()));
    layer.channels = {datakit::Pcm16(samples)};
    datakit::BankPatch patch;
    patch.layers = {layer};
    return datakit::BankBuild({patch});
}

int Start() {
    uint8_t quad = 0;
    SNDSYS_layoutsupported(2, &quad);
    SNDSYS_setlayout(quad ? 2 : 1);
    int32_t voices = 0;
    SNDSYS_getmaxvoices(0, &voices);
    SNDSYS_setvoices(0, voices);
    SNDSYS_setmaxbanks(74);
    int32_t rate = 0;
    SNDSYS_clamprate(0, 48000, &rate);
    SNDSYS_setrate(0, rate);
    SNDSYS_setmemory(0, gMemory, sizeof gMemory);
    return SNDSYS_open(0);
}

// The sounds of a stream file: each from its header chunk to its end chunk, the next starting on
// the following 64-byte boundary.
std::vector<std::pair<size_t, size_t>> Segments(const datakit::Bytes& file) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t start = 0, at = 0;
    while (at + 8 <= file.size()) {
        const uint32_t id = uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
        const uint32_t size = (uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 | uint32_t(file[at + 6]) << 16) & 0xFFFFFF;
        if (size < 8) break;
        at += size;
        if (id == ('S' | 'C' << 8 | 'E' << 16 | uint32_t('l') << 24)) {
            out.push_back({start, (at < file.size() ? at : file.size()) - start});
            at = (at + 63) & ~size_t(63);
            start = at;
        }
    }
    return out;
}

int PlayStream(const datakit::Bytes& file) {
    static std::vector<uint8_t> memory(SNDSTRM_memsize(8, 16) + 262144);
    SNDSYS_lock();
    const int stream = SNDSTRM_create(nullptr, 8, 16, memory.data(), uint32_t(memory.size()));
    int last = -1;
    if (stream >= 0) {
        for (const auto& seg : Segments(file)) {
            const uint32_t id = STREAM_queuemem(SNDI_stream(stream)->platform, file.data() + seg.first, int32_t(seg.second), 'S' | 'C' << 8 | 'E' << 16 | uint32_t('l') << 24);
            if (id) last = SNDSTRM_queuerequest(stream, 0, id);
        }
    }
    SNDSYS_unlock();
    if (stream < 0 || last < 0) {
        std::fprintf(stderr, "sndplay: stream %d, request %d\n", stream, last);
        return 1;
    }
    std::printf("sndplay: %d sounds queued\n", int(Segments(file).size()));
    // A minute at most; the update task's work is done here.
    for (int ms = 0; ms < 60000; ms += 10) {
        SNDSYS_update();
        SNDSYS_lock();
        SNDSTRM_REQUESTSTATUS st{};
        SNDSTRM_requeststatus(last, &st);
        SNDSYS_unlock();
        if (st.state == 3) break;
        Sleep(10);
    }
    SNDSYS_lock();
    SNDSTRM_destroy(stream);
    SNDSYS_unlock();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    datakit::Bytes image;
    std::string error;
    if (argc > 1 && !datakit::ReadFile(argv[1], &image, &error)) {
        std::fprintf(stderr, "sndplay: %s\n", error.c_str());
        return 1;
    }
    if (argc <= 1) image = Tone();
    const int patch = argc > 2 ? std::atoi(argv[2]) : 0;
    if (image.size() >= 4 && std::memcmp(image.data(), "SCHl", 4) == 0) {
        if (int r = Start(); r < 0) {
            std::fprintf(stderr, "sndplay: the sound library did not start (%d)\n", r);
            return 1;
        }
        const int r = PlayStream(image);
        std::printf("sndplay: done, heap peak %d%%\n", SNDSYS_deinit());
        return r;
    }
    if (image.size() < 20 || SNDI_imagesize(image.data()) > image.size()) {
        std::fprintf(stderr, "sndplay: not a whole bank\n");
        return 1;
    }
    if (int r = Start(); r < 0) {
        std::fprintf(stderr, "sndplay: the sound library did not start (%d)\n", r);
        return 1;
    }
    int32_t bank = -1;
    SNDSYS_lock();
    int r = SNDBANK_add(&bank, image.data(), uint32_t(image.size()));
    const int voice = r < 0 ? r : SNDBANK_play(bank, patch, nullptr);
    const int ticks = voice < 0 ? 0 : SND_timeremaining(voice);
    SNDSYS_unlock();
    if (r < 0 || voice < 0) {
        std::fprintf(stderr, "sndplay: bank %d, play %d\n", r, voice);
        SNDSYS_deinit();
        return 1;
    }
    std::printf("sndplay: patch %d plays for %d ms\n", patch, ticks * 10);
    // Ten seconds at most: a looping patch plays that long.
    for (int ms = 0; ms < 10000; ms += 10) {
        SNDSYS_lock();
        const int done = SND_isdone(voice);
        SNDSYS_unlock();
        if (done) break;
        Sleep(10);
    }
    std::printf("sndplay: done, heap peak %d%%\n", SNDSYS_deinit());
    return 0;
}
