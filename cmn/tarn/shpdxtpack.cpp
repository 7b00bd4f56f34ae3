// DXT1/DXT3 compression with an exhaustive search for the two end colours of each block.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/shapemem.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/bytes.h"

namespace {

// Components are in 5:6:5 units, red and blue 0 to 31 and green 0 to 63, held as int so that
// differences can be negative.
struct Rgb {
    int r, g, b;
};
// Serves both as the key for equal colours and as the order that decides a block's mode, so
// components must stay in their 5:6:5 ranges.
int Value(const Rgb& c) { return c.r << 11 | c.g << 5 | c.b; }
int Dist(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }
// The factors 8, 4, 8 bring the steps to a common 8-bit scale. Dist, which picks the index,
// compares raw steps; this squared form ranks whole pairs of end colours.
int64_t Err(const Rgb& a, const Rgb& b) {
    int64_t dr = 8 * (a.r - b.r), dg = 4 * (a.g - b.g), db = 8 * (a.b - b.b);
    return dr * dr + dg * dg + db * db;
}

// One distinct colour of a block and how many pixels have it. Transparent pixels share a single
// entry, whatever their colour.
struct Entry {
    Rgb c;
    bool transparent;
    int count;
};

// Index of an opaque colour in a pair's palette.
int Choose(const Rgb& e, const Rgb& a, const Rgb& b, bool threecolour, const Rgb pal[4]) {
    if (threecolour) {
        // Index 3 is not considered, since it means transparent in this mode. A tie keeps the
        // lower index.
        int d0 = Dist(e, pal[0]), d1 = Dist(e, pal[1]), d2 = Dist(e, pal[2]);
        int best = 0, bd = d0;
        if (d1 < bd) best = 1, bd = d1;
        if (d2 < bd) best = 2;
        return best;
    }
    // The palette lies on a line in the order a, pal[2], pal[3], b. The walk stops as soon as the
    // next colour is no nearer, and b is what remains.
    int da = Dist(e, a), db = Dist(e, b), d2 = Dist(e, pal[2]), d3 = Dist(e, pal[3]);
    if (!(d2 < da)) return 0;
    if (d2 < d3) return 2;
    if (d3 < db) return 3;
    return 1;
}

// One block of bw x bh pixels (rows of stride pixels) into out (8 or 16 bytes, already zeroed).
void PackBlock(const uint32_t* px, int stride, int bw, int bh, int kind, int quality, uint8_t* out) {
    // Sixteen entries are enough, because a block has at most 4x4 pixels.
    Entry list[16];
    int n = 0, which[16] = {};
    bool anytransparent = false;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) {
            uint32_t c = px[y * stride + x];
            Rgb v{int(c >> 19 & 31), int(c >> 10 & 63), int(c >> 3 & 31)};
            // Alpha is the top byte, so the plain comparison tests it against 0x60. DXT3 has its
            // own alpha rows and marks no pixel transparent.
            bool t = kind == 1 && c < 0x60000000u;
            int i = 0;
            for (; i < n; ++i)
                if (t ? list[i].transparent : !list[i].transparent && Value(list[i].c) == Value(v)) break;
            if (i == n) list[n++] = Entry{t ? Rgb{0, 0, 0} : v, t, 0};
            ++list[i].count;
            // The grid is four wide even in a narrower block, matching the layout of the index
            // bits written at the end.
            which[y * 4 + x] = i;
            anytransparent |= t;
        }
    int c0 = 0, c1 = 0, index[16] = {};  // per entry
    if (n == 1) {
        if (list[0].transparent) {
            // c0 stays 0, below c1, so the block decodes in three-colour mode where index 3 is
            // transparent.
            c1 = 0x0821;
            index[0] = 3;
        } else {
            c0 = Value(list[0].c);
        }
    } else if (n == 2 && anytransparent) {
        int o = list[0].transparent ? 1 : 0;
        // c0 stays 0 and so can't exceed c1, even for black; this keeps three-colour mode for
        // index 3.
        c1 = Value(list[o].c);
        index[o] = 1;
        index[1 - o] = 3;
    } else if (n == 2) {
        // The two entries differ in Value, so putting the larger first gives c0 > c1 and
        // four-colour mode.
        int big = Value(list[0].c) > Value(list[1].c) ? 0 : 1;
        c0 = Value(list[big].c);
        c1 = Value(list[1 - big].c);
        index[1 - big] = 1;
    } else {
        int64_t spread = 0;
        for (int i = 0; i < n; ++i) spread = spread + std::abs(8 * list[i].c.r - spread) + 4 * list[i].c.g + 8 * list[i].c.b;
        // At quality 100 the second test needs n > 16, which a block can't reach, so every pair is
        // tried. At quality 50 it needs n > 12.
        bool mayexit = spread > int64_t(104857) * quality && n > 8 + int(0.08 * quality);
        int64_t best = INT64_MAX;
        int besti[16] = {};
        for (int i = 0; i < n; ++i) {
            if (list[i].transparent) continue;
            for (int j = i + 1; j < n; ++j) {
                if (list[j].transparent) continue;
                // Distinct opaque entries have distinct values, so a is strictly the larger. The
                // branches below store it second for three-colour mode and first for four-colour
                // mode.
                bool ibig = Value(list[i].c) > Value(list[j].c);
                Rgb a = ibig ? list[i].c : list[j].c, b = ibig ? list[j].c : list[i].c;
                Rgb pal[4];
                if (anytransparent) {
                    pal[0] = b;
                    pal[1] = a;
                    pal[2] = Rgb{(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2};
                    pal[3] = Rgb{0, 0, 0};
                } else {
                    pal[0] = a;
                    pal[1] = b;
                    // Division truncates: red 31 and 0 give 20 here and 10 for index 3.
                    pal[2] = Rgb{(2 * a.r + b.r) / 3, (2 * a.g + b.g) / 3, (2 * a.b + b.b) / 3};
                    pal[3] = Rgb{(a.r + 2 * b.r) / 3, (a.g + 2 * b.g) / 3, (a.b + 2 * b.b) / 3};
                }
                int idx[16];
                int64_t err = 0;
                for (int k = 0; k < n; ++k) {
                    if (list[k].transparent) {
                        idx[k] = 3;
                        continue;
                    }
                    idx[k] = Choose(list[k].c, a, b, anytransparent, pal);
                    // Weighting by count makes a common colour matter more than a rare one.
                    err += list[k].count * Err(list[k].c, pal[idx[k]]);
                }
                // The strict comparison keeps the earliest pair on a tie. At least three entries
                // with at most one transparent leave two opaque ones, so some pair is always
                // scored.
                if (err < best) {
                    best = err;
                    c0 = Value(pal[0]);
                    c1 = Value(pal[1]);
                    std::memcpy(besti, idx, sizeof(int) * size_t(n));
                }
                // Leaves only the inner loop; the remaining first colours are still started.
                if (mayexit && best < 20000 - 200 * quality) break;
            }
        }
        std::memcpy(index, besti, sizeof index);
    }
    uint8_t* colour = out;
    if (kind != 1) {
        for (int y = 0; y < bh; ++y) {
            // Alpha keeps its top four bits, with column 0 lowest: 0x10, 0xF0, 0x80 become 0x08F1.
            int row = 0;
            for (int x = 0; x < bw; ++x) row |= int(px[y * stride + x] >> 28) << (4 * x);
            BYTES_put16(out + 2 * y, row);
        }
        colour = out + 8;
    }
    BYTES_put16(colour, c0);
    BYTES_put16(colour + 2, c1);
    uint32_t bits = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) bits |= uint32_t(index[which[y * 4 + x]]) << (8 * y + 2 * x);
    std::memcpy(colour + 4, &bits, 4);
}

}  // namespace

