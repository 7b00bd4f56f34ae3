// Pixel types: colour tables, one-step row converters chained into a type conversion, and the
// unpacking of packed and DXT shapes into 32-bit pixels.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/shapemem.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/unpack.h"

namespace {

// Shared by each palette step: PreparePalette rewrites this table and points gPalette at it, so a
// row converter that looks up colours must run before the palette of another shape is prepared.
uint32_t gStaticClut[256];       // target of palette conversion
const uint32_t gZeroClut[256] = {};
const uint32_t* gPalette;        // the palette the row converters read
const uint8_t* gInverseTable;    // R5G5B5 -> index; nothing installs one

// These helpers go byte by byte with the low byte first, so rows and tables may start at odd
// addresses.
uint16_t Rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Rd24(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }
uint32_t Rd32(const uint8_t* p) { return BYTES_get32(p); }
void Wr16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Wr24(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); }
void Wr32(uint8_t* p, uint32_t v) { BYTES_put32(p, v); }

// Widening repeats the top bits in the freed low bits, so both ends of the range are kept: 31
// gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0 stays 0.
uint32_t W5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t W6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t W4(uint32_t v) { return v * 17; }
// Spreads the four 2-bit levels evenly with rounding: 0, 85, 170 and 255.
uint32_t W2(uint32_t v) { return (v * 255 + 2) / 3; }
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

uint32_t From565(uint32_t p) { return Argb(255, W5(p >> 11 & 31), W6(p >> 5 & 63), W5(p & 31)); }
uint32_t From1555(uint32_t p) { return Argb(p & 0x8000 ? 255 : 0, W5(p >> 10 & 31), W5(p >> 5 & 31), W5(p & 31)); }
// A pixel with zero alpha packs to 0 whatever its colour, so transparent white becomes black here.
// Other alpha values are dropped and the channels are truncated, not rounded.
uint32_t To565(uint32_t c) {
    if (!(c >> 24)) return 0;
    return (c >> 8 & 0xF800) | (c >> 5 & 0x07E0) | (c >> 3 & 0x1F);
}
// Alpha turns into one bit: zero alpha gives the whole value 0, and alpha 1 is already enough to
// set 0x8000.
uint32_t To1555(uint32_t c) {
    if (!(c >> 24)) return 0;
    return 0x8000 | (c >> 9 & 0x7C00) | (c >> 6 & 0x03E0) | (c >> 3 & 0x1F);
}
// Keeps the top four bits of each channel, alpha included: 0x80FF8040 becomes 0x8F84. Unlike To565
// and To1555, the colour survives when alpha is zero.
uint32_t To4444(uint32_t c) {
    return (c >> 16 & 0xF000) | (c >> 12 & 0x0F00) | (c >> 8 & 0x00F0) | (c >> 4 & 0x000F);
}

float Clamp255(float v) { return v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v; }

// Two YUV bytes groups (Y0 U Y1 V) from two 8888 pixels.
void YuvEncode(uint32_t p0, uint32_t p1, uint8_t out[4]) {
    auto luma = [](float b, float g, float r) { return 0.114f * b + 0.587f * g + 0.299f * r; };
    auto ch = [](uint32_t p, int s) { return float(p >> s & 0xFF); };
    int y0 = int(Clamp255(luma(ch(p0, 0), ch(p0, 8), ch(p0, 16))));
    int y1 = int(Clamp255(luma(ch(p1, 0), ch(p1, 8), ch(p1, 16))));
    // The pair shares one U and one V, so chroma is taken from the average of the two pixels while
    // each keeps its own luma.
    float bm = (ch(p0, 0) + ch(p1, 0)) / 2, gm = (ch(p0, 8) + ch(p1, 8)) / 2, rm = (ch(p0, 16) + ch(p1, 16)) / 2;
    float ym = luma(bm, gm, rm);
    // Luma is squeezed from 0..255 into 16..240: 0 gives 16 and 255 gives 224 + 16 = 240.
    out[0] = uint8_t(y0 * 224 / 255 + 16);
    out[1] = uint8_t(int(Clamp255((bm - ym) * 0.493f + 128.0f)));
    out[2] = uint8_t(y1 * 224 / 255 + 16);
    out[3] = uint8_t(int(Clamp255((rm - ym) * 0.877f + 128.0f)));
}

uint32_t YuvDecode(int yb, int ub, int vb) {
    // Chroma is stored with 128 as its zero point. The luma factor takes the encoder's top value
    // 240 to 255 exactly.
    float u = float(ub - 128), v = float(vb - 128), y = float(yb) * 1.0625f;
    // The clamp has to come before the cast: strong chroma pushes the sum below 0 or above 255,
    // and converting a negative float to an unsigned integer is undefined in C++.
    uint32_t r = uint32_t(Clamp255(y + 1.14f * v));
    uint32_t g = uint32_t(Clamp255(y - 0.394f * u - 0.581f * v));
    uint32_t b = uint32_t(Clamp255(y + 2.028f * u));
    return Argb(255, r, g, b);
}

// w counts pixels, not bytes. Each converter works out its own byte offsets from it, and the
// caller steps from row to row.
typedef void (*RowFn)(uint8_t* d, const uint8_t* s, int w);

