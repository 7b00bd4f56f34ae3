// Recorded speech encoded for the speech codec (codes 4 and 22, unframed): per 432-sample frame
// twelve reflection coefficients from a linear-prediction analysis, per 108-sample subframe a gain
// and the prediction residual as pulses, quantised in a closed loop through the decoder's own
// all-pole synthesis so the decoded sound follows the recording rather than drifting from it.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

// The samples in blocks of `framesPerBlock` frames (the last one may be shorter), each block's
// bits starting on a byte of their own: the first block opens with the stream header, the rest
// go on where the one before left off. A block holds its bits only (no leading byte).
std::vector<Bytes> SpeechEncode(const std::vector<int16_t>& samples, int framesPerBlock);

}  // namespace datakit
