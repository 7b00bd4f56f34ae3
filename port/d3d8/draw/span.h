// A triangle's pixels a span at a time: the walk of its edges down the rows of a tile, and each
// span's pixels, a quad at a time in the plain copies or one by one in the general one. Each stage
// of a pixel's way has a function of its own; a copy (SpanCopy, made in copies*.cpp) fixes parts
// of the draw's state in all of them at once.
#pragma once

#include "port/d3d8/draw/psquad.h"

// quadRow writes the row values the draw's state needs and quadValues reads those alone; the
// compiler cannot see that the two walks of the state agree, so it takes the rows' other lanes
// for unwritten reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace D3D8Raster {

// What a copy of the span loop fixes of a draw's state. Plain draws (fixed-function stages, at
// most two, no table fog, a 32-bit target, no stencil, every channel written) have copies with the
// stage count, fog and blending fixed, and `fixed` for the values they read (see Needed); pixel
// programs on such targets run four pixels at once in plain copies with `ps` set (and no stages);
// `state` fixes more of the states drawn most (see FixedState). The others take the general copy,
// which fixes nothing.
struct SpanCopy {
    bool plain = false;
    int stages = 0, fog = 0;
    bool blend = false;
    int fixed = 0;
    bool ps = false;
    FixedState state{};
};

constexpr SpanCopy plainCopy(int stages, int fog, bool blend, int fixed, FixedState state = {}) {
    return SpanCopy{true, stages, fog, blend, fixed, false, state};
}
constexpr SpanCopy programCopy(int fog, bool blend, int fixed, FixedState state = {}) {
    return SpanCopy{true, 0, fog, blend, fixed, true, state};
}

// A triangle's pixels from the ends of its spans that passed the depth test (and have their
// depth written), gathered into whole quads: each pixel takes its values from its own row and
// column, with the same arithmetic as a quad along a row.
struct PackedPixels {
    alignas(16) int32_t x[4], y[4];
    int n = 0;
    Quad q;
};

// Shades and writes the n pixels waiting in `pk` (the draw writes every pixel it shades as it is).
template <SpanCopy C>
PIXEL_INLINE void shadePacked(const Pipe& p, int stageCount, int fog, const QuadPlanes& t, D3D8QuadRun* run,
                              PackedPixels& pk) {
    constexpr FixedState S = C.state;
    for (int i = pk.n; i < 4; ++i) {  // the lanes left over repeat the first pixel
        pk.x[i] = pk.x[0];
        pk.y[i] = pk.y[0];
    }
    QuadRow row;
    quadRow<C.stages, C.fog, C.fixed, S>(p, t, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.y))), row);
    quadValues<C.stages, C.fog, C.fixed, S>(p, stageCount, t, row,
                                            _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.x))), pk.q);
    Col4 col;
    constexpr bool modulates = C.ps && C.fixed == 3 && S.depthFixed() && !C.fog;  // the colours go to packQuad alone
    if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0)
        psModulateQuad(pk.q, *static_cast<PsQuadContext*>(run->context), col);
    else if (C.ps)
        psQuad(p, fog, pk.q, *run, col);  // packed only when texkill is not in the program
    else
        col = shadeQuad<S>(p, stageCount, fog, pk.q);
    alignas(16) uint32_t words[4];
    alignas(16) int32_t alpha[4];
    packQuad(col, words, alpha);
    for (int i = 0; i < pk.n; ++i)
        reinterpret_cast<uint32_t*>(p.rtBits + (size_t)pk.y[i] * p.rtPitch)[pk.x[i]] = words[i];
    pk.n = 0;
}

// Values a draw does not read: no specular, no fog (the diffuse is always read).
PIXEL_INLINE void unreadValues(float* v) {
    v[V_DIFFUSE] = v[V_DIFFUSE + 1] = v[V_DIFFUSE + 2] = v[V_DIFFUSE + 3] = 0.0f;
    v[V_SPECULAR] = v[V_SPECULAR + 1] = v[V_SPECULAR + 2] = v[V_SPECULAR + 3] = 0.0f;
    v[V_FOG] = 1.0f;
}