template <int Bytes>
void RowCopy(uint8_t* d, const uint8_t* s, int w) { std::memmove(d, s, size_t(w) * Bytes); }
// Two pixels share a byte, so an odd width rounds up: 5 pixels take 3 bytes.
void RowCopy4(uint8_t* d, const uint8_t* s, int w) { std::memmove(d, s, size_t(w + 1) / 2); }
// Swapping is its own inverse, which is why Converter uses this one function for both directions
// between 0x7A and 0x79.
void RowSwapNibbles(uint8_t* d, const uint8_t* s, int w) {
    for (int i = 0; i < (w + 1) / 2; ++i) d[i] = uint8_t(s[i] << 4 | s[i] >> 4);
}
// The even pixel sits in the low nibble and the odd one in the high nibble; Index4 and Row8to4
// rely on the same order.
void Row4to8(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) d[x] = uint8_t(x & 1 ? s[x / 2] >> 4 : s[x / 2] & 15);
}
// The even pixel assigns the whole byte and the odd one ORs its nibble in, so pixels must be
// handled left to right, and the destination need not be cleared first. An index above 15 loses
// its high bits: 0x2B is stored as 0xB.
void Row8to4(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) {
        if (x & 1)
            d[x / 2] = uint8_t(d[x / 2] | (s[x] & 15) << 4);
        else
            d[x / 2] = uint8_t(s[x] & 15);
    }
}
int Index4(const uint8_t* s, int x) { return x & 1 ? s[x / 2] >> 4 : s[x / 2] & 15; }
// Writes the low 16 bits of the palette entry unchanged. The entries must already be in the
// target's 16-bit layout, which PreparePalette sees to; that lets one function serve several
// 16-bit targets.
void Row4toPal16(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) Wr16(d + 2 * x, gPalette[Index4(s, x)]);
}
void Row8toPal16(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) Wr16(d + 2 * x, gPalette[s[x]]);
}
void Row4toPal32(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) Wr32(d + 4 * x, gPalette[Index4(s, x)]);
}
void Row8toPal32(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) Wr32(d + 4 * x, gPalette[s[x]]);
}
// Entries stay in 8888 form for this target, and Wr24 drops their alpha byte.
void Row8toPal24(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) Wr24(d + 3 * x, gPalette[s[x]]);
}
// Without a table the row is reported and left untouched. In SHAPE_convert that means zeros,
// because NewRecord clears the new block.
void bpp16to8(uint8_t* d, const uint8_t* s, int w) {
    if (!gInverseTable) {
        if (SYS_reporterrors) SYS_printf("bpp16to8 - INVERSE TABLE REQUIRED TO CONVERT TO 8 BPP\n");
        return;
    }
    for (int x = 0; x < w; ++x) {
        uint32_t p = Rd16(s + 2 * x);
        // Reduces a 565 pixel to a 15-bit index by dropping the lowest green bit: 0xFFFF looks up
        // 0x7FFF. A table therefore needs 32768 entries.
        d[x] = gInverseTable[(p >> 1 & 0x7FE0) | (p & 0x1F)];
    }
}

// Applies the pixel function F along a row. SB and DB are the source and destination bytes per
// pixel and must match the pair of types that Converter registers the function for.
template <uint32_t (*F)(uint32_t), int SB, int DB>
void RowMap(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; ++x) {
        const uint8_t* sp = s + SB * x;
        uint32_t v = SB == 2 ? Rd16(sp) : SB == 3 ? Rd24(sp) : Rd32(sp);
        uint32_t r = F(v);
        uint8_t* dp = d + DB * x;
        if (DB == 2) Wr16(dp, r); else if (DB == 3) Wr24(dp, r); else Wr32(dp, r);
    }
}

// Green grows from 5 to 6 bits by repeating its top bit at the bottom, so full green 0x03E0
// becomes 0x07E0. The alpha bit is shifted out of the mask and lost.
uint32_t P1555to565(uint32_t p) { return (p << 1 & 0xFFC0) | (p >> 4 & 0x20) | (p & 0x1F); }
// A 565 pixel has no alpha, so the choice between setting and clearing the 1555 bit comes from the
// selector passed to Converter.
uint32_t P565to1555Set(uint32_t p) { return 0x8000 | (p >> 1 & 0x7FE0) | (p & 0x1F); }
uint32_t P565to1555Clear(uint32_t p) { return (p >> 1 & 0x7FE0) | (p & 0x1F); }
uint32_t P1555to4444(uint32_t p) {
    return (p & 0x8000 ? 0xF000u : 0u) | (p >> 3 & 0x0F00) | (p >> 2 & 0x00F0) | (p >> 1 & 0x000F);
}
uint32_t P565to4444(uint32_t p) { return 0xF000 | (p >> 4 & 0x0F00) | (p >> 3 & 0x00F0) | (p >> 1 & 0x000F); }
uint32_t P565to888(uint32_t p) { return From565(p) & 0xFFFFFF; }
uint32_t P8888to888(uint32_t p) { return p & 0xFFFFFF; }
uint32_t P8888to6666(uint32_t c) {
    return (c >> 26 & 0x3F) << 18 | (c >> 18 & 0x3F) << 12 | (c >> 10 & 0x3F) << 6 | (c >> 2 & 0x3F);
}
uint32_t P8888to2101010(uint32_t c) { return SHAPE_getcolour(0x6A, c); }
// Keeps alpha in the high byte and red, standing for the grey level, in the low byte; green and
// blue are dropped. 0x80402010 becomes 0x8040, which P65to8888 turns back into 0x80404040.
uint32_t P8888to65(uint32_t c) { return c >> 16; }
uint32_t P888to8888(uint32_t p) { return 0xFF000000 | p; }
uint32_t P4444to8888(uint32_t p) { return Argb(W4(p >> 12 & 15), W4(p >> 8 & 15), W4(p >> 4 & 15), W4(p & 15)); }
uint32_t P6666to8888(uint32_t p) {
    return Argb(W6(p >> 18 & 63), W6(p >> 12 & 63), W6(p >> 6 & 63), W6(p & 63));
}
// The low two bits of each 10-bit channel are ignored, and the 2-bit alpha is spread by W2.
uint32_t P2101010to8888(uint32_t p) { return Argb(W2(p >> 30), p >> 22 & 0xFF, p >> 12 & 0xFF, p >> 2 & 0xFF); }
uint32_t P65to8888(uint32_t p) { uint32_t l = p & 0xFF; return Argb(p >> 8 & 0xFF, l, l, l); }

