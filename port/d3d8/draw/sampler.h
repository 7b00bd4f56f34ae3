// Texture sampling: a draw's view of a texture stage's levels (Sampler), one pixel's filtered
// read (sample), and the reads of four pixels side by side (quadTexelsOn and its kin, and the
// bilinear and trilinear filters of four), which give each pixel what one read would.
#pragma once

#include "port/d3d8/draw/common.h"

namespace D3D8Raster {

struct Sampler {
    const uint32_t* levels[16];
    int w[16], h[16];
    int levelCount = 0;
    DWORD addrU, addrV, mag, min, mip;
    uint32_t border;
    float lodBias;
    bool wrapPow2;  // wrapping both ways on every level, all sides powers of two: a mask wraps
    bool opaque = false;  // every texel's alpha is 255 (formats without alpha)
    // When `stepped`, the nearest level for the quads follows from the slope measure rho alone:
    // level k from rho's bits levelSteps[k - 1] on (see setLevelSteps).
    bool stepped = false;
    int32_t levelSteps[16];
    float firstStep;  // levelSteps[0] as a float
    // When `magnifies`, the level of detail of blended levels (trilinearQuad) is at or below 0, and
    // every pixel reads the top level alone, wherever rho's bits do not exceed magnifyBits.
    bool magnifies = false;
    int32_t magnifyBits;
};

PIXEL_INLINE int address(int i, int n, DWORD mode, bool* outside) {
    switch (mode) {
        case D3DTADDRESS_MIRROR: {
            int m = i % (2 * n);
            if (m < 0) m += 2 * n;
            return m < n ? m : 2 * n - 1 - m;
        }
        case D3DTADDRESS_CLAMP: return i < 0 ? 0 : (i >= n ? n - 1 : i);
        case D3DTADDRESS_BORDER:
            if (i < 0 || i >= n) {
                *outside = true;
                return 0;
            }
            return i;
        case D3DTADDRESS_MIRRORONCE: {
            int m = i < 0 ? -i - 1 : i;
            return m >= n ? n - 1 : m;
        }
        default: {
            if ((n & (n - 1)) == 0) return i & (n - 1);  // the same as below, without a division
            int m = i % n;
            return m < 0 ? m + n : m;
        }
    }
}

// Texel coordinates far outside the texture lose their meaning before they overflow an int.
PIXEL_INLINE float limitCoord(float v) {
    if (!(v > -1.0e7f)) return -1.0e7f;  // also NaN
    return v > 1.0e7f ? 1.0e7f : v;
}

PIXEL_INLINE int floorInt(float v) {
    int i = (int)v;
    return i - (v < (float)i ? 1 : 0);
}

// log2 from the float's exponent and a straight line through the mantissa: exact at powers
// of two, within 0.09 between them, which is all level selection needs.
PIXEL_INLINE float fastLog2(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    int e = (int)((bits >> 23) & 0xFF) - 127;
    uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mbits, 4);
    return (float)e + (m - 1.0f);
}

// A texel's channels as r, g, b, a floats 0..1.
PIXEL_INLINE __m128 texelToFloat(uint32_t c) {
    __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), _mm_setzero_si128()),
                                       _mm_setzero_si128());
    bytes = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));  // b, g, r, a -> r, g, b, a
    return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(1.0f / 255.0f));
}

// Two texels blended across with weights (256 - a, a), per channel in 32-bit lanes (b, g, r, a).
PIXEL_INLINE __m128i lerpTexels(uint32_t c0, uint32_t c1, uint32_t a) {
    const __m128i zero = _mm_setzero_si128();
    __m128i p0 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c0), zero);
    __m128i p1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c1), zero);
    __m128i w = _mm_set1_epi32((int)(((256u - a) & 0xFFFF) | (a << 16)));
    return _mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), w);
}

