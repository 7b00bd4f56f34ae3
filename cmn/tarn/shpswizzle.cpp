// Swizzled (Morton-order) pixel positions: Z order inside squares whose side is the smaller
// of width and height, the squares following each other along the longer side.
#include <cstdint>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/sys.h"

namespace {

// Bit k of v to bit 2k, a byte at a time.
struct SpreadTable {
    uint16_t v[256];
    constexpr SpreadTable() : v() {
        for (int i = 0; i < 256; ++i) {
            uint16_t s = 0;
            for (int k = 0; k < 8; ++k)
                if (i & (1 << k)) s = uint16_t(s | (1 << (2 * k)));
            v[i] = s;
        }
    }
};
constexpr SpreadTable kSpread;

uint32_t Spread(uint32_t v) { return kSpread.v[v & 0xFF] | uint32_t(kSpread.v[(v >> 8) & 0xFF]) << 16; }

int Log2(int v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

uint32_t SHAPE_getpixeloffset(int x, int y, int width, int height, int bits) {
    uint32_t index;
    if (width >= height) {
        int n = Log2(height);
        index = (uint32_t(x >> n) << (2 * n)) | (Spread(uint32_t(y)) << 1) | Spread(uint32_t(x & (height - 1)));
    } else {
        int n = Log2(width);
        index = (uint32_t(y >> n) << (2 * n)) | (Spread(uint32_t(y & (width - 1))) << 1) | Spread(uint32_t(x));
    }
    switch (bits) {
        case 4: case 8: case 16: case 32: return index * uint32_t(bits);
        case 15: return index * 16;
        default:
            if (SYS_reporterrors) SYS_printf("SHAPE_getpixeloffset - shape depth must be 4,8,16 or 32\n");
            return index;
    }
}