void Row8888toYuv(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; x += 2) {
        // At an odd width the last pixel is paired with itself, so nothing past the source row is
        // read. Below, just its Y and U bytes are written, since a row holds two bytes per pixel.
        uint32_t p0 = Rd32(s + 4 * x), p1 = x + 1 < w ? Rd32(s + 4 * (x + 1)) : p0;
        uint8_t q[4];
        YuvEncode(p0, p1, q);
        std::memcpy(d + 2 * x, q, x + 1 < w ? 4 : 2);
    }
}
void RowYuvto8888(uint8_t* d, const uint8_t* s, int w) {
    for (int x = 0; x < w; x += 2) {
        const uint8_t* q = s + 2 * x;
        // An odd last pixel has no V byte in its row: neutral chroma.
        int v = x + 1 < w ? q[3] : 128;
        Wr32(d + 4 * x, YuvDecode(q[0], q[1], v));
        if (x + 1 < w) Wr32(d + 4 * (x + 1), YuvDecode(q[2], q[1], v));
    }
}

RowFn CopyFn(int type) {
    switch (SHAPE_typebpp(type)) {
        case 4: return RowCopy4;
        case 8: return RowCopy<1>;
        case 15: case 16: return RowCopy<2>;
        case 24: return RowCopy<3>;
        case 32: return RowCopy<4>;
        default: return nullptr;
    }
}

// Finds the function for one direct step, or null when the pair has none and needs an intermediate
// type. The case value is the source type in the high byte and the destination in the low byte, so
// 0x7E78 goes from 0x7E to 0x78.
RowFn Converter(int from, int to, int selector) {
    // An SHP_A8 source is read as plain 8-bit indices; its meaning as alpha comes from the ramp
    // table that getclutptr supplies.
    if (from == SHP_A8) from = FSH_P_8;
    if (from == to || (from == FSH_P_8 && to == SHP_A8)) return CopyFn(from);
    switch (from << 8 | to) {
        case 0x7A79: case 0x797A: return RowSwapNibbles;
        case 0x797B: return Row4to8;
        case 0x7B79: return Row8to4;
        case 0x797E: case 0x7978: return Row4toPal16;
        case 0x7B7E: case 0x7B78: case 0x7B6D: return Row8toPal16;
        case 0x797D: return Row4toPal32;
        case 0x7B7D: return Row8toPal32;
        case 0x7B7F: return Row8toPal24;
        case 0x787B: return bpp16to8;
        case 0x7E78: return RowMap<P1555to565, 2, 2>;
        // The selector matters for this step alone.
        case 0x787E: return selector ? RowMap<P565to1555Set, 2, 2> : RowMap<P565to1555Clear, 2, 2>;
        case 0x7D78: return RowMap<To565, 4, 2>;
        case 0x7D7E: return RowMap<To1555, 4, 2>;
        case 0x7D6D: return RowMap<To4444, 4, 2>;
        case 0x7E6D: return RowMap<P1555to4444, 2, 2>;
        case 0x786D: return RowMap<P565to4444, 2, 2>;
        case 0x787F: return RowMap<P565to888, 2, 3>;
        case 0x7D7F: return RowMap<P8888to888, 4, 3>;
        case 0x7D66: return RowMap<P8888to6666, 4, 3>;
        case 0x7D6A: return RowMap<P8888to2101010, 4, 4>;
        case 0x7D65: return RowMap<P8888to65, 4, 2>;
        case 0x7D68: return Row8888toYuv;
        case 0x7E7D: return RowMap<From1555, 2, 4>;
        case 0x787D: return RowMap<From565, 2, 4>;
        case 0x6D7D: return RowMap<P4444to8888, 2, 4>;
        case 0x7F7D: return RowMap<P888to8888, 3, 4>;
        case 0x667D: return RowMap<P6666to8888, 3, 4>;
        case 0x6A7D: return RowMap<P2101010to8888, 4, 4>;
        case 0x657D: return RowMap<P65to8888, 2, 4>;
        case 0x687D: return RowYuvto8888;
        default: return nullptr;
    }
}