// Four texels weighted by (256 - ax, ax) across and (256 - ay, ay) down, as r, g, b, a.
PIXEL_INLINE __m128 bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t ax, uint32_t ay) {
    __m128 top = _mm_cvtepi32_ps(lerpTexels(c00, c10, ax)), bottom = _mm_cvtepi32_ps(lerpTexels(c01, c11, ax));
    __m128 sum = _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps((float)(256 - ay))), _mm_mul_ps(bottom, _mm_set1_ps((float)ay)));
    sum = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 0, 1, 2));
    return _mm_mul_ps(sum, _mm_set1_ps(1.0f / (255.0f * 65536.0f)));
}

PIXEL_INLINE __m128 fetch(const Sampler& s, int level, DWORD filter, float u, float v) {
    const int w = s.w[level], h = s.h[level];
    const uint32_t* texels = s.levels[level];
    const size_t pitch = (size_t)w + 1;  // see D3D8_SurfaceArgb
    float fu = limitCoord(u * (float)w), fv = limitCoord(v * (float)h);
    if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) {
        bool outside = false;
        int x = address(floorInt(fu), w, s.addrU, &outside), y = address(floorInt(fv), h, s.addrV, &outside);
        return texelToFloat(outside ? s.border : texels[(size_t)y * pitch + x]);
    }
    fu -= 0.5f;
    fv -= 0.5f;
    int x0 = floorInt(fu), y0 = floorInt(fv);
    // Weights in 1/256ths. The sums are whole numbers below 2^24, so blending across in
    // integers and down in floats is exact.
    uint32_t ax = (uint32_t)((fu - (float)x0) * 256.0f), ay = (uint32_t)((fv - (float)y0) * 256.0f);
    if (ax > 256) ax = 256;
    if (ay > 256) ay = 256;
    uint32_t c00, c10, c01, c11;
    if (s.wrapPow2) {
        const uint32_t* rowA = texels + (size_t)(y0 & (h - 1)) * pitch;
        const uint32_t* rowB = texels + (size_t)((y0 + 1) & (h - 1)) * pitch;
        int xa = x0 & (w - 1), xb = (x0 + 1) & (w - 1);
        c00 = rowA[xa];
        c10 = rowA[xb];
        c01 = rowB[xa];
        c11 = rowB[xb];
    } else {
        bool ox0 = false, ox1 = false, oy0 = false, oy1 = false;
        int xa = address(x0, w, s.addrU, &ox0), xb = address(x0 + 1, w, s.addrU, &ox1);
        int ya = address(y0, h, s.addrV, &oy0), yb = address(y0 + 1, h, s.addrV, &oy1);
        const uint32_t* rowA = texels + (size_t)ya * pitch;
        const uint32_t* rowB = texels + (size_t)yb * pitch;
        c00 = ox0 || oy0 ? s.border : rowA[xa];
        c10 = ox1 || oy0 ? s.border : rowA[xb];
        c01 = ox0 || oy1 ? s.border : rowB[xa];
        c11 = ox1 || oy1 ? s.border : rowB[xb];
    }
    return bilinear(c00, c10, c01, c11, ax, ay);
}

PIXEL_INLINE void sample(const Sampler& s, float u, float v, float lod, float* out) {
    lod += s.lodBias;
    // A NaN level (from a NaN bias) reads the top level, as the quads do, not a level that is not there.
    if (!(lod > 0.0f) || s.mip == D3DTEXF_NONE || s.levelCount == 1) {
        _mm_storeu_ps(out, fetch(s, 0, lod <= 0.0f ? s.mag : s.min, u, v));
        return;
    }
    float top = (float)(s.levelCount - 1);
    if (lod > top) lod = top;
    if (s.mip == D3DTEXF_POINT) {
        _mm_storeu_ps(out, fetch(s, (int)(lod + 0.5f), s.min, u, v));
        return;
    }
    int l0 = (int)lod;
    float t = lod - (float)l0;
    __m128 a = fetch(s, l0, s.min, u, v);
    if (t > 0.0f && l0 + 1 < s.levelCount) {
        __m128 b = fetch(s, l0 + 1, s.min, u, v);
        a = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
    }
    _mm_storeu_ps(out, a);
}

// The texels of four pixels side by side for a bilinear read: each pixel's four (left and right
// on the upper row, then on the lower) and weights.
struct QuadTexels {
    __m128i c00, c10, c01, c11;
    __m128i ax, ay;
};

