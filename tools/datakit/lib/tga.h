// TGA images: true-colour, 24 or 32 bits, stored bottom row first, plain or run-length coded.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

// argb holds width x height pixels, top row first; 24 bits drop the alpha.
Bytes TgaBuild(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits, bool runLength);
// The start-up splash of the demo data: 128 x 128, a dark frame around diagonal bands.
std::vector<uint32_t> SplashDemo(uint32_t* width, uint32_t* height);

}  // namespace datakit
