// Swizzled (Morton-order) pixel positions: Z order inside squares whose side is the smaller
// of width and height, the squares following each other along the longer side.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/shapemem.h"
#include "cmn/tarn/sys.h"

#define TARN_ASSERT_FILE "cmn\\shpswizzle"
#include "cmn/tarn/assert.h"

namespace {

// Bit k of v to bit 2k, a byte at a time.
struct SpreadTable {
    uint16_t v[256];
    constexpr SpreadTable() : v() {
        // For i = 11 (binary 1011) bits 0, 1 and 3 go to 0, 2 and 6, which makes 69.
        for (int i = 0; i < 256; ++i) {
            uint16_t s = 0;
            for (int k = 0; k < 8; ++k)
                if (i & (1 << k)) s = uint16_t(s | (1 << (2 * k)));
            v[i] = s;
        }
    }
};
constexpr SpreadTable kSpread;

// Looks up the low two bytes of v and sets the results side by side, so v must be below 65536;
// higher bits are dropped. Spread(0x0103) is 0x00010005.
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

// The result counts bits, not bytes. The high part of the longer coordinate gives the number of
// the square, the rest gives the Z order inside it, with y on the odd bits and x on the even ones.
// The smaller side must be a power of two, as SHAPE_swizzlable demands, because shift and mask
// stand in for division and remainder.
uint32_t SHAPE_getpixeloffset(int x, int y, int width, int height, int bits) {
    uint32_t index;
    if (width >= height) {
        int n = Log2(height);
        // With 8x4 pixels of 8 bits, (5, 2) lies in square 1: 1 << 4 is 16, y gives 8 and x & 3
        // gives 1, so the index is 25 and the result 200.
        index = (uint32_t(x >> n) << (2 * n)) | (Spread(uint32_t(y)) << 1) | Spread(uint32_t(x & (height - 1)));
    } else {
        int n = Log2(width);
        // Here the squares are stacked downwards, so y is split, while x is already below the
        // width and is spread whole.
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

// Tells whether the squares of SHAPE_getpixeloffset tile each level from 0 to levels: the shorter
// side must be a power of two that divides the longer. 12x4 passes, as do its halvings 6x2, 3x1
// and 1x1; 12x8 fails because 12 % 8 is 4.
bool SHAPE_swizzlable(int width, int height, int levels) {
    int w = width, h = height;
    for (int level = 0; level <= levels; ++level) {
        int side = std::min(w, h), longer = std::max(w, h);
        if (side < 1 || (side & (side - 1)) != 0 || longer % side != 0) return false;
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return true;
}

// ---- swizzle and unswizzle

namespace {

// Rounds an odd depth up, so 15 becomes 16; even depths stay.
int EvenBits(int type) { return (SHAPE_typebpp(type) + 1) & ~1; }
uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

SHAPE* Attached(const SHAPE* shp) {
    uint32_t next = SHAPE_nextoffset(shp);
    return next ? reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(const_cast<SHAPE*>(shp)) + next) : nullptr;
}

// Moves every pixel of one level between linear and swizzled order.
void MoveLevel(uint8_t* d, const uint8_t* s, int w, int h, int bits, bool toswizzled) {
    // Pixels must be whole bytes, so callers pass only 8, 16 or 32 bits. The two buffers must be
    // separate: in place, a pixel written early would overwrite one not yet read.
    int bytes = bits / 8;
    uint32_t row = uint32_t(w * bits + 7) / 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t lin = uint32_t(y) * row + uint32_t(x * bytes);
            uint32_t swz = SHAPE_getpixeloffset(x, y, w, h, bits) / 8;
            if (toswizzled)
                std::memcpy(d + swz, s + lin, size_t(bytes));
            else
                std::memcpy(d + lin, s + swz, size_t(bytes));
        }
}

// Block with the image of header and the attached records of from behind it.
SHAPE* NewShape(const SHAPE& header, const SHAPE* from, const char* name) {
    int image = SHAPE_size(&header);
    SHAPE* chain = from ? Attached(from) : nullptr;
    int chainsize = chain ? SHAPE_chainsize(chain) : 0;
    if (image <= 0) return nullptr;
    // Summed in 64 bits so that a large image plus its chain cannot wrap round before the limit is
    // tested; the allocator gets the total as int32_t.
    int64_t total = int64_t(Align16(uint32_t(image))) + chainsize;
    if (total > 0x7FFF0000) return nullptr;
    SHAPE* shp = static_cast<SHAPE*>(ShapeMem_AllocAlign(name, int32_t(total), 0, 16, MEM_CLASSALIGN));
    if (!shp) return nullptr;
    std::memset(shp, 0, size_t(total));
    *shp = header;
    // The copied header may carry the chain offset of its old block, so it is cleared before a new
    // one is set.
    SHAPE_setnextoffset(shp, 0);
    if (chain) {
        SHAPE_chaincopy(reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(shp) + Align16(uint32_t(image))), chain);
        SHAPE_setnextoffset(shp, Align16(uint32_t(image)));
    }
    return shp;
}

}  // namespace

// Writes the pixels of shp into destshp in swizzled order, level by level. shp must hold linear
// data, since its flag is not tested here, and destshp must be another shape of the same size and
// type. On false the flag of destshp is unchanged.
bool SHAPE_swizzle(SHAPE* destshp, const SHAPE* shp) {
    TARN_ASSERT(shp->width == destshp->width);
    TARN_ASSERT(shp->height == destshp->height);
    TARN_ASSERT(shp->type == destshp->type);
    // Other sizes would put pixels at the same or out-of-range places.
    if (!SHAPE_swizzlable(shp->width, shp->height, SHAPE_levels(shp))) {
        if (SYS_reporterrors) SYS_printf("SHAPE_swizzle - SIZE CANNOT BE SWIZZLED (%dx%d)\n", shp->width, shp->height);
        return false;
    }
    if (!SHAPE_levelsinside(shp) || !SHAPE_levelsinside(destshp)) {
        if (SYS_reporterrors) SYS_printf("SHAPE_swizzle - LEVELS REACH PAST THE SHAPE (%dx%d)\n", shp->width, shp->height);
        return false;
    }
    int bits = EvenBits(shp->type);
    int w = shp->width, h = shp->height;
    for (int level = 0; level <= SHAPE_levels(shp); ++level) {
        if (bits == 8 || bits == 16 || bits == 32) {
            MoveLevel(SHAPE_getpixeladdress(destshp, 0, 0, level), SHAPE_getpixeladdress(shp, 0, 0, level), w, h,
                      bits, true);
        } else if (bits != 4) {
            if (SYS_reporterrors) SYS_printf("SHAPE_swizzle - UNSUPPORTTED SHAPE TYPE (%02x)\n", shp->type);
            // The depth is the same at each level, so an unsupported type leaves at level 0,
            // before a pixel has moved.
            return false;
        }
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    destshp->flags |= SHAPE_SWIZZLED;
    return true;
}

// The caller owns the result. A shape already swizzled is just copied, since a second pass would
// scramble it. If SHAPE_swizzle refuses, the copy comes back in linear order with the flag clear,
// so the flag tells which order it has.
SHAPE* SHAPE_swizzlecopy(const SHAPE* shp) {
    SHAPE* copy = SHAPE_copy(shp);
    if (copy && !(copy->flags & SHAPE_SWIZZLED)) SHAPE_swizzle(copy, shp);
    return copy;
}

// Returns a new shape owned by the caller. One without the flag is merely copied, so the size
// checks apply to flagged shapes only. Pixels are read from shp and not from the copy, because
// MoveLevel cannot reorder in place.
SHAPE* SHAPE_unswizzle(const SHAPE* shp) {
    TARN_ASSERT(MEMSYS_validaddress((shp), sizeof(SHAPE), 0));
    if (!shp) return nullptr;
    if ((shp->flags & SHAPE_SWIZZLED) && !SHAPE_swizzlable(shp->width, shp->height, SHAPE_levels(shp))) {
        if (SYS_reporterrors) SYS_printf("shpunswizzle - SIZE CANNOT BE SWIZZLED (%dx%d)\n", shp->width, shp->height);
        return nullptr;
    }
    if ((shp->flags & SHAPE_SWIZZLED) && !SHAPE_levelsinside(shp)) {
        if (SYS_reporterrors) SYS_printf("shpunswizzle - LEVELS REACH PAST THE SHAPE (%dx%d)\n", shp->width, shp->height);
        return nullptr;
    }
    SHAPE* copy = SHAPE_copy(shp);
    if (!copy || !(copy->flags & SHAPE_SWIZZLED)) return copy;
    copy->flags &= ~SHAPE_SWIZZLED;
    int bits = EvenBits(shp->type);
    int w = shp->width, h = shp->height;
    for (int level = 0; level <= SHAPE_levels(shp); ++level) {
        if (bits == 8 || bits == 16 || bits == 32)
            MoveLevel(SHAPE_getpixeladdress(copy, 0, 0, level), SHAPE_getpixeladdress(shp, 0, 0, level), w, h, bits,
                      false);
        else if (bits != 4 && SYS_reporterrors)
            SYS_printf("shpunswizzle - UNSUPPORTED BPP\n");
        if (w > 1) w /= 2;
        if (h > 1) h /= 2;
    }
    return copy;
}

// ---- half size and mipmaps

namespace {

uint32_t Px(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

// Mean of four pixels, channel by channel (shift, width) with truncation.
uint32_t Mean4(const uint32_t p[4], const int* fields, int n) {
    // Four values of at most 8 bits add up to no more than 1020, and a mean never exceeds its
    // mask, so no channel spills into the next. Values 3, 4, 4 and 4 give 15 / 4 = 3.
    uint32_t out = 0;
    for (int f = 0; f < n; ++f) {
        int shift = fields[2 * f], mask = (1 << fields[2 * f + 1]) - 1;
        uint32_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += p[i] >> shift & uint32_t(mask);
        out |= (sum / 4) << shift;
    }
    return out;
}

// Makes each pixel from a 2x2 block of linear source pixels, or from its upper left pixel for the
// types that are not averaged. An odd last column or row is dropped: 5x4 becomes 2x2.
void HalveLinear(uint8_t* d, const uint8_t* s, int type, int w, int h) {
    int nw = w / 2, nh = h / 2;
    int bits = EvenBits(type), bytes = bits / 8;
    uint32_t srow = uint32_t(w * bits + 7) / 8, drow = uint32_t(nw * bits + 7) / 8;
    static const int k1555[] = {10, 5, 5, 5, 0, 5};
    static const int k565[] = {11, 5, 5, 6, 0, 5};
    static const int k4444[] = {12, 4, 8, 4, 4, 4, 0, 4};
    static const int k8888[] = {24, 8, 16, 8, 8, 8, 0, 8};
    static const int k65[] = {8, 8, 0, 8};
    for (int y = 0; y < nh; ++y) {
        const uint8_t* r0 = s + uint32_t(2 * y) * srow;
        const uint8_t* r1 = r0 + srow;
        uint8_t* dr = d + uint32_t(y) * drow;
        for (int x = 0; x < nw; ++x) {
            // Two destination pixels share a byte: the even one stores the whole byte and the odd
            // one then adds the high nibble, so x must run upwards. For x = 3 the low nibble of
            // source byte 3 goes to the high half of byte 1.
            if (type == SHP_P4) {
                uint8_t v = r0[x] & 15;  // pixel 2x is the low nibble of byte x
                if (x & 1)
                    dr[x / 2] = uint8_t(dr[x / 2] | v << 4);
                else
                    dr[x / 2] = v;
                continue;
            }
            if (type == FSH_P_8 || type == SHP_888 || type == 0x66) {
                std::memcpy(dr + x * bytes, r0 + 2 * x * bytes, size_t(bytes));
                continue;
            }
            uint32_t p[4] = {Px(r0 + 2 * x * bytes, bytes), Px(r0 + (2 * x + 1) * bytes, bytes),
                             Px(r1 + 2 * x * bytes, bytes), Px(r1 + (2 * x + 1) * bytes, bytes)};
            uint32_t v;
            switch (type) {
                case SHP_1555:
                    // The top bit is not averaged: it stays set only when all four pixels have it.
                    v = Mean4(p, k1555, 3) | (p[0] & p[1] & p[2] & p[3] & 0x8000);
                    break;
                case SHP_565: v = Mean4(p, k565, 3); break;
                case SHP_4444: v = Mean4(p, k4444, 4); break;
                case 0x65: v = Mean4(p, k65, 2); break;
                // SHAPE_halfsize lets only its listed types get here, which leaves SHP_8888 for
                // this case.
                default: v = Mean4(p, k8888, 4); break;
            }
            std::memcpy(dr + x * bytes, &v, size_t(bytes));
        }
    }
}

int Log2Floor(int v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

// Returns a new shape that the caller owns, or null. If mipmap levels are present, level 1 and
// those after it are copied as the new picture without averaging, so the type does not matter.
// Otherwise HalveLinear makes the pixels, with a detour through linear order for a swizzled shape.
SHAPE* SHAPE_halfsize(const SHAPE* shp) {
    if (!shp) return nullptr;
    int levels = SHAPE_levels(shp);
    switch (shp->type) {
        case 0x65: case 0x66: case SHP_4444: case SHP_565: case SHP_P4: case FSH_P_8: case SHP_8888:
        case SHP_1555: case SHP_888:
            break;
        default:
            if (levels) break;
            if (SYS_reporterrors) SYS_printf("SHAPE_halfsize - SHAPETYPE NOT SUPPORTED (%x)\n", shp->type);
            return nullptr;
    }
    SHAPE h = *shp;
    h.flags &= ~SHAPE_DATAOFFSET;
    if (levels) {
        // Level sizes stop halving at 1, so level 1 of a side of 1 is still 1.
        h.width = int16_t(std::max(1, shp->width / 2));
        h.height = int16_t(std::max(1, shp->height / 2));
        // The top four bits of flags hold the level count. Dropping level 0 leaves one less, so 3
        // becomes 2.
        h.flags = (h.flags & 0x0FFFFFFF) | uint32_t(levels - 1) << 28;
        SHAPE* out = NewShape(h, shp, "halfsized");
        if (!out) return nullptr;
        int bytes = SHAPE_imagesize(h.type, h.width, h.height, levels - 1, 0) - 16;
        // One copy takes all the remaining levels, relying on them to lie in a row from level 1.
        // Their pixel order is kept, so the swizzle flag copied into h stays true.
        if (bytes > 0) std::memcpy(SHAPE_data(out), SHAPE_getpixeladdress(shp, 0, 0, 1), size_t(bytes));
        return out;
    }
    // A side of 1 has no 2x2 block to average.
    if (shp->width < 2 || shp->height < 2) {
        if (SYS_reporterrors) SYS_printf("SHAPE_halfsize - SHAPE TOO SMALL (%dx%d)\n", shp->width, shp->height);
        return nullptr;
    }
    const SHAPE* src = shp;
    SHAPE* linear = nullptr;
    bool swizzled = (shp->flags & SHAPE_SWIZZLED) != 0;
    if (swizzled) {
        linear = SHAPE_unswizzle(shp);
        if (!linear) return nullptr;
        src = linear;
    }
    h.width = int16_t(shp->width / 2);
    h.height = int16_t(shp->height / 2);
    // HalveLinear writes linear order, so the flag must be clear; with it set, SHAPE_swizzlecopy
    // below would only copy.
    h.flags &= ~SHAPE_SWIZZLED;
    SHAPE* out = NewShape(h, shp, "halfsized");
    if (out) HalveLinear(SHAPE_data(out), SHAPE_data(src), src->type, src->width, src->height);
    if (linear) ShapeMem_Free(linear);
    if (out && swizzled) {
        SHAPE* sw = SHAPE_swizzlecopy(out);
        ShapeMem_Free(out);
        out = sw;
    }
    return out;
}

// Makes each level with SHAPE_halfsize from the one before, so truncation adds up from level to
// level. Levels already in shp are discarded and made anew. The caller owns the result.
SHAPE* SHAPE_mipmap(const SHAPE* shp, int levels) {
    if (!shp) return nullptr;
    // The shorter side sets the limit, so that each halving still has 2x2 blocks: 64x16 allows 4
    // levels, ending at 4x1. The cap of 15 is what four bits of flags can hold.
    levels = std::min(levels, Log2Floor(std::min<int>(shp->width, shp->height)));
    levels = std::max(0, std::min(levels, 15));
    bool swizzled = (shp->flags & SHAPE_SWIZZLED) != 0;
    SHAPE* base = swizzled ? SHAPE_unswizzle(shp) : SHAPE_copy(shp);
    if (!base) return nullptr;
    // Only level 0 is kept; the chain offset still leads to the attached records.
    base->flags &= 0x0FFFFFFF;
    SHAPE h = *base;
    h.flags = (h.flags & ~SHAPE_DATAOFFSET & 0x0FFFFFFF) | uint32_t(levels) << 28;
    SHAPE* out = NewShape(h, base, "mipped");
    if (!out) {
        ShapeMem_Free(base);
        return nullptr;
    }
    std::memcpy(SHAPE_data(out), SHAPE_data(base), size_t(SHAPE_imagesize(h.type, h.width, h.height, 0, 0) - 16));
    // cur owns the working shape, base at first. Each round frees it after use, so on failure only
    // out is left to free, and with zero levels the free after the loop releases base.
    SHAPE* cur = base;
    for (int l = 1; l <= levels; ++l) {
        // The level count of base was cleared, so SHAPE_halfsize averages here instead of handing
        // out a stored level.
        SHAPE* half = SHAPE_halfsize(cur);
        ShapeMem_Free(cur);
        cur = half;
        if (!half) {
            ShapeMem_Free(out);
            if (SYS_reporterrors) SYS_printf("SHAPE_mipmap - SHAPE_halfsize FAILED. TYPE NOT SUPPORTED (%x)\n", h.type);
            return nullptr;
        }
        std::memcpy(SHAPE_getpixeladdress(out, 0, 0, l), SHAPE_data(half),
                    size_t(SHAPE_imagesize(half->type, half->width, half->height, 0, 0) - 16));
    }
    ShapeMem_Free(cur);
    if (swizzled) {
        SHAPE* sw = SHAPE_swizzlecopy(out);
        ShapeMem_Free(out);
        out = sw;
    }
    return out;
}

// Goes on until the shorter side is 1: 32x8 gets 3 levels and ends at 4x1, not 1x1.
SHAPE* SHAPE_mipmapall(const SHAPE* shp) {
    if (!shp) return nullptr;
    return SHAPE_mipmap(shp, Log2Floor(std::min<int>(shp->width, shp->height)));
}
