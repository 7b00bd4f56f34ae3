// Pixel programs on four pixels at once: their texture reads by the quad sampler where the stage
// allows, the products of the programs drawn most, and the operation list for the rest.
#pragma once

#include "port/d3d8/draw/quad.h"
#include "port/d3d8/shaderquad.h"

namespace D3D8Raster {

struct PsQuadContext {
    const Pipe* p;
    const QuadPlanes* planes;
    __m128 w;
    int top;  // bit per stage whose direct reads keep to the top level all over the triangle (Tri::rhoBound)
    int clamped;  // bit per stage read bilinear from its top level alone, clamped or wrapped by mask (clampedTexels)
    TexLevel topLevel[2];  // the top level of each stage in `top`
    // Stages 0 and 1: their levels as trilinearQuad has read them so far (a bit per level in `have`).
    mutable uint32_t have[2];
    mutable TexLevel levels[2][16];
    // Bit per stage of the first two whose direct reads psSampleTrilinear makes (quadTrilinear
    // stages not in `top` nor `clamped`), with their top level's size, bias and last level as vectors.
    int trilinear;
    __m128 size[2][2], bias[2], last[2];
    // The stage whose direct read a program multiplies the diffuse colour by and does nothing else,
    // read through the bilinear filter (psModulateQuad), or -1; bit per stage whose direct reads take
    // the top level as psSampleQuad's `top` reads do.
    int modulate;
    int topDirect;
};

// Whether stage st's every read is bilinear at its top level, each way clamped or wrapping by
// mask, as clampedTexels reads it; the quad-sampled stages have their own way.
bool clampedStage(const Stage& st);

// Level k of stage 0 or 1's texture, read once a triangle and then kept in the context.
PIXEL_INLINE const TexLevel& keptLevel(const PsQuadContext& x, int stage, int k) {
    if (!(x.have[stage] >> k & 1)) {
        x.levels[stage][k] = texLevel(x.p->stages[stage].smp, k);
        x.have[stage] |= 1u << k;
    }
    return x.levels[stage][k];
}

// psSample for four pixels: quad-sampled stages through the quad sampler, the others a pixel at
// a time; the levels of direct reads from the slopes of the coordinate set's planes.
__attribute__((noinline)) void psSampleQuad(const PsQuadContext& x, int stage, __m128 u, __m128 v, bool direct, Col4& out);

// psSampleQuad's direct read of a stage blended between two levels (PsQuadContext::trilinear). Where no
// pixel's rho exceeds the sampler's magnification limit (Sampler::magnifyBits), all four read the
// top level alone, as trilinearQuad would.
// The stage is known to the copy, so that its planes, sampler and levels lie at fixed places.
template <int stage>
__attribute__((noinline)) void psSampleTrilinearOn(const PsQuadContext& x, __m128 u, __m128 v, Col4& out);

PIXEL_INLINE void psSampleTrilinear(const PsQuadContext& x, int stage, __m128 u, __m128 v, Col4& out) {
    if (stage == 0)
        psSampleTrilinearOn<0>(x, u, v, out);
    else
        psSampleTrilinearOn<1>(x, u, v, out);
}

// psSampleQuad(x, stage, u, v, true, out) with the triangle's choice for the stage made before.
PIXEL_INLINE void psSampleDirect(const PsQuadContext& x, int stage, __m128 u, __m128 v, Col4& out) {
    if (x.topDirect >> stage & 1) {  // psSampleQuad's top-level read, without the call
        QuadTexels tx;
        quadTexelsOn(x.topLevel[stage], u, v, tx);
        bilinearQuad(tx, out, x.p->stages[stage].smp.opaque);
    } else if (x.trilinear >> stage & 1)
        psSampleTrilinear(x, stage, u, v, out);
    else
        psSampleQuad(x, stage, u, v, true, out);
}

// psSampleQuad for the operation list.
void psQuadSample(void* context, int stage, __m128 u, __m128 v, bool direct, __m128* out);

// A product program (D3D8ShaderProgram::productCount) on the four pixels of `q` with clamped
// diffuse colours `diffuse`, with the arithmetic of its instructions: r0 before the final clamp.
PIXEL_INLINE Col4 psProduct(const D3D8ShaderProgram& ps, const Quad& q, const Col4& diffuse, const PsQuadContext& x) {
    // Factor k: the diffuse as it is, the others worked out in `scratch`.
    auto factor = [&](int k, Col4& scratch) __attribute__((always_inline)) -> const Col4& {
        const int reg = ps.product[k];
        if (reg == D3D8QuadRun::IN) return diffuse;
        if (reg == D3D8QuadRun::IN + 1) {
            PIXEL_UNROLL
            for (int c = 0; c < 4; ++c) scratch.c[c] = clampV(_mm_load_ps(q.v[V_SPECULAR + c]));
        } else {  // a texture, read where its tex reads it
            const int s = reg - D3D8QuadRun::TEX;
            psSampleDirect(x, s, _mm_load_ps(q.v[V_TEX + 4 * s]), _mm_load_ps(q.v[V_TEX + 4 * s + 1]), scratch);
        }
        return scratch;
    };
    // Each product as the interpreter stores it: held to [-1, 1] ([0, 1] saturated), NaN to 0.
    auto held = [](__m128 v, bool sat) __attribute__((always_inline)) {
        return _mm_and_ps(_mm_cmpord_ps(v, v),
                          _mm_max_ps(_mm_set1_ps(sat ? 0.0f : -1.0f), _mm_min_ps(_mm_set1_ps(1.0f), v)));
    };
    Col4 r, f0, f1;
    {
        const Col4 &a = factor(0, f0), &b = factor(1, f1);
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) r.c[k] = held(_mm_mul_ps(a.c[k], b.c[k]), ps.productSat[0]);
    }
    for (int i = 2; i < ps.productCount; ++i) {
        const Col4& c = factor(i, f0);
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) r.c[k] = held(_mm_mul_ps(r.c[k], c.c[k]), ps.productSat[i - 1]);
    }
    return r;
}