// Routing table: the row is the class of the current type, the column that of the target, and the
// entry is the type to convert to next. From 0x78 to 0x65 it gives 0x7D first, then 0x65. Each
// entry on a route needs a matching case in Converter, and the order of rows and columns must
// follow SHAPE_convertclass.
const uint8_t kNextType[12][12] = {
    {0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79, 0x79},
    {0x7A, 0x79, 0x7B, 0x7E, 0x78, 0x7B, 0x7D, 0x7B, 0x7B, 0x7B, 0x7D, 0x7D},
    {0x79, 0x79, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x6D, 0x7D, 0x7D, 0x7D, 0x7D},
    {0x78, 0x78, 0x78, 0x7E, 0x78, 0x78, 0x7D, 0x6D, 0x7D, 0x7D, 0x7D, 0x7D},
    {0x7B, 0x7B, 0x7B, 0x7E, 0x78, 0x7F, 0x7D, 0x6D, 0x7D, 0x7D, 0x7D, 0x7D},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7F, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D},
    {0x78, 0x78, 0x78, 0x7E, 0x78, 0x7F, 0x7D, 0x6D, 0x66, 0x6A, 0x68, 0x65},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x6D, 0x7D, 0x7D, 0x7D, 0x7D},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x66, 0x7D, 0x7D, 0x7D},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x6A, 0x7D, 0x7D},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x68, 0x7D},
    {0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x7D, 0x65},
};

// Turns a 15-bit depth into the 16 bits a pixel really occupies, so that row sizes come out right.
int EvenBits(int type) {
    int b = SHAPE_typebpp(type);
    return (b + 1) & ~1;
}

// The offset counts from the start of this record, and 0 means nothing is attached.
SHAPE* Attached(const SHAPE* shp) {
    uint32_t next = SHAPE_nextoffset(shp);
    return next ? reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(const_cast<SHAPE*>(shp)) + next) : nullptr;
}

uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

// A new block holding header (with its image bytes) followed by the attached records of from;
// 0 when the sizes do not fit or the allocation fails.
SHAPE* NewRecord(const SHAPE& header, const SHAPE* from, const char* name, bool aligned) {
    // The size is computed from the new header, so its type, dimensions and flags must already
    // describe the image to be written, not the source.
    int image = SHAPE_size(&header);
    SHAPE* chain = from ? Attached(from) : nullptr;
    int chainsize = chain ? SHAPE_chainsize(chain) : 0;
    if (image <= 0 || chainsize < 0) return nullptr;
    // The sum is made in 64 bits so that it cannot wrap before the limit is checked. The image
    // part is rounded up to 16 so that the attached records start on such a boundary: 1043 bytes
    // take 1056.
    int64_t total = int64_t(Align16(uint32_t(image))) + chainsize;
    if (total > 0x7FFF0000) return nullptr;
    void* block = aligned ? ShapeMem_AllocAlign(name, int32_t(total), 0, 16, MEM_CLASSALIGN)
                          : ShapeMem_Alloc(name, int32_t(total), 0);
    if (!block) return nullptr;
    SHAPE* shp = static_cast<SHAPE*>(block);
    // Clearing leaves defined zeros in the padding and in pixels the caller doesn't write;
    // UnpackDxt depends on this for its rounded-up edges.
    std::memset(shp, 0, size_t(total));
    *shp = header;
    // The copied header still carries the offset of the source's layout. It is reset here and set
    // again below only if there are records to attach.
    SHAPE_setnextoffset(shp, 0);
    if (chain) {
        SHAPE_chaincopy(reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(shp) + Align16(uint32_t(image))), chain);
        SHAPE_setnextoffset(shp, Align16(uint32_t(image)));
    }
    return shp;
}

