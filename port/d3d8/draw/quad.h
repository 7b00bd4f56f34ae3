// Four pixels side by side, the plain copies' way (lane i: pixel i): their values from the
// triangle's planes, depth and the alpha test at once, the stages by channel, packing and
// blending, with the same arithmetic per value as one pixel at a time.
#pragma once

#include "port/d3d8/draw/pixel.h"

namespace D3D8Raster {

// A triangle's planes as vectors for the four-pixel paths, set up once per triangle: every
// lane holds the same value.
struct QuadPlanes {
    __m128 z[3], iw[3];
    __m128 vary[kMaxVary][3];
    __m128 size[2][2];  // per stage: the top level's width and height
    TexLevel top[2];  // per stage reading only the top level (TEX_TOP, TEX_FLAT): that level
    uint8_t texMode[2];  // per stage: how quadValues samples it
};

// How quadValues treats a stage: not at all; quad-sampled from the top level, which every pixel
// of the triangle reads (see Tri::rhoBound), without a level of detail, by stepped levels or by
// the level of detail; or only the level of detail, for the stage's pixel-by-pixel sampling or
// trilinearQuad; or clamped on the top level (quadClamped).
enum { TEX_NONE, TEX_TOP, TEX_FLAT, TEX_STEPPED, TEX_LOD, TEX_LOD_ONLY, TEX_CLAMPED };

// The planes' values at the start of a row.
struct QuadRow {
    __m128 z, iw;
    __m128 v[kMaxVary];
};

#define NEEDED_UNROLL _Pragma("GCC unroll 8")

template <int Stages = 0, int Fog = 0, int Fixed = 0>
PIXEL_INLINE void quadPlanes(const Pipe& p, int stageCount, const Tri& t, QuadPlanes& out) {
    using N = Needed<Stages, Fog, Fixed>;
    for (int k = 0; k < 3; ++k) {
        out.z[k] = _mm_set1_ps(t.z[k]);
        out.iw[k] = _mm_set1_ps(t.iw[k]);
    }
    for (int i = 0; i < N::count(p); ++i) {
        const int v = N::at(p, i);
        for (int k = 0; k < 3; ++k) out.vary[v][k] = _mm_set1_ps(t.vary[v][k]);
    }
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        out.size[s][0] = _mm_set1_ps((float)st.smp.w[0]);
        out.size[s][1] = _mm_set1_ps((float)st.smp.h[0]);
        int mode = TEX_NONE;
        if (st.textured && st.usesTexture) {
            if (st.quadSampled && !st.needLod)
                mode = TEX_FLAT;
            else if (st.quadSampled && st.smp.stepped)  // below the first step no pixel leaves the top level
                mode = t.rhoBound[s] < st.smp.firstStep ? TEX_TOP : TEX_STEPPED;
            else if (st.quadSampled)
                mode = TEX_LOD;
            else if (st.quadClamped)
                mode = TEX_CLAMPED;
            else if (st.needLod && !st.projected)
                mode = TEX_LOD_ONLY;
        }
        // Without mip levels a flat stage reads the top level too.
        if (mode == TEX_TOP || mode == TEX_FLAT) out.top[s] = texLevel(st.smp, 0);
        out.texMode[s] = (uint8_t)mode;
    }
}

// The planes' values at rows fy, a row a pixel.
template <int Stages = 0, int Fog = 0, int Fixed = 0, FixedState S = FixedState{}>
PIXEL_INLINE void quadRow(const Pipe& p, const QuadPlanes& t, __m128 fy, QuadRow& out) {
    using N = Needed<Stages, Fog, Fixed>;
    out.z = _mm_add_ps(_mm_mul_ps(t.z[1], fy), t.z[2]);
    out.iw = _mm_add_ps(_mm_mul_ps(t.iw[1], fy), t.iw[2]);
    // Every draw reads the diffuse first, the rest as `need` lists them. The diffuse's count is
    // known when the copy is made, so its loop unrolls in full without being asked.
    for (int k = V_DIFFUSE; k < V_DIFFUSE + diffuseChannels<S>(); ++k) out.v[k] = _mm_add_ps(_mm_mul_ps(t.vary[k][1], fy), t.vary[k][2]);
    const int count = N::count(p);
    NEEDED_UNROLL
    for (int i = 4; i < count; ++i) {
        const int k = N::at(p, i);
        out.v[k] = _mm_add_ps(_mm_mul_ps(t.vary[k][1], fy), t.vary[k][2]);
    }
}

