/*
 * Converts planar 4:2:0 rows by adding table entries: one lookup each for Y, U and V, then
 * saturation. YUV_convert checks its arguments, skips a pixel if that aligns the destination, puts
 * the tables into the lane order the mode wants, and walks the rows. Pixel turns the sums back
 * into B, G, R in either order, and Pack dithers and packs them for the 16-bit modes. The tables
 * and the doubling modes' row buffers are static and shared by all calls without a lock, so
 * conversions must not overlap in time.
 */
#include "cmn/dosk/yuvconvert.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace DOSK {

namespace {

// Four signed terms added lane by lane. They run below 0 and above 255, so they need 16 bits until
// sat clips the sum.
struct Lanes {
    int16_t l[4];
};

struct Tables {
    Lanes y[256], u[256], v[256];
    int order = 0;
    Tables() {
        auto r = [](double x) { return int16_t(std::lround(x)); };
        for (int i = 0; i < 256; ++i) {
            // Y 16 gives 0 and Y 235 gives 1.164 * 219 = 254.9, rounded to 255. Lanes 0 to 2 are
            // equal, so a lane swap does not change this table.
            const int16_t yy = r(1.164 * (i - 16));
            y[i] = {{yy, yy, yy, 255}};
            u[i] = {{r(2.018 * (i - 128)), r(-0.391 * (i - 128)), 0, 0}};
            v[i] = {{0, r(-0.813 * (i - 128)), r(1.596 * (i - 128)), 0}};
        }
    }
    // Every entry of all three tables, so no colour keeps the old order.
    void SetOrder(int want) {
        if (order == want) return;
        for (Lanes* t : {y, u, v})
            for (int i = 0; i < 256; ++i) std::swap(t[i].l[0], t[i].l[1]);
        order = want;
    }
};

Tables& tables() {
    static Tables t;
    return t;
}

uint8_t sat(int x) { return uint8_t(x < 0 ? 0 : x > 255 ? 255 : x); }

// B, G, R of one pixel from the tables in their current order.
void Pixel(const Tables& t, int y, const Lanes& chroma, uint8_t* bgr) {
    uint8_t lane[3];
    for (int k = 0; k < 3; ++k) lane[k] = sat(t.y[y].l[k] + chroma.l[k]);
    if (t.order == 0) {
        bgr[0] = lane[0], bgr[1] = lane[1];
    } else {
        bgr[0] = lane[1], bgr[1] = lane[0];
    }
    bgr[2] = lane[2];
}

// The 2 x 2 dither (B, G, R per position) and the packing of the 16-bit formats.
uint16_t Pack(const uint8_t* bgr, bool rgb565, int row, int column) {
    static const uint8_t k1555[2][2] = {{4, 0}, {2, 6}};
    // Green's offsets are half the others because it keeps six bits and drops two, while red and
    // blue drop three.
    static const uint8_t k565[2][2][3] = {{{4, 2, 4}, {0, 0, 0}}, {{2, 1, 2}, {6, 3, 6}}};
    uint8_t p[3];
    for (int k = 0; k < 3; ++k) {
        const int d = rgb565 ? k565[row & 1][column & 1][k] : k1555[row & 1][column & 1];
        // Capped before the shift: 255 + 6 would wrap to 5 and turn full brightness into black.
        p[k] = uint8_t(bgr[k] + d > 255 ? 255 : bgr[k] + d);
    }
    if (rgb565) return uint16_t((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
    return uint16_t(0x8000 | (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3);
}

void Put16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

}  // namespace

int YUV_laneorder(void) { return tables().order; }

int YUV_convert(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t ypitch, int32_t width, int32_t height,
                uint8_t* dst, int32_t dstpitch, int mode) {
    if (mode < 0 || mode > 7) return 1;
    if (ypitch & 1) return 2;
    const uintptr_t address = uintptr_t(dst);
    if (mode == YUV_BGRA32) {
        if (dstpitch % 8) return 3;
        if (address % 4) return 4;
        // Moves the row start to an 8-byte boundary. The first source pixel lands on the second
        // destination pixel, so it is the source row's end that gets dropped.
        if (address % 8 == 4) width -= 1, dst += 4;
    } else {
        if (dstpitch % 4) return 3;
        if (address % 2) return 4;
        if (address % 4 == 2) width -= 1, dst += 2;
    }
    // Tested after the alignment step but before rounding, against the 1024 pixels a row buffer
    // holds.
    if ((mode == 6 || mode == 7) && width > 1024) return 5;
    // Chroma is shared by pixel pairs, so an odd last pixel is dropped: width 6, less 1 for
    // alignment, becomes 4.
    width &= ~1;
    if (width < 2 || height < 1) return 0;
    Tables& t = tables();
    // Packed output uses no table, so it keeps whichever order is there and avoids a swap.
    t.SetOrder(mode == YUV_BGRA32 ? 0 : mode == YUV_PACKED ? t.order : 1);
    const bool rgb565 = mode == 3 || mode == 5 || mode == 7;
    const int32_t cpitch = ypitch / 2;
    if (mode == 6 || mode == 7) {
        // Source row r lives in lines[r & 1], so the current and next rows are both held and each
        // row is converted once.
        static uint8_t lines[2][1024][3];
        auto convert = [&](int row, uint8_t (*line)[3]) {
            const uint8_t* yr = y + row * ypitch;
            const uint8_t* ur = u + (row / 2) * cpitch;
            const uint8_t* vr = v + (row / 2) * cpitch;
            for (int x = 0; x < width; ++x) {
                Lanes c;
                for (int k = 0; k < 4; ++k) c.l[k] = int16_t(t.u[ur[x / 2]].l[k] + t.v[vr[x / 2]].l[k]);
                Pixel(t, yr[x], c, line[x]);
            }
        };
        // A row between two source rows and a pixel between two source pixels are averages
        // of their neighbours, each byte halved and then added.
        auto emit = [&](uint8_t* out, int outrow, uint8_t (*a)[3], uint8_t (*b)[3]) {
            auto at = [&](int x, uint8_t* p) {
                // Equal pointers mean no vertical averaging. Halving would lose the low bit: 255
                // gives 127 + 127 = 254.
                for (int k = 0; k < 3; ++k) p[k] = a == b ? a[x][k] : uint8_t((a[x][k] >> 1) + (b[x][k] >> 1));
            };
            for (int x = 0; x < width; ++x) {
                uint8_t p0[3], p1[3];
                at(x, p0);
                if (x + 1 < width) {
                    at(x + 1, p1);
                    for (int k = 0; k < 3; ++k) p1[k] = uint8_t((p0[k] >> 1) + (p1[k] >> 1));
                } else {
                    std::memcpy(p1, p0, 3);
                }
                Put16(out + 4 * x, Pack(p0, rgb565, outrow, 0));
                Put16(out + 4 * x + 2, Pack(p1, rgb565, outrow, 1));
            }
        };
        convert(0, lines[0]);
        for (int row = 0; row < height; ++row) {
            uint8_t (*cur)[3] = lines[row & 1];
            uint8_t (*nxt)[3] = cur;
            if (row + 1 < height) {
                nxt = lines[(row + 1) & 1];
                convert(row + 1, nxt);
            }
            emit(dst, 0, cur, cur);
            emit(dst + dstpitch, 1, cur, nxt);
            dst += 2 * dstpitch;
        }
        return 0;
    }
    for (int row = 0; row < height; ++row) {
        const uint8_t* yr = y + row * ypitch;
        const uint8_t* ur = u + (row / 2) * cpitch;
        const uint8_t* vr = v + (row / 2) * cpitch;
        for (int x = 0; x < width; x += 2) {
            const int c = x / 2;
            if (mode == YUV_PACKED) {
                const uint8_t word[4] = {yr[x], ur[c], yr[x + 1], vr[c]};
                std::memcpy(dst + 2 * x, word, 4);
                continue;
            }
            Lanes chroma;
            for (int k = 0; k < 4; ++k) chroma.l[k] = int16_t(t.u[ur[c]].l[k] + t.v[vr[c]].l[k]);
            uint8_t p[2][3];
            Pixel(t, yr[x], chroma, p[0]);
            Pixel(t, yr[x + 1], chroma, p[1]);
            if (mode == YUV_BGRA32) {
                for (int k = 0; k < 2; ++k) {
                    const uint8_t px[4] = {p[k][0], p[k][1], p[k][2], 255};
                    std::memcpy(dst + 4 * (x + k), px, 4);
                }
            } else if (mode == 2 || mode == 3) {
                Put16(dst + 2 * x, Pack(p[0], rgb565, row, 0));
                Put16(dst + 2 * x + 2, Pack(p[1], rgb565, row, 1));
            } else {  // 4, 5: each pixel twice
                for (int k = 0; k < 2; ++k) {
                    // Packed once, with the source pixel's column, so both copies carry the same
                    // dither.
                    const uint16_t w = Pack(p[k], rgb565, row, k);
                    Put16(dst + 4 * (x + k), w);
                    Put16(dst + 4 * (x + k) + 2, w);
                }
            }
        }
        dst += dstpitch;
    }
    return 0;
}

}  // namespace DOSK
