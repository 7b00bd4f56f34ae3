// Sound stream files (.asf) as the sound library's streams read them: per sound an "SCHl" chunk
// with a "PT" sample header, "SCDl" data blocks (the sample count, one offset per channel from
// the end of the offset list, then the channels' data) and an "SCEl" end chunk, in the chunk
// framing of the platform streamer. PCM16 (codec 8) and ADPCM (codec 10) of subtypes 0 and 2, and
// the speech codec (4 or 22) of subtype 0, encoded from the samples.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/stream.h"

namespace datakit {

enum : uint32_t {
    SND_SCHL = 'S' | 'C' << 8 | 'H' << 16 | uint32_t('l') << 24,
    SND_SCDL = 'S' | 'C' << 8 | 'D' << 16 | uint32_t('l') << 24,
    SND_SCEL = 'S' | 'C' << 8 | 'E' << 16 | uint32_t('l') << 24,
};

struct SoundStreamSound {
    int codec = 8;  // 8 PCM16, 10 ADPCM, 4 or 22 speech
    int subtype = 0;
    int rate = 22050;
    bool bigEndian = false;  // the blocks' counts and offsets
    std::vector<std::vector<int16_t>> channels;  // equal lengths
    int blockSamples = 1024;  // per data block (a multiple of 28 for ADPCM, of 432 for speech)
    bool quick = false;       // ADPCM without the full search (AdpcmEncodeQuick)
};

// One segment per sound.
StreamSegment SoundStreamSegment(const SoundStreamSound& sound);
// A data block's payload from per-channel data already encoded.
Bytes SoundStreamBlock(uint32_t count, const std::vector<Bytes>& channels, bool bigEndian);

}  // namespace datakit