// w at four pixels at columns fx of the rows in r (0 where 1/w is 0).
PIXEL_INLINE __m128 quadW(const QuadPlanes& t, const QuadRow& r, __m128 fx) {
    __m128 iw = _mm_add_ps(_mm_mul_ps(t.iw[0], fx), r.iw);
    return _mm_and_ps(_mm_cmpneq_ps(iw, _mm_setzero_ps()), _mm_div_ps(_mm_set1_ps(1.0f), iw));
}

// Value k at those pixels.
PIXEL_INLINE __m128 quadValue(const QuadPlanes& t, const QuadRow& r, int k, __m128 fx, __m128 w) {
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(t.vary[k][0], fx), r.v[k]), w);
}

// The slope measure rho at four pixels with coordinates u, v, from the planes pu and pv of u/w
// and v/w and a texture of sw x sh texels, as stageLod has it.
PIXEL_INLINE __m128 rhoAt(const QuadPlanes& t, const __m128* pu, const __m128* pv, __m128 sw, __m128 sh, __m128 u,
                          __m128 v, __m128 w) {
    const __m128 iwx = t.iw[0], iwy = t.iw[1];
    __m128 dudx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pu[0], _mm_mul_ps(u, iwx)), w), sw);
    __m128 dudy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pu[1], _mm_mul_ps(u, iwy)), w), sw);
    __m128 dvdx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pv[0], _mm_mul_ps(v, iwx)), w), sh);
    __m128 dvdy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pv[1], _mm_mul_ps(v, iwy)), w), sh);
    __m128 ax = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx));
    __m128 ay = _mm_add_ps(_mm_mul_ps(dudy, dudy), _mm_mul_ps(dvdy, dvdy));
    return _mm_max_ps(ay, ax);  // std::max(ax, ay), NaN alike
}

// The slope measure rho of stage s at four pixels with coordinates u, v, as stageLod has it.
PIXEL_INLINE __m128 quadRho(const QuadPlanes& t, int s, __m128 u, __m128 v, __m128 w) {
    return rhoAt(t, t.vary[V_TEX + 3 * s], t.vary[V_TEX + 3 * s + 1], t.size[s][0], t.size[s][1], u, v, w);
}

// The values of four pixels at columns fx of the rows in r.
template <int Stages = 0, int Fog = 0, int Fixed = 0, FixedState S = FixedState{}>
PIXEL_INLINE void quadValues(const Pipe& p, int stageCount, const QuadPlanes& t, const QuadRow& r, __m128 fx, Quad& q) {
    using N = Needed<Stages, Fog, Fixed>;
    _mm_store_ps(q.z, _mm_add_ps(_mm_mul_ps(t.z[0], fx), r.z));
    const __m128 w = quadW(t, r, fx);
    _mm_store_ps(q.w, w);
    for (int k = V_DIFFUSE; k < V_DIFFUSE + diffuseChannels<S>(); ++k) _mm_store_ps(q.v[k], quadValue(t, r, k, fx, w));
    const int count = N::count(p);
    NEEDED_UNROLL
    for (int i = 4; i < count; ++i) {
        const int k = N::at(p, i);
        _mm_store_ps(q.v[k], quadValue(t, r, k, fx, w));
    }
    _Pragma("GCC unroll 2")
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        const int mode = t.texMode[s];
        if (!S.fixed && mode == TEX_NONE) continue;  // a fixed state's stages are all quad-sampled
        const __m128 u = _mm_load_ps(q.v[V_TEX + 3 * s]), v = _mm_load_ps(q.v[V_TEX + 3 * s + 1]);
        if (mode == TEX_TOP || mode == TEX_FLAT) {
            quadTexelsOn(t.top[s], u, v, q.tex[s]);
            continue;
        }
        if (!S.fixed && mode == TEX_CLAMPED) {
            clampedTexels(st.smp, u, v, q.tex[s]);
            continue;
        }
        const __m128 rho = quadRho(t, s, u, v, w);
        if (mode == TEX_STEPPED) {
            quadTexelsAt(st.smp, u, v, steppedLevel(st.smp, rho), q.tex[s]);
            continue;
        }
        const __m128 lod = lodFromRho(rho);
        _mm_store_ps(q.lod[s], lod);  // what a stage that is not quad-sampled samples by, pixel by pixel
        if (mode == TEX_LOD) quadTexels(st.smp, u, v, lod, q.tex[s]);
    }
}

