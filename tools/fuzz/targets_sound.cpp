// Fuzz targets of the sound library's readers: sample headers, banks with their coded samples
// decoded, reverb programs and sound streams.
#include <cstring>
#include <memory>

#include "snd/sndadpcm.h"
#include "snd/sndbank.h"
#include "snd/snddec.h"
#include "snd/sndhdr.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"
#include "snd/sndreverb.h"
#include "snd/sndengine.h"
#include "snd/sndstrm.h"
#include "snd/sndvoice.h"
#include "port/dsound/dsound.h"
#include "snd/sndsys.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndheader.h"
#include "tools/datakit/lib/sndspeechcodec.h"
#include "tools/datakit/lib/sndadpcm.h"
#include "tools/datakit/lib/sndreverb.h"
#include "tools/datakit/lib/sndstream.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

alignas(16) uint8_t gHeap[65536];

std::vector<Bytes> HeaderSeeds() {
    using datakit::SndHeaderWriter;
    std::vector<Bytes> seeds;
    SndHeaderWriter pt;
    pt.Value(130, 2).Value(132, 44100).Value(133, 1000).Value(136, 0).Value(137, 2000).Value(156, 1000);
    pt.Filler(2).Raw(152, Bytes(300, 5), true).Value(20, 1).Bare(0xFD).Value(140, 0x10);
    seeds.push_back(pt.Finish());
    seeds.push_back(SndHeaderWriter(true).Value(130, 2).Value(133, 500).Value(20, 3).Finish());
    return seeds;
}

// The header is read within its size; what it holds is read back and its blocks go back.
FUZZ_TARGET(sndheader, "sndheader", HeaderSeeds) {
    if (!SNDI_initialised()) SNDI_heapstart(gHeap, sizeof gHeap);
    Bytes copy(data, data + size);
    copy.resize(size + 1);
    SNDI_FORMAT format;
    SNDI_PLAY play;
    SNDI_DATA record;
    uint8_t gstr;
    static const uint8_t image[16] = {};
    if (SNDI_parseheader(image, copy.data(), uint32_t(size), &format, &play, &record, &gstr) == 0) {
        uint32_t sum = 0;
        for (const SNDI_SEQUENCE& s : play.sequences)
            for (uint32_t i = 0; i < s.length; ++i) sum += s.data[i];
        for (const SNDI_EXTRA& e : play.extras)
            for (uint32_t i = 0; e.value && i < e.length; ++i) sum += e.value[i];
        (void)sum;
    }
    SNDI_freesequences(&play);
}

std::vector<Bytes> BankSeeds() {
    datakit::BankLayer mono;
    mono.tags.Value(130, 1).Value(160, 8).Value(133, 4).Raw(29, Bytes(8, 3)).Value(30, 8).Value(31, 4);
    mono.tags.Raw(18, Bytes(128, 1)).Raw(20, Bytes(4, 2)).Value(134, 0).Value(135, 3);
    mono.channels = {Bytes(8, 1)};
    datakit::BankLayer stereo;
    stereo.tags.Value(130, 2).Value(160, 9).Value(133, 6).Raw(25, Bytes(16, 0)).Value(26, 2);
    stereo.channels = {Bytes(6, 1), Bytes(6, 2)};
    datakit::BankPatch p;
    p.layers = {mono, stereo};
    datakit::BankPatch absent;
    absent.absent = true;
    // Coded layers: ADPCM looped by block arithmetic and from loop data, speech framed and not.
    std::vector<int16_t> ramp(120);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 200);
    datakit::AdpcmHistory h;
    const Bytes adpcm = datakit::AdpcmEncode(ramp, &h, {2});
    datakit::BankLayer blocks;
    blocks.tags.Value(160, 10).Value(133, 120).Value(134, 30).Value(135, 110).Value(128, 1);
    blocks.channels = {adpcm};
    datakit::BankLayer apart;
    apart.tags.Value(160, 10).Value(133, 120).Value(134, 56).Value(135, 111).Value(128, 2).Value(26, 30);
    apart.channels = {adpcm};
    datakit::SpeechBits bits;
    bits.Marker(0xEE).Header(1, 3, 4, 5).Coefficients({1, 40, 3, 60, 7, 8, 9, 10, 11, 12, 13, 14});
    for (int s = 0; s < 4; ++s) {
        bits.Subframe(1, 200, 7, 9, s & 1, s >> 1);
        int context = 0;  // index 1 is below the threshold 29: the two-context code
        for (int k = 0; k < 54; ++k) context = bits.Pulse(context, k % 5 - 2);
    }
    bits.Patch(5, {1, 2, 3}).Marker(0);
    datakit::BankLayer speech;
    speech.tags.Value(160, 22).Value(133, 432).Value(128, 2);
    speech.channels = {bits.Finish()};
    datakit::BankPatch coded;
    coded.layers = {blocks, apart, speech};
    return {datakit::BankBuild({p, absent, p}), datakit::BankBuild({coded})};
}