// One span's row as its pixels see it: the draw, the triangle, the row's target and depth pixels,
// and what the copy fixes of the state, read from the draw at each use otherwise.
template <SpanCopy C>
struct SpanRow {
    const Pipe& p;
    const Tri& t;
    int y;
    float fy;
    uint8_t* rtRow;
    uint8_t* dsRow;
    // Depth and stencil wait until the pixel is sure: the alpha test or a pixel program's texkill
    // may drop it.
    bool late;
    bool dsOn;  // the depth or stencil surface is read or written

    PIXEL_INLINE int stageCount() const { return C.plain ? C.stages : p.stageCount; }
    PIXEL_INLINE int fog() const { return C.plain ? C.fog : p.fog; }
    PIXEL_INLINE bool blend() const { return C.plain ? C.blend : p.blend; }
    PIXEL_INLINE bool rt32() const { return C.plain || p.rt32; }
    PIXEL_INLINE bool zWrite() const { return C.state.depthFixed() ? C.state.zWrite : p.zWrite; }
    PIXEL_INLINE bool alphaTest() const { return !C.state.depthFixed() && p.alphaTest; }
    PIXEL_INLINE int dsBytes() const { return C.state.depthFixed() ? 4 : p.dsBytes; }
    PIXEL_INLINE int depthShift() const { return C.state.depthFixed() ? 8 : p.depthShift; }
};

template <SpanCopy C>
PIXEL_INLINE SpanRow<C> spanRow(const Pipe& p, const Tri& t, int y) {
    uint8_t* dsRow = C.state.depthFixed() || p.dsBits ? p.dsBits + (size_t)y * p.dsPitch : nullptr;
    return SpanRow<C>{p,
                      t,
                      y,
                      (float)y,
                      p.rtBits + (size_t)y * p.rtPitch,
                      dsRow,
                      !C.state.depthFixed() && (p.alphaTest || ((C.ps || !C.plain) && p.psKills)),
                      C.state.depthFixed() || (dsRow && (p.zTest || p.zWrite || p.stencil))};
}

// One pixel from its depth, w and values: texture and combine (or the pixel program), fog, the
// alpha test, the late depth test, blending and the write; nothing when it is dropped.
template <SpanCopy C>
PIXEL_INLINE void shadePixelAt(const SpanRow<C>& s, int x, float z, float w, float* v, __m128 diffuse,
                               const float* lods, const Quad* q, int qi, uint8_t* dsp, uint32_t newDepth,
                               uint32_t stored) {
    const Pipe& p = s.p;
    diffuse = clampV(diffuse);
    __m128 specular = clampV(_mm_loadu_ps(v + V_SPECULAR));
    __m128 col;
    if (!C.plain && p.ps) {
        alignas(16) float d[4], sp[4], c[4];
        _mm_store_ps(d, diffuse);
        _mm_store_ps(sp, specular);
        if (!shadePixel(p, s.t, v, w, d, sp, c)) return;
        col = _mm_load_ps(c);
    } else {
        col = combineStages(p, s.stageCount(), s.t, v, w, diffuse, specular, lods, q, qi);
    }
    if (s.fog()) col = applyFog(p, s.fog(), col, v, w, z);
    if (p.alphaTest && !compare(p.aFunc, (uint32_t)toByte(lane(col, 3)), p.aRef)) return;
    if (s.dsOn && s.late && !depthStencil<C.plain>(p, dsp, newDepth, &stored)) return;
    if (s.dsOn && p.zWrite) writeDepth(p, dsp, stored, newDepth);

    uint8_t* px = s.rtRow + (size_t)x * p.rtBytes;
    uint32_t old = s.rt32() ? *reinterpret_cast<uint32_t*>(px) : D3D8Fmt_ToArgb(p.rtFmt, D3D8Fmt_Read(p.rtFmt, px));
    if (s.blend()) col = blendStage(p, col, old);
    writeColour(p, C.plain, px, col, old);
}

