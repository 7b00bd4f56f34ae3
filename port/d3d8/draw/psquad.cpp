// The parts of the four-pixel program code the span loop calls rather than folds in: the reads
// of a stage that take more than the quad sampler's few loads.
#include "port/d3d8/draw/psquad.h"

namespace D3D8Raster {

// Whether stage st's every read is bilinear at its top level, each way clamped or wrapping by
// mask, as clampedTexels reads it; the quad-sampled stages have their own way.
bool clampedStage(const Stage& st) {
    const Sampler& s = st.smp;
    auto axis = [](DWORD mode, int n) {
        return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0);
    };
    return st.textured && !st.projected && !st.quadSampled && !st.quadTrilinear && s.mag == D3DTEXF_LINEAR &&
           s.min == D3DTEXF_LINEAR && (s.levelCount == 1 || s.mip == D3DTEXF_NONE) && axis(s.addrU, s.w[0]) &&
           axis(s.addrV, s.h[0]);
}

// psSample for four pixels: quad-sampled stages through the quad sampler, the others a pixel at
// a time; the levels of direct reads from the slopes of the coordinate set's planes.
__attribute__((noinline)) void psSampleQuad(const PsQuadContext& x, int stage, __m128 u, __m128 v, bool direct, Col4& out) {
    const Stage& st = x.p->stages[stage];
    if (!st.textured) {
        out.c[0] = out.c[1] = out.c[2] = _mm_setzero_ps();
        out.c[3] = _mm_set1_ps(1.0f);
        return;
    }
    if (x.clamped >> stage & 1) {
        QuadTexels tx;
        clampedTexels(st.smp, u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    const bool slope = direct && st.needLod;
    if (slope && (x.top >> stage & 1)) {
        QuadTexels tx;
        quadTexelsOn(x.topLevel[stage], u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    __m128 rho = _mm_setzero_ps(), lod = _mm_setzero_ps();
    if (slope) {
        const QuadPlanes& t = *x.planes;
        rho = rhoAt(t, t.vary[V_TEX + 4 * stage], t.vary[V_TEX + 4 * stage + 1], _mm_set1_ps((float)st.smp.w[0]),
                    _mm_set1_ps((float)st.smp.h[0]), u, v, x.w);
        lod = lodFromRho(rho);
    }
    if (st.quadTrilinear) {
        TexLevel other;
        auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& {
            if (stage >= 2) return other = texLevel(st.smp, k);
            return keptLevel(x, stage, k);
        };
        trilinearQuad(st.smp, u, v, lod, out, levelOf);
        return;
    }
    if (st.quadSampled) {
        QuadTexels tx;
        if (slope && st.smp.stepped)
            quadTexelsAt(st.smp, u, v, steppedLevel(st.smp, rho), tx);
        else
            quadTexels(st.smp, u, v, lod, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    alignas(16) float us[4], vs[4], lods[4], texel[4][4];
    _mm_store_ps(us, u);
    _mm_store_ps(vs, v);
    _mm_store_ps(lods, lod);
    for (int i = 0; i < 4; ++i) sample(st.smp, us[i], vs[i], lods[i], texel[i]);
    for (int k = 0; k < 4; ++k) out.c[k] = _mm_load_ps(texel[k]);
    _MM_TRANSPOSE4_PS(out.c[0], out.c[1], out.c[2], out.c[3]);
}

// psSampleQuad's direct read of a stage blended between two levels (PsQuadContext::trilinear). Where no
// pixel's rho exceeds the sampler's magnification limit (Sampler::magnifyBits), all four read the
// top level alone, as trilinearQuad would.
// The stage is known to the copy, so that its planes, sampler and levels lie at fixed places.
template <int stage>
__attribute__((noinline)) void psSampleTrilinearOn(const PsQuadContext& x, __m128 u, __m128 v, Col4& out) {
    const Stage& st = x.p->stages[stage];
    const QuadPlanes& t = *x.planes;
    const __m128 rho = rhoAt(t, t.vary[V_TEX + 4 * stage], t.vary[V_TEX + 4 * stage + 1], x.size[stage][0],
                             x.size[stage][1], u, v, x.w);
    auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& { return keptLevel(x, stage, k); };
    if (st.smp.magnifies &&
        _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_castps_si128(rho), _mm_set1_epi32(st.smp.magnifyBits))) == 0) {
        QuadTexels tx;
        quadTexelsOn(levelOf(0), u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    trilinearQuadBy(st.smp, x.bias[stage], x.last[stage], u, v, lodFromRho(rho), out, levelOf);
}

template void psSampleTrilinearOn<0>(const PsQuadContext&, __m128, __m128, Col4&);
template void psSampleTrilinearOn<1>(const PsQuadContext&, __m128, __m128, Col4&);

// psSampleQuad for the operation list.
void psQuadSample(void* context, int stage, __m128 u, __m128 v, bool direct, __m128* out) {
    Col4 c;
    psSampleQuad(*static_cast<const PsQuadContext*>(context), stage, u, v, direct, c);
    for (int k = 0; k < 4; ++k) out[k] = c.c[k];
}

}  // namespace D3D8Raster