// Decodes a coded layer's first channel as a play would: the whole sample, and the loop twice.
void Play(const uint8_t* image, const SNDI_LAYER& l) {
    if (l.codec != 10 && l.codec != 4 && l.codec != 22) return;
    static bool registered;
    if (!registered) {
        SNDDEC_setalloc(SNDI_alloc);
        SNDDEC_setfree(SNDI_free);
        SNDDEC_registeradpcm();
        SNDDEC_registerspeech();
        registered = true;
    }
    const bool looped = l.loopstart >= 0 && l.loopend > 0;
    SNDUNIT* u = SNDDEC_create(image + l.dataoffset[0], image + l.dataoffset[0] + l.loopoffset[0], l.codec,
                               l.loopstart, looped ? l.loopend : -1, 1, l.length, 0, l.subtype, nullptr);
    if (!u) return;
    static float out[4096];
    int64_t left = int64_t(l.length) + (looped ? 2 * (int64_t(l.loopend) - l.loopstart + 1) : 0);
    if (left > 200000) left = 200000;  // long samples: their start is enough
    while (left > 0 && u->process(u, 4096, nullptr, out, 0) >= 0) left -= 4096;
    SNDI_unitdestroy(u);
    SNDI_free(u);
}

// The bank's own size words bound what is read; the input's size stands for the loader's check
// that the file holds them.
FUZZ_TARGET(sndbank, "sndbank", BankSeeds) {
    if (size < 20) return;
    if (!SNDI_initialised()) SNDI_heapstart(gHeap, sizeof gHeap);
    Bytes copy(data, data + size);
    if (SNDI_imagesize(copy.data()) > size) return;
    if (SNDI_checkbank(copy.data()) != 0) return;
    const uint32_t count = uint32_t(copy[6]) | uint32_t(copy[7]) << 8;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t entry;
        std::memcpy(&entry, copy.data() + 20 + 4 * n, 4);
        if (!entry) continue;
        SNDI_TAGREADER r{copy.data() + 20 + 4 * n + entry + 4, copy.data() + SNDI_imagesize(copy.data()), 0, 0,
                         nullptr, 0};
        SNDI_LAYER layer;
        uint32_t sum = 0;
        while (true) {
            const int more = SNDI_parselayer(&r, &layer);
            if (more < 0) break;
            for (int32_t k = 0; k < layer.channels; ++k) sum += copy[layer.dataoffset[k]];
            for (int32_t i = 0; i < layer.leveltablelength; ++i) sum += layer.leveltable[i];
            for (uint32_t i = 0; layer.volumecurve && i < 128; ++i) sum += layer.volumecurve[i];
            Play(copy.data(), layer);
            if (more == 0) break;
        }
        (void)sum;
    }
}

// The sound system the bank and stream targets add to, started once over the null device.
bool SystemStarted() {
    alignas(16) static uint8_t heap[524288];
    if (SNDI_voicecount == 0 || !SNDMIX_state.work[0]) {
        SNDSYS_close();
        DSound_SetBackend("null");
        SNDSYS_setmaxstreams(1);
        SNDSYS_setvoices(0, 8);
        if (SNDSYS_init(heap, sizeof heap) != 0) return false;
    }
    return true;
}

std::vector<Bytes> BankAddSeeds() {
    std::vector<Bytes> seeds = BankSeeds();
    seeds.push_back(Bytes(seeds[0].begin(), seeds[0].begin() + 8));  // the first 8 bytes of a bank
    seeds.push_back(Bytes(seeds[0].begin(), seeds[0].end() - 1));   // one byte short
    return seeds;
}

// A bank as the game adds one: SNDBANK_add given a block of exactly the input's size, then every
// patch's description read back and the bank removed.
FUZZ_TARGET(sndbank_add, "sndbank_add", BankAddSeeds) {
    if (!SystemStarted()) return;
    std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(image.get(), data, size);
    int32_t bank = -1;
    if (SNDBANK_add(&bank, image.get(), uint32_t(size)) < 0) return;
    const uint32_t count = uint32_t(image[6]) | uint32_t(image[7]) << 8;
    uint32_t sum = 0;
    for (uint32_t patch = 0; patch < count; ++patch) {
        SNDI_FORMAT format;
        SNDBANK_SAMPLEINFO sample;
        SNDBANK_LOOPINFO loop;
        if (SNDBANK_patchinfo(bank, int32_t(patch), &format, &sample, &loop) != SND_OK) continue;
        for (int32_t k = 0; sample.length && k < format.channels && k < 6; ++k) sum += sample.data[k][0];
    }
    (void)sum;
    SNDBANK_size(bank);
    SNDBANK_remove(bank);
}