// Block index of 2-bit colour selectors and the four colours of a colour block.
void DecodeColours(const uint8_t* b, uint32_t colour[4]) {
    uint32_t c0 = Rd16(b), c1 = Rd16(b + 2);
    uint32_t r0 = (c0 >> 11) << 3, g0 = (c0 >> 5 & 63) << 2, b0 = (c0 & 31) << 3;
    uint32_t r1 = (c1 >> 11) << 3, g1 = (c1 >> 5 & 63) << 2, b1 = (c1 & 31) << 3;
    // The low bits missing from a 5- or 6-bit channel are filled with half a step, 4 or 2, so a
    // 5-bit 31 gives 248 | 4 = 252 and 0 gives 4.
    uint32_t R0 = r0 | 4, G0 = g0 | 2, B0 = b0 | 4, R1 = r1 | 4, G1 = g1 | 2, B1 = b1 | 4;
    colour[0] = Argb(255, R0, G0, B0);
    colour[1] = Argb(255, R1, G1, B1);
    // The order of the two endpoints selects the mode. With c0 below c1 there is one midpoint,
    // taken from the values without the half step, and selector 3 means a fully transparent pixel.
    if (c0 < c1) {
        colour[2] = Argb(255, (r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        colour[3] = 0;
    } else {
        // Four-colour mode mixes the endpoints 5:3 and 3:5. Reds of 252 and 4 give (1260 + 12) / 8
        // = 159 and (756 + 20) / 8 = 97.
        colour[2] = Argb(255, (5 * R0 + 3 * R1) / 8, (5 * G0 + 3 * G1) / 8, (5 * B0 + 3 * B1) / 8);
        colour[3] = Argb(255, (3 * R0 + 5 * R1) / 8, (3 * G0 + 5 * G1) / 8, (3 * B0 + 5 * B1) / 8);
    }
}

bool BlockHasAlpha(int type, const uint8_t* b) {
    if (type == SHP_DXT3) {
        for (int i = 0; i < 8; ++i)
            if (b[i] != 0xFF) return true;
        return false;
    }
    return !(b[0] == 255 && b[1] == 255);
}

void DecodeAlpha(int type, const uint8_t* b, uint8_t alpha[16]) {
    if (type == SHP_DXT3) {
        // Sixteen 4-bit values, low nibble first, are widened by 17 so that 15 becomes 255.
        for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
        return;
    }
    uint32_t a0 = b[0], a1 = b[1], v[8] = {a0, a1};
    if (a0 > a1) {
        // With a0 above a1, six values are interpolated between them, and the + 3 rounds to
        // nearest: 210 and 0 give 180 in v[2] down to 30 in v[7].
        for (int k = 6, i = 2; k >= 1; --k, ++i) v[i] = (k * a0 + (7 - k) * a1 + 3) / 7;
    } else {
        // Otherwise there are four steps between the endpoints, and the last two entries are fixed
        // at 0 and 255: 50 and 100 give 60, 70, 80, 90.
        for (int k = 4, i = 2; k >= 1; --k, ++i) v[i] = (k * a0 + (5 - k) * a1 + 2) / 5;
        v[6] = 0;
        v[7] = 255;
    }
    for (int half = 0; half < 2; ++half) {
        // The 48 selector bits are read as two 24-bit groups of eight 3-bit selectors, so no
        // selector straddles a group.
        uint32_t bits = Rd24(b + 2 + 3 * half);
        for (int i = 0; i < 8; ++i) alpha[half * 8 + i] = uint8_t(v[bits >> (3 * i) & 7]);
    }
}

SHAPE* UnpackDxt(const SHAPE* shp) {
    SHAPE h = *shp;
    h.type = SHP_8888;
    // The output is rounded up to whole 4x4 blocks, so a width of 5 becomes 8. The loops below
    // still use the source's own size.
    h.width = int16_t((shp->width + 3) & ~3);
    h.height = int16_t((shp->height + 3) & ~3);
    h.flags &= ~(SHAPE_DATAOFFSET | SHAPE_SWIZZLED);
    SHAPE* out = NewRecord(h, shp, "undxt", true);
    if (!out) return nullptr;
    int type = shp->type, blockbytes = type == SHP_DXT1 ? 8 : 16;
    int w = shp->width, lh = shp->height;
    // The level count excludes the base image, so the loop includes its upper bound and runs once
    // for a shape without extra levels.
    for (int level = 0; level <= SHAPE_levels(shp); ++level) {
        int bw = (w + 3) / 4, bh = (lh + 3) / 4;
        const uint8_t* base = SHAPE_getpixeladdress(shp, 0, 0, level);
        // Decided once for the whole level: if no block reports alpha, the alpha blocks are not
        // decoded and pixels keep the alpha that DecodeColours gave them.
        bool alpha = false;
        if (type != SHP_DXT1)
            for (int i = 0; i < bw * bh && !alpha; ++i) alpha = BlockHasAlpha(type, base + i * blockbytes);
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const uint8_t* b = base + (by * bw + bx) * blockbytes;
                uint32_t colour[4];
                uint8_t a[16];
                // The colour part is the last 8 bytes of a block, which is the whole block for
                // DXT1 and the second half of a 16-byte one.
                DecodeColours(b + blockbytes - 8, colour);
                if (alpha) DecodeAlpha(type, b, a);
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) {
                        int px = bx * 4 + x, py = by * 4 + y;
                        // Texels that the block covers beyond the level's real size are skipped
                        // and stay zero.
                        if (px >= w || py >= lh) continue;
                        // Each row of four pixels has one selector byte, leftmost pixel in the low
                        // bits: in a 16-byte block, row 2 is byte 14 and x = 3 shifts by 6.
                        uint32_t c = colour[b[blockbytes - 4 + y] >> (2 * x) & 3];
                        if (alpha) c = (c & 0xFFFFFF) | uint32_t(a[y * 4 + x]) << 24;
                        Wr32(SHAPE_getpixeladdress(out, px, py, level), c);
                    }
            }
        if (w > 1) w /= 2;
        if (lh > 1) lh /= 2;
    }
    return out;
}

// Shapes come from checked banks (SHAPE_checkbank), whose packed streams are known to decode
// within the bank: the unbounded decoder is safe on them.
SHAPE* UnpackPacked(const SHAPE* shp) {
    // The 16 header bytes are stored plain; the packed stream starts right after them and replaces
    // the pixels.
    const uint8_t* src = reinterpret_cast<const uint8_t*>(shp) + 16;
    int size = unpacksize(src);
    if (size <= 0) return nullptr;
    SHAPE h = *shp;
    // Bit 0x80 marks a packed shape and the other bits are the type underneath: 0xFD becomes 0x7D.
    h.type = uint8_t(shp->type & 0x7F);
    h.flags &= ~SHAPE_DATAOFFSET;
    int image = SHAPE_size(&h);
    // The image rule decides the record size; never less than the unpacked bytes.
    int64_t imagebytes = std::max<int64_t>(image, 16 + int64_t(size));
    SHAPE* chain = Attached(shp);
    int chainsize = chain ? SHAPE_chainsize(chain) : 0;
    int64_t total = int64_t(Align16(uint32_t(imagebytes))) + chainsize;
    if (image <= 0 || total > 0x7FFF0000) return nullptr;
    SHAPE* out = static_cast<SHAPE*>(ShapeMem_AllocAlign("unShp", int32_t(total), 0, 16, MEM_CLASSALIGN));
    if (!out) return nullptr;
    std::memset(out, 0, size_t(total));
    *out = h;
    SHAPE_setnextoffset(out, 0);
    // The stream unpacks straight into the new record behind its header. On failure the record is
    // freed here, and the source is left as it was.
    if (unpack(reinterpret_cast<uint8_t*>(out) + 16, src) <= 0) {
        ShapeMem_Free(out);
        return nullptr;
    }
    if (chain) {
        SHAPE_chaincopy(reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(out) + Align16(uint32_t(imagebytes))),
                        chain);
        SHAPE_setnextoffset(out, Align16(uint32_t(imagebytes)));
    }
    return out;
}

