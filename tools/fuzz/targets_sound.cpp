// Fuzz targets of the sound library's readers: sample headers and banks.
#include <cstring>

#include "snd/sndbank.h"
#include "snd/sndhdr.h"
#include "snd/sndheap.h"
#include "snd/sndsys.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndheader.h"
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
    return {datakit::BankBuild({p, absent, p})};
}

// The bank's own size words bound what is read; the input's size stands for the loader's check
// that the file holds them.
FUZZ_TARGET(sndbank, "sndbank", BankSeeds) {
    if (size < 20) return;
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
            if (more == 0) break;
        }
        (void)sum;
    }
}

}  // namespace