// depthValue of a 24-bit depth for four depths z already clamped to [0, 1] (no NaN), without
// doubles: round(z (2^24 - 1)), halves up, is I + floor(f - z + 1/2) for Z = z 2^24 = I + f (Z
// exact, I its whole part, f in [0, 1) exact as Z - I). That floor lies in {-1, 0, 1}: 1 where
// f - 1/2 >= z, -1 where z > 1/2 (Z is then whole, f = 0), 0 otherwise. f - 1/2 is exact: from
// z >= 2^-25 on, f is a multiple of 2^-24; below, Z < 1/2 and f - 1/2 stays negative.
PIXEL_INLINE __m128i depth24Quad(__m128 z) {
    const __m128 scale = _mm_set1_ps(16777216.0f);
    const __m128 Z = _mm_mul_ps(z, scale);
    const __m128i whole = _mm_cvttps_epi32(Z);
    const __m128 f = _mm_sub_ps(Z, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmple_ps(z, _mm_sub_ps(f, _mm_set1_ps(0.5f))));  // -1 where it rounds up
    const __m128i down = _mm_castps_si128(_mm_cmplt_ps(scale, _mm_add_ps(Z, Z)));  // z > 1/2
    return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
}

// Depth of four pixels at once: the depth values as depthValue gives them and, unless the
// draw does not test, which of the first n pass as depthStencil without stencil has them.
// False (nothing written) when a lane needs the one-pixel code: a NaN depth, or a format whose
// values do not fit 31 bits.
// A FixedState that fixes the state fixes the format, the test and its function.
template <FixedState S = FixedState{}>
PIXEL_INLINE bool depthQuad(const Pipe& p, __m128 z, const uint8_t* dsp, int n, uint32_t* newDepth, uint32_t* stored,
                            int* passMask) {
    auto depthMax = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 0xFFFFFFu : p.depthMax; };
    auto dsBytes = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 4 : p.dsBytes; };
    auto depthShift = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 8 : p.depthShift; };
    if (depthMax() >= 0x80000000u || (dsBytes() == 4 && depthShift() == 0)) return false;
    z = clampV(z);
    if (_mm_movemask_ps(_mm_cmpunord_ps(z, z))) return false;
    __m128i nd;
    if (depthMax() == 0xFFFFFFu) {
        nd = depth24Quad(z);
    } else {
        const __m128d scale = _mm_set1_pd((double)depthMax()), half = _mm_set1_pd(0.5);
        __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(z), scale), half));
        __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(z, z)), scale), half));
        nd = _mm_unpacklo_epi64(lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(newDepth), nd);
    __m128i v;
    if (dsBytes() == 4 && n == 4) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp));
    } else if (dsBytes() == 2 && n == 4) {
        v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dsp)), _mm_setzero_si128());
    } else if (dsBytes() == 4) {
        // The first n values straight into a register, reading no further (scalar stores read
        // back as one vector would wait for the stores to land).
        const uint32_t* d = reinterpret_cast<const uint32_t*>(dsp);
        if (n == 1)
            v = _mm_cvtsi32_si128((int)d[0]);
        else if (n == 2)
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
        else
            v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), _mm_cvtsi32_si128((int)d[2]));
    } else {
        const uint16_t* d = reinterpret_cast<const uint16_t*>(dsp);
        v = _mm_setzero_si128();
        for (int i = 0; i < n; ++i) {
            switch (i) {
                case 0: v = _mm_insert_epi16(v, d[0], 0); break;
                case 1: v = _mm_insert_epi16(v, d[1], 2); break;
                default: v = _mm_insert_epi16(v, d[2], 4); break;
            }
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stored), v);
    if (!(S.depthFixed() || p.zTest)) {
        *passMask = 0xF;
        return true;
    }
    const __m128i old = _mm_srl_epi32(v, _mm_cvtsi32_si128(depthShift()));
    const __m128i all = _mm_set1_epi32(-1);
    __m128i pass;
    switch (S.depthFixed() ? S.zFunc : p.zFunc) {
        case D3DCMP_NEVER: pass = _mm_setzero_si128(); break;
        case D3DCMP_LESS: pass = _mm_cmpgt_epi32(old, nd); break;
        case D3DCMP_EQUAL: pass = _mm_cmpeq_epi32(nd, old); break;
        case D3DCMP_LESSEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(nd, old), all); break;
        case D3DCMP_GREATER: pass = _mm_cmpgt_epi32(nd, old); break;
        case D3DCMP_NOTEQUAL: pass = _mm_xor_si128(_mm_cmpeq_epi32(nd, old), all); break;
        case D3DCMP_GREATEREQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(old, nd), all); break;
        default: pass = all; break;
    }
    *passMask = _mm_movemask_ps(_mm_castsi128_ps(pass));
    return true;
}

