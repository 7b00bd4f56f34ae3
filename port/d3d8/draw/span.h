// A triangle's pixels a span at a time: the walk of its edges down the rows of a tile, and each
// span's pixels, a quad at a time in the plain copies (Plain) or one by one in the general one.
// The template's parameters fix parts of the draw's state for the copies made in copies*.cpp.
#pragma once

#include "port/d3d8/draw/psquad.h"

namespace D3D8Raster {

// A triangle's pixels from the ends of its spans that passed the depth test (and have their
// depth written), gathered into whole quads: each pixel takes its values from its own row and
// column, with the same arithmetic as a quad along a row.
struct PackedPixels {
    alignas(16) int32_t x[4], y[4];
    int n = 0;
    Quad q;
};

// Shades and writes the n pixels waiting in `pk` (the draw writes every pixel it shades as it is).
template <int Stages, int Fog, int Fixed, bool Ps, FixedState S = FixedState{}>
PIXEL_INLINE void shadePacked(const Pipe& p, int stageCount, int fog, const QuadPlanes& t, D3D8QuadRun* run,
                              PackedPixels& pk) {
    for (int i = pk.n; i < 4; ++i) {  // the lanes left over repeat the first pixel
        pk.x[i] = pk.x[0];
        pk.y[i] = pk.y[0];
    }
    QuadRow row;
    quadRow<Stages, Fog, Fixed, S>(p, t, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.y))), row);
    quadValues<Stages, Fog, Fixed, S>(p, stageCount, t, row, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.x))), pk.q);
    Col4 col;
    constexpr bool modulates = Ps && Fixed == 3 && S.depthFixed() && !Fog;  // the colours go to packQuad alone
    if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0)
        psModulateQuad(pk.q, *static_cast<PsQuadContext*>(run->context), col);
    else if (Ps)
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