PIXEL_INLINE __m128 limitCoordV(__m128 v) {
    __m128 lo = _mm_set1_ps(-1.0e7f), hi = _mm_set1_ps(1.0e7f);
    __m128 ok = _mm_cmpgt_ps(v, lo);  // false for NaN too
    v = _mm_or_ps(_mm_and_ps(ok, v), _mm_andnot_ps(ok, lo));
    __m128 big = _mm_cmpgt_ps(v, hi);
    return _mm_or_ps(_mm_and_ps(big, hi), _mm_andnot_ps(big, v));
}

PIXEL_INLINE __m128i floorIntV(__m128 v) {
    __m128i i = _mm_cvttps_epi32(v);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(i))));
}

// The low 32 bits of each lane's product.
PIXEL_INLINE __m128i mulLo32(__m128i a, __m128i b) {
    __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Lanes of `v` where `mask` is set, of `w` elsewhere.
PIXEL_INLINE __m128i selectI(__m128i mask, __m128i v, __m128i w) {
    return _mm_or_si128(_mm_and_si128(mask, v), _mm_andnot_si128(mask, w));
}

// As sample and fetch for a quad-sampled stage, up to the filter: the level, the four texels
// and the weights of four pixels.
PIXEL_INLINE __m128i quadLevel(const Sampler& s, __m128 lod) {
    __m128i level = _mm_setzero_si128();
    if (s.mip != D3DTEXF_NONE && s.levelCount > 1) {
        lod = _mm_add_ps(lod, _mm_set1_ps(s.lodBias));
        const __m128i top = _mm_set1_epi32(s.levelCount - 1);
        __m128i l = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_cvtepi32_ps(top), lod), _mm_set1_ps(0.5f)));
        l = _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(lod, _mm_setzero_ps())), l);  // level 0 at lod <= 0
        // Within [0, top]; a NaN bias reads level 0.
        l = selectI(_mm_cmpgt_epi32(l, top), top, l);
        level = _mm_andnot_si128(_mm_cmplt_epi32(l, _mm_setzero_si128()), l);
    }
    return level;
}

// The texel columns x0 and rows y0 and the weights of four pixels at su, sv (the texture
// coordinates scaled by each pixel's level size).
PIXEL_INLINE void texelCorners(__m128 su, __m128 sv, QuadTexels& out, __m128i& x0, __m128i& y0) {
    const __m128 half = _mm_set1_ps(0.5f), scale = _mm_set1_ps(256.0f);
    // Mostly the coordinates lie within 2^22 texels (NaN does not): limitCoord leaves them, and
    // the texel and its weight come from one fixed-point value in 1/256ths. fu - floor(fu) and
    // the scaling by 256 are exact there, so floor(256 fu) splits into floor(fu) and the weight
    // that is cut from the fraction, as below.
    const __m128 range = _mm_set1_ps(4194304.0f), sign = _mm_set1_ps(-0.0f);
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, su), range),
                                     _mm_cmplt_ps(_mm_andnot_ps(sign, sv), range));
    if (_mm_movemask_ps(inside) == 0xF) {
        const __m128i fx = floorIntV(_mm_mul_ps(_mm_sub_ps(su, half), scale));
        const __m128i fy = floorIntV(_mm_mul_ps(_mm_sub_ps(sv, half), scale));
        const __m128i frac = _mm_set1_epi32(0xFF);
        x0 = _mm_srai_epi32(fx, 8);
        y0 = _mm_srai_epi32(fy, 8);
        out.ax = _mm_and_si128(fx, frac);
        out.ay = _mm_and_si128(fy, frac);
    } else {
        __m128 fu = _mm_sub_ps(limitCoordV(su), half), fv = _mm_sub_ps(limitCoordV(sv), half);
        x0 = floorIntV(fu);
        y0 = floorIntV(fv);
        const __m128i limit = _mm_set1_epi32(256);
        __m128i ax = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fu, _mm_cvtepi32_ps(x0)), scale));
        __m128i ay = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fv, _mm_cvtepi32_ps(y0)), scale));
        out.ax = selectI(_mm_cmpgt_epi32(ax, limit), limit, ax);
        out.ay = selectI(_mm_cmpgt_epi32(ay, limit), limit, ay);
    }
}