// The general copy's pixels [xl, xr] of the row, each from the triangle's planes.
template <SpanCopy C>
PIXEL_INLINE void spanPixels(const SpanRow<C>& s, int xl, int xr) {
    const Pipe& p = s.p;
    const Tri& t = s.t;
    float zRow = t.z[1] * s.fy + t.z[2], iwRow = t.iw[1] * s.fy + t.iw[2];
    float vRow[kMaxVary];
    for (int i = 0; i < p.needCount; ++i) {
        int k = p.need[i];
        vRow[k] = t.vary[k][1] * s.fy + t.vary[k][2];
    }
    for (int x = xl; x <= xr; ++x) {
        const float fx = (float)x;
        float z = t.z[0] * fx + zRow;
        uint8_t* dsp = s.dsOn ? s.dsRow + (size_t)x * p.dsBytes : nullptr;
        uint32_t newDepth = 0, stored = 0;
        if (s.dsOn) newDepth = depthValue(p, z);
        if (s.dsOn && !s.late && !depthStencil<C.plain>(p, dsp, newDepth, &stored)) continue;

        float iw = t.iw[0] * fx + iwRow;
        float w = iw != 0.0f ? 1.0f / iw : 0.0f;
        float v[kMaxVary];
        unreadValues(v);
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            v[k] = (t.vary[k][0] * fx + vRow[k]) * w;
        }
        shadePixelAt(s, x, z, w, v, _mm_loadu_ps(v + V_DIFFUSE), nullptr, nullptr, 0, dsp, newDepth, stored);
    }
}

// A plain copy's pixels [xl, xr] whose stages do not all fit the quads: four pixels' values at
// once, then each pixel through the stages.
template <SpanCopy C>
PIXEL_INLINE void spanPixelsByQuad(const SpanRow<C>& s, const QuadPlanes& planes, Quad& q, int xl, int xr) {
    const Pipe& p = s.p;
    QuadRow row;
    quadRow<C.stages, C.fog, C.fixed>(p, planes, _mm_set1_ps(s.fy), row);
    for (int x0 = xl; x0 <= xr; x0 += 4) {
        quadValues<C.stages, C.fog, C.fixed>(p, s.stageCount(), planes, row, quadColumns(x0), q);
        // The diffuse colours by pixel, not by channel.
        __m128 d[4] = {_mm_load_ps(q.v[V_DIFFUSE]), _mm_load_ps(q.v[V_DIFFUSE + 1]), _mm_load_ps(q.v[V_DIFFUSE + 2]),
                       _mm_load_ps(q.v[V_DIFFUSE + 3])};
        _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
        const int n = std::min(4, xr - x0 + 1);
        for (int i = 0; i < n; ++i) {
            const int x = x0 + i;
            uint8_t* dsp = s.dsOn ? s.dsRow + (size_t)x * p.dsBytes : nullptr;
            uint32_t newDepth = 0, stored = 0;
            if (s.dsOn) newDepth = depthValue(p, q.z[i]);
            if (s.dsOn && !s.late && !depthStencil<C.plain>(p, dsp, newDepth, &stored)) continue;
            float v[kMaxVary];
            unreadValues(v);
            for (int j = 0; j < p.pixelNeedCount; ++j) {
                int k = p.pixelNeed[j];
                v[k] = q.v[k][i];
            }
            const float lods[2] = {q.lod[0][i], q.lod[1][i]};
            shadePixelAt(s, x, q.z[i], q.w[i], v, d[i], lods, &q, i, dsp, newDepth, stored);
        }
    }
}

// The depths of the pixels of a quad still on, four in one store where the vector test left them
// whole.
struct QuadDepths {
    alignas(16) uint32_t newDepth[4] = {}, stored[4] = {};
    bool vector = false;  // newDepth and stored in vector form are sound
};