// Shades and writes the pixels [xl, xr] of row y: depth (early unless alpha test or a pixel
// program may drop the pixel; the quads, which have no stencil, test it early all the same and
// wait only to write it), interpolation, texture and combine, fog, alpha test, blend, write.
//
// Plain draws (fixed-function stages, at most two, no table fog, 32-bit target, no stencil, every
// channel written) have their own copies with the stage count, fog and blending fixed
// (Stages, Fog, Blend, and Fixed for the values they read, see Needed); the others take the
// general copy, Plain false. Pixel programs on such targets run four pixels at once in the plain
// copies with Ps set (and no stages).
template <bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps, FixedState S = FixedState{}>
PIXEL_INLINE void drawSpanT(const Pipe& p, const Tri& t, const QuadPlanes* planes, Quad* quad, PackedPixels* packed,
                            D3D8QuadRun* run, int y, int xl, int xr) {
    const int stageCount = Plain ? Stages : p.stageCount;
    const int fog = Plain ? Fog : p.fog;
    const bool blend = Plain ? Blend : p.blend;
    const bool rt32 = Plain || p.rt32;
    const float fy = (float)y;
    float zRow = t.z[1] * fy + t.z[2], iwRow = t.iw[1] * fy + t.iw[2];
    float vRow[kMaxVary];
    if (!Plain)  // the plain copies have theirs in vectors
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            vRow[k] = t.vary[k][1] * fy + t.vary[k][2];
        }
    uint8_t* rtRow = p.rtBits + (size_t)y * p.rtPitch;
    uint8_t* dsRow = S.depthFixed() || p.dsBits ? p.dsBits + (size_t)y * p.dsPitch : nullptr;
    // Depth and stencil wait until the pixel is sure.
    const bool late = !S.depthFixed() && (p.alphaTest || ((Ps || !Plain) && p.psKills));
    const bool dsOn = S.depthFixed() || (dsRow && (p.zTest || p.zWrite || p.stencil));
    // What a FixedState fixes, read from the draw at each use otherwise.
    auto zWrite = [&]() __attribute__((always_inline)) { return S.depthFixed() ? S.zWrite : p.zWrite; };
    auto alphaTest = [&]() __attribute__((always_inline)) { return !S.depthFixed() && p.alphaTest; };
    auto dsBytes = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 4 : p.dsBytes; };
    auto depthShift = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 8 : p.depthShift; };
    // One pixel from its depth, w and values; false when it is dropped.
    auto shade = [&](int x, float z, float w, float* v, __m128 diffuse, const float* lods, const Quad* q, int qi,
                     uint8_t* dsp, uint32_t newDepth, uint32_t stored) __attribute__((always_inline)) {
        diffuse = clampV(diffuse);
        __m128 specular = clampV(_mm_loadu_ps(v + V_SPECULAR));
        __m128 col;
        if (!Plain && p.ps) {
            alignas(16) float d[4], sp[4], c[4];
            _mm_store_ps(d, diffuse);
            _mm_store_ps(sp, specular);
            if (!shadePixel(p, t, v, w, d, sp, c)) return;
            col = _mm_load_ps(c);
        } else {
            col = combineStages(p, stageCount, t, v, w, diffuse, specular, lods, q, qi);
        }
        if (fog) col = applyFog(p, fog, col, v, w, z);
        if (p.alphaTest && !compare(p.aFunc, (uint32_t)toByte(lane(col, 3)), p.aRef)) return;
        if (dsOn && late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) return;
        if (dsOn && p.zWrite) writeDepth(p, dsp, stored, newDepth);

        uint8_t* px = rtRow + (size_t)x * p.rtBytes;
        uint32_t old = rt32 ? *reinterpret_cast<uint32_t*>(px) : D3D8Fmt_ToArgb(p.rtFmt, D3D8Fmt_Read(p.rtFmt, px));
        if (blend) col = blendStage(p, col, old);
        writeColour(p, Plain, px, col, old);
    };
    if (Plain) {
        // Four pixels' values at once, then each pixel through the stages.
        Quad& q = *quad;
        QuadRow row;
        if (S.depthFixed() || p.quadShaded) {
            // The row's values wait for its first whole quad: hidden and packed pixels need only depth.
            bool rowDone = false;
            const __m128 zx = planes->z[0], zr = _mm_add_ps(_mm_mul_ps(planes->z[1], _mm_set1_ps(fy)), planes->z[2]);
            // The depths of the pixels still on among the n from x0, four in one store where the
            // vector test left them whole.
            alignas(16) uint32_t newDepth[4] = {}, stored[4] = {};
            bool depthVector = false;  // newDepth and stored in vector form are sound
            const auto writeDepths = [&](int x0, int on, int n) {
                uint8_t* dsp = dsRow + (size_t)x0 * dsBytes();
                if ((on & 0xF) == 0xF && depthVector && dsBytes() == 4) {  // the depth sits above other bits
                    const __m128i nd = _mm_load_si128(reinterpret_cast<const __m128i*>(newDepth));
                    const __m128i old = _mm_load_si128(reinterpret_cast<const __m128i*>(stored));
                    const __m128i keep = _mm_set1_epi32((int)((1u << depthShift()) - 1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dsp),
                                     _mm_or_si128(_mm_sll_epi32(nd, _mm_cvtsi32_si128(depthShift())),
                                                  _mm_and_si128(old, keep)));
                } else {
                    for (int i = 0; i < n; ++i)
                        if (on & (1 << i)) writeDepth<S>(p, dsp + (size_t)i * dsBytes(), stored[i], newDepth[i]);
                }
            };
            for (int x0 = xl; x0 <= xr; x0 += 4) {
                const int n = std::min(4, xr - x0 + 1);
                // Depth first: with no stencil the test only reads, so a hidden quad is not shaded,
                // and a pixel that fails it is dropped whatever the alpha test or texkill say. The
                // write waits until the pixel is sure.
                _mm_store_si128(reinterpret_cast<__m128i*>(newDepth), _mm_setzero_si128());
                _mm_store_si128(reinterpret_cast<__m128i*>(stored), _mm_setzero_si128());
                int on = (1 << n) - 1;  // the pixels still going on, a bit each
                depthVector = false;
                if (dsOn) {
                    const __m128 fx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3)));
                    const __m128 z = _mm_add_ps(_mm_mul_ps(zx, fx), zr);
                    uint8_t* dsp = dsRow + (size_t)x0 * dsBytes();
                    int pass = 0;
                    if (depthQuad<S>(p, z, dsp, n, newDepth, stored, &pass)) {
                        depthVector = true;
                        on &= pass;
                    } else {
                        alignas(16) float zs[4];
                        _mm_store_ps(zs, z);
                        for (int i = 0; i < n; ++i) {
                            newDepth[i] = depthValue(p, zs[i]);
                            if (!depthStencil<true>(p, dsp + (size_t)i * p.dsBytes, newDepth[i], &stored[i]))
                                on &= ~(1 << i);
                        }
                    }
                    if (on == 0) continue;
                }
                if (packed && on != 0xF) {
                    // A part quad's pixels wait to fill a quad with the triangle's next ones.
                    for (int i = 0; i < n; ++i) {
                        if (!(on & (1 << i))) continue;
                        if (dsOn && zWrite()) writeDepth<S>(p, dsRow + (size_t)(x0 + i) * dsBytes(), stored[i], newDepth[i]);
                        packed->x[packed->n] = x0 + i;
                        packed->y[packed->n] = y;
                        if (++packed->n == 4)
                            shadePacked<Stages, Fog, Fixed, Ps, S>(p, stageCount, fog, *planes, run, *packed);
                    }
                    continue;
                }
                if (!rowDone) {
                    quadRow<Stages, Fog, Fixed, S>(p, *planes, _mm_set1_ps(fy), row);
                    rowDone = true;
                }
                quadValues<Stages, Fog, Fixed, S>(p, stageCount, *planes, row, quadColumns(x0), q);
                if (Blend && !Ps && diffuseChannels<S>() == 4 && p.zeroAlphaKeeps && zeroAlphaQuad(fog, q)) {
                    // Nothing to shade: what is there stays, with the alpha of a target without one.
                    if (dsOn && zWrite()) writeDepths(x0, on, n);
                    if (!p.rtAlpha) {
                        uint32_t* row32 = reinterpret_cast<uint32_t*>(rtRow) + x0;
                        for (int i = 0; i < n; ++i)
                            if (on & (1 << i)) row32[i] |= 0xFF000000u;
                    }
                    continue;
                }
                Col4 col;
                // No fog, blend nor alpha test: the colours go to packQuad alone.
                constexpr bool modulates = Ps && Fixed == 3 && S.depthFixed() && !Fog && !Blend;
                if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0) {
                    psModulateQuad(q, *static_cast<PsQuadContext*>(run->context), col);
                } else if (Ps) {
                    on &= psQuad(p, fog, q, *run, col);
                    if (on == 0) continue;
                } else {
                    col = shadeQuad<S>(p, stageCount, fog, q);
                }
                alignas(16) uint32_t words[4];
                alignas(16) int32_t alpha[4];
                packQuad(col, words, alpha);
                if (on == 0xF && !blend && !alphaTest() && !late) {
                    // All four written as they are: colours and depths in one go.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint32_t*>(rtRow) + x0),
                                     _mm_load_si128(reinterpret_cast<const __m128i*>(words)));
                    if (dsOn && zWrite()) writeDepths(x0, on, 4);
                    continue;
                }
                if (alphaTest()) {
                    on &= alphaQuad(p.aFunc, _mm_load_si128(reinterpret_cast<const __m128i*>(alpha)), p.aRef);
                    if (on == 0) continue;
                }
                uint32_t* row32 = reinterpret_cast<uint32_t*>(rtRow) + x0;
                __m128i out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
                if (blend) {
                    // The four pixels blended with what is there by channel (lanes past the span
                    // blend with nothing and are not written).
                    alignas(16) uint32_t old[4] = {};
                    if (n == 4)
                        _mm_store_si128(reinterpret_cast<__m128i*>(old), _mm_loadu_si128(reinterpret_cast<const __m128i*>(row32)));
                    else
                        for (int i = 0; i < n; ++i) old[i] = row32[i];
                    alignas(16) int32_t unused[4];
                    packQuad(blendQuad(p, col, old), words, unused);
                    out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
                    if (n == 4 && on != 0xF) {
                        // The pixels that stay keep what is there: all four go in one store.
                        const __m128i keep = _mm_cmpeq_epi32(
                            _mm_and_si128(_mm_set1_epi32(on), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
                        out = selectI(keep, _mm_load_si128(reinterpret_cast<const __m128i*>(old)), out);
                        on |= 0x10;  // written whole below
                    }
                }
                if (dsOn && zWrite()) writeDepths(x0, on, n);
                if ((on & 0xF) == 0xF || (on & 0x10)) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row32), out);
                } else {
                    for (int i = 0; i < n; ++i)
                        if (on & (1 << i)) row32[i] = words[i];
                }
            }
            return;
        }
        quadRow<Stages, Fog, Fixed>(p, *planes, _mm_set1_ps(fy), row);
        for (int x0 = xl; x0 <= xr; x0 += 4) {
            quadValues<Stages, Fog, Fixed>(p, stageCount, *planes, row, quadColumns(x0), q);
            // The diffuse colours by pixel, not by channel.
            __m128 d[4] = {_mm_load_ps(q.v[V_DIFFUSE]), _mm_load_ps(q.v[V_DIFFUSE + 1]), _mm_load_ps(q.v[V_DIFFUSE + 2]),
                           _mm_load_ps(q.v[V_DIFFUSE + 3])};
            _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
            const int n = std::min(4, xr - x0 + 1);
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                uint8_t* dsp = dsOn ? dsRow + (size_t)x * p.dsBytes : nullptr;
                uint32_t newDepth = 0, stored = 0;
                if (dsOn) newDepth = depthValue(p, q.z[i]);
                if (dsOn && !late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) continue;
                float v[kMaxVary];
                unreadValues(v);
                for (int j = 0; j < p.pixelNeedCount; ++j) {
                    int k = p.pixelNeed[j];
                    v[k] = q.v[k][i];
                }
                const float lods[2] = {q.lod[0][i], q.lod[1][i]};
                shade(x, q.z[i], q.w[i], v, d[i], lods, &q, i, dsp, newDepth, stored);
            }
        }
        return;
    }
    for (int x = xl; x <= xr; ++x) {
        const float fx = (float)x;
        float z = t.z[0] * fx + zRow;
        uint8_t* dsp = dsOn ? dsRow + (size_t)x * p.dsBytes : nullptr;
        uint32_t newDepth = 0, stored = 0;
        if (dsOn) newDepth = depthValue(p, z);
        if (dsOn && !late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) continue;

        float iw = t.iw[0] * fx + iwRow;
        float w = iw != 0.0f ? 1.0f / iw : 0.0f;
        float v[kMaxVary];
        unreadValues(v);
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            v[k] = (t.vary[k][0] * fx + vRow[k]) * w;
        }
        shade(x, z, w, v, _mm_loadu_ps(v + V_DIFFUSE), nullptr, nullptr, 0, dsp, newDepth, stored);
    }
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