// One mip level of a wrapping sampler as the quads address it: its texels, its size as floats
// and the masks and row shift of its power-of-two sides. A triangle that reads only the top
// level works these out once.
struct TexLevel {
    __m128 wf, hf;
    __m128i wm, hm, shift;
    const uint32_t* texels;
    int width;
};

PIXEL_INLINE TexLevel texLevel(const Sampler& s, int level) {
    TexLevel l;
    l.width = s.w[level];
    l.texels = s.levels[level];
    l.wf = _mm_set1_ps((float)s.w[level]);
    l.hf = _mm_set1_ps((float)s.h[level]);
    l.wm = _mm_set1_epi32(s.w[level] - 1);
    l.hm = _mm_set1_epi32(s.h[level] - 1);
    l.shift = _mm_cvtsi32_si128(__builtin_ctz((unsigned)s.w[level]));  // widths are powers of two
    return l;
}

// quadTexelsAt for four pixels that all read level `l`. The level's rows repeat their first
// texel at the end and its first row follows the last (see D3D8_SurfaceArgb), so each row's
// two texels of a pixel lie side by side, wrapping or not, and the lower row a row further
// on: a pixel's four texels come in two loads.
PIXEL_INLINE void quadTexelsOn(const TexLevel& l, __m128 u, __m128 v, QuadTexels& out) {
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, l.wf), _mm_mul_ps(v, l.hf), out, x0, y0);
    const int pitch = l.width + 1;
    const __m128i xa = _mm_and_si128(x0, l.wm), ya = _mm_and_si128(y0, l.hm);
    // Row ya starts at ya (width + 1): the width is a power of two.
    const __m128i rowA = _mm_add_epi32(_mm_sll_epi32(ya, l.shift), ya);
    // The offsets are never negative: unsigned, they index without a sign extension, and the
    // lower row's loads share them.
    const uint32_t* upper = l.texels;
    const uint32_t* lower = upper + pitch;
    alignas(16) uint32_t i00[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i00), _mm_add_epi32(rowA, xa));
    // Two pixels' pairs fill a register (left, right, left, right): one shuffle each way sorts
    // four pixels' lefts from their rights.
    auto pairs = [&](const uint32_t* row, int k) __attribute__((always_inline)) {
        const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i00[k])));
        return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(row + i00[k + 1]));
    };
    const __m128 top01 = pairs(upper, 0), top23 = pairs(upper, 2);
    const __m128 bottom01 = pairs(lower, 0), bottom23 = pairs(lower, 2);
    out.c00 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0)));
    out.c10 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1)));
    out.c01 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(2, 0, 2, 0)));
    out.c11 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The texel numbers of four pixels' four corners (top left, top right, bottom left, bottom
// right) from the rows' first texels and the columns.
PIXEL_INLINE void cornerIndices(__m128i rowA, __m128i rowB, __m128i xa, __m128i xb, int32_t (&i)[4][4]) {
    _mm_store_si128(reinterpret_cast<__m128i*>(i[0]), _mm_add_epi32(rowA, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[1]), _mm_add_epi32(rowA, xb));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[2]), _mm_add_epi32(rowB, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[3]), _mm_add_epi32(rowB, xb));
}