// The alpha test of four pixels' alphas at once, a bit per pixel that passes: compare's unsigned
// order, from the signed one with the sign bits flipped.
PIXEL_INLINE int alphaQuad(DWORD func, __m128i alpha, uint32_t ref) {
    const __m128i flip = _mm_set1_epi32(INT32_MIN), all = _mm_set1_epi32(-1);
    const __m128i a = _mm_xor_si128(alpha, flip), r = _mm_set1_epi32((int)(ref ^ 0x80000000u));
    __m128i pass;
    switch (func) {
        case D3DCMP_NEVER: return 0;
        case D3DCMP_LESS: pass = _mm_cmpgt_epi32(r, a); break;
        case D3DCMP_EQUAL: pass = _mm_cmpeq_epi32(a, r); break;
        case D3DCMP_LESSEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(a, r), all); break;
        case D3DCMP_GREATER: pass = _mm_cmpgt_epi32(a, r); break;
        case D3DCMP_NOTEQUAL: pass = _mm_xor_si128(_mm_cmpeq_epi32(a, r), all); break;
        case D3DCMP_GREATEREQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(r, a), all); break;
        default: return 0xF;
    }
    return _mm_movemask_ps(_mm_castsi128_ps(pass));
}

// Plain draws whose stages all run in vectors and read textures through quadTexels shade four
// pixels at once, a register per channel (lane i: pixel i), with the same arithmetic per value.
// A stage argument: straight from the inputs, or through `scratch` with the complement and
// alpha-replicate modifiers.
PIXEL_INLINE const Col4& arg4(uint8_t sel, const Col4* in, Col4& scratch) {
    const Col4& src = in[sel & 7];
    if (!(sel & 24)) return src;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) scratch.c[k] = sel & 8 ? _mm_sub_ps(_mm_set1_ps(1.0f), src.c[k]) : src.c[k];
    if (sel & 16) scratch.c[0] = scratch.c[1] = scratch.c[2] = scratch.c[3];
    return scratch;
}