// Prepares the palette of a step from cur (at most 8 bits) to next. Indices past the table's
// entries read 0 rather than whatever follows a short table.
void PreparePalette(const SHAPE* cur, int next, int palettesize) {
    // Without a known table width the count follows from the depth: 16 entries for 4 bits, 256 for
    // 8.
    int entries = palettesize > 0 ? std::min(palettesize, 256) : 1 << EvenBits(cur->type);
    uint32_t tmp[256] = {};
    const uint32_t* pal = getclutptr(cur, gStaticClut);
    // The copy is needed because pal may be gStaticClut itself, which the loop below overwrites.
    std::memcpy(tmp, pal, size_t(entries) * 4);
    int nb = SHAPE_typebpp(next);
    for (int i = 0; i < 256; ++i)
        gStaticClut[i] = next == SHP_4444 ? To4444(tmp[i]) : nb == 15 ? To1555(tmp[i]) : nb == 16 ? To565(tmp[i]) : tmp[i];
    gPalette = gStaticClut;
}

}  // namespace

// Treats the index as alpha over white: entry 128 is 0x80FFFFFF. This is how SHP_A8 shapes pass
// through the palette converters.
void SHAPE_rampclut(uint32_t* buffer) {
    for (uint32_t i = 0; i < 256; ++i) buffer[i] = i << 24 | 0xFFFFFF;
}

// Use the returned pointer, not buffer: without a table, and unless the shape is SHP_A8, it is a
// shared all-zero table and buffer is untouched. Otherwise a table fills just its own width of
// entries, at most 256.
const uint32_t* getclutptr(const SHAPE* shp, uint32_t* buffer) {
    const SHAPE* clut = SHAPE_findclut(shp);
    if (!clut) {
        if (shp && shp->type == SHP_A8) {
            SHAPE_rampclut(buffer);
            return buffer;
        }
        return gZeroClut;
    }
    const uint8_t* p = SHAPE_data(clut);
    int n = std::min<int>(clut->width, 256);
    switch (clut->type) {
        case SHP_CLUT8888:
            // A table may start at any byte of its bank.
            for (int i = 0; i < n; ++i) buffer[i] = Rd32(p + 4 * i);
            return buffer;
        case SHP_CLUT888:
        case 0x22:
            for (int i = 0; i < n; ++i) {
                uint32_t r = p[3 * i], g = p[3 * i + 1], b = p[3 * i + 2];
                if (clut->type == 0x22) {
                    // Channels of this type run from 0 to 63 and are scaled with rounding: 32
                    // gives 8192 / 63 = 130, and 63 gives 255.
                    r = (r * 255 + 32) / 63;
                    g = (g * 255 + 32) / 63;
                    b = (b * 255 + 32) / 63;
                }
                // These 3-byte entries hold no alpha, so index 255 is made the transparent one and
                // the others opaque.
                buffer[i] = Argb(i == 255 ? 0 : 255, r, g, b);
            }
            return buffer;
        case SHP_CLUT565:
            for (int i = 0; i < n; ++i) buffer[i] = From565(Rd16(p + 2 * i));
            return buffer;
        case 0x2D:
            for (int i = 0; i < n; ++i) buffer[i] = From1555(Rd16(p + 2 * i));
            return buffer;
        case 0x2C:
            for (int i = 0; i < n; ++i) {
                uint32_t v = Rd32(p + 4 * i);
                // The colour sits in the low 16 bits and alpha in the top byte; bits 16 to 23 are
                // ignored.
                buffer[i] = (From565(v & 0xFFFF) & 0xFFFFFF) | (v & 0xFF000000);
            }
            return buffer;
        case 0x2E:
            for (int i = 0; i < n; ++i) {
                uint32_t v = Rd32(p + 4 * i);
                // Bit 15 is masked off because alpha comes from the top byte here.
                buffer[i] = (From1555(v & 0x7FFF) & 0xFFFFFF) | (v & 0xFF000000);
            }
            return buffer;
        default:
            if (SYS_reporterrors) SYS_printf("getclutptr - UNSUPPORTED CLUT TYPE 0x%x\n", clut->type);
            return buffer;
    }
}

uint32_t SHAPE_getcolour(int type, uint32_t c) {
    switch (type) {
        case 0x66: return P8888to6666(c);
        // Each 8-bit channel fills the top of a 10-bit field, so 255 is stored as 0x3FC, and alpha
        // keeps its top two bits.
        case 0x6A: return (c >> 30) << 30 | (c >> 16 & 0xFF) << 22 | (c >> 8 & 0xFF) << 12 | (c & 0xFF) << 2;
        case SHP_4444: return To4444(c);
        case SHP_565: return To565(c);
        case SHP_1555: return To1555(c);
        // The colour is returned whole, so for SHP_888 the alpha byte is still in the upper bits.
        case SHP_8888: case SHP_888: return c;
        case SHP_P4: case FSH_P_8:
            if (SYS_reporterrors) SYS_printf("SHAPE_getcolour: not yet implemented for paletted types\n");
            return 0;
        default:
            if (SYS_reporterrors) SYS_printf("SHAPE_getcolour: Invalid type (0x%x)\n", type);
            // 0 is also a valid colour, so a caller can't recognise failure from the result.
            return 0;
    }
}