// The depth test of the n pixels from x0, at depths zx x + zr: which are still on, a bit each,
// their depths in `d`. With no stencil the test only reads, so a hidden quad is not shaded, and a
// pixel that fails it is dropped whatever the alpha test or texkill say. The write waits until
// the pixel is sure.
template <SpanCopy C>
PIXEL_INLINE int quadDepthTest(const SpanRow<C>& s, __m128 zx, __m128 zr, int x0, int n, QuadDepths& d) {
    const Pipe& p = s.p;
    int on = (1 << n) - 1;
    d.vector = false;
    if (!s.dsOn) return on;
    const __m128 fx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3)));
    const __m128 z = _mm_add_ps(_mm_mul_ps(zx, fx), zr);
    uint8_t* dsp = s.dsRow + (size_t)x0 * s.dsBytes();
    int pass = 0;
    if (depthQuad<C.state>(p, z, dsp, n, d.newDepth, d.stored, &pass)) {
        d.vector = true;
        return on & pass;
    }
    // The vector test wrote every lane; here the lanes past the span stay 0.
    _mm_store_si128(reinterpret_cast<__m128i*>(d.newDepth), _mm_setzero_si128());
    _mm_store_si128(reinterpret_cast<__m128i*>(d.stored), _mm_setzero_si128());
    alignas(16) float zs[4];
    _mm_store_ps(zs, z);
    for (int i = 0; i < n; ++i) {
        d.newDepth[i] = depthValue(p, zs[i]);
        if (!depthStencil<true>(p, dsp + (size_t)i * p.dsBytes, d.newDepth[i], &d.stored[i])) on &= ~(1 << i);
    }
    return on;
}

// Writes the depths of the pixels in `on` among the n from x0.
template <SpanCopy C>
PIXEL_INLINE void writeQuadDepths(const SpanRow<C>& s, const QuadDepths& d, int x0, int on, int n) {
    uint8_t* dsp = s.dsRow + (size_t)x0 * s.dsBytes();
    if ((on & 0xF) == 0xF && d.vector && s.dsBytes() == 4) {  // the depth sits above other bits
        const __m128i nd = _mm_load_si128(reinterpret_cast<const __m128i*>(d.newDepth));
        const __m128i old = _mm_load_si128(reinterpret_cast<const __m128i*>(d.stored));
        const __m128i keep = _mm_set1_epi32((int)((1u << s.depthShift()) - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dsp),
                         _mm_or_si128(_mm_sll_epi32(nd, _mm_cvtsi32_si128(s.depthShift())), _mm_and_si128(old, keep)));
        return;
    }
    for (int i = 0; i < n; ++i)
        if (on & (1 << i)) writeDepth<C.state>(s.p, dsp + (size_t)i * s.dsBytes(), d.stored[i], d.newDepth[i]);
}

// A part quad's pixels, their depths written, wait to fill a quad with the triangle's next ones.
template <SpanCopy C>
PIXEL_INLINE void packPartQuad(const SpanRow<C>& s, const QuadPlanes& planes, D3D8QuadRun* run, PackedPixels& packed,
                               const QuadDepths& d, int x0, int n, int on) {
    for (int i = 0; i < n; ++i) {
        if (!(on & (1 << i))) continue;
        if (s.dsOn && s.zWrite())
            writeDepth<C.state>(s.p, s.dsRow + (size_t)(x0 + i) * s.dsBytes(), d.stored[i], d.newDepth[i]);
        packed.x[packed.n] = x0 + i;
        packed.y[packed.n] = s.y;
        if (++packed.n == 4) shadePacked<C>(s.p, s.stageCount(), s.fog(), planes, run, packed);
    }
}

// Whether the quad has nothing to shade under Pipe::zeroAlphaKeeps: then what is there stays, with
// the alpha of a target without one, and its depths are written.
template <SpanCopy C>
PIXEL_INLINE bool keptByZeroAlpha(const SpanRow<C>& s, const Quad& q, const QuadDepths& d, int x0, int n, int on) {
    if (!(C.blend && !C.ps && diffuseChannels<C.state>() == 4 && s.p.zeroAlphaKeeps && zeroAlphaQuad(s.fog(), q)))
        return false;
    if (s.dsOn && s.zWrite()) writeQuadDepths(s, d, x0, on, n);
    if (!s.p.rtAlpha) {
        uint32_t* row32 = reinterpret_cast<uint32_t*>(s.rtRow) + x0;
        for (int i = 0; i < n; ++i)
            if (on & (1 << i)) row32[i] |= 0xFF000000u;
    }
    return true;
}

