// Sound banks (.bnk) as the sound library reads them: a 20-byte header (patch count at 6, two
// size words at 8 and 12 whose sum is the image size), a table of self-relative patch offsets
// at 20 (0: absent), then the patches (a skipped word, then layer records of tags, each ended
// by 254 when another follows, the last by 255), then the channel data the layers point at.
#pragma once

#include <vector>

#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/sndheader.h"

namespace datakit {

struct BankLayer {
    // Every tag but the channel data offsets, which the writer adds (4 bytes wide).
    SndHeaderWriter tags{SndHeaderWriter::TAGS};
    std::vector<Bytes> channels;  // the data of channel 0..5
};
struct BankPatch {
    bool absent = false;
    std::vector<BankLayer> layers;
};

// A volume envelope of (duration in ticks, -1 endless; level 0..127) steps: the sequence (tag 25)
// and its step count (tag 9), all steps unless told fewer.
struct VolumeStep {
    int32_t ticks;
    int32_t level;
};
void BankVolumeSequence(BankLayer* layer, const std::vector<VolumeStep>& steps, int count = -1);

Bytes BankBuild(const std::vector<BankPatch>& patches);
// Little-endian 16-bit samples, as PCM16 data.
Bytes Pcm16(const std::vector<int16_t>& samples);

}  // namespace datakit