// stageOpV on channels [from, to) of four pixels.
PIXEL_INLINE void op4(DWORD op, const Col4& a1, const Col4& a2, const Col4* in, int from, int to, Col4& out) {
    __m128 f;
    switch (op) {
        case D3DTOP_SELECTARG1:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(a1.c[k]);
            return;
        case D3DTOP_SELECTARG2:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(a2.c[k]);
            return;
        case D3DTOP_MODULATE:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_MODULATE2X:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), a1.c[k]), a2.c[k]));
            return;
        case D3DTOP_MODULATE4X:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), a1.c[k]), a2.c[k]));
            return;
        case D3DTOP_ADD:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_add_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_ADDSIGNED:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k)
                out.c[k] = clampV(_mm_sub_ps(_mm_add_ps(a1.c[k], a2.c[k]), _mm_set1_ps(0.5f)));
            return;
        case D3DTOP_SUBTRACT:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_sub_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_BLENDDIFFUSEALPHA: f = in[IN_DIFFUSE].c[3]; break;
        case D3DTOP_BLENDTEXTUREALPHA: f = in[IN_TEX].c[3]; break;
        case D3DTOP_BLENDFACTORALPHA: f = in[IN_TFACTOR].c[3]; break;
        default: f = in[IN_CURRENT].c[3]; break;  // BLENDCURRENTALPHA
    }
    PIXEL_UNROLL
    for (int k = from; k < to; ++k) out.c[k] = clampV(blendBy(a1.c[k], a2.c[k], f));
}

// The texture of stage s at the four pixels of a quad-shaded draw's quad: trilinearQuad for a
// quadTrilinear stage at the levels quadValues left, the bilinear filter of its texels otherwise.
template <FixedState S = FixedState{}>
PIXEL_INLINE void stageTexture(const Stage& st, int s, const Quad& q, Col4& out) {
    if (!S.fixed && st.quadTrilinear) {
        TexLevel level;
        const auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& {
            return level = texLevel(st.smp, k);
        };
        trilinearQuad(st.smp, _mm_load_ps(q.v[V_TEX + 3 * s]), _mm_load_ps(q.v[V_TEX + 3 * s + 1]), _mm_load_ps(q.lod[s]),
                      out, levelOf);
    } else
        bilinearQuad(q.tex[s], out, S.fixed || st.smp.opaque);
}

// Channels [from, to) of a simple stage operation, as op4 works them out. The diffuse and the
// current colour come clamped (each value within [0, 1], or -0 or NaN, which clampV keeps), and
// so does the product of two of them; the texture is never below 0, so what it takes part in
// needs only the upper bound (clampV's lower one leaves such values, NaN and -0 alike).
PIXEL_INLINE void simpleOp(int kind, const Col4& t, const Col4& d, const Col4& c, int from, int to, Col4& out) {
    auto mul = [&](const Col4& x, const Col4& y) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = _mm_mul_ps(x.c[k], y.c[k]);
    };
    auto mulTex = [&](const Col4& y) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(t.c[k], y.c[k]));
    };
    auto sel = [&](const Col4& x) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = x.c[k];
    };
    switch (kind) {
        case KIND_T:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = _mm_min_ps(_mm_set1_ps(1.0f), t.c[k]);
            break;
        case KIND_D: sel(d); break;
        case KIND_C: sel(c); break;
        case KIND_TT: mulTex(t); break;
        case KIND_TD: mulTex(d); break;
        case KIND_TC: mulTex(c); break;
        case KIND_DD: mul(d, d); break;
        case KIND_DC: mul(d, c); break;
        case KIND_CC: mul(c, c); break;
        default: out.c[3] = c.c[3]; break;  // KIND_KEEP, the alpha left alone
    }
}

// The stages of a quadSimple draw, their few inputs held in registers rather than indexed.
template <FixedState S = FixedState{}>
PIXEL_INLINE Col4 simpleStages(const Pipe& p, int stageCount, const Quad& q) {
    Col4 d, c, t;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        d.c[k] = k < diffuseChannels<S>() ? clampV(_mm_load_ps(q.v[V_DIFFUSE + k])) : _mm_setzero_ps();
    c = d;
    _Pragma("GCC unroll 2")
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        if (S.fixed || (st.textured && st.usesTexture)) {
            stageTexture<S>(st, s, q, t);
        } else {
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) t.c[k] = _mm_set1_ps(1.0f);
        }
        Col4 out = c;
        simpleOp(S.fixed ? S.cKind[s] : st.cKind, t, d, c, 0, 3, out);
        simpleOp(S.fixed ? S.aKind[s] : st.aKind, t, d, c, 3, 4, out);
        c = out;
    }
    return c;
}