// The quad's colours, by its pixel program or its stages and fog: which of the pixels in `on`
// are left once texkill has dropped some.
template <SpanCopy C>
PIXEL_INLINE int quadColours(const SpanRow<C>& s, const Quad& q, D3D8QuadRun* run, int on, Col4& col) {
    // No fog, blend nor alpha test: the colours go to packQuad alone.
    constexpr bool modulates = C.ps && C.fixed == 3 && C.state.depthFixed() && !C.fog && !C.blend;
    if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0)
        psModulateQuad(q, *static_cast<PsQuadContext*>(run->context), col);
    else if (C.ps)
        on &= psQuad(s.p, s.fog(), q, *run, col);
    else
        col = shadeQuad<C.state>(s.p, s.stageCount(), s.fog(), q);
    return on;
}

// The quad's colours blended with what is there by channel, as words (lanes past the span blend
// with nothing and are not written). With the whole quad in the span, the pixels not in `on` keep
// what is there, and `on` takes 0x10: all four go in one store.
PIXEL_INLINE __m128i blendOver(const Pipe& p, const Col4& col, const uint32_t* row32, int n, int& on, uint32_t* words) {
    alignas(16) uint32_t old[4] = {};
    if (n == 4)
        _mm_store_si128(reinterpret_cast<__m128i*>(old), _mm_loadu_si128(reinterpret_cast<const __m128i*>(row32)));
    else
        for (int i = 0; i < n; ++i) old[i] = row32[i];
    alignas(16) int32_t unused[4];
    packQuad(blendQuad(p, col, old), words, unused);
    __m128i out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
    if (n == 4 && on != 0xF) {
        const __m128i keep =
            _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(on), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
        out = selectI(keep, _mm_load_si128(reinterpret_cast<const __m128i*>(old)), out);
        on |= 0x10;
    }
    return out;
}

// Writes the quad's colours and depths to the pixels in `on` among the n from x0: all four in
// one go when nothing may drop or blend them, else after the alpha test and blending.
template <SpanCopy C>
PIXEL_INLINE void writeQuad(const SpanRow<C>& s, const QuadDepths& d, const Col4& col, int x0, int n, int on) {
    const Pipe& p = s.p;
    alignas(16) uint32_t words[4];
    alignas(16) int32_t alpha[4];
    packQuad(col, words, alpha);
    if (on == 0xF && !s.blend() && !s.alphaTest() && !s.late) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint32_t*>(s.rtRow) + x0),
                         _mm_load_si128(reinterpret_cast<const __m128i*>(words)));
        if (s.dsOn && s.zWrite()) writeQuadDepths(s, d, x0, on, 4);
        return;
    }
    if (s.alphaTest()) {
        on &= alphaQuad(p.aFunc, _mm_load_si128(reinterpret_cast<const __m128i*>(alpha)), p.aRef);
        if (on == 0) return;
    }
    uint32_t* row32 = reinterpret_cast<uint32_t*>(s.rtRow) + x0;
    __m128i out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
    if (s.blend()) out = blendOver(p, col, row32, n, on, words);
    if (s.dsOn && s.zWrite()) writeQuadDepths(s, d, x0, on, n);
    if ((on & 0xF) == 0xF || (on & 0x10)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row32), out);
    } else {
        for (int i = 0; i < n; ++i)
            if (on & (1 << i)) row32[i] = words[i];
    }
}