PIXEL_INLINE void quadTexelsAt(const Sampler& s, __m128 u, __m128 v, __m128i level, QuadTexels& out) {
    // Mostly the four pixels share a level.
    const int first = _mm_cvtsi128_si32(level);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(level, _mm_shuffle_epi32(level, 0))) == 0xFFFF) {
        quadTexelsOn(texLevel(s, first), u, v, out);
        return;
    }
    alignas(16) int32_t lv[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lv), level);
    const __m128i w = _mm_setr_epi32(s.w[lv[0]], s.w[lv[1]], s.w[lv[2]], s.w[lv[3]]);
    const __m128i h = _mm_setr_epi32(s.h[lv[0]], s.h[lv[1]], s.h[lv[2]], s.h[lv[3]]);
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, _mm_cvtepi32_ps(w)), _mm_mul_ps(v, _mm_cvtepi32_ps(h)), out, x0, y0);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i wm = _mm_sub_epi32(w, one), hm = _mm_sub_epi32(h, one);
    const __m128i xa = _mm_and_si128(x0, wm), ya = _mm_and_si128(y0, hm);
    const __m128i xb = _mm_and_si128(_mm_add_epi32(x0, one), wm), yb = _mm_and_si128(_mm_add_epi32(y0, one), hm);
    const __m128i pitch = _mm_add_epi32(w, one);  // see D3D8_SurfaceArgb
    const __m128i rowA = mulLo32(ya, pitch), rowB = mulLo32(yb, pitch);
    alignas(16) int32_t i[4][4];
    cornerIndices(rowA, rowB, xa, xb, i);
    const uint32_t* tx[4] = {s.levels[lv[0]], s.levels[lv[1]], s.levels[lv[2]], s.levels[lv[3]]};
    auto gather = [&](const int32_t* k) __attribute__((always_inline)) {
        return _mm_setr_epi32((int)tx[0][k[0]], (int)tx[1][k[1]], (int)tx[2][k[2]], (int)tx[3][k[3]]);
    };
    out.c00 = gather(i[0]);
    out.c10 = gather(i[1]);
    out.c01 = gather(i[2]);
    out.c11 = gather(i[3]);
}

PIXEL_INLINE void quadTexels(const Sampler& s, __m128 u, __m128 v, __m128 lod, QuadTexels& out) {
    quadTexelsAt(s, u, v, quadLevel(s, lod), out);
}

// The texel columns (or rows) a and b = a + 1 of four pixels on a side of n texels, clamped to
// the side or wrapped, as address has them.
PIXEL_INLINE void clampedPair(__m128i a, int n, DWORD mode, __m128i& ia, __m128i& ib) {
    const __m128i last = _mm_set1_epi32(n - 1);
    __m128i b = _mm_add_epi32(a, _mm_set1_epi32(1));
    if (mode == D3DTADDRESS_WRAP) {
        ia = _mm_and_si128(a, last);
        ib = _mm_and_si128(b, last);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    a = _mm_andnot_si128(_mm_cmplt_epi32(a, zero), a);
    b = _mm_andnot_si128(_mm_cmplt_epi32(b, zero), b);
    ia = selectI(_mm_cmpgt_epi32(a, last), last, a);
    ib = selectI(_mm_cmpgt_epi32(b, last), last, b);
}

// fetch's bilinear reads of the top level for four pixels, each way clamped or wrapping by mask (a
// quadClamped stage, or a pixel program's clampedStage), up to the filter.
PIXEL_INLINE void clampedTexels(const Sampler& s, __m128 u, __m128 v, QuadTexels& out) {
    const int w = s.w[0], h = s.h[0];
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, _mm_set1_ps((float)w)), _mm_mul_ps(v, _mm_set1_ps((float)h)), out, x0, y0);
    __m128i xa, xb, ya, yb;
    clampedPair(x0, w, s.addrU, xa, xb);
    clampedPair(y0, h, s.addrV, ya, yb);
    const __m128i pitch = _mm_set1_epi32(w + 1);  // see D3D8_SurfaceArgb
    const __m128i rowA = mulLo32(ya, pitch), rowB = mulLo32(yb, pitch);
    alignas(16) int32_t i[4][4];
    cornerIndices(rowA, rowB, xa, xb, i);
    const uint32_t* tx = s.levels[0];
    auto gather = [&](const int32_t* k) __attribute__((always_inline)) {
        return _mm_setr_epi32((int)tx[k[0]], (int)tx[k[1]], (int)tx[k[2]], (int)tx[k[3]]);
    };
    out.c00 = gather(i[0]);
    out.c10 = gather(i[1]);
    out.c01 = gather(i[2]);
    out.c11 = gather(i[3]);
}

PIXEL_INLINE __m128 fastLog2V(__m128 v) {
    __m128i bits = _mm_castps_si128(v);
    __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127));
    __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    return _mm_add_ps(_mm_cvtepi32_ps(e), _mm_sub_ps(m, _mm_set1_ps(1.0f)));
}

