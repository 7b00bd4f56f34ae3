/*
 * Writes an 18-byte TGA header and then the pixels, walking the rows from the last to the first
 * because the file stores the bottom row first. Each row is coded by itself, so no packet crosses
 * a row's end. A generator for a 128 x 128 test picture supplies pixels in the layout the writer
 * takes.
 */
#include "tools/datakit/lib/tga.h"

namespace datakit {

namespace {

void PutPixel(Bytes* out, uint32_t argb, int bits) {
    out->push_back(uint8_t(argb));
    out->push_back(uint8_t(argb >> 8));
    out->push_back(uint8_t(argb >> 16));
    if (bits == 32) out->push_back(uint8_t(argb >> 24));
}

// Runs of equal pixels become run packets; the rest go out raw, at most 128 a packet.
void PutRow(Bytes* out, const uint32_t* row, uint32_t width, int bits) {
    uint32_t x = 0;
    while (x < width) {
        // Pixels are compared with their alpha even at 24 bits, where two that differ in alpha
        // alone do not join a run.
        uint32_t run = 1;
        while (x + run < width && run < 128 && row[x + run] == row[x]) ++run;
        if (run > 1) {
            // The high bit marks a run and the low seven bits hold its length less one: three
            // equal pixels give 0x82, and 128 is the most that fits.
            out->push_back(uint8_t(0x80 | (run - 1)));
            PutPixel(out, row[x], bits);
            x += run;
            continue;
        }
        // A raw packet stops before a pixel that equals its successor, leaving it to start a run:
        // A B B becomes 0x00 A, 0x81 B. The row's last pixel has no successor and may join.
        uint32_t raw = 1;
        while (x + raw < width && raw < 128 && (x + raw + 1 >= width || row[x + raw] != row[x + raw + 1])) ++raw;
        out->push_back(uint8_t(raw - 1));
        for (uint32_t i = 0; i < raw; ++i) PutPixel(out, row[x + i], bits);
        x += raw;
    }
}

}  // namespace

Bytes TgaBuild(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, int bits, bool runLength) {
    Bytes out = {0, 0, uint8_t(runLength ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.push_back(uint8_t(width));
    out.push_back(uint8_t(width >> 8));
    out.push_back(uint8_t(height));
    out.push_back(uint8_t(height >> 8));
    out.push_back(uint8_t(bits));
    // The descriptor holds the count of alpha bits; its origin bits stay clear, which means bottom
    // left.
    out.push_back(uint8_t(bits == 32 ? 8 : 0));
    // Testing before the decrement lets the unsigned counter reach row 0 without wrapping, and a
    // height of 0 writes no rows.
    for (uint32_t y = height; y-- > 0;) {
        const uint32_t* row = &argb[size_t(y) * width];
        if (runLength) {
            PutRow(&out, row, width, bits);
        } else {
            for (uint32_t x = 0; x < width; ++x) PutPixel(&out, row[x], bits);
        }
    }
    return out;
}

std::vector<uint32_t> SplashDemo(uint32_t* width, uint32_t* height) {
    *width = *height = 128;
    std::vector<uint32_t> argb(128 * 128);
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            bool frame = x < 8 || y < 8 || x >= 120 || y >= 120;
            bool band = ((x + y) / 16) % 2 == 0;
            argb[y * 128 + x] = frame ? 0xFF202830u : band ? 0xFFD8A030u : 0xFF3A4D3Au;
        }
    }
    return argb;
}

}  // namespace datakit
