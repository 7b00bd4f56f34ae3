// ADPCM sample data (codec 10) for banks and sound streams: 15-byte blocks of 28 four-bit codes
// after a predictor and shift byte, and 61-byte raw blocks (0xEE, big-endian history and
// samples). The encoder tries every predictor and shift per block and keeps the one with the
// smallest error, predicting exactly as the player decodes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct AdpcmHistory {
    float h1 = 0.0f, h2 = 0.0f;  // newest first
};

// A coded block as it stands: predictor 0..15, shift 0..15, codes 0..15.
Bytes AdpcmBlock(int predictor, int shift, const std::array<uint8_t, 28>& codes);
// A raw block: the history it leaves (h1, h2) and its 28 samples.
Bytes AdpcmRawBlock(int16_t h1, int16_t h2, const std::array<int16_t, 28>& samples);

// Encodes the samples (padded with zeros to whole blocks) from the given history, which it
// leaves as the player's would be after the last block. Blocks whose index is listed in `raw`
// are written raw.
Bytes AdpcmEncode(const std::vector<int16_t>& samples, AdpcmHistory* history, const std::vector<int>& raw = {});
// The same without the full search, for long sounds (music): the predictor that misses the
// samples least, only the shift its largest miss needs and the one below, and per sample only
// the nearest code and its neighbours.
Bytes AdpcmEncodeQuick(const std::vector<int16_t>& samples, AdpcmHistory* history);

}  // namespace datakit