// A pixel program and fog on the four pixels of `q`: their colours in `col`, and which of them
// texkill left (a bit each). run.context is the triangle's PsQuadContext.
PIXEL_INLINE int psQuad(const Pipe& p, int fog, const Quad& q, D3D8QuadRun& run, Col4& col) {
    PsQuadContext& x = *static_cast<PsQuadContext*>(run.context);
    x.w = _mm_load_ps(q.w);
    if (p.ps->productCount) {
        Col4 diffuse;
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) diffuse.c[k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        const Col4 r = psProduct(*p.ps, q, diffuse, x);
        // A saturated last product is held to [0, 1] without NaN already, where clampV changes no bit.
        const bool held01 = p.ps->productSat[p.ps->productCount - 2];
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) col.c[k] = held01 ? r.c[k] : clampV(r.c[k]);
        col = fogQuad(p, fog, q, col);
        return 0xF;
    }
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        run.r[D3D8QuadRun::IN][k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        if (p.ps->readsSpecular) run.r[D3D8QuadRun::IN + 1][k] = clampV(_mm_load_ps(q.v[V_SPECULAR + k]));
    }
    run.coords = q.v + V_TEX;
    const int alive = D3D8_RunPixelQuad(*p.ps, run);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) col.c[k] = clampV(run.r[D3D8QuadRun::TEMP][k]);
    col = fogQuad(p, fog, q, col);
    return alive;
}

// psQuad for PsQuadContext::modulate in a copy without fog whose colours go to packQuad and
// nothing else (no blend, no alpha test, no texkill): the colours differ from psQuad's, but not
// their bytes. The texels are finite, at least 0 and at most 1 (the bilinear filter's scaled sums)
// or, blended between two levels, 1 + 2^-22. psQuad clamps the diffuse keeping a NaN, which the
// product's hold makes 0, and a -0, which stays -0 through to the end; here the diffuse is held to
// [0, 1] with NaN as 0 and -0 as 0 at once. The product is then finite and in [+0, 1 + 2^-21],
// where the hold and the last clamp change no bit but above 1, and packQuad gives the same bytes
// for -0 and +0 (0) and for anything in [1, 1 + 2^-9] (255).
PIXEL_INLINE void psModulateQuad(const Quad& q, PsQuadContext& x, Col4& col) {
    const int s = x.modulate;
    x.w = _mm_load_ps(q.w);
    const __m128 u = _mm_load_ps(q.v[V_TEX + 4 * s]), v = _mm_load_ps(q.v[V_TEX + 4 * s + 1]);
    Col4 t;
    psSampleDirect(x, s, u, v, t);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        col.c[k] = _mm_mul_ps(_mm_min_ps(one, _mm_max_ps(_mm_load_ps(q.v[V_DIFFUSE + k]), zero)), t.c[k]);
}

// A triangle's context for its pixels' programs before any is known: no stage chosen.
PIXEL_INLINE void startPsContext(const Pipe& p, const QuadPlanes& planes, PsQuadContext& psx) {
    psx.p = &p;
    psx.planes = &planes;
    psx.w = _mm_setzero_ps();
    psx.top = psx.clamped = 0;
    psx.have[0] = psx.have[1] = 0;
    psx.trilinear = 0;
    psx.modulate = -1;
    psx.topDirect = 0;
}

// A pixel program's registers for the triangle's pixels, with the draw's constants loaded once,
// and the choices of its context that hold for the whole triangle: the stages whose reads keep to
// the top level (by the triangle's slope bound) or are clamped, and those blended between two
// levels, and the stage a product program multiplies the diffuse colour by.
PIXEL_INLINE void psTriangle(const Pipe& p, const Tri& t, D3D8QuadRun& run, PsQuadContext& psx) {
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

}  // namespace D3D8Raster