// A quad-shaded copy's pixels [xl, xr], four at a time: depth first, part quads packed when the
// triangle packs them, the row's values once a whole quad needs them (hidden and packed pixels
// need only depth), then the colours and the writes.
template <SpanCopy C>
PIXEL_INLINE void spanQuads(const SpanRow<C>& s, const QuadPlanes& planes, Quad& q, PackedPixels* packed,
                            D3D8QuadRun* run, int xl, int xr) {
    QuadRow row;
    bool rowDone = false;
    const __m128 zx = planes.z[0], zr = _mm_add_ps(_mm_mul_ps(planes.z[1], _mm_set1_ps(s.fy)), planes.z[2]);
    QuadDepths d;
    for (int x0 = xl; x0 <= xr; x0 += 4) {
        const int n = std::min(4, xr - x0 + 1);
        int on = quadDepthTest(s, zx, zr, x0, n, d);  // the pixels still going on, a bit each
        if (on == 0) continue;
        if (packed && on != 0xF) {
            packPartQuad(s, planes, run, *packed, d, x0, n, on);
            continue;
        }
        if (!rowDone) {
            quadRow<C.stages, C.fog, C.fixed, C.state>(s.p, planes, _mm_set1_ps(s.fy), row);
            rowDone = true;
        }
        quadValues<C.stages, C.fog, C.fixed, C.state>(s.p, s.stageCount(), planes, row, quadColumns(x0), q);
        if (keptByZeroAlpha(s, q, d, x0, n, on)) continue;
        Col4 col;
        on = quadColours(s, q, run, on, col);
        if (on == 0) continue;
        writeQuad(s, d, col, x0, n, on);
    }
}

// Shades and writes the pixels [xl, xr] of row y: depth (early unless the alpha test or a pixel
// program may drop the pixel; the quads, which have no stencil, test it early all the same and
// wait only to write it), interpolation, texture and combine, fog, alpha test, blend, write.
template <SpanCopy C>
PIXEL_INLINE void drawSpanT(const Pipe& p, const Tri& t, const QuadPlanes* planes, Quad* quad, PackedPixels* packed,
                            D3D8QuadRun* run, int y, int xl, int xr) {
    const SpanRow<C> s = spanRow<C>(p, t, y);
    if constexpr (!C.plain)
        spanPixels(s, xl, xr);
    else if (C.state.depthFixed() || p.quadShaded)
        spanQuads(s, *planes, *quad, packed, run, xl, xr);
    else
        spanPixelsByQuad(s, *planes, *quad, xl, xr);
}

inline int64_t floorDiv(int64_t a, int64_t b) {
    // Within 30 bits the 32-bit division gives the same quotient, much sooner.
    if (a > -(1 << 30) && a < (1 << 30) && b > 0 && b < (1 << 30)) {
        int32_t a32 = (int32_t)a, b32 = (int32_t)b;
        return a32 >= 0 ? a32 / b32 : -((-a32 + b32 - 1) / b32);
    }
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// A triangle's edges walked down the rows. Each edge's bound on a row is floor(m / d) with
// m = B y + C and d = |A|: the first row's by division, the next ones by adding B's quotient and
// remainder. An edge with A > 0 bounds the span on the left (x >= -q), one with A < 0 on the right
// (x <= q); a triangle has one or two of each, and the third edge may be flat (A = 0), keeping a
// row or not by m's sign alone (q = m, and a remainder that never carries).
//
// Without a flat edge, the same walk goes four lanes at a time in 32 bits where every value stays
// within 31 bits over the rows (`lanes`): each lane holds -q and r of an edge, lanes 0 and 1 the
// left edges (the one twice when there is one), 2 and 3 the right ones, so that the larger of
// lanes 0 and 1 is the span's left bound and that of lanes 2 and 3 its right one negated. With d
// below 2^30 a remainder plus its step stays below 2^31.
struct EdgeWalk {
    struct Edge {
        int64_t q, r, stepQ, stepR, d;
    } edges[3];  // the left edges, the right ones, then a flat one
    int lefts, sides;
    int64_t left, right;  // the tile's and the triangle's box across
    bool lanes;
    __m128i negQ, negStepQ, laneR, laneStepR, laneD, laneDLess1;
};

// The walk of the triangle's edges from row yStart on, to yEnd, within columns [x0, x1].
PIXEL_INLINE void startEdges(const Tri& t, int yStart, int yEnd, int x0, int x1, EdgeWalk& w) {
    using Edge = EdgeWalk::Edge;
    int order[3], n = 0;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] > 0) order[n++] = e;
    w.lefts = n;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] < 0) order[n++] = e;
    w.sides = n;  // a flat edge comes last
    for (int e = 0; e < 3; ++e)
        if (t.A[e] == 0) order[n++] = e;
    for (int i = 0; i < 3; ++i) {
        const int e = order[i];
        Edge& g = w.edges[i];
        const int64_t m = t.B[e] * yStart + t.C[e];
        g.d = t.A[e] < 0 ? -t.A[e] : t.A[e];
        if (g.d == 0) {
            g.q = m;
            g.stepQ = t.B[e];
            g.r = g.stepR = 0;
            g.d = INT64_MAX;
            continue;
        }
        g.q = floorDiv(m, g.d);
        g.r = m - g.q * g.d;
        g.stepQ = floorDiv(t.B[e], g.d);
        g.stepR = t.B[e] - g.stepQ * g.d;
    }
    w.left = std::max(t.minX, x0);
    w.right = std::min(t.maxX, x1);
    w.lanes = w.sides == 3;
    for (int i = 0; i < 3 && w.lanes; ++i) {
        const Edge& g = w.edges[i];
        const int64_t limit = (int64_t)1 << 30, rowsAhead = yEnd - yStart + 2;
        const int64_t q = g.q < 0 ? -g.q : g.q, stepQ = g.stepQ < 0 ? -g.stepQ : g.stepQ;
        w.lanes = limit > g.d && limit > stepQ && limit > q + rowsAhead * (stepQ + 1);
    }
    w.negQ = w.negStepQ = w.laneR = w.laneStepR = w.laneD = w.laneDLess1 = _mm_setzero_si128();
    if (!w.lanes) return;
    const int at[4] = {0, w.lefts == 2 ? 1 : 0, w.lefts == 2 ? 2 : 1, 2};
    auto lane = [&](int64_t Edge::*field, int64_t sign, int64_t add) {
        return _mm_setr_epi32((int)(sign * (w.edges[at[0]].*field) + add), (int)(sign * (w.edges[at[1]].*field) + add),
                              (int)(sign * (w.edges[at[2]].*field) + add), (int)(sign * (w.edges[at[3]].*field) + add));
    };
    w.negQ = lane(&Edge::q, -1, 0);
    w.negStepQ = lane(&Edge::stepQ, -1, 0);
    w.laneR = lane(&Edge::r, 1, 0);
    w.laneStepR = lane(&Edge::stepR, 1, 0);
    w.laneD = lane(&Edge::d, 1, 0);
    w.laneDLess1 = lane(&Edge::d, 1, -1);
}