std::vector<Bytes> ReverbSeeds() {
    datakit::ReverbPreset one;
    one.units = {{0, 0, {}}, {1, 1, {0, 8000, 200}}, {7, 0, {100, 30}}, {2, 0, {3000}}};
    one.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {2, 3, 1, 1}};
    datakit::ReverbPreset two;
    two.units = {{0, 0, {}}, {9, 0x21, {}}, {3, 0, {200}}, {4, 0, {300, 3000}}, {5, 0, {500, 100, 200}},
                 {8, 0, {}}, {6, 0, {256}}};
    two.connections = {{0, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 2, 1}, {2, 5, 1, 1}, {3, 4, 1, 1}, {4, 5, 1, 2}, {5, 6, 1, 1}};
    return {datakit::ReverbProgram({one, two}, 11), datakit::ReverbProgram({one})};
}

// A program is read within its size; a network it builds runs a few blocks and comes down.
FUZZ_TARGET(sndreverb, "sndreverb", ReverbSeeds) {
    alignas(16) static uint8_t heap[262144];
    if (!SNDI_initialised()) SNDI_heapstart(heap, sizeof heap);
    if (!SNDMIX_state.work[0]) {
        SNDMIX_INIT init{22050, 1, 2, 0, nullptr};
        SNDMIX_init(&init);
    }
    const bool mixer = SNDMIX_state.work[0] != nullptr;
    Bytes copy(data, data + size);
    // Under the library's lock, as the library's own callers load a program: an earlier target
    // may have left the engine's thread mixing, and with it the reverb.
    SNDSYS_lock();
    if (SNDVRB_load(22050, copy.data(), uint32_t(copy.size())) == 0 && mixer) {
        for (int b = 0; b < 3; ++b) {
            for (int i = 0; i < SNDMIX_BLOCK; ++i) SNDMIX_sendbus()[i] = float(i % 7) * 100.0f;
            SNDVRB_idle = 0;
            SNDVRB_process(SNDMIX_BLOCK);
        }
    }
    SNDVRB_off();
    SNDSYS_unlock();
}

std::vector<Bytes> StreamSeeds() {
    std::vector<Bytes> seeds;
    datakit::SoundStreamSound pcm;
    pcm.channels = {std::vector<int16_t>(700, 100), std::vector<int16_t>(700, -100)};
    pcm.blockSamples = 300;
    pcm.bigEndian = true;
    datakit::SoundStreamSound adpcm;
    adpcm.codec = 10;
    adpcm.subtype = 2;
    adpcm.blockSamples = 280;
    adpcm.channels = {std::vector<int16_t>(600, 1000)};
    datakit::SoundStreamSound prefixed = adpcm;
    prefixed.subtype = 0;
    for (const auto& s : {pcm, adpcm, prefixed}) {
        Bytes b;
        if (datakit::StreamBuild({datakit::SoundStreamSegment(s)}, &b, nullptr, nullptr)) seeds.push_back(b);
    }
    return seeds;
}

// A sound stream file queued on a stream of a started library, serviced and mixed a few times.
FUZZ_TARGET(sndstream, "sndstream", StreamSeeds) {
    static std::vector<uint8_t> memory(SNDSTRM_memsize(4, 8) + 65536);
    if (!SystemStarted()) return;
    SNDSYS_lock();
    const int stream = SNDSTRM_create(nullptr, 4, 8, memory.data(), uint32_t(memory.size()));
    if (stream >= 0) {
        const uint32_t id = STREAM_queuemem(SNDI_stream(stream)->platform, data, int32_t(size), datakit::SND_SCEL);
        if (id) SNDSTRM_queuerequest(stream, 0, id);
        std::vector<int16_t> out(2 * 256 + 32);
        for (int pass = 0; pass < 12; ++pass) {
            SNDSYS_update();
            int16_t* at = out.data();
            SNDI_render(&at, 256);
            SNDI_feedernotify();
        }
        SNDSTRM_status(stream, nullptr);
        SNDSTRM_destroy(stream);
    }
    SNDSYS_unlock();
}

}  // namespace