// Gives the row and column index into kNextType, or -1 for a type that has no route. Types sharing
// a class share just the route: Converter still looks at the exact type and may have no step for
// it.
int SHAPE_convertclass(int type) {
    switch (type) {
        case 0x7A: return 0;
        case 0x79: return 1;
        case 0x7B: case 0x64: return 2;
        case 0x7E: case 0x2D: return 3;
        case 0x78: case 0x29: return 4;
        case 0x7F: case 0x24: return 5;
        case 0x7D: case 0x2A: return 6;
        case 0x6D: return 7;
        case 0x66: return 8;
        case 0x6A: return 9;
        case 0x68: return 10;
        case 0x65: return 11;
        default: return -1;
    }
}

void* SHAPE_getconverter(const SHAPE* shp, int type, int selector) {
    int s = SHAPE_convertclass(shp->type), d = SHAPE_convertclass(type);
    // Only direct steps are offered: if the route passes through another type first, as from 0x78
    // to 0x65, the result is null.
    if (s < 0 || d < 0 || kNextType[s][d] != type) return nullptr;
    RowFn fn = Converter(shp->type, type, selector);
    if (fn && SHAPE_typebpp(shp->type) <= 8 && SHAPE_typebpp(type) > 8) {
        const SHAPE* clut = SHAPE_findclut(shp);
        // Fetching a converter has a side effect, as it replaces the shared palette. Run the
        // function before asking for a converter for another paletted shape.
        PreparePalette(shp, type, clut ? clut->width : shp->type == SHP_A8 ? 256 : 0);
    }
    // The caller has to cast this back to the RowFn signature: destination, source, width in
    // pixels.
    return reinterpret_cast<void*>(fn);
}

SHAPE* SHAPE_unpack(const SHAPE* shp) {
    if (!shp) {
        if (SYS_reporterrors) SYS_printf("SHAPE_unpack CALLED ON NULL POINTER\n");
        return nullptr;
    }
    // One layer is undone per call, with packing tested first. Each successful path gives a
    // separate shape, and shp itself isn't modified.
    if (shp->type & 0x80) return UnpackPacked(shp);
    if (SHAPE_isdxt(shp->type)) return UnpackDxt(shp);
    return SHAPE_copy(shp);
}

SHAPE* SHAPE_convert(const SHAPE* src, int target, int selector, int swizzlemode, int levelmode) {
    if (!src) return nullptr;
    const SHAPE* clut = SHAPE_findclut(src);
    // Read from the source once; the attached table travels along with each intermediate, so the
    // width holds for later steps too.
    int palettesize = clut ? clut->width : src->type == SHP_A8 ? 256 : 0;
    const SHAPE* cur = src;
    SHAPE* owned = nullptr;  // the intermediate cur points at, when not the caller's source
    bool swizzled = false;
    if ((src->type & 0x80) || SHAPE_isdxt(src->type)) {
        owned = SHAPE_unpack(src);
        if (!owned) return nullptr;
        if (owned->type == target) return owned;
        cur = owned;
    }
    if (cur->flags & SHAPE_SWIZZLED) {
        swizzled = true;
        SHAPE* linear = SHAPE_unswizzle(cur);
        // The unpacked intermediate is freed only now because cur pointed at it while the linear
        // copy was made.
        if (owned) ShapeMem_Free(owned);
        if (!linear) return nullptr;
        owned = linear;
        cur = linear;
    }
    // Compressed and packed targets are reached by way of 8888, which is then handed to the
    // packer.
    int work = (SHAPE_isdxt(target) || (target & 0x80)) ? SHP_8888 : target;
    // The limit stops a route that doesn't arrive at work; the check after the loop turns that
    // into null. The longest route between the table's main types, 0x65 to 0x7A, takes five steps:
    // 0x7D, 0x78, 0x7B, 0x79, 0x7A.
    for (int step = 0; step < 10 && cur->type != work; ++step) {
        int s = SHAPE_convertclass(cur->type), d = SHAPE_convertclass(work);
        if (s < 0 || d < 0) {
            if (SYS_reporterrors) {
                if (s < 0) SYS_printf("SHAPE_convertdepth - INVALID SOURCE SHAPE TYPE ($%02x)\n", cur->type);
                if (d < 0)
                    SYS_printf("SHAPE_convertdepth - INVALID DESTINATION SHAPE TYPE SPECIFIED ($%02x)\n", work);
            }
            if (owned) ShapeMem_Free(owned);
            return nullptr;
        }
        int next = kNextType[s][d];
        RowFn fn = Converter(cur->type, next, selector);
        int cb = EvenBits(cur->type), nb = EvenBits(next);
        if (!fn) {
            if (owned) ShapeMem_Free(owned);
            return nullptr;
        }
        // Needed just where indices turn into colours. It finds the table on cur itself, because
        // NewRecord copies the attached records from step to step.
        if (cb <= 8 && nb > 8) PreparePalette(cur, next, palettesize);
        SHAPE h = *cur;
        h.type = uint8_t(next);
        h.flags &= ~SHAPE_DATAOFFSET;
        if (levelmode == 0) h.flags &= 0x0FFFFFFF;
        char name[32];
        std::snprintf(name, sizeof name, "%dto%d", cb, nb);
        SHAPE* out = NewRecord(h, cur, name, false);
        if (!out) {
            if (owned) ShapeMem_Free(owned);
            return nullptr;
        }
        int w = cur->width, ht = cur->height;
        for (int level = 0; level <= SHAPE_levels(out); ++level) {
            const uint8_t* sp = SHAPE_getpixeladdress(cur, 0, 0, level);
            uint8_t* dp = SHAPE_getpixeladdress(out, 0, 0, level);
            // Rows are packed without padding and rounded up to whole bytes: 5 pixels of 4 bits
            // take 27 / 8 = 3 bytes.
            int sr = (w * cb + 7) / 8, dr = (w * nb + 7) / 8;
            for (int y = 0; y < ht; ++y) fn(dp + y * dr, sp + y * sr, w);
            if (w > 1) w /= 2;
            if (ht > 1) ht /= 2;
        }
        // cur was still being read until here, so the previous intermediate can't be freed sooner.
        if (owned) ShapeMem_Free(owned);
        owned = out;
        cur = out;
    }
    if (cur->type != work) {
        if (owned) ShapeMem_Free(owned);
        return nullptr;
    }
    // If no step was needed the caller's own shape is copied, so the result is a block the caller
    // can free independently of src.
    SHAPE* result = owned ? owned : SHAPE_copy(cur);
    if (!result) return nullptr;
    if (SHAPE_isdxt(target) || (target & 0x80)) {
        // Targets other than SHP_DXT3 and SHP_DXT5 that reach this point, packed ones included,
        // use kind 1.
        int kind = target == SHP_DXT3 ? 3 : target == SHP_DXT5 ? 5 : 1;
        SHAPE* packed = SHAPE_dxtpack(result, kind, 100);
        ShapeMem_Free(result);
        if (!packed) return nullptr;
        result = packed;
    }
    // Levels are built only on request and when the source had none.
    if (levelmode == 1 && SHAPE_levels(src) == 0) {
        SHAPE* mipped = SHAPE_mipmapall(result);
        ShapeMem_Free(result);
        if (!mipped) return nullptr;
        result = mipped;
    }
    // Swizzling comes last because the steps above work on linear rows. Mode 1 asks for it, -1
    // restores it if the source was swizzled, and other values leave the result linear.
    if ((swizzlemode == 1 || (swizzlemode == -1 && swizzled)) && !(result->flags & SHAPE_SWIZZLED) &&
        !SHAPE_isdxt(result->type) && result->type != 0x68) {
        SHAPE* sw = SHAPE_swizzlecopy(result);
        ShapeMem_Free(result);
        if (!sw) return nullptr;
        result = sw;
    }
    return result;
}

