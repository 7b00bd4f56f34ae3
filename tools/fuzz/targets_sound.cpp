// Fuzz targets of the sound library's readers: sample headers.
#include <cstring>

#include "snd/sndhdr.h"
#include "snd/sndheap.h"
#include "snd/sndsys.h"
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

}  // namespace