// The level of detail from the slope measure rho, as stageLod has it.
PIXEL_INLINE __m128 lodFromRho(__m128 rho) {
    __m128 lod = _mm_mul_ps(_mm_set1_ps(0.5f), fastLog2V(rho));
    __m128 positive = _mm_cmpgt_ps(rho, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(positive, lod), _mm_andnot_ps(positive, _mm_set1_ps(-100.0f)));
}

// quadLevel(lodFromRho(rho)) for a stepped sampler. That chain only ever rises with rho, and
// positive floats order as their bits do, so the level is how many steps rho's bits reach; a
// NaN, zero or negative rho reads level 0, as it does through the chain.
PIXEL_INLINE __m128i steppedLevel(const Sampler& s, __m128 rho) {
    const __m128i bits = _mm_castps_si128(rho);
    // Mostly no pixel reaches the first step: all read level 0, a NaN too.
    __m128i level = _mm_cmpgt_epi32(bits, _mm_set1_epi32(s.levelSteps[0] - 1));
    if (_mm_movemask_epi8(level) == 0) return level;
    level = _mm_sub_epi32(_mm_setzero_si128(), level);
    // The steps never fall, so once no pixel reaches one, none reaches the next.
    for (int k = 2; k < s.levelCount; ++k) {
        const __m128i reached = _mm_cmpgt_epi32(bits, _mm_set1_epi32(s.levelSteps[k - 1] - 1));
        if (_mm_movemask_epi8(reached) == 0) break;
        level = _mm_sub_epi32(level, reached);
    }
    return _mm_and_si128(level, _mm_castps_si128(_mm_cmpord_ps(rho, rho)));
}

// Works out the steps of steppedLevel by bisection over rho's bits, with the very chain the
// quads take, or leaves the sampler unstepped when a slope of zero would not read level 0.
void setLevelSteps(Sampler& s);

// Works out Sampler::magnifyBits by bisection over rho's bits, with the very chain trilinearQuad
// takes (which only ever rises with rho), or leaves `magnifies` false when a rho of zero, NaN or a
// negative one would not read the top level alone (a bias above 100).
void setMagnifyLimit(Sampler& s);

// Four pixels' colours by channel, a register per channel (lane i: pixel i).
struct Col4 {
    __m128 c[4];  // r, g, b, a
};

// The bilinear filter of four pixels, as bilinear gives it for each: across in 16-bit integers
// (two channels a lane, each sum at most 255 x 256), down in floats. The weights across and
// down each add up to 256, so four alphas of 255 always filter to 255 x 65536 before scaling:
// an opaque sampler's alpha is that constant.
PIXEL_INLINE void bilinearQuad(const QuadTexels& tx, Col4& out, bool opaque) {
    const __m128i pairs = _mm_set1_epi32(0x00FF00FF), low = _mm_set1_epi32(0xFFFF);
    const __m128i c00 = tx.c00, c10 = tx.c10, c01 = tx.c01, c11 = tx.c11;
    const __m128i ax = tx.ax, ay = tx.ay;
    // Each half of a lane holds a weight across (both at most 256, so the lefts' never borrow).
    const __m128i wx1 = _mm_or_si128(ax, _mm_slli_epi32(ax, 16)), wx0 = _mm_sub_epi32(_mm_set1_epi32(0x01000100), wx1);
    auto across = [&](__m128i a, __m128i b) {
        return _mm_add_epi16(_mm_mullo_epi16(a, wx0), _mm_mullo_epi16(b, wx1));
    };
    // b and r, g and a: the low and high halves of each lane (g and a the high bytes of its halves).
    const __m128i topBR = across(_mm_and_si128(c00, pairs), _mm_and_si128(c10, pairs));
    const __m128i topGA = across(_mm_srli_epi16(c00, 8), _mm_srli_epi16(c10, 8));
    const __m128i bottomBR = across(_mm_and_si128(c01, pairs), _mm_and_si128(c11, pairs));
    const __m128i bottomGA = across(_mm_srli_epi16(c01, 8), _mm_srli_epi16(c11, 8));
    const __m128 wy1 = _mm_cvtepi32_ps(ay), wy0 = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(256), ay));
    const __m128 scale = _mm_set1_ps(1.0f / (255.0f * 65536.0f));
    auto down = [&](__m128i top, __m128i bottom) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), wy0), _mm_mul_ps(_mm_cvtepi32_ps(bottom), wy1));
        return _mm_mul_ps(sum, scale);
    };
    out.c[0] = down(_mm_srli_epi32(topBR, 16), _mm_srli_epi32(bottomBR, 16));
    out.c[1] = down(_mm_and_si128(topGA, low), _mm_and_si128(bottomGA, low));
    out.c[2] = down(_mm_and_si128(topBR, low), _mm_and_si128(bottomBR, low));
    out.c[3] = opaque ? _mm_mul_ps(_mm_set1_ps(255.0f * 65536.0f), scale)
                      : down(_mm_srli_epi32(topGA, 16), _mm_srli_epi32(bottomGA, 16));
}