// The defaults make 565 pixels opaque when they become 1555, keep the source's swizzling, and
// neither strip nor build levels.
SHAPE* SHAPE_convertdepth(const SHAPE* shp, int depth) { return SHAPE_convert(shp, SHAPE_depthtotype(depth), 1, -1, -1); }
SHAPE* SHAPE_converttype(const SHAPE* shp, int type) { return SHAPE_convert(shp, type, 1, -1, -1); }

int SHAPE_typetoformat(const SHAPE* shp) {
    int t = shp->type;
    switch (t) {
        case 0x01: case 0x18: case 0x40: case 0x79: return 1;
        case 0x02: case 0x19: case 0x29: case 0x31: case 0x41: case 0x7B: return 2;
        case 0x03: case 0x42: case 0x7E: return 3;
        case 0x14: case 0x21: case 0x2A: case 0x78: return 4;
        case 0x04: case 0x43: case 0x7F: return 5;
        case 0x05: case 0x16: case 0x20: case 0x2D: case 0x7D: return 6;
        case 0x6D: return 7;
        case 0x12: case 0x32: return 8;
        case 0x30: return 9;
        case 0x68: return 10;
        case 0x15: return 15;
        case 0x1E: case 0x60: return 12;
        case 0x61: return 13;
        case 0x62: return 14;
        case 0x64: return 23;
        case 0x10: return 24;
        case 0x11: return 25;
        case 0x13: case 0x65: return 26;
        default: break;
    }
    // For types with the top bit set, the first two bytes of the stream, high byte first, help
    // decide the format, so these must be readable after the header. 0 means no known format.
    if (t < 0x80 || t > 0xFD) return 0;
    const uint8_t* d = reinterpret_cast<const uint8_t*>(shp) + 16;
    int code = d[0] << 8 | d[1];
    if (t == 0x83 && code == 0x18FB) return 12;
    if (t == 0x83 && code == 0x474D) return 19;
    if (t == 0x84 && code == 0x474D) return 20;
    if (t == 0x94 && code == 0x28FB) return 12;
    if (t == 0xF8 && code == 0x18FB) return 12;
    if ((t == 0xF8 || t == 0xFD) && code == 0x1AFB) return 13;
    return 0;
}

int SHAPE_formattotype(int format) {
    // The top bit is ignored, so 0x80000006 is read as 6. This is no exact inverse of
    // SHAPE_typetoformat, where many types share a format: 0x2A maps to 4, which comes back as
    // 0x78.
    switch (format & 0x7FFFFFFF) {
        case 1: return 0x79;
        case 2: return 0x7B;
        case 3: case 11: return 0x7E;
        case 4: return 0x78;
        case 5: return 0x7F;
        case 6: return 0x7D;
        case 7: return 0x6D;
        case 12: return 0x60;
        case 13: return 0x61;
        case 14: return 0x62;
        case 23: return 0x64;
        case 26: return 0x65;
        default: return 0;
    }
}