PIXEL_INLINE Col4 fogQuad(const Pipe& p, int fog, const Quad& q, Col4 col) {
    if (fog == 1) {
        __m128 f = clampV(_mm_load_ps(q.v[V_FOG])), g = _mm_sub_ps(_mm_set1_ps(1.0f), f);
        PIXEL_UNROLL
        for (int k = 0; k < 3; ++k)
            col.c[k] = _mm_add_ps(_mm_mul_ps(f, col.c[k]), _mm_mul_ps(g, _mm_set1_ps(p.fogColour[k])));
    }
    return col;
}

// combineStages and applyFog for the four pixels of `q`.
template <FixedState S = FixedState{}>
PIXEL_INLINE Col4 shadeQuad(const Pipe& p, int stageCount, int fog, const Quad& q) {
    if (S.fixed || p.quadSimple) return fogQuad(p, fog, q, simpleStages<S>(p, stageCount, q));
    Col4 in[6];
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        in[IN_DIFFUSE].c[k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        in[IN_SPECULAR].c[k] = clampV(_mm_load_ps(q.v[V_SPECULAR + k]));
        in[IN_TEMP].c[k] = _mm_setzero_ps();
        in[IN_TFACTOR].c[k] = _mm_set1_ps(p.tfactor[k]);
    }
    in[IN_CURRENT] = in[IN_DIFFUSE];
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        if (st.textured && st.usesTexture) {
            stageTexture(st, s, q, in[IN_TEX]);
        } else {
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) in[IN_TEX].c[k] = _mm_set1_ps(1.0f);
        }
        Col4 out, s1, s2;
        op4(st.cop, arg4(st.cSel[1], in, s1), arg4(st.cSel[2], in, s2), in, 0, 3, out);
        if (st.aop == D3DTOP_DISABLE)
            out.c[3] = in[IN_CURRENT].c[3];
        else
            op4(st.aop, arg4(st.aSel[1], in, s1), arg4(st.aSel[2], in, s2), in, 3, 4, out);
        in[st.result == D3DTA_TEMP ? IN_TEMP : IN_CURRENT] = out;
    }
    Col4 col = in[IN_CURRENT];
    if (p.specular)
        PIXEL_UNROLL
        for (int k = 0; k < 3; ++k) col.c[k] = clampV(_mm_add_ps(col.c[k], in[IN_SPECULAR].c[k]));
    return fogQuad(p, fog, q, col);
}

// toByte on every channel and the A8R8G8B8 words; the shifts match writeColour's for any integer.
// The stages leave every channel clamped, and fog mixes two clamped colours by a clamped factor,
// which stays within [0, 1 + 2^-22]: toByte's clamp would not change the byte there.
PIXEL_INLINE void packQuad(const Col4& col, uint32_t* words, int32_t* alpha) {
    __m128i b[4];
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        b[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(col.c[k], _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    __m128i w = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(b[3], 24), _mm_slli_epi32(b[0], 16)),
                             _mm_or_si128(_mm_slli_epi32(b[1], 8), b[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), b[3]);
}

// blendFactorV for four pixels by channel; SRCALPHASAT as min(source alpha, 1 - destination alpha)
// with std::min's NaN rule (the first argument unless the second is less).
PIXEL_INLINE Col4 blendFactor4(DWORD f, const Col4& src, const Col4& dst) {
    const __m128 one = _mm_set1_ps(1.0f);
    Col4 r;
    switch (f) {
        case D3DBLEND_ZERO: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_setzero_ps(); break;
        case D3DBLEND_SRCCOLOR: r = src; break;
        case D3DBLEND_INVSRCCOLOR:
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) r.c[k] = _mm_sub_ps(one, src.c[k]);
            break;
        case D3DBLEND_SRCALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = src.c[3]; break;
        case D3DBLEND_INVSRCALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_sub_ps(one, src.c[3]); break;
        case D3DBLEND_DESTALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = dst.c[3]; break;
        case D3DBLEND_INVDESTALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_sub_ps(one, dst.c[3]); break;
        case D3DBLEND_DESTCOLOR: r = dst; break;
        case D3DBLEND_INVDESTCOLOR:
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) r.c[k] = _mm_sub_ps(one, dst.c[k]);
            break;
        case D3DBLEND_SRCALPHASAT:
            r.c[0] = r.c[1] = r.c[2] = _mm_min_ps(_mm_sub_ps(one, dst.c[3]), src.c[3]);
            r.c[3] = one;
            break;
        default: r.c[0] = r.c[1] = r.c[2] = r.c[3] = one; break;
    }
    return r;
}