// Expects linear rows of exactly width pixels and room for every started block: 6x6 as DXT1 writes
// 2 * 2 * 8 = 32 bytes.
void SHAPE_dxtpacklevel(const uint32_t* pixels, uint8_t* blocks, int width, int height, int kind, int quality) {
    int size = kind == 1 ? 8 : 16;
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            // Rows and columns past a partial block stay zero.
            std::memset(blocks, 0, size_t(size));
            PackBlock(pixels + by * width + bx, width, std::min(4, width - bx), std::min(4, height - by), kind,
                      quality, blocks);
            blocks += size;
        }
}

// Returns a newly allocated shape and leaves shp unchanged; null means null input, a failed
// conversion or unswizzle, or no memory for the result.
SHAPE* SHAPE_dxtpack(const SHAPE* shp, int kind, int quality) {
    if (!shp) return nullptr;
    if (kind != 1 && kind != 3) {
        if (SYS_reporterrors)
            SYS_printf("SHAPE_dxtpack - only DXT1 and DXT3 supported on this platform (%i was specified)\n", kind);
        kind = 3;  // packed as DXT3, alpha rows included
    }
    // Set only when shp32 points to a temporary, which each later exit must free.
    SHAPE* made = nullptr;
    const SHAPE* shp32 = shp;
    if (shp->type != SHP_8888) {
        made = SHAPE_convertdepth(shp, 32);
        if (!made) return nullptr;
        shp32 = made;
    }
    if (shp32->flags & SHAPE_SWIZZLED) {
        SHAPE* linear = SHAPE_unswizzle(shp32);
        // Freed only after the unswizzle, because shp32 still points into it until then.
        if (made) ShapeMem_Free(made);
        if (!linear) return nullptr;
        made = linear;
        shp32 = linear;
    }
    // The copy becomes the header of the result. Type and flags must be changed and the link
    // cleared before SHAPE_size, so that it measures the packed image alone.
    SHAPE h = *shp32;
    h.type = kind == 1 ? SHP_DXT1 : SHP_DXT3;
    h.flags &= ~(SHAPE_DATAOFFSET | SHAPE_SWIZZLED);
    SHAPE_setnextoffset(&h, 0);
    int image = SHAPE_size(&h);
    // Attached shapes are taken from the original, not from the 32-bit temporary.
    uint32_t next = SHAPE_nextoffset(shp);
    const SHAPE* chain = next ? reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(shp) + next) : nullptr;
    int chainsize = chain ? SHAPE_chainsize(chain) : 0;
    // Rounds up to a multiple of 16 so that the attached chain starts aligned: 24 becomes 32. The
    // 64-bit sum and the limit below keep the later int32_t cast in range.
    int64_t at = (int64_t(image) + 15) & ~int64_t(15);
    SHAPE* out = nullptr;
    if (image > 0 && at + chainsize <= 0x7FFF0000)
        out = static_cast<SHAPE*>(ShapeMem_AllocAlign("dxtpacked", int32_t(at + chainsize), 0, 16, MEM_CLASSALIGN));
    if (!out) {
        if (made) ShapeMem_Free(made);
        return nullptr;
    }
    std::memset(out, 0, size_t(at + chainsize));
    *out = h;
    int w = shp32->width, ht = shp32->height;
    // The bound is inclusive because level 0 is not counted. Sides halve but stop at 1, so 6x6 is
    // followed by 3x3 and 1x1.
    for (int level = 0; level <= SHAPE_levels(shp32); ++level) {
        SHAPE_dxtpacklevel(reinterpret_cast<const uint32_t*>(SHAPE_getpixeladdress(shp32, 0, 0, level)),
                           SHAPE_getpixeladdress(out, 0, 0, level), w, ht, kind, quality);
        if (w > 1) w /= 2;
        if (ht > 1) ht /= 2;
    }
    if (chain) {
        SHAPE_chaincopy(reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(out) + at), chain);
        // The link was cleared in h, so a shape without attachments keeps 0 here.
        SHAPE_setnextoffset(out, uint32_t(at));
    }
    if (made) ShapeMem_Free(made);
    return out;
}

// Below 26 bits per pixel DXT1 is chosen, so 24 gives DXT1 and 32 gives DXT3, both with the full
// search of quality 100.
SHAPE* SHAPE_dxtpackauto(const SHAPE* shp) { return SHAPE_dxtpack(shp, SHAPE_bpp(shp) < 26 ? 1 : 3, 100); }