// The triangle's pixels inside the rectangle [x0, x1] x [y0, y1], a span at a time; the plain
// copies set up the triangle's planes as vectors first.
template <bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps = false, FixedState S = FixedState{}>
void drawTriT(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int yStart = std::max(t.minY, y0), yEnd = std::min(t.maxY, y1);
    if (yStart > yEnd) return;
    QuadPlanes planes;
    Quad quad;  // the plain copies' values of four pixels
    if (Plain) {
        quadPlanes<Stages, Fog, Fixed>(p, Stages, t, planes);
        unreadQuadValues(quad);
    }
    // Quad-shaded draws that write every pixel they shade as it is pack the ends of the spans.
    PackedPixels pack;
    PackedPixels* packed = nullptr;
    if (Plain && !Blend && p.quadShaded && !p.alphaTest && !p.psKills) {
        unreadQuadValues(pack.q);
        packed = &pack;
    }
    // A pixel program's registers, with the draw's constants loaded once for the triangle.
    D3D8QuadRun run;
    PsQuadContext psx;  // the levels are filled as they are read
    psx.p = &p;
    psx.planes = &planes;
    psx.w = _mm_setzero_ps();
    psx.top = psx.clamped = 0;
    psx.have[0] = psx.have[1] = 0;
    psx.trilinear = 0;
    psx.modulate = -1;
    psx.topDirect = 0;
    if (Ps) {
        if (!p.ps->productCount) D3D8_QuadConstants(p.psConst, run);
        run.bump = p.bump;
        run.sample = psQuadSample;
        run.context = &psx;
        for (int s = 0; s < 2; ++s) {
            const Sampler& smp = p.stages[s].smp;
            if (p.stages[s].quadSampled && smp.stepped && t.rhoBound[s] < smp.firstStep) psx.top |= 1 << s;
            // Two levels blended: no pixel's level of detail rises above the bound's (lodFromRho only
            // ever rises with rho), and none above 0 reads level 0 alone, bilinear.
            if (p.stages[s].quadTrilinear &&
                !(_mm_cvtss_f32(_mm_add_ss(lodFromRho(_mm_set1_ps(t.rhoBound[s])), _mm_set_ss(smp.lodBias))) > 0.0f))
                psx.top |= 1 << s;
            if (psx.top >> s & 1) psx.topLevel[s] = texLevel(smp, 0);
        }
        for (int s = 0; s < 4; ++s)
            if (p.stages[s].textured && !p.stages[s].quadSampled && !p.stages[s].quadTrilinear && clampedStage(p.stages[s]))
                psx.clamped |= 1 << s;
        // The choices psSampleQuad makes for a direct read that hold for the whole triangle.
        for (int s = 0; s < 2; ++s) {
            const Stage& st = p.stages[s];
            if (!st.textured || !st.needLod || !st.quadTrilinear || ((psx.top | psx.clamped) >> s & 1)) continue;
            psx.trilinear |= 1 << s;
            psx.size[s][0] = _mm_set1_ps((float)st.smp.w[0]);
            psx.size[s][1] = _mm_set1_ps((float)st.smp.h[0]);
            psx.bias[s] = _mm_set1_ps(st.smp.lodBias);
            psx.last[s] = _mm_set1_ps((float)(st.smp.levelCount - 1));
        }
        for (int s = 0; s < 2; ++s) {
            const Stage& st = p.stages[s];
            if (st.textured && st.needLod && (psx.top >> s & 1)) psx.topDirect |= 1 << s;
        }
        const D3D8ShaderProgram& ps = *p.ps;
        for (int k = 0; k < 2 && ps.productCount == 2; ++k) {
            const int s = ps.product[1 - k] - D3D8QuadRun::TEX;
            if (ps.product[k] == D3D8QuadRun::IN && s >= 0 && s < 2 && p.stages[s].textured &&
                (p.stages[s].quadTrilinear || p.stages[s].quadSampled))
                psx.modulate = s;
        }
    }
    // Each edge's bound on a row is floor(m / d) with m = B y + C and d = |A|: the first row's by
    // division, the next ones by adding B's quotient and remainder. An edge with A > 0 bounds the
    // span on the left (x >= -q), one with A < 0 on the right (x <= q); a triangle has one or two
    // of each, and the third edge may be flat (A = 0), keeping a row or not by m's sign alone
    // (q = m, and a remainder that never carries).
    struct Edge {
        int64_t q, r, stepQ, stepR, d;
    } edges[3];
    int order[3], n = 0;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] > 0) order[n++] = e;
    const int lefts = n;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] < 0) order[n++] = e;
    const int sides = n;  // a flat edge comes last
    for (int e = 0; e < 3; ++e)
        if (t.A[e] == 0) order[n++] = e;
    for (int i = 0; i < 3; ++i) {
        const int e = order[i];
        Edge& g = edges[i];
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
    const int64_t left = std::max(t.minX, x0), right = std::min(t.maxX, x1);
    // Without a flat edge, the same walk four lanes at a time in 32 bits where every value stays
    // within 31 bits over the rows: each lane holds -q and r of an edge, lanes 0 and 1 the left
    // edges (the one twice when there is one), 2 and 3 the right ones, so that the larger of
    // lanes 0 and 1 is the span's left bound and that of lanes 2 and 3 its right one negated.
    // With d below 2^30 a remainder plus its step stays below 2^31.
    bool lanes = sides == 3;
    for (int i = 0; i < 3 && lanes; ++i) {
        const Edge& g = edges[i];
        const int64_t limit = (int64_t)1 << 30, rowsAhead = yEnd - yStart + 2;
        const int64_t q = g.q < 0 ? -g.q : g.q, stepQ = g.stepQ < 0 ? -g.stepQ : g.stepQ;
        lanes = limit > g.d && limit > stepQ && limit > q + rowsAhead * (stepQ + 1);
    }
    __m128i negQ = _mm_setzero_si128(), negStepQ = negQ, laneR = negQ, laneStepR = negQ, laneD = negQ, laneDLess1 = negQ;
    if (lanes) {
        const int at[4] = {0, lefts == 2 ? 1 : 0, lefts == 2 ? 2 : 1, 2};
        auto lane = [&](int64_t Edge::*field, int64_t sign, int64_t add) {
            return _mm_setr_epi32((int)(sign * (edges[at[0]].*field) + add), (int)(sign * (edges[at[1]].*field) + add),
                                  (int)(sign * (edges[at[2]].*field) + add), (int)(sign * (edges[at[3]].*field) + add));
        };
        negQ = lane(&Edge::q, -1, 0);
        negStepQ = lane(&Edge::stepQ, -1, 0);
        laneR = lane(&Edge::r, 1, 0);
        laneStepR = lane(&Edge::stepR, 1, 0);
        laneD = lane(&Edge::d, 1, 0);
        laneDLess1 = lane(&Edge::d, 1, -1);
    }
    // The spans of a run of rows first, in a loop of their own that keeps the edges in registers
    // (around the span code they live on the stack), then the rows' pixels.
    constexpr int kSpanRows = 64;
    int spanLo[kSpanRows], spanHi[kSpanRows];
    for (int yRun = yStart; yRun <= yEnd; yRun += kSpanRows) {
        const int rows = std::min(kSpanRows, yEnd - yRun + 1);
        if (lanes) {
            const int leftBound = (int)left, rightBound = (int)right;
            for (int i = 0; i < rows; ++i) {
                const __m128i swapped = _mm_shuffle_epi32(negQ, _MM_SHUFFLE(2, 3, 0, 1));
                const __m128i more = _mm_cmpgt_epi32(negQ, swapped);
                const __m128i larger = _mm_or_si128(_mm_and_si128(more, negQ), _mm_andnot_si128(more, swapped));
                const int lo = std::max(leftBound, _mm_cvtsi128_si32(larger));
                const int hi = std::min(rightBound, -_mm_cvtsi128_si32(_mm_shuffle_epi32(larger, _MM_SHUFFLE(2, 2, 2, 2))));
                // r >= d carries: the mask's -1 takes one more off -q.
                laneR = _mm_add_epi32(laneR, laneStepR);
                const __m128i carry = _mm_cmpgt_epi32(laneR, laneDLess1);
                laneR = _mm_sub_epi32(laneR, _mm_and_si128(carry, laneD));
                negQ = _mm_add_epi32(_mm_add_epi32(negQ, negStepQ), carry);
                spanLo[i] = lo <= hi ? lo : 1;
                spanHi[i] = lo <= hi ? hi : 0;
            }
        } else {
            for (int i = 0; i < rows; ++i) {
                int64_t lo = std::max(left, -edges[0].q), hi = std::min(right, lefts == 2 ? edges[2].q : edges[1].q);
                if (lefts == 2) lo = std::max(lo, -edges[1].q);
                if (sides == 3 && lefts == 1) hi = std::min(hi, edges[2].q);
                if (sides == 2 && edges[2].q < 0) hi = lo - 1;
                // Without a branch: whether a remainder carries follows no pattern.
                for (Edge& g : edges) {
                    g.r += g.stepR;
                    const int64_t carry = g.r >= g.d ? 1 : 0;
                    g.r -= g.d & -carry;
                    g.q += g.stepQ + carry;
                }
                // Within [left, right] when not empty.
                spanLo[i] = lo <= hi ? (int)lo : 1;
                spanHi[i] = lo <= hi ? (int)hi : 0;
            }
        }
        for (int i = 0; i < rows; ++i)
            if (spanLo[i] <= spanHi[i])
                drawSpanT<Plain, Stages, Fog, Blend, Fixed, Ps, S>(p, t, &planes, &quad, packed, &run, yRun + i,
                                                                   spanLo[i], spanHi[i]);
    }
    if (packed && packed->n) shadePacked<Stages, Fog, Fixed, Ps, S>(p, Stages, Fog, planes, &run, *packed);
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
template <bool Kept, bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps = false, FixedState S = FixedState{}>
constexpr TriFn spanCopy() {
    if constexpr (kFewSpanCopies && !Kept)
        return drawTriT<false, 0, 0, false, 0>;
    else
        return drawTriT<Plain, Stages, Fog, Blend, Fixed, Ps, S>;
}

}  // namespace D3D8Raster