// blendStage for four pixels by channel, over the colours `old` already there.
PIXEL_INLINE Col4 blendQuad(const Pipe& p, const Col4& col, const uint32_t* old) {
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old)), mask = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    Col4 d;
    d.c[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 16), mask)), scale);
    d.c[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 8), mask)), scale);
    d.c[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(o, mask)), scale);
    d.c[3] = p.rtAlpha ? _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(o, 24)), scale) : _mm_set1_ps(1.0f);
    DWORD sb, db;
    blendFactors(p, &sb, &db);
    const Col4 fs = blendFactor4(sb, col, d), fd = blendFactor4(db, col, d);
    Col4 out;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        const __m128 s = _mm_mul_ps(col.c[k], fs.c[k]), dd = _mm_mul_ps(d.c[k], fd.c[k]);
        __m128 r;
        switch (p.blendOp) {
            case D3DBLENDOP_SUBTRACT: r = _mm_sub_ps(s, dd); break;
            case D3DBLENDOP_REVSUBTRACT: r = _mm_sub_ps(dd, s); break;
            case D3DBLENDOP_MIN: r = _mm_min_ps(d.c[k], col.c[k]); break;
            case D3DBLENDOP_MAX: r = _mm_max_ps(d.c[k], col.c[k]); break;
            default: r = _mm_add_ps(s, dd); break;
        }
        out.c[k] = clampV(r);
    }
    return out;
}

// Whether the four pixels of `q` blend to what is there under Pipe::zeroAlphaKeeps: every
// diffuse alpha 0 (of either sign), the other values no NaN. The colour is then finite, the zero
// factor takes it to 0, and the target's channels come back as they were: a byte over 255 and
// then by 255, plus a half, cuts back to the byte.
PIXEL_INLINE bool zeroAlphaQuad(int fog, const Quad& q) {
    const __m128 zero = _mm_setzero_ps();
    __m128 ok = _mm_cmpeq_ps(_mm_load_ps(q.v[V_DIFFUSE + 3]), zero);
    PIXEL_UNROLL
    for (int k = 0; k < 3; ++k) ok = _mm_and_ps(ok, _mm_cmpord_ps(_mm_load_ps(q.v[V_DIFFUSE + k]), zero));
    if (fog == 1) ok = _mm_and_ps(ok, _mm_cmpord_ps(_mm_load_ps(q.v[V_FOG]), zero));
    return _mm_movemask_ps(ok) == 0xF;
}

PIXEL_INLINE __m128 quadColumns(int x) {
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
}

// Values a quad does not read, as unreadValues leaves them, and no texels yet.
PIXEL_INLINE void unreadQuadValues(Quad& q) {
    for (int i = 0; i < 4; ++i) {
        q.v[V_FOG][i] = 1.0f;
        for (int k = 0; k < 4; ++k) q.v[V_SPECULAR + k][i] = 0.0f;
    }
    for (QuadTexels& t : q.tex) t.c00 = t.c10 = t.c01 = t.c11 = t.ax = t.ay = _mm_setzero_si128();
}

}  // namespace D3D8Raster