// The spans [lo[i], hi[i]] of the next `rows` rows four lanes at a time (EdgeWalk::lanes), within
// the box across; an empty one is [1, 0].
PIXEL_INLINE void walkLanes(EdgeWalk& w, int rows, int* lo, int* hi) {
    const int leftBound = (int)w.left, rightBound = (int)w.right;
    __m128i negQ = w.negQ, laneR = w.laneR;
    for (int i = 0; i < rows; ++i) {
        const __m128i swapped = _mm_shuffle_epi32(negQ, _MM_SHUFFLE(2, 3, 0, 1));
        const __m128i more = _mm_cmpgt_epi32(negQ, swapped);
        const __m128i larger = _mm_or_si128(_mm_and_si128(more, negQ), _mm_andnot_si128(more, swapped));
        const int l = std::max(leftBound, _mm_cvtsi128_si32(larger));
        const int h = std::min(rightBound, -_mm_cvtsi128_si32(_mm_shuffle_epi32(larger, _MM_SHUFFLE(2, 2, 2, 2))));
        // r >= d carries: the mask's -1 takes one more off -q.
        laneR = _mm_add_epi32(laneR, w.laneStepR);
        const __m128i carry = _mm_cmpgt_epi32(laneR, w.laneDLess1);
        laneR = _mm_sub_epi32(laneR, _mm_and_si128(carry, w.laneD));
        negQ = _mm_add_epi32(_mm_add_epi32(negQ, w.negStepQ), carry);
        lo[i] = l <= h ? l : 1;
        hi[i] = l <= h ? h : 0;
    }
    w.negQ = negQ;
    w.laneR = laneR;
}