// sample for four pixels of a quadTrilinear stage at levels of detail `lod`: each pixel's level
// and fraction as sample works them out, the lower level's bilinear filter and, where the fraction
// is above 0, the next level's, blended by the fraction with sample's arithmetic.
// levelOf(k) gives texLevel(s, k).
// `bias` and `last` hold the sampler's level of detail bias and its last level as floats.
template <class LevelOf>
PIXEL_INLINE void trilinearQuadBy(const Sampler& s, __m128 bias, __m128 last, __m128 u, __m128 v, __m128 lod, Col4& out,
                                  const LevelOf& levelOf) {
    lod = _mm_add_ps(lod, bias);
    // At or below 0 (NaN too) a pixel reads the top level alone, as at level 0 with fraction 0;
    // above, the level is at most the last.
    const __m128 above = _mm_cmpgt_ps(lod, _mm_setzero_ps());
    lod = _mm_and_ps(above, _mm_min_ps(lod, last));
    const __m128i l0 = _mm_cvttps_epi32(lod);
    const __m128 t = _mm_sub_ps(lod, _mm_cvtepi32_ps(l0));
    // A fraction above 0 leaves l0 below the last level (at the last, lod is that level exactly).
    const __m128 two = _mm_cmpgt_ps(t, _mm_setzero_ps());
    const int twos = _mm_movemask_ps(two);
    QuadTexels tx;
    Col4 b;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(l0, _mm_shuffle_epi32(l0, 0))) == 0xFFFF) {
        // Mostly the four share the lower level, and then the upper one too where all four blend.
        const int first = _mm_cvtsi128_si32(l0);
        quadTexelsOn(levelOf(first), u, v, tx);
        bilinearQuad(tx, out, s.opaque);
        if (twos == 0) return;
        if (twos == 0xF) {
            quadTexelsOn(levelOf(first + 1), u, v, tx);
            bilinearQuad(tx, b, s.opaque);
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) out.c[k] = _mm_add_ps(out.c[k], _mm_mul_ps(_mm_sub_ps(b.c[k], out.c[k]), t));
            return;
        }
    } else {
        quadTexelsAt(s, u, v, l0, tx);
        bilinearQuad(tx, out, s.opaque);
        if (twos == 0) return;
    }
    quadTexelsAt(s, u, v, _mm_sub_epi32(l0, _mm_castps_si128(two)), tx);
    bilinearQuad(tx, b, s.opaque);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        const __m128 mixed = _mm_add_ps(out.c[k], _mm_mul_ps(_mm_sub_ps(b.c[k], out.c[k]), t));
        out.c[k] = _mm_or_ps(_mm_and_ps(two, mixed), _mm_andnot_ps(two, out.c[k]));
    }
}

template <class LevelOf>
PIXEL_INLINE void trilinearQuad(const Sampler& s, __m128 u, __m128 v, __m128 lod, Col4& out, const LevelOf& levelOf) {
    trilinearQuadBy(s, _mm_set1_ps(s.lodBias), _mm_set1_ps((float)(s.levelCount - 1)), u, v, lod, out, levelOf);
}

}  // namespace D3D8Raster