// walkLanes edge by edge in 64 bits, for the triangles the lanes cannot take.
PIXEL_INLINE void walkEdges(EdgeWalk& w, int rows, int* lo, int* hi) {
    using Edge = EdgeWalk::Edge;
    Edge* edges = w.edges;
    for (int i = 0; i < rows; ++i) {
        int64_t l = std::max(w.left, -edges[0].q), h = std::min(w.right, w.lefts == 2 ? edges[2].q : edges[1].q);
        if (w.lefts == 2) l = std::max(l, -edges[1].q);
        if (w.sides == 3 && w.lefts == 1) h = std::min(h, edges[2].q);
        if (w.sides == 2 && edges[2].q < 0) h = l - 1;
        // Without a branch: whether a remainder carries follows no pattern.
        for (int e = 0; e < 3; ++e) {
            Edge& g = edges[e];
            g.r += g.stepR;
            const int64_t carry = g.r >= g.d ? 1 : 0;
            g.r -= g.d & -carry;
            g.q += g.stepQ + carry;
        }
        // Within [left, right] when not empty.
        lo[i] = l <= h ? (int)l : 1;
        hi[i] = l <= h ? (int)h : 0;
    }
}

// The triangle's pixels inside the rectangle [x0, x1] x [y0, y1], a span at a time; the plain
// copies set up the triangle's planes as vectors first. The spans of a run of rows come first, in
// a loop of their own that keeps the edges in registers (around the span code they live on the
// stack), then the rows' pixels.
template <SpanCopy C>
void drawTriT(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int yStart = std::max(t.minY, y0), yEnd = std::min(t.maxY, y1);
    if (yStart > yEnd) return;
    QuadPlanes planes;
    Quad quad;  // the plain copies' values of four pixels
    // A fixed state's copy reads only the values and texels its quads write: it needs no defaults.
    constexpr bool defaults = !C.state.fixed;
    if (C.plain) {
        quadPlanes<C.stages, C.fog, C.fixed>(p, C.stages, t, planes);
        if (defaults) unreadQuadValues(quad);
    }
    // Quad-shaded draws that write every pixel they shade as it is pack the ends of the spans.
    PackedPixels pack;
    PackedPixels* packed = nullptr;
    if (C.plain && !C.blend && p.quadShaded && !p.alphaTest && !p.psKills) {
        if (defaults) unreadQuadValues(pack.q);
        packed = &pack;
    }
    // A pixel program's registers, with the draw's constants loaded once for the triangle.
    D3D8QuadRun run;
    PsQuadContext psx;  // the levels are filled as they are read
    startPsContext(p, planes, psx);
    if (C.ps) psTriangle(p, t, run, psx);
    EdgeWalk walk;
    startEdges(t, yStart, yEnd, x0, x1, walk);
    constexpr int kSpanRows = 64;
    int spanLo[kSpanRows], spanHi[kSpanRows];
    for (int yRun = yStart; yRun <= yEnd; yRun += kSpanRows) {
        const int rows = std::min(kSpanRows, yEnd - yRun + 1);
        if (walk.lanes)
            walkLanes(walk, rows, spanLo, spanHi);
        else
            walkEdges(walk, rows, spanLo, spanHi);
        for (int i = 0; i < rows; ++i)
            if (spanLo[i] <= spanHi[i]) drawSpanT<C>(p, t, &planes, &quad, packed, &run, yRun + i, spanLo[i], spanHi[i]);
    }
    if (packed && packed->n) shadePacked<C>(p, C.stages, C.fog, planes, &run, *packed);
}

// The sanitizer builds make only the copies `Kept` marks (a few of the states drawn most, among
// them every kind of copy: plain, fixed, depth alone and pixel program) and draw the other states
// through the general spans: every copy would multiply the drawing code's build there, and the
// ordinary build's tests hold each copy to the general spans' pixels.
#ifdef TZ2_FEW_SPAN_COPIES
constexpr bool kFewSpanCopies = true;
#else
constexpr bool kFewSpanCopies = false;
#endif
template <bool Kept, SpanCopy C>
constexpr TriFn spanCopy() {
    if constexpr (kFewSpanCopies && !Kept)
        return drawTriT<SpanCopy{}>;
    else
        return drawTriT<C>;
}

}  // namespace D3D8Raster

#pragma GCC diagnostic pop
